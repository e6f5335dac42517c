/*
 * Loads the language tables' CSV sources from a folder into in-memory tables, checks them against
 * fixed schemas, can put one language's texts in place of ENGLISH_US, and writes the tables as a
 * Jet database. LanguageTables gives the four schemas in the order used for both loading and
 * writing. A TableLoader reads one file, header first and then rows, stops at the first problem
 * with its file, line and column, and collects duplicate-key warnings. LoadLanguageSource runs one
 * loader per schema, DeliverLanguage rewrites the loaded cells in place, and WriteLanguageDatabase
 * hands every row to the writer and commits. BuildLanguageDatabase chains them, checking the
 * output path before the slow read.
 */
#include "langdb/LanguageSource.h"

#include "langdb/Csv.h"
#include "platform/jet/Names.h"
#include "platform/jet/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace langdb {

namespace fs = std::filesystem;

namespace {

// Jet's limit on a Text value, in UTF-16 code units.
constexpr std::size_t MaxTextLength = 255;

// Wraps s in single quotes for messages; anything longer than 40 bytes is cut to at most 40 bytes
// and ends in "...".
std::string Quoted(std::string_view s) {
    constexpr std::size_t shown = 40;
    if (s.size() <= shown) return "'" + std::string(s) + "'";
    // Cut on a character boundary so the message stays valid UTF-8.
    std::size_t cut = shown;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls on a lead byte; if a
    // three-byte character starts at byte 39, cut moves from 40 to 39.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + std::string(s.substr(0, cut)) + "...'";
}

std::string Rows(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

// Converts a field to UTF-16 for the Jet cells; the column passed is 1-based, as in every Fail
// call here.
std::u16string ToUtf16(const CsvReader& reader, const CsvField& field, std::size_t column) {
    auto text = jet::Utf8ToUtf16(field.text);
    if (!text) reader.Fail(field.line, column, "invalid UTF-8"); // the reader has already checked
    return std::move(*text);
}

// Access's own rules for field names, so that the writer never meets a name it must refuse.
std::optional<std::string> ColumnNameProblem(std::string_view utf8, std::u16string_view name) {
    if (const auto problem = jet::NameProblem(name)) return "column name " + Quoted(utf8) + " " + *problem;
    return std::nullopt;
}

class TableLoader {
public:
    // The whole file is read when the loader is built; folder_ is kept only to resolve resource
    // paths named in the rows.
    TableLoader(const fs::path& folder, const LanguageTable& schema)
        : folder_(folder), schema_(schema),
          reader_((folder / schema.file).string(), ReadWholeFile(folder / schema.file)) {}

    const std::vector<std::string>& Warnings() const { return warnings_; }

    Table Load() {
        CsvRecord record;
        if (!reader_.Next(record)) reader_.Fail(1, 1, "empty file: the first line must name the columns");
        ReadHeader(record);
        while (reader_.Next(record))
            ReadRow(record);
        return std::move(table_);
    }

private:
    // Checks run in this order: no empty names, the schema's key columns first with exact
    // spelling, no extra columns for a table without language columns, Access-valid and distinct
    // names, and an ENGLISH_US language column.
    void ReadHeader(const CsvRecord& header) {
        const std::size_t line = header.line;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            const CsvField& f = header.fields[i];
            if (f.text.empty()) reader_.Fail(line, i + 1, "empty column name");
            names.push_back(f.text);
        }

        const auto& keys = schema_.keys;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string expected(keys[k].name);
            // Fails before names[k] is read, so a header shorter than the key list never indexes
            // past its end.
            if (k >= names.size()) reader_.Fail(line, k + 1, "missing key column " + expected);
            if (names[k] == expected) continue;
            std::string message = "expected key column " + expected + ", found " + Quoted(names[k]);
            // A name that differs only in letter case gets a hint, since only the exact spelling
            // is accepted.
            if (jet::SameName(names[k], expected)) message += " (letter case matters)";
            reader_.Fail(line, k + 1, message);
        }

        // Only Languages has no languageType, so any column after LanguageID and LanguageName
        // fails there.
        if (!schema_.languageType && names.size() > keys.size()) {
            reader_.Fail(line, keys.size() + 1,
                         "unexpected column " + Quoted(names[keys.size()]) + ": " +
                             std::string(schema_.file) + " has only the columns " + KeyList());
        }

        for (std::size_t i = 0; i < names.size(); ++i) {
            auto name16 = ToUtf16(reader_, header.fields[i], i + 1);
            if (auto problem = ColumnNameProblem(names[i], name16)) reader_.Fail(line, i + 1, *problem);
            for (std::size_t j = 0; j < i; ++j) {
                // Names are one name when Access and the reader take them for one.
                if (jet::SameName(names[j], names[i]))
                    reader_.Fail(line, i + 1,
                                 "column " + Quoted(names[i]) + " repeats column " + std::to_string(j + 1) +
                                     " (" + Quoted(names[j]) + "): Access takes them for one name");
            }
            // A table without language columns has passed the checks above only with exactly its
            // key columns, so *languageType is never read for it.
            const jet::ColumnType type = i < keys.size() ? keys[i].type : *schema_.languageType;
            table_.columns.push_back({std::move(name16), type});
        }

        // The search starts after the key columns and compares exactly, so only a language column
        // spelled ENGLISH_US satisfies it.
        if (schema_.languageType && std::find(names.begin() + static_cast<std::ptrdiff_t>(keys.size()),
                                              names.end(), RequiredLanguage) == names.end()) {
            reader_.Fail(line, keys.size() + 1,
                         "no " + std::string(RequiredLanguage) + " column among the language columns");
        }

        table_.name = schema_.table;
        reader_.SetColumnNames(std::move(names));
    }

