// orvane-langdb checks accelerators from the keys file alone, so it keeps its own short list of the
// classes that draw a caption as written. This holds that list to what the components say of
// themselves: for every caption key of every form, langdb counts its '&' as an accelerator exactly
// where the component draws one.
#include "gallery/GalleryForms.h"

#include "langdb/Keys.h"
#include "localisation/FormTranslator.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>
#include <memory>

using namespace vcl;

namespace {

TEST(AcceleratorRule, LangdbCountsAnAcceleratorWhereTheComponentDrawsOne) {
    int compared = 0;
    for (const gallery::NamedForm& named : gallery::Forms()) {
        const std::unique_ptr<TForm> form(named.Create());
        // The components by form and name, the MDI children's under their own form.
        QHash<QString, TComponent*> components;
        std::function<void(TComponent*, const QString&)> collect = [&](TComponent* c, const QString& formName) {
            components.insert(formName + u'/' + c->Name(), c);
            for (int i = 0; i < c->ComponentCount(); ++i)
                collect(c->Components(i), formName);
        };
        collect(form.get(), form->Name());
        for (int i = 0; i < form->MDIChildCount(); ++i)
            collect(form->MDIChildren(i), form->MDIChildren(i)->Name());

        for (const localisation::FormKey& key : localisation::CollectFormKeys(form.get())) {
            if (key.PropertyName != QLatin1String("Caption") || key.Text.isEmpty()) continue;
            TComponent* component = components.value(key.FormName + u'/' + key.ControlName);
            if (!component || component == form.get()) continue;
            QList<DisplayedText> texts;
            component->DescribeTexts(texts);
            for (const DisplayedText& shown : texts) {
                // Only a text that is measured says how its '&' is drawn.
                if (shown.Room == DisplayedText::NoRoom || shown.Text != key.Text) continue;
                const bool drawn = shown.Ampersands == DisplayedText::Ampersand::Accelerator;
                EXPECT_EQ(langdb::TakesAccelerators(key.FormName, key.ControlName, key.PropertyName, key.ClassName),
                          drawn)
                    << key.ClassName.toStdString() << " " << key.FormName.toStdString() << "."
                    << key.ControlName.toStdString() << " " << shown.Place.toStdString();
                ++compared;
                break;
            }
        }
    }
    // Labels, buttons, check boxes, groups, panels and the data-aware text among them.
    EXPECT_GT(compared, 20);
}

} // namespace
