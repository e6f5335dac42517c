/*
 * Runs the import command, which writes the translations of a PO or XLIFF file back into one
 * language column of CSV sources. RunImport reads INPUT first, so a malformed or unrecognised file
 * fails before COLUMN or --language is checked. It then hands the file, the column, the optional
 * language and the --theirs and --clear-untranslated rules to ImportTranslations. Each skipped
 * entry and each conflict is printed as "INPUT:LINE: ..." (without ":LINE" when the line is 0),
 * followed by one summary line, all on the error stream.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Json.h"
#include "langdb/Translations.h"

namespace langdb::commands {

namespace {

// Unlike the other commands' help, this one takes no --password or --provider, so it needs no
// concatenation with ReadOptionsHelp and can be a constant view.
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

// A text quoted on one line, as JSON quotes it.
std::string Quoted(const std::string& text) {
    // AppendJsonString escapes quotes and line breaks, so a multi-line text stays on the single
    // line of its conflict message; the bytes are read as UTF-8.
    std::string out;
    AppendJsonString(out, QString::fromStdString(text));
    return out;
}

int RunImport(const Arguments& args, const Output& output) {
    const std::string& in = args.positional[2];
    // The format comes from --format or INPUT's extension, and an unknown one is a usage error
    // before the file is opened.
    const TranslationFile file = ReadTranslations(in, FormatOf(args, in));
    // Only a check: the result is discarded, and a COLUMN that is not valid UTF-8 throws a usage
    // error naming COLUMN.
    Utf16Argument(args.positional[1], "COLUMN");
    ImportRules rules;
    rules.clearUntranslated = args.flags.contains("--clear-untranslated");
    rules.theirs = args.flags.contains("--theirs");
    const ImportResult result =
        ImportTranslations(args.positional[0], args.positional[1], file, LanguageOption(args), rules);
    for (const SkippedUnit& s : result.skipped) {
        output.err << in;
        // A line of 0 means none is known, and the prefix is then just the file name.
        if (s.line) output.err << ":" << s.line;
        output.err << ": warning: " << s.key << ": ";
        switch (s.why) {
        case SkippedUnit::Why::NotFinal:
            // For an entry that is not final, the detail names the state it was found in.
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
        // The wording depends on whether the file recorded what it was exported from. An absent
        // c.file means the file had no translation for the key.
        output.err << ": conflict: " << c.key << ": the sources have " << Quoted(c.sources)
                   << (c.fileKnowsItsBase ? ", changed since the file was exported; the file has "
                                          : "; the file, which does not say what it was exported from, has ")
                   << (c.file ? Quoted(*c.file) : std::string("no translation"))
                   << "; kept the sources' text (--theirs takes the file's)\n";
    }
    // The summary is printed even when nothing changed; bracketed parts appear only for nonzero
    // counts.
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
    // FileList joins the written files with ", "; an import that wrote none says "nothing".
    output.err << (result.written.empty() ? std::string("nothing") : FileList(result.written)) << "\n";
    // Skipped entries and conflicts are warnings only: a completed import is always ExitOk.
    return ExitOk;
}

} // namespace

// The table line declares three positional arguments, two value options and two flags.
const Command& ImportCommand() {
    static const Command command{
        "import",
        "import SOURCE_DIR COLUMN INPUT [--format po|xliff] [--language TAG] [--theirs] "
        "[--clear-untranslated]",
        "Write the translations of a PO or XLIFF file back into a language column of the sources.",
        ImportDetails,
        RunImport,
        3,
        "import needs SOURCE_DIR, COLUMN and INPUT",
        {"--format", "--language"},
        {"--clear-untranslated", "--theirs"}};
    return command;
}

} // namespace langdb::commands
