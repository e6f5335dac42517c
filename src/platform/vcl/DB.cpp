/*
 * An in-memory table of typed fields with a cursor, a filter and browse, edit and insert states,
 * fed to Qt views through a data source. Each field converts and checks what is written to it; the
 * dataset owns every record in records_ and keeps in visible_ pointers to those the filter
 * accepts, in the same order, with current_ as an index into visible_. While a filter or a search
 * tests a record, candidate_ points at it, so the fields' Value() reads that record instead of the
 * current one. Writing needs Edit, Insert or Append first and ends with Post or Cancel; moving the
 * cursor posts pending changes. The dataset's signals reach TDataSource, which passes them to
 * TFieldDataLink (one field for one control) and TDataSetModel (a table for item views).
 */
#include "platform/vcl/DB.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives false when the value is no whole number in qint64's range. Strings are trimmed first, so "
// 42 " gives 42 and "4.5" fails. Doubles count only when whole: 3.0 gives 3, 3.5 fails. A
// ULongLong above qint64's maximum is refused before the general conversion.
bool ToInteger(const QVariant& value, qint64& result) {
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::QString:
        result = value.toString().trimmed().toLongLong(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Only whole numbers that fit; 2^63 itself does not.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9223372036854775808.0) return false;
        result = static_cast<qint64>(d);
        return true;
    }
    case QMetaType::ULongLong:
        if (value.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max())) return false;
        break;
    default:
        break;
    }
    result = value.toLongLong(&ok);
    return ok;
}

// Strings are read in the C locale, so '.' is always the decimal point whatever the system locale
// is. Infinity and NaN are refused even when the conversion itself succeeds.
bool ToFloat(const QVariant& value, double& result) {
    bool ok = false;
    if (value.typeId() == QMetaType::QString)
        result = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    else
        result = value.toDouble(&ok);
    return ok && std::isfinite(result);
}

// Rounds half away from zero. For example, RoundTo(1.23456, 4) scales to 12345.6, rounds to 12346
// and gives back 1.2346.
double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

// The Qt object has no Qt parent; the owner passed to TComponent takes it. A new field belongs to
// no dataset.
TField::TField(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

// Leaving the dataset makes it drop this field's column from every record.
TField::~TField() {
    if (dataSet_) dataSet_->RemoveField(this);
}

// FindField compares without case, so renaming "Id" to "ID" on the same field passes, while a name
// held by another field throws and leaves the old name in place.
void TField::SetFieldName(const QString& fieldName) {
    if (dataSet_) {
        TField* other = dataSet_->FindField(fieldName);
        if (other && other != this)
            throw dataSet_->Error(QStringLiteral("Duplicate field name '%1'").arg(fieldName));
    }
    fieldName_ = fieldName;
    if (dataSet_) dataSet_->FieldsChanged();
}

// displayLabelSet_ records that a label was written, even an empty one.
void TField::SetDisplayLabel(const QString& displayLabel) {
    displayLabel_ = displayLabel;
    displayLabelSet_ = true;
    if (dataSet_) dataSet_->FieldsChanged();
}

void TField::SetDisplayWidth(int displayWidth) {
    displayWidth_ = displayWidth;
    if (dataSet_) dataSet_->FieldsChanged();
}

// Only a real change is announced; visibility decides which fields become columns in
// TDataSetModel::Reset.
void TField::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (dataSet_) dataSet_->FieldsChanged();
}

