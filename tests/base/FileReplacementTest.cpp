// How the tools write: whole or not at all, never over what is not a regular file, several files
// together, one writer at a time, and no temporary file left behind.
#include "base/FileReplacement.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every kind of thing at an output path, and what writing there does to it.
TEST(FileReplacement, WritesRegularFilesWholeAndNothingElseIsReplaced) {
    TempDir dir;
    Write(dir / "old", "old");
    fs::permissions(dir / "old", fs::perms(0640));
    Write(dir / "target", "old");
    fs::create_symlink("target", dir / "link");
    fs::create_symlink("made-by-link", dir / "dangling");
    Write(dir / "readonly", "old");
    fs::permissions(dir / "readonly", fs::perms(0444));
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    WriteWhole((dir / "new").string(), "new");
    EXPECT_EQ(Read(dir / "new"), "new");
    WriteWhole((dir / "old").string(), "new");
    EXPECT_EQ(Read(dir / "old"), "new");
    EXPECT_EQ(fs::status(dir / "old").permissions(), fs::perms(0640)); // the owner's choice stays
    WriteWhole((dir / "link").string(), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Read(dir / "target"), "new");
    WriteWhole((dir / "dangling").string(), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(Read(dir / "made-by-link"), "new");

    // A FIFO is written into, and stays a FIFO.
    std::string fromFifo;
    std::thread reader([&] { fromFifo = Read(dir / "fifo"); });
    WriteWhole((dir / "fifo").string(), "through the pipe");
    reader.join();
    EXPECT_EQ(fromFifo, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // A character device too: /dev/null stays /dev/null, even for root.
    WriteWhole("/dev/null", "gone");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    struct Refused {
        const char* name;
        int error;
    };
    for (const Refused& r : {Refused{"readonly", EACCES}, Refused{"folder", EISDIR}, Refused{"missing/x", ENOENT}}) {
        try {
            WriteWhole((dir / r.name).string(), "new");
            ADD_FAILURE() << r.name << ": written";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Error(), r.error) << r.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(std::strerror(r.error)), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Read(dir / "readonly"), "old");
    for (const std::string& name : Names(dir.Path()))
        EXPECT_FALSE(IsTemporaryName(name)) << name;
}

TEST(FileReplacement, ReadsStreamsOnceAndNeverWaitsForAWriter) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadWhole((dir / "fifo").string()), ""); // no writer: empty, at once
    std::thread writer([&] { Write(dir / "fifo", "once"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text = ReadWhole((dir / "fifo").string());
    if (text.empty()) (void)Read(dir / "fifo"); // the writer came late: let it finish
    writer.join();
    // The writer may open the FIFO after our read began, or before: either way no hang, and what
    // was read is what was written or nothing.
    EXPECT_TRUE(text == "once" || text.empty()) << text;
    EXPECT_THROW(ReadWhole(dir.Path().string()), FileError);
}

TEST(FileReplacement, TemporaryNames) {
    for (const auto& [name, ours] : std::vector<std::pair<std::string, bool>>{
             {".FormStrings.csv.orvane-0123abcd", true},
             {".x.orvane-0123ABCD", false},
             {"FormStrings.csv.orvane-0123abcd", false},
             {".FormStrings.csv.orvane-0123abc", false},
             {".orvane-change", false},
             {".FormStrings.csv", false}})
        EXPECT_EQ(IsTemporaryName(name), ours) << name;
}

// The states a kill can leave, and what the next writer makes of them: all old or all new.
TEST(FileReplacement, AChangeOfSeveralFilesIsAllOrNothing) {
    TempDir dir;
    Write(dir / "a.csv", "old a");
    Write(dir / "b.csv", "old b");
    {
        FileChange change(dir.Path().string());
        change.Replace("a.csv", "new a");
        change.Replace("b.csv", "new b");
        EXPECT_EQ(Read(dir / "a.csv"), "old a"); // staged, not yet in place
        change.Commit();
    }
    EXPECT_EQ(Read(dir / "a.csv"), "new a");
    EXPECT_EQ(Read(dir / "b.csv"), "new b");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.csv", "b.csv"}));

    // Killed before the journal: the staged files are leftovers, and go.
    Write(dir / ".a.csv.orvane-00000001", "newer a");
    FolderRecovery rolledBack = RecoverFolder(dir.Path().string());
    EXPECT_EQ(rolledBack.removed, std::vector<std::string>{".a.csv.orvane-00000001"});
    EXPECT_TRUE(rolledBack.finished.empty());
    EXPECT_EQ(Read(dir / "a.csv"), "new a");

    // Killed after the journal and the first rename: the second is done by the next writer.
    Write(dir / "a.csv", "newer a");
    Write(dir / ".b.csv.orvane-00000002", "newer b");
    std::string journal = std::string("orvane-change 1") + '\0' + (dir / ".a.csv.orvane-00000001").string() + '\0' +
                          (dir / "a.csv").string() + '\0' + (dir / ".b.csv.orvane-00000002").string() + '\0' +
                          (dir / "b.csv").string() + '\0';
    Write(dir / ".orvane-change", journal);
    const FolderRecovery finished = RecoverFolder(dir.Path().string());
    EXPECT_EQ(finished.finished, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(Read(dir / "a.csv"), "newer a");
    EXPECT_EQ(Read(dir / "b.csv"), "newer b");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.csv", "b.csv"}));

    // A failed stage changes nothing and leaves nothing.
    fs::create_directory(dir / "c.csv");
    {
        FileChange change(dir.Path().string());
        change.Replace("a.csv", "never");
        EXPECT_THROW(change.Replace("c.csv", "never"), FileError);
    }
    EXPECT_EQ(Read(dir / "a.csv"), "newer a");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));
}

TEST(FileReplacement, ASecondWriterWaitsForTheFirst) {
    TempDir dir;
    std::atomic<bool> released{false};
    auto first = std::make_unique<WriterLock>(dir.Path().string());
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        first.reset();
    });
    bool waited = false;
    {
        const WriterLock second(dir.Path().string(), [&] { waited = true; });
        EXPECT_TRUE(released.load());
    }
    holder.join();
    EXPECT_TRUE(waited);
}

TEST(FileReplacement, SignalsRemoveTheFileBeingWritten) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TempDir dir;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveTemporaryFilesOnSignals();
            Replacement file((dir / "out").string());
            file.Write("half");
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(Names(dir.Path()).empty()) << Names(dir.Path()).front();
    }
}

} // namespace
