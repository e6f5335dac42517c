/*
 * Writes files so that a reader finds either the whole old file or the whole new one: bytes go to
 * a temporary file beside the target, are synced, and are then renamed over it. Each Replacement
 * owns one such temporary and lists its path in a fixed table, which the handler installed by
 * RemoveTemporaryFilesOnSignals empties by unlinking on SIGINT, SIGTERM or SIGHUP. FileChange
 * stages several Replacements; for more than one, it first writes a journal of temporary and
 * target pairs and then renames them, so RecoverFolder can finish an interrupted change and sweep
 * away leftover temporaries. WriterLock serialises writers with an exclusive flock on the folder,
 * and ResolveOutput, WriteWhole and ReadWhole also handle pipes, devices and "-".
 */
#include "base/FileReplacement.h"

#include "base/FileSizeLimit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <linux/fs.h>
#include <set>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Temporaries are named "." + target name + this mark + 8 lowercase hex digits, e.g. "data.csv"
// gives ".data.csv.orvane-0a1b2c3d"; IsTemporaryName recognises exactly this shape.
constexpr std::string_view TemporaryMark = ".orvane-";
// Bounds FollowLinks: a longer chain, or a loop, ends in ELOOP.
constexpr int MaxLinks = 40;

// The folder part of a path, with its closing '/'; empty for a bare name.
std::string FolderOf(const std::string& path) {
    // "a/b/c.txt" gives "a/b/" and "/x" gives "/"; NameOf takes the rest, "c.txt" and "x".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

// The temporary files being written, for the signal handler: fixed storage, since the handler may
// neither allocate nor lock. A slot is free (0), being filled (1) or holds a path (2).
struct TemporarySlot {
    // Register claims a slot by moving it from 0 to 1 with compare_exchange, so two threads never
    // share one, and publishes 2 only after the copy; the handler reads only slots in state 2 and
    // so never sees a half-copied path.
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
std::array<TemporarySlot, 16> temporaries;

TemporarySlot* Register(const std::string& path) {
    // A path too long for a slot goes unlisted; the null result is accepted by Unregister.
    if (path.size() >= PATH_MAX) return nullptr;
    for (TemporarySlot& slot : temporaries) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2);
        return &slot;
    }
    return nullptr; // more files at once than slots: the next writer removes what a signal leaves
}

void Unregister(TemporarySlot* slot) {
    if (slot) slot->state.store(0);
}

// Runs inside a signal handler, so it only unlinks and resets the action. It then restores the
// default action and raises the signal again, so the process still ends the way that signal ends
// it.
extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (TemporarySlot& slot : temporaries)
        if (slot.state.load() == 2) ::unlink(slot.path);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

std::string RandomSuffix() {
    std::uint32_t value = 0;
    // If getrandom fails, pid xor time is used instead; a clash only costs CreateBeside another
    // try on EEXIST.
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<std::uint32_t>(::getpid()) ^ static_cast<std::uint32_t>(::time(nullptr));
    char text[9];
    // %08x gives 8 lowercase hex digits, the very suffix IsTemporaryName requires.
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// A new file beside target, with the mode 0666 less the umask, as any new file.
int CreateBeside(const std::string& target, std::string& temporary) {
    // O_EXCL never reuses an existing name: only EEXIST draws a new name, up to 100 times; any
    // other failure returns -1 at once, with errno left as open set it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameBeside(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the file at target may be replaced; errno's value when not. A file with no write bit at
// all, or marked immutable or append-only, is read-only for everyone, root included, whose
// permission checks would pass; any other file is writable when the caller may write it.
int ReplaceRefusal(const std::string& target, const struct stat& status) {
    // E.g. mode 0444 gives EACCES even for root, whose faccessat would succeed.
    if ((status.st_mode & 0222) == 0) return EACCES;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        // If the flags cannot be read, or the file cannot be opened, this check is skipped and
        // only faccessat decides.
        const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) return EPERM;
    }
    // AT_EACCESS checks with the effective user and group, as the later open and rename will.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// The file at the end of path's chain of symbolic links, which need not exist.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < MaxLinks; ++depth) {
        struct stat status {};
        // A name that does not exist, or is not a link, ends the chain, so a missing final file is
        // allowed.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        // readlink writes no terminating NUL; the resize trims the string to the n bytes read.
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) throw FileError(path, "cannot write", errno);
        target.resize(static_cast<std::size_t>(n));
        // A relative link target is taken from the link's own folder: "dir/link" pointing to
        // "../f" gives "dir/../f".
        current = !target.empty() && target.front() == '/' ? target : FolderOf(current) + target;
    }
    throw FileError(path, "cannot write", ELOOP);
}

