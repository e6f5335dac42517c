#pragma once

#include "langdb/Keys.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace langdb {

// A row's key as the program looks it up, and as translation files carry it: a notice's number, or
// a form text's three names compared without regard to letter case.
struct RowKey {
    bool message = false;
    std::int32_t id = 0;
    QString form, control, property;

    // Equal for the keys the program takes for the same row.
    std::string Folded() const;
    // "MessageStrings|207" or "FormName|ControlName|PropertyName".
    std::string Context() const;
    // "MessageStrings:207" or "FormName/ControlName/PropertyName".
    std::string Reference() const;
};

// A whole number as a StringID holds it; nullopt for anything else.
std::optional<std::int32_t> ParseId(std::string_view text);

// A key as a context (both separators '|') or as a reference (':' before a StringID, '/' between a
// form text's names); nullopt when the text is neither.
std::optional<RowKey> ParseKey(const std::string& key, QChar messageSeparator = u'|',
                               QChar formSeparator = u'|');

} // namespace langdb
