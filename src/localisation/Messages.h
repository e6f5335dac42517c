#pragma once

#include <QString>

#include <cstdint>

namespace localisation {

struct LanguageContext;

// The statement a notice issues: the language's column, and ENGLISH_US as well for every
// LanguageIndex but 3 (English), from the MessageStrings row of that number.
QString MessageStatement(std::uint32_t stringId);
QString MessageStatement(const LanguageContext& context, std::uint32_t stringId);

// The text of a MessageStrings row in LanguageColumn. For any LanguageIndex but 3 (English) an
// empty text falls back to the row's ENGLISH_US text. No row, a NULL and a failed read give the
// empty text; a failed read drops the language database and is not reported. Of several rows with
// the number, the first is read. Each call issues one statement and keeps nothing.
QString GetMessageString(std::uint32_t stringId);
// The same for the context's language and database.
QString GetMessageString(const LanguageContext& context, std::uint32_t stringId);

} // namespace localisation
