#pragma once

#include "platform/vcl/Localiser.h"

// The component model's localiser over the language database: forms through TranslateForm with
// the user's language and fonts, notices through GetMessageString. Both read LanguageSettings at
// each call, so a language chosen after installation counts.
class LanguageLocaliser : public TLocaliser {
public:
    void Translate(TForm& form) override;
    QString MessageText(std::uint32_t stringId) override;
};
