/*
 * Builds the filter dialog in code: "All" and "Searched" pages with a list of fields each, the
 * search value, the shared match controls and the buttons. fieldInfo_ holds at most one set of
 * criteria per field, kept in the order of fieldNames_. currentField_ is the field whose criteria
 * the edit controls show. Leaving a field, switching pages, viewing the summary and OK all go
 * first through TakeOverCriteria, which writes the controls back into fieldInfo_, or refuses and
 * keeps the user on the field when the value cannot match it. updating_ is raised while the code
 * itself fills or selects list rows, so that list signals are not taken as the user's choices.
 */
#include "platform/packs/wwFilterDlg.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Localiser.h"

#include <QScopedValueRollback>

#include <algorithm>

using namespace vcl;

namespace packs {

TwwFilterDlg::TwwFilterDlg(TComponent* owner) : TwwDialogForm(owner) {
    SetName(QStringLiteral("wwFilterDlg"));
    SetCaption(QStringLiteral("Filter"));
    setFixedSize(420, 300);

    FieldsLabel = new TLabel(this);
    FieldsLabel->SetName(QStringLiteral("FieldsLabel"));
    FieldsLabel->SetCaption(QStringLiteral("&Fields:"));
    FieldsLabel->SetBounds(8, 8, 190, 13);
    FieldTabSet = new TPageControl(this);
    FieldTabSet->SetName(QStringLiteral("FieldTabSet"));
    FieldTabSet->SetBounds(8, 24, 190, 230);
    tsAll = new TTabSheet(this);
    tsAll->SetName(QStringLiteral("tsAll"));
    tsAll->SetCaption(QStringLiteral("&All"));
    tsAll->SetPageControl(FieldTabSet);
    tsSearched = new TTabSheet(this);
    tsSearched->SetName(QStringLiteral("tsSearched"));
    tsSearched->SetCaption(QStringLiteral("&Searched"));
    tsSearched->SetPageControl(FieldTabSet);
    AllFieldsListBox = new TListBox(this);
    AllFieldsListBox->SetName(QStringLiteral("AllFieldsListBox"));
    // Each list fills its page.
    AllFieldsListBox->SetParent(tsAll);
    AllFieldsListBox->SetAlign(alClient);
    SearchedFieldsListBox = new TListBox(this);
    SearchedFieldsListBox->SetName(QStringLiteral("SearchedFieldsListBox"));
    SearchedFieldsListBox->SetParent(tsSearched);
    SearchedFieldsListBox->SetAlign(alClient);
    // The label's hotkey moves focus to the page control.
    FieldsLabel->SetFocusControl(FieldTabSet);

    SearchValueLabel = new TLabel(this);
    SearchValueLabel->SetName(QStringLiteral("SearchValueLabel"));
    SearchValueLabel->SetCaption(QStringLiteral("Search &value:"));
    SearchValueLabel->SetBounds(210, 24, 200, 13);
    SearchValueEdit = new TEdit(this);
    SearchValueEdit->SetName(QStringLiteral("SearchValueEdit"));
    SearchValueEdit->SetBounds(210, 40, 200, 22);
    SearchValueLabel->SetFocusControl(SearchValueEdit);

    NewMatchControls(210, 70, MatchTypeGroup, CaseSensitiveCheckBox);

    ViewButton = new TButton(this);
    ViewButton->SetName(QStringLiteral("ViewButton"));
    ViewButton->SetCaption(QStringLiteral("View Su&mmary"));
    ViewButton->SetBounds(210, 229, 110, 25);
    ViewButton->OnClick = [this](TComponent* sender) { ViewButtonClick(sender); };
    OKButton = new TButton(this);
    OKButton->SetName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetBounds(254, 267, 75, 25);
    // Enter presses OK.
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TComponent* sender) { OKButtonClick(sender); };
    CancelButton = new TButton(this);
    CancelButton->SetName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetBounds(337, 267, 75, 25);
    // Cancel skips TakeOverCriteria, so values still being typed in the controls are dropped.
    CancelButton->OnClick = [this](TComponent*) { SetModalResult(mrCancel); };

    FieldTabSet->SetActivePage(tsAll);
    // The page control announces a change once it is made; it is undone here until the change
    // has been allowed, so that the page behind a notice is still the one that was left.
    FieldTabSet->OnChange = [this](TComponent* sender) {
        const int to = FieldTabSet->ActivePageIndex();
        // Changes the code makes itself, and the re-announcement of the page that is already
        // shown, are ignored.
        if (updating_ || to == shownPage_) return;
        FieldTabSet->SetActivePageIndex(shownPage_);
        bool allowChange = true;
        FieldTabSetChanging(sender, allowChange);
        if (!allowChange) return;
        // Only an allowed change is made again, and shownPage_ then follows it.
        FieldTabSet->SetActivePageIndex(to);
        shownPage_ = to;
        FieldTabSetChange(sender);
    };
    // A new row in either list selects the field it names.
    connect(AllFieldsListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { ListRowChanged(AllFieldsListBox, row); });
    connect(SearchedFieldsListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { ListRowChanged(SearchedFieldsListBox, row); });

