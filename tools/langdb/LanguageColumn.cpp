#include "langdb/LanguageColumn.h"

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "langdb/PseudoText.h"
#include "langdb/SourceFile.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <utility>

namespace langdb {

namespace fs = std::filesystem;

namespace {

// A source table with language columns, opened for a change to the language column named name.
struct LanguageFile {
    const LanguageTable* layout;
    SourceFile file;
    std::size_t english;
    std::size_t target; // file.names.size() when the file has no such column
    bool present;
    bool resources;
};

// MessageStrings.csv, FormStrings.csv and ResourceFiles.csv, each checked and with column located.
// Throws SourceError when a file is unreadable or malformed, or name is one of its key columns.
std::vector<LanguageFile> OpenLanguageFiles(const fs::path& folder, const std::string& name) {
    std::vector<LanguageFile> files;
    for (const LanguageTable& layout : LanguageTables()) {
        if (!layout.languageType) continue;
        SourceFile file(folder / layout.file);
        file.CheckKeys(layout);
        const std::size_t english = file.English();
        if (file.Column(name, 0) < layout.keys.size())
            throw SourceError(file.path.string(), name + " is a key column, not a language");
        const std::size_t target = file.Column(name, layout.keys.size());
        const bool present = target < file.names.size();
        const bool resources = *layout.languageType == jet::ColumnType::LongBinary;
        files.push_back({&layout, std::move(file), english, target, present, resources});
    }
    return files;
}

// The bytes of the file with its language column written: each data record's field at f.target
// replaced by value(record), or, for a column the file lacks, a new last column with the header
// name. Every other byte stays.
std::string WithColumn(const LanguageFile& f, const std::string& name,
                       const std::function<std::string(std::size_t record)>& value) {
    const SourceFile& file = f.file;
    std::string out;
    out.reserve(file.data.size() + file.data.size() / 4);
    std::size_t cursor = 0;
    for (std::size_t r = 0; r < file.records.size(); ++r) {
        const CsvRecord& record = file.records[r];
        if (f.present) {
            if (r == 0) continue;
            const CsvField& old = record.fields[f.target];
            out.append(file.data, cursor, old.begin - cursor);
            out += value(r);
            cursor = old.end;
        } else {
            const std::size_t end = record.fields.back().end;
            out.append(file.data, cursor, end - cursor);
            out += ',' + (r == 0 ? EncodeField(name) : value(r));
            cursor = end;
        }
    }
    out.append(file.data, cursor);
    return out;
}

// Replaces the files of folder together, all or none; returns their names.
std::vector<std::string> WriteFiles(const fs::path& folder,
                                    const std::vector<std::pair<fs::path, std::string>>& writes) {
    ReplaceTogether(folder, writes);
    std::vector<std::string> names;
    for (const auto& [path, bytes] : writes)
        names.push_back(path.filename().string());
    return names;
}

std::string FieldBytes(const SourceFile& file, const CsvField& field) {
    return file.data.substr(field.begin, field.end - field.begin);
}

bool IsUrlProperty(const LanguageFile& f, const CsvRecord& record) {
    return f.layout->keys.size() == 3 &&
           FieldText(record.fields[2]).compare(u"URL", Qt::CaseInsensitive) == 0;
}

// Where the resource files of a language lie: beside the English ones when those follow the
// sources' layout "<folder>/ENGLISH_US/<file>", else in resources/<COLUMN>.
fs::path ResourceFolder(const LanguageFile& resources, const std::string& name) {
    std::optional<fs::path> base;
    bool agreed = true;
    for (std::size_t r = 1; r < resources.file.records.size(); ++r) {
        const CsvField& english = resources.file.records[r].fields[resources.english];
        if (english.isNull) continue;
        const fs::path folder = fs::path(english.text).parent_path();
        if (folder.filename().string() != RequiredLanguage || (base && *base != folder.parent_path())) {
            agreed = false;
            break;
        }
        base = folder.parent_path();
    }
    return (agreed && base ? *base : fs::path("resources")) / name;
}

} // namespace

PseudoResult WritePseudoLanguage(const fs::path& folder, const QString& column,
                                 std::optional<unsigned> expandPercent, bool force) {
    const std::string name = column.toStdString();
    PseudoResult result;
    std::vector<std::pair<fs::path, std::string>> writes; // all prepared before the first is written
    std::size_t real = 0;
    std::string firstReal;
    for (const LanguageFile& f : OpenLanguageFiles(folder, name)) {
        const SourceFile& file = f.file;
        if (f.target == f.english)
            throw SourceError(file.path.string(),
                              "the pseudo language cannot replace " + std::string(RequiredLanguage));
        if (f.resources && f.present) continue; // the files of a language are not ours to make up
        if (f.layout->file == "MessageStrings.csv") result.added = !f.present;

        const std::string out = WithColumn(f, name, [&](std::size_t r) {
            const CsvRecord& record = file.records[r];
            const CsvField& source = record.fields[f.english];
            if (f.resources)
                return FieldBytes(file, source); // a new column: the English file for each resource
            const std::string& english = source.text;
            const bool address = !source.isNull && (IsUrlProperty(f, record) || IsAddress(english));
            if (f.present) {
                const CsvField& old = record.fields[f.target];
                const std::string& text = old.text;
                if (!old.isNull && !text.empty() && !IsPseudoText(text) && !(address && text == english) &&
                    real++ == 0)
                    firstReal = file.path.string() + ":" + std::to_string(record.line);
            }
            if (source.isNull) return EncodeField(std::nullopt);
            if (address) {
                ++result.addresses;
                return FieldBytes(file, source);
            }
            ++result.texts;
            return EncodeField(PseudoText(english, expandPercent));
        });
        if (out != file.data) writes.emplace_back(file.path, out);
    }
    if (real > 0 && !force)
        throw SourceError(firstReal, name + " holds " + std::to_string(real) +
                                         (real == 1 ? " text" : " texts") +
                                         " that are not pseudo texts (this is the first); pseudo replaces "
                                         "them only with --force");
    result.changed = WriteFiles(folder, writes);
    return result;
}

AddLanguageResult AddLanguage(const fs::path& folder, const QString& column) {
    const std::string name = column.toStdString();
    AddLanguageResult result;
    std::vector<std::pair<fs::path, std::string>> writes; // all prepared before the first is written
    std::optional<fs::path> resourceFolder;
    for (const LanguageFile& f : OpenLanguageFiles(folder, name)) {
        if (f.resources) resourceFolder = ResourceFolder(f, f.present ? f.file.names[f.target] : name);
        if (f.present) continue; // nothing of an existing column is replaced
        writes.emplace_back(f.file.path,
                            WithColumn(f, name, [](std::size_t) { return EncodeField(std::nullopt); }));
    }

    // The Languages row named as the column, as the gallery's --all-languages looks it up.
    const LanguageTable& layout = LanguageTables()[0];
    SourceFile languages(folder / layout.file);
    languages.CheckKeys(layout);
    std::int64_t highest = 0;
    bool named = false;
    for (std::size_t r = 1; r < languages.records.size(); ++r) {
        const auto& fields = languages.records[r].fields;
        std::int64_t id = 0;
        const std::string& text = fields[0].text;
        if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc())
            highest = std::max(highest, id);
        named = named || FieldText(fields[1]).compare(column, Qt::CaseInsensitive) == 0;
    }
    if (!named) {
        if (highest >= std::numeric_limits<std::int32_t>::max())
            throw SourceError(languages.path.string(), "no LanguageID is left for a new row");
        result.languageId = static_cast<std::int32_t>(highest + 1);
        std::string out = languages.data;
        if (!out.empty() && out.back() != '\n') out += languages.lineEnd; // a last line without its break
        out += std::to_string(*result.languageId) + ',' + EncodeField(name) + languages.lineEnd;
        writes.emplace_back(languages.path, std::move(out));
    }

    // The folder first: a name taken by something else stops the command before any file changes.
    result.resourceFolder = resourceFolder->generic_string();
    const fs::path resources = folder / *resourceFolder;
    std::error_code ec;
    const auto status = fs::symlink_status(resources, ec);
    if (fs::exists(status) && !fs::is_directory(fs::status(resources, ec)))
        throw SourceError(resources.string(),
                          "is in the way of the language's resource folder: not a folder");
    if (!fs::exists(status)) {
        if (!fs::create_directories(resources, ec) && ec)
            throw SourceError(resources.string(), "cannot make the resource folder: " + ec.message());
        result.folderMade = true;
    }
    result.changed = WriteFiles(folder, writes);
    return result;
}

} // namespace langdb
