// The rules by class: which keys each class is looked up by, where a found text goes, and which
// font rule it gets.
#include "FormFixture.h"
#include "platform/packs/DBGridEh.h"
#include "platform/packs/MiscControls.h"
#include "platform/packs/cxControls.h"
#include "platform/packs/dxBar.h"
#include "platform/packs/dxDocking.h"
#include "platform/packs/dxNavBar.h"
#include "platform/packs/dxRibbon.h"
#include "platform/packs/frxClass.h"
#include "platform/packs/wwControls.h"
#include "platform/packs/wwDialogs.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/DBActns.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>

using namespace vcl;
using namespace settings;
using namespace packs;

// A memo view under a class name of its own: no rule reaches it.
class TfrxRichMemoView : public TfrxMemoView {
    Q_OBJECT
public:
    using TfrxMemoView::TfrxMemoView;
};

// Claims a list class and counts how often its entries are written.
class TItemsSpy : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(TStrings* Items READ Items WRITE SetItems)
public:
    // The QObject part carries the Q_PROPERTY declarations and is handed to TComponent as the
    // object behind it; the claimed name, returned by ClassName, decides which class's rules the
    // translator applies.
    TItemsSpy(TComponent* owner, const QString& claimed)
        : QObject(nullptr), TComponent(this, owner), claimed_(claimed) {}
    QString ClassName() const override { return claimed_; }
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint) { hint_ = hint; }
    TStrings* Items() { return &items_; }
    void SetItems(TStrings* items) {
        // Counts writes made through the published Items property, so a test can tell whether the
        // translated list was written back and how often.
        ++Writes;
        items_.Assign(*items);
    }
    int Writes = 0;

private:
    QString claimed_, hint_;
    TStringList items_;
};

