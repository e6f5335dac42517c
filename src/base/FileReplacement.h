#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// How our tools write files, in one place: a file is replaced whole or not at all, a failed sync is
// a failed write, several files change together or not at all, one writer works on a folder at a
// time, and a temporary file never outlives its writer by more than the next run.
//
// Every temporary file is created beside the file it replaces, named ".NAME.orvane-XXXXXXXX" (eight
// hexadecimal digits), so that the next writer in that folder recognises the leftovers of a run that
// was killed and removes them.

// A failed file operation. what() reads "PATH: cannot write: No space left on device".
class FileError : public std::runtime_error {
public:
    FileError(std::string path, const std::string& action, int error);

    const std::string& Path() const { return path_; }
    int Error() const { return error_; }

private:
    std::string path_;
    int error_;
};

// What lies at a path that a command is to write.
struct OutputTarget {
    enum class Kind {
        New,     // nothing yet: a new regular file goes there
        Regular, // a regular file, replaced whole
        Stream,  // standard output ("-"), a FIFO, a character device or a socket: written into
    };
    Kind kind = Kind::New;
    std::string path; // symbolic links followed: the file that is replaced, or the stream
};

// Follows symbolic links (a link stays a link; the file it names is replaced) and tells what the
// bytes go into. "-" is standard output. Throws FileError for a directory, a block device, a loop of
// links, or a path whose folder is missing.
OutputTarget ResolveOutput(const std::string& path);

// A new version of a regular file, written beside it and renamed over it when complete.
class Replacement {
public:
    // Creates the temporary file beside target (symbolic links followed). Throws FileError when
    // target is not a regular file, is read-only for everyone (no write bit, immutable or
    // append-only), or the folder cannot take a new file.
    explicit Replacement(const std::string& target);
    ~Replacement(); // removes the temporary file unless it was renamed
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Room for size bytes at once, where the file system can; a disk without the room fails here.
    void Reserve(std::size_t size);
    void Write(std::string_view bytes);
    // Takes the old file's permissions, syncs the data to disk and closes the file; checked.
    void Sync();
    // Renames the synced file over the target and syncs the folder.
    void Rename();
    void Commit() {
        Sync();
        Rename();
    }
    // Leaves the synced temporary file where it is when this object ends, or on a signal: a journal
    // names it.
    void Keep();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool hadOld_ = false;
    unsigned oldMode_ = 0;
    bool renamed_ = false;
    bool kept_ = false;
    void* slot_ = nullptr; // where the signal handler finds the temporary file
};

// Writes bytes as the whole new content of path: a regular file is replaced whole (Replacement), a
// stream is written into. Throws FileError.
void WriteWhole(const std::string& path, std::string_view bytes);

// Reads a whole input once, as a stream where it is one: "-" is standard input, a FIFO or a
// process substitution is read to its end, a regular file as it is. Throws FileError for a
// directory or a device that is not a character device.
std::string ReadWhole(const std::string& path);

// Syncs a folder's entries to disk, so that names renamed in it survive a crash. Throws FileError.
void SyncFolder(const std::string& folder);

// Whether a file name is one of our temporary files (".NAME.orvane-XXXXXXXX").
bool IsTemporaryName(std::string_view name);

// A path beside target under a temporary name of ours, for a caller that creates it itself (a
// folder built whole, then renamed into place); the next writer of the folder removes it should the
// caller be killed.
std::string TemporaryNameBeside(const std::string& target);

// Several files of one folder replaced together: after a failure or a kill at any point, either
// every file is old or every file is new, once RecoverFolder has run.
//
// Commit writes a journal, ".orvane-change", naming each synced temporary file and the file it
// replaces, then renames them, then removes the journal. A journal found by the next writer means
// the renames had begun: they are finished. Temporary files without a journal are the leftovers of
// a change that had not begun: they are removed.
class FileChange {
public:
    explicit FileChange(std::string folder);

    // Stages the new content of name (a file of the folder). Throws FileError; nothing of the
    // folder has changed then.
    void Replace(const std::string& name, std::string_view bytes);
    // Puts every staged file in place. Throws FileError before the first rename when the journal
    // cannot be written (every file stays old); a failure after it leaves the journal for the next
    // writer to finish.
    void Commit();
    bool Empty() const { return staged_.empty(); }

private:
    std::string folder_;
    std::vector<std::unique_ptr<Replacement>> staged_;
};

inline constexpr std::string_view ChangeJournalName = ".orvane-change";

// What RecoverFolder did: files an interrupted change put in place, and leftovers removed.
struct FolderRecovery {
    std::vector<std::string> finished; // names of the files the interrupted change replaced
    std::vector<std::string> removed;  // names of the temporary files removed
};

// Finishes a change that a killed writer left halfway and removes every other temporary file (or
// folder) of ours in folder. Call it holding the folder's WriterLock, before reading anything in it.
FolderRecovery RecoverFolder(const std::string& folder);

// The one writer of a folder: held from construction to destruction (an flock on the folder
// itself, so no lock file is left behind, and a killed holder releases it). A second writer waits
// for the first; waiting is called once before it starts to wait.
class WriterLock {
public:
    explicit WriterLock(const std::string& folder, const std::function<void()>& waiting = {});
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int fd_ = -1;
};

// SIGINT, SIGTERM and SIGHUP remove the temporary files being written, then end the process as the
// signal would have. Installed once, in main.
void RemoveTemporaryFilesOnSignals();
