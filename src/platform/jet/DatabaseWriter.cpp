/*
 * Builds an Access database file page by page, with no indexes, from tables and rows given in
 * order. Page numbers are handed out as they are needed. The constructor reserves the catalog's
 * definition page, BeginTable a table's definition pages, and AddRow the data and long-value
 * pages. Commit allocates the catalog's data pages, the usage maps and their bitmap pages. Data
 * pages are written as they fill, while definitions, usage maps and the header depend on row
 * counts and page lists and are written in Commit. Calls therefore run as constructor, then
 * BeginTable and AddRow, then one Commit. After a failed page write or commit, every later call
 * throws.
 */
#include "platform/jet/DatabaseWriter.h"

#include "platform/jet/FileHeader.h"
#include "platform/jet/Names.h"
#include "platform/jet/Text.h"
#include "base/FileReplacement.h"
#include "base/FileSizeLimit.h"
#include "base/SourceDate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {
namespace {

constexpr std::size_t MaxRowsPerPage = 255; // a row pointer names its row in one byte
constexpr std::size_t MaxRowSize = 4060;    // what Access itself allows in a data row
// Room for one long-value row alone on a page: the page less its header and one 2-byte row offset.
// This is the most RowPage::Fits accepts on an empty page.
constexpr std::size_t MaxLongValueRow = PageSize - DataPageHeaderSize - 2;
constexpr std::size_t LongValueChunk = MaxLongValueRow - 4; // each chunk row starts with a pointer
constexpr std::uint32_t LongValueOwner = 0x4C41564C;        // "LVAL"
constexpr std::size_t MaxTextUnits = 255;
// Access compresses long text only up to this many characters.
constexpr std::size_t MaxCompressedLongText = 1024;
constexpr std::uint32_t MaxPageNumber = 0xFFFFFF; // page numbers in row pointers have 24 bits

constexpr std::size_t TableDefinitionHeaderSize = 8;
constexpr std::size_t ColumnDescriptorSize = 25;
constexpr std::size_t ColumnDescriptorsOffset = 63;
constexpr std::uint8_t UserTable = 0x4E;
constexpr std::uint8_t SystemTable = 0x53;

// Number of pages one bitmap page covers, one bit per page, in what follows its 4-byte header.
constexpr std::size_t UsageMapBitmapPageBits = (PageSize - 4) * 8;
// An inline usage map row is one type byte, then a 4-byte start page, then the bitmap.
constexpr std::size_t MaxInlineUsageMapBytes = MaxRowSize - 5;

// Numbers are stored little-endian: Put16(p, 0x1234) writes 0x34 then 0x12.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Two bytes per UTF-16 code unit, with no length and no terminator.
void AppendUtf16(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (char16_t c : text)
        Append16(out, c);
}

// UTF-8 for error messages.
std::string Quoted(std::u16string_view name) {
    return Utf16ToUtf8(name);
}

// Only these three types go in a row's fixed part; the other writable types go in its variable
// part.
bool IsFixed(ColumnType t) {
    return t == ColumnType::Integer || t == ColumnType::LongInteger || t == ColumnType::DateTime;
}

// The types BeginTable accepts and AppendRow knows how to encode.
bool Writable(ColumnType t) {
    return IsFixed(t) || t == ColumnType::Text || t == ColumnType::LongText || t == ColumnType::LongBinary;
}

// The size in a row's fixed part; 0 for variable types, which DefinitionBytes also writes as the
// length of the long types.
std::uint16_t FixedSize(ColumnType t) {
    switch (t) {
    case ColumnType::Integer:
        return 2;
    case ColumnType::LongInteger:
        return 4;
    case ColumnType::DateTime:
        return 8;
    default:
        return 0;
    }
}

// Rows of one page, placed from the end of the page towards its header.
class RowPage {
public:
    // A page's rows grow down from its end while the table of 2-byte row offsets grows up after
    // the header; top_ is where the lowest row begins.
    RowPage(std::uint32_t number, std::uint32_t owner) : number_(number), owner_(owner) {}

