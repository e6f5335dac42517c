/*
 * Runs the export command, which writes one language column of a database or CSV sources as a PO
 * or XLIFF file. RunExport first settles the format, the language, the template flag, the keys
 * file and the read options, and checks that COLUMN is UTF-8. It then collects the catalogue and
 * writes it, merging into an existing OUTPUT unless --replace is given. Warnings, merge conflicts
 * and a one-line summary follow on the error stream.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/Translations.h"

namespace langdb::commands {

namespace {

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

// ParseArguments requires three positional arguments, so positional[2] always holds OUTPUT.
int RunExport(const Arguments& args, const Output& output) {
    const std::string& out = args.positional[2];
    // The format is settled first, so a bad --format or an OUTPUT with no known extension is a
    // usage error before any source is read.
    const TranslationFormat format = FormatOf(args, out);
    ExportOptions options;
    options.language = LanguageOption(args);
    options.isTemplate = args.flags.contains("--template");
    if (const std::string* k = args.Value("--keys")) options.keys = *k;
    options.database = ReadOptions(args);
    // Only a check: the result is discarded, and a COLUMN that is not valid UTF-8 throws a usage
    // error naming COLUMN. The column itself goes on as the raw argument bytes.
    Utf16Argument(args.positional[1], "COLUMN");
    const TranslationCatalogue catalogue =
        CollectTranslations(args.positional[0], args.positional[1], options);
    // With --replace the existing file is written over; without it, the file's own texts are
    // merged with the catalogue.
    const ExportMerge merge = WriteTranslations(catalogue, out, format, args.flags.contains("--replace"));
    // Warnings from collecting and conflicts from merging are printed only after the file was
    // written.
    for (const std::string& warning : catalogue.warnings)
        output.err << warning << "\n";
    for (const std::string& conflict : merge.conflicts)
        output.err << conflict << "\n";
    std::size_t translated = 0;
    // When PO left out the entries whose English text is empty, those units are not counted as
    // translated either, so the count matches what the file holds.
    const bool leftOut = merge.emptySourceLeftOut > 0;
    for (const TranslationUnit& unit : catalogue.units)
        if (unit.target && !(leftOut && unit.source.empty())) ++translated;
    // The entry count subtracts what was left out: 120 units with 3 empty English texts left out
    // report "117 entries". "updated" means an existing file was merged into.
    output.err << (merge.merged ? "updated " : "wrote ") << out << ": "
               << catalogue.units.size() - merge.emptySourceLeftOut << " entries";
    // A template carries no translations, so it gets neither a translated count nor a language.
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
    // Conflicts and warnings do not change the status: a completed export is always ExitOk.
    return ExitOk;
}

} // namespace

// The table line declares three positional arguments, five value options and two flags.
const Command& ExportCommand() {
    static const Command command{
        "export",
        "export SOURCE COLUMN OUTPUT [--format po|xliff] [--template] [--keys KEYS] [--language TAG] "
        "[--replace]",
        "Write a language column as a gettext PO or XLIFF file for translation tools.",
        ExportDetails,
        RunExport,
        3,
        "export needs SOURCE, COLUMN and OUTPUT",
        {"--format", "--keys", "--language", "--password", "--provider"},
        {"--template", "--replace"}};
    return command;
}

} // namespace langdb::commands