    // Every row must have exactly the header's width; the column in the message is the first
    // missing or first extra field, e.g. width 5 and 3 fields gives column 4, 7 fields gives
    // column 6.
    void ReadRow(const CsvRecord& record) {
        const std::size_t width = table_.columns.size();
        const std::size_t count = record.fields.size();
        if (count != width) {
            const std::string expected = "expected " + std::to_string(width) + " fields as in the header";
            // A record made of one NULL field is reported as a blank line rather than as a field
            // count.
            if (count == 1 && record.fields[0].isNull)
                throw SourceError(reader_.FileName(), record.line, 1, "blank line: " + expected);
            throw SourceError(reader_.FileName(), record.line, std::min(count, width) + 1,
                              expected + ", found " + std::to_string(count));
        }

        // Key values are length-prefixed so that keys holding the separator cannot collide.
        std::string identity, shown;
        for (std::size_t i = 0; i < width; ++i) {
            const CsvField& field = record.fields[i];
            const std::size_t column = i + 1;
            if (i < schema_.keys.size()) {
                if (field.text.empty()) reader_.Fail(field.line, column, "empty key");
                table_.cells.push_back(KeyValue(field, column));
                // Only the first schema.identity key columns form the row's identity: FormName
                // "Main", ControlName "btnOk", PropertyName "Caption" give
                // "4:Main5:btnOk7:Caption", shown as "Main / btnOk / Caption".
                if (i < schema_.identity) {
                    // Integer keys use the parsed value, so "007" and "7" both become the piece
                    // "7" and count as the same key.
                    const std::string piece =
                        table_.columns[i].type == jet::ColumnType::LongInteger
                            ? std::to_string(std::get<std::int32_t>(table_.cells.back()))
                            : field.text;
                    identity += std::to_string(piece.size()) + ':' + piece;
                    shown += (i > 0 ? " / " : "") + piece;
                }
            } else if (field.isNull) {
                table_.cells.emplace_back(jet::Null{});
            } else if (*schema_.languageType == jet::ColumnType::LongBinary) {
                table_.cells.emplace_back(ResourceBytes(field, column));
            } else {
                table_.cells.emplace_back(ToUtf16(reader_, field, column));
            }
        }

        // The database allows repeated keys and the program reads the first row, so a repeat is
        // kept (a database taken apart and rebuilt must come out the same) but reported.
        const auto [it, added] = firstLine_.try_emplace(std::move(identity), record.line);
        if (!added) {
            warnings_.push_back(SourceError(reader_.FileName(), record.line, 1,
                                            "warning: duplicate key " + Quoted(shown) + ", first at line " +
                                                std::to_string(it->second) + ", which is the row read")
                                    .what());
        }
    }

    // Parses a key cell by its column type: LongInteger via from_chars over the whole field,
    // anything else as UTF-16 text.
    jet::Value KeyValue(const CsvField& field, std::size_t column) {
        if (table_.columns[column - 1].type == jet::ColumnType::LongInteger) {
            const char* begin = field.text.data();
            const char* end = begin + field.text.size();
            std::int32_t value = 0;
            const auto [stop, ec] = std::from_chars(begin, end, value);
            // Tested first so an overlong number gets its own message; "12a" stops before end and
            // "+5" or " 5" are not accepted by from_chars, so those fail as not an integer.
            if (ec == std::errc::result_out_of_range)
                reader_.Fail(field.line, column,
                             Quoted(field.text) +
                                 " is out of range for a long integer (-2147483648 to 2147483647)");
            if (ec != std::errc() || stop != end)
                reader_.Fail(field.line, column, Quoted(field.text) + " is not an integer");
            return value;
        }
        std::u16string text = ToUtf16(reader_, field, column);
        // The limit counts UTF-16 code units, so a character outside the Basic Multilingual Plane
        // takes two of the 255.
        if (text.size() > MaxTextLength)
            reader_.Fail(field.line, column,
                         "text longer than " + std::to_string(MaxTextLength) + " characters");
        return text;
    }

