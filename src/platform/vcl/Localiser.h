#pragma once

#include <QString>

#include <cstdint>

namespace vcl {

class TForm;

// What gives forms and notices the user's language. The component model reads no language
// database itself: the program installs a localiser at start-up, before its first form exists, and
// forms that translate themselves (the grid pack's dialogs) ask the installed one.
class TLocaliser {
public:
    virtual ~TLocaliser() = default;

    // Gives a form its texts once its components exist.
    virtual void Translate(TForm& form) = 0;
    // The text of a notice by its number.
    virtual QString MessageText(std::uint32_t stringId) = 0;
};

// Installs localiser (null: none) and returns the one it replaces, so that whoever installs one for
// a while can put the previous one back. The localiser must outlive its installation.
TLocaliser* InstallLocaliser(TLocaliser* localiser);
TLocaliser* Localiser();

// Through the installed localiser. With none, a form keeps its designer's texts and a notice's text
// is empty, as when the language database cannot be read: a box still tells the user something
// happened, and nothing in between needs to ask whether a localiser is there.
void LocaliseForm(TForm& form);
QString LocalisedMessage(std::uint32_t stringId);

} // namespace vcl
