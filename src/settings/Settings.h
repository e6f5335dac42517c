#pragma once

#include "settings/WellKnownNames.h"

#include <QString>

#include <cstdint>

namespace settings {

// Process-wide settings, written once during start-up and only read afterwards.
struct AppSettingsRecord {
    QString AppFolder;    // folder of the running executable, ending with '/'
    QString AppTitle;     // caption of the program's own notices
    QString ProductCode;  // names the header picture
    QString ProviderName; // the database provider the language database is opened with
};

inline AppSettingsRecord AppSettings;

// The user-interface language and the fonts of translated windows. Only LanguageIndex changes, and
// only during start-up.
struct LanguageSettingsRecord {
    std::int32_t LanguageIndex = EnglishLanguageIndex;
    QString LanguageColumn = QString::fromLatin1(EnglishColumn);
    std::uint8_t FontCharset = 1;
    QString FontName = QString::fromLatin1(DesignFontName);
    std::int32_t FontSize = DesignFontSize;
};

inline LanguageSettingsRecord LanguageSettings;

} // namespace settings
