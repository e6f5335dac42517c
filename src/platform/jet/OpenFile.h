#pragma once

#include "platform/ado/Provider.h"
#include "platform/jet/Reader.h"
#include "platform/jet/Table.h"
#include "base/FileVersion.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace jet::detail {

// A file's path as messages show it.
inline QString Path(const std::string& path) {
    return QString::fromStdString(path);
}

// One version of a file, mapped and read by our reader. Throws DatabaseError.
class OpenFile {
public:
    // The file must still be that version: a file replaced since is refused.
    OpenFile(const std::string& path, const FileVersion& version);

    Reader& File() { return reader_; }

    // User tables in catalog order: not system tables, and not those named MSys.
    QStringList UserTableNames();

    // The table of that name (compared without regard to case), with its definition.
    Table& GetTable(const QString& name);
    // Finds the table's rows, unless they are known.
    void ReadRows(Table& t);

    RowView ReadRow(const Table& t, RowPlace place) const { return reader_.Row(t.def, place); }
    // The value of column c of a row.
    ado::FieldValue Decode(const Table& t, const Column& c, const RowView& row) const {
        return reader_.Value(t.def, row, c.index);
    }

private:
    std::string path_;
    Reader reader_;
    std::map<QString, std::unique_ptr<Table>> tables_; // by case-folded name
};

} // namespace jet::detail
