#pragma once

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace langdb {

// One CSV source as bytes and records, for edits that keep every byte they do not change: every
// record and field knows where it lies in data. Throws SourceError when the file is unreadable, has
// no header or a record has another number of fields than the header.
struct SourceFile {
    std::filesystem::path path;
    std::string data;
    std::vector<CsvRecord> records; // the header first
    std::string lineEnd;            // what the header ends with, for new lines
    std::vector<std::string> names;

    explicit SourceFile(std::filesystem::path p);

    // The first column at or after from whose name equals name without regard to letter case;
    // names.size() when there is none.
    std::size_t Column(std::string_view name, std::size_t from) const;
    // Throws unless the first columns are the layout's key columns.
    void CheckKeys(const LanguageTable& layout) const;
    // The ENGLISH_US column; throws when there is none.
    std::size_t English() const;
};

// An unquoted empty field for NULL, else the text quoted only where it must be.
std::string EncodeField(const std::optional<std::string>& text);

// Writes bytes under a temporary name beside path and renames it over path. Throws SourceError.
void WriteAtomically(const std::filesystem::path& path, const std::string& bytes);

inline QString FieldText(const CsvField& f) {
    return QString::fromStdString(f.text);
}

} // namespace langdb
