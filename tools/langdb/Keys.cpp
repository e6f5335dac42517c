/*
 * Reads the keys CSV of form, control and property keys with their design-time text, and checks
 * those keys against language table rows whose first three columns are the key and whose following
 * columns hold one language each. Keys and rows are matched by FoldedKey, so case does not matter.
 * The check reports keys lacking text in a language, rows no key asks for, accelerator letters
 * used twice on one form, and translations whose accelerator markers or line breaks differ from
 * English.
 */
#include "langdb/Keys.h"

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "localisation/KeysFile.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

using namespace localisation;

namespace langdb {

namespace {

constexpr const auto& KeysColumns = KeysFileColumns;

// Classes that draw their caption as it is, '&' included (a data-aware text, a bar button, a
// navigation link, a link label).
constexpr std::array<std::u16string_view, 4> PlainCaptionClasses = {u"TDBText", u"TdxBarButton",
                                                                    u"TdxNavBarItem", u"TBrowseURL"};

// Any non-string value, NULL included, reads as an empty string.
QString Text(const ado::FieldValue& v) {
    const auto* s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

bool IsNull(const ado::FieldValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

} // namespace

// The header must list exactly the KeysColumns names in order, and an extra column is reported by
// the text of the last header field. Each data row must then have the same field count and
// non-empty form, control and property fields; its line number is kept in the key.
std::vector<FormKey> ReadKeysFile(const std::filesystem::path& file) {
    CsvReader reader(file.string(), ReadWholeFile(file));
    CsvRecord record;
    if (!reader.Next(record)) reader.Fail(1, 1, "empty file: the first line must name the columns");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < KeysColumns.size(); ++i) {
        if (i >= record.fields.size() || record.fields[i].text != KeysColumns[i])
            reader.Fail(record.line, i + 1, "expected column " + std::string(KeysColumns[i]));
        names.emplace_back(KeysColumns[i]);
    }
    if (record.fields.size() > KeysColumns.size())
        reader.Fail(record.line, KeysColumns.size() + 1,
                    "unexpected column '" + record.fields.back().text + "'");
    reader.SetColumnNames(std::move(names));

    std::vector<FormKey> keys;
    while (reader.Next(record)) {
        if (record.fields.size() != KeysColumns.size())
            reader.Fail(record.line, std::min(record.fields.size(), KeysColumns.size()) + 1,
                        "expected 5 fields as in the header, found " + std::to_string(record.fields.size()));
        for (std::size_t i = 0; i < 3; ++i)
            if (record.fields[i].text.empty()) reader.Fail(record.line, i + 1, "empty key");
        auto text = [&](std::size_t i) { return QString::fromStdString(record.fields[i].text); };
        keys.push_back({text(0), text(1), text(2), text(3), text(4), record.line});
    }
    return keys;
}

// Each case-folded piece gets its length as a prefix so that pieces cannot run together: ab, c, d
// give 2:ab1:c1:d while a, bc, d give 1:a2:bc1:d. The result is never empty, even for three empty
// pieces.
QString FoldedKey(const QString& form, const QString& control, const QString& property) {
    QString joined;
    for (const QString* piece : {&form, &control, &property}) {
        const QString folded = piece->toCaseFolded();
        joined += QString::number(folded.size()) + u':' + folded;
    }
    return joined;
}

// Counts the characters marked by '&' and keeps the first one, case-folded, as the letter: "&File
// && &Save" gives 2 markers and letter f. A '&' in the last position marks nothing.
Accelerators FindAccelerators(const QString& text) {
    Accelerators found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        ++i; // "&&" is one shown '&'; otherwise the next character is marked
        if (text[i] == u'&') continue;
        if (found.markers++ == 0) found.letter = QString(text[i]).toCaseFolded();
    }
    return found;
}

// A CR LF pair counts once, and a lone CR or LF once each: a\r\nb\nc\r gives 3.
std::size_t CountLineBreaks(const QString& text) {
    std::size_t breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            ++breaks;
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\n') {
            ++breaks;
        }
    }
    return breaks;
}

// True only for Caption, or Tabs followed by a digit such as Tabs0, on a control other than the
// form itself whose class is not in PlainCaptionClasses; the class match is case-sensitive.
bool TakesAccelerators(const QString& form, const QString& control, const QString& property,
                       const QString& className) {
    if (control.compare(form, Qt::CaseInsensitive) == 0) return false; // the title bar
    const bool caption =
        property.compare(u"Caption", Qt::CaseInsensitive) == 0 ||
        (property.startsWith(u"Tabs", Qt::CaseInsensitive) && property.size() > 4 && property[4].isDigit());
    if (!caption) return false;
    for (const std::u16string_view plain : PlainCaptionClasses)
        if (className == QStringView(plain)) return false;
    return true;
}

std::size_t KeysCheck::WarningCount() const {
    return missing.size() + unused.size() + clashes.size() + mismatches.size();
}

