#pragma once

#include "langdb/DatabaseAccess.h"
#include "langdb/Keys.h"
#include "langdb/Translations.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace langdb {

// A row the program never reads: an earlier row has the same key, or one that differs only in
// letter case, and Access finds the first.
struct RepeatedKey {
    std::size_t row = 0;      // counted from 1 in table order
    std::size_t firstRow = 0; // the row read instead
    bool caseOnly = false;    // the keys are not identical, only equal without regard to case
    std::vector<ado::FieldValue> key;
    std::vector<ado::FieldValue> firstKey;
};

struct LanguageCoverage {
    QString column;
    std::size_t present = 0; // non-empty text, or a resource file (even an empty one)
    std::size_t empty = 0;   // empty text
    std::size_t null = 0;
};

// A translation whose placeholders (%s, %5.2f, %0:s, %1, {0}, ...) are not those of the row's
// ENGLISH_US text: the program would format it with arguments it lacks, or drop one.
struct PlaceholderMismatch {
    std::size_t row = 0; // counted from 1 in table order
    std::vector<ado::FieldValue> key;
    QString column;
    std::vector<QString> dropped; // in the English text and not in the translation, once per time
    std::vector<QString> added;   // in the translation and not in the English text
};

struct TableCheck {
    QString name; // as the database spells it
    bool found = false;
    std::size_t rows = 0;
    std::vector<QString> keyColumns;   // those that identify a row
    std::vector<std::string> errors;   // each makes the database unusable
    std::vector<std::string> warnings; // besides repeated keys
    bool keysChecked = false;          // false when a key column is missing or of the wrong type
    std::vector<RepeatedKey> repeated;
    std::vector<LanguageCoverage> coverage;
    std::vector<PlaceholderMismatch> placeholders; // texts other than ENGLISH_US, neither NULL nor empty
};

struct CheckReport {
    std::string file;
    std::vector<TableCheck> tables; // Languages, MessageStrings, FormStrings, ResourceFiles
    // FormStrings against the keys the program asks for; its findings are warnings: the program
    // then shows English or the design-time text, never fails.
    std::optional<KeysCheck> keys;
    // For a folder of sources: translations made from an English text that has changed since
    // (TranslationOrigins.csv). Warnings: the program shows them until reviewed ones come in.
    std::vector<OutdatedTranslation> outdated;

    std::size_t ErrorCount() const;
    std::size_t WarningCount() const;
    bool Usable() const { return ErrorCount() == 0; }
};

// Reads every table of the language database file. Throws ado::DatabaseError when the file cannot
// be opened or read at all.
// With keysFile, also compares FormStrings with the keys it lists (when FormStrings can be read by
// its keys); throws SourceError when the keys file is unreadable or malformed.
CheckReport CheckLanguageDatabase(const std::filesystem::path& file, const DatabaseOptions& options = {},
                                  const std::optional<std::filesystem::path>& keysFile = std::nullopt);

// The report for people: per table its problems, repeated keys and coverage in aligned columns.
std::string CheckReportText(const CheckReport& report);
// The same as one JSON document.
std::string CheckReportJson(const CheckReport& report);

} // namespace langdb
