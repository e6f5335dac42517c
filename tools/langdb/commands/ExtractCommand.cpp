/*
 * Runs the extract command, which writes one stored resource file to DEST. RunExtract converts
 * --language (ENGLISH_US when absent) and NAME to UTF-16, and each throws a usage error naming
 * itself when it is not valid UTF-8. It hands them with FILE, DEST and the read options to
 * ExtractResource. The byte count goes to the error stream, so when DEST is "-" standard output
 * holds only the file's bytes.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Extract.h"
#include "langdb/LanguageSource.h"

using namespace settings;

namespace langdb::commands {

namespace {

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

int RunExtract(const Arguments& args, const Output& output) {
    const DatabaseOptions options = ReadOptions(args);
    const std::string* language = args.Value("--language");
    // Without --language the English column is read.
    const QString column = language ? QString::fromStdU16String(Utf16Argument(*language, "--language"))
                                    : QString::fromLatin1(EnglishColumn);
    const QString name = QString::fromStdU16String(Utf16Argument(args.positional[1], "NAME"));
    // DEST stays as the argument's bytes, so a file name in any encoding reaches ExtractResource
    // unchanged.
    const std::string& destination = args.positional[2];
    // The printed size is what ExtractResource returns for the bytes written.
    const std::uintmax_t size = ExtractResource(args.positional[0], name, column, destination, options);
    output.err << "wrote " << destination << ": " << size << " bytes\n";
    return ExitOk;
}

} // namespace

// The table line declares three positional arguments, three value options and no flags.
const Command& ExtractCommand() {
    static const Command command{
        "extract",
        "extract FILE NAME DEST [--language COLUMN] [--password P] [--provider NAME]",
        "Write the file stored for a resource name to DEST, as the program does.",
        ExtractDetails,
        RunExtract,
        3,
        "extract needs FILE, NAME and DEST",
        {"--language", "--password", "--provider"},
        {}};
    return command;
}

} // namespace langdb::commands
