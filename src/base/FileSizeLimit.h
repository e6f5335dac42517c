#pragma once

#include <csignal>

// Writing past the file-size limit (ulimit -f, RLIMIT_FSIZE) raises SIGXFSZ, whose default action
// ends the process. Our writers treat such a write as what it is, a write that failed with EFBIG:
// the file is dropped and the caller told, like a full disk.

// For a program: SIGXFSZ is ignored for good, so every write past the limit fails with EFBIG. Called
// first thing in main; children started later inherit it.
void IgnoreFileSizeSignal();

// For a writer inside a library whose caller keeps the default action: while an object lives, the
// calling thread holds SIGXFSZ back, so a write past the limit fails with EFBIG; a signal raised
// meanwhile is taken off the thread when the object ends, and the thread's mask is put back. A signal
// that was already waiting when the object began is left waiting.
class FileSizeLimitFailsWrites {
public:
    FileSizeLimitFailsWrites();
    FileSizeLimitFailsWrites(const FileSizeLimitFailsWrites&) = delete;
    FileSizeLimitFailsWrites& operator=(const FileSizeLimitFailsWrites&) = delete;
    ~FileSizeLimitFailsWrites();

private:
    sigset_t previous_;
    bool wasPending_ = false;
};