KeysCheck CheckKeys(std::vector<FormKey> keys, const ado::Recordset& rows,
                    const std::vector<QString>& languages) {
    KeysCheck check;
    // A key listed twice asks for one row.
    std::unordered_map<QString, std::size_t> keyIndex;
    // keyIndex maps each folded key to its position in check.keys; a later duplicate is dropped.
    for (FormKey& key : keys)
        if (keyIndex.try_emplace(FoldedKey(key.form, key.control, key.property), check.keys.size()).second)
            check.keys.push_back(std::move(key));

    std::unordered_map<QString, std::size_t> firstRow; // the row the program reads
    std::vector<QString> rowKeys;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const auto& row = rows.rows[r];
        const bool nullKey = IsNull(row[0]) || IsNull(row[1]) || IsNull(row[2]);
        // A row with a NULL key part gets an empty entry, which no FoldedKey result can equal, so
        // the mismatch pass skips such rows by isEmpty.
        rowKeys.push_back(nullKey ? QString() : FoldedKey(Text(row[0]), Text(row[1]), Text(row[2])));
        if (nullKey) continue; // never read, and reported as such already
        // Only the first row of a key is read for its texts; every row is still checked for being
        // unused, numbered from 1.
        firstRow.try_emplace(rowKeys.back(), r);
        if (!keyIndex.contains(rowKeys.back()))
            check.unused.push_back({r + 1, Text(row[0]), Text(row[1]), Text(row[2])});
    }

    // english stays -1 when RequiredLanguage is absent; then there is no English fallback and no
    // mismatch pass.
    qsizetype english = -1;
    for (std::size_t l = 0; l < languages.size(); ++l)
        if (languages[l] == QString::fromLatin1(RequiredLanguage)) english = static_cast<qsizetype>(l);

    check.languages = languages;
    std::vector<MissingText> missing(check.keys.size());
    for (std::size_t l = 0; l < languages.size(); ++l) {
        // Letters marked per form, folded form name first so that the report groups by form.
        std::map<std::pair<QString, QString>, std::vector<std::size_t>> marked;
        for (std::size_t k = 0; k < check.keys.size(); ++k) {
            const FormKey& key = check.keys[k];
            const auto found = firstRow.find(FoldedKey(key.form, key.control, key.property));
            QString shown = key.text; // what the control keeps without a row
            if (found == firstRow.end()) {
                missing[k].languages.push_back({languages[l], MissingText::Why::NoRow});
            } else {
                const auto& row = rows.rows[found->second];
                const ado::FieldValue& v = row[3 + l];
                // shown follows what the control displays, and clashes are judged on it: the
                // design-time text without a row, else the row's text, or the English column when
                // that text is empty.
                shown = Text(v);
                // Nothing to translate: no English text at design time nor in the row.
                const bool noEnglish =
                    key.text.isEmpty() &&
                    (english < 0 || Text(row[3 + static_cast<std::size_t>(english)]).isEmpty());
                if (shown.isEmpty() && !noEnglish) {
                    missing[k].languages.push_back(
                        {languages[l], IsNull(v) ? MissingText::Why::Null : MissingText::Why::Empty});
                    if (english >= 0) shown = Text(row[3 + static_cast<std::size_t>(english)]);
                }
            }
            if (!TakesAccelerators(key.form, key.control, key.property, key.className)) continue;
            const Accelerators a = FindAccelerators(shown);
            // Keys are grouped by folded form and marked letter, so &Open and &Options on one form
            // clash on o in this language.
            if (a.markers > 0) marked[{key.form.toCaseFolded(), a.letter}].push_back(k);
        }
        // std::map orders clash reports by form, then letter; the report uses the first key's
        // spelling of the form.
        for (auto& [where, clashing] : marked)
            if (clashing.size() > 1)
                check.clashes.push_back(
                    {check.keys[clashing[0]].form, languages[l], where.second, std::move(clashing)});
    }
    for (std::size_t k = 0; k < missing.size(); ++k)
        if (!missing[k].languages.empty()) {
            missing[k].key = k;
            check.missing.push_back(std::move(missing[k]));
        }

    if (english < 0) return check;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        if (rowKeys[r].isEmpty()) continue;
        const auto& row = rows.rows[r];
        const QString englishText = Text(row[3 + static_cast<std::size_t>(english)]);
        if (englishText.isEmpty()) continue;
        const auto key = keyIndex.find(rowKeys[r]);
        // A row without a matching key has no class name, so the class exclusion never applies to
        // it.
        const QString className = key == keyIndex.end() ? QString() : check.keys[key->second].className;
        const bool accelerators = TakesAccelerators(Text(row[0]), Text(row[1]), Text(row[2]), className);
        const bool englishMarked = FindAccelerators(englishText).markers > 0;
        const std::size_t englishBreaks = CountLineBreaks(englishText);
        for (std::size_t l = 0; l < languages.size(); ++l) {
            const QString text = Text(row[3 + l]);
            if (static_cast<qsizetype>(l) == english || text.isEmpty()) continue; // empty shows English
            StructureMismatch m{r + 1, Text(row[0]), Text(row[1]), Text(row[2]), languages[l]};
            // An accelerator mismatch means exactly one of English and the translation has
            // markers; a line-break mismatch means the counts differ, e.g. one break in English
            // against none.
            m.accelerators = accelerators && (FindAccelerators(text).markers > 0) != englishMarked;
            m.englishBreaks = englishBreaks;
            m.breaks = CountLineBreaks(text);
            m.lineBreaks = m.breaks != englishBreaks;
            if (m.accelerators || m.lineBreaks) check.mismatches.push_back(std::move(m));
        }
    }
    return check;
}

} // namespace langdb