// Short writes continue from where they stopped and EINTR retries; a write returning 0 is reported
// as EIO, so the loop cannot spin.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(path, "cannot write", n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
}

// The journal stores absolute paths, so recovery works from any working directory; on failure the
// path is kept as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.string();
}

} // namespace

// The message reads "path: action: strerror text"; the path and errno stay available apart from
// it.
FileError::FileError(std::string path, const std::string& action, int error)
    : std::runtime_error(path + ": " + action + ": " + std::strerror(error)), path_(std::move(path)), error_(error) {}

OutputTarget ResolveOutput(const std::string& path) {
    // "-" stands for standard output. stat runs before FollowLinks so a /dev/fd/N pipe is kept by
    // the name given.
    if (path == "-") return {OutputTarget::Kind::Stream, path};
    // A stream is opened by the name given: a process substitution's /dev/fd/N names a pipe that
    // no path reaches.
    struct stat given {};
    if (::stat(path.c_str(), &given) == 0 && (S_ISFIFO(given.st_mode) || S_ISCHR(given.st_mode) || S_ISSOCK(given.st_mode)))
        return {OutputTarget::Kind::Stream, path};
    OutputTarget target;
    target.path = FollowLinks(path);
    struct stat status {};
    if (::stat(target.path.c_str(), &status) != 0) {
        if (errno != ENOENT) throw FileError(path, "cannot write", errno);
        // A missing target is allowed only when its folder exists and is a directory; errors name
        // the path as given, not the resolved one.
        const std::string folder = FolderOf(target.path);
        struct stat folderStatus {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0)
            throw FileError(path, "cannot write", errno);
        if (!S_ISDIR(folderStatus.st_mode)) throw FileError(path, "cannot write", ENOTDIR);
        target.kind = OutputTarget::Kind::New;
    } else if (S_ISREG(status.st_mode)) {
        target.kind = OutputTarget::Kind::Regular;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode)) {
        target.kind = OutputTarget::Kind::Stream;
    } else if (S_ISDIR(status.st_mode)) {
        throw FileError(path, "cannot write", EISDIR);
    } else {
        throw FileError(path, "cannot write", ENOTSUP); // a block device is never written as a file
    }
    return target;
}

// Links are followed first, so the rename replaces the file a link points to and leaves the link
// itself in place. An existing target must be a regular file that may be replaced; its permission
// bits are saved for Sync. A missing target (ENOENT) is fine.
Replacement::Replacement(const std::string& target) : target_(FollowLinks(target)) {
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) throw FileError(target, "cannot replace", S_ISDIR(old.st_mode) ? EISDIR : ENOTSUP);
        if (const int refusal = ReplaceRefusal(target_, old)) throw FileError(target, "cannot write", refusal);
        hadOld_ = true;
        oldMode_ = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw FileError(target, "cannot write", errno);
    }
    fd_ = CreateBeside(target_, temporary_);
    if (fd_ < 0) throw FileError(target, "cannot create a file beside it", errno);
    slot_ = Register(temporary_);
}

// If Sync was never reached the descriptor is still open; the temporary is removed unless it was
// renamed or handed over by Keep.
Replacement::~Replacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_ && !kept_) ::unlink(temporary_.c_str());
    Unregister(static_cast<TemporarySlot*>(slot_));
}

