#pragma once

#include "platform/jet/Reader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace jet::detail {

struct Column {
    QString name;
    ColumnType type{};
    int size = 0;          // Text: characters; Binary: bytes
    std::size_t index = 0; // into the definition's columns
};

// A table of an open file, as far as it has been read: its definition, where its rows are, and
// the indexes its columns have been given.
struct Table {
    TableDefinition def;
    QString name;
    std::vector<Column> columns;
    std::vector<RowPlace> rows; // in table order, once rowsRead
    bool rowsRead = false;
    // Per column, where each value lies: text by its case-folded form, numbers by value.
    std::unordered_map<std::size_t, std::unordered_map<QString, std::vector<std::uint32_t>>> textIndexes;
    std::unordered_map<std::size_t, std::unordered_map<std::int64_t, std::vector<std::uint32_t>>>
        numberIndexes;
    std::unordered_map<std::size_t, std::unordered_map<double, std::vector<std::uint32_t>>> floatIndexes;

    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // The column of that name, compared without regard to case; null when there is none.
    const Column* Find(const QString& column) const;
};

} // namespace jet::detail
