// The fields of a data set: a column's name, label and width, and how each type converts a value and
// shows it as text.
#include "platform/vcl/DB.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vcl {

namespace {

// Gives a 64-bit integer, or false where the value is not one. Strings are trimmed and parsed in
// base 10, so " 42 " gives 42 and "4.0" fails. Doubles must be whole and finite. Unsigned values
// above the qint64 maximum fail. Other types go through QVariant's own conversion.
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
        // The cast is reached only for a whole number below 2^63 in magnitude, so the result is
        // defined.
        result = static_cast<qint64>(d);
        return true;
    }
    case QMetaType::ULongLong:
        // Unsigned values above the qint64 maximum are refused here; smaller ones fall through to
        // toLongLong.
        if (value.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max())) return false;
        break;
    default:
        break;
    }
    result = value.toLongLong(&ok);
    return ok;
}

// Strings are read in the C locale, so "1.5" parses whatever the user's locale is and "1,5" fails.
// NaN and infinities are refused for any input.
bool ToFloat(const QVariant& value, double& result) {
    bool ok = false;
    if (value.typeId() == QMetaType::QString)
        result = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    else
        result = value.toDouble(&ok);
    return ok && std::isfinite(result);
}

// Rounds half away from zero at the given number of decimals, e.g. 2.34567 at 4 gives
// round(23456.7) / 10000 = 2.3457, or the nearest double to it.
double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

TField::TField(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

TField::~TField() {
    // The data set holds a pointer to this field, so the field is taken out of its list first.
    if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetFieldName(const QString& fieldName) {
    // Renaming a field to its own name is allowed, since FindField then finds this field.
    if (dataSet_) {
        TField* other = dataSet_->FindField(fieldName);
        if (other && other != this)
            throw dataSet_->Error(QStringLiteral("Duplicate field name '%1'").arg(fieldName));
    }
    fieldName_ = fieldName;
    if (dataSet_) dataSet_->FieldsChanged();
}

void TField::SetDisplayLabel(const QString& displayLabel) {
    displayLabel_ = displayLabel;
    // The flag records that a label was chosen, even an empty one.
    displayLabelSet_ = true;
    if (dataSet_) dataSet_->FieldsChanged();
}

void TField::SetDisplayWidth(int displayWidth) {
    displayWidth_ = displayWidth;
    if (dataSet_) dataSet_->FieldsChanged();
}

void TField::SetVisible(bool visible) {
    // Returns before notifying when the visibility is unchanged.
    if (visible_ == visible) return;
    visible_ = visible;
    if (dataSet_) dataSet_->FieldsChanged();
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // Neither the old nor the new data set may be open. Both are checked before anything changes,
    // so a throw leaves the field where it was.
    for (const TDataSet* set : {dataSet_, dataSet}) {
        if (set && set->Active())
            throw set->Error(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    // A field with no name joins any set; duplicates are only looked for when the name is not
    // empty.
    if (dataSet && !fieldName_.isEmpty() && dataSet->FindField(fieldName_))
        throw dataSet->Error(QStringLiteral("Duplicate field name '%1'").arg(fieldName_));
    // The field is removed from the old set before it is added, so it is in at most one set's
    // list.
    if (dataSet_) dataSet_->RemoveField(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AddField(this);
}

int TField::Index() const {
    if (!dataSet_) return -1;
    const auto& fields = dataSet_->fields_;
    return static_cast<int>(std::find(fields.begin(), fields.end(), this) - fields.begin());
}

QVariant TField::Value() const {
    const TDataSet::TRecord* record = dataSet_ ? dataSet_->ActiveRecord() : nullptr;
    // With no data set or no active record the result is null; otherwise it is the record's slot
    // at this field's Index.
    return record ? (*record)[static_cast<std::size_t>(Index())] : QVariant();
}

void TField::SetValue(const QVariant& value) {
    // With no data set there is no record to write to, so this throws instead.
    if (!dataSet_) throw EComponentError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    dataSet_->WriteValue(this, value);
}

QVariant TField::Convert(const QVariant& value) const {
    // In the base field a non-null value passes through unchanged, and a null one becomes an
    // invalid QVariant.
    return value.isNull() ? QVariant() : value;
}

QString TField::Text(const QVariant& value) const {
    return value.isNull() ? QString() : value.toString();
}

EComponentError TField::ValueError(const QVariant& value, const QString& kind) const {
    return EComponentError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                               .arg(value.toString(), kind, fieldName_));
}

QString TField::ToText(const QVariant& value) const {
    if (value.isNull()) return {};
    if (!value.canConvert<QString>()) throw ValueError(value, QStringLiteral("text"));
    const QString text = value.toString();
    // A non-null value can still give a null QString, so it is turned into an empty one. A null
    // result then means only a null value.
    return text.isNull() ? QStringLiteral("") : text; // an empty text is no null
}

bool TField::IsBlank(const QVariant& value) {
    // Blank means null, or a string of whitespace only. Typed fields store a blank value as null,
    // e.g. "  " given to an integer field becomes null.
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

QVariant TIntegerField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    qint64 n = 0;
    if (!ToInteger(value, n)) throw ValueError(value, QStringLiteral("integer"));
    // The range is checked after the 64-bit parse, so e.g. 3000000000 reaches this message with
    // its number instead of failing as no integer.
    if (n < min_ || n > max_)
        throw EComponentError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                .arg(n)
                .arg(FieldName())
                .arg(min_)
                .arg(max_));
    return static_cast<int>(n);
}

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

QString TFloatField::Text(const QVariant& value) const {
    // 15 significant digits, so 0.1 shows as "0.1" and not as its full binary expansion.
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15);
}

QVariant TCurrencyField::Convert(const QVariant& value) const {
    const QVariant d = TFloatField::Convert(value);
    // Four decimals are kept while Text shows two, e.g. 1.23456 is stored as 1.2346 and shown as
    // "1.23".
    return d.isNull() ? d : RoundTo(d.toDouble(), 4);
}

QString TCurrencyField::Text(const QVariant& value) const {
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
}

QVariant TBCDField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    double d = 0;
    if (!ToFloat(value, d)) throw ValueError(value, QStringLiteral("BCD"));
    // size_ is the number of decimals kept, e.g. 3.14159 with size_ 2 is stored as 3.14.
    return RoundTo(d, size_);
}

QString TBCDField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    // The number is formatted with size_ decimals, then trailing zeros and a bare point are
    // trimmed: 2.50 gives "2.5" and 3.00 gives "3". The test for '.' keeps the zeros of a whole
    // number such as "100" when size_ is 0.
    QString text = QString::number(value.toDouble(), 'f', size_);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // A small negative number formats as e.g. "-0.00", which trims to "-0"; that is shown as "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QVariant TBooleanField::Convert(const QVariant& value) const {
    if (IsBlank(value)) return {};
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // After trimming, strings accept true, yes or 1 and false, no or 0 in any case. Any other
    // string, such as "maybe", falls through to the throw.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("0"))
            return false;
    } else {
        // Other types count as true when they convert to a non-zero finite number.
        double d = 0;
        if (ToFloat(value, d)) return d != 0;
    }
    throw ValueError(value, QStringLiteral("boolean"));
}

