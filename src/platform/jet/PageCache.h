#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <unordered_map>

namespace jet::detail {

// libmdb reads each page with three system calls (a seek to the end for the file's size, a seek and
// a read). Where system calls are slow, as on virtual machines, they cost more than all else a
// lookup does, so its handles read through this stream instead: the file in chunks of one call
// each, the most recently used of them kept.
class PageCache {
public:
    // Takes fd, closed with the cache; size is the file's size when it was opened.
    PageCache(int fd, off_t size) : fd_(fd), size_(size) {}
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Past the size the file had when it was opened there is nothing, as libmdb itself sees it.
    ssize_t Read(char* buffer, std::size_t size);

    // The page of pageSize bytes at index, straight from the chunk holding it; null when the file
    // does not hold the whole page or cannot be read. Valid until the next read.
    const char* Page(std::uint32_t index, std::size_t pageSize);

    int Seek(off64_t* offset, int whence);

private:
    static constexpr off_t ChunkSize = 64 << 10;
    static constexpr std::size_t KeptChunks = 128; // 8 MiB

    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::uint64_t used = 0;
    };

    const Chunk* Load(off_t index);

    int fd_;
    off_t size_;
    off_t position_ = 0;
    std::uint64_t uses_ = 0;
    std::unordered_map<off_t, Chunk> chunks_;
};

// Gives a libmdb handle's stream (its f->stream) one that reads through a PageCache, which the
// caller keeps until the stream is closed; keeps the stream as it is (and returns null) when that
// cannot be set up.
std::unique_ptr<PageCache> ReadThroughPageCache(std::FILE*& stream, off_t size);

} // namespace jet::detail
