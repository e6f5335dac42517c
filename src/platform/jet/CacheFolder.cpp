/*
 * Finds the per-user cache folder and puts files there by writing a temporary file beside each one
 * and renaming it over the target.
 */
#include "platform/jet/CacheFolder.h"

#include "settings/FileSizeLimit.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace jet::detail {

std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute XDG_CACHE_HOME counts. Otherwise HOME/.cache is used: a HOME of /home/u
    // gives /home/u/.cache/orvane. With no absolute HOME, the result is empty.
    std::string dir = cache && *cache == '/' ? std::string(cache) : std::string();
    if (dir.empty()) {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') return {};
        dir = std::string(home) + "/.cache";
    }
    return dir + "/orvane";
}

bool WriteKeptFile(const std::string& file, std::initializer_list<std::string_view> parts) {
    // A kept file past the file-size limit is not kept; the reading goes on without it.
    const FileSizeLimitFailsWrites sizeLimit;
    std::error_code ec;
    // Errors are ignored here; a missing folder makes mkostemp fail below.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::string temp = file + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = true;
    for (const std::string_view bytes : parts) {
        std::size_t done = 0;
        while (written && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as a failure so that the loop cannot spin. After a
            // failure, the remaining parts are skipped.
            written = n > 0;
            if (written) done += static_cast<std::size_t>(n);
        }
    }
    // Some file systems report a full disk or quota only on close.
    written = ::close(fd) == 0 && written;
    // A rename within one folder replaces the target in one step.
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace jet::detail
