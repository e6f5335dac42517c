// The data-aware classes: their class names and published texts, controls that show and write the
// current record's field, the grid and the data set actions.
#include "platform/vcl/DB.h"
#include "platform/vcl/DBActns.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QRadioButton>

#include <functional>

using namespace vcl;

namespace {

// What the translator relies on: the exact class name, and which texts are published by name.
TEST(DataClassesTest, ClassNamesAndPublishedTexts) {
    using Make = std::function<TComponent*(TComponent*)>;
    // Each case pairs the class name that ClassName() must return with a factory, the texts that
    // must be writable by name, and the names that IsPublishedProp must reject.
    struct Case {
        const char* className;
        Make make;
        QStringList published;
        QStringList absent;
    };
    // Every field class publishes DisplayLabel and none of Caption, Hint or Items; the data set
    // and the data source publish none of the three either.
    const QStringList label = {"DisplayLabel"};
    const QStringList noTexts = {"Caption", "Hint", "Items"};
    const Case cases[] = {
        {"TIntegerField", [](TComponent* o) { return new TIntegerField(o); }, label, noTexts},
        {"TLargeIntField", [](TComponent* o) { return new TLargeIntField(o); }, label, noTexts},
        {"TWordField", [](TComponent* o) { return new TWordField(o); }, label, noTexts},
        {"TSmallintField", [](TComponent* o) { return new TSmallintField(o); }, label, noTexts},
        {"TWideStringField", [](TComponent* o) { return new TWideStringField(o); }, label, noTexts},
        {"TDateTimeField", [](TComponent* o) { return new TDateTimeField(o); }, label, noTexts},
        {"TStringField", [](TComponent* o) { return new TStringField(o); }, label, noTexts},
        {"TAutoIncField", [](TComponent* o) { return new TAutoIncField(o); }, label, noTexts},
        {"TBooleanField", [](TComponent* o) { return new TBooleanField(o); }, label, noTexts},
        {"TBCDField", [](TComponent* o) { return new TBCDField(o); }, label, noTexts},
        {"TCurrencyField", [](TComponent* o) { return new TCurrencyField(o); }, label, noTexts},
        {"TFloatField", [](TComponent* o) { return new TFloatField(o); }, label, noTexts},
        {"TWideMemoField", [](TComponent* o) { return new TWideMemoField(o); }, label, noTexts},
        {"TDBCheckBox", [](TComponent* o) { return new TDBCheckBox(o); }, {"Caption", "Hint"}, {"Items"}},
        {"TDBRadioGroup",
         [](TComponent* o) { return new TDBRadioGroup(o); },
         {"Caption", "Hint", "Items"},
         {}},
        {"TDBComboBox", [](TComponent* o) { return new TDBComboBox(o); }, {"Hint", "Items"}, {"Caption"}},
        {"TDBText", [](TComponent* o) { return new TDBText(o); }, {}, {"Caption", "Items"}},
        {"TDBEdit", [](TComponent* o) { return new TDBEdit(o); }, {}, {"Caption", "Items"}},
        {"TDBGrid", [](TComponent* o) { return new TDBGrid(o); }, {}, {"Caption", "Items"}},
        {"TDataSetInsert",
         [](TComponent* o) { return new TDataSetInsert(o); },
         {"Caption", "Hint"},
         {"Items"}},
        {"TDataSetDelete",
         [](TComponent* o) { return new TDataSetDelete(o); },
         {"Caption", "Hint"},
         {"Items"}},
        {"TDataSetEdit", [](TComponent* o) { return new TDataSetEdit(o); }, {"Caption", "Hint"}, {"Items"}},
        {"TDataSetPost", [](TComponent* o) { return new TDataSetPost(o); }, {"Caption", "Hint"}, {"Items"}},
        {"TDataSetCancel",
         [](TComponent* o) { return new TDataSetCancel(o); },
         {"Caption", "Hint"},
         {"Items"}},
        {"TDataSet", [](TComponent* o) { return new TDataSet(o); }, {}, noTexts},
        {"TDataSource", [](TComponent* o) { return new TDataSource(o); }, {}, noTexts},
    };
    // The form owns everything the factories make, so every component is freed with it at the end
    // of the test and none is deleted per case.
    TForm form(nullptr);
    // One entry is enough: after the assignment the list's Text must read "first\n", the entry
    // followed by its line break.
    TStringList entries;
    entries.Add("first");
    for (const Case& c : cases) {
        TComponent* component = c.make(&form);
        EXPECT_EQ(component->ClassName(), c.className);
        for (const QString& name : c.published) {
            // Items is a string list, so it goes through SetStringsProp and is read back with
            // GetStringsProp; every other name is a plain text written with SetStrProp.
            if (name == "Items") {
                SetStringsProp(component, name, &entries);
                EXPECT_EQ(GetStringsProp(component, name)->Text(), "first\n") << c.className;
            } else {
                SetStrProp(component, name, "text");
                // The value is read back through the Qt property system on the component's
                // QObject, so SetStrProp must write the same property that Qt publishes under that
                // name.
                EXPECT_EQ(component->Object()->property(name.toLatin1()).toString(), "text") << c.className;
            }
        }
        // An empty absent list, as for TDBRadioGroup, checks nothing here.
        for (const QString& name : c.absent)
            EXPECT_FALSE(IsPublishedProp(component, name)) << c.className << " " << name.toStdString();
    }
    // The read-only text is a control, so the form's font reaches it.
    EXPECT_NE(dynamic_cast<TControl*>(new TDBText(&form)), nullptr);
}

// Texts written by name show where the user sees them.
TEST(DataClassesTest, PublishedTextsShowOnScreen) {
    TForm form(nullptr);
    // The check box is written only by name, so its caption and hint must reach the Qt text and
    // tool tip it displays.
    auto* check = new TDBCheckBox(&form);
    SetStrProp(check, "Caption", "Member");
    SetStrProp(check, "Hint", "Belongs to the club");
    EXPECT_EQ(check->text(), "Member");
    EXPECT_EQ(check->toolTip(), "Belongs to the club");

    // The group starts with two entries; assigning three must give it three buttons, so Button(2)
    // exists and Button(3) is null.
    auto* group = new TDBRadioGroup(&form);
    group->Items()->Add("Red");
    group->Items()->Add("Green");
    SetStrProp(group, "Caption", "Colour");
    SetStrProp(group, "Hint", "Pick one");
    QObject tag;
    TStringList translated;
    // The object tagged to the first entry must survive the assignment along with the texts.
    translated.AddObject("Rot", &tag);
    translated.Add("Grün");
    translated.Add("Blau");
    SetStringsProp(group, "Items", &translated);
    EXPECT_EQ(group->title(), "Colour");
    EXPECT_EQ(group->toolTip(), "Pick one");
    ASSERT_NE(group->Button(2), nullptr);
    EXPECT_EQ(group->Button(0)->text(), "Rot");
    EXPECT_EQ(group->Button(2)->text(), "Blau");
    EXPECT_EQ(group->Button(3), nullptr);
    EXPECT_EQ(group->Items()->Objects(0), &tag);
    // Changing one entry in place after the assignment must relabel its button, so the buttons
    // follow later edits to Items as well as whole-list assignments.
    group->Items()->SetStrings(1, "Gruen");
    EXPECT_EQ(group->Button(1)->text(), "Gruen");

    // The combo box's own "old" entry must be replaced rather than kept: after the assignment
    // count() is 3 and index 1 holds "Grün".
    auto* combo = new TDBComboBox(&form);
    combo->Items()->Add("old");
    SetStringsProp(combo, "Items", &translated);
    SetStrProp(combo, "Hint", "Colour");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "Grün");
    EXPECT_EQ(combo->toolTip(), "Colour");