// Every check runs before anything changes, so a throw leaves the field where it was. Neither
// dataset may be open, because moving a field adds or removes a column in every record.
void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    for (const TDataSet* set : {dataSet_, dataSet}) {
        if (set && set->Active())
            throw set->Error(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    if (dataSet && !fieldName_.isEmpty() && dataSet->FindField(fieldName_))
        throw dataSet->Error(QStringLiteral("Duplicate field name '%1'").arg(fieldName_));
    if (dataSet_) dataSet_->RemoveField(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AddField(this);
}

// The position in the dataset's fields_ is also the column in each record. Without a dataset it is
// -1.
int TField::Index() const {
    if (!dataSet_) return -1;
    const auto& fields = dataSet_->fields_;
    return static_cast<int>(std::find(fields.begin(), fields.end(), this) - fields.begin());
}

// Reads the record under test during a filter or search, otherwise the current visible record;
// with no dataset or no current record (closed or empty) it gives a null variant.
QVariant TField::Value() const {
    const TDataSet::TRecord* record = dataSet_ ? dataSet_->ActiveRecord() : nullptr;
    return record ? (*record)[static_cast<std::size_t>(Index())] : QVariant();
}

// The state check and the conversion happen in TDataSet::WriteValue.
void TField::SetValue(const QVariant& value) {
    if (!dataSet_) throw EComponentError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    dataSet_->WriteValue(this, value);
}

// The base keeps any value that is not null as it is; typed fields override this to check it and
// store their own type.
QVariant TField::Convert(const QVariant& value) const {
    return value.isNull() ? QVariant() : value;
}

QString TField::Text(const QVariant& value) const {
    return value.isNull() ? QString() : value.toString();
}

EComponentError TField::ValueError(const QVariant& value, const QString& kind) const {
    return EComponentError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                               .arg(value.toString(), kind, fieldName_));
}

// Null stays null, but an empty string becomes a non-null empty text so that it is stored as a
// value and not as null.
QString TField::ToText(const QVariant& value) const {
    if (value.isNull()) return {};
    if (!value.canConvert<QString>()) throw ValueError(value, QStringLiteral("text"));
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text; // an empty text is no null
}

// A string of only spaces counts as blank, so typed fields store "  " as null. String fields go
// through ToText instead and keep it.
bool TField::IsBlank(const QVariant& value) {
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

// For example, "7" and 7.0 give 7, while 2.5 throws the "not a valid integer value" error. The
// range is checked on the 64-bit number before it is narrowed to int.
QVariant TIntegerField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    qint64 n = 0;
    if (!ToInteger(value, n)) throw ValueError(value, QStringLiteral("integer"));
    if (n < min_ || n > max_)
        throw EComponentError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                .arg(n)
                .arg(FieldName())
                .arg(min_)
                .arg(max_));
    return static_cast<int>(n);
}

// No range beyond qint64 itself is checked.
QVariant TLargeIntField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    qint64 n = 0;
    if (!ToInteger(value, n)) throw ValueError(value, QStringLiteral("integer"));
    return static_cast<qlonglong>(n);
}

QVariant TFloatField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    double d = 0;
    if (!ToFloat(value, d)) throw ValueError(value, QStringLiteral("floating point"));
    return d;
}

// Fifteen significant digits in 'g' form, so 0.1 shows as "0.1" and 1e20 as "1e+20".
QString TFloatField::Text(const QVariant& value) const {
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15);
}

// Stored rounded to four decimals and shown with two: 1.23456 is stored as 1.2346 and shown as
// "1.23".
QVariant TCurrencyField::Convert(const QVariant& value) const {
    const QVariant d = TFloatField::Convert(value);
    return d.isNull() ? d : RoundTo(d.toDouble(), 4);
}

QString TCurrencyField::Text(const QVariant& value) const {
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
}

// size_ serves as the number of decimals the value is rounded to.
QVariant TBCDField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    double d = 0;
    if (!ToFloat(value, d)) throw ValueError(value, QStringLiteral("BCD"));
    return RoundTo(d, size_);
}

// Prints size_ decimals, then drops trailing zeros and a bare point: with size_ 4, 2.5 gives
// "2.5000" and then "2.5". The check for a point keeps size_ 0 from turning "10" into "1". A tiny
// negative such as -0.00001 with size_ 2 gives "-0.00", which becomes "-0" and is shown as "0".
QString TBCDField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    QString text = QString::number(value.toDouble(), 'f', size_);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The words are compared trimmed and lower-cased, so " YES " is true and "y" throws. Any other
// non-string type that converts to a number is true when it is not zero; types that do not convert
// throw.
QVariant TBooleanField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("0"))
            return false;
    } else {
        double d = 0;
        if (ToFloat(value, d)) return d != 0;
    }
    throw ValueError(value, QStringLiteral("boolean"));
}

QString TBooleanField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
}

