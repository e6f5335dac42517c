// Export: the texts of a language collected from the sources or a database, written as PO or XLIFF,
// merged into the translator's own file.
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

#ifndef ORVANE_VERSION
// Used when the build defines no version; ToolVersion and GeneratorName then report "unknown".
#define ORVANE_VERSION "unknown"
#endif

namespace langdb {

namespace fs = std::filesystem;
using namespace translation;

namespace {

// One row of MessageStrings or FormStrings as the export reads it.
struct SourceRow {
    bool message = false;
    // Key fields in the layout's key order; nullopt stands for NULL.
    std::vector<std::optional<std::string>> keys;
    std::optional<std::string> english;
    std::optional<std::string> target;
    std::string where; // "file:line" or "table row n", for warnings
};

// Turns rows into catalogue units, skipping with a warning each row whose key is bad or repeated
// or whose texts PO and XLIFF cannot carry, and adding a class comment to form units found in the
// keys file.
class Collector {
public:
    // origins: what the translations of a source folder were made from; nullptr for a database.
    Collector(TranslationCatalogue& catalogue, const std::optional<fs::path>& keysFile,
              const TranslationOrigins* origins)
        : catalogue_(catalogue), origins_(origins) {
        if (!keysFile) return;
        // emplace keeps the first entry when two keys of the file fold to the same FoldedKey.
        for (FormKey& k : ReadKeysFile(*keysFile))
            keys_.emplace(FoldedKey(k.form, k.control, k.property), std::move(k));
    }

    void Add(const SourceRow& row) {
        const std::optional<RowKey> key = row.message ? MessageKey(row) : FormRowKey(row);
        if (!key) return;
        // The key is recorded before the control-character check, so a row dropped there still
        // claims its key and a later row with the same key is warned about as a repeat.
        if (!seen_.insert(key->Folded()).second) {
            Warn(row, "repeats the key of an earlier row, which is the row the program reads; not exported");
            return;
        }
        TranslationUnit unit;
        unit.context = key->Context();
        unit.reference = key->Reference();
        // A NULL English text is exported as an empty source.
        unit.source = row.english.value_or(std::string());
        // A template carries no target, base or previous source.
        if (!catalogue_.isTemplate) {
            unit.target = row.target;
            // base records which target the file was made from; MergeEntry compares it later to
            // tell the translator's edits apart from changes in the sources.
            unit.base = CellFingerprint(row.target);
            if (origins_)
                if (auto previous =
                        origins_->OutdatedSource(catalogue_.column, *key, row.english, row.target))
                    unit.previousSource = previous->value_or(std::string());
        }
        // An absent target or previous source gives nullptr, which the check skips; the comment is
        // checked apart below, where failing only drops the comment.
        for (const std::string* text : {&unit.context, &unit.source, unit.target ? &*unit.target : nullptr,
                                        unit.previousSource ? &*unit.previousSource : nullptr})
            if (text && !Portable(*text)) {
                Warn(row, "holds a control character, which PO and XLIFF files cannot carry; not exported");
                return;
            }
        if (!row.message) {
            // Only form rows get a comment, looked up with the same folding the keys file was
            // indexed by.
            const auto k = keys_.find(FoldedKey(key->form, key->control, key->property));
            if (k != keys_.end()) {
                unit.comment = "Class: " + k->second.className.toStdString();
                // The design-time text is added only where it differs from the exported English.
                if (k->second.text.toStdString() != unit.source)
                    unit.comment += "\nDesign-time text: " + k->second.text.toStdString();
                if (!Portable(unit.comment)) unit.comment.clear();
            }
        }
        catalogue_.units.push_back(std::move(unit));
    }

private:
    void Warn(const SourceRow& row, const std::string& what) {
        catalogue_.warnings.push_back(row.where + ": warning: " + what);
    }

    std::optional<RowKey> MessageKey(const SourceRow& row) {
        // StringID is the first key; NULL or a value ParseId rejects gives no key.
        const auto id = row.keys[0] ? ParseId(*row.keys[0]) : std::nullopt;
        if (!id) {
            Warn(row, "the StringID is not a whole number; not exported");
            return std::nullopt;
        }
        return RowKey{true, *id, {}, {}, {}};
    }