namespace {

using Factory = std::function<TComponent*(TComponent* owner)>;
// Gives a factory that creates a T owned by the component it is passed, so the cases can list
// classes without constructing them first.
template <class T> Factory Make() {
    return [](TComponent* owner) { return new T(owner); };
}

// Reads through the Qt property system; a property the object lacks gives an invalid QVariant and
// hence an empty string.
QString PropertyText(TComponent* component, const char* property) {
    return component->Object()->property(property).toString();
}

QStringList Entries(TStrings* list) {
    QStringList entries;
    for (int i = 0; i < list->Count(); ++i)
        entries << list->Strings(i);
    return entries;
}

class ClassRulesTest : public FormTranslatorTest {
protected:
    // Translates the form after a label that has a row of its own: its caption tells whether the
    // walk got to the end of the form.
    bool TranslateToTheEnd(TfrmTest& form, std::vector<Row> rows) {
        // The label must exist in TfrmTest; rows is taken by value, so the row added for it leaves
        // the caller's vector unchanged.
        auto* last = Control<TLabel>(&form, "lbLast");
        rows.push_back({"frmTest", "lbLast", "Caption", "", "Reached"});
        WriteFormStrings(rows);
        // Fonts are applied, and the language index is the one held in the settings.
        TranslateForm(LanguageSettings.LanguageIndex, &form, true);
        return last->Caption() == "Reached";
    }
};

// Rows whose texts go by name into the published Caption and Hint; a few classes have a caption
// only, and their hint rows are never read.
TEST_F(ClassRulesTest, CaptionAndHintByName) {
    // hint is false for classes that publish no Hint; for them the Hint row must neither be
    // written nor stop the walk.
    struct Case {
        const char* className;
        Factory make;
        bool hint;
    };
    const std::vector<Case> cases = {
        {"TAction", Make<TAction>(), true},
        {"TMenuItem", Make<TMenuItem>(), true},
        {"TToolButton", Make<TToolButton>(), true},
        {"TSpeedButton", Make<TSpeedButton>(), true},
        {"TGroupBox", Make<TGroupBox>(), true},
        {"TTabSheet", Make<TTabSheet>(), true},
        {"TBitBtn", Make<TBitBtn>(), true},
        {"TStaticText", Make<TStaticText>(), true},
        {"TRadioButton", Make<TRadioButton>(), true},
        {"TDBCheckBox", Make<TDBCheckBox>(), true},
        {"TDataSetInsert", Make<TDataSetInsert>(), true},
        {"TDataSetDelete", Make<TDataSetDelete>(), true},
        {"TDataSetEdit", Make<TDataSetEdit>(), true},
        {"TDataSetPost", Make<TDataSetPost>(), true},
        {"TDataSetCancel", Make<TDataSetCancel>(), true},
        {"TdxDockPanel", Make<TdxDockPanel>(), true},
        {"TdxBarSubItem", Make<TdxBarSubItem>(), true},
        {"TdxBarLargeButton", Make<TdxBarLargeButton>(), true},
        {"TdxBarEdit", Make<TdxBarEdit>(), true},
        {"TColorButton", Make<TColorButton>(), true},
        {"TcxLabel", Make<TcxLabel>(), true},
        {"TcxButton", Make<TcxButton>(), true},
        {"TdxNavBarGroup", Make<TdxNavBarGroup>(), true},
        {"TdxNavBarItem", Make<TdxNavBarItem>(), true},
        {"TcxBarEditItem", Make<TcxBarEditItem>(), true},
        {"TcxTabSheet", Make<TcxTabSheet>(), true},
        {"TdxRibbonBackstageViewGalleryItem", Make<TdxRibbonBackstageViewGalleryItem>(), true},
        {"TdxRibbonBackstageViewTabSheet", Make<TdxRibbonBackstageViewTabSheet>(), true},
        {"TwwCheckBox", Make<TwwCheckBox>(), true},
        {"TwwRadioButton", Make<TwwRadioButton>(), true},
        {"TdxBarButton", Make<TdxBarButton>(), true},
        {"TdxBarStatic", Make<TdxBarStatic>(), true},
        {"TdxBarDateCombo", Make<TdxBarDateCombo>(), true},
        {"TdxBarSpinEdit", Make<TdxBarSpinEdit>(), true},
        {"TwwFilterDialog", Make<TwwFilterDialog>(), false},
        {"TwwLocateDialog", Make<TwwLocateDialog>(), false},
        {"TdxRibbonTab", Make<TdxRibbonTab>(), false},
        {"TdxBar", Make<TdxBar>(), false},
    };
    TfrmTest form(nullptr);
    std::vector<Row> rows;
    std::vector<TComponent*> components;
    for (const Case& c : cases) {
        // Names are "x" plus the class name, so every component has rows of its own; the TAction,
        // for one, becomes xTAction.
        TComponent* component = Named(c.make(&form), QString("x") + c.className);
        components.push_back(component);
        rows.push_back({"frmTest", component->Name(), "Caption", "", QString("Caption of ") + c.className});
        rows.push_back({"frmTest", component->Name(), "Hint", "", QString("Hint of ") + c.className});
        // The designer hint is set only where Hint is published, so a passing check shows the row
        // replaced a text that was already there.
        if (c.hint) component->Object()->setProperty("Hint", "Designer hint");
    }
    // ASSERT stops the test if the walk ended early, since every check below would then fail for
    // every component.
    ASSERT_TRUE(TranslateToTheEnd(form, rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.className);
        EXPECT_EQ(components[i]->ClassName(), c.className);
        EXPECT_EQ(PropertyText(components[i], "Caption"), QString("Caption of ") + c.className);
        // IsPublishedProp confirms each case's hint flag matches the class, so a wrong flag cannot
        // hide a class that does publish Hint.
        EXPECT_EQ(IsPublishedProp(components[i], "Hint"), c.hint);
        if (c.hint) {
            EXPECT_EQ(PropertyText(components[i], "Hint"), QString("Hint of ") + c.className);
        }
    }
}

TEST_F(ClassRulesTest, FieldsTakeTheirDisplayLabelByName) {
    const std::vector<std::pair<const char*, Factory>> cases = {
        {"TIntegerField", Make<TIntegerField>()},     {"TLargeIntField", Make<TLargeIntField>()},
        {"TWordField", Make<TWordField>()},           {"TSmallintField", Make<TSmallintField>()},
        {"TWideStringField", Make<TWideStringField>()}, {"TDateTimeField", Make<TDateTimeField>()},
        {"TStringField", Make<TStringField>()},       {"TAutoIncField", Make<TAutoIncField>()},
        {"TBooleanField", Make<TBooleanField>()},     {"TBCDField", Make<TBCDField>()},
        {"TCurrencyField", Make<TCurrencyField>()},   {"TFloatField", Make<TFloatField>()},
        {"TWideMemoField", Make<TWideMemoField>()},
    };
    TfrmTest form(nullptr);
    std::vector<Row> rows;
    std::vector<TComponent*> fields;
    for (const auto& [className, make] : cases) {
        fields.push_back(Named(make(&form), QString("x") + className));
        rows.push_back({"frmTest", fields.back()->Name(), "DisplayLabel", "", QString("Label of ") + className});
        // A Caption row for each field shows that it neither reaches the field nor ends the walk;
        // only DisplayLabel is looked up.
        rows.push_back({"frmTest", fields.back()->Name(), "Caption", "", "never read"});
    }
    ASSERT_TRUE(TranslateToTheEnd(form, rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(fields[i]->ClassName(), cases[i].first);
        EXPECT_EQ(PropertyText(fields[i], "DisplayLabel"), QString("Label of ") + cases[i].first);
    }
}

// The defaulted == lets EXPECT_EQ compare whole fonts; PrintTo, found by gtest in the same
// namespace, makes a failure print all three fields.
struct FontState {
    int Charset;
    QString Name;
    int Size;
    bool operator==(const FontState&) const = default;
};

void PrintTo(const FontState& s, std::ostream* os) {
    *os << s.Charset << ' ' << s.Name.toStdString() << ' ' << s.Size;
}

FontState StateOf(TFont* f) { return {f->Charset(), f->Name(), f->Size()}; }

void SetFont(TFont* f, int charset, const QString& name, int size) {
    // The charset setter takes one byte, so the int from the table is narrowed here.
    f->SetCharset(static_cast<std::uint8_t>(charset));
    f->SetName(name);
    f->SetSize(size);
}

// The font-only classes take no text even when rows exist for them. The managers get their size
// outright and a face of their own for the Chinese languages; the grid's two fonts and a data text
// only ever grow.
TEST_F(ClassRulesTest, FontOnlyClasses) {
    // applyFonts is passed to TranslateForm; manager is the expected font of all three managers,
    // and grid, title and text those of the grid's body, the grid's title and the data text.
    struct Case {
        int languageIndex;
        bool applyFonts;
        FontState manager, grid, title, text;
    };
    LanguageSettings.FontName = "Tahoma";
    LanguageSettings.FontSize = 9;
    // With the settings face Tahoma at 9: managers go from Courier 14 to size 9 and Tahoma, or the
    // table's own face for languages 1 and 2; the grid's 12 stays 12 while the title's 6 and the
    // data text's 6 grow to 9. With fonts off (language 7) only the charset changes, from 0 to 1.
    const Case cases[] = {
        {1, true, {1, "微软雅黑", 9}, {1, "Tahoma", 12}, {1, "Tahoma", 9}, {1, "Tahoma", 9}},
        {2, true, {1, "微软雅黑", 9}, {1, "Tahoma", 12}, {1, "Tahoma", 9}, {1, "Tahoma", 9}},
        {3, true, {1, "Tahoma", 9}, {1, "Tahoma", 12}, {1, "Tahoma", 9}, {1, "Tahoma", 9}},
        {7, false, {1, "Courier", 14}, {1, "Courier", 12}, {1, "Courier", 6}, {1, "Courier", 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageIndex);
        LanguageSettings.LanguageIndex = c.languageIndex;
        // A new form on each pass, so fonts changed for one language cannot carry into the next.
        TfrmTest form(nullptr);
        auto* bars = Named(new TdxBarManager(&form), "bmMain");
        auto* docking = Named(new TdxDockingManager(&form), "dmMain");
        auto* navigation = Named(new TdxNavBar(&form), "nbMain");
        auto* grid = Named(new TDBGridEh(&form), "grMain");
        auto* text = Named(new TDBText(&form), "dtMain");
        for (TFont* f : {bars->Font(), docking->Font(), navigation->Font()})
            SetFont(f, 0, "Courier", 14);
        SetFont(grid->Font(), 0, "Courier", 12);
        SetFont(grid->TitleFont(), 0, "Courier", 6);
        SetFont(text->Font(), 0, "Courier", 6);
        std::vector<Row> rows;
        // Rows exist under every property a translated class could use, so any text taken would
        // show in the hint checks below.
        for (const QString name : {"bmMain", "dmMain", "nbMain", "grMain", "dtMain"})
            for (const QString property : {"Caption", "Hint", "Items0", "Font"})
                rows.push_back({"frmTest", name, property, "", "Text"});
        WriteFormStrings(rows);
        TranslateForm(c.languageIndex, &form, c.applyFonts);
        EXPECT_EQ(StateOf(bars->Font()), c.manager);
        EXPECT_EQ(StateOf(docking->Font()), c.manager);
        EXPECT_EQ(StateOf(navigation->Font()), c.manager);
        EXPECT_EQ(StateOf(grid->Font()), c.grid);
        EXPECT_EQ(StateOf(grid->TitleFont()), c.title);
        EXPECT_EQ(StateOf(text->Font()), c.text);
        EXPECT_NE(navigation->Hint(), "Text");
        EXPECT_NE(grid->Hint(), "Text");
        EXPECT_NE(text->Hint(), "Text");
    }
}

// The entries of a list published as Items are copied, translated where they have a row, and
// written back once, only when some entry had one.
TEST_F(ClassRulesTest, ListByName) {
    struct Case {
        const char* what;
        QStringList entries;
        std::vector<std::pair<QString, QString>> rows; // property, text
        QStringList expected;
        int writes;
    };
    // In order: rows for entries 1 and 3 change those two with a single write; "Items" and
    // "Items01" match no entry; "Items2" and "Items5" lie beyond a two-entry list; an empty list
    // has nothing to match; "ITEMS1" matches regardless of case and counts as a write though its
    // text is unchanged; an empty translation takes the row's English text.
    const Case cases[] = {
        {"rows for some entries", {"a", "b", "c", "d"}, {{"Items1", "B"}, {"Items3", "D"}}, {"a", "B", "c", "D"}, 1},
        {"no row for any entry", {"a", "b"}, {{"Items", "x"}, {"Items01", "x"}}, {"a", "b"}, 0},
        {"rows beyond the list", {"a", "b"}, {{"Items2", "x"}, {"Items5", "x"}}, {"a", "b"}, 0},
        {"an empty list", {}, {{"Items0", "x"}}, {}, 0},
        {"a row with the same text", {"a", "b"}, {{"ITEMS1", "b"}}, {"a", "b"}, 1},
        {"an empty text falls back to English", {"a", "b"}, {{"Items0", ""}}, {"English", "b"}, 1},
    };
    // Its address is attached to every entry, so the check at the end shows that copying and
    // writing back keeps each entry's object.
    QObject tag;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmTest form(nullptr);
        // Claiming TListBox makes the translator apply the list-by-name rule to the spy.
        auto* list = Named(new TItemsSpy(&form, "TListBox"), "lbList");
        for (const QString& entry : c.entries)
            list->Items()->AddObject(entry, &tag);
        std::vector<Row> rows;
        for (const auto& [property, text] : c.rows)
            rows.push_back({"frmTest", "lbList", property, "English", text});
        // Each row carries "English" as its English text, used only when the translation is empty.
        ASSERT_TRUE(TranslateToTheEnd(form, rows));
        EXPECT_EQ(Entries(list->Items()), c.expected);
        EXPECT_EQ(list->Writes, c.writes);
        for (int i = 0; i < list->Items()->Count(); ++i)
            EXPECT_EQ(list->Items()->Objects(i), &tag);
    }
}

// What the list-by-name classes show: caption, hint and entries.
TEST_F(ClassRulesTest, ListClassesShowTheirEntries) {
    struct Case {
        const char* className;
        Factory make;
        // caption is true only for the radio groups; the other classes' Caption is not checked.
        bool caption;
    };
    const std::vector<Case> cases = {
        {"TRadioGroup", Make<TRadioGroup>(), true},   {"TDBRadioGroup", Make<TDBRadioGroup>(), true},
        {"TwwRadioGroup", Make<TwwRadioGroup>(), true}, {"TDBComboBox", Make<TDBComboBox>(), false},
        {"TDBComboBoxEh", Make<TDBComboBoxEh>(), false}, {"TListBox", Make<TListBox>(), false},
        {"TCheckListBox", Make<TCheckListBox>(), false},
    };
    TfrmTest form(nullptr);
    std::vector<Row> rows;
    std::vector<TComponent*> lists;
    for (const Case& c : cases) {
        TComponent* list = Named(c.make(&form), QString("x") + c.className);
        lists.push_back(list);
        // GetStringsProp reaches the list through the published Items property, the same route the
        // by-name rule takes.
        TStrings* items = GetStringsProp(list, "Items");
        items->Add("one");
        items->Add("two");
        rows.push_back({"frmTest", list->Name(), "Caption", "", "Caption"});
        rows.push_back({"frmTest", list->Name(), "Hint", "", "Hint"});
        // Only the second entry has a row, so the first must keep "one".
        rows.push_back({"frmTest", list->Name(), "Items1", "", "deux"});
    }
    ASSERT_TRUE(TranslateToTheEnd(form, rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].className);
        EXPECT_EQ(lists[i]->ClassName(), cases[i].className);
        EXPECT_EQ(Entries(GetStringsProp(lists[i], "Items")), QStringList({"one", "deux"}));
        EXPECT_EQ(PropertyText(lists[i], "Hint"), "Hint");
        if (cases[i].caption) {
            EXPECT_EQ(PropertyText(lists[i], "Caption"), "Caption");
        }
    }
}

// Lists reached through the class's own accessors: entry k takes the row list + k when it has
// one; the length is that of the list before the walk, and rows beyond it are ignored.
TEST_F(ClassRulesTest, IndexedEntriesThroughOwnAccessors) {
    struct Case {
        const char* className;
        const char* list;
        Factory make;
        // fill and read reach each class's list through its own accessors, not through a published
        // property.
        std::function<void(TComponent*, const QStringList&)> fill;
        std::function<QStringList(TComponent*)> read;
    };
    // Both cx group classes are reached through their common base TcxCustomGroupBox, whose
    // Properties()->Items() holds the captions.
    auto cx = [](TComponent* c) { return static_cast<TcxCustomGroupBox*>(dynamic_cast<TcxCustomGroupBox*>(c)); };
    const std::vector<Case> cases = {
        {"TTabControl", "Tabs", Make<TTabControl>(),
         [](TComponent* c, const QStringList& e) { dynamic_cast<TTabControl*>(c)->Tabs()->SetText(e.join('\n')); },
         [](TComponent* c) { return Entries(dynamic_cast<TTabControl*>(c)->Tabs()); }},
        {"TListView", "Columns", Make<TListView>(),
         [](TComponent* c, const QStringList& e) {
             for (const QString& t : e) dynamic_cast<TListView*>(c)->Columns()->Add()->SetCaption(t);
         },
         [](TComponent* c) {
             QStringList r;
             TListColumns* columns = dynamic_cast<TListView*>(c)->Columns();
             for (int i = 0; i < columns->Count(); ++i) r << columns->Items(i)->Caption();
             return r;
         }},
        {"TComboBox", "Items", Make<TComboBox>(),
         [](TComponent* c, const QStringList& e) { dynamic_cast<TComboBox*>(c)->Items()->SetText(e.join('\n')); },
         [](TComponent* c) { return Entries(dynamic_cast<TComboBox*>(c)->Items()); }},
        {"THintMemo", "Lines", Make<THintMemo>(),
         [](TComponent* c, const QStringList& e) { dynamic_cast<THintMemo*>(c)->Lines()->SetText(e.join('\n')); },
         [](TComponent* c) { return Entries(dynamic_cast<THintMemo*>(c)->Lines()); }},
        {"TMemo", "Lines", Make<TMemo>(),
         [](TComponent* c, const QStringList& e) { dynamic_cast<TMemo*>(c)->Lines()->SetText(e.join('\n')); },
         [](TComponent* c) { return Entries(dynamic_cast<TMemo*>(c)->Lines()); }},
        {"TcxRadioGroup", "Items", Make<TcxRadioGroup>(),
         [cx](TComponent* c, const QStringList& e) {
             for (const QString& t : e) cx(c)->Properties()->Items()->Add()->SetCaption(t);
         },
         [cx](TComponent* c) {
             QStringList r;
             TcxGroupItems* items = cx(c)->Properties()->Items();
             for (int i = 0; i < items->Count(); ++i) r << items->Items(i)->Caption();
             return r;
         }},
        {"TcxCheckGroup", "Items", Make<TcxCheckGroup>(),
         [cx](TComponent* c, const QStringList& e) {
             for (const QString& t : e) cx(c)->Properties()->Items()->Add()->SetCaption(t);
         },
         [cx](TComponent* c) {
             QStringList r;
             TcxGroupItems* items = cx(c)->Properties()->Items();
             for (int i = 0; i < items->Count(); ++i) r << items->Items(i)->Caption();
             return r;
         }},
        {"TcxCheckComboBox", "Items", Make<TcxCheckComboBox>(),
         [](TComponent* c, const QStringList& e) {
             for (const QString& t : e)
                 dynamic_cast<TcxCheckComboBox*>(c)->Properties()->Items()->Add()->SetDescription(t);
         },
         [](TComponent* c) {
             QStringList r;
             TcxCheckComboBoxItems* items = dynamic_cast<TcxCheckComboBox*>(c)->Properties()->Items();
             for (int i = 0; i < items->Count(); ++i) r << items->Items(i)->Description();
             return r;
         }},
    };
    TfrmTest form(nullptr);
    std::vector<Row> rows;
    std::vector<TComponent*> components;
    for (const Case& c : cases) {
        TComponent* component = Named(c.make(&form), QString("x") + c.className);
        components.push_back(component);
        // Three entries, so keys for k = 0 and 2 fall inside the list and k = 3 one past its end;
        // the tab control, for one, gets rows Tabs0, Tabs2 and Tabs3.
        c.fill(component, {"zero", "one", "two"});
        for (int k : {0, 2, 3})
            rows.push_back({"frmTest", component->Name(), c.list + QString::number(k), "", "T" + QString::number(k)});
    }
    ASSERT_TRUE(TranslateToTheEnd(form, rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].className);
        EXPECT_EQ(components[i]->ClassName(), cases[i].className);
        // Entry 1 has no row and keeps "one"; the row for entry 3 adds no entry.
        EXPECT_EQ(cases[i].read(components[i]), QStringList({"T0", "one", "T2"}));
    }
}

