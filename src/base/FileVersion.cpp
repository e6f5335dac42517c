/*
 * Turns stat results into file versions, judges them against the real-time clock, and opens
 * regular files to read them whole. CurrentVersion stats a path; RegularFile opens first and then
 * fstats the same descriptor, so its version belongs to the bytes ReadAll returns. Failures are
 * errno values or NotARegularFile, which FileErrorReason turns into text.
 */
#include "base/FileVersion.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    // For example, tv_sec 3 and tv_nsec 5 give 3000000005.
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileVersion VersionOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, Nanoseconds(status.st_mtim),
            Nanoseconds(status.st_ctim)};
}

std::int64_t FileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// With takenAt at 10 s, both times must lie below 8 s: Modified 7.9 s with Changed 8.1 s is not
// settled.
bool Settled(const FileVersion& version, std::int64_t takenAt) {
    // A time ahead of the clock (set by hand, or a file server's) is no older than the step either.
    return std::max(version.Modified, version.Changed) < takenAt - FileTimeStep;
}

std::string FileErrorReason(int error) {
    return error == NotARegularFile ? std::string("not a regular file") : std::string(std::strerror(error));
}

std::optional<FileVersion> CurrentVersion(const std::string& path, int* error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        *error = errno;
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = S_ISDIR(status.st_mode) ? EISDIR : NotARegularFile;
        return std::nullopt;
    }
    return VersionOf(status);
}

RegularFile::RegularFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat status {};
    // fstat on the open descriptor, not stat on the path, so the check covers the file that was
    // opened even if the path is replaced meanwhile.
    const int statError = ::fstat(fd_, &status) != 0 ? errno : 0;
    if (statError != 0 || !S_ISREG(status.st_mode)) {
        // the system's reason when there is one
        error_ = statError != 0 ? statError : S_ISDIR(status.st_mode) ? EISDIR : NotARegularFile;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    version_ = VersionOf(status);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> RegularFile::ReadAll(std::size_t limit) {
    if (fd_ < 0) return std::nullopt;
    if (version_.Size < 0 || static_cast<std::size_t>(version_.Size) > limit) {
        error_ = EFBIG;
        return std::nullopt;
    }
    // The buffer is sized from the version taken at open, so bytes added to the file later are not
    // read.
    std::string bytes(static_cast<std::size_t>(version_.Size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd_, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return std::nullopt;
        }
        // End of file before the expected size means the file was shortened; the resize below
        // keeps only what arrived.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}
