#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace langdb {

// Writes a language column into the sources: a pseudo-translation, or a new language. Every byte
// that does not change stays (line endings, quoting, BOM, order), and the files change together.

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
