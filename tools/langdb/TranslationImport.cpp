// Import: a translated PO or XLIFF file read back into the sources, without losing newer work; and
// the translations whose English has changed since.
#include "langdb/Translations.h"
#include "langdb/TranslationSources.h"

#include "langdb/Csv.h"
#include "langdb/Json.h"
#include "langdb/Keys.h"
#include "langdb/SourceFile.h"
#include "langdb/TranslationFormats.h"
#include "langdb/TranslationKeys.h"
#include "langdb/TranslationOrigins.h"
#include "platform/ado/DatabaseError.h"
#include "base/SourceDate.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

using namespace settings;

namespace langdb {

namespace fs = std::filesystem;
using namespace translation;

namespace {

// The key of a unit read back: its context, or for a file whose tool dropped or renumbered the
// context (translate-toolkit's converters do), its one reference.
std::optional<RowKey> KeyOf(const ReadUnit& unit) {
    if (auto key = ParseKey(unit.context, u'|', u'|')) return key;
    if (!unit.keyNote.empty())
        if (auto key = ParseKey(unit.keyNote, u'|', u'|')) return key;
    if (unit.references.size() == 1) return ParseKey(unit.references.front(), u':', u'/');
    return std::nullopt;
}

// The key as the file gives it; for a file whose context is not a key (a tool's own ids), the key
// found elsewhere.
std::string ShownKey(const ReadUnit& unit) {
    if (!unit.context.empty() && ParseKey(unit.context, u'|', u'|')) return unit.context;
    if (const std::optional<RowKey> key = KeyOf(unit)) return key->Context();
    if (!unit.context.empty()) return unit.context;
    if (!unit.keyNote.empty()) return unit.keyNote;
    if (!unit.references.empty()) return unit.references.front();
    return "(no context, source \"" + unit.source.substr(0, 40) + "\")";
}

// Where a row of the sources is, and the field a translation goes into.
struct RowPlace {
    std::size_t file = 0;
    std::size_t record = 0;
    RowKey key;
};

// A source row's key: a message's StringID, or a form text's three names.
std::optional<RowKey> KeyOfRecord(const CsvRecord& record, bool message) {
    const auto& f = record.fields;
    if (!message) return RowKey{false, 0, FieldText(f[0]), FieldText(f[1]), FieldText(f[2])};
    const auto id = ParseId(f[0].text);
    if (!id) return std::nullopt;
    return RowKey{true, *id, {}, {}, {}};
}

// The language tables' rows of a source folder by key, the first row of each key as the program
// reads it.
struct SourceRows {
    std::vector<SourceFile> files; // MessageStrings, FormStrings
    std::vector<std::size_t> english, target;
    std::unordered_map<std::string, RowPlace> rows;

    SourceRows(const fs::path& folder, std::string_view column) {
        for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
            SourceFile& source = files.emplace_back(folder / layout->file);
            source.CheckKeys(*layout);
            english.push_back(source.English());
            target.push_back(LanguageColumn(source, *layout, column));
            const bool message = layout == &MessageLayout();
            for (std::size_t r = 1; r < source.records.size(); ++r)
                if (const std::optional<RowKey> key = KeyOfRecord(source.records[r], message))
                    rows.emplace(key->Folded(), RowPlace{files.size() - 1, r, *key});
        }
    }

    const CsvField& English(const RowPlace& p) const {
        return files[p.file].records[p.record].fields[english[p.file]];
    }
    const CsvField& Target(const RowPlace& p) const {
        return files[p.file].records[p.record].fields[target[p.file]];
    }
};

} // namespace

TranslationFile ReadTranslations(const fs::path& input, TranslationFormat format) {
    return format == TranslationFormat::Po ? ReadPo(input) : ReadXliff(input);
}

