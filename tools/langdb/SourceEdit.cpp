/*
 * Edits the language source CSV files in place, copying every byte it does not mean to change.
 * UpdateFormStrings matches the rows of the table at LanguageTables()[2] against a list of form
 * keys, splices new rows in beside their form and can drop unused ones. WritePseudoLanguage and
 * AddLanguage open every language-typed table through OpenLanguageFiles and build each file's new
 * bytes with WithColumn. Only after everything is prepared do they hand the bytes to WriteFiles,
 * so a throw while preparing leaves every file as it was. PseudoText, IsAddress and IsPseudoText
 * supply the texts and checks that WritePseudoLanguage uses.
 */
#include "langdb/SourceEdit.h"

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "langdb/SourceFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace langdb {

namespace fs = std::filesystem;

// Reads the file once, builds the new bytes by copying each record's original text and splicing
// new rows after the record chosen for them, and writes only when a row is added or dropped. Keys
// are compared in the form FoldedKey gives them.
UpdateResult UpdateFormStrings(const fs::path& folder, const std::vector<FormKey>& keys, bool prune) {
    const LanguageTable& layout = LanguageTables()[2];
    SourceFile file(folder / layout.file);
    file.CheckKeys(layout);
    // The index of the English column, the only non-key field that a new row fills.
    const std::size_t english = file.English();

    // Each form's last row, and whether each form's rows lie together.
    std::unordered_set<QString> rowKeys;
    // Keyed by the case-folded form name; the value is the index of that form's last record seen
    // so far.
    std::unordered_map<QString, std::size_t> lastOfForm;
    // Stays true only while each form's rows are contiguous. For forms A, A, B, A it turns false
    // at the last A, because A was seen before and the previous row's form is B.
    bool grouped = true;
    QString previousForm;
    UpdateResult result;
    std::unordered_set<QString> keySet;
    for (const FormKey& k : keys)
        keySet.insert(FoldedKey(k.form, k.control, k.property));
    // Indexed by record; record 0 is the header and is never dropped because the scan starts at 1.
    std::vector<bool> drop(file.records.size(), false);
    for (std::size_t r = 1; r < file.records.size(); ++r) {
        const auto& f = file.records[r].fields;
        const QString form = FieldText(f[0]).toCaseFolded();
        if (form != previousForm && lastOfForm.contains(form)) grouped = false;
        previousForm = form;
        lastOfForm[form] = r;
        const QString key = FoldedKey(FieldText(f[0]), FieldText(f[1]), FieldText(f[2]));
        rowKeys.insert(key);
        // Every row whose key is missing from keys is reported with its record index, whether or
        // not prune removes it.
        if (!keySet.contains(key)) {
            result.unused.push_back({r, FieldText(f[0]), FieldText(f[1]), FieldText(f[2])});
            drop[r] = prune;
        }
    }

    // New rows by the record they follow; rows of forms the file lacks go after the last record.
    std::map<std::size_t, std::vector<const FormKey*>> after;
    std::vector<const FormKey*> atEnd;
    for (const FormKey& k : keys) {
        // Inserting into rowKeys tests against the existing rows and also removes repeats, so a
        // key listed twice is added once.
        if (!rowKeys.insert(FoldedKey(k.form, k.control, k.property)).second) continue;
        result.added.push_back(k);
        const auto last = lastOfForm.find(k.form.toCaseFolded());
        // A new row follows its form's last row only when the file is grouped; otherwise, every
        // new row goes to the end in the order of keys.
        if (grouped && last != lastOfForm.end())
            after[last->second].push_back(&k);
        else
            atEnd.push_back(&k);
    }
    // Orders the end rows by where their form first appears in atEnd, so A1, B1, A2 becomes A1,
    // A2, B1; within a form, keys keep their order.
    if (grouped) // keep the new forms' rows together too
        std::stable_sort(atEnd.begin(), atEnd.end(), [&](const FormKey* a, const FormKey* b) {
            // The index of the first entry in atEnd whose form equals k's, compared without case.
            auto first = [&](const FormKey* k) {
                return std::find_if(atEnd.begin(), atEnd.end(),
                                    [&](const FormKey* o) {
                                        return o->form.compare(k->form, Qt::CaseInsensitive) == 0;
                                    }) -
                       atEnd.begin();
            };
            return first(a) < first(b);
        });
    if (!atEnd.empty()) {
        // Appended after any rows already placed after the last record, such as new rows of the
        // file's last form.
        auto& tail = after[file.records.size() - 1];
        tail.insert(tail.end(), atEnd.begin(), atEnd.end());
    }

    // True only when prune is set and some row was actually dropped.
    result.pruned = prune && !result.unused.empty();
    // Nothing to add or drop: the file is not rewritten.
    if (result.added.empty() && !result.pruned) return result;

    std::string out;
    out.reserve(file.data.size());
    // Byte offset in file.data up to which bytes have been copied; the gaps between records, such
    // as line breaks, are copied from it.
    std::size_t cursor = 0;
    for (std::size_t r = 0; r < file.records.size(); ++r) {
        const CsvRecord& record = file.records[r];
        out.append(file.data, cursor, record.begin - cursor);
        if (!drop[r]) out.append(file.data, record.begin, record.end - record.begin);
        cursor = record.end;
        const auto rows = after.find(r);
        if (rows == after.end()) continue;
        // A new row must start on its own line, even after a last record that lacks its line
        // break.
        if (!out.empty() && out.back() != '\n') out += file.lineEnd; // a last line without its break
        for (const FormKey* k : rows->second) {
            // Writes one field for each header column. Columns other than the three keys and
            // English get EncodeField(std::nullopt).
            for (std::size_t c = 0; c < file.names.size(); ++c) {
                if (c > 0) out += ',';
                std::optional<std::string> text;
                if (c == 0) text = k->form.toStdString();
                if (c == 1) text = k->control.toStdString();
                if (c == 2) text = k->property.toStdString();
                if (c == english) text = k->text.toStdString();
                out += EncodeField(text);
            }
            out += file.lineEnd;
        }
    }
    // Copies whatever follows the last record, such as its trailing line break.
    out.append(file.data, cursor);
    WriteAtomically(file.path, out);
    return result;
}

