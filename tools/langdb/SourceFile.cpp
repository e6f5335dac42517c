#include "langdb/SourceFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace langdb {

namespace fs = std::filesystem;

SourceFile::SourceFile(fs::path p) : path(std::move(p)), data(ReadWholeFile(path)) {
    records = ParseCsv(path.string(), data);
    if (records.empty()) throw SourceError(path.string(), 1, 1, "empty file: the first line must name the columns");
    const CsvRecord& header = records.front();
    lineEnd = header.end >= 2 && data.compare(header.end - 2, 2, "\r\n") == 0 ? "\r\n" : "\n";
    for (const CsvField& f : header.fields)
        names.push_back(f.text);
    for (std::size_t r = 1; r < records.size(); ++r)
        if (records[r].fields.size() != names.size())
            throw SourceError(path.string(), records[r].line, 1,
                              "expected " + std::to_string(names.size()) + " fields as in the header, found " +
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
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw SourceError(path.string(), "cannot write: " + file.errorString().toStdString());
}

} // namespace langdb
