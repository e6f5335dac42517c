/*
 * Bridges the component-style file and message dialogs to Qt's QFileDialog and QMessageBox. The
 * dialog's '|'-separated Filter is parsed anew each time it is needed: SetUpDialog fills and
 * preselects the QFileDialog from the properties, Execute runs it modally, and TakeChoice writes
 * the chosen file and filter index back by matching against the same parse. Message boxes get one
 * button per member of the set, in a fixed table order, each tagged with its modal result. A
 * handler kept in a function-local static can answer every MessageDlg call instead of a box.
 */
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace vcl {

namespace {

// One description/patterns pair of Filter after parsing, as ParseFilter hands it to the dialog and
// TakeChoice matches it back.
struct NameFilter {
    int Index; // the pair's, from 1
    QString Text;
    QString Description; // what the dialog shows of it
};

// The patterns a description ends in, "(*.txt)"; empty when it ends in none.
QString TrailingPatterns(const QString& description) {
    // Only parentheses at the very end count, and they may not nest: "Text (*.txt)" gives "*.txt",
    // while "Text (*.txt) files" gives an empty string.
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)$"));
    return trailing.match(description).captured(1);
}

std::vector<NameFilter> ParseFilter(const QString& filter) {
    std::vector<NameFilter> filters;
    if (filter.isEmpty()) return filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Steps two parts at a time: even parts are descriptions and the part after each holds its
    // patterns. "Text|*.txt;*.log|All" gives ("Text", "*.txt *.log") and a last pair "All" with no
    // patterns part.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
                if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
            }
        }
        // A pair with neither text is skipped, but Index is still taken from i, so later pairs
        // keep their numbers as written.
        if (description.isEmpty() && patterns.isEmpty()) continue;
        // The file dialog takes the patterns from the parentheses at the end of a name filter,
        // separated by spaces, and shows what comes before them (HideNameFilterDetails): the
        // description as written, whatever parentheses it holds itself. A description without
        // patterns of its own pair keeps those it ends in, or shows every file.
        QString joined = patterns.join(QLatin1Char(' '));
        // With no patterns, "All (*.*)" becomes "All (*.*) (*.*)", and "Everything" becomes
        // "Everything (*)".
        if (joined.isEmpty()) joined = TrailingPatterns(description);
        if (joined.isEmpty()) joined = QStringLiteral("*");
        const QString text =
            description.isEmpty() ? joined : QStringLiteral("%1 (%2)").arg(description, joined);
        // The description is stored with its whitespace simplified, for TakeChoice to compare with
        // what the dialog shows.
        filters.push_back({static_cast<int>(i / 2) + 1, text, description.simplified()});
    }
    return filters;
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

QStringList TOpenDialog::NameFilters() const {
    QStringList texts;
    for (const NameFilter& filter : ParseFilter(filter_))
        texts << filter.Text;
    return texts;
}

bool TOpenDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow());
    SetUpDialog(dialog);
    // A cancelled dialog leaves FileName and FilterIndex as they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    TakeChoice(dialog);
    return true;
}

void TOpenDialog::SetUpDialog(QFileDialog& dialog) const {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!title_.isEmpty()) dialog.setWindowTitle(WindowTitleOf(title_));
    if (!initialDir_.isEmpty()) dialog.setDirectory(initialDir_);
    dialog.setDefaultSuffix(defaultExt_);
    const std::vector<NameFilter> filters = ParseFilter(filter_);
    if (!filters.empty()) {
        QStringList texts;
        QString chosen = filters.front().Text; // for an index of no pair
        for (const NameFilter& filter : filters) {
            texts << filter.Text;
            // Indexes are unique, so at most one pair matches; a FilterIndex of 0 or past the last
            // pair keeps the first.
            if (filter.Index == filterIndex_) chosen = filter.Text;
        }
        dialog.setNameFilters(texts);
        dialog.selectNameFilter(chosen);
    }
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
}

void TOpenDialog::TakeChoice(const QFileDialog& dialog) {
    // value(0) yields an empty string when the dialog reports no file.
    fileName_ = dialog.selectedFiles().value(0);
    // The whole name filter, or, from a dialog that hides the patterns, only what it shows.
    const QString chosen = dialog.selectedNameFilter();
    for (const NameFilter& filter : ParseFilter(filter_)) {
        // Either form of the chosen filter is accepted; when nothing matches, FilterIndex stays as
        // it was.
        if (filter.Text == chosen || filter.Description == chosen) {
            filterIndex_ = filter.Index;
            break;
        }
    }
}

