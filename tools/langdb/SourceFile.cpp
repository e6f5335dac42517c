/*
 * Loads one CSV source as raw bytes plus parsed records and checks it before any edit: there must
 * be a header, and every data record must have as many fields as the header. Header names drive
 * the column lookups, and the header's line ending is kept for added lines. The write helpers turn
 * FileError into SourceError naming the file and the system's reason.
 */
#include "langdb/SourceFile.h"

#include "base/FileReplacement.h"

#include <algorithm>
#include <cstring>

namespace langdb {

namespace fs = std::filesystem;

SourceFile::SourceFile(fs::path p) : path(std::move(p)), data(ReadWholeFile(path)) {
    records = ParseCsv(path.string(), data);
    if (records.empty())
        throw SourceError(path.string(), 1, 1, "empty file: the first line must name the columns");
    const CsvRecord& header = records.front();
    // The two bytes ending at the header's end offset decide: "\r\n" there gives "\r\n", anything
    // else, including a header shorter than two bytes, gives "\n".
    lineEnd = header.end >= 2 && data.compare(header.end - 2, 2, "\r\n") == 0 ? "\r\n" : "\n";
    for (const CsvField& f : header.fields)
        names.push_back(f.text);
    // Starts at 1 because record 0 is the header; later edits index fields by header position, and
    // this check keeps those indexes in range.
    for (std::size_t r = 1; r < records.size(); ++r)
        if (records[r].fields.size() != names.size())
            throw SourceError(path.string(), records[r].line, 1,
                              "expected " + std::to_string(names.size()) +
                                  " fields as in the header, found " +
                                  std::to_string(records[r].fields.size()));
}

std::size_t SourceFile::Column(std::string_view name, std::size_t from) const {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (std::size_t i = from; i < names.size(); ++i)
        if (QString::fromStdString(names[i]).compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return names.size();
}

void SourceFile::CheckKeys(const LanguageTable& layout) const {
    for (std::size_t k = 0; k < layout.keys.size(); ++k)
        if (k >= names.size() || names[k] != layout.keys[k].name)
            throw SourceError(path.string(), records.front().line, k + 1,
                              "expected key column " + std::string(layout.keys[k].name));
}

std::size_t SourceFile::English() const {
    const auto it = std::find(names.begin(), names.end(), RequiredLanguage);
    if (it == names.end())
        throw SourceError(path.string(), records.front().line, 1,
                          "no " + std::string(RequiredLanguage) + " column among the language columns");
    return static_cast<std::size_t>(it - names.begin());
}

std::string EncodeField(const std::optional<std::string>& text) {
    CsvWriter writer;
    if (text)
        writer.Field(*text);
    else
        writer.Null();
    return writer.Text();
}

void WriteAtomically(const fs::path& path, const std::string& bytes) {
    try {
        WriteWhole(path.string(), bytes);
    } catch (const FileError& e) {
        throw SourceError(path.string(), std::string("cannot write: ") + std::strerror(e.Error()));
    }
}

void ReplaceTogether(const fs::path& folder, const std::vector<std::pair<fs::path, std::string>>& files) {
    std::string current;
    try {
        FileChange change(folder.string());
        for (const auto& [path, bytes] : files) {
            // current names the file being staged, then the folder during Commit, so an error
            // whose FileError has no path still says where it happened.
            current = path.string();
            change.Replace(path.filename().string(), bytes);
        }
        current = folder.string();
        change.Commit();
    } catch (const FileError& e) {
        throw SourceError(e.Path().empty() ? current : e.Path(),
                          std::string("cannot write: ") + std::strerror(e.Error()));
    }
}

} // namespace langdb
