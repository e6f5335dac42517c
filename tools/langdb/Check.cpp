/*
 * Checks a language database against the table layouts from LanguageTables() and renders the
 * findings as plain text or JSON. CheckLanguageDatabase opens the database and reads its schema
 * once. It then runs one TableChecker per layout, which matches the layout to a table, checks key
 * and language column types, selects the matched columns, and turns the rows into counts, repeated
 * keys, coverage and placeholder mismatches inside a TableCheck. When a keys file is given, the
 * third layout's table is read again and handed to CheckKeys. CheckReportText and CheckReportJson
 * only walk the finished CheckReport and never touch the database.
 */
#include "langdb/Check.h"

#include "langdb/Json.h"
#include "langdb/PseudoText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <type_traits>
#include <unordered_map>

namespace langdb {

namespace {

// QString::toStdString yields UTF-8, so every message and report line built here is UTF-8 text.
std::string Utf8(const QString& s) {
    return s.toStdString();
}

// Builds the name from the layout's UTF-16 data; Run uses it only when no table in the schema
// matched, so a missing table is still reported under its expected name.
QString TableName(const LanguageTable& layout) {
    return QString::fromUtf16(layout.table.data(), static_cast<qsizetype>(layout.table.size()));
}

// Plural(1, "row", "rows") gives "1 row", while 0 and 2 give "0 rows" and "2 rows".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Both Integer and LongInteger are reported as "Long Integer", so a message names one Access type
// for either layout type; any other type yields an empty string.
QString ExpectedType(jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Integer:
    case jet::ColumnType::LongInteger:
        return QStringLiteral("Long Integer");
    case jet::ColumnType::Text:
        return QStringLiteral("Text");
    case jet::ColumnType::LongText:
        return QStringLiteral("Memo");
    case jet::ColumnType::LongBinary:
        return QStringLiteral("OLE Object");
    case jet::ColumnType::DateTime:
        return QStringLiteral("Date/Time");
    default:
        return {}; // the sources hold no other type
    }
}

// The key as Access compares it: text without regard to case. Pieces are length-prefixed so that
// keys holding the separator cannot collide.
QString ComparableKey(const std::vector<ado::FieldValue>& key, bool foldCase) {
    // Each piece is its length, a colon and the text, so {12, "Ab"} folded becomes "2:12" + "2:ab"
    // = "2:122:ab", and a key whose text contains a colon still splits one way only. A NULL value
    // adds just "0:", but FindRepeatedKeys skips keys with NULL before calling this.
    QString joined;
    for (const ado::FieldValue& v : key) {
        QString piece;
        if (const auto* n = std::get_if<std::int64_t>(&v))
            piece = QString::number(*n);
        else if (const auto* s = std::get_if<QString>(&v))
            piece = foldCase ? s->toCaseFolded() : *s;
        joined += QString::number(piece.size()) + u':' + piece;
    }
    return joined;
}

// Checks one layout against one table; the connection and the layout are held by reference and
// must outlive the checker, and the table match is fixed once, at construction.
class TableChecker {
public:
    TableChecker(ado::Connection& connection, const std::vector<ado::TableSchema>& schema,
                 const LanguageTable& layout)
        : connection_(connection), layout_(layout), match_(MatchTable(schema, layout)) {}

    // Call once: the result is moved out of check_ on return. A table that is not found ends the
    // check at once with found false, zero rows and a single error.
    TableCheck Run() {
        check_.name = match_.table ? match_.table->name : TableName(layout_);
        check_.found = match_.table != nullptr;
        if (!check_.found) {
            Error("there is no table " + Utf8(check_.name));
            return std::move(check_);
        }
        // Bad key columns are reported here, but the selection below still goes ahead so rows,
        // coverage and placeholders can be reported; only the repeated-key search depends on this
        // result.
        const bool keysUsable = CheckKeyColumns();
        CheckLanguageColumns();

        QStringList columns;
        // Key columns that were not found are skipped, so identity holds compact positions, and
        // the language columns always start at identity.size() in each selected row.
        std::vector<std::size_t> identity; // positions in the selection
        for (std::size_t k = 0; k < layout_.identity; ++k) {
            if (!match_.keys[k]) continue;
            identity.push_back(static_cast<std::size_t>(columns.size()));
            columns << match_.keys[k]->name;
            check_.keyColumns.push_back(match_.keys[k]->name);
        }
        for (const ado::ColumnSchema* c : match_.languages)
            columns << c->name;
        // A table with no column worth reading still has rows to count.
        const ado::Recordset records =
            columns.isEmpty() ? CountOnly() : SelectColumns(connection_, match_.table->name, columns);
        check_.rows = records.rows.size();

        // keysChecked stays false when a key column is missing or mistyped, which the reports show
        // as "keys not checked" rather than "no repeated keys".
        if (keysUsable) {
            FindRepeatedKeys(records, identity);
            check_.keysChecked = true;
        }
        // Coverage needs the layout to define a language type; placeholders are compared only for
        // LongText columns, so Text-typed layouts get coverage without placeholder checks.
        if (layout_.languageType) Cover(records, identity.size());
        if (layout_.languageType == jet::ColumnType::LongText) ComparePlaceholders(records, identity);
        return std::move(check_);
    }

private:
    void Error(std::string message) { check_.errors.push_back(std::move(message)); }
    void Warning(std::string message) { check_.warnings.push_back(std::move(message)); }