    // The action's Caption and Hint must land on the Qt action's text and tool tip.
    auto* post = new TDataSetPost(&form);
    SetStrProp(post, "Caption", "Save");
    SetStrProp(post, "Hint", "Saves the record");
    EXPECT_EQ(post->text(), "Save");
    EXPECT_EQ(post->toolTip(), "Saves the record");

    // A field's label is its column's title.
    TDataSet data(&form);
    // The set is never opened in this test, yet the grid's header still takes the field's label.
    auto* field = new TStringField(&form);
    field->SetFieldName("Colour");
    field->SetDataSet(&data);
    auto* source = new TDataSource(&form);
    source->SetDataSet(&data);
    auto* grid = new TDBGrid(&form);
    grid->SetDataSource(source);
    // The label is written after the grid is bound, so the header must pick up a later change
    // instead of copying the label once at binding.
    SetStrProp(field, "DisplayLabel", "Farbe");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Farbe");
}

// What the controls bound to one pet show.
struct Shown {
    // name and age are the texts the TDBText and the TDBEdit display; an empty age is what a null
    // age shows.
    QString name, age;
    bool vaccinated;
    QString kind;
    // The radio group's ItemIndex: -1 when the field's value matches none of its Values.
    int kindIndex;
    // The defaulted comparison lets a whole snapshot be checked in one EXPECT_EQ, with PrintTo
    // giving a readable failure message.
    bool operator==(const Shown&) const = default;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it in failure messages instead of
// raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.name.toStdString() << " | " << s.age.toStdString() << " | " << s.vaccinated << " | "
        << s.kind.toStdString() << " | " << s.kindIndex;
}

