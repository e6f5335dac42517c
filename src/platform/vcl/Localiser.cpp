/*
 * Keeps one localiser pointer for the whole process, which it does not own, and passes form
 * translation and notice texts through it; with none installed, a form is left unchanged and a
 * notice's text is empty.
 */
#include "platform/vcl/Localiser.h"

namespace vcl {

namespace {

TLocaliser* installed = nullptr;

} // namespace

TLocaliser* InstallLocaliser(TLocaliser* localiser) {
    TLocaliser* previous = installed;
    installed = localiser;
    return previous;
}

TLocaliser* Localiser() {
    return installed;
}

void LocaliseForm(TForm& form) {
    if (installed) installed->Translate(form);
}

QString LocalisedMessage(std::uint32_t stringId) {
    return installed ? installed->MessageText(stringId) : QString();
}

} // namespace vcl
