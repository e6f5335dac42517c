/*
 * Routes the component model's form and notice requests to the language database, through the held
 * context when there is one, otherwise through the program's LanguageSettings read at each call.
 */
#include "localisation/LanguageLocaliser.h"

#include "localisation/FormTranslator.h"
#include "localisation/Messages.h"
#include "settings/Settings.h"

using namespace vcl;
using namespace settings;

namespace localisation {

void LanguageLocaliser::Translate(TForm& form) {
    if (context_)
        TranslateForm(*context_, &form, true);
    else
        TranslateForm(LanguageSettings.LanguageIndex, &form, true);
}

QString LanguageLocaliser::MessageText(std::uint32_t stringId) {
    return context_ ? GetMessageString(*context_, stringId) : GetMessageString(stringId);
}

} // namespace localisation