// Each test gets a fresh set of three pets with four fields, one source, and five controls, all of
// them bound to that source.
class DataControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's form owns everything made here; a test may still delete Pets itself, as
        // ControlsShowTheCurrentRecord does.
        Pets = new TDataSet(&form);
        auto add = [this](TField* field, const char* name) {
            field->SetFieldName(name);
            // Fields join the set before Open; DataSetTest shows that an open set refuses a new
            // field.
            field->SetDataSet(Pets);
        };
        add(new TStringField(&form), "Name");
        add(new TStringField(&form), "Kind");
        add(new TBooleanField(&form), "Vaccinated");
        add(new TIntegerField(&form), "Age");
        Pets->Open();
        Pets->AppendRecord({"Rex", "dog", true, 3});
        Pets->AppendRecord({"Tom", "cat", false, 5});
        // Polly's Vaccinated and Age are left null; the controls then show an unchecked box and an
        // empty age.
        Pets->AppendRecord({"Polly", "parrot", {}, {}});
        // Rex, record 1, is made current before any control is bound.
        Pets->First();
        Source = new TDataSource(&form);
        Source->SetDataSet(Pets);

        Name = new TDBText(&form);
        Age = new TDBEdit(&form);
        Vaccinated = new TDBCheckBox(&form);
        Kind = new TDBComboBox(&form);
        // The combo's entries are "cat" at index 0 and "dog" at index 1, so Rex's "dog" selects 1.
        Kind->Items()->SetText("cat\ndog\n");
        KindGroup = new TDBRadioGroup(&form);
        // The group shows the capitalised texts but matches the field against the lower-case
        // Values, so "dog" selects index 1, "Dog".
        KindGroup->Items()->SetText("Cat\nDog\n");
        KindGroup->Values()->SetText("cat\ndog\n");
        Bind(Name, "Name");
        Bind(Age, "Age");
        Bind(Vaccinated, "Vaccinated");
        Bind(Kind, "Kind");
        Bind(KindGroup, "Kind");
    }

    // Works for any control class that has both setters; the source is set first, then the field
    // name.
    template <class Control> void Bind(Control* control, const char* field) {
        control->SetDataSource(Source);
        control->SetDataField(field);
    }

    // Reads only what the widgets display, not the fields, so a match proves the data reached the
    // screen.
    Shown Showing() const {
        return {Name->text(), Age->text(), Vaccinated->isChecked(), Kind->currentText(),
                KindGroup->ItemIndex()};
    }

    TForm form{nullptr};
    TDataSet* Pets = nullptr;
    TDataSource* Source = nullptr;
    TDBText* Name = nullptr;
    TDBEdit* Age = nullptr;
    TDBCheckBox* Vaccinated = nullptr;
    TDBComboBox* Kind = nullptr;
    TDBRadioGroup* KindGroup = nullptr;
};

TEST_F(DataControlsTest, ControlsShowTheCurrentRecord) {
    // Record numbers are 1-based; returning to record 1 at the end checks that moving back
    // refreshes every control, not only the first visit.
    const std::pair<int, Shown> records[] = {
        {1, {"Rex", "3", true, "dog", 1}},
        {2, {"Tom", "5", false, "cat", 0}},
        {3, {"Polly", "", false, "parrot", -1}}, // a kind no entry has
        {1, {"Rex", "3", true, "dog", 1}},
    };
    for (const auto& [recNo, shown] : records) {
        Pets->SetRecNo(recNo);
        EXPECT_EQ(Showing(), shown) << recNo;
    }

    // Changes made elsewhere show at once.
    Pets->Edit();
    // Values set in edit mode show before any Post, and Cancel restores Rex's stored values in
    // every control.
    Pets->FieldByName("Name")->SetValue("Rexy");
    Pets->FieldByName("Kind")->SetValue("cat");
    EXPECT_EQ(Showing(), (Shown{"Rexy", "3", true, "cat", 0}));
    Pets->Cancel();
    EXPECT_EQ(Showing(), (Shown{"Rex", "3", true, "dog", 1}));

    // A field that is not there, a closed set, a source without a set: nothing to show.
    Name->SetDataField("Owner");
    // An unknown field name leaves the text empty rather than throwing.
    EXPECT_EQ(Name->text(), "");
    Name->SetDataField("Name");
    // Closing the set blanks every control; opening it again shows record 1, Rex.
    Pets->Close();
    EXPECT_EQ(Showing(), (Shown{"", "", false, "", -1}));
    Pets->Open();
    EXPECT_EQ(Name->text(), "Rex");
    // Taking the set off the source blanks the bound controls; putting it back shows the current
    // record again.
    Source->SetDataSet(nullptr);
    EXPECT_EQ(Name->text(), "");
    Source->SetDataSet(Pets);
    EXPECT_EQ(Name->text(), "Rex");
    // Deleting the set itself, while the source still refers to it, must also leave every control
    // blank.
    delete Pets;
    EXPECT_EQ(Showing(), (Shown{"", "", false, "", -1}));
}