    // Walks every key of the layout rather than stopping at the first bad one, so all key problems
    // appear in one run; any missing or mistyped key makes the result false.
    bool CheckKeyColumns() {
        bool usable = true;
        for (std::size_t k = 0; k < layout_.keys.size(); ++k) {
            const KeyColumn& key = layout_.keys[k];
            const ado::ColumnSchema* c = match_.keys[k];
            if (!c) {
                Error("no key column " + std::string(key.name));
                usable = false;
            } else if (!Holds(c->type, key.type)) {
                Error("key column " + Utf8(c->name) + " is " + Utf8(DataTypeName(c->type)) + ", expected " +
                      Utf8(ExpectedType(key.type)));
                usable = false;
            }
        }
        return usable;
    }

    // Without a language type in the layout, the matched language columns are not expected at all
    // and each gets a warning, with no type check.
    void CheckLanguageColumns() {
        if (!layout_.languageType) {
            for (const ado::ColumnSchema* c : match_.languages)
                Warning("column " + Utf8(c->name) + " is not part of a language database");
            return;
        }
        // A missing RequiredLanguage column is an error, while a language column of the wrong type
        // only warns.
        if (!match_.HasLanguage(QString::fromLatin1(RequiredLanguage)))
            Error("no " + std::string(RequiredLanguage) +
                  " column (the language every lookup falls back to)");
        for (const ado::ColumnSchema* c : match_.languages)
            if (!Holds(c->type, *layout_.languageType))
                Warning("column " + Utf8(c->name) + " is " + Utf8(DataTypeName(c->type)) + ", expected " +
                        Utf8(ExpectedType(*layout_.languageType)));
    }

    // Used only when nothing is selected, so identity is empty and no language columns exist; the
    // result therefore holds the right number of rows but no cells, and no later step indexes into
    // them.
    ado::Recordset CountOnly() {
        ado::Query query;
        query.SetConnection(&connection_);
        query.SQL << QStringLiteral("select count(*) as n from [%1]").arg(match_.table->name);
        query.Open();
        ado::Recordset records;
        const auto& v = query.Result().rows.at(0).at(0);
        // The count is expected as a 64-bit integer in the first cell of the first row; resizing
        // to it lets Run read the row count the same way as for a real selection.
        records.rows.resize(static_cast<std::size_t>(std::get<std::int64_t>(v)));
        return records;
    }

    // Row numbers in the results are 1-based. The first row with a given case-folded key is kept
    // in first, and each later row with an equal folded key becomes a RepeatedKey that points back
    // to it.
    void FindRepeatedKeys(const ado::Recordset& records, const std::vector<std::size_t>& identity) {
        std::unordered_map<QString, std::size_t> first; // folded key -> row index
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            std::vector<ado::FieldValue> key;
            bool hasNull = false;
            for (std::size_t i : identity) {
                key.push_back(records.rows[r][i]);
                hasNull = hasNull || std::holds_alternative<std::monostate>(key.back());
            }
            if (hasNull) {
                // No comparison matches NULL, so no lookup ever finds the row.
                Warning("row " + std::to_string(r + 1) + " has a NULL key and is never read");
                continue;
            }
            // try_emplace leaves the stored index alone when the key exists, so it always names
            // the earliest row, the one a lookup reads.
            const auto [it, added] = first.try_emplace(ComparableKey(key, true), r);
            if (added) continue;
            RepeatedKey repeated;
            repeated.row = r + 1;
            repeated.firstRow = it->second + 1;
            for (std::size_t i : identity)
                repeated.firstKey.push_back(records.rows[it->second][i]);
            // Comparing the keys again without folding tells the two kinds apart: "Save" against
            // "save" folds equal but differs here, so caseOnly is true, while two identical "Save"
            // keys give false.
            repeated.caseOnly = ComparableKey(key, false) != ComparableKey(repeated.firstKey, false);
            repeated.key = std::move(key);
            check_.repeated.push_back(std::move(repeated));
        }
    }