    // Localised only once every control exists and has its name.
    FormCreate();
}

TwwFilterDlg::~TwwFilterDlg() {
    // The pages and lists go after this part of the dialog and announce it as changes.
    FieldTabSet->OnChange = nullptr;
    disconnect(AllFieldsListBox, nullptr, this, nullptr);
    disconnect(SearchedFieldsListBox, nullptr, this, nullptr);
}

void TwwFilterDlg::FormCreate() {
    LocaliseForm(*this);
}

void TwwFilterDlg::SetDataSource(TDataSource* source) {
    dataSource_ = source;
    fieldNames_.clear();
    const TDataSet* dataSet = source ? source->DataSet() : nullptr;
    for (int i = 0; dataSet && i < dataSet->FieldCount(); ++i) {
        // Only visible fields are listed. fieldNames_ holds field names, while the lists show the
        // labels from LabelOf.
        if (dataSet->Fields(i)->Visible()) fieldNames_ << dataSet->Fields(i)->FieldName();
    }
    {
        // The rollback restores the previous value of updating_ when the block ends.
        const QScopedValueRollback guard(updating_, true);
        AllFieldsListBox->Items()->Clear();
        for (const QString& name : fieldNames_)
            AllFieldsListBox->Items()->Add(LabelOf(name));
        searchedNames_.clear();
        SearchedFieldsListBox->Items()->Clear();
    }
    // Passes a copy, because SetFieldInfo clears fieldInfo_ before it reads its argument. This
    // re-checks the existing criteria against the new fields.
    SetFieldInfo(std::vector<TwwFieldInfo>(fieldInfo_));
    // value(0) is empty when there are no visible fields.
    currentField_ = fieldNames_.value(0);
    ShowCriteria(currentField_);
    ShowCurrentField();
}

void TwwFilterDlg::SetFieldInfo(const std::vector<TwwFieldInfo>& fieldInfo) {
    fieldInfo_.clear();
    for (const TwwFieldInfo& info : fieldInfo) {
        const int index = IndexOfField(fieldNames_, info.FieldName);
        // Criteria for unknown fields, and criteria with an empty value, are dropped.
        if (index < 0 || info.SearchValue.isEmpty()) continue;
        const auto listed = [&](const TwwFieldInfo& other) { return other.FieldName == fieldNames_[index]; };
        if (std::any_of(fieldInfo_.begin(), fieldInfo_.end(), listed)) continue; // the first counts
        fieldInfo_.push_back(info);
        // Stored under the data set's spelling of the name: "name" becomes "Name".
        fieldInfo_.back().FieldName = fieldNames_[index];
    }
    // Puts the criteria in field order; stable_sort keeps equal names in input order.
    std::stable_sort(fieldInfo_.begin(), fieldInfo_.end(),
                     [this](const TwwFieldInfo& a, const TwwFieldInfo& b) {
                         return fieldNames_.indexOf(a.FieldName) < fieldNames_.indexOf(b.FieldName);
                     });
    ShowCriteria(currentField_);
    FillSearchedList();
}

bool TwwFilterDlg::SelectField(const QString& fieldName) {
    const int index = IndexOfField(fieldNames_, fieldName);
    if (index < 0) return false;
    if (fieldNames_[index] != currentField_) {
        // Refused when the value shown cannot match the field; the lists then point back at that
        // field.
        if (!TakeOverCriteria()) {
            ShowCurrentField();
            return false;
        }
        currentField_ = fieldNames_[index];
        ShowCriteria(currentField_);
    }
    // This runs even for the same field, so that both lists agree with it.
    ShowCurrentField();
    return true;
}

bool TwwFilterDlg::TakeOverCriteria() {
    // With no current field (no visible fields), there is nothing to keep.
    if (currentField_.isEmpty()) return true;
    TwwFieldInfo info;
    info.FieldName = currentField_;
    info.SearchValue = SearchValueEdit->Text();
    // An ItemIndex of -1, meaning no choice, counts as an exact match.
    info.MatchType = static_cast<TwwLocateMatchType>(std::max(0, MatchTypeGroup->ItemIndex()));
    info.CaseSensitive = CaseSensitiveCheckBox->Checked();
    const auto held = std::find_if(fieldInfo_.begin(), fieldInfo_.end(), [&](const TwwFieldInfo& other) {
        return other.FieldName == currentField_;
    });
    // Emptying the value removes the field's criteria.
    if (info.SearchValue.isEmpty()) {
        if (held != fieldInfo_.end()) fieldInfo_.erase(held);
    } else {
        const TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
        // A missing data set or field also refuses. The value is then selected so the user can
        // correct it.
        if (!CanMatch(dataSet ? dataSet->FindField(currentField_) : nullptr, info)) {
            SearchValueEdit->setFocus();
            SearchValueEdit->selectAll();
            return false;
        }
        if (held != fieldInfo_.end()) {
            *held = info;
        } else {
            // Inserts before the first field that comes later, keeping field order. With fields A,
            // B and C, criteria for A and C, and B current, B goes before C.
            const auto before =
                std::find_if(fieldInfo_.begin(), fieldInfo_.end(), [&](const TwwFieldInfo& other) {
                    return fieldNames_.indexOf(other.FieldName) > fieldNames_.indexOf(currentField_);
                });
            fieldInfo_.insert(before, info);
        }
    }
    FillSearchedList();
    return true;
}

