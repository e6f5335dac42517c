/*
 * Builds the benchmark's large language database in two forms: CSV files with a folder of resource
 * files, and a Jet file written through jet::DatabaseWriter, both with Languages, MessageStrings,
 * FormStrings and ResourceFiles. Text cells come from Sample, one phrase per language column with
 * the row's number appended, so a given row carries the same text in both forms. Resource bytes
 * come from an mt19937 seeded with 42 in both writers and drawn in the same order, resource then
 * language, so file resources/i-l.rtf holds the bytes of row i, language column l.
 * WriteResourceDatabase writes a one-row ResourceFiles table of its own.
 */
#include "LargeDatabase.h"

#include "platform/jet/Text.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

using jet::ColumnDef;
using jet::ColumnType;
using jet::Value;

namespace {

// Widens each character of std::to_string's output to UTF-16, which holds because that output is
// only ASCII digits and a sign; 42 becomes u"42".
std::u16string Number(int n) {
    std::u16string s;
    for (char c : std::to_string(n)) s.push_back(static_cast<char16_t>(c));
    return s;
}

// A text of typical length in the script of each language column.
std::u16string Sample(std::size_t language, int n) {
    // language indexes this array, so callers pass the indices of LargeDatabaseLanguages, one
    // phrase per column.
    static const std::u16string words[] = {
        u"Open the selected alarm zone ", u"打开所选报警区域 ", u"打開所選報警區域 ", u"Ouvrir la zone d'alarme ",
        u"Gewählte Alarmzone öffnen ", u"פתח את אזור האזעקה ", u"Открыть выбранную зону тревоги "};
    // For example Sample(3, 5) gives u"Ouvrir la zone d'alarme 5".
    return words[language] + Number(n);
}

// Each byte keeps the low eight bits of one draw, so a call uses exactly size draws; both writers
// depend on that to stay in step.
std::vector<std::uint8_t> ResourceBytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string Csv(const std::u16string& text) { return '"' + jet::Utf16ToUtf8(text) + '"'; }

} // namespace

void WriteLargeSources(const std::filesystem::path& folder, const LargeDatabaseShape& shape) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "resources");
    std::string header;
    // Each language name is prefixed with a comma, so the header follows the key column names
    // directly.
    for (auto* name : LargeDatabaseLanguages) header += "," + jet::Utf16ToUtf8(name);

    std::ofstream languages(folder / "Languages.csv");
    languages << "LanguageID,LanguageName\n";
    // IDs 1 to 16, the same as the Languages table WriteLargeDatabase writes.
    for (int i = 1; i <= 16; ++i) languages << i << ",L" << i << "\n";

    std::ofstream messages(folder / "MessageStrings.csv");
    messages << "StringID" << header << "\n";
    for (int id = 1; id <= shape.messages; ++id) {
        messages << id;
        for (std::size_t l = 0; l < std::size(LargeDatabaseLanguages); ++l) messages << ',' << Csv(Sample(l, id));
        messages << '\n';
    }

    std::ofstream forms(folder / "FormStrings.csv");
    forms << "FormName,ControlName,PropertyName" << header << "\n";
    for (int f = 0; f < shape.forms; ++f)
        for (int r = 0; r < shape.rowsPerForm; ++r) {
            // Two rows per control: even r is the Caption and odd r the Hint of control r / 2, so
            // r = 5 gives ctlControl2, Hint.
            forms << "frmForm" << f << ",ctlControl" << r / 2 << (r % 2 ? ",Hint" : ",Caption");
            for (std::size_t l = 0; l < std::size(LargeDatabaseLanguages); ++l)
                forms << ',' << Csv(Sample(l, f * shape.rowsPerForm + r));
            forms << '\n';
        }

    std::ofstream resources(folder / "ResourceFiles.csv");
    resources << "ResourceName" << header << "\n";
    // Same seed as WriteLargeDatabase's generator, so the resource files hold the database's
    // bytes.
    std::mt19937 random(42);
    for (int i = 0; i < shape.resources; ++i) {
        resources << "Resource" << i << ".rtf";
        for (std::size_t l = 0; l < std::size(LargeDatabaseLanguages); ++l) {
            const std::string name = "resources/" + std::to_string(i) + "-" + std::to_string(l) + ".rtf";
            const auto bytes = ResourceBytes(random, shape.resourceBytes);
            // The temporary stream is closed at the end of this statement, so each file is
            // complete before the next is written.
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            resources << ',' << name;
        }
        resources << '\n';
    }
}

