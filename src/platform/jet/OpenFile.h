#pragma once

#include "platform/ado/Provider.h"
#include "platform/jet/Libmdb.h"
#include "platform/jet/PageCache.h"
#include "platform/jet/Table.h"
#include "settings/FileVersion.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jet::detail {

// A file's path as messages show it.
inline QString Path(const std::string& path) {
    return QString::fromStdString(path);
}

// One version of a file, open in libmdb, read through a page cache. Throws DatabaseError.
class OpenFile {
public:
    // The version must be the one checked sound: a file replaced since is refused.
    OpenFile(const std::string& path, const FileVersion& version, bool jet3);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const FileVersion& Version() const { return version_; }
    // The version as the cache folder keys what it remembers of it.
    std::string VersionLine() const;

    // User tables in catalog order: not system tables, and not those named MSys.
    QStringList UserTableNames() const;

    // The table of that name (compared without regard to case), its rows found on first use.
    Table& GetTable(const QString& name);

    // Cracks one row into fields (one per column); the fields point into libmdb's page buffer
    // until the next row is read.
    void ReadRow(Table& t, RowPlace place, std::vector<MdbField>& fields);

    // The value of a cracked field of column c.
    ado::FieldValue Decode(const Column& c, const MdbField& f);

private:
    [[noreturn]] void Damaged() const;
    QByteArray LongValue(const unsigned char* field, std::size_t size);
    std::pair<const char*, std::size_t> LongValueRow(std::int32_t pointer);
    [[noreturn]] void LongValueDamaged() const;

    std::string path_;
    FileVersion version_;
    bool jet3_;
    // The stream of mdb_ reads through it: freed only after the destructor has closed that stream.
    std::unique_ptr<PageCache> pageCache_;
    MdbHandle* mdb_ = nullptr;
    std::uint32_t pageInBuffer_ = 0;
    std::map<QString, std::unique_ptr<Table>> tables_; // by case-folded name
};

} // namespace jet::detail