// Bands by visible length: up to 10 gives 100, up to 20 gives 80, up to 30 gives 60, and anything
// longer gives 40.
unsigned DefaultExpansion(std::size_t visible) {
    if (visible <= 10) return 100;
    if (visible <= 20) return 80;
    if (visible <= 30) return 60;
    return 40;
}

namespace {

// Fixed, so that the same English gives the same pseudo text on every run. Characters that fonts
// for Western languages all have.
const std::map<char16_t, char16_t>& AccentTable() {
    // ASCII letters only. A character not listed here, accented or not, is left as it is by
    // Accented and is never a key.
    static const std::map<char16_t, char16_t> table = {
        {u'a', u'á'}, {u'c', u'ç'}, {u'd', u'ď'}, {u'e', u'é'}, {u'g', u'ĝ'}, {u'h', u'ĥ'}, {u'i', u'í'},
        {u'j', u'ĵ'}, {u'k', u'ķ'}, {u'l', u'ĺ'}, {u'n', u'ñ'}, {u'o', u'ó'}, {u'r', u'ŕ'}, {u's', u'š'},
        {u't', u'ť'}, {u'u', u'ú'}, {u'w', u'ŵ'}, {u'y', u'ý'}, {u'z', u'ž'}, {u'A', u'Á'}, {u'C', u'Ç'},
        {u'D', u'Ď'}, {u'E', u'É'}, {u'G', u'Ĝ'}, {u'H', u'Ĥ'}, {u'I', u'Í'}, {u'J', u'Ĵ'}, {u'K', u'Ķ'},
        {u'L', u'Ĺ'}, {u'N', u'Ñ'}, {u'O', u'Ó'}, {u'R', u'Ŕ'}, {u'S', u'Š'}, {u'T', u'Ť'}, {u'U', u'Ú'},
        {u'W', u'Ŵ'}, {u'Y', u'Ý'}, {u'Z', u'Ž'},
    };
    return table;
}

QChar Accented(QChar c) {
    const auto it = AccentTable().find(c.unicode());
    return it == AccentTable().end() ? c : QChar(it->second);
}

// A character only pseudo writes: an accented letter of its table, or its padding.
bool PseudoMark(QChar c) {
    // True for '·' and for any of the table's accented values; plain letters and every other
    // character are false.
    return c == u'·' || std::any_of(AccentTable().begin(), AccentTable().end(),
                                    [&](const auto& entry) { return entry.second == c.unicode(); });
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Length of the placeholder at text[i] ('%' or '{'), 0 when there is none: %%, %1, printf and
// Delphi Format specifiers (%s, %5.2f, %-10s, %0:s), {0}, {0:N2}, {name}.
qsizetype PlaceholderAt(const QString& text, qsizetype i) {
    // Called only where text[i] is '%' or '{'; the return counts from i, and 0 means no
    // placeholder.
    const qsizetype n = text.size();
    auto digits = [&](qsizetype j) {
        while (j < n && IsAsciiDigit(text[j]))
            ++j;
        return j;
    };
    if (text[i] == u'{') {
        qsizetype j = i + 1;
        if (j < n && IsAsciiDigit(text[j])) {
            j = digits(j);
            if (j < n && (text[j] == u':' || text[j] == u','))
                while (j < n && text[j] != u'}' && text[j] != u'{')
                    ++j;
        } else {
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_') && text[j].unicode() < 0x80)
                ++j;
            // A brace with no name, such as "{}", is no placeholder.
            if (j == i + 1 || IsAsciiDigit(text[i + 1])) return 0;
        }
        return j < n && text[j] == u'}' ? j + 1 - i : 0;
    }
    qsizetype j = i + 1;
    // "%%" is 2 and is recognised here, before any digits are read.
    if (j < n && text[j] == u'%') return 2;
    // The digit run right after '%' serves both as Delphi's argument index and, when no conversion
    // letter follows, as a QString::arg number such as "%12", which gives 3.
    const qsizetype index = digits(j);
    if (index > j && index < n && text[index] == u':') j = index + 1; // Delphi's argument index
    while (j < n &&
           (text[j] == u'-' || text[j] == u'+' || text[j] == u'#' || (text[j] == u'0' && j == i + 1)))
        ++j;
    const qsizetype width = j < n && text[j] == u'*' ? j + 1 : digits(j);
    j = width;
    if (j < n && text[j] == u'.') j = j + 1 < n && text[j + 1] == u'*' ? j + 2 : digits(j + 1);
    while (j < n && QStringView(u"hlLqjzt").contains(text[j]))
        ++j;
    // A conversion letter ends a printf or Delphi specifier, and the length runs from '%' through
    // it.
    if (j < n && QStringView(u"diouxXeEfFgGaAcspnm").contains(text[j])) return j + 1 - i;
    // %1 as QString::arg numbers them
    return index > i + 1 ? index - i : 0;
}

} // namespace

QString PseudoText(const QString& english, std::optional<unsigned> expandPercent) {
    // The empty text comes back as it is, with no brackets.
    if (english.isEmpty()) return english;
    QString out = QStringLiteral("[");
    std::size_t visible = 0;
    for (qsizetype i = 0; i < english.size();) {
        const QChar c = english[i];
        if (c == u'&' && i + 1 < english.size()) { // "&x" and "&&" as they are
            out += english.mid(i, 2);
            i += 2;
            ++visible;
        } else if (c == u'\r' || c == u'\n') {
            out += c;
            ++i;
        } else if (const qsizetype n = c == u'%' || c == u'{' ? PlaceholderAt(english, i) : 0; n > 0) {
            out += english.mid(i, n);
            i += n;
            visible += static_cast<std::size_t>(n);
        } else {
            out += Accented(c);
            ++i;
            ++visible;
        }
    }
    const std::size_t percent = expandPercent ? *expandPercent : DefaultExpansion(visible);
    // For "Save", S, a and e are accented and v is left, and 4 visible at 100 gives "[Šávé····]".
    out += QString(static_cast<qsizetype>((visible * percent + 99) / 100), QChar(u'·'));
    return out + u']';
}

namespace {

// A source table with language columns, opened for a change to the language column named name.
struct LanguageFile {
    // Points into LanguageTables(); the entry does not own it.
    const LanguageTable* layout;
    SourceFile file;
    // The index of the English column, read for every record's source text.
    std::size_t english;
    std::size_t target; // file.names.size() when the file has no such column
    // True when target names a column that the file already has.
    bool present;
    // Marks the table whose language type is LongBinary; its English fields are read as file
    // paths.
    bool resources;
};

// MessageStrings.csv, FormStrings.csv and ResourceFiles.csv, each checked and with column located.
// Throws SourceError when a file is unreadable or malformed, or name is one of its key columns.
std::vector<LanguageFile> OpenLanguageFiles(const fs::path& folder, const std::string& name) {
    // Every language-typed table is read and checked here, before any caller prepares bytes, so a
    // malformed file stops the command before any write.
    std::vector<LanguageFile> files;
    for (const LanguageTable& layout : LanguageTables()) {
        if (!layout.languageType) continue;
        SourceFile file(folder / layout.file);
        file.CheckKeys(layout);
        const std::size_t english = file.English();
        // A match among the key columns (an index below layout.keys.size()) means name cannot be a
        // language column.
        if (file.Column(name, 0) < layout.keys.size())
            throw SourceError(file.path.string(), name + " is a key column, not a language");
        // Searches only after the key columns, so the index is either a language column or
        // file.names.size().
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
    // Reserves a quarter more than the old size to leave room for the grown column.
    out.reserve(file.data.size() + file.data.size() / 4);
    std::size_t cursor = 0;
    for (std::size_t r = 0; r < file.records.size(); ++r) {
        const CsvRecord& record = file.records[r];
        if (f.present) {
            // The header keeps its existing name; its bytes are copied later through cursor.
            if (r == 0) continue;
            // Only the target field's byte range is replaced. Everything from cursor up to
            // old.begin is copied verbatim, so other fields keep their quoting.
            const CsvField& old = record.fields[f.target];
            out.append(file.data, cursor, old.begin - cursor);
            out += value(r);
            cursor = old.end;
        } else {
            // The new field goes after each record's last field and before its line break; the
            // header gets the encoded column name.
            const std::size_t end = record.fields.back().end;
            out.append(file.data, cursor, end - cursor);
            // value must return field bytes that are already encoded, since they are appended as
            // they are.
            out += ',' + (r == 0 ? EncodeField(name) : value(r));
            cursor = end;
        }
    }
    // Copies the bytes after the last handled field, including the final record's line break.
    out.append(file.data, cursor);
    return out;
}

// Replaces the files of folder together, all or none; returns their names.
std::vector<std::string> WriteFiles(const fs::path& folder,
                                    const std::vector<std::pair<fs::path, std::string>>& writes) {
    ReplaceTogether(folder, writes);
    std::vector<std::string> names;
    // Each entry is reduced to its file name, in the order of writes.
    for (const auto& [path, bytes] : writes)
        names.push_back(path.filename().string());
    return names;
}

std::string FieldBytes(const SourceFile& file, const CsvField& field) {
    // Raw bytes, quotes included, so copying a field reproduces it exactly.
    return file.data.substr(field.begin, field.end - field.begin);
}

bool IsUrlProperty(const LanguageFile& f, const CsvRecord& record) {
    // Applies only to tables with three key columns, where the third field is compared to "URL"
    // without case.
    return f.layout->keys.size() == 3 &&
           FieldText(record.fields[2]).compare(u"URL", Qt::CaseInsensitive) == 0;
}

// Where the resource files of a language lie: beside the English ones when those follow the
// sources' layout "<folder>/ENGLISH_US/<file>", else in resources/<COLUMN>.
fs::path ResourceFolder(const LanguageFile& resources, const std::string& name) {
    // Every non-null English path must sit in a folder named RequiredLanguage under one shared
    // base. For example, "res/<RequiredLanguage>/a.rtf" and "res/<RequiredLanguage>/b.rtf" give
    // "res/<name>", while one path elsewhere gives "resources/<name>".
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
    // With no non-null English path, base stays empty and the default folder is used.
    return (agreed && base ? *base : fs::path("resources")) / name;
}

} // namespace

bool IsAddress(const QString& text) {
    static const QRegularExpression address(
        QStringLiteral(R"(\A(?:[A-Za-z][A-Za-z0-9+.-]*://|mailto:|www\.)\S+\z)"));
    return address.match(text).hasMatch();
}

bool IsPseudoText(const QString& text) {
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
    bool marked = false;
    for (qsizetype i = 1; i + 1 < text.size();) {
        const QChar c = text[i];
        if (c == u'&') {
            i += 2; // the marked character is kept as it is
        } else if (const qsizetype n = c == u'%' || c == u'{' ? PlaceholderAt(text, i) : 0; n > 0) {
            i += n;
        } else {
            if (Accented(c) != c) return false; // a letter pseudo would have accented
            marked = marked || PseudoMark(c);
            ++i;
        }
    }
    return marked;
}

std::vector<QString> Placeholders(const QString& text) {
    std::vector<QString> found;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i] == u'%' || text[i] == u'{' ? PlaceholderAt(text, i) : 0;
        if (n == 0) {
            ++i;
            continue;
        }
        if (text.mid(i, n) != u"%%") found.push_back(text.mid(i, n));
        i += n;
    }
    return found;
}

