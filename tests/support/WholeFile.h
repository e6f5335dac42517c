#pragma once

// Every cell of every table of an Access file, read by our reader and by libmdb, for tests and
// the fuzz target that hold the two against each other.

#include "platform/ado/Provider.h"
#include "platform/jet/Format.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wholefile {

struct Column {
    QString name;
    jet::ColumnType type{};
    int size = 0; // as a schema shows it
};

struct Table {
    QString name;
    bool refused = false;
    QString error;
    std::vector<Column> columns;
    std::vector<std::vector<ado::FieldValue>> rows;
};

struct Database {
    bool refused = false; // the list of tables could not be read
    QString error;
    std::vector<Table> tables; // every table of the catalog, user and system, in catalog order
};

// With libmdb, as the providers read files before they had a reader of their own: catalog, table
// definitions, rows found by libmdb's scan and cracked by libmdb, values decoded from the cracked
// fields. Prints libmdb's own complaints on stderr.
Database ReadWithLibmdb(const std::string& path);

// With our reader, from the file or from bytes.
Database ReadWithReader(const std::string& path);
Database ReadWithReader(std::span<const std::uint8_t> bytes);

// Where the two differ when both read a table; nullopt when they agree. Strict: names must be equal.
// Lenient, for damaged files: names that libmdb's own text conversion would spell otherwise (lone
// surrogates, NULs, control characters, very long ones) are not compared.
std::optional<std::string> Difference(const Database& ours, const Database& libmdb, bool lenient = false);

} // namespace wholefile
