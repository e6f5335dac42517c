#pragma once

// What export and import share about the language tables of a source folder.
#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "langdb/SourceFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace langdb::translation {

// s with its ASCII letters in upper case.
std::string Upper(std::string_view s);

// The language tables with text columns, in the order their texts go out.
const LanguageTable& MessageLayout();
const LanguageTable& FormLayout();

// The field index of a language column of file; throws SourceError when file has none of that name.
std::size_t LanguageColumn(const SourceFile& file, const LanguageTable& layout, std::string_view column);

// A field's text, nullopt for NULL.
std::optional<std::string> FieldValue(const CsvField& f);

} // namespace langdb::translation
