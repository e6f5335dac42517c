/*
 * Registers the read-only "query" command. RunQuery reads the database options and turns STATEMENT
 * into UTF-16. It opens a read-mode connection with no login prompt, runs the statement through an
 * ado::Query and prints the result set as one JSON document on standard output.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Json.h"
#include "platform/ado/Connection.h"

namespace langdb::commands {

namespace {

// A std::string rather than a constexpr view, because it is built at start-up by joining the
// shared ReadOptionsHelp text.
const std::string QueryDetails =
    std::string(
        "Runs STATEMENT through the program's data-access layer, which understands\n"
        "  select <column>[, <column>]... from <table> [where <column> = <literal>]\n"
        "  select count(*) [as <alias>] from <table>\n"
        "and prints one JSON document, {\"columns\": [...], \"rows\": [[...], ...]}: text as a\n"
        "string, NULL as null, numbers as numbers, binary values as {\"size\": N, \"sha256\": \"...\"}.\n"
        "\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

int RunQuery(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    const QString statement = QString::fromStdU16String(Utf16Argument(args.positional[1], "STATEMENT"));
    ado::Connection connection;
    connection.ConnectionString = ConnectionStringFor(args.positional[0], options);
    connection.LoginPrompt = false;
    connection.Mode = ado::ConnectMode::Read;
    // The query is declared after the connection it points to, so it is destroyed first and never
    // holds a pointer to a dead connection.
    ado::Query query;
    query.SetConnection(&connection);
    query.Lock = ado::LockType::ReadOnly;
    query.SQL << statement;
    query.Open();
    // Flushed so that the whole JSON document reaches standard output before the command returns.
    output.out << RecordsetJson(query.Result()) << std::flush;
    return ExitOk;
}

} // namespace

const Command& QueryCommand() {
    static const Command command{"query",
                                 "query FILE \"STATEMENT\" [--password P] [--provider NAME]",
                                 "Run a statement on a database and print the result as JSON.",
                                 QueryDetails,
                                 RunQuery,
                                 2,
                                 "query needs FILE and STATEMENT",
                                 {"--password", "--provider"},
                                 {}};
    return command;
}

} // namespace langdb::commands
