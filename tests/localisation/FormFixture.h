// What tests of the form translator share: a language database held by a fake provider with the
// FormStrings rows a test lists, and a form as its designer left it.
#pragma once

#include "settings/Settings.h"
#include "localisation/FormTranslator.h"
#include "localisation/Languages.h"
#include "platform/vcl/Forms.h"
#include "support/FakeProvider.h"
#include "support/QtPrinters.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <vector>

using namespace localisation;

// The form the rows are written for, as its designer left it.
class TfrmTest : public vcl::TForm {
    Q_OBJECT
public:
    explicit TfrmTest(vcl::TComponent* owner, const QString& name = "frmTest") : vcl::TForm(owner) {
        SetName(name);
        SetCaption("Designer caption");
        SetHint("Designer hint");
        Font()->SetCharset(0);
        Font()->SetName("Arial");
        Font()->SetSize(12);
    }
};

// Claims the class name of a control, but is none: it has none of a control's properties.
class TStandIn : public QObject, public vcl::TComponent {
    Q_OBJECT
public:
    TStandIn(vcl::TComponent* owner, const QString& claimed)
        : QObject(nullptr), vcl::TComponent(this, owner), claimed_(claimed) {}
    QString ClassName() const override { return claimed_; }

private:
    QString claimed_;
};

using Text = std::optional<QString>; // nullopt is NULL

struct Row {
    QString Form, Control, Property;
    Text English, French;
};

template <class T> T* Named(T* component, const QString& name) {
    component->SetName(name);
    return component;
}

// A control with its designer's caption and hint.
template <class T> T* Control(vcl::TComponent* owner, const QString& name) {
    auto* control = Named(new T(owner), name);
    control->SetCaption("Designer " + name);
    control->SetHint("Designer hint of " + name);
    return control;
}

class FormTranslatorTest : public ::testing::Test {
protected:
    FormTranslatorTest() {
        settings::AppSettings.ProviderName = database.Name();
        settings::LanguageSettings.LanguageColumn = "FRENCH";
    }

    // The FormStrings table holds these rows and no others.
    void WriteFormStrings(const std::vector<Row>& rows) {
        using enum ado::DataType;
        testsupport::FakeTable table{"FormStrings",
                                     {{"FormName", Text},
                                      {"ControlName", Text},
                                      {"PropertyName", Text},
                                      {"ENGLISH_US", LongText},
                                      {"FRENCH", LongText}},
                                     {}};
        for (const Row& r : rows)
            table.Rows.push_back({r.Form, r.Control, r.Property, r.English, r.French});
        database.Add(std::move(table));
    }

    testsupport::SettingsFixture settings{"orvane-forms"};
    testsupport::FakeProvider database;
};