void Replacement::Reserve(std::size_t size) {
    const FileSizeLimitFailsWrites sizeLimit;
    // Preallocating makes a full disk fail here rather than midway through writing; file systems
    // without fallocate are tolerated, and size 0 skips the call.
    if (size != 0 && ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        throw FileError(target_, "cannot write", errno);
}

void Replacement::Write(std::string_view bytes) {
    const FileSizeLimitFailsWrites sizeLimit;
    WriteAll(fd_, bytes, target_);
}

void Replacement::Sync() {
    // The replacement takes over the old file's mode; a new file keeps 0666 less the umask from
    // CreateBeside.
    if (hadOld_ && ::fchmod(fd_, oldMode_) != 0) throw FileError(target_, "cannot write", errno);
    // The data must be on disk before the name points at it: a rename alone may reach the disk first
    // and leave an empty file where a good one stood.
    if (::fdatasync(fd_) != 0) throw FileError(target_, "cannot write", errno);
    const int fd = fd_;
    // Cleared before close, so the destructor never closes it again, even when close fails.
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(target_, "cannot write", errno);
}

// From now on the temporary outlives this object, and its slot is freed so a signal no longer
// deletes a file that a journal depends on.
void Replacement::Keep() {
    kept_ = true;
    Unregister(static_cast<TemporarySlot*>(slot_));
    slot_ = nullptr;
}

void Replacement::Rename() {
    // If rename throws, renamed_ stays false and the destructor unlinks the temporary.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw FileError(target_, "cannot replace", errno);
    renamed_ = true;
    Unregister(static_cast<TemporarySlot*>(slot_));
    slot_ = nullptr;
    // Syncing the folder makes the new name itself durable.
    SyncFolder(FolderOf(target_));
}

void WriteWhole(const std::string& path, std::string_view bytes) {
    const OutputTarget target = ResolveOutput(path);
    // Regular and new files go through a Replacement; streams are written in place, since renaming
    // over them is not possible.
    if (target.kind != OutputTarget::Kind::Stream) {
        Replacement file(target.path);
        file.Reserve(bytes.size());
        file.Write(bytes);
        file.Commit();
        return;
    }
    const FileSizeLimitFailsWrites sizeLimit;
    if (target.path == "-") {
        WriteAll(STDOUT_FILENO, bytes, "standard output");
        return;
    }
    // No O_CREAT or O_TRUNC: the stream already exists.
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FileError(path, "cannot write", errno);
    try {
        WriteAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw FileError(path, "cannot write", errno);
}

std::string ReadWhole(const std::string& path) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        // Opened without waiting for a writer: a FIFO that no one writes to reads as empty.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw FileError(path, "cannot read", errno);
    }
    const auto close = [&] {
        if (fd != STDIN_FILENO) ::close(fd);
    };
    struct stat status {};
    // Directories and block devices are refused; for standard input only fstat can fail.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || S_ISBLK(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : S_ISBLK(status.st_mode) ? ENOTSUP : errno;
        close();
        throw FileError(path, "cannot read", error);
    }
    // O_NONBLOCK was needed only to open the file; clearing it makes the reads below wait for data
    // as usual.
    if (fd != STDIN_FILENO) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string data;
    // The size of a regular file lets the string be allocated once; for other kinds st_size is
    // ignored.
    if (S_ISREG(status.st_mode)) data.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close();
            throw FileError(path == "-" ? "standard input" : path, "cannot read", error);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    close();
    return data;
}

// An empty folder name means the current directory.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileError(folder, "cannot open the folder", errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // File systems that cannot sync a folder say EINVAL; they have nothing more to write.
    if (synced != 0 && error != EINVAL) throw FileError(folder, "cannot sync the folder", error);
}

bool IsTemporaryName(std::string_view name) {
    constexpr std::size_t Suffix = 8;
    // At least 18 characters: the leading dot, one character of name, the 8-character mark and the
    // 8-digit suffix, so ".orvane-0123abcd" alone is refused.
    if (name.size() < 1 + 1 + TemporaryMark.size() + Suffix || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - Suffix);
    if (!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) &&
                                                                   !std::isupper(static_cast<unsigned char>(c)); }))
        return false;
    return name.substr(name.size() - Suffix - TemporaryMark.size(), TemporaryMark.size()) == TemporaryMark;
}

