#pragma once

#include "platform/ado/ConnectionString.h"
#include "platform/ado/Statement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace ado {

// One cell: NULL, an integer (Yes/No as 1 or 0), a floating-point number (a date/time as days since
// 1899-12-30, as Access counts them), text, or bytes.
using FieldValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

// A statement's result: column names as the statement gave them, rows in table order.
struct Recordset {
    QStringList columns;
    std::vector<std::vector<FieldValue>> rows;
};

enum class DataType { Boolean, Byte, Integer, LongInteger, Currency, Single, Double, DateTime, Binary, Text,
                      LongBinary, LongText, Guid, Numeric, Other };

// Whether a stored value satisfies "column = literal" as Access decides it: text equals text without
// regard to letter case, a number equals a number of the same value, NULL equals nothing. Every
// provider answers where clauses by this rule.
inline bool Matches(const FieldValue& value, const Literal& literal) {
    if (const auto* s = std::get_if<QString>(&value)) {
        const auto* t = std::get_if<QString>(&literal);
        return t && s->compare(*t, Qt::CaseInsensitive) == 0;
    }
    const auto* n = std::get_if<std::int64_t>(&literal);
    if (!n) return false;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i == *n;
    if (const auto* d = std::get_if<double>(&value)) return *d == static_cast<double>(*n);
    return false;
}

struct ColumnSchema {
    QString name;
    DataType type = DataType::Other;
    int size = 0; // Text: characters; Binary: bytes; otherwise 0
};

struct TableSchema {
    QString name;
    std::vector<ColumnSchema> columns; // in table order
};

// An open database of one provider. Reads only; never writes the file.
class Session {
public:
    virtual ~Session() = default;
    // Throws DatabaseError.
    virtual Recordset Execute(const Statement& statement) = 0;
    // The user tables (no system tables) in catalog order, with their columns. Throws DatabaseError.
    virtual std::vector<TableSchema> Schema() = 0;
};

// An OLE DB provider stand-in, looked up by name.
class Provider {
public:
    virtual ~Provider() = default;
    virtual QString Name() const = 0;
    // Opens the database the connection string names. Throws DatabaseError: file missing, not an
    // Access file, wrong password, format this provider does not read.
    virtual std::unique_ptr<Session> Open(const ConnectionString& connection) = 0;
};

// Providers are installed by their back ends (jet::InstallProviders for the Access file readers)
// or by tests; this layer knows none of them by itself.

// The installed provider of that name (names compare without regard to letter case), or nullptr.
// The pointer stays valid while that provider is installed, or kept by whoever replaced it.
Provider* FindProvider(const QString& name);

// Installs provider under name (nullptr: none answers to the name) and returns the one it replaces,
// or nullptr. A provider's Name() must be the name it is installed under.
std::unique_ptr<Provider> InstallProvider(const QString& name, std::unique_ptr<Provider> provider);

// InstallProvider for one name, as a seam installer (see ScopedInstall).
std::function<std::unique_ptr<Provider>(std::unique_ptr<Provider>)> ProviderInstaller(QString name);

} // namespace ado