QString TBooleanField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
}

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
        // A space at position 10, as in "yyyy-MM-dd hh:mm:ss", becomes 'T' so that the ISO parser
        // accepts it.
        if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        result = QDateTime::fromString(text, Qt::ISODate);
        // A date alone is taken as the start of that day.
        if (!result.isValid()) result = QDate::fromString(text, Qt::ISODate).startOfDay();
        break;
    }
    // Any other type leaves the result invalid, and it throws below.
    default:
        break;
    }
    if (!result.isValid()) throw ValueError(value, QStringLiteral("date and time"));
    return result;
}

QString TDateTimeField::Text(const QVariant& value) const {
    if (value.isNull()) return {};
    const QDateTime dateTime = value.toDateTime();
    // A value at midnight shows as its date alone, so a value given as a plain date reads back as
    // it was written.
    if (dateTime.time() == QTime(0, 0)) return dateTime.date().toString(Qt::ISODate);
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QVariant TStringField::Convert(const QVariant& value) const {
    const QString text = ToText(value);
    // ToText gives a null string only for a null input.
    if (text.isNull()) return {};
    // A size_ of 0 or less sets no limit; otherwise longer texts are cut to size_ characters
    // without an error.
    return size_ > 0 ? text.left(size_) : text;
}

QVariant TWideMemoField::Convert(const QVariant& value) const {
    const QString text = ToText(value);
    return text.isNull() ? QVariant() : QVariant(text);
}

void TField::DescribeTexts(QList<DisplayedText>& texts) const {
    // The label has no room of its own, so it is reported unmeasured, before the component's own
    // texts.
    DescribeUnmeasured(QStringLiteral("label"), DisplayLabel(), texts);
    TComponent::DescribeTexts(texts);
}

} // namespace vcl
