#include "platform/jet/OpenFile.h"

#include "platform/ado/DatabaseError.h"
#include "platform/jet/SoundFiles.h"
#include "platform/jet/TableMemory.h"
#include "platform/jet/Text.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace jet::detail {
namespace {

using ado::DatabaseError;
using ado::FieldValue;

template <typename T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

QString GuidText(const unsigned char* g) {
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(Load<std::uint32_t>(g), 8, 16, QChar('0'))
        .arg(Load<std::uint16_t>(g + 4), 4, 16, QChar('0'))
        .arg(Load<std::uint16_t>(g + 6), 4, 16, QChar('0'))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(g + 8), 2).toHex()))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(g + 10), 6).toHex()))
        .toUpper();
}

} // namespace

OpenFile::OpenFile(const std::string& path, const FileVersion& version, bool jet3)
    : path_(path), version_(version), jet3_(jet3) {
    mdb_ = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb_) throw DatabaseError(QStringLiteral("cannot open %1 as an Access database").arg(Path(path)));
    // The file checked must be the file opened: it may have been replaced in between. Only the
    // change time may differ, as it does after a change of mode that leaves the contents alone.
    struct stat st {};
    FileVersion opened;
    if (::fstat(fileno(mdb_->f->stream), &st) == 0) {
        opened = VersionOf(st);
        opened.Changed = version.Changed;
    }
    if (!(opened == version)) {
        mdb_close(mdb_);
        throw DatabaseError(QStringLiteral("%1 changed while it was being opened").arg(Path(path)));
    }
    pageCache_ = ReadThroughPageCache(mdb_->f->stream, version.Size);
    mdb_set_bind_size(mdb_, 1 << 20);
    if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
        mdb_close(mdb_);
        throw DatabaseError(QStringLiteral("cannot read the list of tables of %1").arg(Path(path)));
    }
}

OpenFile::~OpenFile() {
    tables_.clear();
    mdb_close(mdb_);
}

std::string OpenFile::VersionLine() const { return detail::VersionLine(path_, version_); }

QStringList OpenFile::UserTableNames() const {
    QStringList names;
    for (guint i = 0; i < mdb_->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
        if (entry->object_type != MDB_TABLE || (entry->flags & SystemObjectFlags) != 0) continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!name.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive)) names << name;
    }
    return names;
}

Table& OpenFile::GetTable(const QString& name) {
    const QString key = name.toCaseFolded();
    if (auto it = tables_.find(key); it != tables_.end()) return *it->second;
    MdbCatalogEntry* found = nullptr;
    for (guint i = 0; i < mdb_->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
        if (entry->object_type == MDB_TABLE &&
            QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0) {
            found = entry;
            break;
        }
    }
    if (!found) throw DatabaseError(QStringLiteral("no table %1 in %2").arg(name, Path(path_)));
    auto table = std::make_unique<Table>();
    table->name = QString::fromUtf8(found->object_name);
    table->def = mdb_read_table(found);
    if (!table->def || !mdb_read_columns(table->def))
        throw DatabaseError(QStringLiteral("cannot read the definition of table %1").arg(table->name));
    for (guint i = 0; i < table->def->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->def->columns, i));
        const auto type = static_cast<ColumnType>(col->col_type);
        const int size = type == ColumnType::Text     ? col->col_size / (jet3_ ? 1 : 2)
                         : type == ColumnType::Binary ? col->col_size
                                                      : 0;
        table->columns.push_back({QString::fromUtf8(col->name), type, size, i});
    }
    const auto pages = static_cast<std::size_t>(version_.Size) / static_cast<std::size_t>(mdb_->fmt->pg_size);
    if (!RecallTable(VersionLine(), *table, pages)) {
        mdb_rewind_table(table->def);
        while (mdb_fetch_row(table->def))
            table->rows.push_back({table->def->cur_phys_pg, static_cast<std::uint16_t>(table->def->cur_row - 1)});
        // libmdb reads a page past the end of the file as zeros, so a file cut short shows fewer
        // rows without a word. The definition records the row count (0 when a database was not
        // closed properly), so only fewer rows than recorded mean damage.
        if (table->rows.size() < table->def->num_rows)
            throw DatabaseError(QStringLiteral("%1 is damaged: table %2 has fewer rows than it records")
                                    .arg(Path(path_), table->name));
    }
    pageInBuffer_ = 0;
    return *tables_.emplace(key, std::move(table)).first->second;
}

void OpenFile::ReadRow(Table& t, RowPlace place, std::vector<MdbField>& fields) {
    if (pageInBuffer_ != place.page) {
        if (mdb_read_pg(mdb_, place.page) != static_cast<ssize_t>(mdb_->fmt->pg_size)) Damaged();
        pageInBuffer_ = place.page;
    }
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb_, place.row, &start, &size) != 0 || size == 0) Damaged();
    fields.resize(t.def->num_cols);
    if (mdb_crack_row(t.def, start & RowOffsetMask, size, fields.data()) < 0) Damaged();
}

