#include "support/WholeFile.h"

#include "platform/ado/DatabaseError.h"
#include "platform/jet/Reader.h"
#include "platform/jet/Text.h"

// The libmdb 1.0 header needs these first when compiled as C++.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace wholefile {
namespace {

using ado::FieldValue;
using jet::ColumnType;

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

struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file open in libmdb, read as the providers read it before.
class LibmdbFile {
public:
    explicit LibmdbFile(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) size_ = st.st_size;
        mdb_ = mdb_open(path.c_str(), MDB_NOFLAGS);
        if (!mdb_) throw Refusal("cannot open");
        mdb_set_bind_size(mdb_, 1 << 20);
        jet3_ = IS_JET3(mdb_);
    }
    ~LibmdbFile() { mdb_close(mdb_); }
    LibmdbFile(const LibmdbFile&) = delete;
    LibmdbFile& operator=(const LibmdbFile&) = delete;

    Database Read() {
        Database db;
        if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
            db.refused = true;
            db.error = QStringLiteral("cannot read the list of tables");
            return db;
        }
        for (guint i = 0; i < mdb_->catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (entry->object_type != MDB_TABLE) continue;
            Table t;
            t.name = QString::fromUtf8(entry->object_name);
            try {
                ReadTable(entry, t);
            } catch (const Refusal& e) {
                t.refused = true;
                t.error = QString::fromUtf8(e.what());
                t.columns.clear();
                t.rows.clear();
            }
            db.tables.push_back(std::move(t));
        }
        return db;
    }

private:
    void ReadTable(MdbCatalogEntry* entry, Table& t) {
        MdbTableDef* def = mdb_read_table(entry);
        if (!def) throw Refusal("cannot read the definition");
        struct Free {
            MdbTableDef* d;
            ~Free() { mdb_free_tabledef(d); }
        } free{def};
        if (!mdb_read_columns(def)) throw Refusal("cannot read the columns");
        for (guint i = 0; i < def->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            const auto type = static_cast<ColumnType>(col->col_type);
            const int size = type == ColumnType::Text     ? col->col_size / (jet3_ ? 1 : 2)
                             : type == ColumnType::Binary ? col->col_size
                                                          : 0;
            t.columns.push_back({QString::fromUtf8(col->name), type, size});
        }
        std::vector<std::pair<std::uint32_t, int>> places;
        mdb_rewind_table(def);
        while (mdb_fetch_row(def))
            places.emplace_back(def->cur_phys_pg, static_cast<int>(def->cur_row) - 1);
        if (places.size() < def->num_rows) throw Refusal("fewer rows than it records");
        std::vector<MdbField> fields(def->num_cols);
        for (const auto& [page, row] : places) {
            if (mdb_read_pg(mdb_, page) != static_cast<ssize_t>(mdb_->fmt->pg_size)) throw Refusal("a row");
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb_, row, &start, &size) != 0 || size == 0) throw Refusal("a row");
            if (mdb_crack_row(def, start & 0x1FFF, size, fields.data()) < 0) throw Refusal("a row");
            std::vector<FieldValue> values;
            for (std::size_t c = 0; c < t.columns.size(); ++c)
                values.push_back(Decode(t.columns[c].type, fields[c]));
            t.rows.push_back(std::move(values));
        }
    }

    FieldValue Decode(ColumnType type, const MdbField& f) {
        if (type == ColumnType::Boolean) return std::int64_t{f.is_null ? 0 : 1};
        if (f.is_null || !f.value) return std::monostate{};
        if (f.siz < 0 || f.start < 0 || f.start + f.siz > static_cast<int>(mdb_->fmt->pg_size))
            throw Refusal("a field");
        const auto* p = static_cast<const unsigned char*>(f.value);
        const auto size = static_cast<std::size_t>(f.siz);
        auto need = [&](std::size_t n) {
            if (size < n) throw Refusal("a field");
        };
        switch (type) {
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
            return jet::DecodeText(static_cast<const char*>(f.value), size, jet3_);
        case ColumnType::LongText: {
            const QByteArray bytes = LongValue(p, size);
            return jet::DecodeText(bytes.constData(), static_cast<std::size_t>(bytes.size()), jet3_);
        }
        case ColumnType::LongBinary:
            return LongValue(p, size);
        default:
            return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size));
        }
    }

    QByteArray LongValue(const unsigned char* field, std::size_t size) {
        if (size < jet::LongValueFieldSize) return {};
        const auto header = Load<std::uint32_t>(field);
        const std::size_t length = header & jet::LongValueLengthMask;
        if (header & jet::LongValueInline) {
            const std::size_t stored = std::min(length, size - jet::LongValueFieldSize);
            return QByteArray(reinterpret_cast<const char*>(field + jet::LongValueFieldSize),
                              static_cast<qsizetype>(stored));
        }
        if (length > static_cast<std::size_t>(size_)) throw Refusal("a long value");
        auto pointer = Load<std::int32_t>(field + 4);
        if (header & jet::LongValueSinglePage) {
            const auto [row, rowSize] = Row(pointer);
            if (rowSize < length) throw Refusal("a long value");
            return QByteArray(row, static_cast<qsizetype>(length));
        }
        QByteArray out;
        std::size_t links = 0;
        const auto pages = static_cast<std::size_t>(size_) / static_cast<std::size_t>(mdb_->fmt->pg_size);
        while (static_cast<std::size_t>(out.size()) < length) {
            if (pointer == 0 || ++links > pages) throw Refusal("a long value");
            const auto [row, rowSize] = Row(pointer);
            if (rowSize <= 4) throw Refusal("a long value");
            const std::size_t take = std::min(rowSize - 4, length - static_cast<std::size_t>(out.size()));
            out.append(row + 4, static_cast<qsizetype>(take));
            pointer = Load<std::int32_t>(row);
        }
        return out;
    }

    std::pair<const char*, std::size_t> Row(std::int32_t pointer) {
        void* buffer = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb_, pointer, &buffer, &start, &size) != 0) throw Refusal("a long value");
        if (static_cast<std::size_t>(start) + size > static_cast<std::size_t>(mdb_->fmt->pg_size))
            throw Refusal("a long value");
        return {static_cast<const char*>(buffer) + start, size};
    }

    MdbHandle* mdb_ = nullptr;
    bool jet3_ = false;
    off_t size_ = 0;
};

