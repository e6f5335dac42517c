#include "langdb/CommandLine.h"

#include "langdb/Check.h"
#include "langdb/Csv.h"
#include "langdb/DatabaseAccess.h"
#include "langdb/Dump.h"
#include "langdb/Extract.h"
#include "langdb/Json.h"
#include "langdb/Keys.h"
#include "langdb/LanguageSource.h"
#include "langdb/SourceEdit.h"
#include "langdb/Translations.h"
#include "platform/ado/DatabaseError.h"
#include "platform/jet/Names.h"
#include "platform/jet/Text.h"
#include "settings/FileReplacement.h"
#include "settings/WellKnownNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace langdb {

namespace {

constexpr std::string_view Program = "orvane-langdb";
constexpr std::size_t MaxPasswordLength = 20; // UTF-16 code units, as the file header holds them

struct UsageError {
    std::string message;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string_view, std::string> values; // by option name
    std::set<std::string_view> flags;

    const std::string* Value(std::string_view option) const {
        const auto it = values.find(option);
        return it == values.end() ? nullptr : &it->second;
    }
};

struct Output {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};

struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::string_view details;
    int (*run)(const Arguments& args, const Output& output);
    std::size_t positionalCount;
    std::string_view positionalNeeded;          // the message when there are more or fewer
    std::vector<std::string_view> valueOptions; // "--name V" or "--name=V"
    std::vector<std::string_view> flagOptions;
};

int RunBuild(const Arguments& args, const Output& output);
int RunQuery(const Arguments& args, const Output& output);
int RunDump(const Arguments& args, const Output& output);
int RunCheck(const Arguments& args, const Output& output);
int RunExtract(const Arguments& args, const Output& output);
int RunUpdate(const Arguments& args, const Output& output);
int RunPseudo(const Arguments& args, const Output& output);
int RunAddLanguage(const Arguments& args, const Output& output);
int RunExport(const Arguments& args, const Output& output);
int RunImport(const Arguments& args, const Output& output);

constexpr std::string_view ReadOptionsHelp =
    "  --password P   database password (default: the password every language database uses)\n"
    "  --provider NAME\n"
    "                 provider that reads the file (default: Microsoft.Jet.OLEDB.4.0)\n";

