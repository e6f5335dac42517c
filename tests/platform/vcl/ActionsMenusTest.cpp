// Actions and the controls linked to them, menus, and the picture and speed buttons.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <functional>

using namespace vcl;

namespace {

// What a linked control shows and does: its text, tooltip and state, and running it.
struct Linked {
    // Each case's label, used for the trace and also as the class name that the shared OnClick
    // handler should record for this control once its action is gone.
    const char* what;
    // Links the case's control to the given action; each case calls it once, with a fresh action.
    std::function<void(TAction*)> link;
    std::function<QString()> text;
    std::function<QString()> tooltip;
    std::function<bool()> enabled;
    std::function<void()> click;
};

// A control linked to an action shows the action's caption, hint and state, follows their
// changes, and runs the action instead of its own OnClick; once the action is gone it is on its
// own again.
TEST(ActionTest, LinkedControlsShowAndRunTheirAction) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    auto* toolButton = new TToolButton(&form);
    auto* speedButton = new TSpeedButton(&form);
    auto* menuItem = new TMenuItem(&form);
    QStringList clicked;
    // Records the class name of the sender. While an action is linked, the list must stay empty,
    // which shows that the control's own OnClick was bypassed.
    const TNotifyEvent record = [&](TComponent* sender) { clicked << sender->ClassName(); };
    // The chained assignment gives all four controls the same recording handler.
    button->OnClick = toolButton->OnClick = speedButton->OnClick = menuItem->OnClick = record;

    // The three button kinds are read through their shared QAbstractButton accessors. The menu
    // item is listed separately because it is clicked with Click() and read through its own
    // methods.
    const auto onButton = [](const char* what, QAbstractButton* b, std::function<void(TAction*)> link) {
        return Linked{what,
                      std::move(link),
                      [b] { return b->text(); },
                      [b] { return b->toolTip(); },
                      [b] { return b->isEnabled(); },
                      [b] { b->click(); }};
    };
    const Linked cases[] = {
        onButton("TButton", button, [=](TAction* a) { button->SetAction(a); }),
        onButton("TToolButton", toolButton, [=](TAction* a) { toolButton->SetAction(a); }),
        onButton("TSpeedButton", speedButton, [=](TAction* a) { speedButton->SetAction(a); }),
        {"TMenuItem", [=](TAction* a) { menuItem->SetAction(a); }, [=] { return menuItem->text(); },
         [=] { return menuItem->toolTip(); }, [=] { return menuItem->isEnabled(); },
         [=] { menuItem->Click(); }},
    };
    for (const Linked& c : cases) {
        SCOPED_TRACE(c.what);
        // The action is owned by the form but deleted at the end of each pass, so each control is
        // left unlinked before the next case runs.
        auto* action = new TAction(&form);
        action->SetCaption("&Refresh");
        action->SetHint("Reads the sites again");
        int executed = 0;
        // The sender must be the action itself, not the control that was clicked.
        action->OnExecute = [&](TComponent* sender) {
            EXPECT_EQ(sender, action);
            ++executed;
        };
        c.link(action);
        EXPECT_EQ(c.text(), "&Refresh");
        EXPECT_EQ(c.tooltip(), "Reads the sites again");

        // These changes come after linking, so the control must follow them, not just copy them
        // once.
        action->SetCaption("&Reload");
        action->SetHint("Reads them now");
        EXPECT_EQ(c.text(), "&Reload");
        EXPECT_EQ(c.tooltip(), "Reads them now");
        c.click();
        EXPECT_EQ(executed, 1);
        EXPECT_TRUE(clicked.isEmpty());

        action->SetEnabled(false);
        EXPECT_FALSE(c.enabled());
        // With the action disabled, Execute reports false; the linked control already reads as
        // disabled.
        EXPECT_FALSE(action->Execute());
        action->SetEnabled(true);
        EXPECT_TRUE(c.enabled());

        // Deleting the action unlinks the control. Its text stays "&Reload" and its own OnClick
        // runs again, so exactly this case's class name is recorded.
        delete action;
        c.click();
        EXPECT_EQ(clicked, QStringList({c.what}));
        EXPECT_EQ(c.text(), "&Reload");
        // Clearing the list lets the next case expect exactly one entry of its own.
        clicked.clear();
    }
}

