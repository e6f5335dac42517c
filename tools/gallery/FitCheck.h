#pragma once

#include <QString>

#include <vector>

namespace vcl {
class TForm;
} // namespace vcl

namespace gallery {

// A text that is wider than the room its control gives it, in the control's own font.
struct FitFinding {
    QString Form;
    QString Component;
    QString ClassName;
    // Where on the component, named as VisibleTexts names it: text, caption, title, tab n, entry n,
    // column n.
    QString Place;
    QString Language;
    QString Text;
    int Needed = 0;
    int Available = 0;
};

// Every text of the form's components (and its MDI children's) that does not fit its control as the
// form is now: translated, in its fonts, at its sizes. The form is shown if it is not, and each page
// of its page controls brought to the front once, so that hidden pages are laid out too. Hidden
// controls and controls without room for anything are left out. language only labels the findings.
std::vector<FitFinding> CheckFit(vcl::TForm& form, const QString& language);

// One line of the text report: form, language, component, place, pixels and the text.
QString FitFindingLine(const FitFinding& finding);

} // namespace gallery
