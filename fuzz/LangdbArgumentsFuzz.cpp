// Arbitrary arguments for an orvane-langdb command, separated by NUL bytes (which no argument can
// hold). However Qt's parser reads them, the command gets what the usage rules say, byte for byte:
// options before, between or after the positional arguments; "--" ends the options; "-h" and
// "--help" ask for help unless an earlier argument was wrong; a value follows '=' or is the next
// argument, whatever it holds; any other argument that starts with '-' is an unknown option. The
// rules are written out here once more, plainly, as the model the parser is held to.
#include "langdb/commands/CommandBase.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using langdb::commands::Arguments;
using langdb::commands::Command;
using langdb::commands::UsageError;

namespace {

// Escaping fuzz inputs crash the fuzzer and fail the corpus replay with the reason.
void Require(bool condition, const char* what) {
    if (!condition) throw std::logic_error(what);
}

const Command& TryCommand() {
    static const Command command{"try",
                                 "try A B",
                                 "",
                                 "",
                                 nullptr,
                                 2,
                                 "try needs A and B",
                                 {"--password", "--provider", "--format"},
                                 {"--progress", "--json"}};
    return command;
}

struct Outcome {
    bool help = false;
    std::string error; // empty: none
    std::vector<std::string> positional;
    std::map<std::string_view, std::string> values;
    std::set<std::string_view> flags;

    bool operator==(const Outcome&) const = default;
};

Outcome Help() {
    Outcome o;
    o.help = true;
    return o;
}

Outcome Error(std::string message) {
    Outcome o;
    o.error = std::move(message);
    return o;
}

Outcome Model(const Command& c, const std::vector<std::string>& args) {
    Outcome o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            o.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") return Help();
        bool known = false;
        for (const std::string_view flag : c.flagOptions)
            if (a == flag) {
                o.flags.insert(flag);
                known = true;
            }
        for (const std::string_view option : c.valueOptions) {
            if (known) break;
            if (a == option) {
                if (i + 1 == args.size()) return Error(std::string(option) + " needs a value");
                o.values[option] = args[++i];
                known = true;
            } else if (a.starts_with(option) && a.size() > option.size() && a[option.size()] == '=') {
                o.values[option] = a.substr(option.size() + 1);
                known = true;
            }
        }
        if (!known) return Error("unknown option '" + a + "' for " + std::string(c.name));
    }
    if (o.positional.size() != c.positionalCount) return Error(std::string(c.positionalNeeded));
    return o;
}

Outcome Parsed(const Command& c, const std::vector<std::string>& args) {
    try {
        const auto parsed = langdb::commands::ParseArguments(c, args);
        if (!parsed) return Help();
        Outcome o;
        o.positional = parsed->positional;
        o.values = parsed->values;
        o.flags = parsed->flags;
        return o;
    } catch (const UsageError& e) {
        Require(!e.message.empty(), "a usage error without a message");
        return Error(e.message);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> args;
    if (size > 0) {
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        for (std::size_t from = 0;;) {
            const std::size_t end = input.find('\0', from);
            args.emplace_back(input.substr(from, end == std::string_view::npos ? end : end - from));
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
    }
    Require(Parsed(TryCommand(), args) == Model(TryCommand(), args), "the parser and the usage rules differ");
    return 0;
}