QString TwwFilterDlg::Summary() const {
    QStringList lines;
    const QString caseSensitive = StripHotkey(CaseSensitiveCheckBox->Caption());
    for (const TwwFieldInfo& info : fieldInfo_) {
        // MatchType indexes the group's entries, which follow the enum's order.
        QString matching = StripHotkey(MatchTypeGroup->Items()->Strings(info.MatchType));
        if (info.CaseSensitive) matching += QStringLiteral(", ") + caseSensitive;
        lines << QStringLiteral("%1: \"%2\" (%3)").arg(LabelOf(info.FieldName), info.SearchValue, matching);
    }
    return lines.join(QLatin1Char('\n'));
}

void TwwFilterDlg::ViewButtonClick(TComponent*) {
    // The controls are taken over first, so the summary includes what is being typed.
    if (!TakeOverCriteria()) return;
    if (fieldInfo_.empty()) {
        MessageDlg(LocalisedMessage(MessageNoSearchedFields), mtInformation, {mbOK}, 0);
        return;
    }
    MessageDlg(Summary(), mtInformation, {mbOK}, 0);
}

void TwwFilterDlg::FieldTabSetChanging(TComponent*, bool& allowChange) {
    if (!TakeOverCriteria()) {
        allowChange = false;
        return;
    }
    // OnChange has already reverted the page, so ActivePage is the page being left. Leaving All
    // while no field has criteria is refused with the notice.
    if (FieldTabSet->ActivePage() == tsAll && fieldInfo_.empty()) {
        MessageDlg(LocalisedMessage(MessageNoSearchedFields), mtInformation, {mbOK}, 0);
        allowChange = false;
    }
}

void TwwFilterDlg::FieldTabSetChange(TComponent*) {
    // The searched page shows the criteria of a field it lists.
    if (FieldTabSet->ActivePage() == tsSearched && !fieldInfo_.empty() &&
        searchedNames_.indexOf(currentField_) < 0)
        SelectField(fieldInfo_.front().FieldName);
    // After the change, ActivePage is the new page.
    ShowCurrentField();
}

void TwwFilterDlg::OKButtonClick(TComponent*) {
    // When the take-over is refused, the dialog stays open.
    if (TakeOverCriteria()) SetModalResult(mrOk);
}

void TwwFilterDlg::ShowCriteria(const QString& fieldName) {
    const auto held = std::find_if(fieldInfo_.begin(), fieldInfo_.end(),
                                   [&](const TwwFieldInfo& other) { return other.FieldName == fieldName; });
    // A field without criteria shows an empty value, an exact match and no case sensitivity.
    const TwwFieldInfo info = held != fieldInfo_.end() ? *held : TwwFieldInfo{};
    SearchValueEdit->SetText(info.SearchValue);
    MatchTypeGroup->SetItemIndex(info.MatchType);
    CaseSensitiveCheckBox->SetChecked(info.CaseSensitive);
}

void TwwFilterDlg::FillSearchedList() {
    const QScopedValueRollback guard(updating_, true);
    QStringList names;
    for (const TwwFieldInfo& info : fieldInfo_)
        names << info.FieldName;
    // Often called while the user is choosing an entry of this very list.
    if (names != searchedNames_) {
        searchedNames_ = names;
        SearchedFieldsListBox->Items()->Clear();
        for (const QString& name : searchedNames_)
            SearchedFieldsListBox->Items()->Add(LabelOf(name));
    }
    // -1 clears the selection when the current field has no criteria.
    SearchedFieldsListBox->SetItemIndex(searchedNames_.indexOf(currentField_));
}

void TwwFilterDlg::ShowCurrentField() {
    const QScopedValueRollback guard(updating_, true);
    AllFieldsListBox->SetItemIndex(fieldNames_.indexOf(currentField_));
    SearchedFieldsListBox->SetItemIndex(searchedNames_.indexOf(currentField_));
}

void TwwFilterDlg::ListRowChanged(TListBox* list, int row) {
    // Rows set by the code, and cleared rows (-1), are ignored.
    if (updating_ || row < 0) return;
    // A row out of range yields an empty name.
    SelectField((list == AllFieldsListBox ? fieldNames_ : searchedNames_).value(row));
}

QString TwwFilterDlg::LabelOf(const QString& fieldName) const {
    const TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    const TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    // Falls back to the raw field name when the field cannot be found.
    return field ? field->DisplayName() : fieldName;
}

} // namespace packs