    // firstLanguage is the number of selected key columns, so language l sits at cell
    // firstLanguage + l. A NULL counts as null, an empty string as empty, and anything else,
    // integers included, as present.
    void Cover(const ado::Recordset& records, std::size_t firstLanguage) {
        for (std::size_t l = 0; l < match_.languages.size(); ++l) {
            LanguageCoverage coverage;
            coverage.column = match_.languages[l]->name;
            for (const auto& row : records.rows) {
                const ado::FieldValue& v = row[firstLanguage + l];
                if (std::holds_alternative<std::monostate>(v))
                    ++coverage.null;
                else if (const auto* s = std::get_if<QString>(&v); s && s->isEmpty())
                    ++coverage.empty;
                else
                    ++coverage.present;
            }
            check_.coverage.push_back(std::move(coverage));
        }
    }

    // Placeholders are compared as sorted multisets against the English text, so their order does
    // not matter but their count does. With English {%1, %1, %2} and a translation {%1, %2, %3},
    // dropped is {%1} and added is {%3}.
    void ComparePlaceholders(const ado::Recordset& records, const std::vector<std::size_t>& identity) {
        const std::size_t first = identity.size();
        std::optional<std::size_t> english;
        // The English column is found by a case-insensitive name match; if several columns match,
        // the last one wins.
        for (std::size_t l = 0; l < match_.languages.size(); ++l)
            if (match_.languages[l]->name.compare(QLatin1StringView(RequiredLanguage), Qt::CaseInsensitive) ==
                0)
                english = l;
        if (!english) return;
        for (std::size_t r = 0; r < records.rows.size(); ++r) {
            const auto& row = records.rows[r];
            const auto* englishText = std::get_if<QString>(&row[first + *english]);
            // A row whose English cell is not text, NULL for example, gives nothing to compare
            // with and is skipped whole.
            if (!englishText) continue;
            std::vector<QString> expected = Placeholders(*englishText);
            std::sort(expected.begin(), expected.end());
            for (std::size_t l = 0; l < match_.languages.size(); ++l) {
                const auto* text = std::get_if<QString>(&row[first + l]);
                if (l == *english || !text || text->isEmpty()) continue; // NULL and empty show English
                std::vector<QString> found = Placeholders(*text);
                std::sort(found.begin(), found.end());
                // Equal sorted lists mean the same placeholders, repeats included; only a
                // difference creates a mismatch entry.
                if (found == expected) continue;
                PlaceholderMismatch m;
                m.row = r + 1;
                for (std::size_t i : identity)
                    m.key.push_back(row[i]);
                m.column = match_.languages[l]->name;
                // std::set_difference on sorted ranges keeps duplicates, so a placeholder used
                // twice in English but once in the translation shows up once in dropped.
                std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                                    std::back_inserter(m.dropped));
                std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                                    std::back_inserter(m.added));
                check_.placeholders.push_back(std::move(m));
            }
        }
    }

    // The references and match_ are set in the constructor, and check_ collects every error,
    // warning and finding until Run moves it out.
    ado::Connection& connection_;
    const LanguageTable& layout_;
    TableMatch match_;
    TableCheck check_;
};

// Terminal columns a text takes: two for East Asian wide characters, none for combining marks.
std::size_t DisplayWidth(const QString& text) {
    // Works on code points, not UTF-16 units, so a character outside the BMP counts once. "日本" is
    // 4 columns wide, and "e" followed by a combining acute accent is 1.
    std::size_t width = 0;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing)
            continue;
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                          (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
        // Characters outside the listed wide ranges, control characters included, count as one
        // column.
        width += wide ? 2 : 1;
    }
    return width;
}

// Text keys in quotes with control characters spelled out, so that ' x' and 'x' or a line break
// inside a key stay visible; integers as they are.
QString ShowKey(const std::vector<ado::FieldValue>& key) {
    // A NULL value prints as NULL. Integers print bare, and text is quoted, so a key of 7 and a
    // key of '7' look different.
    QStringList pieces;
    for (const ado::FieldValue& v : key) {
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            pieces << QString::number(*n);
            continue;
        }
        const auto* s = std::get_if<QString>(&v);
        if (!s) {
            pieces << QStringLiteral("NULL");
            continue;
        }
        QString shown = QStringLiteral("'");
        for (const QChar c : *s) {
            // A quote or backslash is escaped first, so the closing quote added after the loop is
            // always the only bare quote; "a'b" prints as 'a\'b'.
            if (c == u'\'' || c == u'\\')
                shown += u'\\' + QString(c);
            else if (c == u'\r')
                shown += QStringLiteral("\\r");
            else if (c == u'\n')
                shown += QStringLiteral("\\n");
            else if (c == u'\t')
                shown += QStringLiteral("\\t");
            else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            else
                shown += c;
        }
        pieces << shown + u'\'';
    }
    // Parts of a multi-column key are joined with " / ", as in 'Form1' / 'cmdOK' / 'Caption'.
    return pieces.join(QStringLiteral(" / "));
}