const std::string QueryDetails =
    std::string(
        "Runs STATEMENT through the program's data-access layer, which understands\n"
        "  select <column>[, <column>]... from <table> [where <column> = <literal>]\n"
        "  select count(*) [as <alias>] from <table>\n"
        "and prints one JSON document, {\"columns\": [...], \"rows\": [[...], ...]}: text as a\n"
        "string, NULL as null, numbers as numbers, binary values as {\"size\": N, \"sha256\": \"...\"}.\n"
        "\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

const std::string DumpDetails =
    std::string(
        "Writes Languages.csv, MessageStrings.csv, FormStrings.csv, ResourceFiles.csv and the resource\n"
        "files (resources/<LANGUAGE_COLUMN>/<ResourceName>, the name percent-encoded where a file\n"
        "name needs it) in the form build reads, so that build gives back the same content and\n"
        "sources built then dumped come back byte for byte. OUTPUT_DIR must not exist or be empty;\n"
        "nothing appears in it unless the whole dump succeeds.\n"
        "\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

const std::string CheckDetails =
    std::string("FILE is a language database, or a folder of CSV sources, which is built into a\n"
                "database in memory first and checked as that (a source that does not build is an error\n"
                "as for build); for sources it also lists, per language, each translation made from an\n"
                "English text that has changed since (\"outdated\", from TranslationOrigins.csv, which\n"
                "import writes).\n"
                "Lists per table what makes the database unusable (a missing table, key column or\n"
                "ENGLISH_US column), rows whose key repeats an earlier row's or differs from it only in\n"
                "letter case (Access finds the first, so the later row is never read), per language\n"
                "how many texts are present, empty or NULL, and translations that drop or add a\n"
                "placeholder of the row's ENGLISH_US text (%s, %5.2f, %0:s, %1, {0}; %% is no placeholder).\n"
                "With --keys, also compares FormStrings with the keys the program's forms look up and\n"
                "warns of: keys without a row or without text, each once with the languages that lack\n"
                "it (the program then shows English or the design-time text; a key with no English text,\n"
                "at design time nor in its row, lacks nothing), rows no key asks for, two controls of a\n"
                "form marking the same accelerator letter (Caption and Tabs<n>), and texts whose\n"
                "accelerator marker or number of line breaks differs from the row's ENGLISH_US text.\n"
                "Exit status: 0 usable (warnings at most), 1 unusable or unreadable, 2 wrong arguments.\n"
                "\n") +
    std::string(ReadOptionsHelp) +
    "  --keys KEYS    CSV of FormName,ControlName,PropertyName,ClassName,Text: every key the\n"
    "                 program's forms look up, with the component's class and design-time text\n"
    "  --json         print the report as one JSON document\n"
    "  -h, --help     show this help\n";

const std::string ExtractDetails =
    std::string("Writes the ResourceFiles value of the row named NAME, byte for byte, to DEST through the\n"
                "program's own code: under a temporary name beside DEST, renamed over it when complete, so\n"
                "an existing DEST is replaced whole or not at all; DEST may be a stream (- for standard\n"
                "output, a FIFO, a device), which is written into. Exit status: 0 written; 1 no such row, a\n"
                "NULL value, an unreadable database or a failed write; 2 wrong arguments.\n"
                "\n"
                "  --language COLUMN\n"
                "                 language column to read (default: ENGLISH_US)\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

constexpr std::string_view UpdateDetails =
    "Adds a row to SOURCE_DIR/FormStrings.csv for each key of KEYS that has none: the key, its\n"
    "design-time text as ENGLISH_US, NULL in the other languages. New rows follow the last row of\n"
    "their form when the file keeps each form's rows together, else they go at the end. Lists the\n"
    "rows no key asks for. Every other byte stays as it was (line endings, quoting, BOM, order); the\n"
    "file is written under a temporary name beside it and renamed over it.\n"
    "Keys and rows compare whole and without regard to letter case, as the program compares them.\n"
    "\n"
    "  --keys KEYS    CSV of FormName,ControlName,PropertyName,ClassName,Text (required)\n"
    "  --prune        also remove the rows no key asks for\n"
    "  -h, --help     show this help\n";

constexpr std::string_view PseudoDetails =
    "Writes language COLUMN into MessageStrings.csv and FormStrings.csv (added where missing,\n"
    "its texts replaced where present) as a pseudo-translation of ENGLISH_US, to show untranslated\n"
    "or cut-off text at a glance: letters become accented look-alikes (a->\u00e1, e->\u00e9, ...),\n"
    "the text is padded with '\u00b7' and wrapped in '[' and ']'. Accelerators (&x, &&), line breaks\n"
    "and placeholders (%s, %d, %1, %0:s, %%, {0}) stay as they are; NULL stays NULL, empty stays\n"
    "empty. Addresses stay as in ENGLISH_US, so that a link still opens: rows whose PropertyName\n"
    "is URL, and texts that are an address as a whole (scheme://..., mailto:..., www....). A new\n"
    "column also goes into ResourceFiles.csv, naming the English files. Every other byte stays\n"
    "as it was.\n"
    "A column that holds translations is not replaced without --force: a translation is any text\n"
    "that is not NULL, not empty, not an address copied from ENGLISH_US and not shaped as pseudo\n"
    "writes (in [ ], with no letter that pseudo accents outside accelerators and placeholders,\n"
    "and an accented letter or the '\u00b7' padding).\n"
    "Padding by the English text's visible length: up to 10 characters +100%, 11-20 +80%,\n"
    "21-30 +60%, longer +40%.\n"
    "\n"
    "  --expand PERCENT\n"
    "                 pad every text by PERCENT instead (0 to 1000)\n"
    "  --force        replace the column even where it holds translations\n"
    "  -h, --help     show this help\n";

constexpr std::string_view AddLanguageDetails =
    "Adds language COLUMN to the sources in SOURCE_DIR: a column NULL in every row at the end of\n"
    "MessageStrings.csv, FormStrings.csv and ResourceFiles.csv (a table that has it already is left\n"
    "as it is), a Languages.csv row named COLUMN when none is (its LanguageID one above the highest;\n"
    "the program does not read the rows, orvane-gallery's fit check of every language takes a\n"
    "column's number from its row), and the folder for the language's resource files: beside the\n"
    "English one when ResourceFiles.csv names its files <folder>/ENGLISH_US/<file>, else\n"
    "resources/COLUMN. Every other byte stays as it was; each file is prepared first, then written\n"
    "under a temporary name and renamed over it. Then import brings in a translation, e.g. one that\n"
    "msginit started from the template export writes.\n"
    "\n"
    "  --language TAG the column's language, checked against the map of export and import; for a\n"
    "                 column the map does not name, give the same --language to export and import\n"
    "  -h, --help     show this help\n";

const std::string ExportDetails =
    std::string("Writes language COLUMN of SOURCE (a language database file, or a folder of CSV sources) as\n"
                "a gettext PO file or an XLIFF 1.2 file for translation tools: the format follows OUTPUT's\n"
                "extension (.po, .pot, .xlf, .xliff) or --format. One entry per MessageStrings and\n"
                "FormStrings row: the context is \"MessageStrings|<StringID>\" or\n"
                "\"FormName|ControlName|PropertyName\", the source text ENGLISH_US, the translation the\n"
                "column's text. A NULL text is an untranslated entry; an empty text is an empty translation\n"
                "marked \"orvane-empty-translation\" (PO: a translator comment; XLIFF: a note). The\n"
                "file's language (PO: Language, XLIFF: target-language) comes from the column name (the\n"
                "map in orvane-langdb(1), LANGUAGE TAGS: FRENCH fr, CHINESE_SIMPLIFIED zh_CN, ...) or\n"
                "--language. Rows whose key repeats an earlier row's are left out,\n"
                "with a warning, as the program never reads them. PO leaves out the rows whose English text\n"
                "is empty, with a count: gettext keeps the empty msgid for the header.\n"
                "Each entry carries the fingerprint of the text it was exported with (\"orvane-base: ...\",\n"
                "PO: a translator comment; XLIFF: a note), for import to tell the translator's changes from\n"
                "the sources'. A translation whose English changed since it was made goes out for review\n"
                "(PO: fuzzy, with the English it was made from as the previous msgid; XLIFF:\n"
                "needs-review-translation, with that English in <alt-trans>).\n"
                "A PO or XLIFF file already at OUTPUT is updated as msgmerge -U updates a PO file: its\n"
                "header, translator comments and notes stay; a translation or a draft the translator made\n"
                "that the sources do not have yet stays, and a text changed on both sides since the export\n"
                "stays as the file has it and is listed as \"OUTPUT:LINE: conflict: KEY: ...\"; entries\n"
                "whose key the sources no longer have become obsolete (PO: #~; XLIFF: a group that is not\n"
                "translated). Export, import and export again with nothing changed leave the file as it\n"
                "was, byte for byte. A template (--template) is always written afresh.\n"
                "\n"
                "  --format po|xliff\n"
                "                 the file format, whatever OUTPUT's extension\n"
                "  --template     write the English texts only, as a .pot to start new languages from\n"
                "  --keys KEYS    CSV of FormName,ControlName,PropertyName,ClassName,Text (orvane-gallery\n"
                "                 --keys): each form text's class and design-time text go into its entry\n"
                "  --language TAG the file's language, for a column the map does not name\n"
                "  --replace      write a fresh file over the one at OUTPUT instead of updating it\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

constexpr std::string_view ImportDetails =
    "Writes the translations of INPUT (a PO or XLIFF file, as export writes them or as a\n"
    "translation tool saved them) into language COLUMN of MessageStrings.csv and FormStrings.csv\n"
    "in SOURCE_DIR. An entry marked \"orvane-empty-translation\" sets empty text. Not imported,\n"
    "and listed: fuzzy entries and XLIFF states other than final, translated or signed-off,\n"
    "obsolete entries, keys the sources do not have, and entries whose English text is no longer\n"
    "the row's.\n"
    "Newer work in the sources is never lost:\n"
    "- an untranslated entry leaves a translated text as it is (--clear-untranslated sets it\n"
    "  to NULL);\n"
    "- each entry export wrote carries the fingerprint of the text it was exported with\n"
    "  (\"orvane-base: ...\"). A translated text that changed in the sources since then, or that\n"
    "  a file without that record would change, is a conflict: it is listed as\n"
    "  \"FILE:LINE: conflict: KEY: ...\" with both texts and kept (--theirs takes the file's).\n"
    "Each translation written is recorded in SOURCE_DIR/TranslationOrigins.csv with the English\n"
    "it was made from: when that English changes, check lists the translation as outdated, and\n"
    "export sends it for review (PO: fuzzy with the previous msgid; XLIFF:\n"
    "needs-review-translation). The program shows it until a reviewed one comes back.\n"
    "Only the changed fields are rewritten: every other byte stays as it was, and a file with\n"
    "nothing new leaves the sources untouched.\n"
    "A malformed file, a file for another language than COLUMN's, or a context given twice is an\n"
    "error naming the file and line, and no source is changed. A file that names no language (PO\n"
    "without Language, XLIFF without target-language) is taken for the --language given, and\n"
    "refused without one. COLUMN must be a language column of the sources (add-language adds one).\n"
    "Exit status: 0 imported (warnings and conflicts at most), 1 bad input, 2 wrong arguments.\n"
    "\n"
    "  --format po|xliff\n"
    "                 the file format, whatever INPUT's extension\n"
    "  --language TAG the column's language, for a column the map does not name or a file that\n"
    "                 names none\n"
    "  --theirs       take the file's text where the sources' changed since the export\n"
    "  --clear-untranslated\n"
    "                 an untranslated entry sets a translated text to NULL\n"
    "  -h, --help     show this help\n";

const Command Commands[] = {
    {"build",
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
     {"--progress", "--strict"}},
    {"query",
     "query FILE \"STATEMENT\" [--password P] [--provider NAME]",
     "Run a statement on a database and print the result as JSON.",
     QueryDetails,
     RunQuery,
     2,
     "query needs FILE and STATEMENT",
     {"--password", "--provider"},
     {}},
    {"dump",
     "dump FILE OUTPUT_DIR [--password P] [--provider NAME]",
     "Write the CSV sources of a language database into OUTPUT_DIR.",
     DumpDetails,
     RunDump,
     2,
     "dump needs FILE and OUTPUT_DIR",
     {"--password", "--provider"},
     {}},
    {"check",
     "check FILE [--keys KEYS] [--password P] [--provider NAME] [--json]",
     "Report missing tables and columns, repeated keys, coverage and placeholders per language.",
     CheckDetails,
     RunCheck,
     1,
     "check needs FILE",
     {"--keys", "--password", "--provider"},
     {"--json"}},
    {"extract",
     "extract FILE NAME DEST [--language COLUMN] [--password P] [--provider NAME]",
     "Write the file stored for a resource name to DEST, as the program does.",
     ExtractDetails,
     RunExtract,
     3,
     "extract needs FILE, NAME and DEST",
     {"--language", "--password", "--provider"},
     {}},
    {"update",
     "update SOURCE_DIR --keys KEYS [--prune]",
     "Add FormStrings rows for new keys in English; list (or remove) rows no key asks for.",
     UpdateDetails,
     RunUpdate,
     1,
     "update needs SOURCE_DIR",
     {"--keys"},
     {"--prune"}},
    {"pseudo",
     "pseudo SOURCE_DIR COLUMN [--expand PERCENT] [--force]",
     "Write language COLUMN as an accented, padded, bracketed copy of ENGLISH_US.",
     PseudoDetails,
     RunPseudo,
     2,
     "pseudo needs SOURCE_DIR and COLUMN",
     {"--expand"},
     {"--force"}},
    {"add-language",
     "add-language SOURCE_DIR COLUMN [--language TAG]",
     "Add language COLUMN, NULL everywhere, to every table of the sources, with its resource folder.",
     AddLanguageDetails,
     RunAddLanguage,
     2,
     "add-language needs SOURCE_DIR and COLUMN",
     {"--language"},
     {}},
    {"export",
     "export SOURCE COLUMN OUTPUT [--format po|xliff] [--template] [--keys KEYS] [--language TAG] "
     "[--replace]",
     "Write a language column as a gettext PO or XLIFF file for translation tools.",
     ExportDetails,
     RunExport,
     3,
     "export needs SOURCE, COLUMN and OUTPUT",
     {"--format", "--keys", "--language", "--password", "--provider"},
     {"--template", "--replace"}},
    {"import",
     "import SOURCE_DIR COLUMN INPUT [--format po|xliff] [--language TAG] [--theirs] [--clear-untranslated]",
     "Write the translations of a PO or XLIFF file back into a language column of the sources.",
     ImportDetails,
     RunImport,
     3,
     "import needs SOURCE_DIR, COLUMN and INPUT",
     {"--format", "--language"},
     {"--clear-untranslated", "--theirs"}},
};

void PrintUsage(std::ostream& os) {
    os << "Usage: " << Program << " <command> [arguments]\n\nCommands:\n";
    for (const Command& c : Commands)
        os << "  " << c.synopsis << "\n      " << c.summary << "\n";
    os << "\nCommands that write wait for another orvane-langdb that writes in the same folder, and first\n"
          "finish or clean up what an interrupted run left there.\n";
    os << "\nOptions:\n"
          "  -h, --help     show this help\n"
          "  --version      show the version\n"
          "\nRun '"
       << Program << " <command> --help' for the details of a command.\n";
}

void PrintCommandUsage(std::ostream& os, const Command& c) {
    os << "Usage: " << Program << " " << c.synopsis << "\n\n" << c.summary << "\n" << c.details;
}

// Options may come before, between or after the positional arguments; "--" ends them. Help is
// printed as soon as it is asked for. Returns nullopt after printing help; throws UsageError.
std::optional<Arguments> ParseArguments(const Command& c, const std::vector<std::string>& args,
                                        std::ostream& out) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            parsed.positional.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            PrintCommandUsage(out, c);
            return std::nullopt;
        } else if (const auto flag = std::find(c.flagOptions.begin(), c.flagOptions.end(), a);
                   flag != c.flagOptions.end()) {
            parsed.flags.insert(*flag);
        } else {
            const auto option =
                std::find_if(c.valueOptions.begin(), c.valueOptions.end(), [&](std::string_view o) {
                    return a == o || (a.starts_with(o) && a.size() > o.size() && a[o.size()] == '=');
                });
            if (option == c.valueOptions.end())
                throw UsageError{"unknown option '" + a + "' for " + std::string(c.name)};
            if (a.size() > option->size()) {
                parsed.values[*option] = a.substr(option->size() + 1);
            } else {
                if (i + 1 == args.size()) throw UsageError{std::string(*option) + " needs a value"};
                parsed.values[*option] = args[++i];
            }
        }
    }
    if (parsed.positional.size() != c.positionalCount) throw UsageError{std::string(c.positionalNeeded)};
    return parsed;
}

std::u16string Utf16Argument(const std::string& value, std::string_view what) {
    auto utf16 = jet::Utf8ToUtf16(value);
    if (!utf16) throw UsageError{std::string(what) + " is not valid UTF-8"};
    return std::move(*utf16);
}

DatabaseOptions ReadOptions(const Arguments& args) {
    DatabaseOptions options;
    if (const std::string* password = args.Value("--password"))
        options.password = QString::fromStdU16String(Utf16Argument(*password, "--password"));
    if (const std::string* provider = args.Value("--provider"))
        options.provider = QString::fromStdU16String(Utf16Argument(*provider, "--provider"));
    return options;
}

int RunBuild(const Arguments& args, const Output& output) {
    BuildOptions options;
    if (const std::string* password = args.Value("--password")) {
        auto utf16 = Utf16Argument(*password, "--password");
        if (utf16.size() > MaxPasswordLength)
            throw UsageError{"--password may have at most " + std::to_string(MaxPasswordLength) +
                             " characters"};
        options.password = std::move(utf16);
    }
    if (const std::string* column = args.Value("--deliver")) {
        if (column->empty()) throw UsageError{"--deliver needs a language column such as FRENCH"};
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
        if (!result.written)
            for (const std::string& key : table.fellBack)
                err << name << ": " << key << ": no " << *options.deliver << " text\n";
        err << name << ": " << table.rows << (table.rows == 1 ? " text, " : " texts, ")
            << table.fellBack.size() << " fell back to English"
            << (table.columnMissing ? " (the table has no " + *options.deliver + " column)" : "") << "\n";
        fellBack += table.fellBack.size();
    }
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

int RunQuery(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    const QString statement = QString::fromStdU16String(Utf16Argument(args.positional[1], "STATEMENT"));
    ado::Connection connection;
    connection.ConnectionString = ConnectionStringFor(args.positional[0], options);
    connection.LoginPrompt = false;
    connection.Mode = ado::ConnectMode::Read;
    ado::Query query;
    query.SetConnection(&connection);
    query.Lock = ado::LockType::ReadOnly;
    query.SQL << statement;
    query.Open();
    output.out << RecordsetJson(query.Result()) << std::flush;
    return ExitOk;
}

int RunDump(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    const std::string& target = args.positional[1];
    const DumpResult result = DumpLanguageDatabase(args.positional[0], target, options);
    for (const std::string& warning : result.warnings)
        output.err << "warning: " << warning << '\n';
    output.err << "wrote " << target << ": " << result.tables << " tables, " << result.rows << " rows, "
               << result.resourceFiles << " resource files\n";
    return ExitOk;
}

int RunCheck(const Arguments& args, const Output& output) {
    std::optional<std::filesystem::path> keys;
    if (const std::string* k = args.Value("--keys")) keys = *k;
    const std::filesystem::path given = args.positional[0];
    const DatabaseOptions options = ReadOptions(args);
    std::error_code ec;
    CheckReport report;
    if (std::filesystem::is_directory(given, ec)) {
        // A folder of CSV sources is checked as the database it builds, so that the report is the
        // one the built file would get; a source that does not build fails as build fails. The
        // database is built in memory: checking writes nothing.
        const int memory = ::memfd_create("orvane-check", MFD_CLOEXEC);
        if (memory < 0)
            throw SourceError(given.string(), std::string("cannot build in memory: ") + std::strerror(errno));
        const std::unique_ptr<int, void (*)(int*)> closer(new int(memory), [](int* fd) {
            ::close(*fd);
            delete fd;
        });
        const std::filesystem::path built = "/proc/self/fd/" + std::to_string(memory);
        BuildOptions build;
        build.password = options.password.toStdU16String();
        build.memoryFile = memory;
        BuildLanguageDatabase(given, built, build);
        report = CheckLanguageDatabase(built, options, keys);
        report.file = given.string();
        report.outdated = FindOutdatedTranslations(given);
    } else {
        report = CheckLanguageDatabase(given, options, keys);
    }
    output.out << (args.flags.contains("--json") ? CheckReportJson(report) : CheckReportText(report))
               << std::flush;
    return report.Usable() ? ExitOk : ExitFailure;
}

int RunExtract(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    const std::string* language = args.Value("--language");
    const QString column = language ? QString::fromStdU16String(Utf16Argument(*language, "--language"))
                                    : QString::fromLatin1(EnglishColumn);
    const QString name = QString::fromStdU16String(Utf16Argument(args.positional[1], "NAME"));
    const std::string& destination = args.positional[2];
    const std::uintmax_t size = ExtractResource(args.positional[0], name, column, destination, options);
    output.err << "wrote " << destination << ": " << size << " bytes\n";
    return ExitOk;
}

std::string ShowKey(const QString& form, const QString& control, const QString& property) {
    return (form + u'/' + control + u'/' + property).toStdString();
}

int RunUpdate(const Arguments& args, const Output& output) {
    const std::string* keysFile = args.Value("--keys");
    if (!keysFile) throw UsageError{"update needs --keys KEYS"};
    const std::filesystem::path folder = args.positional[0];
    const UpdateResult result =
        UpdateFormStrings(folder, ReadKeysFile(*keysFile), args.flags.contains("--prune"));
    for (const FormKey& k : result.added)
        output.out << "added " << ShowKey(k.form, k.control, k.property) << "\n";
    for (const UnusedRow& u : result.unused)
        output.out << (result.pruned ? "removed" : "unused") << " row " << u.row << ": "
                   << ShowKey(u.form, u.control, u.property) << "\n";
    output.err << "FormStrings.csv: " << result.added.size() << " rows added, " << result.unused.size()
               << (result.pruned
                       ? " unused rows removed\n"
                       : " unused rows" +
                             std::string(result.unused.empty() ? "" : " (--prune removes them)") + "\n");
    return ExitOk;
}

// A language column to write: a name Access accepts, that a CSV header holds without quotes.
QString NewColumnArgument(const std::string& argument) {
    const std::u16string name = Utf16Argument(argument, "COLUMN");
    // A CSV header holds the name without quotes: no '"' and no ',' on top of Access's rules.
    if (const auto problem = jet::NameProblem(name))
        throw UsageError{"COLUMN must be a column name Access accepts: '" + argument + "' " + *problem};
    if (name.find_first_of(u"\",") != std::u16string::npos)
        throw UsageError{"COLUMN must be a name a CSV header holds as it is: '" + argument +
                         "' holds '\"' or ','"};
    return QString::fromStdU16String(name);
}

int RunPseudo(const Arguments& args, const Output& output) {
    std::optional<unsigned> expand;
    if (const std::string* e = args.Value("--expand")) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(e->data(), e->data() + e->size(), value);
        if (ec != std::errc() || end != e->data() + e->size() || e->empty() || value > 1000)
            throw UsageError{"--expand needs a whole percentage from 0 to 1000"};
        expand = value;
    }
    const QString column = NewColumnArgument(args.positional[1]);
    const PseudoResult result =
        WritePseudoLanguage(args.positional[0], column, expand, args.flags.contains("--force"));
    output.err << args.positional[1] << ": " << result.texts << " pseudo texts";
    if (result.addresses)
        output.err << ", " << result.addresses << (result.addresses == 1 ? " address" : " addresses")
                   << " kept";
    output.err << (result.added ? ", column added" : ", column replaced") << "; wrote "
               << (result.changed.empty() ? std::string("nothing (already up to date)") : "");
    for (std::size_t i = 0; i < result.changed.size(); ++i)
        output.err << (i > 0 ? ", " : "") << result.changed[i];
    output.err << "\n";
    return ExitOk;
}

TranslationFormat FormatOf(const Arguments& args, const std::string& file) {
    if (const std::string* f = args.Value("--format")) {
        if (*f == "po") return TranslationFormat::Po;
        if (*f == "xliff" || *f == "xlf") return TranslationFormat::Xliff;
        throw UsageError{"--format must be po or xliff"};
    }
    if (const auto format = FormatForPath(file)) return *format;
    throw UsageError{"cannot tell the format of '" + file +
                     "': name it .po, .pot, .xlf or .xliff, or give --format"};
}

std::optional<std::string> LanguageOption(const Arguments& args) {
    const std::string* language = args.Value("--language");
    if (!language) return std::nullopt;
    if (language->empty() || language->find_first_of(" \t\r\n\"") != std::string::npos)
        throw UsageError{"--language needs a language tag such as fr or pt_BR"};
    return *language;
}

int RunAddLanguage(const Arguments& args, const Output& output) {
    const QString column = NewColumnArgument(args.positional[1]);
    const std::string& name = args.positional[1];
    const std::optional<std::string> language = LanguageOption(args);
    const std::optional<std::string> known = LanguageTagFor(name);
    if (language && known && !SameLanguage(*language, *known))
        throw UsageError{"--language " + *language + " names another language than " + name +
                         ", which holds " + *known + " (see LANGUAGE TAGS in orvane-langdb(1))"};
    const std::optional<std::string> tag = language ? language : known;
    if (column.compare(QLatin1StringView(EnglishColumn), Qt::CaseInsensitive) == 0)
        throw UsageError{std::string(EnglishColumn) + " is the source language, in every table already"};
    const AddLanguageResult result = AddLanguage(args.positional[0], column);
    output.err << name << ": ";
    if (result.changed.empty() && !result.folderMade) {
        output.err << "already a language column of every table, with a Languages row and the folder "
                   << result.resourceFolder << "; wrote nothing\n";
    } else {
        output.err << "wrote ";
        if (result.changed.empty()) output.err << "no file";
        for (std::size_t i = 0; i < result.changed.size(); ++i)
            output.err << (i > 0 ? ", " : "") << result.changed[i];
        if (result.languageId) output.err << "; Languages row " << *result.languageId;
        if (result.folderMade) output.err << "; made " << result.resourceFolder << "/";
        output.err << "\n";
    }
    if (tag)
        output.err << "language " << *tag << "\n";
    else
        output.err << "no language tag is known for " << name
                   << ": give export and import --language TAG (e.g. --language fr)\n";
    return ExitOk;
}

int RunExport(const Arguments& args, const Output& output) {
    const std::string& out = args.positional[2];
    const TranslationFormat format = FormatOf(args, out);
    ExportOptions options;
    options.language = LanguageOption(args);
    options.isTemplate = args.flags.contains("--template");
    if (const std::string* k = args.Value("--keys")) options.keys = *k;
    options.database = ReadOptions(args);
    Utf16Argument(args.positional[1], "COLUMN");
    const TranslationCatalogue catalogue =
        CollectTranslations(args.positional[0], args.positional[1], options);
    const ExportMerge merge = WriteTranslations(catalogue, out, format, args.flags.contains("--replace"));
    for (const std::string& warning : catalogue.warnings)
        output.err << warning << "\n";
    for (const std::string& conflict : merge.conflicts)
        output.err << conflict << "\n";
    std::size_t translated = 0;
    const bool leftOut = merge.emptySourceLeftOut > 0;
    for (const TranslationUnit& unit : catalogue.units)
        if (unit.target && !(leftOut && unit.source.empty())) ++translated;
    output.err << (merge.merged ? "updated " : "wrote ") << out << ": "
               << catalogue.units.size() - merge.emptySourceLeftOut << " entries";
    if (!catalogue.isTemplate)
        output.err << ", " << translated << " translated (" << catalogue.language << ")";
    if (merge.kept) output.err << ", " << merge.kept << " of the file's own texts kept";
    if (!merge.conflicts.empty())
        output.err << ", " << merge.conflicts.size() << " conflicts (the file's text kept)";
    if (merge.obsolete) output.err << ", " << merge.obsolete << " now obsolete";
    if (merge.emptySourceLeftOut)
        output.err << "; " << merge.emptySourceLeftOut
                   << " with an empty English text left out (PO keeps the empty msgid for its header)";
    output.err << "\n";
    return ExitOk;
}

// A text quoted on one line, as JSON quotes it.
std::string Quoted(const std::string& text) {
    std::string out;
    AppendJsonString(out, QString::fromStdString(text));
    return out;
}

int RunImport(const Arguments& args, const Output& output) {
    const std::string& in = args.positional[2];
    const TranslationFile file = ReadTranslations(in, FormatOf(args, in));
    Utf16Argument(args.positional[1], "COLUMN");
    ImportRules rules;
    rules.clearUntranslated = args.flags.contains("--clear-untranslated");
    rules.theirs = args.flags.contains("--theirs");
    const ImportResult result =
        ImportTranslations(args.positional[0], args.positional[1], file, LanguageOption(args), rules);
    for (const SkippedUnit& s : result.skipped) {
        output.err << in;
        if (s.line) output.err << ":" << s.line;
        output.err << ": warning: " << s.key << ": ";
        switch (s.why) {
        case SkippedUnit::Why::NotFinal:
            output.err << "not imported: the entry is " << s.detail;
            break;
        case SkippedUnit::Why::Obsolete:
            output.err << "not imported: an obsolete entry";
            break;
        case SkippedUnit::Why::UnknownKey:
            output.err << "not imported: no such row in the sources";
            break;
        case SkippedUnit::Why::SourceChanged:
            output.err << "not imported: the English text has changed since the file was written";
            break;
        }
        output.err << "\n";
    }
    for (const ImportConflict& c : result.conflicts) {
        output.err << in;
        if (c.line) output.err << ":" << c.line;
        output.err << ": conflict: " << c.key << ": the sources have " << Quoted(c.sources)
                   << (c.fileKnowsItsBase ? ", changed since the file was exported; the file has "
                                          : "; the file, which does not say what it was exported from, has ")
                   << (c.file ? Quoted(*c.file) : std::string("no translation"))
                   << "; kept the sources' text (--theirs takes the file's)\n";
    }
    output.err << args.positional[1] << ": " << result.changed << " texts changed";
    if (result.untranslated) output.err << " (" << result.untranslated << " now untranslated)";
    output.err << ", " << result.unchanged << " unchanged";
    if (result.reviewed) output.err << " (" << result.reviewed << " reviewed for a changed English text)";
    output.err << ", " << result.skipped.size() << " not imported";
    if (!result.conflicts.empty()) output.err << ", " << result.conflicts.size() << " conflicts";
    if (result.keptTranslated)
        output.err << ", " << result.keptTranslated
                   << " translated texts kept for untranslated entries (--clear-untranslated clears them)";
    output.err << "; wrote ";
    if (result.written.empty()) output.err << "nothing";
    for (std::size_t i = 0; i < result.written.size(); ++i)
        output.err << (i > 0 ? ", " : "") << result.written[i];
    output.err << "\n";
    return ExitOk;
}

// The folder a command writes in, whose one writer it must be: the sources it edits, or the folder
// of its output. None for a command that only reads, or writes into a stream.
std::optional<std::string> WrittenFolder(std::string_view command, const Arguments& args) {
    const auto folderOf = [](const std::string& output) -> std::optional<std::string> {
        if (output == "-") return std::nullopt;
        const std::filesystem::path path(output);
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (!ec && !std::filesystem::is_regular_file(status) && std::filesystem::exists(status))
            return std::nullopt;
        const std::filesystem::path parent = std::filesystem::weakly_canonical(path, ec).parent_path();
        return ec || parent.empty() ? path.parent_path().string() : parent.string();
    };
    if (command == "import" || command == "pseudo" || command == "update" || command == "add-language")
        return args.positional[0];
    if (command == "build" || command == "export")
        return folderOf(args.positional[1 + (command == "export")]);
    if (command == "extract") return folderOf(args.positional[2]);
    if (command == "dump") return folderOf(args.positional[1]);
    return std::nullopt;
}

// One writer at a time in a folder: the second waits. Before anything is read, a change that a
// killed run left halfway is finished, and its temporary files are removed.
std::unique_ptr<WriterLock> TakeFolder(const std::string& folder, const Output& output) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.empty() ? "." : folder, ec))
        return nullptr; // the command says why
    std::unique_ptr<WriterLock> lock;
    try {
        lock = std::make_unique<WriterLock>(folder.empty() ? "." : folder, [&] {
            output.err << Program << ": waiting for another command that writes in " << folder << "\n"
                       << std::flush;
        });
        const FolderRecovery recovery = RecoverFolder(folder.empty() ? "." : folder);
        if (!recovery.finished.empty()) {
            output.err << Program << ": finished the interrupted change of " << folder << ":";
            for (const std::string& name : recovery.finished)
                output.err << " " << name;
            output.err << "\n";
        }
        if (!recovery.removed.empty())
            output.err << Program << ": removed " << recovery.removed.size()
                       << " temporary files an interrupted run left in " << folder << "\n";
    } catch (const FileError& e) {
        throw SourceError(e.Path(), e.what() + e.Path().size() + 2);
    }
    return lock;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& c : Commands)
        if (c.name == name) return &c;
    return nullptr;
}

