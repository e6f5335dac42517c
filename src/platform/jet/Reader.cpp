#include "platform/jet/Reader.h"

#include "platform/ado/DatabaseError.h"
#include "platform/jet/Text.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace jet {
namespace {

using ado::DatabaseError;
using ado::FieldValue;

// Where the two page formats keep what a reader needs. ACE files use the Jet 4 layout.
struct Layout {
    std::size_t pageSize;
    std::size_t rowCountOffset;    // data pages: the row count, then the row offsets
    std::size_t rowsOffset;        // definition: rows the table records
    std::size_t varColumnsOffset;  // definition: variable columns
    std::size_t columnsOffset;     // definition: columns
    std::size_t realIndexesOffset; // definition: index entries before the columns
    std::size_t usageMapOffset;    // definition: row pointer to the usage map
    std::size_t freeMapOffset;     // definition: row pointer to the free-space map
    std::size_t columnsStart;      // definition: where index entries and then columns start
    std::size_t realIndexSize;
    std::size_t columnEntrySize;
    std::size_t columnNumber; // offsets within a column entry
    std::size_t columnVarIndex;
    std::size_t columnFlags;
    std::size_t columnFixedOffset;
    std::size_t columnSize;
    std::size_t nameLengthBytes; // before each column name
    std::size_t rowColumnCountBytes;
};

constexpr Layout Jet3Layout{Jet3PageSize, 8, 12, 23, 25, 31, 35, 39, 43, 8, 18, 1, 3, 13, 14, 16, 1, 1};
constexpr Layout Jet4Layout{PageSize, 12, 16, 43, 45, 51, 55, 59, 63, 12, 25, 5, 7, 15, 21, 23, 2, 2};

// Pages continuing a definition start their bytes after an 8-byte header.
constexpr std::size_t DefinitionPageHeader = 8;
constexpr std::uint8_t DefinitionPageType = 0x02;
constexpr std::uint8_t DataPageType = 0x01;
constexpr std::uint16_t DeletedRow = 0x4000;
constexpr std::uint32_t TableObject = 1;
// A row's offset table is not read past this row (as libmdb does not).
constexpr std::uint32_t LastRowNumber = 1000;

const Layout& LayoutOf(bool jet3) {
    return jet3 ? Jet3Layout : Jet4Layout;
}

// A mapped file can be cut short under the reader (a copy written over it in place), and touching a
// page past its new end raises SIGBUS. The handler puts a page of zeros where that page was, which
// the reader's checks take for damage, and marks the reader, which then says the file changed while
// it was read. Faults elsewhere go to the handler there was before. Installed with the first
// mapping, not before main.
struct GuardedMapping {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<std::atomic<bool>*> changed{nullptr};
};
constexpr int GuardSlots = 64;
GuardedMapping guarded[GuardSlots];
struct sigaction busBefore {};
std::uintptr_t systemPageSize = 4096;
std::once_flag busHandler;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedMapping& m : guarded) {
        const std::uintptr_t start = m.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= m.end.load(std::memory_order_acquire)) continue;
        void* page = reinterpret_cast<void*>(address & ~(systemPageSize - 1));
        if (::mmap(page, systemPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            break;
        if (std::atomic<bool>* changed = m.changed.load(std::memory_order_acquire))
            changed->store(true, std::memory_order_release);
        return; // the read is made again, from the zeros
    }
    if ((busBefore.sa_flags & SA_SIGINFO) && busBefore.sa_sigaction) {
        busBefore.sa_sigaction(signal, info, context);
    } else if (!(busBefore.sa_flags & SA_SIGINFO) && busBefore.sa_handler != SIG_DFL &&
               busBefore.sa_handler != SIG_IGN) {
        busBefore.sa_handler(signal);
    } else {
        // The fault happens again on return, and ends the process as it would have.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &standard, nullptr);
    }
}

