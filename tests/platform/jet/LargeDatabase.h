#pragma once

#include "platform/jet/DatabaseWriter.h"

#include <filesystem>
#include <string>

// A database with two string tables of thousands of rows, and one small table.
namespace largedb {

constexpr int Forms = 40;
constexpr int RowsPerForm = 125; // 5,000 rows
constexpr int Messages = 5000;

inline std::u16string Text(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// `edition` changes every text, so that rows of an older database cannot pass for the new one's;
// databases of editions with as many digits are of one size.
inline void WriteLargeDatabase(const std::filesystem::path& file, int edition) {
    using jet::ColumnType;
    using jet::Value;
    jet::DatabaseWriter w(file);
    w.BeginTable(u"Languages",
                 {{u"LanguageID", ColumnType::LongInteger}, {u"LanguageName", ColumnType::Text}});
    w.AddRow(std::vector<Value>{3, std::u16string(u"ENG")});
    w.BeginTable(u"FormStrings", {{u"FormName", ColumnType::Text},
                                  {u"ControlName", ColumnType::Text},
                                  {u"ENGLISH_US", ColumnType::LongText}});
    // Forms interleaved, so that each form's rows lie on many pages.
    for (int r = 0; r < RowsPerForm; ++r)
        for (int f = 0; f < Forms; ++f)
            w.AddRow(std::vector<Value>{
                Text("frm" + std::to_string(f)), Text("c" + std::to_string(r)),
                Text("e" + std::to_string(edition) + " f" + std::to_string(f) + " r" + std::to_string(r))});
    w.BeginTable(u"MessageStrings",
                 {{u"StringID", ColumnType::LongInteger}, {u"ENGLISH_US", ColumnType::LongText}});
    for (int id = Messages; id > 0; --id)
        w.AddRow(std::vector<Value>{id, Text("e" + std::to_string(edition) + " m" + std::to_string(id))});
    w.Commit();
}

} // namespace largedb
