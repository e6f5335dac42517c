#pragma once

// Our own reader of Access files: Jet 3 and Jet 4 .mdb files and unencrypted ACE .accdb files.
//
// Bounded by construction:
//  - the file is mapped read-only and each page is reached through Page(), which gives a page only
//    when the whole of it lies in the file;
//  - every offset read from a page is checked against that page before it is followed, and every
//    read of a row or a field stays inside its page;
//  - every chain a file describes (the pages of a table definition, a long value's rows) is cut off
//    after as many links as the file has pages, and the walk through a usage map moves forward
//    only;
//  - whatever a damaged file holds ends in an ado::DatabaseError, never in a read outside the file.
// Rows are found and cracked as libmdb finds and cracks them, so that both give the same cells.

#include "platform/ado/Provider.h"
#include "platform/jet/FileHeader.h"
#include "platform/jet/Format.h"
#include "base/FileVersion.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace jet {

// A column of a table definition, as the definition holds it.
struct ReaderColumn {
    QString name;
    ColumnType type{};
    std::uint8_t number = 0;       // its place in a row's null mask
    std::uint16_t varIndex = 0;    // variable columns: its entry in a row's offset table
    std::uint16_t fixedOffset = 0; // fixed columns: where it starts after the column count
    std::uint16_t size = 0;        // stored size in bytes (0 for Boolean)
    bool fixed = false;
    std::uint16_t fixedOrdinal = 0; // fixed columns: how many fixed columns come before it

    // The size a schema shows: characters for Text, bytes for Binary, else 0.
    int SchemaSize(bool jet3) const;
};

// A table's definition: its columns in the order of their numbers, and where its rows are listed.
struct TableDefinition {
    QString name;
    std::uint32_t page = 0;         // the definition's first page
    std::uint32_t recordedRows = 0; // the row count the definition records (0 after an unclean close)
    std::uint16_t varColumns = 0;
    std::vector<ReaderColumn> columns;
    std::vector<std::uint8_t> usageMap; // the row listing the table's data pages
    // What a row must hold for every column to lie in it: fixedEnds[k] is where the last of the
    // first k fixed columns ends; varEntries the entries of the offset table that end a column.
    std::vector<std::uint32_t> fixedEnds;
    std::vector<std::uint32_t> varEntries;

    // The column of that name, compared without regard to case; null when there is none.
    const ReaderColumn* Find(const QString& column) const;
};

// A row of a table: the data page and the row's number on it.
struct RowPlace {
    std::uint32_t page;
    std::uint16_t row;
};

// An entry of the catalog that names a table.
struct CatalogEntry {
    QString name;
    std::uint32_t definitionPage = 0;
    std::uint32_t flags = 0;

    bool IsUserTable() const; // neither flagged as a system object nor named MSys...
};

// One row located on its page, with what its header says; valid while its reader lives.
struct RowView {
    const std::uint8_t* page = nullptr;
    std::uint32_t start = 0; // within the page
    std::uint32_t size = 0;
    std::uint32_t columns = 0;    // the column count the row records
    std::uint32_t varColumns = 0; // the variable columns it records
    std::uint32_t maskSize = 0;   // bytes of its null mask
    // Jet 3 rows of more than 256 bytes keep one-byte offsets and a table of jumps.
    std::uint32_t jumps = 0;
    std::uint32_t offsetsEnd = 0;
};

// Where one value of a row lies, as libmdb's row cracking says. start is within the page.
struct FieldPlace {
    bool null = true;
    bool present = false;
    std::int64_t start = 0;
    std::int64_t size = 0;
};

class Reader {
public:
    // Maps the file at path, which must still be `version` (only the change time may differ, as it
    // does after a change of mode). Throws ado::DatabaseError.
    Reader(const std::string& path, const FileVersion& version);
    // Reads bytes that the caller keeps for as long as the reader lives; name is for messages.
    Reader(std::span<const std::uint8_t> bytes, QString name);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    FileFormat Format() const { return format_; }
    bool Jet3() const { return format_ == FileFormat::Jet3; }
    std::size_t PageBytes() const { return pageSize_; }
    std::size_t Pages() const { return pages_; }
    // Throws unless the file holds whole pages, three at least: the header, the global usage map
    // and the catalog's definition. The header alone can be read without.
    void CheckWhole() const;
    // The file's first bytes, at most one page: what the header fields are read from.
    std::span<const std::uint8_t> Start() const;