FieldValue OpenFile::Decode(const Column& c, const MdbField& f) {
    if (c.type == ColumnType::Boolean) return std::int64_t{f.is_null ? 0 : 1}; // the value is the null bit
    if (f.is_null || !f.value) return std::monostate{};
    // libmdb checks only that a field does not end past its row; a damaged offset table can
    // still give a negative size.
    if (f.siz < 0 || f.start < 0 || f.start + f.siz > static_cast<int>(mdb_->fmt->pg_size)) Damaged();
    const auto* p = static_cast<const unsigned char*>(f.value);
    const auto size = static_cast<std::size_t>(f.siz);
    auto need = [&](std::size_t n) {
        if (size < n) Damaged();
    };
    switch (c.type) {
    case ColumnType::Byte: need(1); return std::int64_t{p[0]};
    case ColumnType::Integer: need(2); return std::int64_t{Load<std::int16_t>(p)};
    case ColumnType::LongInteger: need(4); return std::int64_t{Load<std::int32_t>(p)};
    case ColumnType::Currency: need(8); return static_cast<double>(Load<std::int64_t>(p)) / 10000.0;
    case ColumnType::Single: need(4); return static_cast<double>(Load<float>(p));
    case ColumnType::Double:
    case ColumnType::DateTime: need(8); return Load<double>(p);
    case ColumnType::Guid: need(16); return GuidText(p);
    case ColumnType::Text: return DecodeText(static_cast<const char*>(f.value), size, jet3_);
    case ColumnType::LongText: {
        const QByteArray bytes = LongValue(p, size);
        return DecodeText(bytes.constData(), static_cast<std::size_t>(bytes.size()), jet3_);
    }
    case ColumnType::LongBinary: return LongValue(p, size);
    default: return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size));
    }
}

void OpenFile::Damaged() const {
    throw DatabaseError(QStringLiteral("%1 is damaged: a row cannot be read").arg(Path(path_)));
}

// A memo or OLE value: in the row, in one long-value row, or in a chain of them.
QByteArray OpenFile::LongValue(const unsigned char* field, std::size_t size) {
    if (size < LongValueFieldSize) return {};
    const auto header = Load<std::uint32_t>(field);
    const std::size_t length = header & LongValueLengthMask;
    if (header & LongValueInline) {
        const std::size_t stored = std::min(length, size - LongValueFieldSize);
        return QByteArray(reinterpret_cast<const char*>(field + LongValueFieldSize), static_cast<qsizetype>(stored));
    }
    // A value cannot be larger than the file, nor its chain longer than the file has pages.
    if (length > static_cast<std::size_t>(version_.Size)) LongValueDamaged();
    std::int32_t pointer = Load<std::int32_t>(field + 4);
    QByteArray out;
    if (header & LongValueSinglePage) {
        auto [row, rowSize] = LongValueRow(pointer);
        if (rowSize < length) LongValueDamaged();
        return QByteArray(row, static_cast<qsizetype>(length));
    }
    out.reserve(static_cast<qsizetype>(length));
    std::size_t links = 0;
    const std::size_t pages = static_cast<std::size_t>(version_.Size) / static_cast<std::size_t>(mdb_->fmt->pg_size);
    while (static_cast<std::size_t>(out.size()) < length) {
        if (pointer == 0 || ++links > pages) LongValueDamaged();
        auto [row, rowSize] = LongValueRow(pointer);
        if (rowSize <= 4) LongValueDamaged();
        const std::size_t take = std::min(rowSize - 4, length - static_cast<std::size_t>(out.size()));
        out.append(row + 4, static_cast<qsizetype>(take));
        pointer = Load<std::int32_t>(row);
    }
    return out;
}

// A row of a long-value page: its bytes and length. Read straight from the page cache where
// there is one, as libmdb finds it (which copies the page three times over).
std::pair<const char*, std::size_t> OpenFile::LongValueRow(std::int32_t pointer) {
    const auto pageSize = static_cast<std::size_t>(mdb_->fmt->pg_size);
    std::size_t offset = 0, length = 0;
    const char* page = nullptr;
    if (pageCache_) {
        const auto row = PointerRow(static_cast<std::uint32_t>(pointer));
        page = pageCache_->Page(PointerPage(static_cast<std::uint32_t>(pointer)), pageSize);
        if (!page) LongValueDamaged();
        // The table of row starts follows the row count; a row ends where the one before starts.
        const auto starts = page + mdb_->fmt->row_count_offset + 2;
        const auto start = Load<std::uint16_t>(starts + row * 2);
        const std::size_t end = row == 0 ? pageSize : Load<std::uint16_t>(starts + (row - 1) * 2) & RowOffsetMask;
        offset = start;
        length = end - (start & RowOffsetMask);
    } else {
        void* buffer = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb_, pointer, &buffer, &start, &size) != 0) LongValueDamaged();
        page = static_cast<const char*>(buffer);
        offset = static_cast<std::size_t>(start);
        length = size;
    }
    if (offset + length > pageSize || offset + length < offset) LongValueDamaged();
    return {page + offset, length};
}

void OpenFile::LongValueDamaged() const {
    throw DatabaseError(QStringLiteral("%1 is damaged: a long value cannot be read").arg(Path(path_)));
}

} // namespace jet::detail
