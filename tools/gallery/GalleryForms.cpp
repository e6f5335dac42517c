/*
 * Keeps a fixed list of named form factories and serves lookups, translated creation and a CSV of
 * keys from it. Each call to an entry's Create builds a new, untranslated form that the caller
 * owns. Adding an entry puts the form into FormNames, the --form choices, the fit check and the
 * keys.
 */
#include "gallery/GalleryForms.h"

#include "gallery/GalleryForm.h"
#include "frame/MainForm.h"
#include "localisation/FormTranslator.h"
#include "localisation/KeysFile.h"
#include "localisation/Languages.h"
#include "platform/packs/wwFilterDlg.h"
#include "platform/packs/wwLocateDlg.h"

#include <QStringList>

using namespace vcl;
using namespace packs;
using namespace localisation;

namespace gallery {

const std::vector<NamedForm>& Forms() {
    // Built on the first call and kept, so pointers from FindForm stay valid; the order here is
    // the order of FormNames and KeysCsv.
    static const std::vector<NamedForm> forms = {
        {"frmMain", [] { return frame::TfrmMain::CreateDesigned(nullptr); }},
        {"wwLocateDlg", [] { return new TwwLocateDlg(nullptr); }},
        {"wwFilterDlg", [] { return new TwwFilterDlg(nullptr); }},
        {"frmGallery", [] { return new TfrmGallery(nullptr, false); }},
        {"frmGalleryChild", [] { return new TfrmGalleryChild(nullptr); }},
    };
    return forms;
}

QString FormNames() {
    QStringList names;
    for (const NamedForm& form : Forms())
        names << QLatin1String(form.Name);
    // For example "frmMain, wwLocateDlg, wwFilterDlg, frmGallery, frmGalleryChild".
    return names.join(QStringLiteral(", "));
}

const NamedForm* FindForm(const QString& name) {
    for (const NamedForm& form : Forms())
        if (name == QLatin1String(form.Name)) return &form;
    return nullptr;
}

std::unique_ptr<TForm> CreateTranslated(const NamedForm& named, const LanguageContext& context) {
    std::unique_ptr<TForm> form(named.Create());
    // The dialogs translate themselves; the other forms as the program does while creating them.
    if (!dynamic_cast<TwwDialogForm*>(form.get())) TranslateForm(context, form.get(), true);
    return form;
}

QByteArray KeysCsv() {
    QByteArray csv = KeysFileHeader();
    for (const NamedForm& named : Forms()) {
        if (QLatin1String(named.Name) == QLatin1String("frmGalleryChild")) continue;
        // Left untranslated so the keys carry the designer's texts; each form is deleted before
        // the next is built.
        const std::unique_ptr<TForm> form(named.Create());
        for (const FormKey& key : CollectFormKeys(form.get()))
            csv += KeysFileRecord(key.FormName, key.ControlName, key.PropertyName, key.ClassName, key.Text);
    }
    return csv;
}

} // namespace gallery