// Takes a date-time as it is, a date as its midnight, or an ISO text; any other type (a number,
// for instance) throws.
QVariant TDateTimeField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    QDateTime result;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        result = value.toDateTime();
        break;
    case QMetaType::QDate:
        result = value.toDate().startOfDay();
        break;
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        // A space as the eleventh character, between date and time, becomes 'T' so that ISO
        // parsing accepts "yyyy-MM-dd hh:mm:ss". A text with no time part fails the date-time
        // parse and is read as a date at midnight.
        if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        result = QDateTime::fromString(text, Qt::ISODate);
        if (!result.isValid()) result = QDate::fromString(text, Qt::ISODate).startOfDay();
        break;
    }
    default:
        break;
    }
    if (!result.isValid()) throw ValueError(value, QStringLiteral("date and time"));
    return result;
}

// A value at exactly midnight is shown as its date alone, whether or not a time was written.
QString TDateTimeField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    const QDateTime dateTime = value.toDateTime();
    if (dateTime.time() == QTime(0, 0)) return dateTime.date().toString(Qt::ISODate);
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A positive size_ cuts the text: with size_ 5, "Hello world" is stored as "Hello". A size_ of 0
// or less keeps the whole text.
QVariant TStringField::Convert(const QVariant& value) const {
    const QString text = ToText(value);
    if (text.isNull()) return {};
    return size_ > 0 ? text.left(size_) : text;
}

QVariant TWideMemoField::Convert(const QVariant& value) const {
    const QString text = ToText(value);
    return text.isNull() ? QVariant() : QVariant(text);
}

TDataSet::TDataSet(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

// Fields are not destroyed here; detaching them keeps their later destruction or SetDataSet from
// calling into this dataset.
TDataSet::~TDataSet() {
    for (TField* field : fields_)
        field->dataSet_ = nullptr;
}

// A named dataset puts its name and a colon before the message.
EComponentError TDataSet::Error(const QString& message) const {
    return EComponentError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Pending edits or an insert are posted before the cursor moves.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::SetState(TDataSetState state) {
    if (state_ == state) return;
    state_ = state;
    emit StateChanged();
}

// Only sets the index and announces it; callers set bof_ and eof_ themselves.
void TDataSet::MoveTo(int index) {
    if (index == current_) return;
    current_ = index;
    emit CurrentChanged();
}

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) throw ListIndexError(index);
    return fields_[static_cast<std::size_t>(index)];
}

// Compares without case and gives the first match, or null when none matches.
TField* TDataSet::FindField(const QString& fieldName) const {
    for (TField* field : fields_) {
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return field;
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    TField* field = FindField(fieldName);
    if (!field) throw Error(QStringLiteral("Field '%1' not found").arg(fieldName));
    return field;
}

// Each record gets a null value at the new field's index, so every record keeps one value per
// field.
void TDataSet::AddField(TField* field) {
    fields_.push_back(field);
    for (auto& record : records_)
        record->emplace_back();
    FieldsChanged();
}

// A field that is not in the list changes nothing. Otherwise its column is taken out of every
// record and out of the edit backup at the same index.
void TDataSet::RemoveField(TField* field) {
    const auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end()) return;
    const auto index = it - fields_.begin();
    fields_.erase(it);
    for (auto& record : records_)
        record->erase(record->begin() + index);
    if (!backup_.empty()) backup_.erase(backup_.begin() + index);
    FieldsChanged();
}

// candidate_ comes first, so field values read inside a filter or search come from the record
// under test.
const TDataSet::TRecord* TDataSet::ActiveRecord() const {
    if (candidate_) return candidate_;
    return current_ >= 0 ? visible_[static_cast<std::size_t>(current_)] : nullptr;
}

