/*
 * Writes a language database out as source files: one CSV per table in a new folder, with resource
 * columns stored as separate files under resources/<language>/ and named in the CSV by their
 * relative path. DumpLanguageDatabase first checks the output folder and every table against its
 * layout, so a database the sources could not represent fails before anything is written.
 * TableDumper then reads each table into a StagingFolder beside the target, and Commit flushes it
 * and renames it into place. A failure anywhere throws DumpError, and the staging folder's
 * destructor removes what was written.
 */
#include "langdb/Dump.h"

#include "langdb/Csv.h"
#include "base/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace langdb {

namespace fs = std::filesystem;

namespace {

// File names may have 255 bytes; a shortened name leaves room for a "~N" that keeps it distinct.
constexpr std::size_t ShortenedNameBytes = 240;

std::string Utf8(const QString& s) {
    return s.toStdString();
}

std::string InFile(const fs::path& file, const std::string& message) {
    return file.string() + ": " + message;
}

[[noreturn]] void Fail(const fs::path& file, const std::string& message) {
    throw DumpError(InFile(file, message));
}

std::string SystemError(int error) {
    return std::strerror(error);
}

void WriteNewFile(const fs::path& path, std::string_view bytes) {
    // "x": never replace a file, so two resources that map to one name cannot overwrite each other.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wbx"), &std::fclose);
    if (!f) Fail(path, "cannot create: " + SystemError(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0)
        Fail(path, "cannot write: " + SystemError(errno));
    // On disk before the folder that holds it is renamed into place.
    if (::fdatasync(::fileno(f.get())) != 0) Fail(path, "cannot write: " + SystemError(errno));
    // release hands the FILE to this fclose, so the unique_ptr does not close it a second time and
    // a close error is reported.
    if (std::fclose(f.release()) != 0) Fail(path, "cannot write: " + SystemError(errno));
}

std::string Shortened(const std::string& name) {
    if (name.size() <= ShortenedNameBytes) return name;
    std::size_t cut = ShortenedNameBytes;
    // Backs off over UTF-8 continuation bytes, so the cut falls at the start of a character rather
    // than inside one.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    // Never keep half of a %XX escape.
    if (name[cut - 1] == '%')
        cut -= 1;
    else if (name[cut - 2] == '%')
        cut -= 2;
    return name.substr(0, cut);
}

// One file name per row, the same in every language folder: the safe form of the resource name,
// and for a name that an earlier row has already taken (a repeated key) the first free "name~N".
std::vector<std::string> ResourceFileNames(const std::vector<std::string>& names) {
    std::vector<std::string> result(names.size());
    std::set<std::string> used;
    // First pass: each distinct non-empty base goes to the first row that has it, so a suffixed
    // name chosen later can never take a plain name that another row has.
    for (std::size_t r = 0; r < names.size(); ++r) {
        std::string base = Shortened(SafeFileName(names[r]));
        if (!base.empty() && used.insert(base).second) result[r] = std::move(base);
    }
    // Second pass: each row still without a name (a repeat or an empty name) takes the first
    // "base~N" from 2 upward that no row holds. Names a, a, a~2 give a, a~3, a~2, and an empty
    // name gives "~2".
    for (std::size_t r = 0; r < names.size(); ++r) {
        if (!result[r].empty()) continue;
        const std::string base = Shortened(SafeFileName(names[r]));
        for (int n = 2;; ++n) {
            std::string candidate = base + "~" + std::to_string(n);
            if (used.insert(candidate).second) {
                result[r] = std::move(candidate);
                break;
            }
        }
    }
    return result;
}

// The word for what a source column type holds, used in CheckTable's messages.
std::string Holdings(jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Integer:
    case jet::ColumnType::LongInteger:
        return "integers";
    case jet::ColumnType::LongBinary:
        return "resource files";
    default:
        return "text";
    }
}

// Refuses, before anything is written, a database whose tables the sources could not hold as
// they are: build would then give back another database.
void CheckTable(const fs::path& file, const TableMatch& match) {
    const LanguageTable& layout = *match.layout;
    const std::string table = Utf8(QString::fromUtf16(layout.table.data(), layout.table.size()));
    // Every check fails with DumpError naming the database file, before the staging folder exists.
    if (!match.table) Fail(file, "no table " + table + " (a language database has " + table + ")");
    for (std::size_t k = 0; k < layout.keys.size(); ++k) {
        const ado::ColumnSchema* c = match.keys[k];
        if (!c) Fail(file, "table " + table + " has no column " + std::string(layout.keys[k].name));
        if (!Holds(c->type, layout.keys[k].type))
            Fail(file, table + "." + Utf8(c->name) + " is a " + Utf8(DataTypeName(c->type)) +
                           " column, but " + std::string(layout.file) + " holds " +
                           Holdings(layout.keys[k].type) + " there");
    }
    for (const ado::ColumnSchema* c : match.languages) {
        // A layout without a language type keeps only keys, so any other column could not be
        // written back.
        if (!layout.languageType) {
            Fail(file, table + "." + Utf8(c->name) + " cannot be kept: " + std::string(layout.file) +
                           " has only the key columns");
        }
        if (!Holds(c->type, *layout.languageType))
            Fail(file, table + "." + Utf8(c->name) + " is a " + Utf8(DataTypeName(c->type)) +
                           " column, but " + std::string(layout.file) + " holds " +
                           Holdings(*layout.languageType) + " in language columns");
        // Refused here because Dump writes the column names through *ExactUtf8 without checking
        // them.
        if (!ExactUtf8(c->name)) Fail(file, table + " has a column name that is not valid Unicode");
    }
}

// The folder everything is written into, renamed over the target at the end; removed with all in
// it unless that rename happened.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& target) : target_(target) {
        // A target with no parent part lives in the working folder.
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        for (unsigned attempt = 0;; ++attempt) {
            // A name the next writer here recognises, and removes should this run be killed.
            path_ = TemporaryNameBeside((parent / target.filename()).string());
            // mkdir rather than mkdtemp, so that the folder gets the permissions the umask gives.
            if (::mkdir(path_.c_str(), 0777) == 0) return;
            // errno is saved before path_ is cleared, so the message reports the mkdir failure.
            // The empty path keeps the destructor from removing anything.
            if (errno != EEXIST || attempt == 1000) {
                const int error = errno;
                path_.clear();
                Fail(target, "cannot create a folder beside it: " + SystemError(error));
            }
        }
    }
    ~StagingFolder() {
        // An empty path means creation failed or Commit already moved the folder. Otherwise
        // everything in it is removed, and errors are ignored.
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& Path() const { return path_; }

    void Commit() {
        // Every folder's entries on disk before the whole is renamed into place, and the rename after.
        try {
            std::error_code ec;
            // Subfolders are synced during the walk and the root after it; an error from the
            // iterator just ends the walk.
            for (auto it = fs::recursive_directory_iterator(path_, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_directory(ec)) SyncFolder(it->path().string());
            SyncFolder(path_.string());
        } catch (const FileError& e) {
            Fail(target_, std::string("cannot write: ") + std::strerror(e.Error()));
        }
        // rename() replaces an empty folder and refuses one that has filled up meanwhile.
        if (std::rename(path_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            Fail(target_, error == ENOTEMPTY || error == EEXIST
                              ? "folder is no longer empty"
                              : "cannot move the sources into place: " + SystemError(error));
        }
        // Cleared right after the rename so the destructor does not remove the committed sources.
        path_.clear();
        try {
            // Syncing the parent makes the rename itself last on disk.
            SyncFolder(target_.has_parent_path() ? target_.parent_path().string() : std::string("."));
        } catch (const FileError& e) {
            Fail(target_, std::string("cannot write: ") + std::strerror(e.Error()));
        }
    }

private:
    fs::path target_;
    fs::path path_;
};

class TableDumper {
public:
    // Keeps references to file and match, which must outlive it. tableName_ reads match.table, so
    // the table must exist, which CheckTable has ensured.
    TableDumper(const fs::path& file, const TableMatch& match, const fs::path& folder, DumpResult& result)
        : file_(file), match_(match), layout_(*match.layout), folder_(folder), result_(result),
          tableName_(Utf8(match.table->name)) {}

    void Dump(ado::Connection& connection) {
        // Keys come first, then languages. The select returns them in this order, so row[i]
        // belongs to columns[i].
        QStringList columns;
        for (const ado::ColumnSchema* c : match_.keys)
            columns << c->name;
        for (const ado::ColumnSchema* c : match_.languages)
            columns << c->name;
        const ado::Recordset records = SelectColumns(connection, match_.table->name, columns);

        CsvWriter csv;
        // The header uses the layout's spelling of the keys but the database's names for the
        // language columns.
        for (const KeyColumn& key : layout_.keys)
            csv.Field(key.name);
        for (const ado::ColumnSchema* c : match_.languages)
            csv.Field(*ExactUtf8(c->name));
        csv.EndRecord();

        const bool resources = layout_.languageType == jet::ColumnType::LongBinary;
        std::vector<std::string> fileNames;
        // Resource file names come from column 0, the first key, and every language folder uses
        // the same name for a row.
        if (resources) fileNames = ResourceFileNames(FirstColumnTexts(records));
        std::vector<std::string> languageFolders;
        for (const ado::ColumnSchema* c : match_.languages)
            languageFolders.push_back(SafeFileName(*ExactUtf8(c->name)));

        const std::size_t keyCount = layout_.keys.size();
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            const auto& row = records.rows[r];
            for (std::size_t i = 0; i < row.size(); ++i) {
                const QString& column = columns[static_cast<qsizetype>(i)];
                if (i < keyCount) {
                    KeyCell(csv, row[i], r, column);
                } else if (resources) {
                    ResourceCell(csv, row[i], r, column, languageFolders[i - keyCount], fileNames[r]);
                } else {
                    TextCell(csv, row[i], r, column);
                }
            }
            csv.EndRecord();
        }
        // Written after all rows, when every resource file it names already exists.
        WriteNewFile(folder_ / layout_.file, csv.Text());
        result_.rows += records.rows.size();
    }

private:
    std::string Place(std::size_t row, const QString& column) const {
        // Rows count from 1 in messages, so index 0 reads "row 1".
        return tableName_ + " row " + std::to_string(row + 1) + ", column " + Utf8(column);
    }

    [[noreturn]] void Unexpected(std::size_t row, const QString& column) const {
        Fail(file_, Place(row, column) + ": the value does not have the column's type");
    }

    std::string Text(const ado::FieldValue& value, std::size_t row, const QString& column) const {
        // Any non-text value in a text or key column is refused rather than converted.
        const auto* s = std::get_if<QString>(&value);
        if (!s) Unexpected(row, column);
        auto utf8 = ExactUtf8(*s);
        if (!utf8)
            Fail(file_,
                 Place(row, column) + ": the text holds an unpaired surrogate, which UTF-8 cannot hold");
        return std::move(*utf8);
    }

    void KeyCell(CsvWriter& csv, const ado::FieldValue& value, std::size_t row, const QString& column) {
        // NULL and empty keys are kept in the output but warned about; the dump itself goes on.
        if (std::holds_alternative<std::monostate>(value)) {
            result_.warnings.push_back(InFile(file_, Place(row, column) + ": NULL key, which build refuses"));
            csv.Null();
        } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
            // Integer keys are written in decimal, e.g. 42 as "42".
            csv.Field(std::to_string(*n));
        } else {
            const std::string text = Text(value, row, column);
            if (text.empty())
                result_.warnings.push_back(
                    InFile(file_, Place(row, column) + ": empty key, which build refuses"));
            csv.Field(text);
        }
    }

    void TextCell(CsvWriter& csv, const ado::FieldValue& value, std::size_t row, const QString& column) {
        // NULL becomes an unquoted empty field and empty text a quoted "", so the two stay apart.
        if (std::holds_alternative<std::monostate>(value))
            csv.Null();
        else
            csv.Field(Text(value, row, column));
    }

    void ResourceCell(CsvWriter& csv, const ado::FieldValue& value, std::size_t row, const QString& column,
                      const std::string& languageFolder, const std::string& fileName) {
        // A NULL resource writes no file and leaves the cell NULL; an empty byte array still gets
        // an empty file.
        if (std::holds_alternative<std::monostate>(value)) {
            csv.Null();
            return;
        }
        const auto* bytes = std::get_if<QByteArray>(&value);
        if (!bytes) Unexpected(row, column);
        const std::string relative = "resources/" + languageFolder + "/" + fileName;
        const fs::path path = folder_ / relative;
        std::error_code ec;
        // Creates resources/<language>/ on first use; a folder that already exists is not an
        // error.
        fs::create_directories(path.parent_path(), ec);
        if (ec) Fail(path.parent_path(), "cannot create: " + ec.message());
        // A file name used twice fails here, because WriteNewFile never replaces a file.
        WriteNewFile(path, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
        ++result_.resourceFiles;
        // The cell holds the path relative to the dump folder.
        csv.Field(relative);
    }

    // The resource names, NULL read as empty; a name that is not valid Unicode fails here.
    std::vector<std::string> FirstColumnTexts(const ado::Recordset& records) const {
        std::vector<std::string> names;
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            const ado::FieldValue& v = records.rows[r][0];
            // All names are read before any row is written, because ResourceFileNames chooses them
            // for all rows together.
            names.push_back(std::holds_alternative<std::monostate>(v) ? std::string()
                                                                      : Text(v, r, records.columns[0]));
        }
        return names;
    }

    const fs::path& file_;
    const TableMatch& match_;
    const LanguageTable& layout_;
    fs::path folder_;
    DumpResult& result_;
    std::string tableName_;
};

