/*
 * Saves a large table's scanned row places and its text and integer indexes to a cache file, and
 * reads them back so the table need not be scanned again. Packer lays the values out one after
 * another in the host's byte order, and Unpacker reads them back in the same order, failing as a
 * whole on any read past the end. RememberTable writes the magic, a checksum and the body, then
 * trims the folder to its newest files. RecallTable replaces the table's rows and indexes only
 * when every check on the kept file holds; otherwise the table is left as it was.
 */
#include "platform/jet/TableMemory.h"

#include "platform/jet/CacheFolder.h"
#include "platform/jet/Table.h"
#include "settings/FileVersion.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace jet::detail {
namespace {

// What was remembered counts only when the format, the Qt version (which folds the text keys), the
// file version and the table all match and its checksum holds; otherwise the table is read anew.
constexpr std::size_t RememberedRows = 4096;
// To be changed whenever the rows a scan finds or the keys an index holds would change.
constexpr char TableMemoryMagic[8] = {'O', 'R', 'V', 'T', 'A', 'B', '1', '\n'};

// FNV-1a, eight bytes a step: a checksum against damage, not against intent.
std::uint64_t Fnv1a(const char* data, std::size_t size) {
    // Starts from the 64-bit FNV offset basis and multiplies by the 64-bit FNV prime, taking a
    // whole native-order word each step, so the sum depends on the host's byte order.
    std::uint64_t hash = 14695981039346656037ULL;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ULL;
    }
    // The tail shorter than a word goes a byte at a time: for 13 bytes, bytes 0 to 7 form one word
    // and bytes 8 to 12 follow singly.
    for (; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ULL;
    return hash;
}

// Tables whose names differ only in case share one file. A clash of hashes is harmless, because
// the body repeats the version and the name and the read checks both.
std::string TableMemoryFile(const std::string& version, const QString& table) {
    const std::string folder = CacheFolder();
    if (folder.empty()) return {};
    const std::string key = version + '\n' + table.toCaseFolded().toStdString();
    // Sixteen hex digits and the terminator fit easily.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(key.data(), key.size())));
    return folder + "/tables/" + name;
}

class Packer {
public:
    template <typename T> void Put(T value) {
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutText(const std::string& text) {
        Put(static_cast<std::uint32_t>(text.size()));
        out_ += text;
    }
    // The length counts UTF-16 units, so twice as many bytes follow.
    void PutKey(const QString& key) {
        Put(static_cast<std::uint32_t>(key.size()));
        out_.append(reinterpret_cast<const char*>(key.utf16()), static_cast<std::size_t>(key.size()) * 2);
    }
    void PutOrdinals(const std::vector<std::uint32_t>& ordinals) {
        Put(static_cast<std::uint32_t>(ordinals.size()));
        out_.append(reinterpret_cast<const char*>(ordinals.data()), ordinals.size() * sizeof(std::uint32_t));
    }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// Reads what a Packer wrote; any read past the end fails the whole.
class Unpacker {
public:
    Unpacker(const char* data, std::size_t size) : p_(data), end_(data + size) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return p_ == end_; }

    // After a failed take this returns a zero value and Ok stays false, so callers can read on and
    // check once.
    template <typename T> T Get() {
        T value{};
        if (Take(sizeof value)) std::memcpy(&value, p_ - sizeof value, sizeof value);
        return value;
    }
    std::string GetText() {
        const auto size = Get<std::uint32_t>();
        return Take(size) ? std::string(p_ - size, size) : std::string();
    }
    QString GetKey() {
        const auto size = static_cast<std::size_t>(Get<std::uint32_t>()) * 2;
        if (!Take(size)) return {};
        QString key(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(key.data(), p_ - size, size);
        return key;
    }
    // Row ordinals, each below rows.
    std::vector<std::uint32_t> GetOrdinals(std::size_t rows) {
        // The count is tested against what is left before it is multiplied, so the product cannot
        // overflow: a count of 0xFFFFFFFF with 100 bytes left fails the first test.
        const auto count = static_cast<std::size_t>(Get<std::uint32_t>());
        std::vector<std::uint32_t> ordinals;
        if (count > Left() / sizeof(std::uint32_t) || !Take(count * sizeof(std::uint32_t))) {
            ok_ = false;
            return ordinals;
        }
        ordinals.resize(count);
        std::memcpy(ordinals.data(), p_ - count * sizeof(std::uint32_t), count * sizeof(std::uint32_t));
        // Each ordinal must index the recalled rows.
        for (std::uint32_t o : ordinals)
            if (o >= rows) ok_ = false;
        return ordinals;
    }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }

private:
    bool Take(std::size_t size) {
        // Once failed, every later take fails too; the assignment yields false.
        if (!ok_ || size > Left()) return ok_ = false;
        p_ += size;
        return true;
    }

    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// Keeps the 64 most recently written files. Errors are ignored: an unopened folder gives no
// entries, and a failed time read sorts as the oldest.
void PruneTableMemory(const std::filesystem::path& folder) {
    constexpr std::size_t Kept = 64;
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        files.emplace_back(entry.last_write_time(ec), entry.path());
    if (files.size() <= Kept) return;
    // Pairs sort oldest first, so with 70 files the first 6 are removed.
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i + Kept < files.size(); ++i)
        std::filesystem::remove(files[i].second, ec);
}

// The order of these fields must match ReadTableMemory exactly, and changing it needs a new magic.
void WriteTableMemory(const std::string& version, const Table& table) {
    const std::string file = TableMemoryFile(version, table.name);
    if (file.empty()) return;
    Packer body;
    body.PutText(qVersion());
    body.PutText(version);
    body.PutText(table.name.toStdString());
    body.Put(static_cast<std::uint32_t>(table.columns.size()));
    body.Put(static_cast<std::uint32_t>(table.rows.size()));
    // The page and the row number go separately, 6 bytes a place, with no padding between them.
    for (const RowPlace& place : table.rows) {
        body.Put(place.page);
        body.Put(place.row);
    }
    body.Put(static_cast<std::uint32_t>(table.textIndexes.size()));
    for (const auto& [column, index] : table.textIndexes) {
        body.Put(static_cast<std::uint32_t>(column));
        body.Put(static_cast<std::uint32_t>(index.size()));
        for (const auto& [key, ordinals] : index) {
            body.PutKey(key);
            body.PutOrdinals(ordinals);
        }
    }
    body.Put(static_cast<std::uint32_t>(table.numberIndexes.size()));
    for (const auto& [column, index] : table.numberIndexes) {
        body.Put(static_cast<std::uint32_t>(column));
        body.Put(static_cast<std::uint32_t>(index.size()));
        for (const auto& [key, ordinals] : index) {
            body.Put(key);
            body.PutOrdinals(ordinals);
        }
    }
    // The checksum covers only the body; the magic and the checksum itself precede it.
    const std::uint64_t checksum = Fnv1a(body.Bytes().data(), body.Bytes().size());
    if (!WriteKeptFile(file, {std::string_view(TableMemoryMagic, sizeof TableMemoryMagic),
                              std::string_view(reinterpret_cast<const char*>(&checksum), sizeof checksum),
                              body.Bytes()}))
        return;
    // Trimming happens only after the write reports success.
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    PruneTableMemory(folder);
}

bool ReadTableMemory(const std::string& version, Table& table, std::size_t pages) {
    const std::string file = TableMemoryFile(version, table.name);
    if (file.empty()) return false;
    // Not blocked by a FIFO in its place: only a regular file is read.
    RegularFile kept(file);
    if (!kept.IsOpen()) return false;
    // Row places and keys take less room than the rows themselves: more is no memory of this file.
    const off_t keptSize = kept.Version().Size;
    // A file of zero size, or one larger than twice the database's page bytes plus 1 MiB, is not
    // read. For 100 pages the limit is 200 pages' bytes plus 1048576.
    const bool sized = keptSize > 0 && static_cast<std::size_t>(keptSize) <= 2 * pages * PageSize + (1 << 20);
    const auto size = static_cast<std::size_t>(sized ? keptSize : 0);
    // The buffer is mapped in whole at once: where page faults are slow, taking it in page by page
    // costs more than reading it.
    void* map = sized ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                      : MAP_FAILED;
    std::size_t got = 0;
    // Reads are retried after EINTR and stop at end of file or on error; a file that shrank leaves
    // got short of size.
    while (map != MAP_FAILED && got < size) {
        const ssize_t n = ::read(kept.Descriptor(), static_cast<char*>(map) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (map == MAP_FAILED) return false;
    // Releases the mapping on every return after this point.
    struct Unmap {
        void* p;
        std::size_t n;
        ~Unmap() { ::munmap(p, n); }
    } unmap{map, size};
    if (got != size) return false;
    const std::string_view bytes(static_cast<const char*>(map), size);
    constexpr std::size_t head = sizeof TableMemoryMagic + sizeof(std::uint64_t);
    if (bytes.size() < head ||
        bytes.compare(0, sizeof TableMemoryMagic,
                      std::string_view(TableMemoryMagic, sizeof TableMemoryMagic)) != 0)
        return false;
    std::uint64_t checksum = 0;
    std::memcpy(&checksum, bytes.data() + sizeof TableMemoryMagic, sizeof checksum);
    if (checksum != Fnv1a(bytes.data() + head, bytes.size() - head)) return false;

    Unpacker body(bytes.data() + head, bytes.size() - head);
    // The checks short-circuit. After a failed read the getters give empty values, which do not
    // match, so the file is rejected.
    if (body.GetText() != qVersion() || body.GetText() != version ||
        body.GetText() != table.name.toStdString() || body.Get<std::uint32_t>() != table.columns.size())
        return false;
    const auto rowCount = static_cast<std::size_t>(body.Get<std::uint32_t>());
    // Each place takes 6 bytes, so 600 bytes left allow at most 100 rows. This stops a damaged
    // count from allocating a huge vector.
    if (rowCount > body.Left() / (sizeof(std::uint32_t) + sizeof(std::uint16_t))) return false;
    std::vector<RowPlace> rows(rowCount);
    for (RowPlace& place : rows) {
        place.page = body.Get<std::uint32_t>();
        place.row = body.Get<std::uint16_t>();
        // Only the page number is bounded here; the row number is taken as stored.
        if (place.page >= pages) return false;
    }
    decltype(table.textIndexes) texts;
    // A damaged count cannot loop for long, since reads fail once the data runs out and Ok ends
    // the loop.
    for (auto n = body.Get<std::uint32_t>(); body.Ok() && n > 0; --n) {
        const auto column = static_cast<std::size_t>(body.Get<std::uint32_t>());
        // Text keys are accepted only for a column whose type IsTextType accepts.
        if (column >= table.columns.size() || !IsTextType(table.columns[column].type)) return false;
        auto& index = texts[column];
        for (auto keys = body.Get<std::uint32_t>(); body.Ok() && keys > 0; --keys) {
            QString key = body.GetKey();
            // A repeated key keeps its last list of ordinals.
            index[std::move(key)] = body.GetOrdinals(rowCount);
        }
    }
    decltype(table.numberIndexes) numbers;
    for (auto n = body.Get<std::uint32_t>(); body.Ok() && n > 0; --n) {
        const auto column = static_cast<std::size_t>(body.Get<std::uint32_t>());
        // Number keys are accepted only for a column whose type IsIntegerType accepts.
        if (column >= table.columns.size() || !IsIntegerType(table.columns[column].type)) return false;
        auto& index = numbers[column];
        for (auto keys = body.Get<std::uint32_t>(); body.Ok() && keys > 0; --keys) {
            const auto key = body.Get<std::int64_t>();
            index[key] = body.GetOrdinals(rowCount);
        }
    }
    // Trailing bytes reject the file as surely as missing ones do.
    if (!body.Ok() || !body.AtEnd()) return false;
    // The table is changed only here, after every check, so any earlier return leaves it as it
    // was.
    table.rows = std::move(rows);
    table.textIndexes = std::move(texts);
    table.numberIndexes = std::move(numbers);
    return true;
}

} // namespace

// Tables under 4096 rows are not kept. Any exception from writing is swallowed, since the cache is
// optional.
void RememberTable(const std::string& version, const Table& table) {
    if (table.rows.size() < RememberedRows) return;
    try {
        WriteTableMemory(version, table);
    } catch (...) {
    }
}

// False means the table is unchanged and must be read from the database; an exception counts as
// false.
bool RecallTable(const std::string& version, Table& table, std::size_t pages) {
    try {
        return ReadTableMemory(version, table, pages);
    } catch (...) {
        return false;
    }
}

} // namespace jet::detail
