/*
 * Keeps a Reader on one file version and caches each table's definition and, when asked, its row
 * places, each read once.
 */
#include "platform/jet/OpenFile.h"

#include "platform/ado/DatabaseError.h"

namespace jet::detail {

using ado::DatabaseError;

OpenFile::OpenFile(const std::string& path, const FileVersion& version)
    : path_(path), reader_(path, version) {}

QStringList OpenFile::UserTableNames() {
    QStringList names;
    for (const CatalogEntry& entry : reader_.Tables())
        if (entry.IsUserTable()) names << entry.name;
    return names;
}

Table& OpenFile::GetTable(const QString& name) {
    // The folded key makes "Orders" and "ORDERS" one entry; a missing table throws without
    // caching, so later calls look again.
    const QString key = name.toCaseFolded();
    if (auto it = tables_.find(key); it != tables_.end()) return *it->second;
    const CatalogEntry* entry = reader_.FindTable(name);
    if (!entry) throw DatabaseError(QStringLiteral("no table %1 in %2").arg(name, Path(path_)));
    auto table = std::make_unique<Table>();
    table->def = reader_.ReadDefinition(*entry);
    table->name = entry->name;
    for (std::size_t i = 0; i < table->def.columns.size(); ++i) {
        const ReaderColumn& c = table->def.columns[i];
        table->columns.push_back({c.name, c.type, c.SchemaSize(reader_.Jet3()), i});
    }
    return *tables_.emplace(key, std::move(table)).first->second;
}

void OpenFile::ReadRows(Table& t) {
    // The flag, not an empty list, marks rows read, so an empty table is scanned once; a throwing
    // scan is retried on the next call.
    if (t.rowsRead) return;
    t.rows = reader_.ReadRows(t.def);
    t.rowsRead = true;
}

} // namespace jet::detail