TEST_F(DataControlsTest, EditingAControlWritesTheFieldInEditMode) {
    // Record 2 is Tom: an unvaccinated cat.
    Pets->SetRecNo(2);
    // The click puts the set into dsEdit by itself; no Edit call comes first.
    Vaccinated->click();
    EXPECT_EQ(Pets->State(), dsEdit);
    EXPECT_EQ(Pets->FieldByName("Vaccinated")->AsString(), "True");

    // Button 1 is "Dog"; the field takes the matching Values entry, and the combo bound to the
    // same field follows at once.
    KindGroup->Button(1)->click();
    EXPECT_EQ(Pets->FieldByName("Kind")->AsString(), "dog"); // the value, not the entry's text
    EXPECT_EQ(Kind->currentText(), "dog");
    // Combo index 0 is "cat", which is Values entry 0, so the group moves to 0.
    Kind->setCurrentIndex(0);
    EXPECT_EQ(Pets->FieldByName("Kind")->AsString(), "cat");
    EXPECT_EQ(KindGroup->ItemIndex(), 0);
    // A text that is not in the list is written as typed; no Values entry matches "hamster", so
    // the group shows -1.
    Kind->setEditText("hamster");
    EXPECT_EQ(Pets->FieldByName("Kind")->AsString(), "hamster");
    EXPECT_EQ(KindGroup->ItemIndex(), -1);

    // A text the field refuses stays in the edit, unwritten, until editing ends.
    Age->setText("07");
    // QLineEdit::setText does not emit textEdited, so the signal is emitted here the way typing
    // would emit it.
    emit Age->textEdited("07");
    // "07" converts to 7 and the field holds "7", while the edit keeps the typed "07".
    EXPECT_EQ(Pets->FieldByName("Age")->AsString(), "7");
    EXPECT_EQ(Age->text(), "07");
    Age->setText("7x");
    // The integer field refuses "7x" without an exception reaching the test: the field keeps 7 and
    // the edit keeps the typed text.
    emit Age->textEdited("7x");
    EXPECT_EQ(Age->text(), "7x");
    EXPECT_EQ(Pets->FieldByName("Age")->AsString(), "7");
    // When editing ends, the edit reverts to the field's text, "7".
    emit Age->editingFinished();
    EXPECT_EQ(Age->text(), "7");

    // Post stores record 2; First then Next come back to it and show everything written above.
    Pets->Post();
    Pets->First();
    Pets->Next();
    EXPECT_EQ(Showing(), (Shown{"Tom", "7", true, "hamster", -1}));

    // Without a record to write to, a click changes nothing.
    Pets->Close();
    // With the set closed, the box must not stay checked, and the group's ItemIndex stays -1.
    Vaccinated->click();
    EXPECT_FALSE(Vaccinated->isChecked());
    KindGroup->Button(0)->click();
    EXPECT_EQ(KindGroup->ItemIndex(), -1);
}

TEST_F(DataControlsTest, GridSelectsTheCurrentRecordAndMovesItWhenARowIsSelected) {
    auto* grid = new TDBGrid(&form);
    grid->SetDataSource(Source);
    // With Kind hidden, the columns are Name, Vaccinated and Age.
    Pets->FieldByName("Kind")->SetVisible(false);
    ASSERT_EQ(grid->model()->columnCount(), 3);
    // Rows are 0-based while RecNo is 1-based, so record 1 is row 0.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    Pets->Last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // An empty parent index means the model's top level.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));

    // Selecting row 1 moves the set to record 2, and the other controls on the same source follow
    // to Tom.
    grid->selectRow(1);
    EXPECT_EQ(Pets->RecNo(), 2);
    EXPECT_EQ(Name->text(), "Tom");

    // After the rows change the current record's row is selected again.
    Pets->Insert();
    // The new blank record takes the current row, so there are 4 rows and row 1 stays selected.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    Pets->Cancel();
    // After Cancel the new record is gone and row 1 is Tom again, still selected.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_GT(grid->columnWidth(0), grid->columnWidth(2)); // 20 characters against 11
}

