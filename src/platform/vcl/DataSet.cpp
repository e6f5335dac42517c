// The in-memory data set: its records, states, navigation, editing, filter and locate.
#include "platform/vcl/DB.h"

#include <algorithm>

namespace vcl {

TDataSet::TDataSet(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

// The fields may outlive the set, so their back-pointers are cleared.
TDataSet::~TDataSet() {
    for (TField* field : fields_)
        field->dataSet_ = nullptr;
}

EComponentError TDataSet::Error(const QString& message) const {
    // For example, a set named "Orders" reports "Orders: Field 'X' not found".
    return EComponentError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Posts any pending change; if Post throws, the navigation that called this is abandoned.
    if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::SetState(TDataSetState state) {
    // Emits only on a real change.
    if (state_ == state) return;
    state_ = state;
    emit StateChanged();
}

void TDataSet::MoveTo(int index) {
    if (index == current_) return;
    current_ = index;
    emit CurrentChanged();
}

TField* TDataSet::Fields(int index) const {
    // Out of range throws ListIndexError.
    if (index < 0 || index >= FieldCount()) throw ListIndexError(index);
    return fields_[static_cast<std::size_t>(index)];
}

TField* TDataSet::FindField(const QString& fieldName) const {
    for (TField* field : fields_) {
        // Returns the first field whose name matches, ignoring case.
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return field;
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    TField* field = FindField(fieldName);
    if (!field) throw Error(QStringLiteral("Field '%1' not found").arg(fieldName));
    return field;
}

void TDataSet::AddField(TField* field) {
    fields_.push_back(field);
    // Each record gets a null value for the new field, keeping the record columns aligned with the
    // indexes in fields_.
    for (auto& record : records_)
        record->emplace_back();
    FieldsChanged();
}

void TDataSet::RemoveField(TField* field) {
    const auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end()) return;
    const auto index = it - fields_.begin();
    fields_.erase(it);
    for (auto& record : records_)
        record->erase(record->begin() + index);
    // The saved copy of an edited record loses the same column, so that Cancel restores matching
    // positions.
    if (!backup_.empty()) backup_.erase(backup_.begin() + index);
    FieldsChanged();
}

const TDataSet::TRecord* TDataSet::ActiveRecord() const {
    // During a filter or search, candidate_ points at the record under test, so field reads see
    // that record; otherwise the current visible record is used, and null when there is none.
    if (candidate_) return candidate_;
    return current_ >= 0 ? visible_[static_cast<std::size_t>(current_)] : nullptr;
}

void TDataSet::WriteValue(const TField* field, const QVariant& value) {
    if (state_ != dsEdit && state_ != dsInsert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    const QVariant converted = field->Convert(value);
    (*visible_[static_cast<std::size_t>(current_)])[static_cast<std::size_t>(field->Index())] = converted;
    emit RecordChanged(RecNo());
}

QVariant TDataSet::FieldValue(int recNo, const TField* field) const {
    // recNo is 1-based: recNo 1 reads visible_[0].
    if (recNo < 1 || recNo > RecordCount()) throw ListIndexError(recNo);
    if (!field || field->DataSet() != this) throw Error(QStringLiteral("Field of another dataset"));
    return (*visible_[static_cast<std::size_t>(recNo - 1)])[static_cast<std::size_t>(field->Index())];
}

bool TDataSet::Accepts(const TRecord* record) {
    if (!filtered_ || !filter_) return true;
    const TRecord* saved = candidate_;
    // Points candidate_ at the record so the filter's field reads go to it; Restore puts the saved
    // pointer back even if the filter throws.
    candidate_ = record;
    struct Restore {
        const TRecord*& slot;
        const TRecord* saved;
        ~Restore() { slot = saved; }
    } restore{candidate_, saved};
    return filter_(*this);
}

void TDataSet::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        // Opening rebuilds the visible list from the stored records through the filter; the
        // records stay stored while the set is closed.
        std::vector<TRecord*> visible;
        for (auto& record : records_) {
            if (Accepts(record.get())) visible.push_back(record.get());
        }
        visible_ = std::move(visible);
        current_ = visible_.empty() ? -1 : 0;
        state_ = dsBrowse;
    } else {
        // Closing discards a pending edit or insert instead of posting it.
        Cancel();
        visible_.clear();
        current_ = -1;
        state_ = dsInactive;
    }
    bof_ = true;
    eof_ = visible_.empty();
    emit StateChanged();
    emit DataChanged();
    emit CurrentChanged();
}

void TDataSet::First() {
    CheckBrowseMode();
    bof_ = true;
    eof_ = IsEmpty();
    // On an empty set the position becomes -1, with both bof_ and eof_ true.
    MoveTo(IsEmpty() ? -1 : 0);
}

void TDataSet::Last() {
    CheckBrowseMode();
    bof_ = IsEmpty();
    eof_ = true;
    // On an empty set this is -1 as well.
    MoveTo(RecordCount() - 1);
}

void TDataSet::Next() {
    CheckBrowseMode();
    // At the last record nothing moves and only eof_ is set; bof_ is set as well only when the set
    // is empty.
    if (current_ + 1 >= RecordCount()) {
        bof_ = IsEmpty();
        eof_ = true;
        return;
    }
    bof_ = eof_ = false;
    MoveTo(current_ + 1);
}

void TDataSet::Prior() {
    CheckBrowseMode();
    // At the first record, or with no record, nothing moves.
    if (current_ <= 0) {
        bof_ = true;
        eof_ = IsEmpty();
        return;
    }
    bof_ = eof_ = false;
    MoveTo(current_ - 1);
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    if (recNo < 1 || recNo > RecordCount()) throw Error(QStringLiteral("Record %1 out of range").arg(recNo));
    if (recNo == RecNo()) return;
    // Posting may hide the record being left, which moves the ones after it.
    const TRecord* target = visible_[static_cast<std::size_t>(recNo - 1)];
    CheckBrowseMode();
    bof_ = eof_ = false;
    // The target is looked up again after CheckBrowseMode, because its index may have changed.
    MoveTo(static_cast<int>(std::find(visible_.begin(), visible_.end(), target) - visible_.begin()));
}

void TDataSet::Insert() {
    CheckBrowseMode();
    BeginInsert(false);
}

void TDataSet::Append() {
    CheckBrowseMode();
    BeginInsert(true);
}

void TDataSet::BeginInsert(bool atEnd) {
    // Remembered so that Cancel can return to the record that was current before the insert.
    beforeInsert_ = current_ >= 0 ? visible_[static_cast<std::size_t>(current_)] : nullptr;
    auto record = std::make_unique<TRecord>(fields_.size());
    TRecord* added = record.get();
    // With atEnd, or with no current record, the record is appended. Otherwise it goes before the
    // current record in both lists, so it takes the current index; with current_ 2, the new record
    // is visible_[2] and the old one moves to 3.
    if (atEnd || !beforeInsert_) {
        records_.push_back(std::move(record));
        visible_.push_back(added);
        current_ = RecordCount() - 1;
    } else {
        const auto at = std::find_if(records_.begin(), records_.end(),
                                     [this](const auto& r) { return r.get() == beforeInsert_; });
        records_.insert(at, std::move(record));
        visible_.insert(visible_.begin() + current_, added);
    }
    bof_ = eof_ = false;
    // The state is set directly so that StateChanged comes only with the other two signals, after
    // the record is in place.
    state_ = dsInsert;
    emit StateChanged();
    emit DataChanged();
    emit CurrentChanged();
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    // Editing an empty set appends a new record instead.
    if (IsEmpty()) {
        Append();
        return;
    }
    // The copy that Cancel puts back.
    backup_ = *visible_[static_cast<std::size_t>(current_)];
    SetState(dsEdit);
}

void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    TRecord* record = visible_[static_cast<std::size_t>(current_)];
    bool numbered = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Each auto-increment field left null gets one more than the highest value across all
        // records, filtered-out ones included: values 3 and 7 give 8, and no values give 1.
        if (!qobject_cast<TAutoIncField*>(fields_[i]) || !(*record)[i].isNull()) continue;
        int highest = 0;
        for (const auto& other : records_) {
            if (!(*other)[i].isNull()) highest = std::max(highest, (*other)[i].toInt());
        }
        (*record)[i] = highest + 1;
        numbered = true;
    }
    // The filter is applied after numbering; a posted record it rejects leaves the visible list.
    const bool stays = Accepts(record);
    backup_.clear();
    beforeInsert_ = nullptr;
    // RecordChanged is emitted only when numbering changed values.
    if (numbered) emit RecordChanged(RecNo());
    SetState(dsBrowse);
    if (stays) return;
    visible_.erase(visible_.begin() + current_);
    // Clamps to the new end: removing index 4 of 5 leaves current_ at 3, and an empty set gives
    // -1.
    current_ = std::min(current_, RecordCount() - 1);
    bof_ = eof_ = IsEmpty();
    emit DataChanged();
    emit CurrentChanged();
}

