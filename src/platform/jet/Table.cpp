/*
 * Finds a column of the table by name, comparing without regard to case.
 */
#include "platform/jet/Table.h"

namespace jet::detail {

const Column* Table::Find(const QString& column) const {
    for (const auto& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

} // namespace jet::detail
