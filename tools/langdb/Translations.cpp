/*
 * Moves the translations of one language column between the language tables and PO or XLIFF files.
 * Export reads rows from a source folder or a database into a Collector, which turns each row into
 * a unit of a catalogue and warns about rows it cannot carry. WriteTranslations then weighs each
 * unit against a file already at the output through MergeEntry. Import reads a file back, matches
 * each unit to the first source row of its key, and splices accepted texts into the CSV bytes,
 * while TranslationOrigins records what each was made from. A cell's fingerprint ties these
 * together: export writes it as a unit's base, and import and the merge compare it to tell a
 * translator's edit from a change in the sources.
 */
#include "langdb/Translations.h"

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

#ifndef ORVANE_VERSION
// Builds that do not define the version get "unknown", which ToolVersion and GeneratorName pass
// on.
#define ORVANE_VERSION "unknown"
#endif

namespace langdb {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Language columns by their usual names, and the tags of their languages as gettext writes them.
const std::map<std::string, std::string, std::less<>>& KnownColumns() {
    // Keys are upper case; LanguageTagFor upper-cases the column before the lookup, so "French"
    // finds "fr".
    static const std::map<std::string, std::string, std::less<>> columns = {
        {"ARABIC", "ar"},
        {"CHINESE_SIMPLIFIED", "zh_CN"},
        {"CHINESE_TRADITIONAL", "zh_TW"},
        {"CZECH", "cs"},
        {"DANISH", "da"},
        {"DUTCH", "nl"},
        {"ENGLISH", "en"},
        {"ENGLISH_US", "en_US"},
        {"FINNISH", "fi"},
        {"FRENCH", "fr"},
        {"GERMAN", "de"},
        {"GREEK", "el"},
        {"HEBREW", "he"},
        {"HUNGARIAN", "hu"},
        {"ITALIAN", "it"},
        {"JAPANESE", "ja"},
        {"KOREAN", "ko"},
        {"LATVIAN", "lv"},
        {"NORWEGIAN", "nb"},
        {"POLISH", "pl"},
        {"PORTUGUESE", "pt"},
        {"PORTUGUESE_BRAZILIAN", "pt_BR"},
        {"RUSSIAN", "ru"},
        {"SERBIAN_LATIN", "sr@latin"},
        {"SPANISH", "es"},
        {"SWEDISH", "sv"},
        {"TURKISH", "tr"},
    };
    return columns;
}

// "fr", "pt_BR", "sr@latin": two or three lower-case letters, an optional region, an optional modifier.
bool LooksLikeTag(std::string_view s) {
    // Traced for "pt_BR": two lower-case letters stop at '_', the region BR is taken as letters or
    // digits, and the end is reached, so true. "FRENCH" stops at index 0 and "fr_" has an empty
    // region, so both give false.
    std::size_t i = 0;
    while (i < s.size() && std::islower(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < 2 || i > 3) return false;
    if (i < s.size() && s[i] == '_') {
        const std::size_t start = ++i;
        while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start) return false;
    }
    if (i < s.size() && s[i] == '@') {
        const std::size_t start = ++i;
        while (i < s.size() && std::islower(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

std::string NormalTag(std::string_view tag) {
    // Tags are compared in gettext form, lower case, with '_' for '-': "pt-BR", "pt_BR" and
    // "PT_br" all give "pt_br", and "sr-Latn" gives "sr@latin".
    std::string s = Lower(GettextTag(tag));
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

// The key of a unit read back: its context, or for a file whose tool dropped or renumbered the
// context (translate-toolkit's converters do), its one reference.
std::optional<RowKey> KeyOf(const ReadUnit& unit) {
    // A context is tried first, then a key note when there is one. A reference is used only when
    // it is the only one, and is parsed with ':' and '/'; two references give nullopt, since they
    // cannot say which row is meant.
    if (auto key = ParseKey(unit.context, u'|', u'|')) return key;
    if (!unit.keyNote.empty())
        if (auto key = ParseKey(unit.keyNote, u'|', u'|')) return key;
    if (unit.references.size() == 1) return ParseKey(unit.references.front(), u':', u'/');
    return std::nullopt;
}

// The key as the file gives it; for a file whose context is not a key (a tool's own ids), the key
// found elsewhere.
std::string ShownKey(const ReadUnit& unit) {
    // Order: a context that parses, then KeyOf's key in context form, then whatever text the unit
    // has. The last resort shows the first 40 bytes of the source.
    if (!unit.context.empty() && ParseKey(unit.context, u'|', u'|')) return unit.context;
    if (const std::optional<RowKey> key = KeyOf(unit)) return key->Context();
    if (!unit.context.empty()) return unit.context;
    if (!unit.keyNote.empty()) return unit.keyNote;
    if (!unit.references.empty()) return unit.references.front();
    return "(no context, source \"" + unit.source.substr(0, 40) + "\")";
}

// One row of MessageStrings or FormStrings as the export reads it.
struct SourceRow {
    bool message = false;
    // The key columns in table order, NULL as nullopt: one StringID for a message; form, control
    // and property for a form text.
    std::vector<std::optional<std::string>> keys;
    std::optional<std::string> english;
    std::optional<std::string> target;
    std::string where; // "file:line" or "table row n", for warnings
};

// Builds the catalogue's units one source row at a time. It keeps the keys already seen and the
// keys file's form entries between calls to Add, so one Collector must see all the rows of an
// export.
class Collector {
public:
    // origins: what the translations of a source folder were made from; nullptr for a database.
    Collector(TranslationCatalogue& catalogue, const std::optional<fs::path>& keysFile,
              const TranslationOrigins* origins)
        : catalogue_(catalogue), origins_(origins) {
        // Without a keys file no unit gets a comment; with one, form texts are matched by their
        // folded key.
        if (!keysFile) return;
        for (FormKey& k : ReadKeysFile(*keysFile))
            keys_.emplace(FoldedKey(k.form, k.control, k.property), std::move(k));
    }

    void Add(const SourceRow& row) {
        const std::optional<RowKey> key = row.message ? MessageKey(row) : FormRowKey(row);
        if (!key) return;
        // seen_ takes the key before the checks below, so a row dropped for a control character
        // still makes a later row with the same key a repeat.
        if (!seen_.insert(key->Folded()).second) {
            Warn(row, "repeats the key of an earlier row, which is the row the program reads; not exported");
            return;
        }
        TranslationUnit unit;
        unit.context = key->Context();
        unit.reference = key->Reference();
        // A NULL English goes out as an empty source.
        unit.source = row.english.value_or(std::string());
        // A template carries no target, no base and no previous English.
        if (!catalogue_.isTemplate) {
            unit.target = row.target;
            unit.base = CellFingerprint(row.target);
            // previousSource is set only for a translation whose record shows it was made from
            // other English; an inner nullopt, NULL English at import, goes out as empty text.
            if (origins_)
                if (auto previous =
                        origins_->OutdatedSource(catalogue_.column, *key, row.english, row.target))
                    unit.previousSource = previous->value_or(std::string());
        }
        // Each text the file carries is checked, skipping a NULL target or an absent previous
        // English; the row is dropped whole rather than sent with one text missing.
        for (const std::string* text : {&unit.context, &unit.source, unit.target ? &*unit.target : nullptr,
                                        unit.previousSource ? &*unit.previousSource : nullptr})
            if (text && !Portable(*text)) {
                Warn(row, "holds a control character, which PO and XLIFF files cannot carry; not exported");
                return;
            }
        if (!row.message) {
            const auto k = keys_.find(FoldedKey(key->form, key->control, key->property));
            if (k != keys_.end()) {
                // The comment gives the control's class and, when it differs from the source, the
                // text the form was designed with; a comment with a control character is dropped,
                // but the unit stays.
                unit.comment = "Class: " + k->second.className.toStdString();
                if (k->second.text.toStdString() != unit.source)
                    unit.comment += "\nDesign-time text: " + k->second.text.toStdString();
                if (!Portable(unit.comment)) unit.comment.clear();
            }
        }
        catalogue_.units.push_back(std::move(unit));
    }

private:
    // Warnings are collected in the catalogue, led by the row's place, and the export goes on.
    void Warn(const SourceRow& row, const std::string& what) {
        catalogue_.warnings.push_back(row.where + ": warning: " + what);
    }

    std::optional<RowKey> MessageKey(const SourceRow& row) {
        // A NULL StringID fails the same way as text that is not a number.
        const auto id = row.keys[0] ? ParseId(*row.keys[0]) : std::nullopt;
        if (!id) {
            Warn(row, "the StringID is not a whole number; not exported");
            return std::nullopt;
        }
        return RowKey{true, *id, {}, {}, {}};
    }

    std::optional<RowKey> FormRowKey(const SourceRow& row) {
        // Every key column must have text. '|' and '/' are refused because Context joins with '|'
        // and Reference with '/', and ParseKey would then find too many parts on import.
        for (const auto& k : row.keys)
            if (!k || k->empty()) {
                Warn(row, "a key column is empty; not exported");
                return std::nullopt;
            } else if (k->find('|') != std::string::npos || k->find('/') != std::string::npos) {
                Warn(row, "a key holds '|' or '/', which the context cannot carry; not exported");
                return std::nullopt;
            }
        return RowKey{false, 0, QString::fromStdString(*row.keys[0]), QString::fromStdString(*row.keys[1]),
                      QString::fromStdString(*row.keys[2])};
    }

    TranslationCatalogue& catalogue_;
    const TranslationOrigins* origins_;
    std::unordered_map<QString, FormKey> keys_;
    std::unordered_set<std::string> seen_;
};

// The language tables with text columns, in the order their texts go out.
const LanguageTable& MessageLayout() {
    return LanguageTables()[1];
}
const LanguageTable& FormLayout() {
    return LanguageTables()[2];
}

std::size_t LanguageColumn(const SourceFile& file, const LanguageTable& layout, std::string_view column) {
    const std::size_t c = file.Column(column, layout.keys.size());
    if (c == file.names.size())
        throw SourceError(file.path.string(), file.records.front().line, 0,
                          std::string(column) + " is not a language column of " +
                              file.path.filename().string());
    return c;
}

std::optional<std::string> FieldValue(const CsvField& f) {
    if (f.isNull) return std::nullopt;
    return f.text;
}

void CollectFromSources(const fs::path& folder, std::string_view column, Collector& collector) {
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        SourceFile file(folder / layout->file);
        file.CheckKeys(*layout);
        const std::size_t english = file.English();
        // LanguageColumn throws when the table lacks the column, so the export stops and no
        // catalogue is returned.
        const std::size_t target = LanguageColumn(file, *layout, column);
        SourceRow row;
        row.message = layout == &MessageLayout();
        for (std::size_t r = 1; r < file.records.size(); ++r) {
            const auto& fields = file.records[r].fields;
            row.keys.clear();
            for (std::size_t k = 0; k < layout->keys.size(); ++k)
                row.keys.push_back(FieldValue(fields[k]));
            row.english = FieldValue(fields[english]);
            row.target = FieldValue(fields[target]);
            // where names the CSV line of the record, which Warn puts in front of each warning.
            row.where = file.path.string() + ":" + std::to_string(file.records[r].line);
            collector.Add(row);
        }
    }
}

std::optional<std::string> Utf8Value(const ado::FieldValue& value, const std::string& where) {
    // An empty variant is NULL. An integer becomes its decimal text, so a StringID parses like CSV
    // text. Any other type stops the export.
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* s = std::get_if<QString>(&value)) {
        auto utf8 = ExactUtf8(*s);
        if (!utf8) throw SourceError(where, "the text holds an unpaired surrogate, which UTF-8 cannot hold");
        return utf8;
    }
    throw SourceError(where, "the value is neither text nor a whole number");
}

void CollectFromDatabase(const fs::path& file, std::string_view column, const DatabaseOptions& options,
                         Collector& collector) {
    ado::Connection connection;
    OpenDatabase(connection, file, options);
    const std::vector<ado::TableSchema> schema = connection.OpenSchema();
    const QString wanted = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        const TableMatch match = MatchTable(schema, *layout);
        const std::string tableName = QString::fromStdU16String(std::u16string(layout->table)).toStdString();
        // A table must match with every key column. Its language columns are then searched by
        // name, ignoring case, and the first match of each is used.
        if (!match.table || !match.HasAllKeys())
            throw SourceError(file.string(), "the database has no usable " + tableName + " table");
        const ado::ColumnSchema* english = nullptr;
        const ado::ColumnSchema* target = nullptr;
        for (const ado::ColumnSchema* c : match.languages) {
            if (!english && c->name.compare(QLatin1StringView(EnglishColumn), Qt::CaseInsensitive) == 0)
                english = c;
            if (!target && c->name.compare(wanted, Qt::CaseInsensitive) == 0) target = c;
        }
        if (!english)
            throw SourceError(file.string(), tableName + " has no " + std::string(EnglishColumn) + " column");
        if (!target)
            throw SourceError(file.string(),
                              std::string(column) + " is not a language column of " + tableName);
        // The keys are selected in order, then English, then the target; this is why each row
        // reads English at keyCount and the target at keyCount + 1.
        QStringList columns;
        for (const ado::ColumnSchema* c : match.keys)
            columns << c->name;
        columns << english->name << target->name;
        const ado::Recordset records = SelectColumns(connection, match.table->name, columns);
        SourceRow row;
        row.message = layout == &MessageLayout();
        const std::size_t keyCount = layout->keys.size();
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            const auto& values = records.rows[r];
            // Rows are numbered from 1, in the order the recordset gives them.
            row.where = file.string() + ": " + tableName + " row " + std::to_string(r + 1);
            row.keys.clear();
            for (std::size_t k = 0; k < keyCount; ++k)
                row.keys.push_back(Utf8Value(values[k], row.where));
            row.english = Utf8Value(values[keyCount], row.where);
            row.target = Utf8Value(values[keyCount + 1], row.where);
            collector.Add(row);
        }
    }
}

} // namespace

std::optional<TranslationFormat> FormatForPath(const fs::path& path) {
    // The extension is lower-cased, so "FR.PO" and a ".pot" template both read as PO; any other
    // extension gives nullopt.
    const std::string extension = Lower(path.extension().string());
    if (extension == ".po" || extension == ".pot") return TranslationFormat::Po;
    if (extension == ".xlf" || extension == ".xliff") return TranslationFormat::Xliff;
    return std::nullopt;
}

std::optional<std::string> LanguageTagFor(std::string_view column) {
    // A known column name wins. Otherwise a column already named like a tag, such as "pt_BR", is
    // its own tag, and "MyColumn" gives nullopt.
    const auto it = KnownColumns().find(Upper(column));
    if (it != KnownColumns().end()) return it->second;
    if (LooksLikeTag(column)) return std::string(column);
    return std::nullopt;
}

bool SameLanguage(std::string_view fileTag, std::string_view columnTag) {
    const std::string file = NormalTag(fileTag);
    const std::string wanted = NormalTag(columnTag);
    // An empty tag on either side never matches.
    if (file.empty() || wanted.empty()) return false;
    if (file == wanted) return true;
    // A file tag may be narrower than the column's but not wider: column "fr" takes "fr_CA" and
    // "sr" takes "sr@latin". Column "pt_BR" refuses "pt", and "fr" refuses "fra", which fails the
    // separator test.
    const bool narrow = wanted.find_first_of("_@") == std::string::npos;
    return narrow && file.size() > wanted.size() && file.starts_with(wanted) &&
           (file[wanted.size()] == '_' || file[wanted.size()] == '@');
}

std::string Bcp47Tag(std::string_view gettextTag) {
    std::string tag(gettextTag);
    // The gettext modifier becomes a script subtag or a plain subtag: "sr@latin" gives "sr-Latn",
    // "sr@cyrillic" gives "sr-Cyrl" and "ca@valencia" gives "ca-valencia". The region's '_' then
    // becomes '-'.
    if (const auto at = tag.find('@'); at != std::string::npos) {
        const std::string modifier = tag.substr(at + 1);
        tag.resize(at);
        if (modifier == "latin")
            tag += "-Latn";
        else if (modifier == "cyrillic")
            tag += "-Cyrl";
        else if (!modifier.empty())
            tag += "-" + modifier;
    }
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

std::string GettextTag(std::string_view bcp47Tag) {
    std::string tag(bcp47Tag);
    // A script becomes a modifier only at the very end of the tag, 5 being its length: "sr-Latn"
    // gives "sr@latin", but "sr-Latn-RS" keeps the script and becomes "sr_Latn_RS".
    for (const auto& [script, modifier] : {std::pair{"-Latn", "@latin"}, std::pair{"-Cyrl", "@cyrillic"}})
        if (const auto at = tag.find(script); at != std::string::npos && at + 5 == tag.size())
            tag = tag.substr(0, at) + modifier;
    std::replace(tag.begin(), tag.end(), '-', '_');
    return tag;
}

TranslationCatalogue CollectTranslations(const fs::path& source, std::string_view column,
                                         const ExportOptions& options) {
    TranslationCatalogue catalogue;
    catalogue.column = std::string(column);
    catalogue.isTemplate = options.isTemplate;
    std::error_code ec;
    // A directory is a source folder. Anything else is opened as a database, which has no record
    // of origins, so its units never carry previous English.
    if (fs::is_directory(source, ec)) {
        const TranslationOrigins origins(source);
        Collector collector(catalogue, options.keys, options.isTemplate ? nullptr : &origins);
        CollectFromSources(source, column, collector);
    } else {
        Collector collector(catalogue, options.keys, nullptr);
        CollectFromDatabase(source, column, options.database, collector);
    }
    // A template names no language, so it needs no tag; any other export fails here when the
    // column has no known tag and no language is given.
    if (!options.isTemplate) {
        const std::optional<std::string> tag = options.language ? options.language : LanguageTagFor(column);
        if (!tag)
            throw SourceError(source.string(), "no language tag is known for column " + std::string(column) +
                                                   "; give one with --language (e.g. --language fr)");
        catalogue.language = *tag;
    }
    return catalogue;
}

ExportMerge WriteTranslations(const TranslationCatalogue& catalogue, const fs::path& output,
                              TranslationFormat format, bool replace) {
    ExportMerge merge;
    // Only a regular file (or a link to one) is updated; a stream or a device is written into.
    std::optional<std::string> existing;
    std::error_code ec;
    // A template or a replace always writes afresh, and an existing file that is empty counts as
    // none.
    if (!replace && !catalogue.isTemplate && fs::is_regular_file(output, ec)) {
        existing = ReadWholeFile(output);
        if (existing->empty()) existing.reset();
    }
    // merged tells the caller whether an existing file's texts were weighed against the sources.
    merge.merged = existing.has_value();
    if (format == TranslationFormat::Po)
        WritePo(catalogue, output, existing ? &*existing : nullptr, merge);
    else
        WriteXliff(catalogue, output, existing ? &*existing : nullptr, merge);
    return merge;
}

std::string BaseLine(const std::string& fingerprint) {
    // BaseOfLine reads back exactly this form: the mark, a colon, a space and the fingerprint.
    return std::string(BaseMark) + ": " + fingerprint;
}

std::optional<std::string> BaseOfLine(std::string_view line) {
    // Leading spaces and tabs are ignored, as are trailing spaces, tabs and a CR, so a line from a
    // CRLF file reads the same.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    // The mark must be followed at once by ':' and at least one more character. The value is what
    // follows the spaces, and it must be one word, which every fingerprint is.
    if (!line.starts_with(BaseMark) || line.size() <= BaseMark.size() + 1 || line[BaseMark.size()] != ':')
        return std::nullopt;
    line.remove_prefix(BaseMark.size() + 1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    if (line.empty() || line.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    return std::string(line);
}

std::string KeyLine(const std::string& key) {
    return std::string(KeyMark) + ": " + key;
}

std::optional<std::string> KeyOfLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    if (!line.starts_with(KeyMark) || line.size() <= KeyMark.size() + 1 || line[KeyMark.size()] != ':')
        return std::nullopt;
    line.remove_prefix(KeyMark.size() + 1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    // Unlike a base, a key may hold spaces inside; only an empty value is refused.
    if (line.empty()) return std::nullopt;
    return std::string(line);
}

namespace {

// The text is quoted as a JSON string, so a conflict message shows quotes and line breaks escaped,
// on one line.
std::string QuotedText(const std::string& text) {
    std::string out;
    AppendJsonString(out, QString::fromStdString(text));
    return out;
}

} // namespace

// Decides, for each unit, whether the sources' text or an existing file's text goes out, counting
// kept texts and recording conflicts in merge.
MergedEntry MergeEntry(const TranslationUnit& unit, const ExistingEntry* existing, const std::string& path,
                       ExportMerge& merge) {
    // Without a file entry the unit goes out as the sources have it, marked draft when the record
    // says its English has changed.
    const MergedEntry fromSources{unit.target, unit.previousSource.has_value(), unit.base,
                                  unit.previousSource};
    if (!existing) return fromSources;
    const ExistingEntry& e = *existing;
    // What the file holds was made for the English it gives; when that has changed, the text goes
    // for review with the English it was made from, as msgmerge does.
    auto keepFile = [&](std::optional<std::string> base, bool counted = true) {
        MergedEntry m;
        m.target = e.target;
        m.base = base.value_or(std::string());
        // The file's own previous English wins. Otherwise the English the file was made for
        // becomes the previous English when it differs from today's, and either way the entry then
        // becomes a draft.
        m.previousSource = e.previousSource          ? e.previousSource
                           : e.source != unit.source ? std::optional<std::string>(e.source)
                                                     : std::nullopt;
        m.draft = e.draft || m.previousSource.has_value();
        if (counted) ++merge.kept;
        return m;
    };
    if (!e.target) return fromSources;    // nothing of the translator's here
    if (e.draft) return keepFile(e.base); // a draft is the translator's until it comes back final
    // The same text on both sides: the sources' entry goes out, but the file's older English is
    // kept as previous English when the sources give none, so a review pending in the file is not
    // lost.
    if (e.target == unit.target) {
        MergedEntry m = fromSources;
        if (!m.previousSource && e.source != unit.source) m.previousSource = e.source;
        m.draft = m.previousSource.has_value();
        return m;
    }
    // The sources have no translation but the file has one: the file's text stays, with the file's
    // base or, when it has none, the fingerprint of the sources' NULL cell.
    if (!unit.target) return keepFile(e.base ? e.base : std::optional<std::string>(unit.base));
    // The translator left the entry as it was exported: the sources' newer text goes in.
    if (e.base && *e.base == CellFingerprint(e.target)) return fromSources;
    // The sources have not changed since the export: the translator's text waits for import.
    if (e.base && *e.base == unit.base) return keepFile(e.base);
    // Reached only when both sides hold different texts and the base is absent or matches neither
    // the file's text nor the sources' cell; the returns above ensure that unit.target and
    // e.target are both set here.
    std::string line = path;
    if (e.line) line += ":" + std::to_string(e.line);
    line += ": conflict: " + unit.context + ": the sources have " + QuotedText(*unit.target) +
            (e.base ? ", changed since the file was exported; the file has "
                    : "; the file, which does not say what it was exported from, has ") +
            QuotedText(*e.target) +
            "; kept the file's text (import takes it with --theirs; --replace writes the sources')";
    merge.conflicts.push_back(std::move(line));
    return keepFile(e.base, false); // counted as a conflict, not as a kept text
}

TranslationFile ReadTranslations(const fs::path& input, TranslationFormat format) {
    return format == TranslationFormat::Po ? ReadPo(input) : ReadXliff(input);
}

std::string ToolVersion() {
    return ORVANE_VERSION;
}

std::string GeneratorName() {
    return "orvane-langdb " + ToolVersion();
}

std::string CreationDate() {
    // When SourceDateEpoch gives a time it is used instead of the clock, so the same sources give
    // the same creation date on every run.
    const auto seconds = SourceDateEpoch();
    const QDateTime when =
        seconds ? QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) : QDateTime::currentDateTimeUtc();
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm+0000")).toStdString();
}

std::string CellFingerprint(const std::optional<std::string>& text) {
    // NULL has its own fingerprint, "null", which no hash gives, since a hash is 16 hex digits:
    // the first 8 bytes of the SHA-256 of the text. An empty text and NULL therefore fingerprint
    // differently.
    if (!text) return "null";
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(text->data(), static_cast<qsizetype>(text->size())), QCryptographicHash::Sha256);
    return digest.left(8).toHex().toStdString();
}

bool Portable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C0 controls other than tab, LF and CR are refused and DEL passes. Of the higher bytes,
        // only the two sequences named below are refused: the mask 0xFE takes both, and the i + 2
        // bound keeps a sequence cut off at the end from being read past.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c == 0x7F) continue;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

namespace {

// Where a row of the sources is, and the field a translation goes into.
struct RowPlace {
    std::size_t file = 0;
    std::size_t record = 0;
    RowKey key;
};

// A source row's key: a message's StringID, or a form text's three names.
std::optional<RowKey> KeyOfRecord(const CsvRecord& record, bool message) {
    const auto& f = record.fields;
    // A form row's key is taken as it stands, empty names included. A message row whose StringID
    // is not a whole number has no key, so no unit can reach it.
    if (!message) return RowKey{false, 0, FieldText(f[0]), FieldText(f[1]), FieldText(f[2])};
    const auto id = ParseId(f[0].text);
    if (!id) return std::nullopt;
    return RowKey{true, *id, {}, {}, {}};
}

// The language tables' rows of a source folder by key, the first row of each key as the program
// reads it.
struct SourceRows {
    std::vector<SourceFile> files; // MessageStrings, FormStrings
    // english[i] and target[i] are column indexes within files[i].
    std::vector<std::size_t> english, target;
    std::unordered_map<std::string, RowPlace> rows;

    SourceRows(const fs::path& folder, std::string_view column) {
        for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
            // RowPlace holds indexes rather than pointers, so a later emplace_back that moves
            // files leaves every place valid.
            SourceFile& source = files.emplace_back(folder / layout->file);
            source.CheckKeys(*layout);
            english.push_back(source.English());
            target.push_back(LanguageColumn(source, *layout, column));
            const bool message = layout == &MessageLayout();
            // emplace keeps the first row for a folded key, so a later repeat of it is never
            // written to.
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

// The steps run in order: check the column and the language without reading rows, refuse duplicate
// keys, weigh each unit against its row, then write every changed file in one ReplaceTogether. A
// throw before that last step therefore leaves the sources as they were.
ImportResult ImportTranslations(const fs::path& folder, std::string_view column, const TranslationFile& file,
                                const std::optional<std::string>& language, const ImportRules& rules) {
    // The column is upper-cased first, so any spelling of the English column is refused.
    if (Upper(column) == EnglishColumn)
        throw SourceError(folder.string(),
                          std::string(EnglishColumn) +
                              " is the source language: its texts are edited in the sources");
    // A column the sources lack is named as such before anything is said about its language.
    const QString wanted = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        const fs::path path = folder / layout->file;
        // Only each table's header is read here, so an unknown column is reported, with the advice
        // to add it, before SourceRows parses the tables.
        CsvReader reader(path.string(), ReadWholeFile(path));
        CsvRecord header;
        if (!reader.Next(header)) reader.Fail(1, 1, "empty file: the first line must name the columns");
        // The search starts after the key columns, clamped for a header shorter than the keys, so
        // a key column's name is never taken for a language.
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
    // A given language both stands for a file that names none and overrides the column's known
    // tag.
    const std::optional<std::string> tag = language ? language : LanguageTagFor(column);
    if (!tag)
        throw SourceError(folder.string(), "no language tag is known for column " + std::string(column) +
                                               "; give one with --language (e.g. --language fr)");
    // A file's tag may be narrower than the column's, as SameLanguage allows: a "fr_CA" file goes
    // into a column whose tag is "fr".
    if (!file.language.empty() && !SameLanguage(file.language, *tag))
        throw SourceError(file.path, file.languageLine, 0,
                          "the file is for language " + file.language + ", but " + std::string(column) +
                              " holds " + *tag);

    // Every key once: the second unit for the same row is an error, not a choice.
    std::unordered_map<std::string, std::size_t> firstLine;
    // Obsolete and keyless units are left to the main loop, which skips them. A duplicate is
    // caught here, before anything is read from the sources; a first line of 0 is left out of the
    // message.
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
    // One ordered map per source file, from record index to new value, with nullopt for a NULL
    // cell. The ascending order lets the splice below walk each file once from start to end.
    std::vector<std::map<std::size_t, std::optional<std::string>>> edits(sources.size());
    for (const ReadUnit& unit : file.units) {
        auto skip = [&](SkippedUnit::Why why, std::string detail) {
            // A skipped unit keeps its key as the file shows it and its line, for the report.
            result.skipped.push_back({why, ShownKey(unit), std::move(detail), unit.line});
        };
        // The checks run in a fixed order, and the first that fails names the skip: obsolete,
        // unknown key, not final, then English changed since export.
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
        // The file's source must equal today's English byte for byte. A translation of older
        // English is skipped, with today's English as the detail.
        if (englishField.text != unit.source) {
            skip(SkippedUnit::Why::SourceChanged, englishField.text);
            continue;
        }
        const std::optional<std::string> english = FieldValue(englishField);
        const std::optional<std::string> cell = FieldValue(source.Target(place));
        // Equal texts, NULL with NULL included, change nothing in the sources; the only write left
        // is to the record, when the file confirms an outdated translation.
        if (cell == unit.target) {
            ++result.unchanged;
            // A translation sent out for review because its English changed, and sent back as it was.
            if (origins.OutdatedSource(column, place.key, english, cell)) {
                // Recording the current English marks the translation as reviewed, so it stops
                // showing as outdated.
                origins.Record(column, place.key, english, cell);
                ++result.reviewed;
            }
            continue;
        }
        // An untranslated unit over a translated cell is kept unless the rules ask to clear it;
        // over a NULL cell it counted as unchanged above.
        if (!unit.target && !rules.clearUntranslated && cell) {
            ++result.keptTranslated;
            continue;
        }
        // The cell as the file was exported with it, when the file says; a NULL cell loses nothing.
        const bool changedSinceExport = unit.base ? *unit.base != CellFingerprint(cell) : true;
        // A file without a base always counts as changed. Example: exported with base "null" from
        // a NULL cell that was later filled, the base no longer matches, so the cell conflicts.
        // With rules.theirs, the file's text replaces the cell anyway.
        if (cell && changedSinceExport && !rules.theirs) {
            result.conflicts.push_back(
                {ShownKey(unit), unit.line, *cell, unit.target, unit.base.has_value()});
            continue;
        }
        edits[place.file][place.record] = unit.target;
        // A nullopt target drops the row's record, so a cleared cell is never reported outdated.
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
            // field.begin and field.end are byte offsets of the target field in data. Everything
            // between edited fields, quoting and line ends included, is copied unchanged.
            out.append(edited.data, cursor, field.begin - cursor);
            out += EncodeField(value);
            cursor = field.end;
        }
        // Appending from cursor takes the rest of the file after the last edited field.
        out.append(edited.data, cursor);
        writes.emplace_back(&edited, std::move(out));
    }
    // The sources and their record change together, or not at all.
    std::vector<std::pair<fs::path, std::string>> changes;
    for (auto& [edited, bytes] : writes)
        changes.emplace_back(edited->path, std::move(bytes));
    // The record file joins the list only when Record, or a duplicate found while loading it,
    // changed something.
    if (origins.Changed()) changes.emplace_back(origins.Path(), origins.Bytes());
    ReplaceTogether(folder, changes);
    // written names every file handed to ReplaceTogether, the record file included.
    for (const auto& [path, bytes] : changes)
        result.written.push_back(path.filename().string());
    return result;
}

// Lists every cell whose record says it was made from English other than the row has now, across
// both tables and all language columns.
std::vector<OutdatedTranslation> FindOutdatedTranslations(const fs::path& folder) {
    std::vector<OutdatedTranslation> found;
    const TranslationOrigins origins(folder);
    // With no readable records nothing can be outdated, so the sources are not read at all.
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
            // Every language column after the keys is checked except English, whatever its name,
            // so one pass reports all languages.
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
    // stable_sort groups by column as written, keeping message rows before form rows and each
    // table's row order within a column.
    std::stable_sort(
        found.begin(), found.end(),
        [](const OutdatedTranslation& a, const OutdatedTranslation& b) { return a.column < b.column; });
    return found;
}

} // namespace langdb