ImportResult ImportTranslations(const fs::path& folder, std::string_view column, const TranslationFile& file,
                                const std::optional<std::string>& language, const ImportRules& rules) {
    if (Upper(column) == EnglishColumn)
        throw SourceError(folder.string(),
                          std::string(EnglishColumn) +
                              " is the source language: its texts are edited in the sources");
    // A column the sources lack is named as such before anything is said about its language.
    const QString wanted = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        const fs::path path = folder / layout->file;
        CsvReader reader(path.string(), ReadWholeFile(path));
        CsvRecord header;
        if (!reader.Next(header)) reader.Fail(1, 1, "empty file: the first line must name the columns");
        const auto languages =
            header.fields.begin() +
            static_cast<std::ptrdiff_t>(std::min(layout->keys.size(), header.fields.size()));
        if (std::none_of(languages, header.fields.end(), [&](const CsvField& f) {
                return FieldText(f).compare(wanted, Qt::CaseInsensitive) == 0;
            }))
            throw SourceError(path.string(), header.line, 0,
                              std::string(column) + " is not a language column of " +
                                  path.filename().string() + "; orvane-langdb add-language adds one");
    }
    // A file that names no language (msginit's without a locale, an XLIFF made from a template) is
    // taken for the one --language gives.
    if (file.language.empty() && !language)
        throw SourceError(file.path, file.languageLine, 0,
                          "the file names no language (PO: the header's Language field; XLIFF: the "
                          "target-language of <file>); give it with --language (e.g. --language " +
                              LanguageTagFor(column).value_or("fr") + ")");
    const std::optional<std::string> tag = language ? language : LanguageTagFor(column);
    if (!tag)
        throw SourceError(folder.string(), "no language tag is known for column " + std::string(column) +
                                               "; give one with --language (e.g. --language fr)");
    if (!file.language.empty() && !SameLanguage(file.language, *tag))
        throw SourceError(file.path, file.languageLine, 0,
                          "the file is for language " + file.language + ", but " + std::string(column) +
                              " holds " + *tag);

    // Every key once: the second unit for the same row is an error, not a choice.
    std::unordered_map<std::string, std::size_t> firstLine;
    for (const ReadUnit& unit : file.units) {
        if (unit.state == ReadUnit::State::Obsolete) continue;
        const std::optional<RowKey> key = KeyOf(unit);
        if (!key) continue;
        const auto [it, added] = firstLine.emplace(key->Folded(), unit.line);
        if (!added)
            throw SourceError(file.path, unit.line, 0,
                              "the context " + ShownKey(unit) + " appears a second time" +
                                  (it->second ? " (first at line " + std::to_string(it->second) + ")" : ""));
    }

    SourceRows source(folder, column);
    const std::vector<SourceFile>& sources = source.files;
    TranslationOrigins origins(folder);

    ImportResult result;
    std::vector<std::map<std::size_t, std::optional<std::string>>> edits(sources.size());
    for (const ReadUnit& unit : file.units) {
        auto skip = [&](SkippedUnit::Why why, std::string detail) {
            result.skipped.push_back({why, ShownKey(unit), std::move(detail), unit.line});
        };
        if (unit.state == ReadUnit::State::Obsolete) {
            skip(SkippedUnit::Why::Obsolete, "");
            continue;
        }
        const std::optional<RowKey> key = KeyOf(unit);
        const auto found = key ? source.rows.find(key->Folded()) : source.rows.end();
        if (found == source.rows.end()) {
            skip(SkippedUnit::Why::UnknownKey, "");
            continue;
        }
        const RowPlace& place = found->second;
        if (unit.state == ReadUnit::State::NotFinal) {
            skip(SkippedUnit::Why::NotFinal, unit.stateName);
            continue;
        }
        const CsvField& englishField = source.English(place);
        if (englishField.text != unit.source) {
            skip(SkippedUnit::Why::SourceChanged, englishField.text);
            continue;
        }
        const std::optional<std::string> english = FieldValue(englishField);
        const std::optional<std::string> cell = FieldValue(source.Target(place));
        if (cell == unit.target) {
            ++result.unchanged;
            // A translation sent out for review because its English changed, and sent back as it was.
            if (origins.OutdatedSource(column, place.key, english, cell)) {
                origins.Record(column, place.key, english, cell);
                ++result.reviewed;
            }
            continue;
        }
        if (!unit.target && !rules.clearUntranslated && cell) {
            ++result.keptTranslated;
            continue;
        }
        // The cell as the file was exported with it, when the file says; a NULL cell loses nothing.
        const bool changedSinceExport = unit.base ? *unit.base != CellFingerprint(cell) : true;
        if (cell && changedSinceExport && !rules.theirs) {
            result.conflicts.push_back(
                {ShownKey(unit), unit.line, *cell, unit.target, unit.base.has_value()});
            continue;
        }
        edits[place.file][place.record] = unit.target;
        origins.Record(column, place.key, english, unit.target);
        ++result.changed;
        if (!unit.target) ++result.untranslated;
    }

    std::vector<std::pair<const SourceFile*, std::string>> writes; // all prepared before the first is written
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (edits[s].empty()) continue;
        const SourceFile& edited = sources[s];
        std::string out;
        out.reserve(edited.data.size());
        std::size_t cursor = 0;
        for (const auto& [record, value] : edits[s]) {
            const CsvField& field = edited.records[record].fields[source.target[s]];
            out.append(edited.data, cursor, field.begin - cursor);
            out += EncodeField(value);
            cursor = field.end;
        }
        out.append(edited.data, cursor);
        writes.emplace_back(&edited, std::move(out));
    }
    // The sources and their record change together, or not at all.
    std::vector<std::pair<fs::path, std::string>> changes;
    for (auto& [edited, bytes] : writes)
        changes.emplace_back(edited->path, std::move(bytes));
    if (origins.Changed()) changes.emplace_back(origins.Path(), origins.Bytes());
    ReplaceTogether(folder, changes);
    for (const auto& [path, bytes] : changes)
        result.written.push_back(path.filename().string());
    return result;
}

std::vector<OutdatedTranslation> FindOutdatedTranslations(const fs::path& folder) {
    std::vector<OutdatedTranslation> found;
    const TranslationOrigins origins(folder);
    if (origins.Empty()) return found;
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        SourceFile file(folder / layout->file);
        file.CheckKeys(*layout);
        const std::size_t english = file.English();
        const bool message = layout == &MessageLayout();
        std::unordered_set<std::string> seen;
        for (std::size_t r = 1; r < file.records.size(); ++r) {
            const auto& f = file.records[r].fields;
            const std::optional<RowKey> key = KeyOfRecord(file.records[r], message);
            if (!key || !seen.insert(key->Folded()).second) continue; // a row the program never reads
            for (std::size_t c = layout->keys.size(); c < file.names.size(); ++c) {
                if (c == english) continue;
                if (auto previous =
                        origins.OutdatedSource(file.names[c], *key, FieldValue(f[english]), FieldValue(f[c])))
                    found.push_back(
                        {file.names[c], key->Context(),
                         file.path.filename().string() + ":" + std::to_string(file.records[r].line),
                         *previous, FieldValue(f[english])});
            }
        }
    }
    std::stable_sort(
        found.begin(), found.end(),
        [](const OutdatedTranslation& a, const OutdatedTranslation& b) { return a.column < b.column; });
    return found;
}

} // namespace langdb