// Converting first means a value that is refused throws before anything is stored. RecordChanged
// carries the 1-based record number.
void TDataSet::WriteValue(const TField* field, const QVariant& value) {
    if (state_ != dsEdit && state_ != dsInsert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    const QVariant converted = field->Convert(value);
    (*visible_[static_cast<std::size_t>(current_)])[static_cast<std::size_t>(field->Index())] = converted;
    emit RecordChanged(RecNo());
}

// Reads any visible record by its 1-based number without moving the cursor, as the table model
// needs for each cell.
QVariant TDataSet::FieldValue(int recNo, const TField* field) const {
    if (recNo < 1 || recNo > RecordCount()) throw ListIndexError(recNo);
    if (!field || field->DataSet() != this) throw Error(QStringLiteral("Field of another dataset"));
    return (*visible_[static_cast<std::size_t>(recNo - 1)])[static_cast<std::size_t>(field->Index())];
}

// The guard puts the saved candidate back even when the filter throws, and a nested test gets back
// the outer candidate rather than null.
bool TDataSet::Accepts(const TRecord* record) {
    if (!filtered_ || !filter_) return true;
    const TRecord* saved = candidate_;
    candidate_ = record;
    struct Restore {
        const TRecord*& slot;
        const TRecord* saved;
        ~Restore() { slot = saved; }
    } restore{candidate_, saved};
    return filter_(*this);
}

// Opening builds visible_ through the filter and puts the cursor on the first record. Closing
// cancels first, which takes back an edit or drops an inserted record; the records stay in
// records_ and are shown again when the dataset is reopened.
void TDataSet::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        std::vector<TRecord*> visible;
        for (auto& record : records_) {
            if (Accepts(record.get())) visible.push_back(record.get());
        }
        visible_ = std::move(visible);
        current_ = visible_.empty() ? -1 : 0;
        state_ = dsBrowse;
    } else {
        Cancel();
        visible_.clear();
        current_ = -1;
        state_ = dsInactive;
    }
    // After opening or closing the cursor is always at the start; eof_ is set only when no record
    // is visible.
    bof_ = true;
    eof_ = visible_.empty();
    emit StateChanged();
    emit DataChanged();
    emit CurrentChanged();
}

// On an empty dataset the cursor goes to -1 and bof_ and eof_ are both true.
void TDataSet::First() {
    CheckBrowseMode();
    bof_ = true;
    eof_ = IsEmpty();
    MoveTo(IsEmpty() ? -1 : 0);
}

// RecordCount() - 1 is -1 when the dataset is empty, which leaves no current record.
void TDataSet::Last() {
    CheckBrowseMode();
    bof_ = IsEmpty();
    eof_ = true;
    MoveTo(RecordCount() - 1);
}

// At the last record the cursor stays and only eof_ is set: with 3 records and current_ 2, 3 >= 3.
// bof_ stays true only when the dataset is empty.
void TDataSet::Next() {
    CheckBrowseMode();
    if (current_ + 1 >= RecordCount()) {
        bof_ = IsEmpty();
        eof_ = true;
        return;
    }
    bof_ = eof_ = false;
    MoveTo(current_ + 1);
}

// The mirror of Next: at the first record the cursor stays and bof_ is set.
void TDataSet::Prior() {
    CheckBrowseMode();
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
    // The target is found again after posting. For example, leaving record 2, whose posted values
    // fail the filter, for record 4: visible_ shrinks and the target is then at index 2 (record
    // 3).
    MoveTo(static_cast<int>(std::find(visible_.begin(), visible_.end(), target) - visible_.begin()));
}

// The new empty record goes in front of the current one and becomes current.
void TDataSet::Insert() {
    CheckBrowseMode();
    BeginInsert(false);
}

void TDataSet::Append() {
    CheckBrowseMode();
    BeginInsert(true);
}

// beforeInsert_ keeps the record that the new one was put in front of, so Cancel can go back to
// it. Placing the new record in front of that same record in records_ keeps records_ and visible_
// in the same order. For example, with current_ 1 the new record takes index 1 in visible_ and the
// old record moves to 2. With atEnd or no current record it goes last in both lists.
void TDataSet::BeginInsert(bool atEnd) {
    beforeInsert_ = current_ >= 0 ? visible_[static_cast<std::size_t>(current_)] : nullptr;
    auto record = std::make_unique<TRecord>(fields_.size());
    TRecord* added = record.get();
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
    state_ = dsInsert;
    emit StateChanged();
    emit DataChanged();
    emit CurrentChanged();
}

// Edit while already editing or inserting changes nothing, and Edit on an empty dataset appends a
// record. backup_ keeps a copy of the record's values for Cancel.
void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (IsEmpty()) {
        Append();
        return;
    }
    backup_ = *visible_[static_cast<std::size_t>(current_)];
    SetState(dsEdit);
}

