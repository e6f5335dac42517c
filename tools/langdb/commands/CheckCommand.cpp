/*
 * Runs the check command: RunCheck checks FILE as a language database or, when FILE is a folder of
 * CSV sources, first builds it into an anonymous in-memory file and checks that. For sources it
 * also adds the translations that TranslationOrigins.csv shows as outdated, and it names the
 * folder rather than the in-memory path. The report goes to standard output as text or, with
 * --json, as JSON. The exit status follows report.Usable().
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Check.h"
#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "langdb/Translations.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace langdb::commands {

namespace {

// The full help is the command's own description, then the read options every database command
// shares, then the options only check takes.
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

// ParseArguments throws unless exactly one positional argument was given, so positional[0] always
// exists here.
int RunCheck(const Arguments& args, const Output& output) {
    std::optional<std::filesystem::path> keys;
    if (const std::string* k = args.Value("--keys")) keys = *k;
    const std::filesystem::path given = args.positional[0];
    const DatabaseOptions options = ReadOptions(args);
    std::error_code ec;
    CheckReport report;
    // The error_code overload does not throw: a path that cannot be examined counts as no folder
    // and is handed to CheckLanguageDatabase as a file, which then reports it.
    if (std::filesystem::is_directory(given, ec)) {
        // A folder of CSV sources is checked as the database it builds, so that the report is the
        // one the built file would get; a source that does not build fails as build fails. The
        // database is built in memory: checking writes nothing.
        const int memory = ::memfd_create("orvane-check", MFD_CLOEXEC);
        // Without an in-memory file there is nothing to build into, so this fails as a source
        // error naming the folder and the system's reason.
        if (memory < 0)
            throw SourceError(given.string(), std::string("cannot build in memory: ") + std::strerror(errno));
        // The descriptor stays open until RunCheck returns, including when the build or the check
        // throws, so the check can still read the built file through its path.
        const std::unique_ptr<int, void (*)(int*)> closer(new int(memory), [](int* fd) {
            ::close(*fd);
            delete fd;
        });
        // Build and check take paths, so the memory file is reached through its /proc entry;
        // descriptor 5, for instance, gives "/proc/self/fd/5".
        const std::filesystem::path built = "/proc/self/fd/" + std::to_string(memory);
        BuildOptions build;
        // The build gets the same password the check then opens the built file with.
        build.password = options.password.toStdU16String();
        build.memoryFile = memory;
        BuildLanguageDatabase(given, built, build);
        report = CheckLanguageDatabase(built, options, keys);
        // The report would otherwise name the /proc path, so it names the folder the user gave.
        report.file = given.string();
        // Outdated translations are looked up only for sources, because they come from the
        // folder's TranslationOrigins.csv.
        report.outdated = FindOutdatedTranslations(given);
    } else {
        report = CheckLanguageDatabase(given, options, keys);
    }
    // The report is flushed here, before the status is returned.
    output.out << (args.flags.contains("--json") ? CheckReportJson(report) : CheckReportText(report))
               << std::flush;
    // Warnings alone keep the status at ExitOk; only an unusable database gives ExitFailure.
    return report.Usable() ? ExitOk : ExitFailure;
}

} // namespace

// The table line is built once, on first call, and the returned reference stays valid for the rest
// of the run.
const Command& CheckCommand() {
    static const Command command{
        "check",
        "check FILE [--keys KEYS] [--password P] [--provider NAME] [--json]",
        "Report missing tables and columns, repeated keys, coverage and placeholders per language.",
        CheckDetails,
        RunCheck,
        1,
        "check needs FILE",
        {"--keys", "--password", "--provider"},
        {"--json"}};
    return command;
}

} // namespace langdb::commands
