// Arbitrary bytes as a whole database file, read by our reader and by libmdb: every table, every
// cell. Our reader runs in this process and may only refuse, with a DatabaseError; where both read
// a table, they must give the same cells. libmdb trusts what it reads and may crash or hang on
// such bytes, which is its own fault: it runs in a child process, which also compares, and a
// child that does not come back with a verdict counts for nothing.
#include "support/WholeFile.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child found: "" when both agree (or one refused), the difference otherwise.
std::string CompareInChild(const std::uint8_t* data, std::size_t size) {
    int verdict[2];
    if (::pipe(verdict) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(verdict[0]);
        ::close(verdict[1]);
        return {};
    }
    if (pid == 0) {
        ::close(verdict[0]);
        // A crash of libmdb ends this copy of the fuzzer as a crash would end any program, not
        // through the fuzzer's own handlers, which would take it for a crash of the input.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (const int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM})
            ::sigaction(s, &plain, nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::alarm(10);
        // The bytes as a file that exists nowhere but in memory.
        const int fd = ::memfd_create("orvane-reader-fuzz", 0);
        std::size_t done = 0;
        while (fd >= 0 && done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const auto libmdb = wholefile::ReadWithLibmdb(path);
        const auto ours = wholefile::ReadWithReader(std::span(data, size));
        const auto difference = wholefile::Difference(ours, libmdb, true);
        const std::string text = difference ? "differ: " + *difference : "same";
        if (::write(verdict[1], text.data(), text.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(verdict[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(verdict[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(verdict[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {}; // libmdb crashed or hung
    return text.starts_with("differ: ") ? text.substr(8) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Our reader in this process, under the sanitizers: it refuses or reads.
    const auto ours = wholefile::ReadWithReader(std::span(data, size));
    // A refusal is always an answer; only what our reader reads is held against libmdb.
    if (ours.refused) return 0;
    const std::string difference = CompareInChild(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "our reader and libmdb differ: %s\n", difference.c_str());
        throw std::logic_error("our reader and libmdb read the file differently");
    }
    return 0;
}