int GuardMapping(const void* start, std::size_t size, std::atomic<bool>* changed) {
    std::call_once(busHandler, [] {
        if (const long page = ::sysconf(_SC_PAGESIZE); page > 0)
            systemPageSize = static_cast<std::uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &busBefore);
    });
    for (int i = 0; i < GuardSlots; ++i) {
        std::uintptr_t free = 0;
        // Claimed with a marker, filled, then opened to the handler.
        if (!guarded[i].start.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) continue;
        guarded[i].end.store(reinterpret_cast<std::uintptr_t>(start) + size, std::memory_order_release);
        guarded[i].changed.store(changed, std::memory_order_release);
        guarded[i].start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
        return i;
    }
    return -1; // every slot taken: the mapping goes unguarded
}

void ReleaseGuard(int slot) {
    if (slot < 0) return;
    guarded[slot].end.store(0, std::memory_order_release);
    guarded[slot].changed.store(nullptr, std::memory_order_release);
    guarded[slot].start.store(0, std::memory_order_release);
}

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

template <typename T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

QString GuidText(const std::uint8_t* g) {
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(Load<std::uint32_t>(g), 8, 16, QChar('0'))
        .arg(Load<std::uint16_t>(g + 4), 4, 16, QChar('0'))
        .arg(Load<std::uint16_t>(g + 6), 4, 16, QChar('0'))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(g + 8), 2).toHex()))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(g + 10), 6).toHex()))
        .toUpper();
}

QString Path(const std::string& path) {
    return QString::fromStdString(path);
}

// A row on a page as its offset table places it: start (with its flag bits) and size, or false
// where the table contradicts itself.
bool FindRow(const std::uint8_t* page, const Layout& layout, std::uint32_t row, std::uint32_t& start,
             std::uint32_t& size) {
    if (row > LastRowNumber) return false;
    const std::size_t entry = layout.rowCountOffset + 2 + row * 2;
    if (entry + 2 > layout.pageSize) return false;
    start = Get16(page + entry);
    const std::uint32_t next =
        row == 0 ? static_cast<std::uint32_t>(layout.pageSize) : Get16(page + entry - 2) & RowOffsetMask;
    const std::uint32_t begin = start & RowOffsetMask;
    if (begin >= layout.pageSize || begin > next || next > layout.pageSize) return false;
    size = next - begin;
    return true;
}

} // namespace

int ReaderColumn::SchemaSize(bool jet3) const {
    if (type == ColumnType::Text) return size / (jet3 ? 1 : 2);
    if (type == ColumnType::Binary) return size;
    return 0;
}

const ReaderColumn* TableDefinition::Find(const QString& column) const {
    for (const auto& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

bool CatalogEntry::IsUserTable() const {
    return (flags & SystemObjectFlags) == 0 && !name.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive);
}

Reader::Reader(const std::string& path, const FileVersion& version) : name_(Path(path)) {
    // Not held up by a FIFO put where the file should be: that is refused as not a regular file.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw DatabaseError(
            QStringLiteral("cannot open %1: %2").arg(name_, QString::fromLocal8Bit(std::strerror(errno))));
    // The file checked must be the file opened: it may have been replaced in between. Only the
    // change time may differ, as it does after a change of mode that leaves the contents alone.
    struct stat st {};
    FileVersion opened;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        opened = VersionOf(st);
        opened.Changed = version.Changed;
    }
    if (!(opened == version)) {
        ::close(fd_);
        throw DatabaseError(QStringLiteral("%1 changed while it was being opened").arg(name_));
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
        void* map = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        if (map == MAP_FAILED) {
            ::close(fd_);
            throw DatabaseError(QStringLiteral("cannot open %1 as an Access database").arg(name_));
        }
        bytes_ = static_cast<const std::uint8_t*>(map);
        mapped_ = true;
        guard_ = GuardMapping(bytes_, size_, &changed_);
    }
    try {
        Init();
    } catch (...) {
        ReleaseGuard(guard_);
        if (mapped_) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
        ::close(fd_);
        throw;
    }
}

Reader::Reader(std::span<const std::uint8_t> bytes, QString name)
    : name_(std::move(name)), bytes_(bytes.data()), size_(bytes.size()) {
    Init();
}

Reader::~Reader() {
    ReleaseGuard(guard_);
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
    if (fd_ >= 0) ::close(fd_);
}