    std::uint32_t Number() const { return number_; }
    std::size_t RowCount() const { return rows_; }
    // True when the row and one more offset fit between the header and the lowest row. On an empty
    // page this allows PageSize - DataPageHeaderSize - 2 bytes, which equals MaxLongValueRow.
    bool Fits(std::size_t length) const {
        return rows_ < MaxRowsPerPage && top_ >= length + DataPageHeaderSize + 2 * (rows_ + 1);
    }
    // Returns the row's pointer: page number in the upper 24 bits, row number in the low 8.
    std::uint32_t Add(std::span<const std::uint8_t> row) {
        // Add does not check Fits; each caller checks it first.
        top_ -= row.size();
        if (!row.empty()) std::memcpy(bytes_.data() + top_, row.data(), row.size());
        Put16(bytes_.data() + DataPageHeaderSize + 2 * rows_, static_cast<std::uint16_t>(top_));
        return RowPointer(number_, static_cast<std::uint32_t>(rows_++));
    }
    const std::array<std::uint8_t, PageSize>& Finish() {
        bytes_[0] = 0x01;
        bytes_[1] = 0x01;
        // Records the free bytes between the offset table and the lowest row.
        Put16(bytes_.data() + 2, static_cast<std::uint16_t>(top_ - DataPageHeaderSize - 2 * rows_));
        Put32(bytes_.data() + 4, owner_);
        Put16(bytes_.data() + RowCountOffset, static_cast<std::uint16_t>(rows_));
        return bytes_;
    }

private:
    std::uint32_t number_;
    std::uint32_t owner_;
    std::size_t rows_ = 0;
    std::size_t top_ = PageSize;
    std::array<std::uint8_t, PageSize> bytes_{};
};

struct ColumnLayout {
    ColumnDef def;
    std::uint16_t number = 0;
    std::uint16_t fixedOffset = 0; // fixed columns: offset after the column count
    std::uint16_t varIndex = 0;    // variable columns: index into the offset table
};

// definitionPages are reserved at layout, and dataPages are listed in allocation order. usedMapRow
// and freeMapRow are row pointers that WriteUsageMaps sets before WriteDefinition reads them. page
// is the data page being filled.
struct Table {
    std::u16string name;
    bool system = false;
    std::vector<ColumnLayout> columns;
    std::uint16_t fixedSize = 0;
    std::uint16_t varCount = 0;
    std::vector<std::uint32_t> definitionPages;
    std::vector<std::uint32_t> dataPages;
    std::uint32_t rowCount = 0;
    std::uint32_t usedMapRow = 0;
    std::uint32_t freeMapRow = 0;
    std::optional<RowPage> page;
};

// Counts days since 1899-12-30: from the seconds SourceDateEpoch gives when it gives any,
// otherwise from the clock. For example, 86400 seconds give 25569 + 1 = 25570.
double DefaultCreationDate() {
    constexpr double UnixEpochAsOleDate = 25569.0; // 1970-01-01 in days since 1899-12-30
    if (const auto seconds = SourceDateEpoch())
        return UnixEpochAsOleDate + static_cast<double>(*seconds) / 86400.0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UnixEpochAsOleDate + std::chrono::duration<double>(now).count() / 86400.0;
}

// Reads errno, so it must be built right after the call that failed.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

class DatabaseWriter::Impl {
public:
    Impl(const std::filesystem::path& target, WriterOptions options)
        : target_(std::filesystem::absolute(target)), options_(std::move(options)) {
        creationDate_ = options_.creationDate.value_or(DefaultCreationDate());
        header_ = MakeHeaderPage(options_.password, creationDate_); // checks the password first

        // A regular file is replaced whole through a temporary file beside it; a stream (standard
        // output, a FIFO, a device) is written into once the database is complete.
        try {
            // The header is made before any output is opened, so a rejected password leaves
            // nothing behind. A memory file is the caller's descriptor: the writer puts pages into
            // it and never closes it.
            if (options_.memoryFile >= 0) {
                fd_ = options_.memoryFile;
                tempPath_ = target;
            } else if (output_ = ResolveOutput(target.string()); output_.kind == OutputTarget::Kind::Stream) {
                // Pages are written out of order, with the header last. A stream therefore gets an
                // in-memory file first, and its bytes in order at Finalise.
                fd_ = ::memfd_create("orvane-database", MFD_CLOEXEC);
                if (fd_ < 0) throw WriteError(SystemError("cannot write " + target.string()));
                tempPath_ = target;
            } else {
                // Replacement holds a temporary file beside the target, and its descriptor takes
                // the pages.
                file_.emplace(output_.path);
                fd_ = file_->Descriptor();
                tempPath_ = file_->TemporaryPath();
            }
        } catch (const FileError& e) {
            // Errors in opening the output reach the caller as WriteError.
            throw WriteError(e.what());
        }

        nextPage_ = CatalogPage; // page 0 is the header, page 1 the global usage map, page 2 the catalog
        catalog_.name = u"MSysObjects";
        catalog_.system = true;
        // nextPage_ is CatalogPage here, so the catalog's definition is reserved there before any
        // other page. The fixed columns lay out as Id at offset 0, ParentId 4, Type 8, DateCreate
        // 10, DateUpdate 18 and Flags 26, 30 bytes in all. Name and LvProp are variable columns 0
        // and 1.
        LayOut(catalog_, {{u"Id", ColumnType::LongInteger},
                          {u"ParentId", ColumnType::LongInteger},
                          {u"Name", ColumnType::Text},
                          {u"Type", ColumnType::Integer},
                          {u"DateCreate", ColumnType::DateTime},
                          {u"DateUpdate", ColumnType::DateTime},
                          {u"Flags", ColumnType::LongInteger},
                          {u"LvProp", ColumnType::LongBinary}});
        if (catalog_.definitionPages != std::vector<std::uint32_t>{CatalogPage})
            throw WriteError("internal error: the catalog definition must fill page 2 alone");
    }