    // Turns a ResourceFiles field, a path relative to the source folder, into the file's bytes;
    // status follows symbolic links, so a link to an ordinary file is accepted.
    std::vector<std::uint8_t> ResourceBytes(const CsvField& field, std::size_t column) {
        if (field.text.empty())
            reader_.Fail(field.line, column, "empty file name (leave the field unquoted and empty for none)");
        const fs::path relative(field.text);
        if (relative.is_absolute())
            reader_.Fail(field.line, column,
                         "resource path " + Quoted(field.text) + " must be relative to the source folder");
        const fs::path path = folder_ / relative;
        std::error_code ec;
        const auto status = fs::status(path, ec);
        if (!fs::exists(status))
            reader_.Fail(field.line, column, "resource file " + Quoted(field.text) + " not found");
        if (!fs::is_regular_file(status))
            reader_.Fail(field.line, column, "resource " + Quoted(field.text) + " is not an ordinary file");
        std::string bytes;
        try {
            bytes = ReadWholeFile(path);
        } catch (const SourceError& e) {
            // A read failure is reported at the field's line and column, with the underlying error
            // appended.
            reader_.Fail(field.line, column, std::string("cannot read resource file: ") + e.what());
        }
        return {bytes.begin(), bytes.end()};
    }

    // Gives the key column names joined by ", ", e.g. "LanguageID, LanguageName", for the
    // unexpected-column message.
    std::string KeyList() const {
        std::string list;
        for (const auto& key : schema_.keys)
            list += (list.empty() ? "" : ", ") + std::string(key.name);
        return list;
    }

    fs::path folder_;
    const LanguageTable& schema_;
    CsvReader reader_;
    Table table_;
    std::unordered_map<std::string, std::size_t> firstLine_;
    std::vector<std::string> warnings_;
};

} // namespace

// Each entry gives the CSV file, the table name, the key columns with their types, how many
// leading keys form a row's identity, and the type of the language columns, none for Languages.
// Languages is at index 0, and load and write both follow this order.
const std::vector<LanguageTable>& LanguageTables() {
    using enum jet::ColumnType;
    static const std::vector<LanguageTable> tables = {
        {"Languages.csv",
         u"Languages",
         {{"LanguageID", LongInteger}, {"LanguageName", Text}},
         1,
         std::nullopt},
        {"MessageStrings.csv", u"MessageStrings", {{"StringID", LongInteger}}, 1, LongText},
        {"FormStrings.csv",
         u"FormStrings",
         {{"FormName", Text}, {"ControlName", Text}, {"PropertyName", Text}},
         3,
         LongText},
        {"ResourceFiles.csv", u"ResourceFiles", {{"ResourceName", Text}}, 1, LongBinary},
    };
    return tables;
}

// Any error on the folder check is reported as not found. A failing table throws at once, so no
// partial source is returned; progress is reported after each table that loads.
LanguageSource LoadLanguageSource(const fs::path& folder, const Progress& progress) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw SourceError(folder.string(), "source folder not found");
    LanguageSource source;
    for (const LanguageTable& schema : LanguageTables()) {
        TableLoader loader(folder, schema);
        source.tables.push_back(loader.Load());
        source.warnings.insert(source.warnings.end(), loader.Warnings().begin(), loader.Warnings().end());
        if (progress)
            progress(std::string(schema.file) + ": " + Rows(source.tables.back().RowCount()) + " read");
    }
    return source;
}

namespace {

// NULL, an empty text and an empty byte array count as empty; an integer never does.
bool IsEmptyValue(const jet::Value& value) {
    if (std::holds_alternative<jet::Null>(value)) return true;
    if (const auto* text = std::get_if<std::u16string>(&value)) return text->empty();
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) return bytes->empty();
    return false;
}

// Joins a row's first identity cells with " / " for reports; cells that are neither integer nor
// text add nothing but their separator.
std::string KeyText(const Table& table, std::size_t row, std::size_t identity) {
    std::string shown;
    for (std::size_t i = 0; i < identity; ++i) {
        const jet::Value& value = table.Row(row)[i];
        if (i > 0) shown += " / ";
        if (const auto* number = std::get_if<std::int32_t>(&value))
            shown += std::to_string(*number);
        else if (const auto* text = std::get_if<std::u16string>(&value))
            shown += jet::Utf16ToUtf8(*text);
    }
    return shown;
}

} // namespace

