#pragma once

// What every orvane-langdb command is made of: its line in the table (name, synopsis, help, options),
// the arguments the command line parser hands it, and the checks of arguments commands share. Each
// command lives in a file of its own and gives its table line through <Name>Command().
#include "langdb/CommandLine.h"
#include "langdb/DatabaseAccess.h"
#include "langdb/TranslationFormats.h"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace langdb::commands {

inline constexpr std::string_view Program = "orvane-langdb";
inline constexpr std::size_t MaxPasswordLength = 20; // UTF-16 code units, as the file header holds them

struct UsageError {
    std::string message;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string_view, std::string> values; // by option name
    std::set<std::string_view> flags;

    const std::string* Value(std::string_view option) const {
        const auto it = values.find(option);
        return it == values.end() ? nullptr : &it->second;
    }
};

struct Output {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};

struct Command;

// Reads a command's arguments with QCommandLineParser, after the command's line in the table.
// Options may come before, between or after the positional arguments; "--" ends them. "-h" and
// "--help" ask for help unless an earlier argument was wrong: nullopt then. The first wrong argument
// throws UsageError. Arguments are handed on byte for byte, whatever their encoding.
std::optional<Arguments> ParseArguments(const Command& c, const std::vector<std::string>& args);

struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::string_view details;
    int (*run)(const Arguments& args, const Output& output);
    std::size_t positionalCount;
    std::string_view positionalNeeded;          // the message when there are more or fewer
    std::vector<std::string_view> valueOptions; // "--name V" or "--name=V"
    std::vector<std::string_view> flagOptions;
};

// The options every command that reads a database takes, as its help lists them.
inline constexpr std::string_view ReadOptionsHelp =
    "  --password P   database password (default: the password every language database uses)\n"
    "  --provider NAME\n"
    "                 provider that reads the file (default: Microsoft.Jet.OLEDB.4.0)\n";

// The argument as UTF-16; a usage error naming it (what) when it is not valid UTF-8.
std::u16string Utf16Argument(const std::string& value, std::string_view what);
// --password and --provider.
DatabaseOptions ReadOptions(const Arguments& args);
// A language column to write: a name Access accepts, that a CSV header holds without quotes.
QString NewColumnArgument(const std::string& argument);
// --format, else the format OUTPUT's extension names.
TranslationFormat FormatOf(const Arguments& args, const std::string& file);
// --language, checked to be a language tag.
std::optional<std::string> LanguageOption(const Arguments& args);
// The names of the files a command wrote, as its summary lists them: "a.csv, b.csv"; "" for none.
std::string FileList(const std::vector<std::string>& files);

// The commands, in the order --help lists them.
const Command& BuildCommand();
const Command& QueryCommand();
const Command& DumpCommand();
const Command& CheckCommand();
const Command& ExtractCommand();
const Command& UpdateCommand();
const Command& PseudoCommand();
const Command& AddLanguageCommand();
const Command& ExportCommand();
const Command& ImportCommand();

} // namespace langdb::commands