// Rows of cells laid out in columns; the columns flagged in rightAligned are numbers.
class TextTable {
public:
    // The flags fix the number of columns. Each added row may have at most that many cells,
    // because widths is sized from the flags.
    explicit TextTable(std::vector<bool> rightAligned) : right_(std::move(rightAligned)) {}
    void Add(std::vector<QString> cells) { rows_.push_back(std::move(cells)); }

    void Print(std::string& out, const std::string& indent) const {
        // Widths are measured in display columns, not characters, so rows holding wide East Asian
        // text still line up on a terminal.
        std::vector<std::size_t> widths(right_.size(), 0);
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        for (const auto& row : rows_) {
            std::string line = indent;
            for (std::size_t c = 0; c < row.size(); ++c) {
                // widths[c] is the maximum over all rows, so the pad is never negative.
                const std::string pad(widths[c] - DisplayWidth(row[c]), ' ');
                if (c > 0) line += "  ";
                // Right-aligned cells are padded on the left. A left-aligned cell gets its pad
                // only when another cell follows, so lines carry no trailing spaces.
                line += right_[c] ? pad + Utf8(row[c]) : Utf8(row[c]) + (c + 1 < row.size() ? pad : "");
            }
            out += line + '\n';
        }
    }

private:
    std::vector<bool> right_;
    std::vector<std::vector<QString>> rows_;
};

// Percent(3, 8) gives "37.5%"; a table with no rows gives "-" instead of dividing by zero.
QString Percent(std::size_t part, std::size_t whole) {
    if (whole == 0) return QStringLiteral("-");
    return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) + u'%';
}

// Writes a heading such as "Strings: 3 rows, 2 languages", then errors and warnings, then the
// repeated keys, placeholder and coverage sections. A missing table stops after its errors.
void PrintTable(std::string& out, const TableCheck& t) {
    out += "\n" + Utf8(t.name) + ": ";
    if (!t.found) {
        out += "missing\n";
    } else {
        out += Plural(t.rows, "row", "rows");
        if (!t.coverage.empty()) out += ", " + Plural(t.coverage.size(), "language", "languages");
        out += '\n';
    }
    for (const auto& e : t.errors)
        out += "  error: " + e + '\n';
    for (const auto& w : t.warnings)
        out += "  warning: " + w + '\n';
    if (!t.found) return;

    // When repeated keys exist they are listed; otherwise, and only if the keys were actually
    // checked, a single line names the key columns that were found unique.
    if (!t.repeated.empty()) {
        out += "  repeated keys (" + std::to_string(t.repeated.size()) +
               "); the first row is the one read, these rows never are:\n";
        TextTable table({false, false, false});
        for (const RepeatedKey& r : t.repeated) {
            const QString why = r.caseOnly ? QStringLiteral("differs only in letter case from row %1: %2")
                                                 .arg(r.firstRow)
                                                 .arg(ShowKey(r.firstKey))
                                           : QStringLiteral("same key as row %1").arg(r.firstRow);
            table.Add({QStringLiteral("row %1").arg(r.row), ShowKey(r.key), why});
        }
        table.Print(out, "    ");
    } else if (t.keysChecked) {
        QStringList keys;
        for (const QString& k : t.keyColumns)
            keys << k;
        out += "  no repeated keys (" + Utf8(keys.join(QStringLiteral(", "))) + ")\n";
    }

    if (!t.placeholders.empty()) {
        out += "  placeholders unlike ENGLISH_US (" + std::to_string(t.placeholders.size()) + "):\n";
        TextTable table({false, false, false, false});
        for (const PlaceholderMismatch& m : t.placeholders) {
            QStringList what;
            if (!m.dropped.empty())
                what << QStringLiteral("drops ") + QStringList(m.dropped.begin(), m.dropped.end()).join(u' ');
            if (!m.added.empty())
                what << QStringLiteral("adds ") + QStringList(m.added.begin(), m.added.end()).join(u' ');
            table.Add({QStringLiteral("row %1").arg(m.row), ShowKey(m.key), m.column,
                       what.join(QStringLiteral("; "))});
        }
        table.Print(out, "    ");
    }

    if (!t.coverage.empty()) {
        out += "  coverage:\n";
        // The header row is added to the table like the data rows, so it is aligned with them.
        // Coverage is present rows over all rows, which leaves empty and NULL cells uncovered.
        TextTable table({false, true, true, true, true});
        table.Add({QStringLiteral("language"), QStringLiteral("present"), QStringLiteral("empty"),
                   QStringLiteral("NULL"), QStringLiteral("coverage")});
        for (const LanguageCoverage& c : t.coverage)
            table.Add({c.column, QString::number(c.present), QString::number(c.empty),
                       QString::number(c.null), Percent(c.present, t.rows)});
        table.Print(out, "    ");
    }
}

