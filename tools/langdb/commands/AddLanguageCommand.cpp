/*
 * Implements the add-language command. RunAddLanguage checks the column name and the optional
 * language tag, hands the source folder and column to AddLanguage, and reports on stderr what was
 * written and which tag applies. AddLanguageCommand registers the runner with its usage, help text
 * and the one option that takes a value.
 */
#include "langdb/commands/CommandBase.h"

#include "langdb/LanguageSource.h"
#include "langdb/LanguageColumn.h"
#include "langdb/Translations.h"

using namespace settings;

namespace langdb::commands {

namespace {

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

// Here positional[0] is the source folder and positional[1] is the column name. Every check that
// can fail runs before AddLanguage, so a usage error writes nothing.
int RunAddLanguage(const Arguments& args, const Output& output) {
    const QString column = NewColumnArgument(args.positional[1]);
    const std::string& name = args.positional[1];
    const std::optional<std::string> language = LanguageOption(args);
    const std::optional<std::string> known = LanguageTagFor(name);
    // Both tags must be known to conflict; when either one is missing, the other is used without a
    // check.
    if (language && known && !SameLanguage(*language, *known))
        throw UsageError{"--language " + *language + " names another language than " + name +
                         ", which holds " + *known + " (see LANGUAGE TAGS in orvane-langdb(1))"};
    const std::optional<std::string> tag = language ? language : known;
    // The comparison ignores case, so "english_us" is refused as well.
    if (column.compare(QLatin1StringView(EnglishColumn), Qt::CaseInsensitive) == 0)
        throw UsageError{std::string(EnglishColumn) + " is the source language, in every table already"};
    const AddLanguageResult result = AddLanguage(args.positional[0], column);
    output.err << name << ": ";
    // Nothing changed and no folder made means the column, its Languages row and its folder were
    // all already there.
    if (result.changed.empty() && !result.folderMade) {
        output.err << "already a language column of every table, with a Languages row and the folder "
                   << result.resourceFolder << "; wrote nothing\n";
    } else {
        // A typical line reads "FRENCH: wrote <files>; Languages row 7; made <folder>/".
        output.err << "wrote " << (result.changed.empty() ? std::string("no file") : FileList(result.changed));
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

} // namespace

// The command requires 2 positional arguments and takes --language with a value; it has no flags.
const Command& AddLanguageCommand() {
    static const Command command{
        "add-language",
        "add-language SOURCE_DIR COLUMN [--language TAG]",
        "Add language COLUMN, NULL everywhere, to every table of the sources, with its resource folder.",
        AddLanguageDetails,
        RunAddLanguage,
        2,
        "add-language needs SOURCE_DIR and COLUMN",
        {"--language"},
        {}};
    return command;
}

} // namespace langdb::commands