void Reader::Init() {
    format_ = DetectFormat(Start());
    switch (format_) {
    case FileFormat::NotAccess:
        throw DatabaseError(QStringLiteral("%1 is not an Access database").arg(name_));
    case FileFormat::AceEncrypted:
        throw DatabaseError(
            QStringLiteral("%1 is encrypted; encrypted Access 2007 and later databases cannot be read")
                .arg(name_));
    default:
        break;
    }
    const Layout& layout = LayoutOf(Jet3());
    pageSize_ = layout.pageSize;
    rowCountOffset_ = layout.rowCountOffset;
    // The header, the global usage map and the catalog's definition at least; a file that does not
    // end on a page boundary has been cut short.
    if (size_ < 3 * pageSize_)
        shortness_ = QStringLiteral("it is too short");
    else if (size_ % pageSize_ != 0)
        shortness_ = QStringLiteral("it ends within a page");
    pages_ = size_ / pageSize_;
    pageKey_ = ReadHeaderFields(Start()).pageEncodingKey;
}

std::span<const std::uint8_t> Reader::Start() const {
    return {bytes_, std::min(size_, PageSize)};
}

void Reader::CheckWhole() const {
    if (!shortness_.isEmpty()) Damaged(shortness_);
}

void Reader::Damaged(const QString& what) const {
    throw DatabaseError(QStringLiteral("%1 is damaged: %2").arg(name_, what));
}