// Fills the column named by column in every language table with pseudo texts of the English, and
// creates the column where it is missing. A resource table that already has the column is skipped,
// and a new resource column copies the English paths. Existing texts that are not pseudo texts
// stop the command unless force is set, and every file is prepared before any is written.
PseudoResult WritePseudoLanguage(const fs::path& folder, const QString& column,
                                 std::optional<unsigned> expandPercent, bool force) {
    const std::string name = column.toStdString();
    PseudoResult result;
    std::vector<std::pair<fs::path, std::string>> writes; // all prepared before the first is written
    // Counts existing texts that this command would overwrite and did not write itself; firstReal
    // holds where the first one lies.
    std::size_t real = 0;
    std::string firstReal;
    for (const LanguageFile& f : OpenLanguageFiles(folder, name)) {
        const SourceFile& file = f.file;
        // The name resolves to the English column itself, which would overwrite the source texts.
        if (f.target == f.english)
            throw SourceError(file.path.string(),
                              "the pseudo language cannot replace " + std::string(RequiredLanguage));
        if (f.resources && f.present) continue; // the files of a language are not ours to make up
        // Set when MessageStrings.csv lacks the column, that is, when the language is new to it.
        if (f.layout->file == "MessageStrings.csv") result.added = !f.present;

        const std::string out = WithColumn(f, name, [&](std::size_t r) {
            const CsvRecord& record = file.records[r];
            const CsvField& source = record.fields[f.english];
            if (f.resources)
                return FieldBytes(file, source); // a new column: the English file for each resource
            const QString english = FieldText(source);
            // A URL property row or a whole-address English text is an address; a null English
            // text never is.
            const bool address = !source.isNull && (IsUrlProperty(f, record) || IsAddress(english));
            if (f.present) {
                const CsvField& old = record.fields[f.target];
                const QString text = FieldText(old);
                // An existing text counts as real only when it is non-null, non-empty, not shaped
                // as pseudo text and not an address this command copies over as it is. The real++
                // == 0 test records the location of only the first such text.
                if (!old.isNull && !text.isEmpty() && !IsPseudoText(text) && !(address && text == english) &&
                    real++ == 0)
                    firstReal = file.path.string() + ":" + std::to_string(record.line);
            }
            // A null English text gives a null field, not a pseudo text.
            if (source.isNull) return EncodeField(std::nullopt);
            if (address) {
                ++result.addresses;
                return FieldBytes(file, source);
            }
            ++result.texts;
            return EncodeField(PseudoText(english, expandPercent).toStdString());
        });
        // A file whose bytes come out the same is neither written nor named in changed.
        if (out != file.data) writes.emplace_back(file.path, out);
    }
    // Checked after every file is prepared, so the message gives the full count and nothing has
    // been written yet.
    if (real > 0 && !force)
        throw SourceError(firstReal, name + " holds " + std::to_string(real) +
                                         (real == 1 ? " text" : " texts") +
                                         " that are not pseudo texts (this is the first); pseudo replaces "
                                         "them only with --force");
    result.changed = WriteFiles(folder, writes);
    return result;
}

