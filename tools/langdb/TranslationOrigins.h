#pragma once

#include "langdb/TranslationKeys.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace langdb {

// What each translation in a folder of CSV sources was made from, kept in TranslationOrigins.csv
// beside the sources (build and dump never read it):
//
//   Language,Key,English,Translation
//   FRENCH,MessageStrings|207,No match.,3f9a0c2b71d4e856
//
// one record per translation that came in through import: the language column, the key as a
// translation file's context, the ENGLISH_US text the translation was made from (NULL as NULL) and
// the CellFingerprint of the translation as it came in. A translation whose English has changed
// since is outdated: it goes out for review and stays what the program shows until a reviewed one
// comes back. A cell edited by other means (a spreadsheet, a merge) no longer has the fingerprint
// of its record, so its record no longer speaks for it: a cell without a record is never outdated.
class TranslationOrigins {
public:
    static constexpr std::string_view FileName = "TranslationOrigins.csv";

    struct Origin {
        std::string column;  // as written
        std::string context; // as written
        std::optional<std::string> english;
        std::string translation; // CellFingerprint
        std::size_t line = 0;    // in the file; 0 for a record made here
    };

    // The folder's record; empty when the file is missing. Throws SourceError naming the file and
    // line of a malformed record.
    explicit TranslationOrigins(const std::filesystem::path& folder);

    // The English the cell's translation was made from, when it is not english: the record exists
    // and the cell still holds the translation it describes. nullopt otherwise, and for NULL.
    std::optional<std::optional<std::string>> OutdatedSource(std::string_view column, const RowKey& key,
                                                             const std::optional<std::string>& english,
                                                             const std::optional<std::string>& cell) const;

    // Records that cell, a translation made from english, came in; NULL drops the record.
    void Record(std::string_view column, const RowKey& key, const std::optional<std::string>& english,
                const std::optional<std::string>& cell);

    bool Changed() const { return changed_; }
    bool Empty() const { return records_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    // The whole file, records in order of column and key, LF line ends.
    std::string Bytes() const;

private:
    using Index = std::tuple<std::string, std::string>; // upper-case column, folded key
    static Index IndexOf(std::string_view column, const RowKey& key);

    std::filesystem::path path_;
    std::map<Index, Origin> records_;
    std::vector<Origin> unreadable_; // records without a language or a readable key, kept as they are
    bool changed_ = false;
};

} // namespace langdb