const std::uint8_t* Reader::Page(std::uint32_t number) const {
    if (number >= pages_) Damaged(QStringLiteral("page %1 lies outside the file").arg(number));
    const std::uint8_t* page = bytes_ + static_cast<std::size_t>(number) * pageSize_;
    if (pageKey_ == 0 || number == 0) return page;
    // Jet's page encoding: RC4 keyed by the header's key xor the page number.
    auto& decoded = decoded_[number];
    if (!decoded) {
        decoded = std::make_unique<std::uint8_t[]>(pageSize_);
        std::memcpy(decoded.get(), page, pageSize_);
        const std::uint32_t key = pageKey_ ^ number;
        const std::array<std::uint8_t, 4> keyBytes{
            static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
            static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
        Rc4(keyBytes, std::span(decoded.get(), pageSize_));
    }
    return decoded.get();
}

std::span<const std::uint8_t> Reader::PointedRow(std::uint32_t pointer, bool onDataPage) const {
    const std::uint8_t* page = Page(PointerPage(pointer));
    if (onDataPage && page[0] != DataPageType)
        Damaged(QStringLiteral("page %1 holds no rows").arg(PointerPage(pointer)));
    std::uint32_t start = 0, size = 0;
    if (!FindRow(page, LayoutOf(Jet3()), PointerRow(pointer), start, size))
        Damaged(QStringLiteral("row %1 of page %2 cannot be found")
                    .arg(PointerRow(pointer))
                    .arg(PointerPage(pointer)));
    return {page + (start & RowOffsetMask), size};
}

namespace {

// A definition's bytes: its first page whole, then each page it continues on without its header,
// as far as they are needed.
class DefinitionBytes {
public:
    DefinitionBytes(const Reader& reader, std::uint32_t first)
        : reader_(reader), first_(first), next_(first) {}

    // n bytes from offset at; null when the definition ends before.
    const std::uint8_t* Take(std::uint64_t at, std::uint64_t n) {
        while (bytes_.size() < at + n) {
            if (next_ == 0) return nullptr;
            // A chain cannot have more pages than the file.
            if (!seen_.insert(next_).second || seen_.size() > reader_.Pages())
                reader_.Damaged(
                    QStringLiteral("the definition on page %1 continues in a circle").arg(first_));
            const std::uint8_t* page = reader_.Page(next_);
            const std::size_t from = next_ == first_ && bytes_.empty() ? 0 : DefinitionPageHeader;
            bytes_.insert(bytes_.end(), page + from, page + reader_.PageBytes());
            next_ = Get32(page + 4);
        }
        return bytes_.data() + at;
    }

private:
    const Reader& reader_;
    std::uint32_t first_;
    std::uint32_t next_;
    std::vector<std::uint8_t> bytes_;
    std::unordered_set<std::uint32_t> seen_;
};

} // namespace

TableDefinition Reader::ReadDefinition(const CatalogEntry& entry) const {
    const Layout& layout = LayoutOf(Jet3());
    CheckWhole();
    const QString cannot = QStringLiteral("cannot read the definition of table %1").arg(entry.name);
    if (entry.definitionPage >= pages_ || entry.definitionPage == 0) throw DatabaseError(cannot);
    const std::uint8_t* first = Page(entry.definitionPage);
    if (first[0] != DefinitionPageType) throw DatabaseError(cannot);
    TableDefinition t;
    t.name = entry.name;
    t.page = entry.definitionPage;
    t.recordedRows = Get32(first + layout.rowsOffset);
    t.varColumns = Get16(first + layout.varColumnsOffset);
    const std::size_t columnCount = Get16(first + layout.columnsOffset);
    const std::uint32_t realIndexes = Get32(first + layout.realIndexesOffset);

    const auto usageMap = PointedRow(Get32(first + layout.usageMapOffset));
    t.usageMap.assign(usageMap.begin(), usageMap.end());
    PointedRow(Get32(first + layout.freeMapOffset)); // libmdb refuses a table without one

    DefinitionBytes bytes(*this, entry.definitionPage);
    std::uint64_t at = layout.columnsStart + static_cast<std::uint64_t>(realIndexes) * layout.realIndexSize;
    auto take = [&](std::uint64_t n) {
        const std::uint8_t* p = bytes.Take(at, n);
        if (!p) throw DatabaseError(cannot);
        at += n;
        return p;
    };
    t.columns.resize(columnCount);
    for (ReaderColumn& c : t.columns) {
        const std::uint8_t* e = take(layout.columnEntrySize);
        c.type = static_cast<ColumnType>(e[0]);
        c.number = e[layout.columnNumber];
        c.varIndex = Get16(e + layout.columnVarIndex);
        c.fixed = (e[layout.columnFlags] & 0x01) != 0;
        c.fixedOffset = Get16(e + layout.columnFixedOffset);
        c.size = c.type == ColumnType::Boolean ? 0 : Get16(e + layout.columnSize);
    }
    for (ReaderColumn& c : t.columns) {
        const std::size_t length = layout.nameLengthBytes == 1 ? *take(1) : Get16(take(2));
        const std::uint8_t* name = take(length);
        c.name = Text(name, length);
    }
    std::sort(t.columns.begin(), t.columns.end(),
              [](const ReaderColumn& a, const ReaderColumn& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < t.columns.size(); ++i)
        if (t.columns[i].number == t.columns[i - 1].number) throw DatabaseError(cannot);
    std::uint16_t fixedOrdinal = 0;
    t.fixedEnds.push_back(0);
    for (ReaderColumn& c : t.columns) {
        if (c.fixed) {
            c.fixedOrdinal = fixedOrdinal++;
            t.fixedEnds.push_back(std::max<std::uint32_t>(
                t.fixedEnds.back(), c.fixedOffset + layout.rowColumnCountBytes + c.size));
        } else {
            t.varEntries.push_back(c.varIndex + 1u);
        }
    }
    std::sort(t.varEntries.begin(), t.varEntries.end());
    t.varEntries.erase(std::unique(t.varEntries.begin(), t.varEntries.end()), t.varEntries.end());
    return t;
}

QString Reader::Text(const std::uint8_t* data, std::size_t size) const {
    return DecodeText(reinterpret_cast<const char*>(data), size, Jet3());
}

// The row's header as libmdb reads it; false where libmdb finds the row unreadable.
bool Reader::Crack(const TableDefinition& table, const std::uint8_t* page, std::uint32_t start,
                   std::uint32_t size, RowView& row) const {
    const bool jet3 = Jet3();
    row.page = page;
    row.start = start;
    row.size = size;
    const std::uint32_t end = start + size - 1; // size is at least 1
    // The column count of a Jet 4 row is two bytes, which a one-byte row at the end of its page
    // does not hold.
    if (!jet3 && start + 2 > pageSize_) Damaged(QStringLiteral("a row cannot be read"));
    row.columns = jet3 ? page[start] : Get16(page + start);
    row.maskSize = (row.columns + 7) / 8;
    if (row.maskSize + (jet3 ? 0 : 1) >= end) return false;
    row.varColumns = 0;
    if (table.varColumns == 0) return true;
    if (jet3) {
        row.varColumns = page[end - row.maskSize];
        std::uint32_t jumps = (size - 1) / 256;
        std::uint32_t offsets = end - row.maskSize - jumps - 1;
        // The last jump may be a dummy.
        if ((offsets - start - row.varColumns) / 256 < jumps) --jumps;
        if (row.maskSize + jumps + 1 > end) return false;
        if (offsets >= pageSize_ || offsets < row.varColumns) return false;
        row.jumps = jumps;
        row.offsetsEnd = offsets;
    } else {
        row.varColumns = Get16(page + end - row.maskSize - 1);
        if (row.maskSize + 3 + row.varColumns * 2 + 2 > end) return false;
    }
    return true;
}

// Entry index of the row's table of variable column offsets; index is at most varColumns.
std::uint32_t Reader::VarOffset(const RowView& row, std::uint32_t index) const {
    const std::uint32_t end = row.start + row.size - 1;
    if (!Jet3()) return Get16(row.page + end - row.maskSize - 3 - index * 2);
    std::uint32_t used = 0;
    for (std::uint32_t i = 0; i <= index; ++i)
        while (used < row.jumps && i == row.page[end - row.maskSize - used - 1])
            ++used;
    return row.page[row.offsetsEnd - index] + used * 256;
}

FieldPlace Reader::Field(const TableDefinition& table, const RowView& row, std::size_t column) const {
    const ReaderColumn& c = table.columns[column];
    FieldPlace f;
    const std::uint32_t end = row.start + row.size - 1;
    // A column newer than the row has its bit past the row's mask, where libmdb reads it all the
    // same; past the page there is nothing to read.
    const std::size_t maskByte = static_cast<std::size_t>(end) - row.maskSize + 1 + c.number / 8;
    const bool maskInPage = maskByte < pageSize_;
    f.null = !maskInPage || (row.page[maskByte] & (1 << (c.number % 8))) == 0;
    const std::uint32_t rowFixedColumns = row.columns - row.varColumns;
    const std::uint32_t countBytes = Jet3() ? 1 : 2;
    if (c.fixed && c.fixedOrdinal < rowFixedColumns) {
        f.present = true;
        f.start = static_cast<std::int64_t>(row.start) + c.fixedOffset + countBytes;
        f.size = c.size;
    } else if (!c.fixed && c.varIndex < row.varColumns) {
        const std::uint32_t from = VarOffset(row, c.varIndex);
        const std::uint32_t to = VarOffset(row, c.varIndex + 1u);
        f.present = true;
        f.start = static_cast<std::int64_t>(row.start) + from;
        f.size = static_cast<std::int32_t>(to - from);
    } else {
        f.null = true;
    }
    // Where the bit would decide a value, it cannot be taken as clear.
    if (!maskInPage && (f.present || c.type == ColumnType::Boolean))
        Damaged(QStringLiteral("a row's null mask lies outside its page"));
    return f;
}

// Whether every column's field ends within the row, as libmdb requires of a row it gives. A field
// ends where the next entry of the offset table says, even where that is before it starts.
bool Reader::Sound(const TableDefinition& table, const RowView& row) const {
    const std::uint32_t rowFixedColumns = row.columns - row.varColumns;
    const std::size_t fixedPresent = std::min<std::size_t>(rowFixedColumns, table.fixedEnds.size() - 1);
    if (table.fixedEnds[fixedPresent] > row.size) return false;
    for (const std::uint32_t entry : table.varEntries) {
        if (entry > row.varColumns) break;
        if (VarOffset(row, entry) > row.size) return false;
    }
    return true;
}

// The pages the usage map lists, in ascending order, up to the first that lies past the end of the
// file (which ends the table, as it does for libmdb).
std::vector<std::uint32_t> Reader::ListedPages(const TableDefinition& table) const {
    CheckUsageMap(table);
    const auto& map = table.usageMap;
    std::vector<std::uint32_t> pages;
    if (map[0] == 0) {
        // A first page number, then a bitmap of the pages from it on.
        if (map.size() >= 5) {
            const std::uint32_t base = Get32(map.data() + 1);
            for (std::size_t bit = 0; bit < (map.size() - 5) * 8; ++bit)
                if (map[5 + bit / 8] & (1 << (bit % 8))) {
                    const std::uint64_t number = static_cast<std::uint64_t>(base) + bit;
                    if (number >= pages_) break;
                    pages.push_back(static_cast<std::uint32_t>(number));
                }
        }
        return pages;
    }
    // The numbers of bitmap pages, each covering a stretch of the file. Page 0 is never looked at,
    // nor, while the entries before are empty, the first page of the first bitmap.
    const std::size_t bitsPerPage = (pageSize_ - 4) * 8;
    std::size_t from = 1;
    for (std::size_t k = 0; k < (map.size() - 1) / 4; ++k) {
        const std::uint32_t bitmapPage = Get32(map.data() + 1 + k * 4);
        if (bitmapPage == 0) continue;
        const std::uint8_t* bitmap = Page(bitmapPage);
        const std::uint64_t firstPage = static_cast<std::uint64_t>(k) * bitsPerPage;
        for (std::size_t bit = from; bit < bitsPerPage; ++bit)
            if (bitmap[4 + bit / 8] & (1 << (bit % 8))) {
                const std::uint64_t number = firstPage + bit;
                if (number >= pages_) return pages;
                pages.push_back(static_cast<std::uint32_t>(number));
            }
        from = 0;
    }
    return pages;
}

// count pages from first on, decoded: straight from the mapping, or read in one call into buffer.
// Where page faults are slow, as on virtual machines, one read of a run of pages costs a fraction
// of touching each page of the mapping.
const std::uint8_t* Reader::PageRun(std::uint32_t first, std::size_t count,
                                    std::vector<std::uint8_t>& buffer) const {
    const std::size_t bytes = count * pageSize_;
    const std::size_t offset = static_cast<std::size_t>(first) * pageSize_;
    if (fd_ < 0 && pageKey_ == 0) return bytes_ + offset;
    buffer.resize(bytes);
    if (fd_ < 0) {
        std::memcpy(buffer.data(), bytes_ + offset, bytes);
    } else {
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n =
                ::pread(fd_, buffer.data() + done, bytes - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Damaged(QStringLiteral("it changed while it was read"));
            done += static_cast<std::size_t>(n);
        }
    }
    for (std::size_t k = 0; pageKey_ != 0 && k < count; ++k) {
        const std::uint32_t number = first + static_cast<std::uint32_t>(k);
        if (number == 0) continue;
        const std::uint32_t key = pageKey_ ^ number;
        const std::array<std::uint8_t, 4> keyBytes{
            static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
            static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
        Rc4(keyBytes, std::span(buffer.data() + k * pageSize_, pageSize_));
    }
    return buffer.data();
}

void Reader::ScanRows(const TableDefinition& table,
                      const std::function<void(RowPlace, const RowView&)>& visit) const {
    const Layout& layout = LayoutOf(Jet3());
    const std::vector<std::uint32_t> pages = ListedPages(table);
    constexpr std::size_t RunPages = 64;
    std::vector<std::uint8_t> buffer;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t count = 1;
        while (i + count < pages.size() && count < RunPages && pages[i + count] == pages[i] + count)
            ++count;
        const std::uint8_t* run = PageRun(pages[i], count, buffer);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t number = pages[i] + static_cast<std::uint32_t>(k);
            const std::uint8_t* page = run + k * pageSize_;
            if (page[0] != DataPageType || Get32(page + 4) != table.page) continue; // not this table's
            const std::uint32_t rowCount =
                std::min<std::uint32_t>(Get16(page + layout.rowCountOffset), LastRowNumber + 1);
            for (std::uint32_t r = 0; r < rowCount; ++r) {
                std::uint32_t start = 0, size = 0;
                if (!FindRow(page, layout, r, start, size) || size == 0 || (start & DeletedRow)) continue;
                RowView view;
                if (!Crack(table, page, start & RowOffsetMask, size, view) || !Sound(table, view)) continue;
                ++rows;
                visit({number, static_cast<std::uint16_t>(r)}, view);
            }
        }
        i += count;
    }
    // A file cut short shows in fewer rows than the definition records (which is 0 when the
    // database was not closed properly).
    if (rows < table.recordedRows)
        Damaged(QStringLiteral("table %1 has fewer rows than it records").arg(table.name));
}

std::vector<RowPlace> Reader::ReadRows(const TableDefinition& table) const {
    std::vector<RowPlace> rows;
    ScanRows(table, [&](RowPlace place, const RowView&) { rows.push_back(place); });
    return rows;
}

void Reader::CheckUsageMap(const TableDefinition& table) const {
    const auto& map = table.usageMap;
    if (map.empty() || map[0] > 1)
        Damaged(QStringLiteral("table %1 has no usage map that can be read").arg(table.name));
    if (map[0] == 1)
        for (std::size_t k = 0; k < (map.size() - 1) / 4; ++k)
            if (const std::uint32_t bitmapPage = Get32(map.data() + 1 + k * 4)) Page(bitmapPage);
}

void Reader::CheckStructure() {
    for (const CatalogEntry& entry : Tables()) {
        try {
            CheckUsageMap(ReadDefinition(entry));
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                QStringLiteral("%1 is damaged and cannot be read (%2)").arg(name_, e.Message()));
        }
    }
}

