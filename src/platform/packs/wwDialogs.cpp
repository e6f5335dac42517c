/*
 * Matches field values against search criteria, provides the locate and filter components that
 * open dialogs, and runs the modal loop those dialogs share. FieldMatcher converts an exact-match
 * value once through the field. LocateRecord and CriteriaFilter wrap matchers in predicates that
 * the data set calls with each record current. ShowModal either runs a nested event loop until
 * SetModalResult quits it, or shows the dialog and hands it to an installed handler. The locate
 * component copies its criteria into a temporary TwwLocateDlg and takes them back afterwards; the
 * filter component takes them back only on OK and then applies them.
 */
#include "platform/packs/wwDialogs.h"

#include "platform/packs/wwFilterDlg.h"
#include "platform/packs/wwLocateDlg.h"
#include "platform/vcl/Localiser.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>

#include <algorithm>
#include <memory>
#include <utility>

using namespace vcl;

namespace packs {

namespace {

// How one field is compared with one search value; the value of an exact match is converted once.
class FieldMatcher {
public:
    FieldMatcher(const TField* field, const TwwFieldInfo& criteria)
        : field_(field), value_(criteria.SearchValue), matchType_(criteria.MatchType),
          caseSensitivity_(criteria.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) {
        // With no field there is nothing to match, so every test fails.
        if (!field) {
            valid_ = false;
            return;
        }
        if (matchType_ != mtExactMatch) return;
        try {
            // A value the field cannot take throws EComponentError and makes the matcher invalid.
            // For example, on an integer field "7" becomes 7.
            wanted_ = field->Convert(value_);
        } catch (const EComponentError&) {
            valid_ = false;
            return;
        }
        // Texts are compared as written: a text field may cut what it is given.
        textual_ = wanted_.isNull() || wanted_.typeId() == QMetaType::QString;
    }

    bool Valid() const { return valid_; }

