/*
 * Turns English UTF-8 texts into bracketed pseudo-translations, recognises such texts again, and
 * lists a text's placeholders. PseudoText walks the text once. It copies accelerators, line breaks
 * and placeholders as they are, swaps table letters for accented ones through Accented, and pads
 * with '·' by a percentage of the visible count. IsPseudoText and Placeholders walk the same way
 * with PlaceholderAt, so placeholders are skipped or collected rather than read as letters.
 * AccentTable is a function-local static, built on first use and shared by all of them.
 */
#include "langdb/PseudoText.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

namespace langdb {

// Shorter texts grow by a larger share: 10 visible characters give 100, 11 give 80, 25 give 60,
// and 31 or more give 40; zero falls in the first band.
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
    // Holds 19 ASCII letters in each case; b, f, m, p, q, v, x and their capitals are not keys, so
    // they pass through unchanged, and no value is ASCII.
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
    // Looks up the UTF-16 code unit, so any character outside the table, including every non-ASCII
    // one, comes back unchanged.
    const auto it = AccentTable().find(c.unicode());
    return it == AccentTable().end() ? c : QChar(it->second);
}

// A character only pseudo writes: an accented letter of its table, or its padding.
bool PseudoMark(QChar c) {
    // The map is keyed by the plain letter, so finding an accented value takes a linear scan of
    // its 38 entries.
    return c == u'·' || std::any_of(AccentTable().begin(), AccentTable().end(),
                                    [&](const auto& entry) { return entry.second == c.unicode(); });
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Length of the placeholder at text[i] ('%' or '{'), 0 when there is none: %%, %1, printf and
// Delphi Format specifiers (%s, %5.2f, %-10s, %0:s), {0}, {0:N2}, {name}.
qsizetype PlaceholderAt(const QString& text, qsizetype i) {
    // Expects i < text.size() and text[i] to be '%' or '{'; anything other than '{' is read as
    // '%'.
    const qsizetype n = text.size();
    // Returns the first index at or after j that is not an ASCII digit, or j itself when there is
    // no digit there.
    auto digits = [&](qsizetype j) {
        while (j < n && IsAsciiDigit(text[j]))
            ++j;
        return j;
    };
    if (text[i] == u'{') {
        qsizetype j = i + 1;
        // After a number, a ':' or ',' lets anything up to the next brace through: "{0:N2}" and
        // "{1,-5}" both give 6.
        if (j < n && IsAsciiDigit(text[j])) {
            j = digits(j);
            if (j < n && (text[j] == u':' || text[j] == u','))
                while (j < n && text[j] != u'}' && text[j] != u'{')
                    ++j;
        } else {
            // A name may hold only ASCII letters, digits and '_': "{name}" gives 6, while "{a b}"
            // stops at the space and then fails the '}' test.
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_') && text[j].unicode() < 0x80)
                ++j;
            if (j == i + 1 || IsAsciiDigit(text[i + 1])) return 0;
        }
        // Only a closing '}' right where the scan stops makes a placeholder, so "{0" at the end of
        // the text gives 0.
        return j < n && text[j] == u'}' ? j + 1 - i : 0;
    }
    qsizetype j = i + 1;
    if (j < n && text[j] == u'%') return 2;
    const qsizetype index = digits(j);
    // For "%0:s", j moves past the colon, and flags, width and conversion are read after it.
    if (index > j && index < n && text[index] == u':') j = index + 1; // Delphi's argument index
    // A '0' is a flag only directly after '%'. "%05d" reads 0 as a flag, 5 as the width and d as
    // the conversion, giving 4.
    while (j < n &&
           (text[j] == u'-' || text[j] == u'+' || text[j] == u'#' || (text[j] == u'0' && j == i + 1)))
        ++j;
    const qsizetype width = j < n && text[j] == u'*' ? j + 1 : digits(j);
    j = width;
    // Precision is ".digits" or ".*". For "%5.2f", j stops at 'f' and the result is 5.
    if (j < n && text[j] == u'.') j = j + 1 < n && text[j + 1] == u'*' ? j + 2 : digits(j + 1);
    while (j < n && QStringView(u"hlLqjzt").contains(text[j]))
        ++j;
    if (j < n && QStringView(u"diouxXeEfFgGaAcspnm").contains(text[j])) return j + 1 - i;
    // %1 as QString::arg numbers them
    return index > i + 1 ? index - i : 0;
}

} // namespace

std::string PseudoText(std::string_view englishText, std::optional<unsigned> expandPercent) {
    // Empty in, empty out: no brackets and no padding.
    if (englishText.empty()) return {};
    const QString english = QString::fromUtf8(englishText);
    QString out = QStringLiteral("[");
    std::size_t visible = 0;
    for (qsizetype i = 0; i < english.size();) {
        const QChar c = english[i];
        // A pair counts as one visible character; a lone '&' at the very end falls to the last
        // branch and stays as it is.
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
    // For "Open", visible is 4 and percent is 100, giving "[Ópéñ····]". The division rounds up: 11
    // visible at 80 gives (880 + 99) / 100 = 9 dots.
    const std::size_t percent = expandPercent ? *expandPercent : DefaultExpansion(visible);
    out += QString(static_cast<qsizetype>((visible * percent + 99) / 100), QChar(u'·'));
    out += u']';
    return out.toStdString();
}

bool IsAddress(std::string_view text) {
    // The regex is compiled once. \A and \z with \S+ mean that any whitespace, or any word before
    // the prefix, makes the text no address.
    static const QRegularExpression address(
        QStringLiteral(R"(\A(?:[A-Za-z][A-Za-z0-9+.-]*://|mailto:|www\.)\S+\z)"));
    return address.match(QString::fromUtf8(text)).hasMatch();
}

bool IsPseudoText(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8);
    // "[]" passes this test but leaves nothing to scan, so marked stays false and the result is
    // false.
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
    bool marked = false;
    // Stops before the closing ']', which is not judged as a letter.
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
    // Requires a mark, so "[bfm]", whose letters all lie outside the table, is not taken for
    // pseudo text.
    return marked;
}

std::vector<QString> Placeholders(const QString& text) {
    // Keeps duplicates and order: "%s of %s" gives two entries.
    std::vector<QString> found;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i] == u'%' || text[i] == u'{' ? PlaceholderAt(text, i) : 0;
        if (n == 0) {
            ++i;
            continue;
        }
        // "%%" is stepped over as a whole, so "%%d" yields nothing rather than a "%d".
        if (text.mid(i, n) != u"%%") found.push_back(text.mid(i, n));
        i += n;
    }
    return found;
}

} // namespace langdb
