#include "platform/jet/FileCheck.h"

#include "platform/ado/DatabaseError.h"
#include "platform/jet/Libmdb.h"
#include "platform/jet/PageCache.h"
#include "platform/jet/SoundFiles.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace jet::detail {
namespace {

// Set in the environment of the child process that checks a file; see CheckFileAndExit.
constexpr char CheckVariable[] = "ORVANE_JET_CHECK_FILE";

// Reads what libmdb reads of a file: catalog, table definitions, usage maps and every row. Runs in
// a child process; libmdb does the same again in-process only once this has passed.
int CheckWithLibmdb(const char* path) {
    MdbHandle* mdb = mdb_open(path, MDB_NOFLAGS);
    if (!mdb) return 2;
    struct stat st {};
    std::unique_ptr<PageCache> cache;
    if (::fstat(fileno(mdb->f->stream), &st) == 0) cache = ReadThroughPageCache(mdb->f->stream, st.st_size);
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog) return 3;
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE) continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table) continue;
        if (mdb_read_columns(table)) {
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) {
            }
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return 0;
}

// The check runs in a fresh process started from this very executable, before anything else of
// the program runs: a forked copy of a running GUI program could deadlock on a lock some other
// thread held at the fork. It lives in the file that starts the check, so that every program able
// to start one links it.
__attribute__((constructor)) void CheckFileAndExit() {
    const char* path = std::getenv(CheckVariable);
    if (!path) return;
    _exit(CheckWithLibmdb(path));
}

CheckResult CheckInChildProcess(const std::string& path, off_t size) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.starts_with(CheckVariable) || v.starts_with("MDBOPTS=")) continue;
        variables.emplace_back(v);
    }
    variables.push_back(std::string(CheckVariable) + "=" + path);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    // The program's own file by name: under a tool that runs programs in itself (valgrind),
    // /proc/self/exe would start the tool, while reading the link gives the program.
    std::string exe = "/proc/self/exe";
    char target[4096];
    const ssize_t length = ::readlink(exe.c_str(), target, sizeof target);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
        const std::string named(target, static_cast<std::size_t>(length));
        if (::access(named.c_str(), X_OK) == 0) exe = named;
    }
    char* argv[] = {exe.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // libmdb reports damage on stderr; the program reports it its own way.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw ado::DatabaseError(
            QStringLiteral("cannot check %1: %2")
                .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(spawned))));

    // A sound file is read at tens of megabytes a second; one that takes far longer makes libmdb
    // loop.
    const auto limit = std::chrono::seconds(10 + size / (8 << 20));
    const auto start = std::chrono::steady_clock::now();
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CheckResult::Sound : CheckResult::Damaged;
        if (done < 0 && errno != EINTR) return CheckResult::Damaged;
        if (std::chrono::steady_clock::now() - start > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return CheckResult::Damaged;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

} // namespace

// What is remembered across runs only saves the check: whatever goes wrong with it, the file is
// checked.
CheckResult CheckOnce(const std::string& path, const FileVersion& version) {
    static std::map<std::string, CheckResult> known;
    const std::string line = VersionLine(path, version);
    if (auto it = known.find(line); it != known.end()) return it->second;
    bool remembered = false;
    try {
        remembered = RememberedSound(line);
    } catch (...) {
    }
    const CheckResult result = remembered ? CheckResult::Sound : CheckInChildProcess(path, version.Size);
    if (result == CheckResult::Sound && !remembered) {
        try {
            RememberSound(line);
        } catch (...) {
        }
    }
    known.emplace(line, result);
    return result;
}

} // namespace jet::detail
