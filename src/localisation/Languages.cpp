/*
 * Locates and opens the language database and runs statements on it. A LanguageDatabase creates
 * its connection and query lazily in Ensure, using its connection-string function. Read wraps a
 * statement in ensure, run, read and close, and drops both objects on any failure so that the next
 * Ensure rebuilds them. The program-wide instance is a static that is never freed; its string is
 * composed from AppSettings each time its objects are made, and the free functions delegate to it.
 */
#include "localisation/Languages.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DatabaseError.h"
#include "base/Logging.h"
#include "settings/Settings.h"

#include <utility>

using namespace settings;

namespace localisation {

QString LanguageDatabasePath() {
    return LanguageDatabaseIn(AppSettings.AppFolder);
}

// Plain concatenation, so the folder must end in a separator: "bin/" gives "bin/languages.mdb".
QString LanguageDatabaseIn(const QString& folder) {
    return folder + QStringLiteral("languages.mdb");
}

QString LanguageConnectionString(const QString& providerName) {
    return ado::ConnectionString::Compose(providerName, LanguageDatabasePath(),
                                          QString::fromUtf16(DatabasePassword));
}

QString TextLiteral(const QString& key) {
    QString quoted = key;
    // Doubling each quote keeps the key a single literal: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void ConfigureLanguageConnection(ado::Connection& c, const QString& providerName) {
    c.ConnectionString = LanguageConnectionString(providerName);
    c.LoginPrompt = false;
    c.Mode = ado::ConnectMode::Read;
}

void ConfigureLanguageQuery(ado::Query& q, ado::Connection* c) {
    q.SetConnection(c);
    q.ParamCheck = false;
    q.Lock = ado::LockType::ReadOnly;
}

LanguageDatabase::LanguageDatabase(std::function<QString()> connectionString)
    : connectionString_(std::move(connectionString)) {}

// The string is composed once here and captured by value, so later settings changes don't reach
// this database.
LanguageDatabase::LanguageDatabase(const QString& path, const QString& providerName, const QString& password)
    : connectionString_(
          [text = ado::ConnectionString::Compose(providerName, path, password)] { return text; }) {}

LanguageDatabase::~LanguageDatabase() {
    Drop();
}

void LanguageDatabase::Ensure() {
    // Each object is made only when absent, so after a Drop the next Ensure rebuilds both and asks
    // connectionString_ again.
    if (!connection_) {
        connection_ = new ado::Connection;
        connection_->ConnectionString = connectionString_();
        connection_->LoginPrompt = false;
        connection_->Mode = ado::ConnectMode::Read;
    }
    if (!query_) {
        query_ = new ado::Query;
        // The query is bound to the connection, which is why the connection is created first.
        ConfigureLanguageQuery(*query_, connection_);
    }
}

void LanguageDatabase::Run(const QString& statement) {
    // Ensure must have run since the last Drop, because query_ is dereferenced without a check.
    RunStatement(*query_, statement);
}

void LanguageDatabase::Drop() {
    try {
        // The query is detached from the connection before either is freed. Anything thrown while
        // detaching or deleting it is swallowed, so the connection is still closed and freed.
        if (query_) query_->SetConnection(nullptr);
        delete query_;
    } catch (...) {
    }
    query_ = nullptr;
    if (connection_) connection_->Close();
    delete connection_;
    connection_ = nullptr;
}

bool LanguageDatabase::Read(const QString& statement, const std::function<void(ado::Query&)>& read) {
    Ensure();
    try {
        Run(statement);
        read(*query_);
        // Only the query is closed; the connection stays open for the next statement.
        query_->Close();
        return true;
    } catch (...) {
        // Any exception, from the statement or from read, drops both objects, but whatever read
        // already stored in the caller's state stays.
        Drop();
        return false;
    }
}

LanguageDatabase& ProgramLanguageDatabase() {
    // Process-wide, made on first use and never freed at exit.
    static auto* database =
        new LanguageDatabase([] { return LanguageConnectionString(AppSettings.ProviderName); });
    return *database;
}

LanguageContext ProgramLanguageContext() {
    return {&ProgramLanguageDatabase(),   LanguageSettings.LanguageColumn, LanguageSettings.LanguageIndex,
            LanguageSettings.FontCharset, LanguageSettings.FontName,       LanguageSettings.FontSize};
}

void EnsureLanguageDatabase() {
    ProgramLanguageDatabase().Ensure();
}

void RunStatement(ado::Query& q, const QString& statement) {
    // Closing first lets one query be reused for every statement; its SQL is replaced, not
    // appended to.
    q.Close();
    q.SQL.clear();
    q.SQL.append(statement);
    qCDebug(lcSql).noquote() << statement;
    try {
        q.Open();
    } catch (const std::exception& e) {
        qCDebug(lcSql).noquote() << "-> error:" << e.what();
        // The error is logged and then rethrown unchanged to the caller.
        throw;
    }
    qCDebug(lcSql).noquote() << "->" << q.RecordCount() << "rows";
}

void RunLanguageQuery(const QString& statement) {
    ProgramLanguageDatabase().Run(statement);
}

void DropLanguageDatabase() {
    ProgramLanguageDatabase().Drop();
}

ado::Connection* LanguageConnection() {
    return ProgramLanguageDatabase().Connection();
}
ado::Query* LanguageQuery() {
    return ProgramLanguageDatabase().Query();
}

LanguageDatabaseState CurrentLanguageDatabaseState() {
    const LanguageDatabase& database = ProgramLanguageDatabase();
    // Absent when either object is missing, Ready when both exist but the connection is not yet
    // connected, Open otherwise.
    if (!database.Connection() || !database.Query()) return LanguageDatabaseState::Absent;
    return database.Connection()->Connected() ? LanguageDatabaseState::Open : LanguageDatabaseState::Ready;
}

bool ReadLanguageDatabase(const QString& statement, const std::function<void(ado::Query&)>& read) {
    return ProgramLanguageDatabase().Read(statement, read);
}

} // namespace localisation