// Messages go on one line, whatever the text they quote holds.
std::string OneLine(std::string message) {
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return message;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    if (args.empty()) {
        PrintUsage(err);
        return ExitUsage;
    }
    const std::string& first = args[0];
    if (first == "-h" || first == "--help") {
        PrintUsage(out);
        return ExitOk;
    }
    if (first == "--version") {
        out << Program << " " << ORVANE_VERSION << "\n";
        return ExitOk;
    }
    const Command* command = FindCommand(first);
    if (!command) {
        err << Program << ": unknown command '" << first << "'\n\n";
        PrintUsage(err);
        return ExitUsage;
    }

    try {
        const auto parsed = ParseArguments(*command, {args.begin() + 1, args.end()}, out);
        if (!parsed) return ExitOk;
        const Output output{out, err, errIsTerminal};
        std::unique_ptr<WriterLock> lock;
        if (const auto folder = WrittenFolder(command->name, *parsed)) lock = TakeFolder(*folder, output);
        return command->run(*parsed, output);
    } catch (const UsageError& e) {
        err << Program << ": " << e.message << "\n\n";
        PrintCommandUsage(err, *command);
        return ExitUsage;
    } catch (const SourceError& e) {
        err << e.what() << "\n";
    } catch (const jet::WriteError& e) {
        err << Program << ": cannot write the database: " << e.what() << "\n";
    } catch (const ado::DatabaseError& e) {
        err << Program << ": " << OneLine(e.Message().toStdString()) << "\n";
    } catch (const std::exception& e) {
        err << Program << ": " << OneLine(e.what()) << "\n";
    }
    return ExitFailure;
}

} // namespace langdb