    std::optional<RowKey> FormRowKey(const SourceRow& row) {
        // Each key must be non-NULL, non-empty and free of '|' and '/'; the first three then
        // become form, control and property.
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

// Reads MessageStrings, then FormStrings; the SourceFile constructor has already made each record
// as wide as its header, so fields[k], fields[english] and fields[target] are in range.
void CollectFromSources(const fs::path& folder, std::string_view column, Collector& collector) {
    for (const LanguageTable* layout : {&MessageLayout(), &FormLayout()}) {
        SourceFile file(folder / layout->file);
        file.CheckKeys(*layout);
        const std::size_t english = file.English();
        const std::size_t target = LanguageColumn(file, *layout, column);
        // One row object is reused: keys is cleared for each record and every other field is
        // overwritten.
        SourceRow row;
        // Message rows are told apart by the layout's address.
        row.message = layout == &MessageLayout();
        for (std::size_t r = 1; r < file.records.size(); ++r) {
            const auto& fields = file.records[r].fields;
            row.keys.clear();
            for (std::size_t k = 0; k < layout->keys.size(); ++k)
                row.keys.push_back(FieldValue(fields[k]));
            row.english = FieldValue(fields[english]);
            row.target = FieldValue(fields[target]);
            row.where = file.path.string() + ":" + std::to_string(file.records[r].line);
            collector.Add(row);
        }
    }
}

// NULL (monostate) gives nullopt, a whole number its decimal text, text its exact UTF-8; any other
// value type, or text holding an unpaired surrogate, throws naming the row.
std::optional<std::string> Utf8Value(const ado::FieldValue& value, const std::string& where) {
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
        // Both tables must exist with all their key columns, else the export stops with
        // SourceError.
        if (!match.table || !match.HasAllKeys())
            throw SourceError(file.string(), "the database has no usable " + tableName + " table");
        const ado::ColumnSchema* english = nullptr;
        const ado::ColumnSchema* target = nullptr;
        // For each name, the first language column matching it without regard to case is taken.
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
        // Columns are selected as keys, English, target, so each row's values line up as
        // values[0..keyCount-1], values[keyCount] and values[keyCount + 1].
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
            // Rows are numbered from 1 in the order the recordset returns them.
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

TranslationCatalogue CollectTranslations(const fs::path& source, std::string_view column,
                                         const ExportOptions& options) {
    TranslationCatalogue catalogue;
    catalogue.column = std::string(column);
    catalogue.isTemplate = options.isTemplate;
    std::error_code ec;
    // A directory is read as CSV sources, anything else is opened as a database; an error from
    // is_directory counts as not a directory.
    if (fs::is_directory(source, ec)) {
        const TranslationOrigins origins(source);
        // Origins are consulted only for a translation export, since a template has no targets.
        Collector collector(catalogue, options.keys, options.isTemplate ? nullptr : &origins);
        CollectFromSources(source, column, collector);
    } else {
        Collector collector(catalogue, options.keys, nullptr);
        CollectFromDatabase(source, column, options.database, collector);
    }
    if (!options.isTemplate) {
        // The --language option wins, else LanguageTagFor on the column; a template needs no tag.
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
    // Merging happens only into a regular file when neither replace nor a template was asked for;
    // an error from is_regular_file means a fresh write.
    if (!replace && !catalogue.isTemplate && fs::is_regular_file(output, ec)) {
        existing = ReadWholeFile(output);
        // An empty existing file is written afresh, not merged.
        if (existing->empty()) existing.reset();
    }
    // merged is set before the writers fill in the counts and conflicts of merge.
    merge.merged = existing.has_value();
    if (format == TranslationFormat::Po)
        WritePo(catalogue, output, existing ? &*existing : nullptr, merge);
    else
        WriteXliff(catalogue, output, existing ? &*existing : nullptr, merge);
    return merge;
}

std::string BaseLine(const std::string& fingerprint) {
    return std::string(BaseMark) + ": " + fingerprint;
}

namespace {

// The value of a line "MARK: VALUE", blanks around it ignored; nullopt for another line or no value.
std::optional<std::string_view> MarkedValue(std::string_view line, std::string_view mark) {
    // Spaces and tabs are trimmed at both ends and CR at the end too, so a line read with CRLF
    // endings still matches.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    // The mark must be followed at once by ':' and at least one more character, so "MARKx: 1" and
    // a bare "MARK:" both give nullopt.
    if (!line.starts_with(mark) || line.size() <= mark.size() + 1 || line[mark.size()] != ':') return std::nullopt;
    line.remove_prefix(mark.size() + 1);
    // Only spaces after the colon are skipped; a tab there stays in the value.
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    return line;
}

} // namespace

std::optional<std::string> BaseOfLine(std::string_view line) {
    const auto base = MarkedValue(line, BaseMark);
    // A fingerprint holds no blanks, so a value with an inner space or tab is not a base line.
    if (!base || base->find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    return std::string(*base);
}

std::string KeyLine(const std::string& key) {
    return std::string(KeyMark) + ": " + key;
}

std::optional<std::string> KeyOfLine(std::string_view line) {
    const auto key = MarkedValue(line, KeyMark);
    // A key, unlike a base, may keep inner blanks.
    return key ? std::optional<std::string>(*key) : std::nullopt;
}

namespace {

std::string QuotedText(const std::string& text) {
    std::string out;
    // JSON string quoting, so the texts in a conflict message show with quotes and escapes.
    AppendJsonString(out, QString::fromStdString(text));
    return out;
}

} // namespace

MergedEntry MergeEntry(const TranslationUnit& unit, const ExistingEntry* existing, const std::string& path,
                       ExportMerge& merge) {
    // What the sources alone would write, marked for review exactly when the origins gave a
    // previous source.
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
        // The file's own previous source wins; otherwise the file's English, where it differs from
        // the sources', becomes the previous source, so the text goes for review.
        m.previousSource = e.previousSource          ? e.previousSource
                           : e.source != unit.source ? std::optional<std::string>(e.source)
                                                     : std::nullopt;
        m.draft = e.draft || m.previousSource.has_value();
        // counted is false only for a conflict, which is listed instead of counted.
        if (counted) ++merge.kept;
        return m;
    };
    if (!e.target) return fromSources;    // nothing of the translator's here
    if (e.draft) return keepFile(e.base); // a draft is the translator's until it comes back final
    // Same text on both sides: the sources' entry is written, still sent for review when the
    // English has moved since the file was made.
    if (e.target == unit.target) {
        MergedEntry m = fromSources;
        if (!m.previousSource && e.source != unit.source) m.previousSource = e.source;
        m.draft = m.previousSource.has_value();
        return m;
    }
    // The sources hold no translation: the file's text is kept, with the sources' base ("null")
    // when the file gave none.
    if (!unit.target) return keepFile(e.base ? e.base : std::optional<std::string>(unit.base));
    // The translator left the entry as it was exported: the sources' newer text goes in.
    if (e.base && *e.base == CellFingerprint(e.target)) return fromSources;
    // The sources have not changed since the export: the translator's text waits for import.
    if (e.base && *e.base == unit.base) return keepFile(e.base);
    // Both sides changed. Example: exported "Datei" with base fp("Datei"), the translator wrote
    // "Fichier", the sources now hold "Dossier"; the base matches neither fp("Fichier") nor
    // fp("Dossier"), so this conflict is reported. Had the sources stayed "Datei", the check above
    // would have kept "Fichier". An entry without a base with differing targets always lands here.
    std::string line = path;
    // The line number is left out when the entry's is 0.
    if (e.line) line += ":" + std::to_string(e.line);
    line += ": conflict: " + unit.context + ": the sources have " + QuotedText(*unit.target) +
            (e.base ? ", changed since the file was exported; the file has "
                    : "; the file, which does not say what it was exported from, has ") +
            QuotedText(*e.target) +
            "; kept the file's text (import takes it with --theirs; --replace writes the sources')";
    merge.conflicts.push_back(std::move(line));
    return keepFile(e.base, false); // counted as a conflict, not as a kept text
}

std::string ToolVersion() {
    return ORVANE_VERSION;
}

std::string GeneratorName() {
    return "orvane-langdb " + ToolVersion();
}

// SourceDateEpoch fixes the time when set; either way the time is in UTC, which the fixed "+0000"
// in the format relies on.
std::string CreationDate() {
    const auto seconds = SourceDateEpoch();
    const QDateTime when =
        seconds ? QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) : QDateTime::currentDateTimeUtc();
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm+0000")).toStdString();
}

std::string CellFingerprint(const std::optional<std::string>& text) {
    // NULL gets "null", which no digest can equal since digests are hex; every text, empty
    // included, is hashed.
    if (!text) return "null";
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(text->data(), static_cast<qsizetype>(text->size())), QCryptographicHash::Sha256);
    // The first 8 bytes of the SHA-256 digest, as 16 lowercase hex digits.
    return digest.left(8).toHex().toStdString();
}

bool Portable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In valid UTF-8 every byte below 0x20 is that control character itself, so one byte test
        // suffices; tab, LF and CR are allowed.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // DEL is allowed. The test below masks the third byte with 0xFE so both BE and BF match,
        // and i + 2 < size keeps the reads in range.
        if (c == 0x7F) continue;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

} // namespace langdb