// Adds an empty column to each language table that lacks one and a Languages row when none has the
// name. It also makes sure the language's resource folder exists. Existing columns and rows are
// kept as they are.
AddLanguageResult AddLanguage(const fs::path& folder, const QString& column) {
    const std::string name = column.toStdString();
    AddLanguageResult result;
    std::vector<std::pair<fs::path, std::string>> writes; // all prepared before the first is written
    std::optional<fs::path> resourceFolder;
    for (const LanguageFile& f : OpenLanguageFiles(folder, name)) {
        // An existing resource column supplies its header spelling for the folder name; otherwise
        // the requested name is used.
        if (f.resources) resourceFolder = ResourceFolder(f, f.present ? f.file.names[f.target] : name);
        if (f.present) continue; // nothing of an existing column is replaced
        writes.emplace_back(f.file.path,
                            WithColumn(f, name, [](std::size_t) { return EncodeField(std::nullopt); }));
    }

    // The Languages row named as the column, as the gallery's --all-languages looks it up.
    const LanguageTable& layout = LanguageTables()[0];
    // The Languages table is read and checked even when every language table already has the
    // column.
    SourceFile languages(folder / layout.file);
    languages.CheckKeys(layout);
    std::int64_t highest = 0;
    bool named = false;
    for (std::size_t r = 1; r < languages.records.size(); ++r) {
        const auto& fields = languages.records[r].fields;
        std::int64_t id = 0;
        const std::string& text = fields[0].text;
        // The first field is read as a base-10 integer; a field that does not start with digits is
        // skipped and cannot raise highest.
        if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc())
            highest = std::max(highest, id);
        // The name is matched against the second field without case, so a differently cased
        // existing row still counts.
        named = named || FieldText(fields[1]).compare(column, Qt::CaseInsensitive) == 0;
    }
    if (!named) {
        // The new ID must fit in 32 bits: a highest ID of 7 gives 8.
        if (highest >= std::numeric_limits<std::int32_t>::max())
            throw SourceError(languages.path.string(), "no LanguageID is left for a new row");
        result.languageId = static_cast<std::int32_t>(highest + 1);
        std::string out = languages.data;
        if (!out.empty() && out.back() != '\n') out += languages.lineEnd; // a last line without its break
        // The new row writes the ID and the encoded name as its first two fields, ending with the
        // file's own line ending.
        out += std::to_string(*result.languageId) + ',' + EncodeField(name) + languages.lineEnd;
        writes.emplace_back(languages.path, std::move(out));
    }

    // The folder first: a name taken by something else stops the command before any file changes.
    result.resourceFolder = resourceFolder->generic_string();
    // resourceFolder is relative to folder.
    const fs::path resources = folder / *resourceFolder;
    std::error_code ec;
    // symlink_status sees a link itself. fs::status then follows it, so a link to a folder is
    // accepted, and a dangling link counts as in the way.
    const auto status = fs::symlink_status(resources, ec);
    if (fs::exists(status) && !fs::is_directory(fs::status(resources, ec)))
        throw SourceError(resources.string(),
                          "is in the way of the language's resource folder: not a folder");
    if (!fs::exists(status)) {
        // create_directories returning false with no error code means the folder already exists.
        if (!fs::create_directories(resources, ec) && ec)
            throw SourceError(resources.string(), "cannot make the resource folder: " + ec.message());
        result.folderMade = true;
    }
    // The files are written only after the folder exists or was made; folderMade reports a folder
    // created by this call.
    result.changed = WriteFiles(folder, writes);
    return result;
}

} // namespace langdb
