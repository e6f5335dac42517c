/*
 * Helpers that export and import share: ASCII upper-casing, the two language tables by their place
 * in LanguageTables, a language column's index, and a field's value with NULL kept apart from
 * empty text.
 */
#include "langdb/TranslationSources.h"

#include <cctype>

namespace langdb::translation {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

const LanguageTable& MessageLayout() {
    return LanguageTables()[1];
}
const LanguageTable& FormLayout() {
    return LanguageTables()[2];
}

std::size_t LanguageColumn(const SourceFile& file, const LanguageTable& layout, std::string_view column) {
    // The search starts after the key columns, so a key column of the same name is never returned;
    // names.size() means no match.
    const std::size_t c = file.Column(column, layout.keys.size());
    if (c == file.names.size())
        throw SourceError(file.path.string(), file.records.front().line, 0,
                          std::string(column) + " is not a language column of " +
                              file.path.filename().string());
    return c;
}

std::optional<std::string> FieldValue(const CsvField& f) {
    if (f.isNull) return std::nullopt;
    return f.text;
}

} // namespace langdb::translation
