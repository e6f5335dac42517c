/*
 * Serves libmdb's stdio reads from 64 KiB chunks read with pread, keeping up to 128 and evicting
 * the least recently used. ReadThroughPageCache swaps a handle's FILE for a fopencookie stream
 * whose read and seek callbacks drive Read and Seek, which share one position; Page hands out a
 * pointer into a chunk without moving that position.
 */
#include "platform/jet/PageCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace jet::detail {

PageCache::~PageCache() {
    ::close(fd_);
}

// A read may span chunks: 20 bytes at 65530 take 6 from chunk 0 and 14 from chunk 1. A failed load
// returns the bytes already copied, or -1 if none were.
ssize_t PageCache::Read(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size && position_ < size_) {
        const off_t index = position_ / ChunkSize;
        const Chunk* chunk = Load(index);
        if (!chunk) return done > 0 ? static_cast<ssize_t>(done) : -1;
        const auto offset = static_cast<std::size_t>(position_ - index * ChunkSize);
        if (offset >= chunk->size) break; // the file has become shorter
        const std::size_t n = std::min(size - done, chunk->size - offset);
        std::memcpy(buffer + done, chunk->bytes.get() + offset, n);
        done += n;
        position_ += static_cast<off_t>(n);
    }
    return static_cast<ssize_t>(done);
}

const char* PageCache::Page(std::uint32_t index, std::size_t pageSize) {
    const off_t start = static_cast<off_t>(index) * static_cast<off_t>(pageSize);
    if (start + static_cast<off_t>(pageSize) > size_) return nullptr;
    // Pages of 2048 or 4096 bytes divide 64 KiB, so one never straddles chunks: page 20 of 4096
    // bytes starts at 81920, offset 16384 in chunk 1.
    const off_t chunkIndex = start / ChunkSize;
    const Chunk* chunk = Load(chunkIndex);
    const auto offset = static_cast<std::size_t>(start - chunkIndex * ChunkSize);
    if (!chunk || offset + pageSize > chunk->size) return nullptr;
    return chunk->bytes.get() + offset;
}

int PageCache::Seek(off64_t* offset, int whence) {
    // SEEK_END counts from the size at open; a negative result is refused, while a position past
    // the end is allowed and later reads there give 0.
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    if (*offset < -base) {
        errno = EINVAL;
        return -1;
    }
    position_ = base + *offset;
    *offset = position_;
    return 0;
}

const PageCache::Chunk* PageCache::Load(off_t index) {
    if (auto it = chunks_.find(index); it != chunks_.end()) {
        it->second.used = ++uses_;
        return &it->second;
    }
    std::unique_ptr<char[]> bytes;
    if (chunks_.size() < KeptChunks) {
        bytes.reset(new char[ChunkSize]);
    } else {
        // The least recently used chunk makes room, and lends its buffer.
        const auto oldest =
            std::min_element(chunks_.begin(), chunks_.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        // Reusing the evicted buffer caps allocations at KeptChunks; a pointer that Page gave into
        // that chunk dies here.
        bytes = std::move(oldest->second.bytes);
        chunks_.erase(oldest);
    }
    // The last chunk is short: for a 100000-byte file, chunk 1 wants 34464 bytes.
    const auto wanted = static_cast<std::size_t>(std::min(ChunkSize, size_ - index * ChunkSize));
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n =
            ::pread(fd_, bytes.get() + got, wanted - got, index * ChunkSize + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    Chunk& chunk = chunks_[index];
    chunk.bytes = std::move(bytes);
    chunk.size = got;
    chunk.used = ++uses_;
    return &chunk;
}

std::unique_ptr<PageCache> ReadThroughPageCache(std::FILE*& stream, off_t size) {
    // A duplicate descriptor survives the fclose of the original stream below, and the cache owns
    // it.
    const int fd = ::fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto cache = std::make_unique<PageCache>(fd, size);
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buffer, size_t n) { return static_cast<PageCache*>(c)->Read(buffer, n); };
    io.seek = [](void* c, off64_t* offset, int whence) {
        return static_cast<PageCache*>(c)->Seek(offset, whence);
    };
    io.close = [](void*) { return 0; };
    FILE* replacement = ::fopencookie(cache.get(), "r", io);
    if (!replacement) return nullptr;
    std::fclose(stream);
    stream = replacement;
    return cache;
}

} // namespace jet::detail