// Form keys print with ShowKey's quoting and escaping, as three text parts joined by " / ".
QString ShowFormKey(const QString& form, const QString& control, const QString& property) {
    return ShowKey({form, control, property});
}

const char* WhyMissing(MissingText::Why why) {
    switch (why) {
    case MissingText::Why::NoRow:
        return "no row";
    case MissingText::Why::Null:
        return "NULL";
    case MissingText::Why::Empty:
        return "empty";
    }
    // Reached only if why holds a value outside the three enumerators.
    return "";
}

// "no row", or the languages by what they hold: "NULL in FRENCH, GERMAN; empty in RUSSIAN".
QString WhereMissing(const MissingText& m) {
    // The first entry decides the "no row" case; then no per-language breakdown is printed.
    if (!m.languages.empty() && m.languages.front().why == MissingText::Why::NoRow)
        return QString::fromLatin1(WhyMissing(MissingText::Why::NoRow));
    QStringList parts;
    // NULL columns are listed before empty ones, and a group with no columns is left out, so the
    // example above loses its second part when nothing is empty.
    for (const MissingText::Why why : {MissingText::Why::Null, MissingText::Why::Empty}) {
        QStringList columns;
        for (const MissingText::Language& l : m.languages)
            if (l.why == why) columns << l.column;
        if (!columns.isEmpty())
            parts << QString::fromLatin1(WhyMissing(why)) + QStringLiteral(" in ") +
                         columns.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("; "));
}

QString Structure(const StructureMismatch& m) {
    QStringList what;
    if (m.accelerators) what << QStringLiteral("accelerator marker differs from ENGLISH_US");
    // Both findings can hold at once and are joined with "; ".
    if (m.lineBreaks)
        what << QStringLiteral("%1 line breaks, ENGLISH_US has %2").arg(m.breaks).arg(m.englishBreaks);
    return what.join(QStringLiteral("; "));
}

void PrintKeys(std::string& out, const KeysCheck& k) {
    out += "\nKeys of " + k.file + ": " + Plural(k.keys.size(), "key", "keys") + "\n";
    // With no language columns to read, none of the sections below is printed.
    if (k.languages.empty()) {
        out += "  not compared: FormStrings cannot be read by its keys\n";
        return;
    }
    if (!k.missing.empty()) {
        out += "  missing translations (" + std::to_string(k.missing.size()) +
               "); the program shows the English or the design-time text:\n";
        TextTable table({false, false});
        for (const MissingText& m : k.missing) {
            const FormKey& key = k.keys[m.key];
            table.Add({ShowFormKey(key.form, key.control, key.property), WhereMissing(m)});
        }
        table.Print(out, "    ");
    }
    if (!k.unused.empty()) {
        out += "  unused rows (" + std::to_string(k.unused.size()) + "); no key asks for them:\n";
        TextTable table({false, false});
        for (const UnusedRow& u : k.unused)
            table.Add({QStringLiteral("row %1").arg(u.row), ShowFormKey(u.form, u.control, u.property)});
        table.Print(out, "    ");
    }
    if (!k.clashes.empty()) {
        out += "  accelerator clashes (" + std::to_string(k.clashes.size()) + "):\n";
        TextTable table({false, false, false, false});
        for (const AcceleratorClash& c : k.clashes) {
            QStringList controls;
            for (const std::size_t i : c.keys)
                controls << k.keys[i].control + u'.' + k.keys[i].property;
            table.Add({c.form, c.column, u'\'' + c.letter + u'\'', controls.join(QStringLiteral(", "))});
        }
        table.Print(out, "    ");
    }
    if (!k.mismatches.empty()) {
        out += "  texts shaped unlike their ENGLISH_US text (" + std::to_string(k.mismatches.size()) + "):\n";
        TextTable table({false, false, false, false});
        for (const StructureMismatch& m : k.mismatches)
            table.Add({QStringLiteral("row %1").arg(m.row), ShowFormKey(m.form, m.control, m.property),
                       m.column, Structure(m)});
        table.Print(out, "    ");
    }
}