// Text hints, hints and the classes that have no hint key: a row for their hint is never read.
TEST_F(ClassRulesTest, TextHintsAndHints) {
    TfrmTest form(nullptr);
    auto* edit = Named(new TEdit(&form), "edName");
    auto* combo = Named(new TComboBox(&form), "coColour");
    auto* hintMemo = Named(new THintMemo(&form), "hmComment");
    auto* memo = Named(new TMemo(&form), "meNotes");
    auto* tabs = Named(new TTabControl(&form), "tcViews");
    auto* view = Named(new TListView(&form), "lvEvents");
    auto* checkCombo = Named(new TcxCheckComboBox(&form), "ccZones");
    auto* group = Named(new TcxRadioGroup(&form), "rgMode");
    const std::vector<TControl*> all = {edit, combo, hintMemo, memo, tabs, view, checkCombo, group};
    std::vector<Row> rows;
    for (TControl* control : all) {
        // Every control starts with the same designer hint, so a changed hint shows which classes
        // look up a Hint key.
        control->SetHint("Designer hint");
        // The Hint row has an English text and an empty translation, so a class that reads it ends
        // up with the English text.
        rows.push_back({"frmTest", control->Name(), "Hint", "English hint", ""});
        rows.push_back({"frmTest", control->Name(), "TextHint", "", "Text hint"});
        rows.push_back({"frmTest", control->Name(), "Caption", "", "Caption"});
    }
    ASSERT_TRUE(TranslateToTheEnd(form, rows));
    // Edit, combo box and hint memo take the TextHint row; edit, hint memo and memo have no hint
    // key and keep the designer hint, while the other five take the English hint and the cx radio
    // group also takes its Caption.
    EXPECT_EQ(edit->TextHint(), "Text hint");
    EXPECT_EQ(combo->TextHint(), "Text hint");
    EXPECT_EQ(hintMemo->TextHint(), "Text hint");
    for (TControl* control : {static_cast<TControl*>(edit), static_cast<TControl*>(hintMemo),
                              static_cast<TControl*>(memo)})
        EXPECT_EQ(control->Hint(), "Designer hint") << control->ClassName().toStdString();
    for (TControl* control : {static_cast<TControl*>(combo), static_cast<TControl*>(tabs),
                              static_cast<TControl*>(view), static_cast<TControl*>(checkCombo),
                              static_cast<TControl*>(group)})
        EXPECT_EQ(control->Hint(), "English hint") << control->ClassName().toStdString();
    EXPECT_EQ(group->Caption(), "Caption");
}

