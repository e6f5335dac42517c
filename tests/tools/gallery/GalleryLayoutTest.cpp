// The gallery as a translator sees it, translated from the sample language database into each of its
// languages: no control covers another, and the report's objects each have a place of their own.
#include "gallery/GalleryForm.h"

#include "localisation/LanguageLocaliser.h"
#include "localisation/Languages.h"
#include "platform/packs/frxClass.h"
#include "platform/packs/wwFilterDlg.h"
#include "platform/packs/wwLocateDlg.h"
#include "settings/Settings.h"
#include "support/SettingsFixture.h"

#include "base/ScopedInstall.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <map>
#include <set>
#include <vector>

using namespace vcl;
using namespace settings;
using namespace packs;
using namespace localisation;
using namespace gallery;

namespace {

struct Language {
    const char* Column;
    int Index;
};

void PrintTo(const Language& language, std::ostream* out) {
    *out << language.Column;
}

class GalleryTest : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        // The sample database the program ships, not a folder of the test's own.
        AppSettings.AppFolder = QStringLiteral(ORVANE_SAMPLE_LANGUAGE_FOLDER);
        AppSettings.ProviderName = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
        LanguageSettings.LanguageColumn = QLatin1String(GetParam().Column);
        LanguageSettings.LanguageIndex = GetParam().Index;
    }

    testsupport::SettingsFixture settings{"orvane-gallery"};
    LanguageLocaliser localiser;
    // As the gallery installs it: the grid pack's dialogs ask it for their texts.
    const ScopedInstall<TLocaliser*> installed{InstallLocaliser, &localiser};
};

TComponent* Owned(const TComponent& owner, const QString& name) {
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (owner.Components(i)->Name() == name) return owner.Components(i);
    return nullptr;
}

QString Placed(const TControl& control) {
    const QRect r = control.Widget()->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(control.Name())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Adds each pair of controls that the form owns which lie on one parent, are both shown there, and
// cover each other.
void AddOverlaps(const TComponent& form, std::set<std::string>& found) {
    std::map<QWidget*, std::vector<TControl*>> byParent;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(form.Components(i));
            control && control->Widget()->parentWidget())
            byParent[control->Widget()->parentWidget()].push_back(control);
    for (const auto& [parent, controls] : byParent)
        for (std::size_t a = 0; a < controls.size(); ++a)
            for (std::size_t b = a + 1; b < controls.size(); ++b) {
                const QWidget* first = controls[a]->Widget();
                const QWidget* second = controls[b]->Widget();
                if (first->isVisibleTo(parent) && second->isVisibleTo(parent) &&
                    first->geometry().intersects(second->geometry()))
                    found.insert((Placed(*controls[a]) + " / " + Placed(*controls[b])).toStdString());
            }
}

TEST_P(GalleryTest, NoControlCoversAnother) {
    std::set<std::string> overlaps;
    TfrmGallery gallery(nullptr);
    ASSERT_NE(gallery.windowTitle(), "Orvane Gallery") << "the gallery was not translated";
    gallery.show();
    for (int page = 0; page < 3; ++page) {
        gallery.ShowPage(page);
        QApplication::processEvents();
        AddOverlaps(gallery, overlaps);
    }
    for (int i = 0; i < gallery.MDIChildCount(); ++i)
        AddOverlaps(*gallery.MDIChildren(i), overlaps);
    // The grid pack's dialogs that the data page opens.
    TwwLocateDlg locate(nullptr);
    TwwFilterDlg filter(nullptr);
    if (GetParam().Index != 3) {
        ASSERT_NE(locate.windowTitle(), "Locate Field Value") << "the dialogs were not translated";
    }
    for (TForm* dialog : std::initializer_list<TForm*>{&locate, &filter}) {
        dialog->show();
        QApplication::processEvents();
        AddOverlaps(*dialog, overlaps);
    }
    EXPECT_EQ(overlaps, std::set<std::string>{});
}

// Each object of the report lies in a place of its own on the preview's page, and each memo's
// place is large enough for its whole text.
TEST_P(GalleryTest, ReportObjectsLieApartOnThePage) {
    TfrmGallery gallery(nullptr);
    auto* report = dynamic_cast<TfrxReport*>(Owned(gallery, QStringLiteral("rptSummary")));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->ComponentCount(), 3);
    report->ShowReport();
    ASSERT_NE(report->PreviewWindow(), nullptr);
    const QList<QLabel*> shown = report->PreviewWindow()->findChildren<QLabel*>();
    ASSERT_EQ(shown.size(), 3);
    for (qsizetype a = 0; a < shown.size(); ++a)
        for (qsizetype b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                << shown[a]->objectName().toStdString() << " covers " << shown[b]->objectName().toStdString();
    for (const char* memo : {"mvTitle", "mvBody"}) {
        const auto* label = report->PreviewWindow()->findChild<QLabel*>(QLatin1String(memo));
        ASSERT_NE(label, nullptr) << memo;
        EXPECT_FALSE(label->text().isEmpty()) << memo;
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << memo << ": " << label->text().toStdString();
    }
    report->PreviewWindow()->close();
}

INSTANTIATE_TEST_SUITE_P(SampleLanguages, GalleryTest,
                         ::testing::Values(Language{"ENGLISH_US", 3}, Language{"CHINESE_SIMPLIFIED", 1},
                                           Language{"CHINESE_TRADITIONAL", 2}, Language{"FRENCH", 4},
                                           Language{"GERMAN", 5}, Language{"HEBREW", 6},
                                           Language{"RUSSIAN", 7}),
                         [](const ::testing::TestParamInfo<Language>& test) {
                             return std::string(test.param.Column);
                         });

} // namespace
