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
#include "platform/jet/Text.h"
#include "settings/WellKnownNames.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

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
    std::string("Lists per table what makes the database unusable (a missing table, key column or\n"
                "ENGLISH_US column), rows whose key repeats an earlier row's or differs from it only in\n"
                "letter case (Access finds the first, so the later row is never read), and per language\n"
                "how many texts are present, empty or NULL.\n"
                "With --keys, also compares FormStrings with the keys the program's forms look up and\n"
                "warns of: keys without a row or without text per language (the program then shows\n"
                "English or the design-time text), rows no key asks for, two controls of a form marking\n"
                "the same accelerator letter, and texts whose accelerator marker or number of line breaks\n"
                "differs from the row's ENGLISH_US text.\n"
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
                "an existing DEST is replaced whole or not at all. Exit status: 0 written; 1 no such row, a\n"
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
    "empty. A new column also goes into ResourceFiles.csv, naming the English files. Every other\n"
    "byte stays as it was.\n"
    "Padding by the English text's visible length: up to 10 characters +100%, 11-20 +80%,\n"
    "21-30 +60%, longer +40%.\n"
    "\n"
    "  --expand PERCENT\n"
    "                 pad every text by PERCENT instead (0 to 1000)\n"
    "  -h, --help     show this help\n";

const std::string ExportDetails =
    std::string(
        "Writes language COLUMN of SOURCE (a language database file, or a folder of CSV sources) as\n"
        "a gettext PO file or an XLIFF 1.2 file for translation tools: the format follows OUTPUT's\n"
        "extension (.po, .pot, .xlf, .xliff) or --format. One entry per MessageStrings and\n"
        "FormStrings row: the context is \"MessageStrings|<StringID>\" or\n"
        "\"FormName|ControlName|PropertyName\", the source text ENGLISH_US, the translation the\n"
        "column's text. A NULL text is an untranslated entry; an empty text is an empty translation\n"
        "marked \"orvane-empty-translation\" (PO: a translator comment; XLIFF: a note). The\n"
        "file's language (PO: Language, XLIFF: target-language) comes from the column name (the\n"
        "map in orvane-langdb(1), LANGUAGE TAGS: FRENCH fr, CHINESE_SIMPLIFIED zh_CN, ...) or\n"
        "--language. Rows whose key repeats an earlier row's are left out,\n"
        "with a warning, as the program never reads them.\n"
        "\n"
        "  --format po|xliff\n"
        "                 the file format, whatever OUTPUT's extension\n"
        "  --template     write the English texts only, as a .pot to start new languages from\n"
        "  --keys KEYS    CSV of FormName,ControlName,PropertyName,ClassName,Text (orvane-gallery\n"
        "                 --keys): each form text's class and design-time text go into its entry\n"
        "  --language TAG the file's language, for a column the map does not name\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

constexpr std::string_view ImportDetails =
    "Writes the translations of INPUT (a PO or XLIFF file, as export writes them or as a\n"
    "translation tool saved them) into language COLUMN of MessageStrings.csv and FormStrings.csv\n"
    "in SOURCE_DIR. An untranslated entry sets the text to NULL, an entry marked\n"
    "\"orvane-empty-translation\" to empty text. Not imported, and listed: fuzzy entries and\n"
    "XLIFF states other than final or translated, obsolete entries, keys the sources do not have,\n"
    "and entries whose English text is no longer the row's. Only the changed fields are\n"
    "rewritten: every other byte stays as it was, and a file with nothing new leaves the sources\n"
    "untouched.\n"
    "A malformed file, a file for another language than COLUMN's, or a context given twice is an\n"
    "error naming the file and line, and no source is changed.\n"
    "Exit status: 0 imported (warnings at most), 1 bad input, 2 wrong arguments.\n"
    "\n"
    "  --format po|xliff\n"
    "                 the file format, whatever INPUT's extension\n"
    "  --language TAG the column's language, for a column the map does not name\n"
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
     "Report missing tables and columns, repeated keys and coverage per language.",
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
     "pseudo SOURCE_DIR COLUMN [--expand PERCENT]",
     "Write language COLUMN as an accented, padded, bracketed copy of ENGLISH_US.",
     PseudoDetails,
     RunPseudo,
     2,
     "pseudo needs SOURCE_DIR and COLUMN",
     {"--expand"},
     {}},
    {"export",
     "export SOURCE COLUMN OUTPUT [--format po|xliff] [--template] [--keys KEYS] [--language TAG]",
     "Write a language column as a gettext PO or XLIFF file for translation tools.",
     ExportDetails,
     RunExport,
     3,
     "export needs SOURCE, COLUMN and OUTPUT",
     {"--format", "--keys", "--language", "--password", "--provider"},
     {"--template"}},
    {"import",
     "import SOURCE_DIR COLUMN INPUT [--format po|xliff] [--language TAG]",
     "Write the translations of a PO or XLIFF file back into a language column of the sources.",
     ImportDetails,
     RunImport,
     3,
     "import needs SOURCE_DIR, COLUMN and INPUT",
     {"--format", "--language"},
     {}},
};

