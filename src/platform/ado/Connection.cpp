/*
 * Keeps one process-wide list of providers and runs statements through them; the list is guarded
 * by a mutex and searched by name without regard to letter case. A Connection parses its
 * connection string on the first Execute or OpenSchema, opens a session from the provider that the
 * Provider key names, and reuses that session until Close. A Query joins its SQL lines, parses
 * them into a Statement, runs it through its connection and holds the whole result with a row
 * cursor. A Field points into the query's current row, so it is valid only until the query is
 * closed or opened again.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/DatabaseError.h"

#include <algorithm>
#include <mutex>

namespace ado {

namespace {

struct InstalledProviders {
    std::mutex mutex;
    std::vector<std::unique_ptr<Provider>> list;

    // Linear search by name; the caller must hold the mutex.
    auto Named(const QString& name) {
        return std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Provider>& p) {
            return p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
    }
};

// A function-local static, built on first use with thread-safe initialisation and kept until the
// program ends.
InstalledProviders& Installed() {
    static InstalledProviders installed;
    return installed;
}

} // namespace

Provider* FindProvider(const QString& name) {
    auto& installed = Installed();
    const std::lock_guard lock(installed.mutex);
    const auto found = installed.Named(name);
    return found == installed.list.end() ? nullptr : found->get();
}

// There are four cases. An installed name given a new provider swaps it in place and returns the
// old one. An installed name given nullptr erases the entry and returns the old provider. A new
// name with a provider is appended and nullptr is returned. A new name with nullptr changes
// nothing and returns nullptr.
std::unique_ptr<Provider> InstallProvider(const QString& name, std::unique_ptr<Provider> provider) {
    Q_ASSERT(!provider || provider->Name().compare(name, Qt::CaseInsensitive) == 0);
    auto& installed = Installed();
    const std::lock_guard lock(installed.mutex);
    const auto found = installed.Named(name);
    std::unique_ptr<Provider> replaced;
    if (found != installed.list.end()) {
        replaced = std::move(*found);
        if (provider)
            *found = std::move(provider);
        else
            installed.list.erase(found);
    } else if (provider) {
        installed.list.push_back(std::move(provider));
    }
    return replaced;
}

// Captures the name by value, so the installer can be called after the caller's string is gone.
std::function<std::unique_ptr<Provider>(std::unique_ptr<Provider>)> ProviderInstaller(QString name) {
    return [name = std::move(name)](std::unique_ptr<Provider> provider) {
        return InstallProvider(name, std::move(provider));
    };
}

Connection::~Connection() = default;

void Connection::Open() {
    // An open session is kept, so a later change to ConnectionString takes effect only after
    // Close. Parse throws DatabaseError for a malformed string.
    if (session_) return;
    const auto parsed = ado::ConnectionString::Parse(ConnectionString);
    Provider* provider = FindProvider(parsed.Provider());
    // A string without a Provider key gives an empty name, which the message shows as (none
    // named).
    if (!provider)
        throw DatabaseError(QStringLiteral("provider %1 is not installed").arg(parsed.Provider().isEmpty()
                                                                                  ? QStringLiteral("(none named)")
                                                                                  : parsed.Provider()));
    session_ = provider->Open(parsed);
}

void Connection::Close() { session_.reset(); }

Recordset Connection::Execute(const Statement& statement) {
    Open();
    return session_->Execute(statement);
}

std::vector<TableSchema> Connection::OpenSchema() {
    Open();
    return session_->Schema();
}

bool Field::IsNull() const { return std::holds_alternative<std::monostate>(*value_); }

QString Field::AsString() const {
    if (const auto* s = std::get_if<QString>(value_)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(value_)) return QString::number(*i);
    // Fifteen significant digits, so 0.1 gives "0.1" rather than a longer expansion.
    if (const auto* d = std::get_if<double>(value_)) return QString::number(*d, 'g', 15);
    // Each byte becomes the character with the same code.
    if (const auto* b = std::get_if<QByteArray>(value_)) return QString::fromLatin1(*b);
    return {};
}

// NULL gives an empty array, the same as stored bytes of length 0; text or a number throws.
QByteArray Field::AsBytes() const {
    if (const auto* b = std::get_if<QByteArray>(value_)) return *b;
    if (IsNull()) return {};
    throw DatabaseError(QStringLiteral("field %1 does not hold binary data").arg(name_));
}

Query::~Query() = default;

void Query::Open() {
    // Closing first means a failed parse or execute leaves the query closed, not showing the
    // previous result.
    Close();
    if (!connection_) throw DatabaseError(QStringLiteral("the query has no connection"));
    // One line is used as it is; several lines are joined with CR LF.
    const Statement statement =
        ParseStatement(SQL.size() == 1 ? SQL.front() : SQL.join(QStringLiteral("\r\n")));
    result_ = connection_->Execute(statement);
    row_ = 0;
    active_ = true;
}

void Query::Close() {
    active_ = false;
    result_ = {};
    row_ = 0;
}

int Query::RecordCount() const {
    if (!active_) throw DatabaseError(QStringLiteral("the query is closed"));
    return static_cast<int>(result_.rows.size());
}

// A closed query reads as being at its end, so a loop on Eof stops without throwing.
bool Query::Eof() const { return !active_ || row_ >= result_.rows.size(); }
void Query::First() { row_ = 0; }
void Query::Next() {
    // Stops one past the last row, so further calls leave Eof true.
    if (row_ < result_.rows.size()) ++row_;
}

Field Query::FieldByName(const QString& name) const {
    if (!active_) throw DatabaseError(QStringLiteral("the query is closed"));
    for (qsizetype i = 0; i < result_.columns.size(); ++i) {
        // The column is found before the row is checked. An unknown name throws "no field", while
        // a known name on an empty result throws "no current row".
        if (result_.columns[i].compare(name, Qt::CaseInsensitive) != 0) continue;
        if (row_ >= result_.rows.size()) throw DatabaseError(QStringLiteral("the query has no current row"));
        return Field(result_.columns[i], &result_.rows[row_][static_cast<std::size_t>(i)]);
    }
    throw DatabaseError(QStringLiteral("no field %1 in the result").arg(name));
}

} // namespace ado
