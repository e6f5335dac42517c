/*
 * Registers the "pseudo" command. RunPseudo checks an optional --expand percentage and the COLUMN
 * argument, then passes the source folder, the column, the padding and the --force flag to
 * WritePseudoLanguage. It reports the returned counts and changed files on the error stream.
 * PseudoCommand builds its Command once, as a function-local static, and returns that same object
 * on every call.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/LanguageColumn.h"
#include <charconv>

namespace langdb::commands {

namespace {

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

int RunPseudo(const Arguments& args, const Output& output) {
    // Stays empty when --expand is absent, so WritePseudoLanguage receives nullopt rather than a
    // percentage.
    std::optional<unsigned> expand;
    if (const std::string* e = args.Value("--expand")) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(e->data(), e->data() + e->size(), value);
        // from_chars takes digits only and stops at the first non-digit, so the end check rejects
        // trailing text: "150" passes, "150%" stops at '%' and fails, and "1001" fails the range
        // check. A value too large for unsigned comes back as an error code rather than wrapping.
        if (ec != std::errc() || end != e->data() + e->size() || e->empty() || value > 1000)
            throw UsageError{"--expand needs a whole percentage from 0 to 1000"};
        expand = value;
    }
    const QString column = NewColumnArgument(args.positional[1]);
    const PseudoResult result =
        WritePseudoLanguage(args.positional[0], column, expand, args.flags.contains("--force"));
    // The summary goes to the error stream, so standard output stays empty for this command.
    output.err << args.positional[1] << ": " << result.texts << " pseudo texts";
    // The address clause appears only when some address was kept, with singular or plural by
    // count.
    if (result.addresses)
        output.err << ", " << result.addresses << (result.addresses == 1 ? " address" : " addresses")
                   << " kept";
    // An empty changed list means no file differed, so the report says nothing was written.
    output.err << (result.added ? ", column added" : ", column replaced") << "; wrote "
               << (result.changed.empty() ? std::string("nothing (already up to date)") : FileList(result.changed))
               << "\n";
    return ExitOk;
}

} // namespace

const Command& PseudoCommand() {
    // The 2 and its message match the two positionals RunPseudo reads. --expand is declared as a
    // value option, read through Value(), and --force as a flag, read through flags.
    static const Command command{
        "pseudo",
        "pseudo SOURCE_DIR COLUMN [--expand PERCENT] [--force]",
        "Write language COLUMN as an accented, padded, bracketed copy of ENGLISH_US.",
        PseudoDetails,
        RunPseudo,
        2,
        "pseudo needs SOURCE_DIR and COLUMN",
        {"--expand"},
        {"--force"}};
    return command;
}

} // namespace langdb::commands