// A title never goes blank, and a column whose field has no width of its own is wide enough for a
// long translated title; a width that was set stays as set.
TEST_F(DataControlsTest, GridTitlesShowTheFieldNameWhenEmptyAndFitTheirText) {
    auto* grid = new TDBGrid(&form);
    grid->SetDataSource(Source);
    const QString longTitle = "Vaccinated against everything, twice";
    Pets->FieldByName("Kind")->SetDisplayLabel("");
    Pets->FieldByName("Vaccinated")->SetDisplayLabel(longTitle);
    Pets->FieldByName("Age")->SetDisplayWidth(3);
    Pets->FieldByName("Age")->SetDisplayLabel(longTitle);
    // Columns follow field order: Name 0, Kind 1, Vaccinated 2, Age 3, with every field visible in
    // this test.
    const auto title = [&](int column) { return grid->model()->headerData(column, Qt::Horizontal).toString(); };
    EXPECT_EQ(title(1), "Kind");
    EXPECT_EQ(Pets->FieldByName("Kind")->DisplayLabel(), ""); // the label itself stays as written
    EXPECT_EQ(title(2), longTitle);

    // Widths are compared in the header's own font, the font the titles are drawn in.
    const QFontMetrics titleFont(grid->horizontalHeader()->font());
    // Vaccinated has no width of its own, so its column grows past the title's pixel width.
    EXPECT_GT(grid->columnWidth(2), titleFont.horizontalAdvance(longTitle));
    // Age's width of 3 was set, so the long title does not widen its column.
    EXPECT_LT(grid->columnWidth(3), titleFont.horizontalAdvance(longTitle)); // 3 characters, as set
}

// Each action is enabled only while it can act on the set, and acts on it when run.
TEST_F(DataControlsTest, DataSetActionsFollowTheStateAndActOnTheSet) {
    auto* insert = new TDataSetInsert(&form);
    auto* remove = new TDataSetDelete(&form);
    auto* edit = new TDataSetEdit(&form);
    auto* post = new TDataSetPost(&form);
    auto* cancel = new TDataSetCancel(&form);
    // This order is the order of the flag strings below.
    const std::vector<TDataSetAction*> actions = {insert, remove, edit, post, cancel};
    // One '1' or '0' per action, so a whole state is compared as one string, e.g. "11100" while
    // browsing.
    const auto enabled = [&] {
        QString flags;
        for (TDataSetAction* action : actions)
            flags += action->isEnabled() ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(enabled(), "00000"); // no source yet
    for (TDataSetAction* action : actions)
        action->SetDataSource(Source);

    struct Step {
        const char* what;
        std::function<void()> run;
        const char* enabled; // insert, delete, edit, post, cancel
        TDataSetState state;
        int records;
    };
    // Each step builds on the one before. Once the set is emptied only insert and edit stay
    // enabled, with no record to delete; Edit on an empty set appends, as DataSetTest shows.
    // Without a set the source reports dsInactive while Pets itself stays open and empty.
    const Step steps[] = {
        {"browsing", [] {}, "11100", dsBrowse, 3},
        {"edit", [&] { edit->trigger(); }, "01011", dsEdit, 3},
        {"cancel", [&] { cancel->trigger(); }, "11100", dsBrowse, 3},
        {"insert", [&] { insert->trigger(); }, "01011", dsInsert, 4},
        {"post", [&] { post->trigger(); }, "11100", dsBrowse, 4},
        {"delete", [&] { remove->trigger(); }, "11100", dsBrowse, 3},
        {"emptied", [&] { Pets->EmptyDataSet(); }, "10100", dsBrowse, 0},
        {"closed", [&] { Pets->Close(); }, "00000", dsInactive, 0},
        {"reopened", [&] { Pets->Open(); }, "10100", dsBrowse, 0},
        {"without a set", [&] { Source->SetDataSet(nullptr); }, "00000", dsInactive, 0},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(enabled(), step.enabled) << step.what;
        EXPECT_EQ(Source->State(), step.state) << step.what;
        EXPECT_EQ(Pets->RecordCount(), step.records) << step.what;
    }
    EXPECT_FALSE(post->Execute()); // disabled, it does nothing

    // A handler of its own replaces the action's work on the set.
    Source->SetDataSet(Pets);
    int ran = 0;
    // With a handler set, triggering runs only the handler: the record appended below survives, so
    // the count stays 1.
    remove->OnExecute = [&](TComponent*) { ++ran; };
    // A single value fills Name, the first field; the other fields are left null.
    Pets->AppendRecord({"Rex"});
    remove->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Pets->RecordCount(), 1);
}

} // namespace
