#include "langdb/commands/CommandBase.h"

#include "langdb/Translations.h"
#include "platform/jet/Names.h"
#include "platform/jet/Text.h"

namespace langdb::commands {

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

std::string FileList(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& file : files)
        list += (list.empty() ? "" : ", ") + file;
    return list;
}

} // namespace langdb::commands