    // The tables of the catalog, in catalog order; read on first use.
    const std::vector<CatalogEntry>& Tables();
    // The catalog entry of that name, compared without regard to case; null when there is none.
    const CatalogEntry* FindTable(const QString& name);

    // Reads the definition of every table of the catalog, and where each lists its pages; throws
    // when any of them is damaged. Rows and values are read only when asked for.
    void CheckStructure();

    TableDefinition ReadDefinition(const CatalogEntry& entry) const;
    // Every row of the table in table order, deleted rows and rows that cannot be cracked left out,
    // as libmdb leaves them out. Fewer rows than the definition records is damage.
    std::vector<RowPlace> ReadRows(const TableDefinition& table) const;

    // The same rows, each given to visit with its place while its page is at hand: one pass over
    // the table's pages, read a run at a time. The view is valid during the call only.
    void ScanRows(const TableDefinition& table,
                  const std::function<void(RowPlace, const RowView&)>& visit) const;

    // The row at place; throws when it is not one the table's scan would give.
    RowView Row(const TableDefinition& table, RowPlace place) const;
    FieldPlace Field(const TableDefinition& table, const RowView& row, std::size_t column) const;
    // The value of one column of a row: NULL, an integer (Boolean to Long), a double (Currency,
    // Single, Double, DateTime), text (Text, Memo, Guid), bytes (everything else).
    ado::FieldValue Value(const TableDefinition& table, const RowView& row, std::size_t column) const;

    // A Text column's value case-folded into out when it is all ASCII, as QString::toCaseFolded
    // would fold it: Done; Null for NULL; NotAscii (out undefined) for anything else, which the
    // caller reads through Value. Throws as Value does.
    enum class Folded { Done, Null, NotAscii };
    Folded FoldedAsciiText(const TableDefinition& table, const RowView& row, std::size_t column,
                           QString& out) const;

    // The page of that number, decoded when the file's pages are encoded; throws when the page does
    // not lie wholly in the file.
    const std::uint8_t* Page(std::uint32_t number) const;

    [[noreturn]] void Damaged(const QString& what) const;

    // Whether the mapped file was cut short while it was read (a copy written over it in place):
    // the pages past its new end read as zeros from then on, and what was read from them is void.
    bool ChangedWhileRead() const { return changed_.load(std::memory_order_acquire); }

private:
    void Init();
    bool Crack(const TableDefinition& table, const std::uint8_t* page, std::uint32_t start,
               std::uint32_t size, RowView& row) const;
    bool Sound(const TableDefinition& table, const RowView& row) const;
    void CheckUsageMap(const TableDefinition& table) const;
    std::vector<std::uint32_t> ListedPages(const TableDefinition& table) const;
    const std::uint8_t* PageRun(std::uint32_t first, std::size_t count,
                                std::vector<std::uint8_t>& buffer) const;
    std::uint32_t VarOffset(const RowView& row, std::uint32_t index) const;
    // A row by pointer, as libmdb finds it: its bytes, or a throw. Long values must lie on data
    // pages, which libmdb does not check.
    std::span<const std::uint8_t> PointedRow(std::uint32_t pointer, bool onDataPage = false) const;
    QByteArray LongValue(const std::uint8_t* field, std::size_t size) const;
    QString Text(const std::uint8_t* data, std::size_t size) const;

    QString name_;
    int fd_ = -1;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    FileFormat format_ = FileFormat::NotAccess;
    std::size_t pageSize_ = PageSize;
    std::size_t pages_ = 0;
    std::uint32_t pageKey_ = 0;
    QString shortness_; // why the file is not whole
    std::size_t rowCountOffset_ = RowCountOffset;
    mutable std::unordered_map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> decoded_;
    bool catalogRead_ = false;
    std::vector<CatalogEntry> tables_;
    std::atomic<bool> changed_{false};
    int guard_ = -1; // the slot that guards the mapping, -1 for none
};

} // namespace jet