// Writes a form key as a JSON array of three strings: form, control, property.
void AppendJsonFormKey(std::string& out, const QString& form, const QString& control,
                       const QString& property) {
    out += "[";
    AppendJsonString(out, form);
    out += ", ";
    AppendJsonString(out, control);
    out += ", ";
    AppendJsonString(out, property);
    out += "]";
}

// Starts with a comma because it is written inside the report object, after the tables array.
void AppendJsonKeys(std::string& out, const KeysCheck& k) {
    out += ", \"keys\": {\"file\": ";
    AppendJsonString(out, QString::fromStdString(k.file));
    out += ", \"count\": " + std::to_string(k.keys.size()) + ", \"compared\": ";
    // compared is false when no language columns were read; the arrays below are still written,
    // then empty.
    out += k.languages.empty() ? "false" : "true";
    out += ",\n  \"missing\": [";
    for (std::size_t i = 0; i < k.missing.size(); ++i) {
        const MissingText& m = k.missing[i];
        const FormKey& key = k.keys[m.key];
        out += i == 0 ? "{\"key\": " : ", {\"key\": ";
        AppendJsonFormKey(out, key.form, key.control, key.property);
        out += ", \"languages\": [";
        for (std::size_t j = 0; j < m.languages.size(); ++j) {
            out += j == 0 ? "{\"column\": " : ", {\"column\": ";
            AppendJsonString(out, m.languages[j].column);
            out += ", \"why\": \"" + std::string(WhyMissing(m.languages[j].why)) + "\"}";
        }
        out += "]}";
    }
    out += "],\n  \"unused\": [";
    for (std::size_t i = 0; i < k.unused.size(); ++i) {
        const UnusedRow& u = k.unused[i];
        // The first element gets no leading comma, which keeps the array valid JSON for any count.
        out += (i == 0 ? "" : ", ") + std::string("{\"row\": ") + std::to_string(u.row) + ", \"key\": ";
        AppendJsonFormKey(out, u.form, u.control, u.property);
        out += "}";
    }
    out += "],\n  \"acceleratorClashes\": [";
    for (std::size_t i = 0; i < k.clashes.size(); ++i) {
        const AcceleratorClash& c = k.clashes[i];
        out += i == 0 ? "{\"form\": " : ", {\"form\": ";
        AppendJsonString(out, c.form);
        out += ", \"column\": ";
        AppendJsonString(out, c.column);
        out += ", \"letter\": ";
        AppendJsonString(out, c.letter);
        out += ", \"keys\": [";
        for (std::size_t j = 0; j < c.keys.size(); ++j) {
            const FormKey& key = k.keys[c.keys[j]];
            if (j > 0) out += ", ";
            AppendJsonFormKey(out, key.form, key.control, key.property);
        }
        out += "]}";
    }
    out += "],\n  \"structureMismatches\": [";
    for (std::size_t i = 0; i < k.mismatches.size(); ++i) {
        const StructureMismatch& m = k.mismatches[i];
        out += (i == 0 ? "" : ", ") + std::string("{\"row\": ") + std::to_string(m.row) + ", \"key\": ";
        AppendJsonFormKey(out, m.form, m.control, m.property);
        out += ", \"column\": ";
        AppendJsonString(out, m.column);
        // lineBreaks and englishLineBreaks are written whatever the flags say, while the text
        // report shows counts only when lineBreaks is set.
        out += ", \"accelerator\": " + std::string(m.accelerators ? "true" : "false") +
               ", \"lineBreaks\": " + std::to_string(m.breaks) +
               ", \"englishLineBreaks\": " + std::to_string(m.englishBreaks) + "}";
    }
    out += "]}";
}

// Each key part is written by AppendJsonValue, so integers, text and NULL keep their kinds in the
// JSON.
void AppendJsonKey(std::string& out, const std::vector<ado::FieldValue>& key) {
    out += '[';
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) out += ", ";
        AppendJsonValue(out, key[i]);
    }
    out += ']';
}

// Takes both std::string lists, the errors and warnings, and QString lists, the placeholders; if
// constexpr picks the conversion at compile time.
template <class Text> void AppendJsonStrings(std::string& out, const std::vector<Text>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        if constexpr (std::is_same_v<Text, QString>)
            AppendJsonString(out, list[i]);
        else
            AppendJsonString(out, QString::fromStdString(list[i]));
    }
    out += ']';
}

} // namespace

