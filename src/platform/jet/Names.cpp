/*
 * Checks names against Access's rules and compares two names without regard to case through Qt,
 * for UTF-16 and UTF-8 text.
 */
#include "platform/jet/Names.h"

#include <QString>

namespace jet {

// Checks run in order and the first failure is returned: " a.b" reports the leading space, not the
// dot.
std::optional<std::string> NameProblem(std::u16string_view name) {
    if (name.empty()) return "is empty";
    if (name.size() > MaxNameLength) return "is longer than " + std::to_string(MaxNameLength) + " characters";
    if (name.front() == u' ') return "starts with a space";
    for (const char16_t c : name) {
        if (c < 0x20) return "holds a control character";
        if (c == 0xFEFF) return "holds U+FEFF";
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') return "holds one of . ! ` [ ]";
    }
    return std::nullopt;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    const auto view = [](std::u16string_view s) {
        return QStringView(s.data(), static_cast<qsizetype>(s.size()));
    };
    return view(a).compare(view(b), Qt::CaseInsensitive) == 0;
}

bool SameName(std::string_view a, std::string_view b) {
    // Both sides are decoded to UTF-16 first, so the result matches the UTF-16 overload.
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
           0;
}

} // namespace jet
