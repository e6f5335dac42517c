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

// Whether the whole text is an address: "scheme://...", "mailto:..." or "www....", without spaces.
bool IsAddress(const QString& text);

// Whether text is shaped as PseudoText writes: wrapped in '[' and ']', holding no letter that
// PseudoText accents outside its accelerators and placeholders, and at least one accented letter of
// its table or its '·' padding. True also for the pseudo text of an English text that has changed
// since.
bool IsPseudoText(const QString& text);

// The placeholders of a text as PseudoText keeps them (%s, %5.2f, %0:s, %1, {0}, {name}), in
// order; "%%" is a shown '%', not a placeholder.
std::vector<QString> Placeholders(const QString& text);

struct PseudoResult {
    std::vector<std::string> changed; // files written
    std::size_t texts = 0;            // pseudo texts written
    std::size_t addresses = 0;        // addresses copied from ENGLISH_US as they are
    bool added = false;               // the column was new
};

// Writes column as the pseudo-translation of ENGLISH_US in MessageStrings.csv and FormStrings.csv,
// adding it where it is missing or replacing its texts. Addresses (rows whose PropertyName is URL,
// and texts IsAddress takes for one) get the English text as it is, so that a link still opens. A
// new column also goes into ResourceFiles.csv, naming the English files, since every table has the
// same language columns. Unless force, throws SourceError, and writes nothing, when the column
// holds a translation: a text that is neither NULL, empty, IsPseudoText nor an address copied.
PseudoResult WritePseudoLanguage(const std::filesystem::path& folder, const QString& column,
                                 std::optional<unsigned> expandPercent = std::nullopt, bool force = false);

struct AddLanguageResult {
    std::vector<std::string> changed;       // files written
    std::optional<std::int32_t> languageId; // the Languages row added, when there was none
    std::string resourceFolder;             // relative to the source folder
    bool folderMade = false;
};

// Adds column, NULL in every row, to MessageStrings.csv, FormStrings.csv and ResourceFiles.csv
// where it is missing (a column already there is left as it is), a Languages.csv row named as the
// column when none is (LanguageID one above the highest), and the language's resource folder:
// beside the English one when ResourceFiles names its files "<folder>/ENGLISH_US/<file>", else
// resources/<COLUMN>. Every other byte stays. All files are prepared before the first is written.
AddLanguageResult AddLanguage(const std::filesystem::path& folder, const QString& column);

} // namespace langdb