RowView Reader::Row(const TableDefinition& table, RowPlace place) const {
    const Layout& layout = LayoutOf(Jet3());
    const std::uint8_t* page = Page(place.page);
    std::uint32_t start = 0, size = 0;
    RowView view;
    if (!FindRow(page, layout, place.row, start, size) || size == 0 ||
        !Crack(table, page, start & RowOffsetMask, size, view))
        Damaged(QStringLiteral("a row cannot be read"));
    return view;
}

FieldValue Reader::Value(const TableDefinition& table, const RowView& row, std::size_t column) const {
    const ReaderColumn& c = table.columns[column];
    const FieldPlace f = Field(table, row, column);
    if (c.type == ColumnType::Boolean) return std::int64_t{f.null ? 0 : 1}; // the value is the null bit
    if (f.null || !f.present) return std::monostate{};
    if (f.size < 0 || f.start < 0 || f.start + f.size > static_cast<std::int64_t>(pageSize_))
        Damaged(QStringLiteral("a row cannot be read"));
    const std::uint8_t* p = row.page + f.start;
    const auto size = static_cast<std::size_t>(f.size);
    auto need = [&](std::size_t n) {
        if (size < n) Damaged(QStringLiteral("a row cannot be read"));
    };
    switch (c.type) {
    case ColumnType::Byte:
        need(1);
        return std::int64_t{p[0]};
    case ColumnType::Integer:
        need(2);
        return std::int64_t{Load<std::int16_t>(p)};
    case ColumnType::LongInteger:
        need(4);
        return std::int64_t{Load<std::int32_t>(p)};
    case ColumnType::Currency:
        need(8);
        return static_cast<double>(Load<std::int64_t>(p)) / 10000.0;
    case ColumnType::Single:
        need(4);
        return static_cast<double>(Load<float>(p));
    case ColumnType::Double:
    case ColumnType::DateTime:
        need(8);
        return Load<double>(p);
    case ColumnType::Guid:
        need(16);
        return GuidText(p);
    case ColumnType::Text:
        return Text(p, size);
    case ColumnType::LongText: {
        const QByteArray bytes = LongValue(p, size);
        return Text(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()));
    }
    case ColumnType::LongBinary:
        return LongValue(p, size);
    default:
        return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size));
    }
}

