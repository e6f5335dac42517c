// The file dialogs' filters and set-up, and the message dialogs: what they would show, seen
// without a modal loop.
#include "platform/vcl/Dialogs.h"
#include "support/MessageBoxRecorder.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>

#include <map>
#include <vector>

using namespace vcl;

namespace {

// What the dialog's list of file types shows, as a user reads it.
QStringList ShownFileTypes(const QFileDialog& dialog) {
    QStringList shown;
    if (const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
    }
    return shown;
}

// Each pair becomes a name filter whose parentheses at the end hold the patterns the dialog
// matches, and the dialog shows the description alone, as written.
TEST(FileDialogTest, FilterBecomesNameFiltersShownByTheirDescriptions) {
    struct Case {
        const char* filter;
        QStringList nameFilters, shown;
    };
    const Case cases[] = {
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*",
         {"Text files (*.txt) (*.txt)", "All files (*.*) (*.*)"},
         {"Text files (*.txt)", "All files (*.*)"}},
        {"Text files (*.txt, *.log)|*.txt;*.log|All files|*.*",
         {"Text files (*.txt, *.log) (*.txt *.log)", "All files (*.*)"},
         {"Text files (*.txt, *.log)", "All files"}},
        {"Pictures|*.jpg;*.jpeg; *.png", {"Pictures (*.jpg *.jpeg *.png)"}, {"Pictures"}},
        {"Pictures (JPEG)|*.jpg;*.jpeg", {"Pictures (JPEG) (*.jpg *.jpeg)"}, {"Pictures (JPEG)"}},
        {"Sites (*.xml;*.csv)|*.xml;*.csv", {"Sites (*.xml;*.csv) (*.xml *.csv)"}, {"Sites (*.xml;*.csv)"}},
        {"", {}, {"All Files"}}, // Qt's own when there is no filter
        {"Text files", {"Text files (*)"}, {"Text files"}},
        {"Text files (*.txt)", {"Text files (*.txt) (*.txt)"}, {"Text files (*.txt)"}},
        {"Text files (*.txt)|*.txt|Logs",
         {"Text files (*.txt) (*.txt)", "Logs (*)"},
         {"Text files (*.txt)", "Logs"}},
        {"Text files (*.txt)|*.txt|", {"Text files (*.txt) (*.txt)"}, {"Text files (*.txt)"}},
        {"|*.log", {"*.log"}, {""}},
        {"||Logs|*.log", {"Logs (*.log)"}, {"Logs"}},
        {"|", {}, {"All Files"}},
    };
    TOpenDialog open(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        open.SetFilter(c.filter);
        EXPECT_EQ(open.Filter(), c.filter);
        EXPECT_EQ(open.NameFilters(), c.nameFilters);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        open.SetUpDialog(dialog);
        EXPECT_EQ(ShownFileTypes(dialog), c.shown);
    }
}

// FilterIndex counts the pairs of Filter from 1, empty ones included, both ways.
TEST(FileDialogTest, DialogIsSetUpFromTheProperties) {
    TSaveDialog save(nullptr);
    save.SetFilter("||Text files (*.txt)|*.txt|Logs|*.log");
    save.SetTitle("Export the sites");
    save.SetDefaultExt("txt");
    const std::pair<int, QString> indexes[] = {
        {3, "Logs"}, {2, "Text files (*.txt)"}, {9, "Text files (*.txt)"}};
    for (const auto& [index, selected] : indexes) {
        save.SetFilterIndex(index);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        save.SetUpDialog(dialog);
        EXPECT_EQ(dialog.nameFilters(), QStringList({"Text files (*.txt) (*.txt)", "Logs (*.log)"}));
        const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), selected) << index;
        EXPECT_EQ(dialog.windowTitle(), "Export the sites");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.defaultSuffix(), "txt");

        dialog.selectNameFilter("Logs (*.log)");
        save.TakeChoice(dialog);
        EXPECT_EQ(save.FilterIndex(), 3);
    }
    TOpenDialog open(nullptr);
    QFileDialog dialog;
    open.SetUpDialog(dialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
}

// Tests see what would be shown through the handler, which answers in place of the user: the
// application's title as caption unless the caller gives one.
TEST(MessageDialogTest, HandlerSeesWhatWouldBeShown) {
    const QString title = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName("Orvane");
    {
        testsupport::MessageBoxRecorder recorder(mrNo);
        EXPECT_EQ(MessageDlg("Delete the site?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
        ShowMessage("");
        EXPECT_EQ(MessageDlgWithCaption("Orvane Setup", "The disk is full.", mtError, {mbOK}), mrNo);
        EXPECT_EQ(recorder.boxes, (std::vector<testsupport::ShownBox>{
                                      {mtConfirmation, "Delete the site?", {mbNo, mbYes}, "Orvane"},
                                      {mtCustom, "", {mbOK}, "Orvane"},
                                      {mtError, "The disk is full.", {mbOK}, "Orvane Setup"},
                                  }));
    }
    EXPECT_FALSE(MessageDlgHandler()); // the recorder put back the handler before it
    QGuiApplication::setApplicationDisplayName(title);
}

// The real box: the application's title, the text as given, the type's icon, one button per
// member of the set, each answering its own result.
TEST(MessageDialogTest, BoxShowsTextIconAndOneButtonPerMember) {
    const QString title = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName("Orvane");
    struct Case {
        TMsgDlgType type;
        QMessageBox::Icon icon;
        TMsgDlgButtons buttons;
        std::map<QString, int> results; // by the button's text without its accelerator
    };
    const Case cases[] = {
        {mtInformation, QMessageBox::Information, {mbOK}, {{"OK", mrOk}}},
        {mtWarning, QMessageBox::Warning, mbOKCancel, {{"OK", mrOk}, {"Cancel", mrCancel}}},
        {mtError,
         QMessageBox::Critical,
         mbAbortRetryIgnore,
         {{"Abort", mrAbort}, {"Retry", mrRetry}, {"Ignore", mrIgnore}}},
        {mtConfirmation,
         QMessageBox::Question,
         {mbYes, mbNo, mbAll, mbNoToAll, mbYesToAll},
         {{"Yes", mrYes},
          {"No", mrNo},
          {"All", mrAll},
          {"No to All", mrNoToAll},
          {"Yes to All", mrYesToAll}}},
        {mtCustom, QMessageBox::NoIcon, {mbHelp, mbClose}, {{"Help", mrHelp}, {"Close", mrClose}}},
        {mtCustom, QMessageBox::NoIcon, {}, {{"OK", mrOk}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        for (const QString& text : {QString(), QStringLiteral("Line <b>one</b>\nline two")}) {
            const auto box = CreateMessageDialog(text, c.type, c.buttons);
            EXPECT_EQ(box->windowTitle(), "Orvane");
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.icon);
            std::map<QString, int> results;
            for (QAbstractButton* button : box->buttons())
                results[button->text().remove('&')] = button->property("ModalResult").toInt();
            EXPECT_EQ(results, c.results);
        }
    }
    // A caption of the caller's takes the place of the application's title, and only that.
    const auto captioned = CreateMessageDialog("Orvane Setup", "The disk is full.", mtError, {mbOK});
    EXPECT_EQ(captioned->windowTitle(), "Orvane Setup");
    EXPECT_EQ(captioned->text(), "The disk is full.");
    EXPECT_EQ(captioned->icon(), QMessageBox::Critical);
    QGuiApplication::setApplicationDisplayName(title);
}

} // namespace
