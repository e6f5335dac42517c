#pragma once

#include "langdb/Translations.h"

#include <filesystem>
#include <string>
#include <string_view>

// The two file formats behind WriteTranslations and ReadTranslations.
namespace langdb {

void WritePo(const TranslationCatalogue& catalogue, const std::filesystem::path& output);
TranslationFile ReadPo(const std::filesystem::path& input);

void WriteXliff(const TranslationCatalogue& catalogue, const std::filesystem::path& output);
TranslationFile ReadXliff(const std::filesystem::path& input);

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
