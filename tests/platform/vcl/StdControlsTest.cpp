// The standard controls: their class names and published properties, texts set by name that show
// on screen, and lists bound to what their widgets show.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "support/QtPrinters.h"
#include "support/TooltipShown.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vcl;

namespace {

using Make = std::function<TComponent*(TComponent*)>;

// Gives a factory that builds a T with the given owner, so each row of the case table can name the
// class it makes.
template <class T> Make Maker() {
    return [](TComponent* owner) { return new T(owner); };
}

// What the translator relies on: the exact class name, texts published by name that read back
// what was written, and string lists published by name that take a list given to them.
TEST(StdClassesTest, ClassNamesAndPublishedProperties) {
    // Texts are set with SetStrProp and read back through the QObject property of the same name;
    // lists are set with SetStringsProp and read back with GetStringsProp; absent names must not
    // be published.
    struct Case {
        const char* className;
        Make make;
        QStringList texts;
        QStringList lists;
        QStringList absent;
    };
    const QStringList captionHint = {"Caption", "Hint"};
    const Case cases[] = {
        {"TEdit", Maker<TEdit>(), {"Text", "TextHint", "Hint"}, {}, {"Caption", "Items"}},
        {"TComboBox", Maker<TComboBox>(), {"Text", "TextHint", "Hint"}, {"Items"}, {"Caption"}},
        {"TMemo", Maker<TMemo>(), {"Hint"}, {"Lines"}, {"Caption", "Items"}},
        {"TListBox", Maker<TListBox>(), {"Hint"}, {"Items"}, {"Caption"}},
        {"TCheckListBox", Maker<TCheckListBox>(), {"Hint"}, {"Items"}, {"Caption"}},
        {"TGroupBox", Maker<TGroupBox>(), captionHint, {}, {"Items"}},
        {"TRadioButton", Maker<TRadioButton>(), captionHint, {}, {}},
        {"TRadioGroup", Maker<TRadioGroup>(), captionHint, {"Items"}, {}},
        {"TStaticText", Maker<TStaticText>(), captionHint, {}, {}},
        {"TBitBtn", Maker<TBitBtn>(), captionHint, {}, {}},
        {"TSpeedButton", Maker<TSpeedButton>(), captionHint, {}, {}},
        {"TTabControl", Maker<TTabControl>(), {"Hint"}, {"Tabs"}, {"Caption"}},
        {"TListView", Maker<TListView>(), {"Hint"}, {}, {"Caption"}},
        {"TPageControl", Maker<TPageControl>(), {"Hint"}, {}, {"Caption"}},
        {"TTabSheet", Maker<TTabSheet>(), captionHint, {}, {}},
        {"TToolBar", Maker<TToolBar>(), captionHint, {}, {}},
        {"TToolButton", Maker<TToolButton>(), captionHint, {}, {}},
        {"TMainMenu", Maker<TMainMenu>(), {}, {}, {"Caption", "Hint"}},
        {"TPopupMenu", Maker<TPopupMenu>(), {}, {}, {"Caption", "Hint"}},
        {"TMenuItem", Maker<TMenuItem>(), captionHint, {}, {}},
        {"TActionList", Maker<TActionList>(), {}, {}, {"Caption", "Hint"}},
        {"TAction", Maker<TAction>(), captionHint, {}, {}},
        {"TOpenDialog", Maker<TOpenDialog>(), {"Filter", "FileName", "Title"}, {}, {"Caption", "Hint"}},
        {"TSaveDialog", Maker<TSaveDialog>(), {"Filter", "FileName", "Title"}, {}, {"Caption", "Hint"}},
    };
    TForm form(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Each component gets the form as its owner.
        TComponent* component = c.make(&form);
        EXPECT_EQ(component->ClassName(), c.className);
        for (const QString& name : c.texts) {
            // The value names both the property and the class, e.g. "Hint of TEdit", so a value
            // written to the wrong property or read from the wrong component would not match.
            const QString value = name + QStringLiteral(" of ") + c.className;
            EXPECT_NO_THROW(SetStrProp(component, name, value)) << name.toStdString();
            // QObject::property finds the value under the given name, so SetStrProp must store the
            // value where that lookup reads it.
            EXPECT_EQ(component->Object()->property(name.toUtf8().constData()).toString(), value);
        }
        for (const QString& name : c.lists) {
            TStringList list;
            list.Add("one");
            list.Add("two");
            ASSERT_NO_THROW(SetStringsProp(component, name, &list)) << name.toStdString();
            // Text ends every line with a newline, so the two lines "one" and "two" read back as
            // "one\ntwo\n".
            EXPECT_EQ(GetStringsProp(component, name)->Text(), "one\ntwo\n") << name.toStdString();
        }
        // A name listed here must not be published for that class; for example, TEdit publishes
        // neither Caption nor Items.
        for (const QString& name : c.absent)
            EXPECT_FALSE(IsPublishedProp(component, name)) << name.toStdString();
    }
}

// A caption, hint or text hint written by name is what the user sees: on the widget, on the
// page's tab, in the menu bar, on the button linked to an action.
TEST(StdClassesTest, TextsSetByNameShowOnScreen) {
    TForm form(nullptr);
    auto* pageControl = new TPageControl(&form);
    auto* sheet = new TTabSheet(&form);
    // SetPageControl makes the sheet the page control's only page, so its caption is read back as
    // tabText(0).
    sheet->SetPageControl(pageControl);
    auto* mainMenu = new TMainMenu(&form);
    auto* menuItem = new TMenuItem(&form);
    // Adding the item to the main menu's Items makes it the first action of the menu bar, read
    // back by actions().value(0).
    mainMenu->Items()->Add(menuItem);
    auto* action = new TAction(&form);
    auto* linked = new TButton(&form);
    // The button is linked to the action, so the action's Caption and Hint must show on the
    // button.
    linked->SetAction(action);
    auto* edit = new TEdit(&form);
    auto* combo = new TComboBox(&form);

    struct Case {
        const char* what;
        TComponent* component;
        const char* property;
        std::function<QString()> shown;
    };
    // widgetText wraps any widget that has text() in a getter that reads the text when the case is
    // checked, after the property has been set.
    const auto widgetText = [](auto* widget) { return [widget] { return widget->text(); }; };
    // tooltip reads the control's widget tooltip through the helper, as the user would read it.
    const auto tooltip = [](TControl* control) {
        return [control] { return testsupport::TooltipShown(control->Widget()->toolTip()); };
    };
    auto* groupBox = new TGroupBox(&form);
    auto* radioGroup = new TRadioGroup(&form);
    auto* radio = new TRadioButton(&form);
    auto* staticText = new TStaticText(&form);
    auto* bitBtn = new TBitBtn(&form);
    auto* speed = new TSpeedButton(&form);
    auto* toolButton = new TToolButton(&form);
    auto* listBox = new TListBox(&form);
    auto* tabControl = new TTabControl(&form);
    const Case cases[] = {
        {"group title", groupBox, "Caption", [=] { return groupBox->title(); }},
        {"radio group title", radioGroup, "Caption", [=] { return radioGroup->title(); }},
        {"radio button", radio, "Caption", widgetText(radio)},
        {"static text", staticText, "Caption", widgetText(staticText)},
        {"bit button", bitBtn, "Caption", widgetText(bitBtn)},
        {"speed button", speed, "Caption", widgetText(speed)},
        {"tool button", toolButton, "Caption", widgetText(toolButton)},
        {"page tab", sheet, "Caption", [=] { return pageControl->tabText(0); }},
        {"menu bar", menuItem, "Caption", [=] { return mainMenu->MenuBar()->actions().value(0)->text(); }},
        {"menu tooltip", menuItem, "Hint", [=] { return testsupport::TooltipShown(menuItem->toolTip()); }},
        {"menu status tip", menuItem, "Hint", [=] { return menuItem->statusTip(); }},
        {"linked button", action, "Caption", widgetText(linked)},
        {"linked tooltip", action, "Hint", tooltip(linked)},
        {"edit placeholder", edit, "TextHint", [=] { return edit->placeholderText(); }},
        {"combo placeholder", combo, "TextHint", [=] { return combo->lineEdit()->placeholderText(); }},
        {"group hint", groupBox, "Hint", tooltip(groupBox)},
        {"radio group hint", radioGroup, "Hint", tooltip(radioGroup)},
        {"list hint", listBox, "Hint", tooltip(listBox)},
        {"tab control hint", tabControl, "Hint", tooltip(tabControl)},
        {"page hint", sheet, "Hint", tooltip(sheet)},
        {"speed button hint", speed, "Hint", tooltip(speed)},
        {"tool button hint", toolButton, "Hint", tooltip(toolButton)},
    };
    for (const Case& c : cases) {
        // Every text carries an '&' and markup, e.g. "&Shown <b>page tab</b>", and the getter must
        // return it exactly as written.
        const QString text = QStringLiteral("&Shown <b>%1</b>").arg(QLatin1String(c.what));
        SetStrProp(c.component, c.property, text);
        EXPECT_EQ(c.shown(), text) << c.what;
    }
}

// A list handed out by a control is what its widget shows, through every way of changing it;
// texts keep their attached objects.
TEST(StdClassesTest, ListsAreWhatTheWidgetsShow) {
    TForm form(nullptr);
    auto* listBox = new TListBox(&form);
    auto* checkList = new TCheckListBox(&form);
    auto* combo = new TComboBox(&form);
    auto* radioGroup = new TRadioGroup(&form);
    auto* tabControl = new TTabControl(&form);
    auto* memo = new TMemo(&form);
    struct Case {
        const char* what;
        TStrings* list;
        std::function<QStringList()> shown;
        // keepsObjects is false only for the memo, whose lines are not checked for attached
        // objects.
        bool keepsObjects;
    };
    const Case cases[] = {
        {"list box", listBox->Items(),
         [=] {
             QStringList texts;
             for (int i = 0; i < listBox->count(); ++i)
                 texts << listBox->item(i)->text();
             return texts;
         },
         true},
        {"check list box", checkList->Items(),
         [=] {
             QStringList texts;
             for (int i = 0; i < checkList->count(); ++i)
                 texts << checkList->item(i)->text();
             return texts;
         },
         true},
        {"combo box", combo->Items(),
         [=] {
             QStringList texts;
             for (int i = 0; i < combo->count(); ++i)
                 texts << combo->itemText(i);
             return texts;
         },
         true},
        {"radio group", radioGroup->Items(),
         [=] {
             QStringList texts;
             // Buttons(i) returns null past the last button, which ends the loop.
             for (int i = 0; radioGroup->Buttons(i); ++i)
                 texts << radioGroup->Buttons(i)->text();
             return texts;
         },
         true},
        {"tab control", tabControl->Tabs(),
         [=] {
             QStringList texts;
             for (int i = 0; i < tabControl->count(); ++i)
                 texts << tabControl->tabText(i);
             return texts;
         },
         true},
        {"memo", memo->Lines(), [=] { return memo->toPlainText().split('\n', Qt::SkipEmptyParts); }, false},
    };
    // first and second stand only for addresses; the test checks that Objects gives back the same
    // pointers that were attached.
    QObject first, second;
    TStringList source;
    source.AddObject("alpha", &first);
    source.Add("beta");
    source.AddObject("gamma", &second);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale entry is added first, so Assign must replace the whole list rather than append
        // to it.
        c.list->Add("stale");
        c.list->Assign(source);
        EXPECT_EQ(c.shown(), QStringList({"alpha", "beta", "gamma"}));
        if (c.keepsObjects) {
            EXPECT_EQ(c.list->Objects(0), &first);
            EXPECT_EQ(c.list->Objects(2), &second);
        }
        // Traced: alpha beta gamma, then alpha Beta gamma, then start alpha Beta gamma, then start
        // alpha Beta gamma end, and finally, after Delete(1), start Beta gamma end.
        c.list->SetStrings(1, "Beta");
        c.list->Insert(0, "start");
        c.list->Add("end");
        c.list->Delete(1); // alpha
        EXPECT_EQ(c.shown(), QStringList({"start", "Beta", "gamma", "end"}));
        EXPECT_EQ(c.list->Text(), "start\nBeta\ngamma\nend\n");
        // gamma moved from index 2 to 3 and back to 2 through the insert and the delete, and its
        // object moved with it.
        if (c.keepsObjects) {
            EXPECT_EQ(c.list->Objects(2), &second);
        }
        // Index 4 is one past the last of the four entries, so reading it throws EComponentError.
        EXPECT_THROW(c.list->Strings(4), EComponentError);
        c.list->Clear();
        EXPECT_EQ(c.list->Count(), 0);
        // Clear must empty both the list and what the widget shows.
        EXPECT_EQ(c.shown(), QStringList());
    }
}

