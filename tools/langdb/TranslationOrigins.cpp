/*
 * Loads, queries and rewrites the CSV record of what each imported translation was made from. The
 * constructor reads the file into a map keyed by upper-cased column and folded key, and sets
 * aside, unchanged, any record it cannot key. OutdatedSource compares a record with a row's
 * current English and cell. Record adds, replaces or drops a record and sets the changed flag.
 * Bytes renders the map and the set-aside records back as the whole file.
 */
#include "langdb/TranslationOrigins.h"

#include "langdb/Csv.h"
#include "langdb/Translations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace langdb {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> Columns = {"Language", "Key", "English", "Translation"};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Upper(a) == Upper(b);
}

} // namespace

TranslationOrigins::Index TranslationOrigins::IndexOf(std::string_view column, const RowKey& key) {
    return {Upper(column), key.Folded()};
}

TranslationOrigins::TranslationOrigins(const fs::path& folder) : path_(folder / FileName) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link counts as present; the error code keeps the
    // check from throwing.
    if (!fs::exists(fs::symlink_status(path_, ec))) return;
    const std::vector<CsvRecord> records = ParseCsv(path_.string(), ReadWholeFile(path_));
    // A file with no records at all, not even a header, reads as an empty record.
    if (records.empty()) return;
    const CsvRecord& header = records.front();
    // The header is checked by count and by name, ignoring ASCII letter case, in the fixed order
    // of Columns.
    bool headerOk = header.fields.size() == Columns.size();
    for (std::size_t i = 0; headerOk && i < Columns.size(); ++i)
        headerOk = SameName(header.fields[i].text, Columns[i]);
    if (!headerOk)
        throw SourceError(path_.string(), header.line, 0,
                          "the header must be Language,Key,English,Translation");
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != Columns.size())
            throw SourceError(path_.string(), record.line, 0,
                              "a record has " + std::to_string(record.fields.size()) +
                                  " fields, the header 4");
        // Only the English field keeps NULL apart from empty text; the other fields are taken by
        // their text alone.
        Origin origin{record.fields[0].text, record.fields[1].text,
                      record.fields[2].isNull ? std::nullopt
                                              : std::optional<std::string>(record.fields[2].text),
                      record.fields[3].text, record.line};
        const std::optional<RowKey> key = ParseKey(origin.context);
        // Such records still go back out through Bytes, so a rewrite keeps them.
        if (origin.column.empty() || !key) {
            unreadable_.push_back(std::move(origin));
            continue;
        }
        // A record given twice (a merge of two branches): the later one stands, as it was written
        // last in the file's order, and the file is written again without the other.
        if (!records_.insert_or_assign(IndexOf(origin.column, *key), std::move(origin)).second)
            changed_ = true;
    }
}

std::optional<std::optional<std::string>>
TranslationOrigins::OutdatedSource(std::string_view column, const RowKey& key,
                                   const std::optional<std::string>& english,
                                   const std::optional<std::string>& cell) const {
    // A NULL cell is never outdated, even when a record remains for it.
    if (!cell) return std::nullopt;
    const auto it = records_.find(IndexOf(column, key));
    // Outdated needs both: the cell still has the fingerprint recorded at import, and the English
    // then differs from the English now. Example: recorded "No match." with the cell untouched,
    // English now "No matches.", gives "No match."; an inner nullopt means the English was NULL at
    // import.
    if (it == records_.end() || it->second.translation != CellFingerprint(cell) ||
        it->second.english == english)
        return std::nullopt;
    return it->second.english;
}

void TranslationOrigins::Record(std::string_view column, const RowKey& key,
                                const std::optional<std::string>& english,
                                const std::optional<std::string>& cell) {
    const Index index = IndexOf(column, key);
    const auto it = records_.find(index);
    if (!cell) {
        if (it != records_.end()) {
            records_.erase(it);
            changed_ = true;
        }
        return;
    }
    Origin origin{std::string(column), key.Context(), english, CellFingerprint(cell), 0};
    if (it != records_.end()) {
        // Recording the same English and fingerprint again leaves changed_ as it was, so this call
        // alone gives no reason to rewrite the file.
        if (it->second.english == origin.english && it->second.translation == origin.translation) return;
        // The context, though, is rebuilt from key.Context() and the line becomes 0.
        origin.column = it->second.column; // keep the spelling the file has
        it->second = std::move(origin);
    } else {
        records_.emplace(index, std::move(origin));
    }
    changed_ = true;
}

std::string TranslationOrigins::Bytes() const {
    std::vector<const Origin*> all;
    for (const auto& [index, origin] : records_)
        all.push_back(&origin);
    for (const Origin& origin : unreadable_)
        all.push_back(&origin);
    // The map orders by upper-cased column and folded key; this sort orders by the text as written
    // instead, mixing in the unreadable records, and stable_sort keeps the earlier order among
    // equal pairs.
    std::stable_sort(all.begin(), all.end(), [](const Origin* a, const Origin* b) {
        return std::tie(a->column, a->context) < std::tie(b->column, b->context);
    });
    CsvWriter out;
    // The header is written even when no record is left, so a rewritten file is never empty.
    for (const std::string_view name : Columns)
        out.Field(name);
    out.EndRecord();
    for (const Origin* origin : all) {
        out.Field(origin->column);
        out.Field(origin->context);
        if (origin->english)
            out.Field(*origin->english);
        else
            out.Null();
        out.Field(origin->translation);
        out.EndRecord();
    }
    return out.Text();
}

} // namespace langdb