// An autoincrement field left null gets one more than the highest value in all records, filtered
// out or not: with 1, 4 and null already stored it gets 5. A value that was written is kept. A
// record the filter refuses stays in records_ but leaves visible_.
void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    TRecord* record = visible_[static_cast<std::size_t>(current_)];
    bool numbered = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!qobject_cast<TAutoIncField*>(fields_[i]) || !(*record)[i].isNull()) continue;
        int highest = 0;
        for (const auto& other : records_) {
            if (!(*other)[i].isNull()) highest = std::max(highest, (*other)[i].toInt());
        }
        (*record)[i] = highest + 1;
        numbered = true;
    }
    const bool stays = Accepts(record);
    backup_.clear();
    beforeInsert_ = nullptr;
    // RecordChanged is announced while the cursor still points at the posted record.
    if (numbered) emit RecordChanged(RecNo());
    SetState(dsBrowse);
    if (stays) return;
    visible_.erase(visible_.begin() + current_);
    // The cursor keeps its index, limited to the last record: with 3 visible and the last (index
    // 2) hidden, min(2, 1) gives 1.
    current_ = std::min(current_, RecordCount() - 1);
    bof_ = eof_ = IsEmpty();
    emit DataChanged();
    emit CurrentChanged();
}

// Editing gets back the backup's values; inserting drops the new record and returns to the record
// it was put in front of, or limits the index when that record is hidden. In browse or inactive
// state nothing happens.
void TDataSet::Cancel() {
    if (state_ == dsEdit) {
        *visible_[static_cast<std::size_t>(current_)] = std::move(backup_);
        backup_.clear();
        SetState(dsBrowse);
        emit RecordChanged(RecNo());
    } else if (state_ == dsInsert) {
        RemoveRecord(visible_[static_cast<std::size_t>(current_)]);
        const auto back = std::find(visible_.begin(), visible_.end(), beforeInsert_);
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

// The pointer is taken out of visible_ first, because erasing from records_ destroys the record.
// The record must be in records_.
void TDataSet::RemoveRecord(const TRecord* record) {
    visible_.erase(std::remove(visible_.begin(), visible_.end(), record), visible_.end());
    records_.erase(std::find_if(records_.begin(), records_.end(),
                                [record](const auto& r) { return r.get() == record; }));
}

// Deleting during an insert just cancels it. Deleting the last visible record moves the cursor to
// the new last one.
void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    backup_.clear();
    RemoveRecord(visible_[static_cast<std::size_t>(current_)]);
    current_ = std::min(current_, RecordCount() - 1);
    bof_ = eof_ = IsEmpty();
    SetState(dsBrowse);
    emit DataChanged();
    emit CurrentChanged();
}

// All values are converted by position before the record is added, so a refused value throws and
// adds nothing. Fewer values than fields leave the rest null; more values throw. Post then numbers
// autoincrement fields and applies the filter.
void TDataSet::AppendRecord(const QVariantList& values) {
    CheckActive();
    if (values.size() > FieldCount())
        throw Error(QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(FieldCount()));
    TRecord converted(fields_.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        converted[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->Convert(values[i]);
    Append();
    *visible_[static_cast<std::size_t>(current_)] = std::move(converted);
    emit RecordChanged(RecNo());
    Post();
}

// Also works on a closed dataset. An open one returns to browse without Cancel, so pending changes
// are dropped with the records. Data and cursor are announced only when records existed.
void TDataSet::EmptyDataSet() {
    const bool hadRecords = !records_.empty();
    records_.clear();
    visible_.clear();
    backup_.clear();
    beforeInsert_ = nullptr;
    current_ = -1;
    bof_ = eof_ = true;
    if (Active()) SetState(dsBrowse);
    if (!hadRecords) return;
    emit DataChanged();
    emit CurrentChanged();
}

// Pending changes are posted first. The cursor stays on the same record if it is still visible;
// otherwise it goes to the first one. CurrentChanged is announced only when the record under the
// cursor changed.
void TDataSet::Refilter() {
    if (!Active()) return;
    CheckBrowseMode();
    std::vector<TRecord*> visible;
    for (auto& record : records_) {
        if (Accepts(record.get())) visible.push_back(record.get());
    }
    const TRecord* current = ActiveRecord();
    visible_ = std::move(visible);
    const auto kept = std::find(visible_.begin(), visible_.end(), current);
    if (kept != visible_.end()) {
        current_ = static_cast<int>(kept - visible_.begin());
    } else {
        current_ = IsEmpty() ? -1 : 0;
        bof_ = true;
        eof_ = IsEmpty();
    }
    emit DataChanged();
    if (ActiveRecord() != current) emit CurrentChanged();
}

// If refiltering throws, for example from the filter itself, the old filter is swapped back and
// the error passed on.
void TDataSet::SetFilter(TFilter filter) {
    std::swap(filter_, filter);
    try {
        if (filtered_) Refilter();
    } catch (...) {
        std::swap(filter_, filter);
        throw;
    }
}

// As in SetFilter, a throw from Refilter puts the old flag back.
void TDataSet::SetFiltered(bool filtered) {
    if (filtered_ == filtered) return;
    filtered_ = filtered;
    try {
        Refilter();
    } catch (...) {
        filtered_ = !filtered;
        throw;
    }
}

// Tests visible records from fromRecNo (below 1 counts as 1) to the end, with the predicate
// reading each through candidate_. It gives the 1-based number of the first match and moves there,
// or gives 0 and leaves the cursor where it was.
int TDataSet::FindRecord(int fromRecNo, const TFilter& predicate) {
    CheckBrowseMode();
    const TRecord* saved = candidate_;
    struct Restore {
        const TRecord*& slot;
        const TRecord* saved;
        ~Restore() { slot = saved; }
    } restore{candidate_, saved};
    for (int index = std::max(fromRecNo, 1) - 1; index < RecordCount(); ++index) {
        candidate_ = visible_[static_cast<std::size_t>(index)];
        if (!predicate(*this)) continue;
        // Putting candidate_ back before MoveTo lets CurrentChanged handlers run with candidate_
        // as it was before the search.
        candidate_ = saved;
        bof_ = eof_ = false;
        MoveTo(index);
        return index + 1;
    }
    return 0;
}

// Always searches from record 1. A null value finds the first record whose field is null.
bool TDataSet::Locate(const QString& fieldName, const QVariant& value, TLocateOptions options) {
    const TField* field = FieldByName(fieldName);
    if (value.isNull()) return FindRecord(1, [field](TDataSet&) { return field->IsNull(); }) > 0;
    if (!options) {
        // Without options the stored values are compared after conversion: for an integer field
        // "5" matches a stored 5.
        QVariant wanted;
        try {
            wanted = field->Convert(value);
        } catch (const EComponentError&) {
            return false; // no record can hold it
        }
        return FindRecord(1, [field, &wanted](TDataSet&) { return field->Value() == wanted; }) > 0;
    }
    // With options the field's AsString text is compared, from its start for loPartialKey, and
    // without case for loCaseInsensitive.
    const QString text = value.toString();
    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    return FindRecord(1, [&](TDataSet&) {
               const QString shown = field->AsString();
               return partial ? shown.startsWith(text, cs) : shown.compare(text, cs) == 0;
           }) > 0;
}

TDataSource::TDataSource(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

// Forwards the dataset's four signals under its own name. When the dataset is destroyed, its
// connections are dropped and listeners are told that data and state changed.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        connections_ = {
            connect(dataSet, &TDataSet::DataChanged, this, &TDataSource::DataChanged),
            connect(dataSet, &TDataSet::RecordChanged, this, &TDataSource::RecordChanged),
            connect(dataSet, &TDataSet::CurrentChanged, this, &TDataSource::CurrentChanged),
            connect(dataSet, &TDataSet::StateChanged, this, &TDataSource::StateChanged),
            connect(dataSet, &QObject::destroyed, this,
                    [this] {
                        connections_.clear();
                        emit DataChanged();
                        emit StateChanged();
                    }),
        };
    }
    emit DataChanged();
    emit StateChanged();
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

// Every signal of the source, and its destruction, ends in Changed. The final call lets the
// consumer refresh at once for the new source.
void TFieldDataLink::SetDataSource(TDataSource* source) {
    if (source == source_) return;
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ = {
            connect(source, &TDataSource::DataChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::RecordChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::CurrentChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::StateChanged, this, &TFieldDataLink::Changed),
            connect(source, &QObject::destroyed, this, &TFieldDataLink::Changed),
        };
    }
    Changed();
}

// The name is not checked here; Field() looks it up without case on each call, so a field added
// later is still found.
void TFieldDataLink::SetFieldName(const QString& fieldName) {
    fieldName_ = fieldName;
    Changed();
}

// Null without a dataset or without a field of that name.
TField* TFieldDataLink::Field() const {
    TDataSet* dataSet = DataSet();
    return dataSet ? dataSet->FindField(fieldName_) : nullptr;
}

// Converting first lets an invalid value throw before the dataset enters edit mode. The result is
// false only when there is no field or the link is not active.
bool TFieldDataLink::Write(const QVariant& value) {
    TField* field = Field();
    if (!field || !Active()) return false;
    const QVariant converted = field->Convert(value);
    if (DataSet()->State() == dsBrowse) DataSet()->Edit();
    field->SetValue(converted);
    return true;
}

void TFieldDataLink::Changed() {
    if (OnDataChange) OnDataChange();
}

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// DataChanged and the source's destruction rebuild the whole model, RecordChanged refreshes one
// row, and CurrentChanged reports the new row. StateChanged is not connected.
void TDataSetModel::SetDataSource(TDataSource* source) {
    if (source == source_) return;
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ = {
            connect(source, &TDataSource::DataChanged, this, &TDataSetModel::Reset),
            connect(source, &TDataSource::RecordChanged, this,
                    [this](int recNo) {
                        // With no columns, index(row, -1) would be invalid, and a record number
                        // outside the rows has no row to refresh.
                        if (columns_.empty() || recNo < 1 || recNo > rowCount()) return;
                        emit dataChanged(index(recNo - 1, 0),
                                         index(recNo - 1, static_cast<int>(columns_.size()) - 1));
                    }),
            connect(source, &TDataSource::CurrentChanged, this,
                    [this] { emit CurrentRowChanged(CurrentRow()); }),
            connect(source, &QObject::destroyed, this, &TDataSetModel::Reset),
        };
    }
    Reset();
}

