// Resource files: the stored bytes written whole to the caller's path, or nothing at all, and never
// a destination left short or half-written.
#include "localisation/ResourceFiles.h"
#include "LanguageFolder.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace settings;
using namespace localisation;

namespace fs = std::filesystem;

// The calls that make a written file durable, seen from outside: this program's own rename, fsync
// and fdatasync stand before the C library's, note each call while a test listens, and can make a
// rename fail as a full or failing disk would.
namespace {

struct FileCalls {
    bool listening = false;
    std::vector<std::string> calls;
    std::string failRenameTo;
    int folderSyncError = 0; // what fsync of a folder fails with; 0: it does not
    int fallocateError = 0;  // what fallocate fails with; 0: it does not
};
FileCalls fileCalls;

std::string PathOf(int fd) {
    char path[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n < 0 ? std::string("?") : std::string(path, static_cast<std::size_t>(n));
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    if (fileCalls.listening) {
        fileCalls.calls.push_back(std::string("rename ") + fs::path(from).filename().string() + " " + to);
        if (fileCalls.failRenameTo == to) {
            errno = EIO;
            return -1;
        }
    }
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int fdatasync(int fd) {
    if (fileCalls.listening)
        fileCalls.calls.push_back("fdatasync " + fs::path(PathOf(fd)).filename().string());
    return Next<int (*)(int)>("fdatasync")(fd);
}

extern "C" int fsync(int fd) {
    if (fileCalls.listening) {
        fileCalls.calls.push_back("fsync " + PathOf(fd));
        struct stat status {};
        if (fileCalls.folderSyncError && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = fileCalls.folderSyncError;
            return -1;
        }
    }
    return Next<int (*)(int)>("fsync")(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (fileCalls.listening && fileCalls.fallocateError) {
        fileCalls.calls.push_back("fallocate " + fs::path(PathOf(fd)).filename().string());
        errno = fileCalls.fallocateError;
        return -1;
    }
    return Next<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}

namespace {

using jet::ColumnType;
using jet::Null;
using Bytes = std::vector<std::uint8_t>;

const jet::ColumnDef Name{u"ResourceName", ColumnType::Text};
const jet::ColumnDef English{u"ENGLISH_US", ColumnType::LongBinary};
const jet::ColumnDef French{u"FRENCH", ColumnType::LongBinary};

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Every byte value, in no order a writer could produce by accident.
Bytes Noise(std::size_t size) {
    std::mt19937 random(size);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

void WriteAll(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below dir with what its file holds, so that a leftover temporary file shows too. Long
// contents are summed up to keep a failure's message short.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string content = e.is_regular_file() ? ReadAll(e.path()) : "<folder>";
        if (content.size() > 64)
            content = std::to_string(content.size()) + " bytes, hash " +
                      std::to_string(std::hash<std::string>()(content));
        entries[e.path().lexically_relative(dir).string()] = content;
    }
    return entries;
}

// Runs body in a child process and tells how it ended, for what may end a process or must not touch
// this one (a file-size limit, another user).
std::string InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

class ResourceFilesTest : public LanguageFolderTest {
protected:
    void SetUp() override {
        LanguageFolderTest::SetUp();
        out = folder / "out";
        fs::create_directory(out);
        LanguageSettings.LanguageColumn = "FRENCH";
    }

    // The destination comes back whatever happened.
    void Extract(const QString& name, const fs::path& destination) {
        const QString path = QString::fromStdString(destination.string());
        EXPECT_EQ(ExtractResourceFile(name, path), path);
    }

    fs::path out;
};

TEST_F(ResourceFilesTest, WritesTheStoredBytesExactly) {
    const Bytes large = Noise(5 << 20);
    WriteDatabase({{u"ResourceFiles",
                    {Name, English, French},
                    {{u"empty", ToBytes("English"), Bytes{}},
                     {u"small", ToBytes("English"), ToBytes(std::string_view("a\r\nb\0c\xFF", 7))},
                     {u"large", Null{}, large},
                     {u"O'Brien.txt", Null{}, ToBytes("quoted")}}}});
    struct Case {
        const char* what;
        QString name;
        std::optional<std::string> old; // a file already at the destination
        std::string bytes;
    };
    const Case cases[] = {
        {"length 0", "empty", std::nullopt, ""},
        {"length 0 over a file", "empty", "previous content", ""},
        {"non-text bytes over a longer file", "small", "a much longer previous content",
         std::string("a\r\nb\0c\xFF", 7)},
        {"5 MiB", "large", std::nullopt, std::string(large.begin(), large.end())},
        {"name holding a quote", "O'Brien.txt", std::nullopt, "quoted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path destination = out / "resource";
        fs::remove(destination);
        if (c.old) WriteAll(destination, *c.old);
        Extract(c.name, destination);
        EXPECT_TRUE(ReadAll(destination) == c.bytes) << fs::file_size(destination) << " bytes";
        ASSERT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Open);
        EXPECT_FALSE(LanguageQuery()->Active());

        // A second call writes the file again, whatever became of it since.
        WriteAll(destination, "changed in between, and longer than some values");
        Extract(c.name, destination);
        EXPECT_TRUE(ReadAll(destination) == c.bytes);
        EXPECT_EQ(Snapshot(out).size(), 1u);
    }
}

// No stored file, or no read: nothing is created and a file already there keeps its bytes.
TEST_F(ResourceFilesTest, NothingIsWrittenWithoutAStoredFile) {
    const TestTable files{
        u"ResourceFiles",
        {Name, English, French},
        {{u"null", ToBytes("English bytes"), Null{}}, {u"present", ToBytes("e"), ToBytes("f")}}};
    struct Case {
        const char* what;
        std::optional<TestTable> table; // nullopt: no database at all
        QString column, name;
        LanguageDatabaseState state;
    };
    const Case cases[] = {
        {"NULL, no English fallback", files, "FRENCH", "null", LanguageDatabaseState::Open},
        {"no row", files, "FRENCH", "absent", LanguageDatabaseState::Open},
        {"no such column", files, "GERMAN", "present", LanguageDatabaseState::Absent},
        {"no database", std::nullopt, "FRENCH", "present", LanguageDatabaseState::Absent},
        {"text instead of bytes",
         TestTable{u"ResourceFiles", {Name, {u"FRENCH", ColumnType::LongText}}, {{u"present", u"text"}}},
         "FRENCH", "present", LanguageDatabaseState::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "languages.mdb");
        if (c.table) WriteDatabase({*c.table});
        LanguageSettings.LanguageColumn = c.column;
        for (const bool old : {false, true}) {
            fs::remove_all(out / "resource");
            if (old) WriteAll(out / "resource", "previous content");
            const auto before = Snapshot(out);
            Extract(c.name, out / "resource");
            EXPECT_EQ(Snapshot(out), before);
            EXPECT_EQ(CurrentLanguageDatabaseState(), c.state);
        }
    }
}

TEST_F(ResourceFilesTest, FailedWriteLeavesTheFolderAsItWas) {
    WriteDatabase(
        {{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}, {u"large", Noise(5 << 20)}}}});
    WriteAll(out / "old", "previous content");
    fs::create_directory(out / "folder");
    WriteAll(out / "folder" / "inside", "kept");
    const auto before = Snapshot(out);
    const auto expectFailed = [&] {
        EXPECT_EQ(Snapshot(out), before);
        EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
    };
    {
        SCOPED_TRACE("missing folder");
        Extract("small", out / "missing" / "resource");
        expectFailed();
    }
    {
        SCOPED_TRACE("destination is a folder");
        Extract("small", out / "folder");
        expectFailed();
    }
    {
        // A disk that fills up halfway: the file size limit makes writes fail with EFBIG.
        SCOPED_TRACE("disk full");
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Extract("large", out / "old");
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        expectFailed();
    }
    // Root writes into a read-only folder all the same.
    if (::geteuid() != 0) {
        SCOPED_TRACE("read-only folder");
        fs::permissions(out, fs::perms::owner_write, fs::perm_options::remove);
        Extract("small", out / "old");
        fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);
        expectFailed();
    }
}

TEST_F(ResourceFilesTest, NewFileTakesTheUmaskReplacedFileKeepsItsMode) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}}}});
    WriteAll(out / "kept", "previous content");
    fs::permissions(out / "kept", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const mode_t oldMask = ::umask(027);
    Extract("small", out / "new");
    Extract("small", out / "kept");
    ::umask(oldMask);
    const auto mode = [](const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(out / "new"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(mode(out / "kept"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(ReadAll(out / "kept"), "new");
}

// The data reaches the disk before the name does, and the folder's new entry after the rename,
// so that a power cut leaves the old file or the new one, never an empty one. A rename that fails
// leaves no temporary file behind.
TEST_F(ResourceFilesTest, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}}}});
    WriteAll(out / "kept", "previous content");
    const std::string destination = (out / "kept").string();
    const auto before = Snapshot(out);
    fileCalls = {true, {}, destination, 0, 0};
    Extract("small", out / "kept");
    fileCalls.listening = false;
    EXPECT_EQ(Snapshot(out), before);
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);

    fileCalls = {true, {}, {}, 0, 0};
    Extract("small", out / "kept");
    fileCalls.listening = false;
    EXPECT_EQ(ReadAll(out / "kept"), "new");
    ASSERT_EQ(fileCalls.calls.size(), 3u) << ::testing::PrintToString(fileCalls.calls);
    const std::string temporary = fileCalls.calls[0].substr(std::string("fdatasync ").size());
    EXPECT_TRUE(temporary.starts_with(".kept.")) << fileCalls.calls[0];
    EXPECT_EQ(fileCalls.calls[1], "rename " + temporary + " " + destination);
    EXPECT_EQ(fileCalls.calls[2], "fsync " + out.string());
}