Reader::Folded Reader::FoldedAsciiText(const TableDefinition& table, const RowView& row, std::size_t column,
                                       QString& out) const {
    const ReaderColumn& c = table.columns[column];
    if (c.type != ColumnType::Text) return Folded::NotAscii;
    const FieldPlace f = Field(table, row, column);
    if (f.null || !f.present) return Folded::Null;
    if (f.size < 0 || f.start < 0 || f.start + f.size > static_cast<std::int64_t>(pageSize_))
        Damaged(QStringLiteral("a row cannot be read"));
    const std::uint8_t* p = row.page + f.start;
    const auto size = static_cast<std::size_t>(f.size);
    auto fold = [](unsigned u) { return static_cast<char16_t>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u); };
    // Jet 3 text is code page 1252, ASCII below 0x80; Jet 4 text compressed (FF FE, then one byte a
    // character while no zero byte switches) or UTF-16LE.
    const bool compressed = !Jet3() && size >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    if (Jet3() || compressed) {
        const std::size_t from = compressed ? 2 : 0;
        out.resize(static_cast<qsizetype>(size - from));
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (std::size_t i = from; i < size; ++i) {
            if (p[i] >= 0x80 || (compressed && p[i] == 0)) return Folded::NotAscii;
            o[i - from] = fold(p[i]);
        }
        return Folded::Done;
    }
    out.resize(static_cast<qsizetype>(size / 2));
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        if (p[i + 1] != 0 || p[i] >= 0x80) return Folded::NotAscii;
        o[i / 2] = fold(p[i]);
    }
    return Folded::Done;
}