FileChange::FileChange(std::string folder) : folder_(std::move(folder)) {
    // The '/' is added so that folder_ + name joins the parts; an empty folder stays empty and
    // means the current directory.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

// The bytes are written and synced now, but the rename waits for Commit; holding the Replacement
// means its destructor removes the temporary if Commit never runs.
void FileChange::Replace(const std::string& name, std::string_view bytes) {
    auto file = std::make_unique<Replacement>(folder_ + name);
    file->Reserve(bytes.size());
    file->Write(bytes);
    file->Sync();
    staged_.push_back(std::move(file));
}

void FileChange::Commit() {
    if (staged_.empty()) return;
    // A single rename is atomic by itself and needs no journal.
    if (staged_.size() == 1) {
        staged_.front()->Rename();
        staged_.clear();
        return;
    }
    // The journal is "orvane-change 1" and then a temporary and its target for each file, every
    // part ending in NUL.
    std::string journal = "orvane-change 1";
    journal += '\0';
    std::set<std::string> folders;
    for (const auto& file : staged_) {
        journal += Absolute(file->TemporaryPath()) + '\0' + Absolute(file->Target()) + '\0';
        folders.insert(FolderOf(file->Target()));
    }
    {
        // The journal is itself written as a Replacement, so it appears whole and durable before
        // the first target is renamed.
        Replacement record(folder_ + std::string(ChangeJournalName));
        record.Write(journal);
        record.Commit();
    }
    // From here on every file is new, now or after the next writer's RecoverFolder.
    for (const auto& file : staged_)
        file->Keep();
    // After Keep, a failed rename leaves the remaining temporaries on disk for RecoverFolder
    // rather than having them unlinked.
    for (const auto& file : staged_)
        if (::rename(file->TemporaryPath().c_str(), file->Target().c_str()) != 0)
            throw FileError(file->Target(), "cannot replace (the next command that writes here finishes the change)",
                            errno);
    for (const std::string& folder : folders)
        SyncFolder(folder);
    const std::string journalPath = folder_ + std::string(ChangeJournalName);
    // The journal goes only after every rename and folder sync, so a crash before this point is
    // finished by recovery.
    if (::unlink(journalPath.c_str()) != 0) throw FileError(journalPath, "cannot remove", errno);
    SyncFolder(folder_);
    staged_.clear();
}

std::string TemporaryNameBeside(const std::string& target) {
    return FolderOf(target) + '.' + NameOf(target) + std::string(TemporaryMark) + RandomSuffix();
}

FolderRecovery RecoverFolder(const std::string& folderName) {
    FolderRecovery recovery;
    std::string folder = folderName;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string journalPath = folder + std::string(ChangeJournalName);
    struct stat status {};
    // lstat accepts only a regular file, so a link named like the journal is never followed.
    if (::lstat(journalPath.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        const std::string journal = ReadWhole(journalPath);
        std::vector<std::string> parts;
        for (std::size_t start = 0; start < journal.size();) {
            const std::size_t end = journal.find('\0', start);
            // Text after the last NUL is ignored, just as ReadWhole returned it.
            if (end == std::string::npos) break;
            parts.push_back(journal.substr(start, end - start));
            start = end + 1;
        }
        // The header plus pairs gives an odd count: one staged pair makes 3 parts.
        if (parts.empty() || parts.front() != "orvane-change 1" || parts.size() % 2 != 1)
            throw FileError(journalPath, "cannot finish the interrupted change it records", EBADMSG);
        std::set<std::string> folders;
        for (std::size_t i = 1; i < parts.size(); i += 2) {
            const std::string& temporary = parts[i];
            const std::string& target = parts[i + 1];
            // Only names of temporary form are renamed, so a journal naming any other file is
            // refused.
            if (!IsTemporaryName(NameOf(temporary)))
                throw FileError(journalPath, "cannot finish the interrupted change it records", EBADMSG);
            // A missing temporary means that rename had already happened; its target is still
            // reported as finished.
            if (::lstat(temporary.c_str(), &status) == 0) {
                if (::rename(temporary.c_str(), target.c_str()) != 0) throw FileError(target, "cannot replace", errno);
                folders.insert(FolderOf(target));
            }
            recovery.finished.push_back(NameOf(target));
        }
        for (const std::string& f : folders)
            SyncFolder(f);
        if (::unlink(journalPath.c_str()) != 0) throw FileError(journalPath, "cannot remove", errno);
        SyncFolder(folder);
    }
    // Removes every temporary-shaped entry in the folder, including ones left behind by a signal
    // or a crash; sorting keeps the list of removed names stable.
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::error_code ec;
            if (fs::remove_all(folder + name, ec) > 0 && !ec) recovery.removed.push_back(name);
        }
    }
    return recovery;
}

WriterLock::WriterLock(const std::string& folder, const std::function<void()>& waiting) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw FileError(folder, "cannot open the folder", errno);
    // A free lock is taken at once; only a lock held elsewhere calls waiting, before blocking and
    // retrying on EINTR.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        if (waiting) waiting();
        for (;;) {
            if (::flock(fd_, LOCK_EX) == 0) return;
            if (errno != EINTR) break;
        }
    }
    const int error = errno;
    ::close(fd_);
    throw FileError(folder, "cannot lock the folder", error);
}

WriterLock::~WriterLock() {
    ::close(fd_); // releases the lock
}

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    // Only these three signals get the handler; other signals keep their previous actions.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by whoever started us stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}
