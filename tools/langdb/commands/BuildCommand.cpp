/*
 * Implements the build command. RunBuild turns the options into BuildOptions, rejecting bad
 * combinations before anything is built, and calls BuildLanguageDatabase. It then prints the
 * warnings, a per-table count of delivered texts and a summary, all on stderr. With --strict, a
 * result that was not written lists every text that fell back and exits with failure.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/LanguageSource.h"
#include "platform/jet/Text.h"

using namespace settings;

namespace langdb::commands {

namespace {

int RunBuild(const Arguments& args, const Output& output) {
    BuildOptions options;
    if (const std::string* password = args.Value("--password")) {
        // The length limit counts UTF-16 code units, after conversion. An empty value is allowed
        // and sets no password.
        auto utf16 = Utf16Argument(*password, "--password");
        if (utf16.size() > MaxPasswordLength)
            throw UsageError{"--password may have at most " + std::to_string(MaxPasswordLength) +
                             " characters"};
        options.password = std::move(utf16);
    }
    if (const std::string* column = args.Value("--deliver")) {
        if (column->empty()) throw UsageError{"--deliver needs a language column such as FRENCH"};
        // The converted value is discarded; the call only rejects a column name that cannot be
        // converted.
        Utf16Argument(*column, "--deliver");
        options.deliver = *column;
    }
    options.strict = args.flags.contains("--strict");
    if (options.strict && !options.deliver) throw UsageError{"--strict goes with --deliver"};
    std::ostream& err = output.err;
    if (output.errIsTerminal || args.flags.contains("--progress"))
        options.progress = [&err](const std::string& line) { err << line << '\n' << std::flush; };

    const std::string& target = args.positional[1];
    const BuildResult result = BuildLanguageDatabase(args.positional[0], target, options);
    for (const std::string& warning : result.warnings)
        err << warning << '\n';
    std::size_t fellBack = 0;
    for (const DeliveredTable& table : result.delivered) {
        const std::string name = jet::Utf16ToUtf8(table.table);
        // Keys are listed only when the result was not written, which is the --strict case;
        // otherwise only the per-table counts are printed.
        if (!result.written)
            for (const std::string& key : table.fellBack)
                err << name << ": " << key << ": no " << *options.deliver << " text\n";
        err << name << ": " << table.rows << (table.rows == 1 ? " text, " : " texts, ")
            << table.fellBack.size() << " fell back to English"
            << (table.columnMissing ? " (the table has no " + *options.deliver + " column)" : "") << "\n";
        // The total across tables is what the --strict message reports. For example, 1 key in one
        // table and 2 in another give "3 texts".
        fellBack += table.fellBack.size();
    }
    // This branch returns failure before the summary, so "wrote" is printed only when the database
    // was written.
    if (!result.written) {
        err << Program << ": --strict: " << fellBack << (fellBack == 1 ? " text" : " texts")
            << " would fall back to English; nothing written\n";
        return ExitFailure;
    }
    err << "wrote " << target << ": " << result.tables << " tables, " << result.stats.rows << " rows, "
        << result.stats.bytes << " bytes";
    if (options.deliver) err << ", " << *options.deliver << " delivered as " << EnglishColumn;
    err << "\n";
    return ExitOk;
}

} // namespace

// The command requires 2 positional arguments. --deliver and --password take values; --progress
// and --strict are flags.
const Command& BuildCommand() {
    static const Command command{
        "build",
        "build SOURCE_DIR OUTPUT.mdb [--deliver COLUMN [--strict]] [--password P] [--progress]",
        "Build a language database from the CSV sources in SOURCE_DIR.",
        "Reads Languages.csv, MessageStrings.csv, FormStrings.csv and ResourceFiles.csv (UTF-8, a header\n"
        "row naming the columns) from SOURCE_DIR and writes an Access 2000 database. Nothing is written\n"
        "unless every source is valid; an existing OUTPUT.mdb is replaced only on success.\n"
        "\n"
        "  --deliver COLUMN\n"
        "                 build the database that shows language COLUMN: the program reads every\n"
        "                 text from ENGLISH_US, so each ENGLISH_US text and resource file becomes\n"
        "                 COLUMN's, or stays English where COLUMN's is NULL or empty; every other\n"
        "                 column and table stays as it is. Reports per table how many texts fell\n"
        "                 back to English\n"
        "  --strict       with --deliver: when any text would fall back to English, list them and\n"
        "                 write nothing (exit status 1)\n"
        "  --password P   database password, at most 20 characters; --password \"\" sets none\n"
        "                 (default: the password every language database uses)\n"
        "  --progress     report progress on stderr even when it is not a terminal\n"
        "  -h, --help     show this help\n",
        RunBuild,
        2,
        "build needs SOURCE_DIR and OUTPUT.mdb",
        {"--deliver", "--password"},
        {"--progress", "--strict"}};
    return command;
}

} // namespace langdb::commands
