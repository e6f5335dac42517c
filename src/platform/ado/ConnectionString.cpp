/*
 * Reads an OLE DB style connection string into a map keyed by lower-case key. Compose writes one
 * back, quoting values so that Parse returns them unchanged. Parse walks segments separated by
 * ';', each holding a key, '=' and a plain or quoted value; the first '=' in a segment ends the
 * key.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/ado/DatabaseError.h"

namespace ado {
namespace {

// Messages give positions only: the string holds the database password.
[[noreturn]] void Malformed(const QString& what, qsizetype position) {
    throw DatabaseError(QStringLiteral("malformed connection string: %1 at position %2")
                            .arg(what, QString::number(position)));
}

// Returns the first non-space index at or after i, or the length when only spaces remain.
qsizetype SkipSpaces(const QString& text, qsizetype i) {
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

} // namespace

ConnectionString ConnectionString::Parse(const QString& text) {
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype i = pos;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        // A segment without '=' is allowed only when it is blank, so "a=1;;b=2;" parses but
        // "a=1;junk" throws at the position where junk begins.
        if (i == n || text[i] == u';') {
            if (SkipSpaces(text, pos) < i)
                Malformed(QStringLiteral("segment without '='"), SkipSpaces(text, pos));
            pos = i + 1;
            continue;
        }
        // Spaces around the key are dropped and it is lowered, the same normalisation that Value
        // and Has apply.
        const QString key = text.mid(pos, i - pos).trimmed().toLower();
        if (key.isEmpty()) Malformed(QStringLiteral("'=' without a key"), i);

        QString value;
        qsizetype j = SkipSpaces(text, i + 1);
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const QChar quote = text[j];
            const qsizetype start = j;
            // Scans to the closing quote, where a doubled quote adds one: 'it''s' gives it's. A
            // quote of the other kind is kept as it is.
            for (++j;; ++j) {
                if (j == n) Malformed(QStringLiteral("unterminated quoted value"), start);
                if (text[j] != quote) {
                    value += text[j];
                } else if (j + 1 < n && text[j + 1] == quote) {
                    value += quote;
                    ++j;
                } else {
                    break;
                }
            }
            // Only spaces may come between the closing quote and the next ';' or the end.
            j = SkipSpaces(text, j + 1);
            if (j < n && text[j] != u';') Malformed(QStringLiteral("text after a quoted value"), j);
        } else {
            // An unquoted value runs to the next ';' and may hold '=': "Password=a=b" gives a=b.
            const qsizetype end = text.indexOf(u';', j);
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(j, stop - j).trimmed();
            j = stop;
        }
        // A repeated key replaces the earlier value, as OLE DB has it.
        result.values_.insert_or_assign(key, value);
        // Moves past the ';', or past the end when the value ran to it.
        pos = j + 1;
    }
    return result;
}

QString ConnectionString::Value(const QString& key) const {
    const auto it = values_.find(key.trimmed().toLower());
    return it == values_.end() ? QString() : it->second;
}

bool ConnectionString::Has(const QString& key) const {
    return values_.contains(key.trimmed().toLower());
}

namespace {

// A value stays bare unless it holds ';', '"' or '\'' or has spaces at either end. In those cases
// it is put in double quotes with each '"' doubled, so a"b becomes "a""b". An empty value stays
// bare, and Parse reads it back as empty.
QString ComposedValue(const QString& value) {
    const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'') &&
                       value.trimmed().size() == value.size();
    if (plain) return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString ConnectionString::Compose(const QString& provider, const QString& dataSource,
                                  const QString& password) {
    return QStringLiteral("Provider=") + ComposedValue(provider) + QStringLiteral(";Data Source=") +
           ComposedValue(dataSource) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           ComposedValue(password);
}

} // namespace ado