// Actions join the list in the order SetActionList is called, so close is at index 1. Their owner
// stays the form, not the list. Deleting open moves close to index 0, and index 1 then throws.
// Deleting the list clears close's ActionList.
TEST(ActionTest, ActionListListsItsActions) {
    TForm form(nullptr);
    auto* list = new TActionList(&form);
    auto* open = new TAction(&form);
    auto* close = new TAction(&form);
    open->SetActionList(list);
    close->SetActionList(list);
    ASSERT_EQ(list->ActionCount(), 2);
    EXPECT_EQ(list->Actions(1), close);
    EXPECT_EQ(open->Owner(), &form);
    delete open;
    ASSERT_EQ(list->ActionCount(), 1);
    EXPECT_EQ(list->Actions(0), close);
    EXPECT_THROW(list->Actions(1), EComponentError);
    delete list;
    EXPECT_EQ(close->ActionList(), nullptr);
}

// Turns a menu's entries into their texts, with "|" for each separator, so a whole menu layout can
// be compared as one string list.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// The main menu is the form's menu bar: its entries are the menus, their entries the sub-menus;
// controls aligned to the top sit below it.
TEST(MenuTest, MainMenuIsTheFormsMenuBar) {
    TForm form(nullptr);
    form.resize(300, 200);
    auto* panel = new TPanel(&form);
    panel->SetAlign(alClient);
    auto* menu = new TMainMenu(&form);
    EXPECT_EQ(menu->MenuBar()->parentWidget(), &form);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 200)); // an empty bar takes no room

    auto* file = new TMenuItem(&form);
    auto* open = new TMenuItem(&form);
    auto* line = new TMenuItem(&form);
    auto* quit = new TMenuItem(&form);
    auto* help = new TMenuItem(&form);
    file->SetCaption("&File");
    open->SetCaption("&Open...");
    open->SetHint("Opens a site plan");
    // A "-" caption makes the entry a separator, which Texts shows as "|".
    line->SetCaption("-");
    quit->SetCaption("E&xit");
    help->SetCaption("&Help");
    menu->Items()->Add(file);
    menu->Items()->Add(help);
    file->Add(open);
    file->Add(quit);
    // Inserting at index 1 places the separator between Open and Exit, giving Open, |, Exit.
    file->Insert(1, line);
    form.show();

    EXPECT_EQ(Texts(menu->MenuBar()->actions()), QStringList({"&File", "&Help"}));
    ASSERT_NE(file->menu(), nullptr);
    EXPECT_EQ(Texts(file->menu()->actions()), QStringList({"&Open...", "|", "E&xit"}));
    EXPECT_EQ(open->toolTip(), "Opens a site plan");
    // An item without sub-items gets no sub-menu.
    EXPECT_EQ(help->menu(), nullptr);
    ASSERT_EQ(file->Count(), 3);
    EXPECT_EQ(file->Items(2), quit);
    EXPECT_EQ(quit->Parent(), file);

    // The bar height depends on the style, so it is read back rather than fixed. The panel must
    // start just below it and fill the remaining height, here 200 - barHeight.
    const int barHeight = menu->MenuBar()->height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(menu->MenuBar()->geometry(), QRect(0, 0, 300, barHeight));
    EXPECT_EQ(panel->geometry(), QRect(0, barHeight, 300, 200 - barHeight));
    // After a resize, the bar still spans the full width and the panel still fills the rest.
    form.resize(320, 240);
    EXPECT_EQ(menu->MenuBar()->width(), 320);
    EXPECT_EQ(panel->geometry(), QRect(0, barHeight, 320, 240 - barHeight));

    // An entry moved elsewhere or destroyed leaves its menu.
    help->Add(open);
    // Adding open under help takes it out of file's menu.
    EXPECT_EQ(Texts(file->menu()->actions()), QStringList({"|", "E&xit"}));
    EXPECT_EQ(Texts(help->menu()->actions()), QStringList({"&Open..."}));
    delete quit;
    EXPECT_EQ(file->Count(), 1);
    EXPECT_EQ(Texts(file->menu()->actions()), QStringList({"|"}));
    auto* stray = new TMenuItem(&form);
    // Index 2 is past file's single remaining entry, so Insert throws and leaves stray without a
    // parent.
    EXPECT_THROW(file->Insert(2, stray), EComponentError);
    EXPECT_EQ(stray->Parent(), nullptr);
}