// A memo or OLE value: in the row, in one long-value row, or in a chain of them.
QByteArray Reader::LongValue(const std::uint8_t* field, std::size_t size) const {
    if (size < LongValueFieldSize) return {};
    const std::uint32_t header = Get32(field);
    const std::size_t length = header & LongValueLengthMask;
    if (header & LongValueInline) {
        const std::size_t stored = std::min(length, size - LongValueFieldSize);
        return QByteArray(reinterpret_cast<const char*>(field + LongValueFieldSize),
                          static_cast<qsizetype>(stored));
    }
    const QString damaged = QStringLiteral("a long value cannot be read");
    // A value cannot be larger than the file, nor its chain longer than the file has pages.
    if (length > size_) Damaged(damaged);
    std::uint32_t pointer = Get32(field + 4);
    if (header & LongValueSinglePage) {
        const auto row = PointedRow(pointer, true);
        if (row.size() < length) Damaged(damaged);
        return QByteArray(reinterpret_cast<const char*>(row.data()), static_cast<qsizetype>(length));
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(length));
    std::size_t links = 0;
    while (static_cast<std::size_t>(out.size()) < length) {
        if (pointer == 0 || ++links > pages_) Damaged(damaged);
        const auto row = PointedRow(pointer, true);
        if (row.size() <= 4) Damaged(damaged);
        const std::size_t take = std::min(row.size() - 4, length - static_cast<std::size_t>(out.size()));
        out.append(reinterpret_cast<const char*>(row.data()) + 4, static_cast<qsizetype>(take));
        pointer = Get32(row.data());
    }
    return out;
}