// Only table errors count; the keys check and outdated translations add warnings only.
std::size_t CheckReport::ErrorCount() const {
    return std::accumulate(tables.begin(), tables.end(), std::size_t{0},
                           [](std::size_t n, const TableCheck& t) { return n + t.errors.size(); });
}

std::size_t CheckReport::WarningCount() const {
    return std::accumulate(tables.begin(), tables.end(), std::size_t{0},
                           [](std::size_t n, const TableCheck& t) {
                               // Repeated keys and placeholder mismatches count as warnings along
                               // with the warning messages, so a table with two repeated keys and
                               // one warning message adds 3.
                               return n + t.warnings.size() + t.repeated.size() + t.placeholders.size();
                           }) +
           (keys ? keys->WarningCount() : 0) + outdated.size();
}

CheckReport CheckLanguageDatabase(const std::filesystem::path& file, const DatabaseOptions& options,
                                  const std::optional<std::filesystem::path>& keysFile) {
    // A bad keys file fails before the database is read.
    std::vector<FormKey> keys;
    if (keysFile) keys = ReadKeysFile(*keysFile);
    // The schema is read once and shared by every checker below.
    ado::Connection connection;
    OpenDatabase(connection, file, options);
    const std::vector<ado::TableSchema> schema = connection.OpenSchema();
    CheckReport report;
    report.file = file.string();
    // report.tables is filled in LanguageTables() order, so report.tables[2] is the check of the
    // layout taken next.
    for (const LanguageTable& layout : LanguageTables())
        report.tables.push_back(TableChecker(connection, schema, layout).Run());
    if (!keysFile) return report;

    const LanguageTable& formStrings = LanguageTables()[2];
    const TableMatch match = MatchTable(schema, formStrings);
    KeysCheck check;
    // keysChecked is true only when every key column of that table was found with a fitting type,
    // so the key columns can be selected here; a missing table or bad key columns skip the
    // comparison.
    if (match.table && report.tables[2].keysChecked) {
        QStringList columns;
        std::vector<QString> languages;
        // Key columns come first and the languages follow, in the same order as the languages list
        // passed to CheckKeys.
        for (const ado::ColumnSchema* c : match.keys)
            columns << c->name;
        for (const ado::ColumnSchema* c : match.languages) {
            columns << c->name;
            languages.push_back(c->name);
        }
        check = CheckKeys(std::move(keys), SelectColumns(connection, match.table->name, columns), languages);
    } else {
        check.keys = std::move(keys); // nothing to compare with: the table's own errors say why
    }
    // The file name is set on both branches, so the report names the keys file even when nothing
    // was compared.
    check.file = keysFile->string();
    report.keys = std::move(check);
    return report;
}

namespace {

// Per language, each translation made from an English text that has changed since.
void PrintOutdated(std::string& out, const std::vector<OutdatedTranslation>& outdated) {
    // Absent text prints as NULL. Present text is JSON-quoted, so leading spaces and line breaks
    // stay visible.
    const auto shown = [](const std::optional<std::string>& text) {
        std::string quoted;
        if (!text) return std::string("NULL");
        AppendJsonString(quoted, QString::fromStdString(*text));
        return quoted;
    };
    for (std::size_t i = 0; i < outdated.size(); ++i) {
        const OutdatedTranslation& o = outdated[i];
        // Entries of one column must be adjacent. A header is written where the column changes and
        // counts the run that starts there, so "FRENCH, FRENCH, GERMAN" gives "2 outdated" then "1
        // outdated".
        if (i == 0 || outdated[i - 1].column != o.column) {
            std::size_t count = 0;
            for (std::size_t j = i; j < outdated.size() && outdated[j].column == o.column; ++j)
                ++count;
            out += "\n" + o.column + ": " + std::to_string(count) +
                   " outdated (translated from an English text that has changed since; export marks them for "
                   "review)\n";
        }
        out += "  " + o.where + "  " + o.key + "  was " + shown(o.previousEnglish) + ", now " +
               shown(o.english) + "\n";
    }
}

} // namespace

// Tables come first, then keys if a keys file was checked, then outdated translations, and one
// summary line closes the report with the error and warning totals.
std::string CheckReportText(const CheckReport& report) {
    std::string out = "Check of " + report.file + "\n";
    for (const TableCheck& t : report.tables)
        PrintTable(out, t);
    if (report.keys) PrintKeys(out, *report.keys);
    PrintOutdated(out, report.outdated);
    out += "\n" + std::string(report.Usable() ? "usable" : "UNUSABLE") + ": " +
           Plural(report.ErrorCount(), "error", "errors") + ", " +
           Plural(report.WarningCount(), "warning", "warnings") + "\n";
    return out;
}