// Only visible fields become columns, in field order, so column numbers can differ from field
// indexes: with fields A, hidden B and C, column 1 is C.
void TDataSetModel::Reset() {
    beginResetModel();
    columns_.clear();
    if (TDataSet* dataSet = DataSet()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            if (dataSet->Fields(i)->Visible()) columns_.emplace_back(dataSet->Fields(i));
        }
    }
    endResetModel();
    emit CurrentRowChanged(CurrentRow());
}

TField* TDataSetModel::ColumnField(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
    return columns_[static_cast<std::size_t>(column)];
}

// The row is the record number minus one; -1 without a dataset or while it is closed.
int TDataSetModel::CurrentRow() const {
    TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Active() ? dataSet->RecNo() - 1 : -1;
}

// Rows out of range and the current row are ignored. Moving may post the pending changes of the
// record being left.
void TDataSetModel::SetCurrentRow(int row) {
    if (row < 0 || row >= rowCount() || row == CurrentRow()) return;
    DataSet()->SetRecNo(row + 1);
}

// A flat table: any valid parent has no rows.
int TDataSetModel::rowCount(const QModelIndex& parent) const {
    TDataSet* dataSet = DataSet();
    return !parent.isValid() && dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// A column may hold a field that moved to another dataset after the last Reset; such cells are
// empty. Display text goes through the field's Text, while the edit role gives the stored value.
QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    TField* field = ColumnField(index.column());
    if (!field || index.row() < 0 || index.row() >= rowCount() || field->DataSet() != DataSet()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return field->Text(DataSet()->FieldValue(index.row() + 1, field));
    case Qt::EditRole:
        return DataSet()->FieldValue(index.row() + 1, field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(field->Alignment() | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (TField* field = ColumnField(section)) return field->DisplayName();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Each valid cell is editable.
Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) flags |= Qt::ItemIsEditable;
    return flags;
}

// Moves to the row, edits, writes and posts in one step. Any EComponentError on the way cancels
// what is pending and reports false.
bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TField* field = ColumnField(index.column());
    if (role != Qt::EditRole || !field || index.row() < 0 || index.row() >= rowCount()) return false;
    TDataSet* dataSet = DataSet();
    try {
        dataSet->SetRecNo(index.row() + 1);
        dataSet->Edit();
        field->SetValue(value);
        dataSet->Post();
    } catch (const EComponentError&) {
        dataSet->Cancel();
        return false;
    }
    return true;
}
