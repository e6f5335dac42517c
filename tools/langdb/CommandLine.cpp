/*
 * Dispatches the command line to one of the commands in the table below. Help and version are
 * answered directly; a known command gets its arguments parsed, and a command that writes first
 * takes the writer lock of the folder it writes in, recovering what an interrupted run left there,
 * before its run function is called. Every exception a command lets out becomes one message on err
 * and an exit code, so callers see only the return value.
 */
#include "langdb/CommandLine.h"

#include "base/FileReplacement.h"
#include "langdb/Csv.h"
#include "langdb/commands/CommandBase.h"
#include "platform/ado/DatabaseError.h"
#include "platform/jet/DatabaseWriter.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#ifndef ORVANE_VERSION
// Used by --version when the build defines no version.
#define ORVANE_VERSION "unknown"
#endif

namespace langdb {

namespace {

using namespace commands;

// The commands, in the order --help lists them.
const std::array<const Command*, 10>& Commands() {
    // Built once, on first call. The order here is the order PrintUsage lists, and FindCommand
    // takes the first command whose name matches.
    static const std::array<const Command*, 10> commands{
        &BuildCommand(),  &QueryCommand(),  &DumpCommand(),        &CheckCommand(),  &ExtractCommand(),
        &UpdateCommand(), &PseudoCommand(), &AddLanguageCommand(), &ExportCommand(), &ImportCommand()};
    return commands;
}

void PrintUsage(std::ostream& os) {
    os << "Usage: " << Program << " <command> [arguments]\n\nCommands:\n";
    for (const Command* command : Commands()) {
        const Command& c = *command;
        os << "  " << c.synopsis << "\n      " << c.summary << "\n";
    }
    os << "\nCommands that write wait for another orvane-langdb that writes in the same folder, and first\n"
          "finish or clean up what an interrupted run left there.\n";
    os << "\nOptions:\n"
          "  -h, --help     show this help\n"
          "  --version      show the version\n"
          "\nRun '"
       << Program << " <command> --help' for the details of a command.\n";
}

void PrintCommandUsage(std::ostream& os, const Command& c) {
    os << "Usage: " << Program << " " << c.synopsis << "\n\n" << c.summary << "\n" << c.details;
}

// The folder a command writes in, whose one writer it must be: the sources it edits, or the folder
// of its output. None for a command that only reads, or writes into a stream.
std::optional<std::string> WrittenFolder(std::string_view command, const Arguments& args) {
    // Maps an output argument to the folder to lock. "-" is a stream and locks nothing, nor does
    // an existing path that is not a regular file. Otherwise the result is the parent of the
    // resolved path, e.g. "out.mdb" gives the working folder's absolute path. When resolving fails
    // or gives no parent, the literal parent is used, which is empty for a bare name.
    const auto folderOf = [](const std::string& output) -> std::optional<std::string> {
        if (output == "-") return std::nullopt;
        const std::filesystem::path path(output);
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (!ec && !std::filesystem::is_regular_file(status) && std::filesystem::exists(status))
            return std::nullopt;
        const std::filesystem::path parent = std::filesystem::weakly_canonical(path, ec).parent_path();
        return ec || parent.empty() ? path.parent_path().string() : parent.string();
    };
    // These edit a sources folder given as their first argument.
    if (command == "import" || command == "pseudo" || command == "update" || command == "add-language")
        return args.positional[0];
    if (command == "build" || command == "export")
        return folderOf(args.positional[1 + (command == "export")]);
    if (command == "extract") return folderOf(args.positional[2]);
    if (command == "dump") return folderOf(args.positional[1]);
    return std::nullopt;
}

// One writer at a time in a folder: the second waits. Before anything is read, a change that a
// killed run left halfway is finished, and its temporary files are removed.
std::unique_ptr<WriterLock> TakeFolder(const std::string& folder, const Output& output) {
    std::error_code ec;
    // An empty folder name means the working folder. A folder that does not exist takes no lock,
    // so the command itself can report it.
    if (!std::filesystem::is_directory(folder.empty() ? "." : folder, ec))
        return nullptr; // the command says why
    std::unique_ptr<WriterLock> lock;
    try {
        // The callback runs only when another writer holds the folder, telling the user why the
        // command stalls.
        lock = std::make_unique<WriterLock>(folder.empty() ? "." : folder, [&] {
            output.err << Program << ": waiting for another command that writes in " << folder << "\n"
                       << std::flush;
        });
        // Recovery runs under the lock, so no other writer can be midway through the change it
        // finishes.
        const FolderRecovery recovery = RecoverFolder(folder.empty() ? "." : folder);
        if (!recovery.finished.empty()) {
            output.err << Program << ": finished the interrupted change of " << folder << ":";
            for (const std::string& name : recovery.finished)
                output.err << " " << name;
            output.err << "\n";
        }
        if (!recovery.removed.empty())
            output.err << Program << ": removed " << recovery.removed.size()
                       << " temporary files an interrupted run left in " << folder << "\n";
    } catch (const FileError& e) {
        // Skips the first Path().size() + 2 characters of the message, because SourceError puts
        // the path and ": " in front of it again.
        throw SourceError(e.Path(), e.what() + e.Path().size() + 2);
    }
    return lock;
}

const Command* FindCommand(std::string_view name) {
    for (const Command* c : Commands())
        if (c->name == name) return c;
    return nullptr;
}

// Messages go on one line, whatever the text they quote holds.
std::string OneLine(std::string message) {
    // Replaces each CR and LF by a space, so "a\r\nb" becomes "a  b".
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return message;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    // No arguments is a usage error: the general usage goes to err with ExitUsage.
    if (args.empty()) {
        PrintUsage(err);
        return ExitUsage;
    }
    const std::string& first = args[0];
    if (first == "-h" || first == "--help") {
        PrintUsage(out);
        return ExitOk;
    }
    if (first == "--version") {
        out << Program << " " << ORVANE_VERSION << "\n";
        return ExitOk;
    }
    const Command* command = FindCommand(first);
    if (!command) {
        err << Program << ": unknown command '" << first << "'\n\n";
        PrintUsage(err);
        return ExitUsage;
    }

    try {
        // An empty result means the command's own help was asked for; it goes to out and the call
        // succeeds.
        const auto parsed = ParseArguments(*command, {args.begin() + 1, args.end()});
        if (!parsed) {
            PrintCommandUsage(out, *command);
            return ExitOk;
        }
        const Output output{out, err, errIsTerminal};
        std::unique_ptr<WriterLock> lock;
        // The lock lives until the end of the try block. It is held while run executes and is
        // released, by unwinding, before any handler below writes its message.
        if (const auto folder = WrittenFolder(command->name, *parsed)) lock = TakeFolder(*folder, output);
        return command->run(*parsed, output);
    } catch (const UsageError& e) {
        err << Program << ": " << e.message << "\n\n";
        PrintCommandUsage(err, *command);
        return ExitUsage;
    } catch (const SourceError& e) {
        err << e.what() << "\n";
    } catch (const jet::WriteError& e) {
        err << Program << ": cannot write the database: " << e.what() << "\n";
    } catch (const ado::DatabaseError& e) {
        err << Program << ": " << OneLine(e.Message().toStdString()) << "\n";
    } catch (const std::exception& e) {
        err << Program << ": " << OneLine(e.what()) << "\n";
    }
    // Reached only after a handled failure other than a usage error.
    return ExitFailure;
}

} // namespace langdb
