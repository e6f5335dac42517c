#pragma once

#include "platform/jet/Format.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct S_MdbTableDef; // libmdb's MdbTableDef

namespace jet::detail {

struct Column {
    QString name;
    ColumnType type{};
    int size = 0;          // Text: characters; Binary: bytes
    std::size_t index = 0; // into the table's libmdb columns and cracked fields
};

// A row of a table: the data page and the row's number on it.
struct RowPlace {
    std::uint32_t page;
    std::uint16_t row;
};

// A table of an open file, as far as it has been read: its definition, where its rows are, and
// the indexes its columns have been given.
struct Table {
    S_MdbTableDef* def = nullptr; // freed with the table
    QString name;
    std::vector<Column> columns;
    std::vector<RowPlace> rows; // in table order
    // Per column, where each value lies: text by its case-folded form, numbers by value.
    std::unordered_map<std::size_t, std::unordered_map<QString, std::vector<std::uint32_t>>> textIndexes;
    std::unordered_map<std::size_t, std::unordered_map<std::int64_t, std::vector<std::uint32_t>>>
        numberIndexes;
    std::unordered_map<std::size_t, std::unordered_map<double, std::vector<std::uint32_t>>> floatIndexes;

    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    // The column of that name, compared without regard to case; null when there is none.
    const Column* Find(const QString& column) const;
};

} // namespace jet::detail