    // Only a descriptor from memfd_create is closed here; after a Commit to a file, fd_ is -1.
    ~Impl() {
        // A Replacement closes and removes its own; the caller keeps a memory file it gave.
        if (!file_ && fd_ >= 0 && options_.memoryFile < 0) ::close(fd_);
    }

    void BeginTable(const std::u16string& name, std::vector<ColumnDef> columns) {
        CheckOpen();
        // The previous table's last data page is written before the new table is checked. A
        // rejected table therefore still ends the previous one, and a row added next throws.
        CloseTable();
        CheckName(name, "table");
        for (const auto& t : tables_)
            if (SameName(t.name, name)) throw WriteError("table " + Quoted(name) + " is defined twice");
        if (SameName(name, catalog_.name)) throw WriteError("table name " + Quoted(name) + " is reserved");
        if (columns.empty()) throw WriteError("table " + Quoted(name) + " has no columns");
        if (columns.size() > 255) throw WriteError("table " + Quoted(name) + " has more than 255 columns");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            CheckName(columns[i].name, "column");
            if (!Writable(columns[i].type))
                throw WriteError("table " + Quoted(name) + ": column " + Quoted(columns[i].name) +
                                 " is of type " + std::to_string(static_cast<int>(columns[i].type)) +
                                 ", which is not written");
            for (std::size_t j = 0; j < i; ++j)
                if (SameName(columns[i].name, columns[j].name))
                    throw WriteError("table " + Quoted(name) + ": column " + Quoted(columns[i].name) +
                                     " is defined twice");
        }
        // The table is added only once every check has passed; the deque keeps current_ valid as
        // more tables follow.
        Table& t = tables_.emplace_back();
        t.name = name;
        LayOut(t, columns);
        current_ = &t;
    }

    // A wrong value, or a row too large even with its long values moved out, is rejected before
    // any page is touched. Such a row leaves the writer usable and is not counted.
    void AddRow(std::span<const Value> values) {
        CheckOpen();
        if (!current_) throw WriteError("a row was added before any table was begun");
        AppendRow(*current_, values);
        ++stats_.rows;
    }

    WriterStats Commit() {
        CheckOpen();
        try {
            // The order follows what each step needs. The last data pages and the catalog rows
            // come first. Next come the usage maps, which need every data page, then the
            // definitions, which need row counts and map rows. The global map follows, covering
            // every page allocated, and the header comes last.
            CloseTable();
            WriteCatalog();
            WriteUsageMaps();
            for (Table* t : AllTables())
                WriteDefinition(*t);
            WriteGlobalUsageMap();
            WritePage(0, header_);
            // writtenPages_ counts page writes. Pages 0 and 1 are written at fixed numbers and
            // each allocated page once, so the count must equal nextPage_.
            if (writtenPages_ != nextPage_) throw WriteError("internal error: not every page was written");
            Finalise();
        } catch (...) {
            failed_ = true;
            throw;
        }
        stats_.pages = nextPage_;
        stats_.bytes = static_cast<std::uint64_t>(nextPage_) * PageSize;
        return stats_;
    }

private:
    static void CheckName(const std::u16string& name, const char* what) {
        if (const auto problem = NameProblem(name))
            throw WriteError(std::string(what) + " name '" + Quoted(name) + "' " + *problem);
    }

    void CheckOpen() const {
        if (committed_) throw WriteError("the database was already committed");
        if (failed_) throw WriteError("an earlier write failed; the database is discarded");
    }

    std::vector<Table*> AllTables() {
        std::vector<Table*> all{&catalog_};
        for (auto& t : tables_)
            all.push_back(&t);
        return all;
    }

    std::uint32_t AllocatePage() {
        // The highest page given is MaxPageNumber: with nextPage_ at 0xFFFFFF, that page is
        // returned and the next call throws.
        if (nextPage_ > MaxPageNumber) throw WriteError("database larger than an Access file can be");
        return nextPage_++;
    }