    // With the data set's record under test current.
    bool Matches() const {
        // field_ is a QPointer, so a field deleted since the matcher was built matches nothing.
        if (!valid_ || !field_) return false;
        switch (matchType_) {
        case mtExactMatch:
            return textual_ ? field_->AsString().compare(value_, caseSensitivity_) == 0
                            : field_->Value() == wanted_;
        case mtPartialMatchStart:
            return field_->AsString().startsWith(value_, caseSensitivity_);
        case mtPartialMatchAny:
            return field_->AsString().contains(value_, caseSensitivity_);
        }
        return false;
    }

private:
    QPointer<const TField> field_;
    QString value_;
    TwwLocateMatchType matchType_;
    Qt::CaseSensitivity caseSensitivity_;
    QVariant wanted_;
    bool textual_ = true;
    bool valid_ = true;
};

QString WithCaption(const QString& caption, const QString& own) {
    // An empty caption leaves the dialog's own title.
    return caption.isEmpty() ? own : caption;
}

} // namespace

// Returns the first match. For example, looking up "city" in ["Name", "City"] gives 1.
int IndexOfField(const QStringList& fieldNames, const QString& fieldName) {
    for (qsizetype i = 0; i < fieldNames.size(); ++i)
        if (fieldNames[i].compare(fieldName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool CanMatch(const TField* field, const TwwFieldInfo& criteria) {
    // The matcher is invalid only when the field is null or the exact-match conversion failed.
    return FieldMatcher(field, criteria).Valid();
}

int LocateRecord(TDataSet& dataSet, const TwwFieldInfo& criteria, int fromRecNo) {
    const FieldMatcher matcher(dataSet.FindField(criteria.FieldName), criteria);
    if (!matcher.Valid()) return 0;
    return dataSet.FindRecord(fromRecNo, [&matcher](TDataSet&) { return matcher.Matches(); });
}

TDataSet::TFilter CriteriaFilter(const TDataSet& dataSet, const std::vector<TwwFieldInfo>& criteria) {
    // Shared so that copies of the returned std::function use one set of matchers, built once
    // against the fields found now.
    auto matchers = std::make_shared<std::vector<FieldMatcher>>();
    for (const TwwFieldInfo& info : criteria)
        matchers->emplace_back(dataSet.FindField(info.FieldName), info);
    return [matchers](TDataSet&) {
        // all_of over no matchers is true, so empty criteria let every record through.
        return std::all_of(matchers->begin(), matchers->end(),
                           [](const FieldMatcher& m) { return m.Matches(); });
    };
}

TDataSet* ActiveDataSetOrWarn(const TDataSource* source) {
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    // A null source, a missing data set or a closed one all lead to the warning.
    if (dataSet && dataSet->Active()) return dataSet;
    // The pack's own words, not a notice of the language database.
    MessageDlg(QStringLiteral("DataSource does not refer to an active table!"), mtWarning, {mbOK}, 0);
    return nullptr;
}

TwwDialogForm::TwwDialogForm(TComponent* owner) : TForm(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TwwDialogForm::NewMatchControls(int left, int top, TwwRadioGroup*& matchType,
                                     TCheckBox*& caseSensitive) {
    matchType = new TwwRadioGroup(this);
    matchType->SetName(QStringLiteral("MatchTypeGroup"));
    matchType->SetCaption(QStringLiteral("Match type"));
    matchType->Items()->Add(QStringLiteral("Exact match"));
    matchType->Items()->Add(QStringLiteral("Partial match at beginning"));
    matchType->Items()->Add(QStringLiteral("Partial match anywhere"));
    // Index 0 is the exact match, since the entries follow the enum's order.
    matchType->SetItemIndex(mtExactMatch);
    matchType->SetBounds(left, top, 200, 92);

    caseSensitive = new TCheckBox(this);
    caseSensitive->SetName(QStringLiteral("CaseSensitiveCheckBox"));
    caseSensitive->SetCaption(QStringLiteral("&Case sensitive"));
    caseSensitive->SetBounds(left, top + 100, 200, 18);
}

void TwwDialogForm::SetModalResult(int result) {
    modalResult_ = result;
    // Without a running loop (the handler path), the result is only stored.
    if (result != mrNone && loop_) loop_->quit();
}

namespace {

TwwDialogForm::TShowModalHandler& InstalledShowModalHandler() {
    // One handler for all dialogs in the process.
    static TwwDialogForm::TShowModalHandler handler;
    return handler;
}

} // namespace

TwwDialogForm::TShowModalHandler TwwDialogForm::InstallShowModalHandler(TShowModalHandler handler) {
    // Hands back the previous handler so the caller can restore it.
    return std::exchange(InstalledShowModalHandler(), std::move(handler));
}

int TwwDialogForm::ShowModal() {
    // Reset so that a result left from an earlier run does not end this one.
    modalResult_ = mrNone;
    // A copy: the handler may install another while it runs.
    if (const TShowModalHandler handler = InstalledShowModalHandler()) {
        show();
        handler(*this);
    } else {
        // Blocks the other windows while the nested loop runs.
        setWindowModality(Qt::ApplicationModal);
        show();
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    hide();
    // A window closed without a result, or a handler that set none, gives mrCancel.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TwwDialogForm::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier goes on to the form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        SetModalResult(mrCancel);
        return;
    }
    TForm::keyPressEvent(event);
}

void TwwDialogForm::closeEvent(QCloseEvent* event) {
    // Closing during the loop counts as Cancel; a result already set is kept.
    if (loop_ && modalResult_ == mrNone) SetModalResult(mrCancel);
    TForm::closeEvent(event);
}

bool TwwLocateDialog::Execute() {
    if (!ActiveDataSetOrWarn(DataSource())) return false;
    return OpenDialog(false);
}

bool TwwLocateDialog::FindFirst() {
    return Find(true);
}

bool TwwLocateDialog::FindNext() {
    return Find(false);
}

bool TwwLocateDialog::Find(bool fromFirst) {
    TDataSet* dataSet = ActiveDataSetOrWarn(DataSource());
    if (!dataSet) return false;
    // Without a value, FindFirst opens the dialog with First as its default and FindNext with
    // Next.
    if (criteria_.SearchValue.isEmpty()) return OpenDialog(!fromFirst);
    // FindNext starts after the current record: from RecNo 4 it searches from 5.
    if (LocateRecord(*dataSet, criteria_, fromFirst ? 1 : dataSet->RecNo() + 1) > 0) return true;
    if (showMessages_) MessageDlg(LocalisedMessage(MessageNoNextMatch), mtInformation, {mbOK}, 0);
    return false;
}

bool TwwLocateDialog::OpenDialog(bool nextIsDefault) {
    TwwLocateDlg dialog(nullptr);
    dialog.SetCaption(WithCaption(Caption(), dialog.Caption()));
    dialog.SetDataSource(DataSource());
    dialog.SetCriteria(criteria_);
    dialog.SetNextIsDefault(nextIsDefault);
    dialog.ShowModal();
    // The criteria are taken back whatever the dialog's result, Cancel included.
    criteria_ = dialog.Criteria();
    return dialog.Found();
}

bool TwwFilterDialog::Execute() {
    if (!ActiveDataSetOrWarn(DataSource())) return false;
    TwwFilterDlg dialog(nullptr);
    dialog.SetCaption(WithCaption(Caption(), dialog.Caption()));
    dialog.SetDataSource(DataSource());
    dialog.SetFieldInfo(fieldInfo_);
    // Any result but mrOk leaves the criteria and the filter untouched.
    if (dialog.ShowModal() != mrOk) return false;
    fieldInfo_ = dialog.FieldInfo();
    ApplyFilter();
    return true;
}

void TwwFilterDialog::ApplyFilter() {
    // Unlike Execute, this shows no warning and does nothing when there is no data set.
    TDataSet* dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet) return;
    if (fieldInfo_.empty()) {
        dataSet->SetFiltered(false);
        dataSet->SetFilter(nullptr);
        return;
    }
    // The new predicate is in place before filtering is switched on.
    dataSet->SetFilter(CriteriaFilter(*dataSet, fieldInfo_));
    dataSet->SetFiltered(true);
}

} // namespace packs
