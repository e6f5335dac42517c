#pragma once

#include "langdb/Translations.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The two file formats behind WriteTranslations and ReadTranslations.
namespace langdb {

// existing: the bytes of the file being updated, nullptr to write afresh.
void WritePo(const TranslationCatalogue& catalogue, const std::filesystem::path& output,
             const std::string* existing, ExportMerge& merge);
TranslationFile ReadPo(const std::filesystem::path& input);

void WriteXliff(const TranslationCatalogue& catalogue, const std::filesystem::path& output,
                const std::string* existing, ExportMerge& merge);
TranslationFile ReadXliff(const std::filesystem::path& input);
TranslationFile ReadXliff(const std::string& path, const std::string& bytes);

// An entry of the file being updated, as the merge sees it.
struct ExistingEntry {
    std::string source;
    std::optional<std::string> target; // the translation, or a draft's text; nullopt when none
    bool draft = false;                // not final (fuzzy)
    std::optional<std::string> base;
    std::optional<std::string> previousSource;
    std::size_t line = 0;
};

// An entry as it is written after the merge.
struct MergedEntry {
    std::optional<std::string> target;
    bool draft = false; // not final: fuzzy, or needs review when previousSource is set
    std::string base;   // the fingerprint written with it; empty for none
    std::optional<std::string> previousSource;
};

// Decides what the updated file holds for unit, given the file's entry for the same key (nullptr
// for a new entry). Counts kept texts and lists conflicts in merge; path names the file.
MergedEntry MergeEntry(const TranslationUnit& unit, const ExistingEntry* existing, const std::string& path,
                       ExportMerge& merge);

// "orvane-base: <fingerprint>", and the fingerprint of a comment or note line that is one.
std::string BaseLine(const std::string& fingerprint);
std::optional<std::string> BaseOfLine(std::string_view line);
// "orvane-key: <key>", and the key of a comment or note line that is one.
std::string KeyLine(const std::string& key);
std::optional<std::string> KeyOfLine(std::string_view line);

// The tool's version, and "orvane-langdb <version>" as the files name their generator.
std::string ToolVersion();
std::string GeneratorName();

// The time a file is written, as PO headers give it ("2026-12-13 04:05+0000"): SOURCE_DATE_EPOCH
// when set, so that the same sources give the same file, else now.
std::string CreationDate();

// Whether every character is one that PO and XML 1.0 can both carry: no control character other
// than tab, CR and LF, no U+FFFE or U+FFFF. text is valid UTF-8.
bool Portable(std::string_view text);

} // namespace langdb