TEST(StdClassesTest, MemoLinesAreTheEditorsLines) {
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    TStrings* lines = memo->Lines();
    EXPECT_EQ(lines->Count(), 0);
    // The editor now holds three lines, the middle one empty, and the list sees all three without
    // being told.
    memo->setPlainText("one\n\nthree");
    ASSERT_EQ(lines->Count(), 3);
    EXPECT_EQ(lines->Strings(1), "");
    lines->Delete(2); // the last line takes the break before it
    // Deleting "three" from one, "", three leaves "one\n", where the empty line is the text after
    // the last break.
    EXPECT_EQ(memo->toPlainText(), "one\n");
    lines->Delete(0);
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_EQ(lines->Count(), 0);
    // SetText accepts CRLF breaks; the editor then holds a and b, and Insert at index 2, equal to
    // Count, appends c.
    lines->SetText("a\r\nb");
    lines->Insert(2, "c");
    EXPECT_EQ(memo->toPlainText(), "a\nb\nc");
}

// A combo box whose entries change keeps what the user typed and selects nothing by itself, so
// the text hint stays visible over an empty field; changing entries is not the user's change.
TEST(StdClassesTest, ComboBoxEntriesLeaveTheTextAlone) {
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    int changes = 0;
    // changes counts OnChange calls; adding entries and setting the text hint must leave it at 0.
    combo->OnChange = [&](TComponent*) { ++changes; };
    combo->Items()->Add("North");
    combo->Items()->Add("South");
    combo->SetTextHint("Choose a site");
    // Adding entries selects none of them, so the text stays empty and the placeholder can show.
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    EXPECT_EQ(combo->lineEdit()->placeholderText(), "Choose a site");
    EXPECT_EQ(changes, 0);

    combo->lineEdit()->insert("We"); // as typed
    EXPECT_EQ(changes, 1);
    // "We" is a prefix of West, yet inserting West neither replaces the typed text nor selects the
    // new entry.
    combo->Items()->Insert(0, "West");
    EXPECT_EQ(combo->Text(), "We");
    EXPECT_EQ(combo->ItemIndex(), -1);

    // Entries are now West, North and South; index 1 selects North, and deleting South at index 2
    // leaves that choice and its text.
    combo->SetItemIndex(1);
    combo->Items()->Delete(2);
    EXPECT_EQ(combo->Text(), "North");
    // In csDropDownList style there is no line edit, so the hint must move to the combo's own
    // placeholderText.
    combo->SetStyle(csDropDownList);
    EXPECT_EQ(combo->lineEdit(), nullptr);
    combo->SetItemIndex(-1);
    EXPECT_EQ(combo->placeholderText(), "Choose a site");
    // SetText selects the entry whose text matches, here West at 0; a text that matches no entry
    // clears the selection.
    combo->SetText("West");
    EXPECT_EQ(combo->ItemIndex(), 0);
    combo->SetText("Nowhere");
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(StdClassesTest, RadioGroupChecksItsItemIndex) {
    TForm form(nullptr);
    auto* group = new TRadioGroup(&form);
    QStringList clicked;
    // OnClick records ItemIndex as it stands when the event fires; the expected list shows only
    // the user's click fires it, not SetItemIndex or a rebuild.
    group->OnClick = [&](TComponent*) { clicked << QString::number(group->ItemIndex()); };
    group->Items()->SetText("Any\nAll\nExact");
    // Lists the checked state of each button, stopping where Buttons returns null.
    const auto checked = [group] {
        QList<bool> states;
        for (int i = 0; group->Buttons(i); ++i)
            states << group->Buttons(i)->isChecked();
        return states;
    };
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_EQ(checked(), QList<bool>({false, false, false}));

    group->SetItemIndex(2);
    EXPECT_EQ(checked(), QList<bool>({false, false, true}));
    group->Items()->SetStrings(0, "Some"); // rebuilt, still on its entry
    EXPECT_EQ(checked(), QList<bool>({false, false, true}));
    group->Buttons(1)->click();
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(checked(), QList<bool>({false, true, false}));
    EXPECT_EQ(clicked, QStringList({"1"}));

    // Deleting Exact leaves two buttons, Some and All.
    group->Items()->Delete(2);
    group->SetItemIndex(5); // out of range: none
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_EQ(checked(), QList<bool>({false, false}));
    group->SetItemIndex(1);
    group->Items()->Delete(1); // the checked entry goes
    EXPECT_EQ(group->ItemIndex(), -1);
}

// SetText makes one checkable entry per line, here two, and Checked and SetChecked index those
// entries.
TEST(StdClassesTest, CheckListBoxEntriesCarryCheckBoxes) {
    TForm form(nullptr);
    auto* list = new TCheckListBox(&form);
    list->Items()->SetText("Doors\nCameras");
    list->SetChecked(1, true);
    EXPECT_FALSE(list->Checked(0));
    EXPECT_TRUE(list->Checked(1));
    // Each entry is user-checkable, so its box can be ticked in the widget itself.
    EXPECT_TRUE(list->item(0)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_THROW(list->Checked(2), EComponentError);
    // Index 2 is past the two entries and -1 is below them; both throw EComponentError instead of
    // touching a missing item.
    EXPECT_THROW(list->SetChecked(-1, true), EComponentError);
}

// Controls placed on a group box show inside its frame, below the title.
TEST(StdClassesTest, GroupBoxHoldsControlsBelowItsTitle) {
    TForm form(nullptr);
    auto* group = new TGroupBox(&form);
    group->SetCaption("Sites");
    group->SetBounds(0, 0, 200, 120);
    // Made with the group as owner, the list also gets the group as its parent, so it is placed
    // inside the group's frame.
    auto* list = new TListBox(group);
    // alClient makes the list fill the group's contents rect, which starts below the title, so the
    // list's top is greater than 0.
    list->SetAlign(alClient);
    EXPECT_EQ(list->Parent(), group);
    EXPECT_TRUE(group->isAncestorOf(list));
    EXPECT_EQ(list->geometry(), group->contentsRect());
    EXPECT_GT(list->y(), 0);
}

} // namespace
