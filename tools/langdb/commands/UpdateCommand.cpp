/*
 * Registers the "update" command. RunUpdate requires --keys, reads that keys file and passes it
 * with the folder and the --prune flag to UpdateFormStrings. It lists each added key and each
 * unused row on standard output, then writes a one-line count summary on the error stream.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Keys.h"
#include "langdb/FormStringsUpdate.h"
#include <filesystem>

namespace langdb::commands {

namespace {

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

// Joins the three parts with slashes, e.g. form "Main", control "OkButton", property "Caption"
// gives "Main/OkButton/Caption".
std::string ShowKey(const QString& form, const QString& control, const QString& property) {
    return (form + u'/' + control + u'/' + property).toStdString();
}

int RunUpdate(const Arguments& args, const Output& output) {
    const std::string* keysFile = args.Value("--keys");
    // --keys is declared only as an option that takes a value, so this check is what makes it
    // required.
    if (!keysFile) throw UsageError{"update needs --keys KEYS"};
    const std::filesystem::path folder = args.positional[0];
    const UpdateResult result =
        UpdateFormStrings(folder, ReadKeysFile(*keysFile), args.flags.contains("--prune"));
    for (const FormKey& k : result.added)
        output.out << "added " << ShowKey(k.form, k.control, k.property) << "\n";
    // Each unused row is shown with its row number, labelled "removed" when the run pruned and
    // "unused" otherwise.
    for (const UnusedRow& u : result.unused)
        output.out << (result.pruned ? "removed" : "unused") << " row " << u.row << ": "
                   << ShowKey(u.form, u.control, u.property) << "\n";
    // The --prune hint is added only when nothing was pruned and unused rows exist. For example, 2
    // added and 3 unused without --prune gives "FormStrings.csv: 2 rows added, 3 unused rows
    // (--prune removes them)".
    output.err << "FormStrings.csv: " << result.added.size() << " rows added, " << result.unused.size()
               << (result.pruned
                       ? " unused rows removed\n"
                       : " unused rows" +
                             std::string(result.unused.empty() ? "" : " (--prune removes them)") + "\n");
    return ExitOk;
}

} // namespace

const Command& UpdateCommand() {
    // Takes one positional, SOURCE_DIR. The keys file comes through --keys, and --prune is a flag.
    static const Command command{
        "update",
        "update SOURCE_DIR --keys KEYS [--prune]",
        "Add FormStrings rows for new keys in English; list (or remove) rows no key asks for.",
        UpdateDetails,
        RunUpdate,
        1,
        "update needs SOURCE_DIR",
        {"--keys"},
        {"--prune"}};
    return command;
}

} // namespace langdb::commands