void TDataSet::Cancel() {
    if (state_ == dsEdit) {
        *visible_[static_cast<std::size_t>(current_)] = std::move(backup_);
        backup_.clear();
        SetState(dsBrowse);
        emit RecordChanged(RecNo());
    } else if (state_ == dsInsert) {
        RemoveRecord(visible_[static_cast<std::size_t>(current_)]);
        const auto back = std::find(visible_.begin(), visible_.end(), beforeInsert_);
        // Returns to the record that was current before the insert if it is still visible, else
        // clamps to the end.
        current_ = back != visible_.end() ? static_cast<int>(back - visible_.begin())
                                          : std::min(current_, RecordCount() - 1);
        beforeInsert_ = nullptr;
        bof_ = eof_ = IsEmpty();
        state_ = dsBrowse;
        emit StateChanged();
        emit DataChanged();
        emit CurrentChanged();
    }
}

void TDataSet::RemoveRecord(const TRecord* record) {
    // The pointer is removed from visible_ first; erasing it from records_ then destroys the
    // record, because records_ owns it.
    visible_.erase(std::remove(visible_.begin(), visible_.end(), record), visible_.end());
    records_.erase(std::find_if(records_.begin(), records_.end(),
                                [record](const auto& r) { return r.get() == record; }));
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting an unposted new record just drops it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Deleting in edit mode drops the saved copy and returns to browse mode.
    backup_.clear();
    RemoveRecord(visible_[static_cast<std::size_t>(current_)]);
    current_ = std::min(current_, RecordCount() - 1);
    bof_ = eof_ = IsEmpty();
    SetState(dsBrowse);
    emit DataChanged();
    emit CurrentChanged();
}