TEST(MenuTest, ChoosingAnEntryRunsItsOnClick) {
    TForm form(nullptr);
    auto* popup = new TPopupMenu(&form);
    auto* copy = new TMenuItem(&form);
    copy->SetCaption("&Copy");
    copy->SetName("miCopy");
    popup->Items()->Add(copy);
    QStringList clicked;
    copy->OnClick = [&](TComponent* sender) { clicked << sender->Name(); };
    EXPECT_EQ(Texts(popup->Menu()->actions()), QStringList({"&Copy"}));
    // Triggering the menu's QAction runs OnClick with the item as sender, which records its name.
    // The direct Click runs it a second time; the Click while the item is disabled adds nothing,
    // leaving two entries.
    popup->Menu()->actions().value(0)->trigger();
    copy->Click();
    copy->setEnabled(false);
    copy->Click();
    EXPECT_EQ(clicked, QStringList({"miCopy", "miCopy"}));
}

// A picture button shows its own glyph before its kind's icon; a kind gives an empty caption its
// standard text and OK or Yes make it the Default button.
TEST(ButtonsTest, BitButtonShowsGlyphOrKind) {
    TForm form(nullptr);
    auto* ok = new TBitBtn(&form);
    // Without a kind or a glyph, the button shows no icon.
    EXPECT_TRUE(ok->icon().isNull());
    ok->SetKind(bkOK);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_TRUE(ok->Default());
    EXPECT_FALSE(ok->icon().isNull());

    auto* cancel = new TBitBtn(&form);
    // The caption is set before the kind, so bkCancel keeps it; Cancel does not make the button
    // Default.
    cancel->SetCaption("&Abbrechen");
    cancel->SetKind(bkCancel);
    EXPECT_EQ(cancel->Caption(), "&Abbrechen");
    EXPECT_FALSE(cancel->Default());

    QTemporaryDir folder;
    const QString file = folder.filePath("glyph.png");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    cancel->Glyph()->LoadFromFile(file);
    // A red centre pixel shows that the loaded glyph is drawn instead of the Cancel kind's icon.
    const QImage shown = cancel->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
    // Switching to bkCustom keeps the glyph as the icon.
    cancel->SetKind(bkCustom);
    EXPECT_FALSE(cancel->icon().isNull());
}

// Speed buttons of one group on one parent: one is down at most; without AllowAllUp the one down
// stays down when clicked again. A button of no group never stays down.
TEST(ButtonsTest, SpeedButtonsOfAGroupPutEachOtherUp) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    auto* other = new TPanel(&form);
    TSpeedButton* group[3];
    for (TSpeedButton*& button : group) {
        button = new TSpeedButton(panel);
        button->SetGroupIndex(1);
    }
    // This button has the same group index but sits on another panel, so it stays down throughout.
    auto* elsewhere = new TSpeedButton(other);
    elsewhere->SetGroupIndex(1);
    auto* plain = new TSpeedButton(panel);
    elsewhere->SetDown(true);
    const auto downs = [&] {
        return QList<bool>{group[0]->Down(), group[1]->Down(), group[2]->Down(), elsewhere->Down(),
                           plain->Down()};
    };

    group[0]->SetDown(true);
    // Clicking group[2] puts it down and puts group[0] up.
    group[2]->click();
    EXPECT_EQ(downs(), QList<bool>({false, false, true, true, false}));
    // Without AllowAllUp, a second click leaves group[2] down.
    group[2]->click();
    EXPECT_EQ(downs(), QList<bool>({false, false, true, true, false}));
    group[2]->SetAllowAllUp(true);
    // With AllowAllUp, the click puts group[2] up, so no button of the group is down.
    group[2]->click();
    EXPECT_EQ(downs(), QList<bool>({false, false, false, true, false}));
    plain->SetDown(true);
    // The plain button has no group, so after its click it is up.
    plain->click();
    EXPECT_EQ(downs(), QList<bool>({false, false, false, true, false}));
}

} // namespace