void TSaveDialog::SetUpDialog(QFileDialog& dialog) const {
    // The base setup runs first, because it sets open mode and existing files only, which these
    // two calls then override.
    TOpenDialog::SetUpDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
}

namespace {

TMessageDlgHandler& InstalledMessageDlgHandler() {
    // Created on first use; an empty std::function means the box itself is shown.
    static TMessageDlgHandler handler;
    return handler;
}

// How a button of the set appears: a Qt standard button, or, where Standard is NoButton, an added
// button with its own text and role; either way it answers Result.
struct ButtonLook {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard; // NoButton: one of our own
    const char* Text;                     // for our own
    QMessageBox::ButtonRole Role;         // for our own
    TModalResult Result;
};

// In the order the buttons are offered.
constexpr ButtonLook ButtonLooks[] = {
    {mbYes, QMessageBox::Yes, nullptr, QMessageBox::YesRole, mrYes},
    {mbNo, QMessageBox::No, nullptr, QMessageBox::NoRole, mrNo},
    {mbOK, QMessageBox::Ok, nullptr, QMessageBox::AcceptRole, mrOk},
    {mbCancel, QMessageBox::Cancel, nullptr, QMessageBox::RejectRole, mrCancel},
    {mbAbort, QMessageBox::Abort, nullptr, QMessageBox::RejectRole, mrAbort},
    {mbRetry, QMessageBox::Retry, nullptr, QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole, mrIgnore},
    {mbAll, QMessageBox::NoButton, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, nullptr, QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, nullptr, QMessageBox::YesRole, mrYesToAll},
    {mbHelp, QMessageBox::Help, nullptr, QMessageBox::HelpRole, mrHelp},
    {mbClose, QMessageBox::Close, nullptr, QMessageBox::RejectRole, mrClose},
};

// mtCustom, and any value not listed, gets no icon.
QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The dynamic property under which each button carries its modal result as an int, read back in
// MessageDlgWithCaption.
const char* const ModalResultProperty = "ModalResult";

} // namespace

std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& msg, TMsgDlgType type,
                                                 TMsgDlgButtons buttons) {
    return CreateMessageDialog(QGuiApplication::applicationDisplayName(), msg, type, buttons);
}

std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& caption, const QString& msg, TMsgDlgType type,
                                                 TMsgDlgButtons buttons) {
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(WindowTitleOf(caption));
    box->setIcon(IconOf(type));
    // Plain text, so a message holding markup is shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setText(msg);
    if (buttons.Empty()) buttons = {mbOK};
    // Buttons are added in the table's order, not the caller's: {mbCancel, mbYes} adds Yes, then
    // Cancel.
    for (const ButtonLook& look : ButtonLooks) {
        if (!buttons.Contains(look.Button)) continue;
        QAbstractButton* button = look.Standard != QMessageBox::NoButton
                                      ? box->addButton(look.Standard)
                                      : box->addButton(QString::fromLatin1(look.Text), look.Role);
        button->setProperty(ModalResultProperty, static_cast<int>(look.Result));
    }
    return box;
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/) {
    return MessageDlgWithCaption(QGuiApplication::applicationDisplayName(), msg, type, buttons);
}

int MessageDlgWithCaption(const QString& caption, const QString& msg, TMsgDlgType type,
                          TMsgDlgButtons buttons) {
    // A non-empty handler answers in place of the box, which is then never built; its return value
    // is the result.
    if (const TMessageDlgHandler& handler = MessageDlgHandler()) return handler(type, msg, buttons, caption);
    const std::unique_ptr<QMessageBox> box = CreateMessageDialog(caption, msg, type, buttons);
    box->exec();
    const QAbstractButton* chosen = box->clickedButton();
    // When no button was clicked, the result is mrCancel.
    return chosen ? chosen->property(ModalResultProperty).toInt() : static_cast<int>(mrCancel);
}

void ShowMessage(const QString& msg) {
    // mtCustom gives a box without an icon.
    MessageDlg(msg, mtCustom, {mbOK}, 0);
}

TMessageDlgHandler InstallMessageDlgHandler(TMessageDlgHandler handler) {
    // Returns the previous handler, so a caller can put it back when it is done.
    return std::exchange(InstalledMessageDlgHandler(), std::move(handler));
}

const TMessageDlgHandler& MessageDlgHandler() {
    return InstalledMessageDlgHandler();
}

void TOpenDialog::DescribeTexts(QList<DisplayedText>& texts) const {
    // The filter is listed unmeasured ahead of the texts the base component describes.
    DescribeUnmeasured(QStringLiteral("filter"), Filter(), texts);
    TComponent::DescribeTexts(texts);
}

} // namespace vcl