// A write past the file-size limit (ulimit -f) fails like a full disk: the caller goes on with the
// destination returned, the database dropped, and no temporary file left. The limit's signal would
// end the process by default.
TEST_F(ResourceFilesTest, WritePastTheFileSizeLimitFailsQuietly) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"large", Noise(3 << 20)}}}});
    WriteAll(out / "old", "previous content");
    const auto before = Snapshot(out);
    const std::string ended = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000 * 1024, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        for (const char* name : {"old", "new"}) {
            const QString path = QString::fromStdString((out / name).string());
            if (ExtractResourceFile("large", path) != path) return 3;
            if (CurrentLanguageDatabaseState() != LanguageDatabaseState::Absent) return 4;
        }
        return 0;
    });
    EXPECT_EQ(ended, "exit 0");
    EXPECT_EQ(Snapshot(out), before);
}

// A file with no write bit is read-only for every user, root included, and one marked immutable
// too: it keeps its bytes and mode, and the database is dropped as for any failed write.
TEST_F(ResourceFilesTest, ReadOnlyDestinationIsKeptForEveryUser) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}}}});
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        fs::perms mode;
        bool immutable;
        bool otherUser; // run as nobody, who has no right to override permissions
    };
    const Case cases[] = {
        {"mode 0444", fs::perms(0444), false, false},
        {"mode 0444, another user", fs::perms(0444), false, true},
        {"mode 0644 of another owner, another user", fs::perms(0644), false, true},
        {"immutable, mode 0644", fs::perms(0644), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && !root) {
            std::cout << "skipped: " << c.what << " (needs root to change user)\n";
            continue;
        }
        const fs::path destination = out / "kept";
        fs::remove(destination);
        WriteAll(destination, "previous content");
        fs::permissions(destination, c.mode);
        if (c.immutable) {
            const int fd = ::open(destination.c_str(), O_RDONLY);
            int flags = 0;
            const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                             (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            ::close(fd);
            if (!set) {
                std::cout << "skipped: " << c.what
                          << " (the file system or user cannot mark a file immutable)\n";
                continue;
            }
        }
        // The database readable and the folder open to anyone: only the file itself can refuse.
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(folder / "languages.mdb", fs::perms(0644));
        fs::permissions(out, fs::perms::all);
        const auto before = Snapshot(out);
        const std::string ended = InChild([&] {
            if (c.otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
            // A new file beside it is written: the user may read the database and write the folder.
            const fs::path fresh = out / "fresh";
            Extract("small", fresh);
            if (ReadAll(fresh) != "new" || !fs::remove(fresh)) return 3;
            const QString path = QString::fromStdString(destination.string());
            if (ExtractResourceFile("small", path) != path) return 4;
            return CurrentLanguageDatabaseState() == LanguageDatabaseState::Absent ? 0 : 5;
        });
        if (c.immutable) {
            const int fd = ::open(destination.c_str(), O_RDONLY);
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
        EXPECT_EQ(ended, "exit 0");
        EXPECT_EQ(Snapshot(out), before);
        EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all, c.mode);
    }
}

// A file system that cannot reserve room for a file (EOPNOTSUPP) or sync a folder (EINVAL) has no
// fault to report: the file is written all the same.
TEST_F(ResourceFilesTest, FileSystemsWithoutReservationOrFolderSyncStillGetTheFile) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}}}});
    struct Case {
        const char* what;
        int folderSyncError, fallocateError;
    };
    const Case cases[] = {
        {"folder cannot be synced", EINVAL, 0},
        {"no fallocate", 0, EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(out / "resource");
        fileCalls = {true, {}, {}, c.folderSyncError, c.fallocateError};
        Extract("small", out / "resource");
        fileCalls.listening = false;
        EXPECT_EQ(ReadAll(out / "resource"), "new");
        EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Open);
        EXPECT_EQ(Snapshot(out).size(), 1u);
        // The failing call was made, not passed by.
        const std::string made = c.folderSyncError ? "fsync " + out.string() : "fallocate";
        EXPECT_TRUE(std::any_of(fileCalls.calls.begin(), fileCalls.calls.end(), [&](const std::string& call) {
            return call.starts_with(made);
        })) << ::testing::PrintToString(fileCalls.calls);
    }
}

// A link stays a link: the file it points to is the one replaced, beside itself.
TEST_F(ResourceFilesTest, LinkedDestinationReplacesTheFileLinkedTo) {
    WriteDatabase({{u"ResourceFiles", {Name, French}, {{u"small", ToBytes("new")}}}});
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    WriteAll(elsewhere / "target", "previous content");
    fs::create_symlink(elsewhere / "target", out / "link");
    Extract("small", out / "link");
    EXPECT_TRUE(fs::is_symlink(out / "link"));
    EXPECT_EQ(ReadAll(elsewhere / "target"), "new");
    EXPECT_EQ(Snapshot(out).size(), 1u);
    EXPECT_EQ(Snapshot(elsewhere).size(), 1u);
}

} // namespace