// For each table with language columns, copies every non-empty value of the requested column over
// the ENGLISH_US cell, so the written database shows that language under ENGLISH_US. Rows left
// with only English text are listed by key; throws when no table has the column.
std::vector<DeliveredTable> DeliverLanguage(LanguageSource& source, std::string_view column) {
    std::vector<DeliveredTable> delivered;
    bool found = false;
    std::string columns; // the language columns, for the message when none matches
    for (Table& table : source.tables) {
        const auto schema = std::find_if(LanguageTables().begin(), LanguageTables().end(),
                                         [&](const LanguageTable& t) { return t.table == table.name; });
        if (schema == LanguageTables().end() || !schema->languageType) continue;
        const std::size_t width = table.columns.size();
        std::optional<std::size_t> english, target;
        for (std::size_t i = schema->keys.size(); i < width; ++i) {
            const std::string name = jet::Utf16ToUtf8(table.columns[i].name);
            if (name == RequiredLanguage) english = i;
            if (jet::SameName(name, column)) target = i;
            // Collects each distinct language column name as " NAME,", e.g. " ENGLISH_US,
            // FRENCH,", which the error message trims of its last comma.
            if (columns.find(" " + name + ",") == std::string::npos) columns += " " + name + ",";
        }
        DeliveredTable report{table.name, table.RowCount(), {}, !target};
        if (!english) continue; // the loader refuses such a table
        found = found || target;
        // Cells are stored row by row, so cell (row, column) is at row * width + column.
        for (std::size_t row = 0; row < report.rows; ++row) {
            jet::Value& englishValue = table.cells[row * width + *english];
            if (target && !IsEmptyValue(table.cells[row * width + *target])) {
                // Asking for ENGLISH_US itself leaves every cell as it is and lists no fallbacks,
                // since the target and the English value are then one cell.
                if (*target != *english) englishValue = table.cells[row * width + *target];
            } else if (!IsEmptyValue(englishValue)) {
                report.fellBack.push_back(KeyText(table, row, schema->identity));
            }
        }
        delivered.push_back(std::move(report));
    }
    if (!found) {
        if (!columns.empty()) columns.pop_back();
        throw std::runtime_error("no language column " + Quoted(column) + " in the sources (they have" +
                                 columns + ")");
    }
    return delivered;
}

// Writes the tables in source order with their rows in order; nothing is final until Commit, whose
// statistics are returned.
jet::WriterStats WriteLanguageDatabase(const LanguageSource& source, const fs::path& output,
                                       const BuildOptions& options) {
    jet::WriterOptions writerOptions;
    writerOptions.password = options.password;
    writerOptions.memoryFile = options.memoryFile;
    jet::DatabaseWriter writer(output, writerOptions);
    for (const Table& table : source.tables) {
        writer.BeginTable(table.name, table.columns);
        const std::size_t rows = table.RowCount();
        for (std::size_t i = 0; i < rows; ++i)
            writer.AddRow(table.Row(i));
        if (options.progress) options.progress(jet::Utf16ToUtf8(table.name) + ": " + Rows(rows) + " written");
    }
    return writer.Commit();
}

BuildResult BuildLanguageDatabase(const fs::path& folder, const fs::path& output,
                                  const BuildOptions& options) {
    // Cheap checks on the target first, so a mistyped output path fails before a long read.
    std::error_code ec;
    // The path checks apply only when memoryFile is negative.
    if (options.memoryFile < 0 && fs::is_directory(output, ec))
        throw SourceError(output.string(), "is a folder");
    const fs::path parent = output.parent_path();
    // A bare file name has an empty parent and is accepted as it is.
    if (options.memoryFile < 0 && !parent.empty() && !fs::is_directory(parent, ec))
        throw SourceError(output.string(), "folder " + parent.string() + " does not exist");
    LanguageSource source = LoadLanguageSource(folder, options.progress);
    BuildResult result;
    result.tables = source.tables.size();
    result.warnings = std::move(source.warnings);
    if (options.deliver) {
        result.delivered = DeliverLanguage(source, *options.deliver);
        // With strict, any fallback text stops the build after delivery: the result has written
        // false and nothing is written.
        if (options.strict && std::any_of(result.delivered.begin(), result.delivered.end(),
                                          [](const DeliveredTable& t) { return !t.fellBack.empty(); })) {
            result.written = false;
            return result;
        }
    }
    result.stats = WriteLanguageDatabase(source, output, options);
    return result;
}

} // namespace langdb
