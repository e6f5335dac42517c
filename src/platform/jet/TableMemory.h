#pragma once

#include <cstddef>
#include <string>

namespace jet::detail {

struct Table;

// The row places and column indexes of large tables are remembered per file version in the cache
// folder, so that a program started again on a large database reads what its first statement needs
// instead of the whole table. What is remembered is a help, never a cause of failure: whatever goes
// wrong with it, the table is read. version: the file's VersionLine.

// Remembers a large table's rows and indexes; small tables are read anew anyway, as quickly.
void RememberTable(const std::string& version, const Table& table);

// Fills the table's rows and indexes from what was remembered for this version; false, with the
// table untouched, when there is nothing sound to use. pages: how many pages the file has.
bool RecallTable(const std::string& version, Table& table, std::size_t pages);

} // namespace jet::detail
