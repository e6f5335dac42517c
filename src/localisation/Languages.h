#pragma once

#include "platform/ado/Connection.h"
#include "settings/Settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace localisation {

// The language database: languages.mdb in the application folder, read-only, password-protected.
QString LanguageDatabasePath();
// The language database of a program in that folder (which ends in a slash).
QString LanguageDatabaseIn(const QString& folder);
QString LanguageConnectionString(const QString& providerName);

// One language database and the connection and query every read of it passes through. They are
// created on demand, opened by the first statement, kept open between reads, and thrown away after a
// failed read so that the next read starts afresh.
class LanguageDatabase {
public:
    // The connection string is asked for each time the objects are created.
    explicit LanguageDatabase(std::function<QString()> connectionString);
    // A file of one's own, opened with that provider and password.
    LanguageDatabase(const QString& path, const QString& providerName,
                     const QString& password = QString::fromUtf16(settings::DatabasePassword));
    ~LanguageDatabase();
    LanguageDatabase(const LanguageDatabase&) = delete;
    LanguageDatabase& operator=(const LanguageDatabase&) = delete;

    void Ensure();
    // RunStatement on the query.
    void Run(const QString& statement);
    void Drop();
    // The read protocol: see ReadLanguageDatabase.
    bool Read(const QString& statement, const std::function<void(ado::Query&)>& read);

    ado::Connection* Connection() const { return connection_; }
    ado::Query* Query() const { return query_; }

private:
    std::function<QString()> connectionString_;
    ado::Connection* connection_ = nullptr;
    ado::Query* query_ = nullptr;
};

// The program's language database: languages.mdb in AppSettings.AppFolder with
// AppSettings.ProviderName, both read when its objects are created. Nothing frees it at exit.
LanguageDatabase& ProgramLanguageDatabase();

// What the localisation layer reads and writes with: which database, which column of it, and the
// language number and fonts translated windows get. The program's comes from its records; a tool
// builds its own and leaves the records alone.
struct LanguageContext {
    LanguageDatabase* Database = nullptr;
    QString LanguageColumn;
    std::int32_t LanguageIndex = settings::EnglishLanguageIndex;
    std::uint8_t FontCharset = 1;
    QString FontName;
    std::int32_t FontSize = 8;
};

// The program's database with LanguageSettings as they stand now.
LanguageContext ProgramLanguageContext();

// The settings every connection and query on the language database gets: read-only, no login
// prompt, statements passed as they stand.
void ConfigureLanguageConnection(ado::Connection& connection, const QString& providerName);
void ConfigureLanguageQuery(ado::Query& query, ado::Connection* connection);

// A text key as a statement literal: between single quotes, each quote doubled.
QString TextLiteral(const QString& key);

// The shared connection and query through which every read of the language database passes. They
// are created on demand, opened by the first statement, kept open between reads, and thrown away
// after a failed read so that the next read starts afresh. Nothing frees them at exit.
void EnsureLanguageDatabase();
// Runs one statement on a query of the language database, leaving it on the first row; the
// statement and its row count or error go to the orvane.sql log. Throws ado::DatabaseError.
void RunStatement(ado::Query& query, const QString& statement);
// RunStatement on the shared query.
void RunLanguageQuery(const QString& statement);
// Throws the shared objects away; only a reader's failure path calls it.
void DropLanguageDatabase();

ado::Connection* LanguageConnection();
ado::Query* LanguageQuery();

enum class LanguageDatabaseState { Absent, Ready, Open };
LanguageDatabaseState CurrentLanguageDatabaseState();

// The read protocol every reader follows: ensure the shared objects, run the statement, let read
// take what it needs from the query, close the query. Any failure drops the shared objects and
// returns false; nothing is shown or logged.
bool ReadLanguageDatabase(const QString& statement, const std::function<void(ado::Query&)>& read);

} // namespace localisation