void CheckOutputFolder(const fs::path& output) {
    std::error_code ec;
    const auto status = fs::status(output, ec);
    // An existing target must be an empty folder; an error while reading it counts as not empty.
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) Fail(output, "exists and is not a folder");
        if (!fs::is_empty(output, ec) || ec)
            Fail(output, "folder is not empty (dump writes only into a new or empty folder)");
        return;
    }
    // A new target needs an existing parent. An empty parent means the working folder and passes.
    const fs::path parent = output.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        Fail(output, "folder " + parent.string() + " does not exist");
}

} // namespace

std::string SafeFileName(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Writes one byte as '%' and two upper-case hex digits, e.g. '/' as "%2F".
    auto escape = [&out](unsigned char b) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        out += '%';
        out += Hex[b >> 4];
        out += Hex[b & 0xF];
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const bool c1Control =
            b == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
        // '%' is escaped too, so "%2F" in a name becomes "%252F" and cannot collide with an
        // escaped '/'. A leading '.' becomes "%2E", so no name is hidden, "." or "..".
        if (b == '/' || b == '\\' || b == '%' || b < 0x20 || b == 0x7F || (i == 0 && b == '.')) {
            escape(b);
        } else if (c1Control) {
            escape(b);
            escape(static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

DumpResult DumpLanguageDatabase(const fs::path& file, const fs::path& outputDir,
                                const DatabaseOptions& options) {
    // "out/" names the folder "out"; the staging folder is named after the last component.
    const fs::path target = outputDir.has_filename() ? outputDir : outputDir.parent_path();
    if (target.empty()) Fail(outputDir, "not a folder name");
    CheckOutputFolder(target);

    ado::Connection connection;
    OpenDatabase(connection, file, options);
    const std::vector<ado::TableSchema> schema = connection.OpenSchema();
    std::vector<TableMatch> matches;
    // All tables are matched and checked before the staging folder is made, so a refused database
    // leaves nothing behind.
    for (const LanguageTable& layout : LanguageTables()) {
        matches.push_back(MatchTable(schema, layout));
        CheckTable(file, matches.back());
    }

    DumpResult result;
    StagingFolder staging(target);
    for (const TableMatch& match : matches)
        TableDumper(file, match, staging.Path(), result).Dump(connection);
    staging.Commit();
    // Counts the layouts; CheckTable has required each of their tables to exist.
    result.tables = matches.size();
    return result;
}

} // namespace langdb
