#include "localisation/Languages.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DatabaseError.h"
#include "settings/Logging.h"
#include "settings/Settings.h"

namespace {

// Process-wide handles, empty at start; never freed at exit.
ado::Connection* connection = nullptr;
ado::Query* query = nullptr;

} // namespace

QString LanguageDatabasePath() {
    return AppSettings.AppFolder + QStringLiteral("languages.mdb");
}

QString LanguageConnectionString(const QString& providerName) {
    return ado::ConnectionString::Compose(providerName, LanguageDatabasePath(),
                                          QString::fromUtf16(DatabasePassword));
}

QString TextLiteral(const QString& key) {
    QString quoted = key;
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

void EnsureLanguageDatabase() {
    if (!connection) {
        connection = new ado::Connection;
        ConfigureLanguageConnection(*connection, AppSettings.ProviderName);
    }
    if (!query) {
        query = new ado::Query;
        ConfigureLanguageQuery(*query, connection);
    }
}

void RunStatement(ado::Query& q, const QString& statement) {
    q.Close();
    q.SQL.clear();
    q.SQL.append(statement);
    qCDebug(lcSql).noquote() << statement;
    try {
        q.Open();
    } catch (const std::exception& e) {
        qCDebug(lcSql).noquote() << "-> error:" << e.what();
        throw;
    }
    qCDebug(lcSql).noquote() << "->" << q.RecordCount() << "rows";
}

void RunLanguageQuery(const QString& statement) {
    RunStatement(*query, statement);
}

void DropLanguageDatabase() {
    try {
        if (query) query->SetConnection(nullptr);
        delete query;
    } catch (...) {
    }
    query = nullptr;
    if (connection) connection->Close();
    delete connection;
    connection = nullptr;
}

ado::Connection* LanguageConnection() {
    return connection;
}
ado::Query* LanguageQuery() {
    return query;
}

LanguageDatabaseState CurrentLanguageDatabaseState() {
    if (!connection || !query) return LanguageDatabaseState::Absent;
    return connection->Connected() ? LanguageDatabaseState::Open : LanguageDatabaseState::Ready;
}

bool ReadLanguageDatabase(const QString& statement, const std::function<void(ado::Query&)>& read) {
    EnsureLanguageDatabase();
    try {
        RunLanguageQuery(statement);
        read(*query);
        query->Close();
        return true;
    } catch (...) {
        DropLanguageDatabase();
        return false;
    }
}
