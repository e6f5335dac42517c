/*
 * Runs the dump command, which writes a language database's CSV sources and resource files into
 * OUTPUT_DIR. RunDump hands FILE, OUTPUT_DIR and the read options to DumpLanguageDatabase. It then
 * prints each warning and one line of counts on the error stream, so standard output stays empty.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Dump.h"

namespace langdb::commands {

namespace {

const std::string DumpDetails =
    std::string(
        "Writes Languages.csv, MessageStrings.csv, FormStrings.csv, ResourceFiles.csv and the resource\n"
        "files (resources/<LANGUAGE_COLUMN>/<ResourceName>, the name percent-encoded where a file\n"
        "name needs it) in the form build reads, so that build gives back the same content and\n"
        "sources built then dumped come back byte for byte. OUTPUT_DIR must not exist or be empty;\n"
        "nothing appears in it unless the whole dump succeeds.\n"
        "\n") +
    std::string(ReadOptionsHelp) + "  -h, --help     show this help\n";

int RunDump(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    // Two positional arguments are required, so positional[1] always holds OUTPUT_DIR.
    const std::string& target = args.positional[1];
    const DumpResult result = DumpLanguageDatabase(args.positional[0], target, options);
    // Warnings come before the summary, each on its own line prefixed "warning: ".
    for (const std::string& warning : result.warnings)
        output.err << "warning: " << warning << '\n';
    output.err << "wrote " << target << ": " << result.tables << " tables, " << result.rows << " rows, "
               << result.resourceFiles << " resource files\n";
    // Reaching this line means the dump returned, so the status is ExitOk whatever warnings were
    // printed.
    return ExitOk;
}

} // namespace

// The table line declares two positional arguments and no flags.
const Command& DumpCommand() {
    static const Command command{"dump",
                                 "dump FILE OUTPUT_DIR [--password P] [--provider NAME]",
                                 "Write the CSV sources of a language database into OUTPUT_DIR.",
                                 DumpDetails,
                                 RunDump,
                                 2,
                                 "dump needs FILE and OUTPUT_DIR",
                                 {"--password", "--provider"},
                                 {}};
    return command;
}

} // namespace langdb::commands
