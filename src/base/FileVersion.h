#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct stat;

// What tells one version of a file from another: a replaced file has another device or inode, a
// rewritten one another size or time. The change time moves with every change, even one that sets
// the modification time back, and no one can set it. It moves in the file system's steps, though,
// and a write sets it before its bytes land: two contents can share a version while its times are
// recent (see Settled).
struct FileVersion {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::int64_t Modified = 0; // ns
    std::int64_t Changed = 0;  // ns

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version stat reports.
FileVersion VersionOf(const struct stat& status);

// The real-time clock, which file times are taken from, in ns.
std::int64_t FileClockNow();

// How long a file's times may stay as they are while its bytes change: the coarsest step a file
// system keeps them in (FAT's two seconds), which also covers a write whose bytes land after the
// times it set.
inline constexpr std::int64_t FileTimeStep = 2'000'000'000; // ns

// Whether a version taken at `takenAt` (FileClockNow() before the stat) tells every later change:
// its times lie more than FileTimeStep before that moment, so any write after it gives the file
// newer ones. What was read of a version that is not settled may be out of date even while the
// version stays the same, and is to be read again.
bool Settled(const FileVersion& version, std::int64_t takenAt);

// The error for what is there but is neither a regular file nor a folder: a FIFO, a device, a
// socket. No errno has that meaning; FileErrorReason gives its text.
inline constexpr int NotARegularFile = -1;

// The system's reason for errno's value error, or "not a regular file" for NotARegularFile.
std::string FileErrorReason(int error);

// The version of the regular file at path, a link counting when its target is one. nullopt, with
// errno's value in *error, when there is none: ENOENT and ENOTDIR for no file, EISDIR for a folder,
// NotARegularFile for a FIFO, a device or anything else that is not a regular file.
std::optional<FileVersion> CurrentVersion(const std::string& path, int* error);

// An open descriptor of a regular file, closed with the object.
class RegularFile {
public:
    // Opens read-only without waiting: a FIFO or a device put where a file should be cannot hold
    // the caller up, and is not a regular file. Whether it opened is told by IsOpen; Error gives
    // errno's value (EISDIR for a folder, NotARegularFile for anything else but a regular file).
    explicit RegularFile(const std::string& path);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    int Error() const { return error_; }
    // The version of the file as it was opened; meaningful only when open.
    const FileVersion& Version() const { return version_; }

    // The rest of the file, up to limit bytes; nullopt when it is larger than limit or a read fails
    // (errno's value in Error). A file shortened while it is read gives what was there.
    std::optional<std::string> ReadAll(std::size_t limit);

private:
    int fd_ = -1;
    int error_ = 0;
    FileVersion version_;
};
