/*
 * Opens a language database read-only and lines its schema up with the table layouts of the
 * sources. Table and column names match without regard to case. MatchTable pairs each layout key
 * with a column and treats every remaining column as a language; Holds and DataTypeName then check
 * and describe those columns. SelectColumns reads the chosen columns, and ExactUtf8 turns their
 * text into UTF-8 when that can be done without loss.
 */
#include "langdb/DatabaseAccess.h"

#include "platform/ado/ConnectionString.h"

#include <QFile>

#include <algorithm>

namespace langdb {

namespace {

// Square brackets let names with spaces or reserved words stand in the SQL.
QString Bracketed(const QString& name) {
    return u'[' + name + u']';
}

} // namespace

QString ConnectionStringFor(const std::filesystem::path& file, const DatabaseOptions& options) {
    // QFile::decodeName turns the path's local 8-bit bytes into a QString.
    return ado::ConnectionString::Compose(options.provider, QFile::decodeName(file.c_str()),
                                          options.password);
}

void OpenDatabase(ado::Connection& connection, const std::filesystem::path& file,
                  const DatabaseOptions& options) {
    connection.ConnectionString = ConnectionStringFor(file, options);
    connection.LoginPrompt = false;
    // Read mode, with no dialog asking for credentials.
    connection.Mode = ado::ConnectMode::Read;
    connection.Open();
}

const ado::TableSchema* FindTable(const std::vector<ado::TableSchema>& tables, QStringView name) {
    // The first case-insensitive match wins, so "languages" finds a table named Languages.
    for (const auto& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const ado::ColumnSchema* FindColumn(const ado::TableSchema& table, QStringView name) {
    for (const auto& c : table.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

bool TableMatch::HasAllKeys() const {
    // False as soon as one layout key found no column.
    return std::find(keys.begin(), keys.end(), nullptr) == keys.end();
}

bool TableMatch::HasLanguage(const QString& name) const {
    return std::any_of(languages.begin(), languages.end(), [&](const ado::ColumnSchema* c) {
        return c->name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

TableMatch MatchTable(const std::vector<ado::TableSchema>& tables, const LanguageTable& layout) {
    TableMatch match;
    match.layout = &layout;
    match.table = FindTable(tables, QStringView(layout.table));
    if (!match.table) return match;
    // keys keeps one entry per layout key even when a key is missing, so keys[k] still corresponds
    // to layout.keys[k].
    for (const KeyColumn& key : layout.keys)
        match.keys.push_back(FindColumn(*match.table, QString::fromLatin1(key.name)));
    // A column counts as a language unless it is one of the found keys, kept in table order. A
    // missing key adds nothing here.
    for (const auto& c : match.table->columns)
        if (std::find(match.keys.begin(), match.keys.end(), &c) == match.keys.end())
            match.languages.push_back(&c);
    return match;
}

bool Holds(ado::DataType stored, jet::ColumnType source) {
    using ado::DataType;
    switch (source) {
    case jet::ColumnType::Integer:
    case jet::ColumnType::LongInteger:
        // Byte and Integer are narrower than Long Integer, but each is accepted for an integer
        // key; Text is not.
        return stored == DataType::Byte || stored == DataType::Integer || stored == DataType::LongInteger;
    case jet::ColumnType::Text:
    case jet::ColumnType::LongText:
        return stored == DataType::Text || stored == DataType::LongText;
    case jet::ColumnType::LongBinary:
        return stored == DataType::Binary || stored == DataType::LongBinary;
    case jet::ColumnType::DateTime:
        return stored == DataType::DateTime;
    default:
        // False for any other source type, so no stored type is accepted for it.
        return false; // the sources hold no other type
    }
}

QString DataTypeName(ado::DataType type) {
    using ado::DataType;
    switch (type) {
    case DataType::Boolean:
        return QStringLiteral("Yes/No");
    case DataType::Byte:
        return QStringLiteral("Byte");
    case DataType::Integer:
        return QStringLiteral("Integer");
    case DataType::LongInteger:
        return QStringLiteral("Long Integer");
    case DataType::Currency:
        return QStringLiteral("Currency");
    case DataType::Single:
        return QStringLiteral("Single");
    case DataType::Double:
        return QStringLiteral("Double");
    case DataType::DateTime:
        return QStringLiteral("Date/Time");
    case DataType::Binary:
        return QStringLiteral("Binary");
    case DataType::Text:
        return QStringLiteral("Text");
    case DataType::LongBinary:
        return QStringLiteral("OLE Object");
    case DataType::LongText:
        return QStringLiteral("Memo");
    case DataType::Guid:
        return QStringLiteral("Replication ID");
    case DataType::Numeric:
        return QStringLiteral("Decimal");
    case DataType::Other:
        break;
    }
    // DataType::Other and any value outside the cases end up here.
    return QStringLiteral("an unknown type");
}

ado::Recordset SelectColumns(ado::Connection& connection, const QString& table, const QStringList& columns) {
    QStringList names;
    for (const QString& c : columns)
        names << Bracketed(c);
    ado::Query query;
    query.SetConnection(&connection);
    // Columns A and B of table T give "select [A], [B] from [T]".
    query.SQL << QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), Bracketed(table));
    query.Open();
    return query.Result();
}

std::optional<std::string> ExactUtf8(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate directly followed by a low one is a valid pair, and both are skipped.
        // Any other surrogate, such as a lone low one or a high one at the end, makes the result
        // nullopt.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return std::nullopt;
        }
    }
    return text.toUtf8().toStdString();
}

} // namespace langdb
