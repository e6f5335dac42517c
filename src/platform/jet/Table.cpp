#include "platform/jet/Table.h"

#include "platform/jet/Libmdb.h"

namespace jet::detail {

Table::~Table() {
    if (def) mdb_free_tabledef(def);
}

const Column* Table::Find(const QString& column) const {
    for (const auto& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

} // namespace jet::detail