// A link's address is the language's own or none; its hint falls back to English as usual.
TEST_F(ClassRulesTest, BrowseUrlTakesNoEnglishAddress) {
    struct Case {
        const char* what;
        // The translation may be absent: std::nullopt stands for a NULL cell, unlike the empty
        // one.
        Text french;
        QString url;
    };
    const Case cases[] = {
        {"own address", "https://example.com/fr", "https://example.com/fr"},
        {"empty", "", ""},
        {"NULL", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmTest form(nullptr);
        auto* link = Named(new TBrowseURL(&form), "buHelp");
        link->SetURL("https://example.com/designer");
        // The English address is never used: an empty or NULL translation leaves URL empty, while
        // the hint's empty translation falls back to its English text.
        ASSERT_TRUE(TranslateToTheEnd(form, {{"frmTest", "buHelp", "URL", "https://example.com/en", c.french},
                                             {"frmTest", "buHelp", "Hint", "Help pages", ""}}));
        EXPECT_EQ(link->URL(), c.url);
        EXPECT_EQ(link->Hint(), "Help pages");
    }
}

TEST_F(ClassRulesTest, FileDialogsTakeTheWholeFilter) {
    TfrmTest form(nullptr);
    auto* open = Named(new TOpenDialog(&form), "odOpen");
    auto* save = Named(new TSaveDialog(&form), "sdSave");
    // Designer filters are set first, so the checks show the whole filter, separators included,
    // replaced and not merged.
    open->SetFilter("Designer (*.x)|*.x");
    save->SetFilter("Designer (*.x)|*.x");
    // The save dialog's property name is in capitals and its translation empty, so the row matches
    // regardless of case and its English filter is used; its Caption row must not stop the walk.
    ASSERT_TRUE(TranslateToTheEnd(
        form, {{"frmTest", "odOpen", "Filter", "", "Textes (*.txt)|*.txt|Tous (*.*)|*.*"},
               {"frmTest", "sdSave", "FILTER", "Reports (*.csv)|*.csv", ""},
               {"frmTest", "sdSave", "Caption", "", "never read"}}));
    EXPECT_EQ(open->Filter(), "Textes (*.txt)|*.txt|Tous (*.*)|*.*");
    EXPECT_EQ(save->Filter(), "Reports (*.csv)|*.csv");
}

// Each object of a report is looked up under the report's name; memo views of exactly that class
// take the text and, with or without a row, the character set.
TEST_F(ClassRulesTest, ReportObjects) {
    TfrmTest form(nullptr);
    auto* report = Named(new TfrxReport(&form), "rpSummary");
    // The memo and picture views are owned by the report; their rows use the report's name as the
    // component and the object's name as the property.
    auto* title = Named(new TfrxMemoView(report), "mvTitle");
    auto* kept = Named(new TfrxMemoView(report), "mvKept");
    auto* rich = Named(new TfrxRichMemoView(report), "mvRich");
    auto* picture = Named(new TfrxPictureView(report), "pvLogo");
    for (TfrxMemoView* memo : {title, kept, static_cast<TfrxMemoView*>(rich)}) {
        // Charset 0 before the walk, so a 1 afterwards shows the translator set it.
        memo->Font()->SetCharset(0);
        memo->Memo()->SetText("Designer text");
    }
    // The newline in the title's text splits it into two memo lines; mvKept has no row under the
    // report, and its row under its own name is never read.
    ASSERT_TRUE(TranslateToTheEnd(form, {{"frmTest", "rpSummary", "mvTitle", "", "Résumé\nZones : 3"},
                                         {"frmTest", "rpSummary", "mvRich", "", "never shown"},
                                         {"frmTest", "rpSummary", "pvLogo", "", "never shown"},
                                         {"frmTest", "mvKept", "Caption", "", "never read"},
                                         {"frmTest", "rpSummary", "Caption", "", "never read"}}));
    EXPECT_EQ(Entries(title->Memo()), QStringList({"Résumé", "Zones : 3"}));
    EXPECT_EQ(Entries(kept->Memo()), QStringList({"Designer text"}));
    EXPECT_EQ(Entries(rich->Memo()), QStringList({"Designer text"}));
    // The kept memo gets charset 1 without any row, while the subclass keeps 0 because only the
    // exact TfrxMemoView class is matched.
    EXPECT_EQ(title->Font()->Charset(), 1);
    EXPECT_EQ(kept->Font()->Charset(), 1);
    EXPECT_EQ(rich->Font()->Charset(), 0);
    // The report still owns its four objects, so translation neither removes nor moves them.
    EXPECT_EQ(report->ComponentCount(), 4);
    EXPECT_EQ(picture->Owner(), report);
}

// A by-name rule that finds a row for a property the component does not publish ends the form's
// translation there; the same component without such a row does not. The read of Items comes
// before any lookup, so a list class without one fails even with no rows.
TEST_F(ClassRulesTest, MissingPublishedPropertyEndsTheForm) {
    struct Case {
        const char* claimed;
        std::vector<QString> properties; // rows for the stand-in
        bool reachesTheEnd;
    };
    // A TAction with no rows reaches the end, but a Hint or Caption row stops it; a
    // TwwLocateDialog's Hint row and a TIntegerField's Caption row are never looked up and do no
    // harm, while a DisplayLabel row ends the walk; the two list classes stop even without rows
    // because Items is read first.
    const Case cases[] = {
        {"TAction", {}, true},
        {"TAction", {"Hint"}, false},
        {"TAction", {"Caption"}, false},
        {"TwwLocateDialog", {"Hint"}, true},
        {"TIntegerField", {"Caption"}, true},
        {"TIntegerField", {"DisplayLabel"}, false},
        {"TListBox", {}, false},
        {"TRadioGroup", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.claimed) + " with " + std::to_string(c.properties.size()) + " rows");
        TfrmTest form(nullptr);
        // Created claiming the case's class name, with the rows keyed on the name given here.
        Named(new TStandIn(&form, c.claimed), "xStandIn");
        std::vector<Row> rows;
        for (const QString& property : c.properties)
            rows.push_back({"frmTest", "xStandIn", property, "", "Text"});
        EXPECT_EQ(TranslateToTheEnd(form, rows), c.reachesTheEnd);
        // A walk that stopped early is expected to leave the language database Absent, and a
        // finished one any other state.
        EXPECT_EQ(CurrentLanguageDatabaseState() != LanguageDatabaseState::Absent, c.reachesTheEnd);
    }
}

} // namespace

#include "ClassRulesTest.moc"