// Writes one JSON object with one line per table and per outdated entry; the totals come from the
// same ErrorCount and WarningCount used by the text report.
std::string CheckReportJson(const CheckReport& report) {
    std::string out = "{\"file\": ";
    AppendJsonString(out, QString::fromStdString(report.file));
    out += ", \"usable\": " + std::string(report.Usable() ? "true" : "false");
    out += ", \"errors\": " + std::to_string(report.ErrorCount());
    out += ", \"warnings\": " + std::to_string(report.WarningCount());
    out += ", \"tables\": [";
    for (std::size_t i = 0; i < report.tables.size(); ++i) {
        const TableCheck& t = report.tables[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"table\": ";
        AppendJsonString(out, t.name);
        out += ", \"found\": " + std::string(t.found ? "true" : "false");
        out += ", \"rows\": " + std::to_string(t.rows);
        out += ", \"errors\": ";
        AppendJsonStrings(out, t.errors);
        out += ", \"warnings\": ";
        AppendJsonStrings(out, t.warnings);
        out += ", \"keyColumns\": [";
        for (std::size_t k = 0; k < t.keyColumns.size(); ++k) {
            if (k > 0) out += ", ";
            AppendJsonString(out, t.keyColumns[k]);
        }
        out += "], \"repeatedKeys\": ";
        // repeatedKeys is null when the keys were not checked and an array, possibly empty, when
        // they were, so readers can tell "not checked" from "none found".
        out += t.keysChecked ? "[" : "null";
        for (std::size_t r = 0; r < t.repeated.size(); ++r) {
            const RepeatedKey& k = t.repeated[r];
            out += r == 0 ? "" : ", ";
            out += "{\"row\": " + std::to_string(k.row) + ", \"key\": ";
            AppendJsonKey(out, k.key);
            out += ", \"firstRow\": " + std::to_string(k.firstRow) + ", \"firstKey\": ";
            AppendJsonKey(out, k.firstKey);
            out += ", \"caseOnly\": " + std::string(k.caseOnly ? "true" : "false") + "}";
        }
        if (t.keysChecked) out += ']';
        out += ", \"coverage\": [";
        for (std::size_t c = 0; c < t.coverage.size(); ++c) {
            const LanguageCoverage& l = t.coverage[c];
            out += c == 0 ? "{\"column\": " : ", {\"column\": ";
            AppendJsonString(out, l.column);
            out += ", \"present\": " + std::to_string(l.present) + ", \"empty\": " + std::to_string(l.empty) +
                   ", \"null\": " + std::to_string(l.null) + "}";
        }
        out += "], \"placeholders\": [";
        for (std::size_t p = 0; p < t.placeholders.size(); ++p) {
            const PlaceholderMismatch& m = t.placeholders[p];
            out += p == 0 ? "{\"row\": " : ", {\"row\": ";
            out += std::to_string(m.row) + ", \"key\": ";
            AppendJsonKey(out, m.key);
            out += ", \"column\": ";
            AppendJsonString(out, m.column);
            out += ", \"dropped\": ";
            AppendJsonStrings(out, m.dropped);
            out += ", \"added\": ";
            AppendJsonStrings(out, m.added);
            out += "}";
        }
        out += "]}";
    }
    // An empty array is closed on the same line; otherwise the closing bracket goes on its own
    // line after the last entry.
    out += report.tables.empty() ? "]" : "\n]";
    if (report.keys) AppendJsonKeys(out, *report.keys);
    out += ", \"outdated\": [";
    for (std::size_t i = 0; i < report.outdated.size(); ++i) {
        const OutdatedTranslation& o = report.outdated[i];
        out += i == 0 ? "\n  {\"column\": " : ",\n  {\"column\": ";
        AppendJsonString(out, QString::fromStdString(o.column));
        out += ", \"key\": ";
        AppendJsonString(out, QString::fromStdString(o.key));
        out += ", \"where\": ";
        AppendJsonString(out, QString::fromStdString(o.where));
        out += ", \"previousEnglish\": ";
        // An absent English text is passed to AppendJsonValue as an empty FieldValue rather than a
        // string.
        AppendJsonValue(out, o.previousEnglish ? ado::FieldValue(QString::fromStdString(*o.previousEnglish))
                                               : ado::FieldValue());
        out += ", \"english\": ";
        AppendJsonValue(out,
                        o.english ? ado::FieldValue(QString::fromStdString(*o.english)) : ado::FieldValue());
        out += "}";
    }
    out += report.outdated.empty() ? "]" : "\n]";
    out += "}\n";
    return out;
}

} // namespace langdb
