#pragma once

#include "platform/jet/DatabaseWriter.h"
#include "settings/WellKnownNames.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace langdb {

// Every table with language columns must have this one; the program falls back to it.
inline constexpr std::string_view RequiredLanguage = settings::EnglishColumn;

struct KeyColumn {
    std::string_view name;
    jet::ColumnType type;
};

// One table of a language database as the sources describe it.
struct LanguageTable {
    std::string_view file;
    std::u16string_view table;
    std::vector<KeyColumn> keys;
    // How many leading key columns identify a row; the program looks rows up by them.
    std::size_t identity;
    // Type of the language columns after the keys; unset when the table has none.
    std::optional<jet::ColumnType> languageType;
};

// Languages, MessageStrings, FormStrings, ResourceFiles, in the order they are built.
const std::vector<LanguageTable>& LanguageTables();

// One table ready for the writer. Rows lie one after another, columns.size() values each, so a
// large table costs one allocation per text rather than one per row as well.
struct Table {
    std::u16string name;
    std::vector<jet::ColumnDef> columns;
    std::vector<jet::Value> cells;

    std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    std::span<const jet::Value> Row(std::size_t i) const {
        return {cells.data() + i * columns.size(), columns.size()};
    }
};

// The tables of a language database in the order they are written: Languages, MessageStrings,
// FormStrings, ResourceFiles.
struct LanguageSource {
    std::vector<Table> tables;
    // Things worth a look that do not stop a build, one message each ("file:line:column: warning: ...").
    std::vector<std::string> warnings;
};

// Receives one line of progress text at a time.
using Progress = std::function<void(const std::string&)>;

// Reads Languages.csv, MessageStrings.csv, FormStrings.csv and ResourceFiles.csv from folder,
// checks them against the schema and loads every resource file they name. Throws SourceError naming
// the file, line and column of the first problem.
LanguageSource LoadLanguageSource(const std::filesystem::path& folder, const Progress& progress = {});

// What delivering a language made of one table of texts.
struct DeliveredTable {
    std::u16string table;
    std::size_t rows = 0;
    // The rows that keep their English text because the language's is NULL or empty (the key as
    // "frmMain / btClose / Caption"), in the order of the table. A row whose English text is NULL or
    // empty as well has nothing to fall back to and is not listed.
    std::vector<std::string> fellBack;
    // The table has no such column: every row keeps its English text.
    bool columnMissing = false;
};

// Makes the sources show one language to the program, which reads only ENGLISH_US: in every table
// of texts (and of resource files), each ENGLISH_US value becomes that of column, found without
// regard to letter case as Access finds it, or stays as it is where column's is NULL or empty. Every
// other column and table stays as it is. Throws SourceError when no table has the column.
std::vector<DeliveredTable> DeliverLanguage(LanguageSource& source, std::string_view column);

struct BuildOptions {
    std::u16string password = settings::DatabasePassword;
    Progress progress;
    // The language column to deliver (DeliverLanguage); unset builds the sources as they are.
    std::optional<std::string> deliver;
    // With deliver: write nothing when any text would fall back to English.
    bool strict = false;
    // A file in memory to build into (jet::WriterOptions::memoryFile); output then only names it.
    int memoryFile = -1;
};

// Writes the tables with jet::DatabaseWriter. On any error the target is left as it was.
jet::WriterStats WriteLanguageDatabase(const LanguageSource& source, const std::filesystem::path& output,
                                       const BuildOptions& options = {});

struct BuildResult {
    std::size_t tables = 0;
    jet::WriterStats stats;
    std::vector<std::string> warnings;
    // Per table of texts, when a language was delivered.
    std::vector<DeliveredTable> delivered;
    // False only when strict delivery found texts that would fall back to English.
    bool written = true;
};

// Load, deliver when asked, then write: no file is created unless every source is valid (and, when
// strict, every text is delivered).
BuildResult BuildLanguageDatabase(const std::filesystem::path& folder, const std::filesystem::path& output,
                                  const BuildOptions& options = {});

} // namespace langdb