    void WritePage(std::uint32_t number, const std::array<std::uint8_t, PageSize>& bytes) {
        // Each page goes to its own offset, number times PageSize, so pages can be written in any
        // order. Short writes and EINTR are retried; an error or a write of 0 marks the writer
        // failed.
        const off_t offset = static_cast<off_t>(number) * PageSize;
        std::size_t done = 0;
        while (done < PageSize) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, PageSize - done, offset + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = true;
                throw WriteError(SystemError("cannot write " + tempPath_.string()));
            }
            done += static_cast<std::size_t>(n);
        }
        ++writtenPages_;
    }

    void LayOut(Table& t, const std::vector<ColumnDef>& columns) {
        t.columns.clear();
        t.fixedSize = 0;
        t.varCount = 0;
        // Fixed columns are packed in column order, and variable columns are numbered in column
        // order.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            ColumnLayout c{columns[i], static_cast<std::uint16_t>(i), 0, 0};
            if (IsFixed(c.def.type)) {
                c.fixedOffset = t.fixedSize;
                t.fixedSize = static_cast<std::uint16_t>(t.fixedSize + FixedSize(c.def.type));
            } else {
                c.varIndex = t.varCount++;
            }
            t.columns.push_back(c);
        }
        // The definition's size does not depend on the rows, so its pages can be reserved now and
        // filled in once the row count and usage maps are known.
        const std::size_t size = DefinitionBytes(t).size();
        // The first page carries PageSize bytes of the run, the first 8 of them being header room;
        // each further page carries PageSize - 8. A run of PageSize + 1 bytes therefore takes 2
        // pages.
        const std::size_t pages = size <= PageSize
                                      ? 1
                                      : 1 + (size - PageSize + PageSize - TableDefinitionHeaderSize - 1) /
                                                (PageSize - TableDefinitionHeaderSize);
        for (std::size_t i = 0; i < pages; ++i)
            t.definitionPages.push_back(AllocatePage());
    }

    // The table definition as one run of bytes, beginning with room for the first page's header.
    static std::vector<std::uint8_t> DefinitionBytes(const Table& t) {
        // The first 8 bytes are never copied, because WriteDefinition puts the page header there.
        // Row count, map rows and length come from t, so the bytes are built again in Commit once
        // those are final.
        std::vector<std::uint8_t> d(ColumnDescriptorsOffset, 0);
        Put32(d.data() + 16, t.rowCount);
        d[40] = t.system ? SystemTable : UserTable;
        const auto count = static_cast<std::uint16_t>(t.columns.size());
        Put16(d.data() + 41, count); // most columns a row has had
        Put16(d.data() + 43, t.varCount);
        Put16(d.data() + 45, count);
        // No indexes: both index counts stay zero.
        Put32(d.data() + 55, t.usedMapRow);
        Put32(d.data() + 59, t.freeMapRow);
        // The column number is written twice, and Text columns are declared 510 bytes long, which
        // is 255 UTF-16 units.
        for (const auto& c : t.columns) {
            std::uint8_t e[ColumnDescriptorSize] = {};
            e[0] = static_cast<std::uint8_t>(c.def.type);
            Put16(e + 5, c.number);
            Put16(e + 7, c.varIndex);
            Put16(e + 9, c.number);
            if (IsTextType(c.def.type)) Put16(e + 11, 0x0409); // general sort order
            e[15] = IsFixed(c.def.type) ? 0x03 : 0x02;         // fixed length; may be null
            e[16] = IsTextType(c.def.type) ? 0x01 : 0x00;      // may hold compressed text
            Put16(e + 21, c.fixedOffset);
            Put16(e + 23, c.def.type == ColumnType::Text ? MaxTextUnits * 2 : FixedSize(c.def.type));
            d.insert(d.end(), e, e + ColumnDescriptorSize);
        }
        for (const auto& c : t.columns) {
            // Each name is written as its byte length, then its UTF-16 units.
            Append16(d, static_cast<std::uint16_t>(c.def.name.size() * 2));
            AppendUtf16(d, c.def.name);
        }
        Append16(d, 0xFFFF); // no per-column long-value maps follow
        Put32(d.data() + 8, static_cast<std::uint32_t>(d.size()));
        return d;
    }

    void WriteDefinition(const Table& t) {
        const auto d = DefinitionBytes(t);
        std::size_t pos = 0;
        for (std::size_t i = 0; i < t.definitionPages.size(); ++i) {
            std::array<std::uint8_t, PageSize> page{};
            std::size_t fill = TableDefinitionHeaderSize;
            // On the first page the copy starts at offset 8 of the run, the room kept for this
            // header.
            if (i == 0) pos = TableDefinitionHeaderSize;
            const std::size_t n = std::min(PageSize - fill, d.size() - pos);
            std::memcpy(page.data() + fill, d.data() + pos, n);
            pos += n;
            fill += n;
            page[0] = 0x02;
            page[1] = 0x01;
            Put16(page.data() + 2,
                  static_cast<std::uint16_t>(PageSize - fill >= 8 ? PageSize - fill - 8 : 0));
            // Each page names the next one; the last names 0.
            Put32(page.data() + 4, i + 1 < t.definitionPages.size() ? t.definitionPages[i + 1] : 0);
            WritePage(t.definitionPages[i], page);
        }
    }

    // The row is built in this order: column count, fixed part, variable data, end offset of that
    // data, variable offsets in reverse column order, variable count, and last the null mask.
    void AppendRow(Table& t, std::span<const Value> values) {
        const std::string where = "table " + Quoted(t.name);
        if (values.size() != t.columns.size())
            throw WriteError(where + ": a row has " + std::to_string(values.size()) + " values for " +
                             std::to_string(t.columns.size()) + " columns");
        if (t.rowCount == 0xFFFFFFFF) throw WriteError(where + ": too many rows");

        const std::size_t n = t.columns.size();
        std::vector<std::uint8_t> fixed(t.fixedSize, 0);
        std::vector<std::vector<std::uint8_t>> encoded(n);
        std::vector<std::span<const std::uint8_t>> varData(n);
        std::vector<bool> present(n, false);
        std::vector<std::size_t> longColumns;

        for (std::size_t i = 0; i < n; ++i) {
            const ColumnLayout& c = t.columns[i];
            const Value& v = values[i];
            // A NULL leaves its fixed bytes zero, gives a variable column zero length and keeps
            // its bit in the null mask clear. A set bit means a value is present.
            if (std::holds_alternative<Null>(v)) continue;
            present[i] = true;
            auto mismatch = [&] {
                return WriteError(where + ", column " + Quoted(c.def.name) +
                                  ": value does not suit the column type");
            };
            switch (c.def.type) {
            case ColumnType::Integer:
            case ColumnType::LongInteger: {
                const auto* x = std::get_if<std::int32_t>(&v);
                if (!x) throw mismatch();
                if (c.def.type == ColumnType::Integer && (*x < -32768 || *x > 32767))
                    throw WriteError(where + ", column " + Quoted(c.def.name) + ": " + std::to_string(*x) +
                                     " is out of range for a 16-bit integer");
                // Two's complement, low byte first: -2 in an Integer column is stored as FE FF.
                const auto u = static_cast<std::uint32_t>(*x);
                for (std::size_t b = 0; b < FixedSize(c.def.type); ++b)
                    fixed[c.fixedOffset + b] = static_cast<std::uint8_t>(u >> (8 * b));
                break;
            }
            case ColumnType::DateTime: {
                const auto* x = std::get_if<double>(&v);
                if (!x) throw mismatch();
                // Copies the double's eight bytes as they lie in memory.
                std::memcpy(fixed.data() + c.fixedOffset, x, 8);
                break;
            }
            case ColumnType::Text:
            case ColumnType::LongText: {
                const auto* x = std::get_if<std::u16string>(&v);
                if (!x) throw mismatch();
                if (c.def.type == ColumnType::Text && x->size() > MaxTextUnits)
                    throw WriteError(where + ", column " + Quoted(c.def.name) +
                                     ": text longer than 255 characters");
                auto bytes =
                    EncodeText(*x, c.def.type == ColumnType::Text || x->size() <= MaxCompressedLongText);
                if (!bytes)
                    throw WriteError(
                        where + ", column " + Quoted(c.def.name) +
                        ": text starting with U+FEFF that also holds a character U+xx00 cannot be stored");
                encoded[i] = std::move(*bytes);
                varData[i] = encoded[i];
                break;
            }
            case ColumnType::LongBinary: {
                const auto* x = std::get_if<std::vector<std::uint8_t>>(&v);
                if (!x) throw mismatch();
                // A view into the caller's bytes, used only before AppendRow returns.
                varData[i] = *x;
                break;
            }
            default:
                throw mismatch(); // BeginTable lets no other type in
            }
            if (IsLongValueType(c.def.type)) {
                // The length shares its 32-bit word with the flags, so it must fit within
                // LongValueLengthMask.
                if (varData[i].size() > LongValueLengthMask)
                    throw WriteError(where + ", column " + Quoted(c.def.name) + ": value larger than 1 GiB");
                longColumns.push_back(i);
            }
        }

        // Long values stay in the row while the row fits in a page; the largest move out first.
        const std::size_t nullMaskSize = (n + 7) / 8;
        // The count is 2 for the column count, plus the fixed part and null mask. With variable
        // columns it adds 2 for the end offset, 2 per column and 2 for the count. Then comes each
        // present variable value, a long one also with its LongValueFieldSize-byte header.
        std::size_t size = 2 + t.fixedSize + nullMaskSize + (t.varCount ? 2 + 2 * t.varCount + 2 : 0);
        for (std::size_t i = 0; i < n; ++i)
            if (present[i] && !IsFixed(t.columns[i].def.type))
                size += varData[i].size() + (IsLongValueType(t.columns[i].def.type) ? LongValueFieldSize : 0);
        std::vector<bool> outOfRow(n, false);
        std::sort(longColumns.begin(), longColumns.end(),
                  [&](std::size_t a, std::size_t b) { return varData[a].size() > varData[b].size(); });
        // Moving a value out removes only its data; its header stays. For example, 100 other bytes
        // plus long values of 3000 and 2000 bytes exceed 4060. The 3000-byte value moves out, and
        // the row then fits with the 2000 bytes inline.
        for (std::size_t i : longColumns) {
            if (size <= MaxRowSize) break;
            outOfRow[i] = true;
            size -= varData[i].size();
        }
        // Even with every long value moved out, many text columns can exceed MaxRowSize.
        if (size > MaxRowSize) throw WriteError(where + ": row larger than a page");

        std::vector<std::uint8_t> row;
        row.reserve(size);
        Append16(row, static_cast<std::uint16_t>(n));
        row.insert(row.end(), fixed.begin(), fixed.end());
        std::vector<std::uint16_t> offsets;
        offsets.reserve(t.varCount + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const ColumnLayout& c = t.columns[i];
            if (IsFixed(c.def.type)) continue;
            // Each variable column gets an offset, a NULL one too. Its start equals the next
            // column's, so its length is 0.
            offsets.push_back(static_cast<std::uint16_t>(row.size()));
            if (!present[i]) continue;
            if (!IsLongValueType(c.def.type)) {
                row.insert(row.end(), varData[i].begin(), varData[i].end());
                continue;
            }
            const auto length = static_cast<std::uint32_t>(varData[i].size());
            // The value is inline unless WriteLongValue sets another flag. An inline value keeps
            // pointer 0, and its bytes follow the 12-byte header.
            std::uint32_t flags = LongValueInline;
            std::uint32_t pointer = 0;
            if (outOfRow[i]) pointer = WriteLongValue(varData[i], flags);
            Append32(row, length | flags);
            Append32(row, pointer);
            Append32(row, 0);
            if (!outOfRow[i]) row.insert(row.end(), varData[i].begin(), varData[i].end());
        }
        if (t.varCount) {
            Append16(row, static_cast<std::uint16_t>(row.size())); // end of the variable data
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                Append16(row, *it);
            Append16(row, t.varCount);
        }
        std::vector<std::uint8_t> nullMask(nullMaskSize, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (present[i]) nullMask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        row.insert(row.end(), nullMask.begin(), nullMask.end());

        // A row that does not fit starts a new page. Data pages name the table's first definition
        // page as owner and are listed for its usage map.
        if (!t.page || !t.page->Fits(row.size())) {
            FlushDataPage(t);
            t.page.emplace(AllocatePage(), t.definitionPages.front());
            t.dataPages.push_back(t.page->Number());
        }
        t.page->Add(row);
        ++t.rowCount;
    }

    void FlushDataPage(Table& t) {
        if (t.page) WritePage(t.page->Number(), t.page->Finish());
        t.page.reset();
    }

    // Stores a long value outside its row. A value that fits one long-value row shares a page with
    // others; a longer one becomes a chain of rows, one per page, each pointing at the next.
    std::uint32_t WriteLongValue(std::span<const std::uint8_t> bytes, std::uint32_t& flags) {
        // A value up to LongValueChunk bytes becomes a single row on the shared long-value page.
        if (bytes.size() <= LongValueChunk) {
            flags = LongValueSinglePage;
            if (!longValuePage_ || !longValuePage_->Fits(bytes.size())) {
                FlushLongValuePage();
                longValuePage_.emplace(AllocatePage(), LongValueOwner);
            }
            return longValuePage_->Add(bytes);
        }
        flags = 0;
        // The shared page is written first because the chain's last page replaces it. Chain pages
        // are allocated back to back from first, so each chunk points to the next page number, row
        // 0, and the last points to 0. A value of 2.5 chunks takes pages p, p+1 and p+2: the first
        // two are written now, and the third stays as the shared page with its free space.
        FlushLongValuePage();
        const std::size_t chunks = (bytes.size() + LongValueChunk - 1) / LongValueChunk;
        const std::uint32_t first = nextPage_;
        std::vector<std::uint8_t> chunkRow;
        for (std::size_t k = 0; k < chunks; ++k) {
            RowPage page(AllocatePage(), LongValueOwner);
            const std::size_t from = k * LongValueChunk;
            const std::size_t len = std::min(LongValueChunk, bytes.size() - from);
            chunkRow.clear();
            Append32(chunkRow, k + 1 < chunks ? RowPointer(page.Number() + 1, 0) : 0);
            chunkRow.insert(chunkRow.end(), bytes.begin() + from, bytes.begin() + from + len);
            page.Add(chunkRow);
            if (k + 1 < chunks)
                WritePage(page.Number(), page.Finish());
            else
                longValuePage_.emplace(std::move(page)); // its free space serves the next values
        }
        return RowPointer(first, 0);
    }

    void FlushLongValuePage() {
        if (longValuePage_) WritePage(longValuePage_->Number(), longValuePage_->Finish());
        longValuePage_.reset();
    }

    void CloseTable() {
        if (current_) FlushDataPage(*current_);
        current_ = nullptr;
    }

    void WriteCatalog() {
        // No long value follows this point, so the shared long-value page is written here. The
        // catalog gets one row per table, its own row first with SystemObjectFlags. Each Id is the
        // table's first definition page. The catalog's own data pages are allocated now, after
        // every user page.
        FlushLongValuePage();
        auto addEntry = [&](const Table& t, std::int32_t flags) {
            const Value row[] = {static_cast<std::int32_t>(t.definitionPages.front()),
                                 std::int32_t{0},
                                 t.name,
                                 std::int32_t{1}, // a table
                                 creationDate_,
                                 creationDate_,
                                 flags,
                                 Null{}};
            AppendRow(catalog_, row);
        };
        addEntry(catalog_, static_cast<std::int32_t>(SystemObjectFlags));
        for (const auto& t : tables_)
            addEntry(t, 0);
        FlushDataPage(catalog_);
    }

    // Builds a usage map row: type 0 holds its own bitmap from a start page on; type 1, for maps
    // too long for one row, points to bitmap pages that each cover a fixed range of pages.
    std::vector<std::uint8_t>
    UsageMap(const std::vector<std::uint32_t>& pages, std::uint32_t coverEnd,
             std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, PageSize>>>& bitmapPages) {
        // Type 0 starts at the first page rounded down to a multiple of 8. For example, pages {13,
        // 14, 20} give start 8, end 21 and 2 bytes: bits 5 and 6 of the first byte and bit 4 of
        // the second. No pages with coverEnd 0 still give one zero byte.
        const std::uint32_t start = pages.empty() ? 0 : pages.front() & ~7u;
        const std::uint32_t end = std::max(coverEnd, pages.empty() ? 0 : pages.back() + 1);
        std::vector<std::uint8_t> row;
        const std::size_t bytes = std::max<std::size_t>(1, (end - start + 7) / 8);
        if (bytes <= MaxInlineUsageMapBytes) {
            row.assign(5 + bytes, 0);
            Put32(row.data() + 1, start);
            for (std::uint32_t p : pages)
                row[5 + (p - start) / 8] |= static_cast<std::uint8_t>(1u << ((p - start) % 8));
            return row;
        }
        // Type 1 covers from page 0 in blocks of UsageMapBitmapPageBits pages, allocating one
        // bitmap page per block. Page p is in block p / UsageMapBitmapPageBits, at bit p %
        // UsageMapBitmapPageBits.
        const std::size_t blocks = (end + UsageMapBitmapPageBits - 1) / UsageMapBitmapPageBits;
        row.assign(1 + 4 * blocks, 0);
        row[0] = 0x01;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::array<std::uint8_t, PageSize> page{};
            page[0] = 0x05;
            page[1] = 0x01;
            for (std::uint32_t p : pages)
                if (p / UsageMapBitmapPageBits == b) {
                    const std::size_t bit = p % UsageMapBitmapPageBits;
                    page[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
                }
            const std::uint32_t number = AllocatePage();
            Put32(row.data() + 1 + 4 * b, number);
            bitmapPages.emplace_back(number, page);
        }
        return row;
    }

    void WriteUsageMaps() {
        std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, PageSize>>> bitmapPages;
        std::optional<RowPage> mapPage;
        // Map rows share row pages with owner 0. Bitmap pages are allocated by UsageMap in between
        // and written after the map pages.
        auto place = [&](const std::vector<std::uint8_t>& row) {
            if (!mapPage || !mapPage->Fits(row.size())) {
                if (mapPage) WritePage(mapPage->Number(), mapPage->Finish());
                mapPage.emplace(AllocatePage(), 0);
            }
            return mapPage->Add(row);
        };
        for (Table* t : AllTables()) {
            t->usedMapRow = place(UsageMap(t->dataPages, 0, bitmapPages));
            // The table's pages with room for more rows: none, the file is written complete.
            t->freeMapRow = place(UsageMap({}, 0, bitmapPages));
        }
        if (mapPage) WritePage(mapPage->Number(), mapPage->Finish());
        for (const auto& [number, page] : bitmapPages)
            WritePage(number, page);
    }

    // Page 1 lists the file's free pages. It must cover every page, since a writer may treat
    // pages beyond its range as free.
    void WriteGlobalUsageMap() {
        std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, PageSize>>> bitmapPages;
        std::vector<std::uint8_t> row;
        std::uint32_t covered = nextPage_;
        // UsageMap may allocate bitmap pages beyond the range it covers. The loop then rolls
        // nextPage_ back and widens the range to include them, until every allocated page lies
        // inside the map. No page is marked, so none is listed as free.
        for (;;) {
            const std::uint32_t before = nextPage_;
            bitmapPages.clear();
            row = UsageMap({}, covered, bitmapPages);
            if (nextPage_ <= covered) break;
            covered = nextPage_; // bitmap pages were added beyond the range: cover them too
            nextPage_ = before;
        }
        RowPage page(GlobalUsageMapPage, 0);
        page.Add(row);
        WritePage(GlobalUsageMapPage, page.Finish());
        for (const auto& [number, bitmap] : bitmapPages)
            WritePage(number, bitmap);
    }

    void Finalise() {
        try {
            // A regular file is committed through Replacement, a memory file is left to the
            // caller, and a stream gets the bytes copied in. Any FileError marks the writer
            // failed.
            if (file_) {
                file_->Commit(); // synced and checked, then renamed over the target
                fd_ = -1;
                committed_ = true;
                return;
            }
            if (options_.memoryFile >= 0) {
                committed_ = true;
                return;
            }
            CopyToStream();
            committed_ = true;
        } catch (const FileError& e) {
            failed_ = true;
            throw WriteError(e.what());
        }
    }

    // The finished database from memory into the stream, in order.
    void CopyToStream() {
        const FileSizeLimitFailsWrites sizeLimit;
        // The size is where the last page ends; reading then restarts from offset 0.
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        if (size < 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            throw FileError(target_.string(), "cannot write", errno);
        // The path "-" means standard output, which is not closed here.
        const bool standardOutput = output_.path == "-";
        const int out =
            standardOutput ? STDOUT_FILENO : ::open(output_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (out < 0) throw FileError(target_.string(), "cannot write", errno);
        const auto closeOut = [&] {
            if (!standardOutput) ::close(out);
        };
        char buffer[65536];
        for (off_t done = 0; done < size;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 before size bytes is reported as EIO.
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                closeOut();
                throw FileError(target_.string(), "cannot write", error);
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n - written));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    const int error = w < 0 ? errno : EIO;
                    closeOut();
                    throw FileError(target_.string(), "cannot write", error);
                }
                written += w;
            }
            done += n;
        }
        // A failed close is reported like a failed write.
        if (!standardOutput && ::close(out) != 0) throw FileError(target_.string(), "cannot write", errno);
    }

    std::filesystem::path target_;
    std::filesystem::path tempPath_; // where the pages go, for messages
    OutputTarget output_;
    std::optional<Replacement> file_; // for a regular file
    WriterOptions options_;
    double creationDate_ = 0;
    std::array<std::uint8_t, PageSize> header_{};
    // Set to -1 once a Replacement has committed. The destructor closes it only when it came from
    // memfd_create.
    int fd_ = -1;
    bool committed_ = false;
    bool failed_ = false;
    // The next page to allocate, and so also the page count.
    std::uint32_t nextPage_ = 0;
    std::uint32_t writtenPages_ = 0;
    Table catalog_;
    std::deque<Table> tables_; // stable addresses: current_ points into it
    Table* current_ = nullptr;
    // The page shared by single-row long values of every table. It is written when full, when a
    // chain replaces it, or at WriteCatalog.
    std::optional<RowPage> longValuePage_;
    WriterStats stats_;
};

// All the work is in Impl; these methods forward to it.
DatabaseWriter::DatabaseWriter(const std::filesystem::path& target, WriterOptions options)
    : d(std::make_unique<Impl>(target, std::move(options))) {}
DatabaseWriter::~DatabaseWriter() = default;

void DatabaseWriter::BeginTable(const std::u16string& name, std::vector<ColumnDef> columns) {
    d->BeginTable(name, std::move(columns));
}
void DatabaseWriter::AddRow(std::span<const Value> row) {
    d->AddRow(row);
}
WriterStats DatabaseWriter::Commit() {
    return d->Commit();
}

} // namespace jet