const std::vector<CatalogEntry>& Reader::Tables() {
    if (catalogRead_) return tables_;
    CheckWhole();
    const QString cannot = QStringLiteral("cannot read the list of tables of %1").arg(name_);
    CatalogEntry catalog{QStringLiteral("MSysObjects"), CatalogPage, 0};
    TableDefinition def;
    std::vector<RowPlace> rows;
    try {
        def = ReadDefinition(catalog);
        rows = ReadRows(def);
    } catch (const DatabaseError&) {
        throw DatabaseError(cannot);
    }
    auto column = [&](const char* name, ColumnType type) {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                if (def.columns[i].type != type) throw DatabaseError(cannot);
                return i;
            }
        throw DatabaseError(cannot);
    };
    const std::size_t id = column("Id", ColumnType::LongInteger);
    const std::size_t name = column("Name", ColumnType::Text);
    const std::size_t type = column("Type", ColumnType::Integer);
    const std::size_t flags = column("Flags", ColumnType::LongInteger);
    column("LvProp", ColumnType::LongBinary);
    std::vector<CatalogEntry> tables;
    auto number = [](const FieldValue& v) {
        const auto* n = std::get_if<std::int64_t>(&v);
        return n ? *n : 0;
    };
    for (const RowPlace& place : rows) {
        const RowView row = Row(def, place);
        if (number(Value(def, row, type)) != TableObject) continue;
        CatalogEntry e;
        const FieldValue text = Value(def, row, name);
        if (const auto* s = std::get_if<QString>(&text)) e.name = *s;
        e.definitionPage = static_cast<std::uint32_t>(number(Value(def, row, id))) & 0x00FFFFFF;
        e.flags = static_cast<std::uint32_t>(number(Value(def, row, flags)));
        tables.push_back(std::move(e));
    }
    tables_ = std::move(tables);
    catalogRead_ = true;
    return tables_;
}

const CatalogEntry* Reader::FindTable(const QString& name) {
    for (const CatalogEntry& e : Tables())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

} // namespace jet