void TDataSet::AppendRecord(const QVariantList& values) {
    CheckActive();
    if (values.size() > FieldCount())
        throw Error(QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(FieldCount()));
    // Fields without a given value stay null. Every value is converted before Append, so a
    // conversion error leaves the set unchanged, with no pending edit posted.
    TRecord converted(fields_.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        converted[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->Convert(values[i]);
    Append();
    *visible_[static_cast<std::size_t>(current_)] = std::move(converted);
    emit RecordChanged(RecNo());
    Post();
}

void TDataSet::EmptyDataSet() {
    const bool hadRecords = !records_.empty();
    records_.clear();
    visible_.clear();
    backup_.clear();
    beforeInsert_ = nullptr;
    current_ = -1;
    bof_ = eof_ = true;
    // Works on a closed set too; the state is touched only while the set is open.
    if (Active()) SetState(dsBrowse);
    // With no records before, nothing visible changed, so no signals are emitted.
    if (!hadRecords) return;
    emit DataChanged();
    emit CurrentChanged();
}

void TDataSet::Refilter() {
    if (!Active()) return;
    CheckBrowseMode();
    std::vector<TRecord*> visible;
    for (auto& record : records_) {
        if (Accepts(record.get())) visible.push_back(record.get());
    }
    // Read before visible_ is replaced; the pointer stays valid because records_ owns the record.
    const TRecord* current = ActiveRecord();
    visible_ = std::move(visible);
    const auto kept = std::find(visible_.begin(), visible_.end(), current);
    if (kept != visible_.end()) {
        current_ = static_cast<int>(kept - visible_.begin());
    } else {
        // When the current record is filtered out, the first visible record becomes current.
        current_ = IsEmpty() ? -1 : 0;
        bof_ = true;
        eof_ = IsEmpty();
    }
    emit DataChanged();
    // CurrentChanged is emitted only when the current record actually changed.
    if (ActiveRecord() != current) emit CurrentChanged();
}

void TDataSet::SetFilter(TFilter filter) {
    // If Refilter throws, from Post or from the filter itself, the old filter is swapped back
    // before rethrowing.
    std::swap(filter_, filter);
    try {
        if (filtered_) Refilter();
    } catch (...) {
        std::swap(filter_, filter);
        throw;
    }
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered_ == filtered) return;
    filtered_ = filtered;
    try {
        Refilter();
    } catch (...) {
        // Rolls back the flag if refiltering throws.
        filtered_ = !filtered;
        throw;
    }
}

int TDataSet::FindRecord(int fromRecNo, const TFilter& predicate) {
    CheckBrowseMode();
    const TRecord* saved = candidate_;
    struct Restore {
        const TRecord*& slot;
        const TRecord* saved;
        ~Restore() { slot = saved; }
    } restore{candidate_, saved};
    // Searches the visible records from fromRecNo, raised to 1 if lower; it returns the 1-based
    // number of the match and moves there, or returns 0 without moving.
    for (int index = std::max(fromRecNo, 1) - 1; index < RecordCount(); ++index) {
        candidate_ = visible_[static_cast<std::size_t>(index)];
        if (!predicate(*this)) continue;
        // Reset before MoveTo, so CurrentChanged handlers read the real current record.
        candidate_ = saved;
        bof_ = eof_ = false;
        MoveTo(index);
        return index + 1;
    }
    return 0;
}

bool TDataSet::Locate(const QString& fieldName, const QVariant& value, TLocateOptions options) {
    // Throws if the field does not exist.
    const TField* field = FieldByName(fieldName);
    // A null value finds the first record whose field is null.
    if (value.isNull()) return FindRecord(1, [field](TDataSet&) { return field->IsNull(); }) > 0;
    if (!options) {
        QVariant wanted;
        try {
            wanted = field->Convert(value);
        } catch (const EComponentError&) {
            return false; // no record can hold it
        }
        // Without options, the converted value is compared with the field's stored value.
        return FindRecord(1, [field, &wanted](TDataSet&) { return field->Value() == wanted; }) > 0;
    }
    const QString text = value.toString();
    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    return FindRecord(1, [&](TDataSet&) {
               const QString shown = field->AsString();
               // With options, the field's text is compared: partial "Sm" matches "Smith", and
               // case-insensitive "smith" matches "Smith".
               return partial ? shown.startsWith(text, cs) : shown.compare(text, cs) == 0;
           }) > 0;
}

} // namespace vcl
