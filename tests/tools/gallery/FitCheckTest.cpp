// The fit check on a small form: a text wider than its control is reported with the pixels it needs
// and has, a text that fits is not, and accelerator marks take no room.
#include "gallery/FitCheck.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>

using namespace vcl;
using namespace gallery;

namespace {

template <class T> T* Put(TForm& form, const QString& name, QRect bounds, const QString& caption) {
    auto* control = new T(&form);
    control->SetName(name);
    control->SetParent(&form);
    control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    control->SetCaption(caption);
    return control;
}

// A check box 200 px wide on form, with a text too wide for it.
TCheckBox* WideCheckBox(TForm& form, const QString& name) {
    form.SetName(QStringLiteral("frmFit"));
    form.resize(400, 100);
    return Put<TCheckBox>(form, name, {10, 10, 200, 40},
                          QStringLiteral("A text wider than two hundred pixels, in any font"));
}

std::vector<FitFinding> Of(const std::vector<FitFinding>& findings, const QString& component) {
    std::vector<FitFinding> found;
    for (const FitFinding& f : findings)
        if (f.Component == component) found.push_back(f);
    return found;
}

TEST(FitCheck, ReportsOnlyTheTextWiderThanItsControl) {
    TForm form(nullptr);
    form.SetName(QStringLiteral("frmFit"));
    form.resize(400, 200);
    Put<TButton>(form, QStringLiteral("btOk"), {10, 10, 100, 28}, QStringLiteral("OK"));
    Put<TLabel>(form, QStringLiteral("lbName"), {10, 44, 200, 20}, QStringLiteral("Name"));
    Put<TCheckBox>(form, QStringLiteral("cbLong"), {10, 70, 90, 22},
                   QStringLiteral("Remember this choice for every later session"));
    // Nothing shows of a hidden control or of one without width.
    Put<TButton>(form, QStringLiteral("btHidden"), {10, 100, 40, 28}, QStringLiteral("A caption far too long"))->hide();
    Put<TButton>(form, QStringLiteral("btNoRoom"), {60, 100, 0, 28}, QStringLiteral("A caption far too long"));

    const std::vector<FitFinding> findings = CheckFit(form, QStringLiteral("ENGLISH_US"));
    ASSERT_EQ(findings.size(), 1u) << FitFindingLine(findings.front()).toStdString();
    const FitFinding& cut = findings.front();
    EXPECT_EQ(cut.Form, QStringLiteral("frmFit"));
    EXPECT_EQ(cut.Component, QStringLiteral("cbLong"));
    EXPECT_EQ(cut.ClassName, QStringLiteral("TCheckBox"));
    EXPECT_EQ(cut.Place, QStringLiteral("text"));
    EXPECT_EQ(cut.Language, QStringLiteral("ENGLISH_US"));
    EXPECT_EQ(cut.Needed, form.fontMetrics().horizontalAdvance(cut.Text));
    EXPECT_GT(cut.Needed, cut.Available);
    // The box's indicator takes part of its width.
    EXPECT_GT(cut.Available, 0);
    EXPECT_LT(cut.Available, 90);
}

// A check box made exactly as wide as the caption shown needs: it fits, one pixel less and it is cut.
// The marks would be counted as characters if the check measured the caption as written.
TEST(FitCheck, AcceleratorMarksTakeNoRoom) {
    const std::pair<const char*, const char*> captions[] = {
        {"E&xit", "Exit"}, {"&Save && Close", "Save & Close"}, {"&&&&&&&&", "&&&&"}, {"&Quit\nno", "Quit"}};
    for (const auto& [caption, shown] : captions) {
        SCOPED_TRACE(caption);
        TForm form(nullptr);
        auto* box = WideCheckBox(form, QStringLiteral("cbCaption"));
        const std::vector<FitFinding> wide = CheckFit(form, QStringLiteral("ENGLISH_US"));
        ASSERT_EQ(wide.size(), 1u);
        const int needed = box->fontMetrics().horizontalAdvance(QLatin1String(shown));
        box->SetCaption(QString::fromUtf8(caption));
        box->setFixedWidth(200 + needed - wide.front().Available);
        EXPECT_TRUE(Of(CheckFit(form, QStringLiteral("ENGLISH_US")), QStringLiteral("cbCaption")).empty());
        box->setFixedWidth(box->width() - 1);
        const std::vector<FitFinding> cut = CheckFit(form, QStringLiteral("ENGLISH_US"));
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut.front().Needed, needed);
        EXPECT_EQ(cut.front().Available, needed - 1);
    }
}

// A check box's icon stands before its text with a gap of 4 px, as Qt draws it: a text 1 to 3 px
// narrower than the room less the icon is still cut, and one 4 px narrower just fits.
TEST(FitCheck, ACheckBoxIconTakesItsWidthAndTheGapAfterIt) {
    TForm form(nullptr);
    auto* box = WideCheckBox(form, QStringLiteral("cbIcon"));
    const std::vector<FitFinding> plain = CheckFit(form, QStringLiteral("ENGLISH_US"));
    ASSERT_EQ(plain.size(), 1u);
    const int room = plain.front().Available; // beside the indicator, at a width of 200
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    box->setIcon(QIcon(picture));
    box->setIconSize(QSize(16, 16));
    box->SetCaption(QStringLiteral("Exit"));
    const int needed = box->fontMetrics().horizontalAdvance(QStringLiteral("Exit"));
    for (int narrower = 1; narrower <= 4; ++narrower) {
        SCOPED_TRACE(narrower);
        box->setFixedWidth(200 + needed + narrower + 16 - room); // room less the icon: needed + narrower
        const std::vector<FitFinding> found =
            Of(CheckFit(form, QStringLiteral("ENGLISH_US")), QStringLiteral("cbIcon"));
        if (narrower == 4) {
            EXPECT_TRUE(found.empty());
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.front().Needed, needed);
            EXPECT_EQ(found.front().Available, needed + narrower - 4);
        }
    }
}

} // namespace
