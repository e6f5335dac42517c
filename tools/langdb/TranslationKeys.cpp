/*
 * Turns row keys to and from the text forms translation files carry: a context joined with '|', a
 * reference joined with ':' for a StringID and '/' for a form text, and a folded string used as a
 * map key. ParseKey tries the two-part message form before the three-part form text.
 */
#include "langdb/TranslationKeys.h"

#include <QStringList>

#include <charconv>
#include <vector>

namespace langdb {

namespace {

// Splits on sep; nullopt unless there are exactly n non-empty parts.
std::optional<std::vector<QString>> Parts(const QString& text, QChar sep, qsizetype n) {
    const QStringList parts = text.split(sep);
    if (parts.size() != n) return std::nullopt;
    for (const QString& p : parts)
        if (p.isEmpty()) return std::nullopt;
    return std::vector<QString>(parts.begin(), parts.end());
}

} // namespace

std::string RowKey::Folded() const {
    return message ? "M" + std::to_string(id) : "F" + FoldedKey(form, control, property).toStdString();
}

std::string RowKey::Context() const {
    return message ? "MessageStrings|" + std::to_string(id)
                   : (form + u'|' + control + u'|' + property).toStdString();
}

std::string RowKey::Reference() const {
    return message ? "MessageStrings:" + std::to_string(id)
                   : (form + u'/' + control + u'/' + property).toStdString();
}

std::optional<std::int32_t> ParseId(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading '+' or space and fails on a value outside int32, so "+7", " 7",
    // "7x", "" and "99999999999" all give nullopt; "-7" is accepted.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<RowKey> ParseKey(const std::string& key, QChar messageSeparator, QChar formSeparator) {
    const QString text = QString::fromStdString(key);
    // A two-part text led by MessageStrings is a message or nothing: "MessageStrings|x" gives
    // nullopt rather than being tried as a form text.
    if (const auto p = Parts(text, messageSeparator, 2); p && (*p)[0] == u"MessageStrings") {
        if (const auto id = ParseId((*p)[1].toStdString())) return RowKey{true, *id, {}, {}, {}};
        return std::nullopt;
    }
    if (const auto p = Parts(text, formSeparator, 3)) return RowKey{false, 0, (*p)[0], (*p)[1], (*p)[2]};
    return std::nullopt;
}

} // namespace langdb
