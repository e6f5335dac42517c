#include "langdb/commands/CommandBase.h"

#include "langdb/Translations.h"
#include "platform/jet/Names.h"
#include "platform/jet/Text.h"

#include <QCommandLineParser>
#include <QStringList>

namespace langdb::commands {

namespace {

// Qt holds arguments as UTF-16. A byte that is not part of valid UTF-8 is held as the lone low
// surrogate U+DC80..U+DCFF, which no valid UTF-8 decodes to, so ArgumentBytes gives the argument
// back exactly: a file name or a password in another encoding reaches the command unchanged, and
// the command says which argument is not valid UTF-8 where it needs text.
QString ArgumentText(std::string_view bytes) {
    QString text;
    for (;;) {
        std::size_t bad = 0;
        if (const auto valid = jet::Utf8ToUtf16(bytes, &bad)) return text + QString::fromStdU16String(*valid);
        text += QString::fromStdU16String(*jet::Utf8ToUtf16(bytes.substr(0, bad)));
        text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[bad])));
        bytes.remove_prefix(bad + 1);
    }
}

std::string ArgumentBytes(const QString& text) {
    std::string bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // A low surrogate after a high one is half of a character; alone, it is a byte ArgumentText kept.
        const bool kept = i < text.size() && text[i].unicode() >= 0xDC80 && text[i].unicode() <= 0xDCFF &&
                          (i == 0 || !text[i - 1].isHighSurrogate());
        if (i < text.size() && !kept) continue;
        const QStringView run = QStringView(text).sliced(from, i - from);
        bytes += jet::Utf16ToUtf8(std::u16string_view(run.utf16(), static_cast<std::size_t>(run.size())));
        if (kept) bytes += static_cast<char>(text[i].unicode() - 0xDC00);
        from = i + 1;
    }
    return bytes;
}

QString OptionName(std::string_view option) {
    return QString::fromLatin1(option.substr(2)); // "--name": Qt names options without dashes
}

const QString HelpOption = QStringLiteral("help");

// The command's options for Qt. Help is "--help" only: Qt would read "-hh" as "-h" twice, where it
// is an unknown option; "-h" comes back as the unknown short option h.
void DescribeOptions(QCommandLineParser& parser, const Command& c) {
    parser.addOption(QCommandLineOption(HelpOption));
    for (const std::string_view flag : c.flagOptions)
        parser.addOption(QCommandLineOption(OptionName(flag)));
    for (const std::string_view option : c.valueOptions)
        parser.addOption(QCommandLineOption(OptionName(option), QString(), QStringLiteral("value")));
}

// The first count arguments, read afresh.
bool ParseFirst(QCommandLineParser& parser, const Command& c, const QStringList& arguments, qsizetype count) {
    DescribeOptions(parser, c);
    QStringList line{QString()}; // Qt skips the program's name
    line += arguments.first(count);
    return parser.parse(line);
}

} // namespace

std::optional<Arguments> ParseArguments(const Command& c, const std::vector<std::string>& args) {
    QStringList arguments;
    arguments.reserve(static_cast<qsizetype>(args.size()));
    for (const std::string& argument : args)
        arguments += ArgumentText(argument);

    QCommandLineParser parser;
    if (!ParseFirst(parser, c, arguments, arguments.size()) || parser.isSet(HelpOption)) {
        // Help or a mistake: the first argument that asks for help or is wrong decides. What an
        // argument is depends only on those before it, so once the first count arguments hold help or
        // a mistake, more arguments hold it too: a binary search over count finds the first, in
        // O(n log n) rather than reading every count afresh. A value option at the end is no mistake
        // yet, as its value may follow; it is when one more argument would be taken as its value.
        const auto decided = [&](qsizetype count) {
            QCommandLineParser first;
            if (ParseFirst(first, c, arguments, count) && !first.isSet(HelpOption)) return false;
            if (first.isSet(HelpOption)) return true;
            QStringList withValue = arguments.first(count);
            withValue += QStringLiteral("value");
            QCommandLineParser valued;
            return !ParseFirst(valued, c, withValue, withValue.size());
        };
        qsizetype low = 1, high = arguments.size() + 1; // the first count that decides, or past the end
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (decided(middle))
                high = middle;
            else
                low = middle + 1;
        }
        if (low > arguments.size()) // only the last argument is wrong: an option without its value
            throw UsageError{args.back() + " needs a value"};
        const std::string& culprit = args[static_cast<std::size_t>(low - 1)];
        if (culprit == "-h" || culprit == "--help") return std::nullopt; // Qt reads "-h" as an unknown h
        throw UsageError{"unknown option '" + culprit + "' for " + std::string(c.name)};
    }

    Arguments parsed;
    for (const QString& positional : parser.positionalArguments())
        parsed.positional.push_back(ArgumentBytes(positional));
    for (const std::string_view option : c.valueOptions)
        if (parser.isSet(OptionName(option)))
            parsed.values[option] = ArgumentBytes(parser.value(OptionName(option)));
    for (const std::string_view flag : c.flagOptions)
        if (parser.isSet(OptionName(flag))) parsed.flags.insert(flag);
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