jet::WriterStats WriteLargeDatabase(const std::filesystem::path& file, const LargeDatabaseShape& shape) {
    jet::DatabaseWriter w(file);
    constexpr std::size_t languageCount = std::size(LargeDatabaseLanguages);
    // keys is taken by value, and one column of type is appended per language after the key
    // columns.
    auto columns = [&](std::vector<ColumnDef> keys, ColumnType type) {
        for (auto* name : LargeDatabaseLanguages) keys.push_back({name, type});
        return keys;
    };

    w.BeginTable(u"Languages", {{u"LanguageID", ColumnType::LongInteger}, {u"LanguageName", ColumnType::Text}});
    for (int i = 1; i <= 16; ++i) w.AddRow(std::vector<Value>{i, u"L" + Number(i)});

    w.BeginTable(u"MessageStrings", columns({{u"StringID", ColumnType::LongInteger}}, ColumnType::LongText));
    // One row vector serves every table; assign replaces it with the key cells before the language
    // cells are appended.
    std::vector<Value> row;
    for (int id = 1; id <= shape.messages; ++id) {
        row.assign({id});
        for (std::size_t l = 0; l < languageCount; ++l) row.push_back(Sample(l, id));
        w.AddRow(row);
    }

    w.BeginTable(u"FormStrings", columns({{u"FormName", ColumnType::Text},
                                          {u"ControlName", ColumnType::Text},
                                          {u"PropertyName", ColumnType::Text}},
                                         ColumnType::LongText));
    for (int f = 0; f < shape.forms; ++f) {
        for (int r = 0; r < shape.rowsPerForm; ++r) {
            // The conditional of two literals of different lengths yields a const char16_t*, so it
            // is wrapped to be a std::u16string like the other key cells.
            row.assign({u"frmForm" + Number(f), u"ctlControl" + Number(r / 2), std::u16string(r % 2 ? u"Hint" : u"Caption")});
            for (std::size_t l = 0; l < languageCount; ++l) row.push_back(Sample(l, f * shape.rowsPerForm + r));
            w.AddRow(row);
        }
    }

    w.BeginTable(u"ResourceFiles", columns({{u"ResourceName", ColumnType::Text}}, ColumnType::LongBinary));
    // Seeded with 42 like WriteLargeSources, so its resource files match these cells.
    std::mt19937 random(42);
    for (int i = 0; i < shape.resources; ++i) {
        row.assign({u"Resource" + Number(i) + u".rtf"});
        for (std::size_t l = 0; l < languageCount; ++l) row.push_back(ResourceBytes(random, shape.resourceBytes));
        w.AddRow(row);
    }
    return w.Commit();
}

// The one row holds size random bytes (seed 7) in the column whose name equals column, and Null in
// every other language column.
void WriteResourceDatabase(const std::filesystem::path& file, const std::u16string& name,
                           const std::u16string& column, std::size_t size) {
    jet::DatabaseWriter w(file);
    std::vector<ColumnDef> columns{{u"ResourceName", ColumnType::Text}};
    std::vector<Value> row{name};
    std::mt19937 random(7);
    for (auto* language : LargeDatabaseLanguages) {
        columns.push_back({language, ColumnType::LongBinary});
        // language is a pointer and column a std::u16string, so == compares the text, not the
        // address.
        row.push_back(language == column ? Value(ResourceBytes(random, size)) : Value(jet::Null{}));
    }
    // The columns are collected in the same loop as the row, so the table can begin only after it.
    w.BeginTable(u"ResourceFiles", std::move(columns));
    w.AddRow(row);
    w.Commit();
}
