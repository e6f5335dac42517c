// A localiser from a table, installed while it lives: forms get the texts listed for them, notices
// the texts listed by number (the empty text for any other). It records what it was asked, so that
// a test sees when a form asks for its texts and which notices it looks up.
#pragma once

#include "platform/vcl/Components.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Localiser.h"
#include "base/ScopedInstall.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace testsupport {

// One text for a property of a form's component (Component is the form's own name for the form
// itself). "ItemsN" sets line N, from 0, of the component's published list Items; any other name
// is a published text property such as Caption or Hint.
struct FormText {
    QString Form, Component, Property, Text;
};

class FakeLocaliser : public vcl::TLocaliser {
public:
    FakeLocaliser(std::vector<FormText> formTexts, std::map<std::uint32_t, QString> notices)
        : formTexts_(std::move(formTexts)), notices_(std::move(notices)) {}
    FakeLocaliser(const FakeLocaliser&) = delete;
    FakeLocaliser& operator=(const FakeLocaliser&) = delete;

    void Translate(vcl::TForm& form) override {
        translatedForms.push_back(form.Name());
        for (const FormText& t : formTexts_) {
            if (t.Form != form.Name()) continue;
            if (vcl::TComponent* component = Find(form, t.Component)) Set(*component, t.Property, t.Text);
        }
    }
    QString MessageText(std::uint32_t stringId) override {
        askedNotices.push_back(stringId);
        const auto found = notices_.find(stringId);
        return found != notices_.end() ? found->second : QString();
    }

    std::vector<QString> translatedForms;    // by name, in the order asked
    std::vector<std::uint32_t> askedNotices; // in the order asked

private:
    static vcl::TComponent* Find(vcl::TForm& form, const QString& name) {
        if (name == form.Name()) return &form;
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (form.Components(i)->Name() == name) return form.Components(i);
        return nullptr;
    }
    static void Set(vcl::TComponent& component, const QString& property, const QString& text) {
        bool numbered = false;
        const int line = property.startsWith(QStringLiteral("Items")) ? property.mid(5).toInt(&numbered) : -1;
        if (numbered)
            vcl::GetStringsProp(&component, QStringLiteral("Items"))->SetStrings(line, text);
        else
            vcl::SetStrProp(&component, property, text);
    }

    std::vector<FormText> formTexts_;
    std::map<std::uint32_t, QString> notices_;
    const ScopedInstall<vcl::TLocaliser*> installed_{vcl::InstallLocaliser, this};
};

} // namespace testsupport
