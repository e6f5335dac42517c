// Window titles and tooltips show texts exactly as written: Qt's "[*]" placeholder and its guess
// at rich text never change what the user reads, and a tooltip shows a hint's short part.
#include "platform/vcl/ShownText.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "support/QtPrinters.h"
#include "support/TooltipShown.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

#include <functional>

using namespace vcl;

namespace {

// What the window system is given as the title of a widget's window.
QString TitleShown(QWidget& window) {
    // Calling winId creates the native window without showing it, so windowHandle is non-null and
    // its title is what the window system was given; a widget that was never shown would otherwise
    // have no handle.
    window.winId(); // creates the window without showing it
    return window.windowHandle() ? window.windowHandle()->title() : QStringLiteral("<no window>");
}

using testsupport::TooltipShown;

// The captions hold Qt's "[*]" placeholder alone, inside text, doubled and in runs, plus one
// without it and an empty one, so any placeholder handling would change at least one of them.
const QString Captions[] = {
    "Orvane [*] Security Manager", "[*]", "Sites [*][*]", "[*] [*][*][*]", "Plain", "",
};

TEST(ShownTextTest, WindowTitlesShowTheCaptionAsWritten) {
    // Each caption is checked in three places: a form's title, a message box created with that
    // caption, and a file dialog set up from TOpenDialog's Title.
    for (const QString& caption : Captions) {
        SCOPED_TRACE(caption.toStdString());
        TForm form(nullptr);
        form.SetCaption(caption);
        // With the window marked modified, Qt would put its modified mark in place of a
        // placeholder, so an unchanged title shows the placeholder was not read as one.
        form.setWindowModified(true); // the placeholder's mark would show here
        EXPECT_EQ(form.Caption(), caption);
        EXPECT_EQ(TitleShown(form), caption);

        const auto box = CreateMessageDialog(caption, "Text", mtInformation, {mbOK});
        EXPECT_EQ(TitleShown(*box), caption);

        TOpenDialog open(nullptr);
        open.SetTitle(caption);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        open.SetUpDialog(dialog);
        // The file dialog is checked only for non-empty titles; the test makes no claim about its
        // title when Title is empty.
        if (!caption.isEmpty()) {
            EXPECT_EQ(TitleShown(dialog), caption);
        }
    }
}

TEST(ShownTextTest, TooltipsShowTheShortHintAsPlainText) {
    struct Case {
        QString hint, shown;
    };
    // The tooltip shows the part before '|' as plain text: markup, angle brackets, entities,
    // ampersands, doubled spaces and tabs stay as written. "|Only a long hint" shows an empty
    // tooltip.
    const Case cases[] = {
        {"Type the <Code> of the zone, then <b>OK</b>", "Type the <Code> of the zone, then <b>OK</b>"},
        {"Close|Closes the window and ends the program", "Close"},
        {"<i>Short</i>|<b>long</b>", "<i>Short</i>"},
        {"|Only a long hint", ""},
        {"a < b && c > d \"quoted\" &amp;", "a < b && c > d \"quoted\" &amp;"},
        {"Two  spaces\tand a tab", "Two  spaces\tand a tab"},
        {"", ""},
    };
    TForm form(nullptr);
    auto* button = new TButton(&form);
    auto* action = new TAction(&form);
    auto* item = new TMenuItem(&form);
    // The linked button gets no hint of its own, so both its Hint and its tooltip must come from
    // the action's hint.
    auto* linked = new TButton(&form);
    linked->SetAction(action);
    struct Shown {
        const char* where;
        std::function<QString()> hint, tooltip;
    };
    // Each place gives the stored hint and the tooltip string read at check time, after the hints
    // of the current case are set.
    const Shown places[] = {
        {"control", [&] { return button->Hint(); }, [&] { return button->toolTip(); }},
        {"form", [&] { return form.Hint(); }, [&] { return form.toolTip(); }},
        {"action", [&] { return action->Hint(); }, [&] { return action->toolTip(); }},
        {"menu item", [&] { return item->Hint(); }, [&] { return item->toolTip(); }},
        {"control of an action", [&] { return linked->Hint(); }, [&] { return linked->toolTip(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        button->SetHint(c.hint);
        form.SetHint(c.hint);
        action->SetHint(c.hint);
        item->SetHint(c.hint);
        for (const Shown& place : places) {
            SCOPED_TRACE(place.where);
            EXPECT_EQ(place.hint(), c.hint);
            // Both the test helper's reading of the tooltip and TooltipText must give the short
            // hint, so the two agree on what is shown.
            EXPECT_EQ(TooltipShown(place.tooltip()), c.shown);
            EXPECT_EQ(TooltipText(place.tooltip()), c.shown);
        }
    }
}

} // namespace