void PrintUsage(std::ostream& os) {
    os << "Usage: " << Program << " <command> [arguments]\n\nCommands:\n";
    for (const Command& c : Commands)
        os << "  " << c.synopsis << "\n      " << c.summary << "\n";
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
    const CheckReport report = CheckLanguageDatabase(args.positional[0], ReadOptions(args), keys);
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

int RunPseudo(const Arguments& args, const Output& output) {
    std::optional<unsigned> expand;
    if (const std::string* e = args.Value("--expand")) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(e->data(), e->data() + e->size(), value);
        if (ec != std::errc() || end != e->data() + e->size() || e->empty() || value > 1000)
            throw UsageError{"--expand needs a whole percentage from 0 to 1000"};
        expand = value;
    }
    const QString column = QString::fromStdU16String(Utf16Argument(args.positional[1], "COLUMN"));
    if (column.isEmpty() || column.size() > 64 || column.front() == u' ' ||
        std::any_of(column.begin(), column.end(),
                    [](QChar c) { return c.unicode() < 0x20 || QStringView(u".!`[]\",").contains(c); }))
        throw UsageError{
            "COLUMN must be a column name Access accepts (at most 64 characters, none of . ! ` [ ] \" ,)"};
    const PseudoResult result = WritePseudoLanguage(args.positional[0], column, expand);
    output.err << args.positional[1] << ": " << result.texts << " pseudo texts"
               << (result.added ? ", column added" : ", column replaced") << "; wrote "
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
    throw UsageError{"cannot tell the format of '" + file + "': name it .po, .pot, .xlf or .xliff, or give --format"};
}

std::optional<std::string> LanguageOption(const Arguments& args) {
    const std::string* language = args.Value("--language");
    if (!language) return std::nullopt;
    if (language->empty() || language->find_first_of(" \t\r\n\"") != std::string::npos)
        throw UsageError{"--language needs a language tag such as fr or pt_BR"};
    return *language;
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
    const TranslationCatalogue catalogue = CollectTranslations(args.positional[0], args.positional[1], options);
    WriteTranslations(catalogue, out, format);
    for (const std::string& warning : catalogue.warnings)
        output.err << warning << "\n";
    std::size_t translated = 0;
    for (const TranslationUnit& unit : catalogue.units)
        if (unit.target) ++translated;
    output.err << "wrote " << out << ": " << catalogue.units.size() << " entries";
    if (!catalogue.isTemplate)
        output.err << ", " << translated << " translated (" << catalogue.language << ")";
    output.err << "\n";
    return ExitOk;
}

int RunImport(const Arguments& args, const Output& output) {
    const std::string& in = args.positional[2];
    const TranslationFile file = ReadTranslations(in, FormatOf(args, in));
    Utf16Argument(args.positional[1], "COLUMN");
    const ImportResult result = ImportTranslations(args.positional[0], args.positional[1], file, LanguageOption(args));
    for (const SkippedUnit& s : result.skipped) {
        output.err << in;
        if (s.line) output.err << ":" << s.line;
        output.err << ": warning: " << s.key << ": ";
        switch (s.why) {
        case SkippedUnit::Why::NotFinal: output.err << "not imported: the entry is " << s.detail; break;
        case SkippedUnit::Why::Obsolete: output.err << "not imported: an obsolete entry"; break;
        case SkippedUnit::Why::UnknownKey: output.err << "not imported: no such row in the sources"; break;
        case SkippedUnit::Why::SourceChanged:
            output.err << "not imported: the English text has changed since the file was written";
            break;
        }
        output.err << "\n";
    }
    output.err << args.positional[1] << ": " << result.changed << " texts changed";
    if (result.untranslated) output.err << " (" << result.untranslated << " now untranslated)";
    output.err << ", " << result.unchanged << " unchanged, " << result.skipped.size() << " not imported; wrote ";
    if (result.written.empty()) output.err << "nothing";
    for (std::size_t i = 0; i < result.written.size(); ++i)
        output.err << (i > 0 ? ", " : "") << result.written[i];
    output.err << "\n";
    return ExitOk;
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
        return command->run(*parsed, {out, err, errIsTerminal});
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
