#pragma once

#include "langdb/Keys.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace langdb {

// Keeps FormStrings.csv in step with the forms' keys, keeping every byte it does not change: line
// endings, quoting, BOM, order. The file is written under a temporary name beside it and renamed
// over it.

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

} // namespace langdb
