#pragma once

#include "langdb/Keys.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace langdb {

// Changes to source folders that keep every byte they do not change: line endings, quoting, BOM,
// order. Each changed file is written under a temporary name beside it and renamed over it.

struct UpdateResult {
    std::vector<FormKey> added;    // keys that had no row, now rows with their design-time text
    std::vector<UnusedRow> unused; // rows no key asks for (row counts data rows from 1)
    bool pruned = false;           // the unused rows were removed
};

// Adds a FormStrings.csv row for each key without one: the key, the design-time text as ENGLISH_US,
// NULL in the other languages. A form's new rows follow its last row when the file keeps each form's
// rows together, else they go at the end. With prune, removes the rows no key asks for.
UpdateResult UpdateFormStrings(const std::filesystem::path& folder, const std::vector<FormKey>& keys,
                               bool prune);

// Percent a pseudo text grows by for an English text of that many visible characters.
unsigned DefaultExpansion(std::size_t visible);

// english as a pseudo-translation: "[" + accented letters + "·" padding + "]". Accelerators (&x,
// &&), line breaks and placeholders (%s, %d, %1, %0:s, %%, {0}, {name}) are kept as they are.
// The empty text stays empty. expandPercent replaces DefaultExpansion.
QString PseudoText(const QString& english, std::optional<unsigned> expandPercent = std::nullopt);

struct PseudoResult {
    std::vector<std::string> changed; // files written
    std::size_t texts = 0;            // pseudo texts written
    bool added = false;               // the column was new
};

// Writes column as the pseudo-translation of ENGLISH_US in MessageStrings.csv and FormStrings.csv,
// adding it where it is missing or replacing its texts. A new column also goes into ResourceFiles.csv,
// naming the English files, since every table has the same language columns.
PseudoResult WritePseudoLanguage(const std::filesystem::path& folder, const QString& column,
                                 std::optional<unsigned> expandPercent = std::nullopt);

} // namespace langdb
