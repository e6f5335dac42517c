#pragma once

// The forms the gallery lists and shows: every form of the project, by its form name.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vcl {
class TForm;
} // namespace vcl
namespace localisation {
struct LanguageContext;
}

namespace gallery {

// A form as designed: nothing translated.
struct NamedForm {
    const char* Name;
    std::function<vcl::TForm*()> Create;
};

const std::vector<NamedForm>& Forms();
// The form names, separated by ", ".
QString FormNames();
// The form of that name, or nullptr.
const NamedForm* FindForm(const QString& name);

// A form of the list as --form shows it: translated as the program translates it.
// The dialogs translate themselves through the installed localiser, which is to have the context.
std::unique_ptr<vcl::TForm> CreateTranslated(const NamedForm& named, const localisation::LanguageContext& context);

// The keys of every form as the language sources write their rows: UTF-8, LF line ends. The
// gallery's MDI child comes with the gallery, whose translation reaches it.
QByteArray KeysCsv();

} // namespace gallery
