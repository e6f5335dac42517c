#include "localisation/LanguageLocaliser.h"

#include "localisation/FormTranslator.h"
#include "localisation/Messages.h"
#include "settings/Settings.h"

void LanguageLocaliser::Translate(TForm& form) {
    TranslateForm(LanguageSettings.LanguageIndex, &form, true);
}

QString LanguageLocaliser::MessageText(std::uint32_t stringId) {
    return GetMessageString(stringId);
}