Database ReadWith(jet::Reader& reader) {
    Database db;
    std::vector<jet::CatalogEntry> entries;
    try {
        reader.CheckWhole();
        entries = reader.Tables();
    } catch (const ado::DatabaseError& e) {
        db.refused = true;
        db.error = e.Message();
        return db;
    }
    for (const auto& entry : entries) {
        Table t;
        t.name = entry.name;
        try {
            const jet::TableDefinition def = reader.ReadDefinition(entry);
            for (const auto& c : def.columns)
                t.columns.push_back({c.name, c.type, c.SchemaSize(reader.Jet3())});
            for (const jet::RowPlace& place : reader.ReadRows(def)) {
                const jet::RowView row = reader.Row(def, place);
                std::vector<FieldValue> values;
                for (std::size_t c = 0; c < def.columns.size(); ++c)
                    values.push_back(reader.Value(def, row, c));
                t.rows.push_back(std::move(values));
            }
        } catch (const ado::DatabaseError& e) {
            t.refused = true;
            t.error = e.Message();
            t.columns.clear();
            t.rows.clear();
        }
        db.tables.push_back(std::move(t));
    }
    return db;
}

std::string Show(const FieldValue& v) {
    std::ostringstream out;
    if (std::holds_alternative<std::monostate>(v)) out << "NULL";
    if (const auto* i = std::get_if<std::int64_t>(&v)) out << *i;
    if (const auto* d = std::get_if<double>(&v)) out << *d;
    if (const auto* s = std::get_if<QString>(&v))
        out << '\'' << s->left(60).toStdString() << "' (" << s->size() << ")";
    if (const auto* b = std::get_if<QByteArray>(&v))
        out << b->size() << " bytes " << b->left(16).toHex().toStdString();
    return out.str();
}

bool SameValue(const FieldValue& a, const FieldValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x && y) return std::memcmp(x, y, sizeof *x) == 0;
    return a == b;
}

// Whether libmdb's own conversion of a name is known to give what ours gives.
bool Comparable(const QString& name) {
    if (name.size() > 60) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() >= 0xA0) && !c.isSurrogate();
    });
}

bool SameName(const QString& ours, const QString& libmdb, bool lenient) {
    return ours == libmdb || (lenient && !Comparable(ours));
}

} // namespace

Database ReadWithLibmdb(const std::string& path) {
    try {
        return LibmdbFile(path).Read();
    } catch (const Refusal& e) {
        Database db;
        db.refused = true;
        db.error = QString::fromUtf8(e.what());
        return db;
    }
}

Database ReadWithReader(const std::string& path) {
    struct stat st {};
    FileVersion version;
    if (::stat(path.c_str(), &st) == 0) version = VersionOf(st);
    try {
        jet::Reader reader(path, version);
        return ReadWith(reader);
    } catch (const ado::DatabaseError& e) {
        Database db;
        db.refused = true;
        db.error = e.Message();
        return db;
    }
}

Database ReadWithReader(std::span<const std::uint8_t> bytes) {
    try {
        jet::Reader reader(bytes, QStringLiteral("the file"));
        return ReadWith(reader);
    } catch (const ado::DatabaseError& e) {
        Database db;
        db.refused = true;
        db.error = e.Message();
        return db;
    }
}

std::optional<std::string> Difference(const Database& ours, const Database& libmdb, bool lenient) {
    if (ours.refused || libmdb.refused) return std::nullopt;
    if (ours.tables.size() != libmdb.tables.size())
        return "the catalog lists " + std::to_string(ours.tables.size()) + " tables, libmdb's " +
               std::to_string(libmdb.tables.size());
    for (std::size_t i = 0; i < ours.tables.size(); ++i) {
        const Table& a = ours.tables[i];
        const Table& b = libmdb.tables[i];
        const std::string where = "table " + std::to_string(i) + " (" + a.name.toStdString() + ")";
        if (!SameName(a.name, b.name, lenient)) return where + ": libmdb names it " + b.name.toStdString();
        if (a.refused || b.refused) continue;
        if (a.columns.size() != b.columns.size()) return where + ": another number of columns";
        for (std::size_t c = 0; c < a.columns.size(); ++c)
            if (!SameName(a.columns[c].name, b.columns[c].name, lenient) ||
                a.columns[c].type != b.columns[c].type || a.columns[c].size != b.columns[c].size)
                return where + ": column " + std::to_string(c) + " (" + a.columns[c].name.toStdString() +
                       ") differs from libmdb's " + b.columns[c].name.toStdString();
        if (a.rows.size() != b.rows.size())
            return where + ": " + std::to_string(a.rows.size()) + " rows, libmdb " +
                   std::to_string(b.rows.size());
        for (std::size_t r = 0; r < a.rows.size(); ++r)
            for (std::size_t c = 0; c < a.columns.size(); ++c)
                if (!SameValue(a.rows[r][c], b.rows[r][c]))
                    return where + ", row " + std::to_string(r) + ", column " +
                           a.columns[c].name.toStdString() + ": " + Show(a.rows[r][c]) + ", libmdb " +
                           Show(b.rows[r][c]);
    }
    return std::nullopt;
}

} // namespace wholefile
