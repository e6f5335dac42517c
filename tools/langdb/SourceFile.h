#pragma once

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Writes bytes as the new content of path: a regular file through a synced temporary file beside it,
// renamed over it (symbolic links followed); a stream is written into. Throws SourceError naming the
// file and the system's reason.
void WriteAtomically(const std::filesystem::path& path, const std::string& bytes);

// Replaces files of folder (each named by a path in folder) all together: after a failure or a
// kill, every one is old or every one new (the next writer of the folder finishes an interrupted
// change). Throws SourceError.
void ReplaceTogether(const std::filesystem::path& folder,
                     const std::vector<std::pair<std::filesystem::path, std::string>>& files);

inline QString FieldText(const CsvField& f) {
    return QString::fromStdString(f.text);
}

} // namespace langdb
