// A class that describes its texts once is seen by the gallery's listing and by the fit check alike,
// with its own place names, room and ampersand rule; nothing in the tools names the class.
#include "gallery/FitCheck.h"
#include "gallery/GalleryForm.h"

#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vcl;
using namespace gallery;

namespace {

// A zone's lamp: a round light with the zone's name painted to its right, an '&' as written (zone
// names are not commands). The name has the room right of the lamp; the state shows only as colour.
class TZoneLamp : public QWidget, public TControl {
public:
    static constexpr int Lamp = 16;

    explicit TZoneLamp(TComponent* owner) : QWidget(nullptr), TControl(this, owner) {}

    QString ClassName() const override { return QStringLiteral("TZoneLamp"); }

    void SetCaption(const QString& caption) override {
        TControl::SetCaption(caption);
        update();
    }
    void DescribeTexts(QList<DisplayedText>& texts) const override {
        TComponent::DescribeTexts(texts);
        DescribePaintedCaption(this, Caption(), texts);
        DisplayedText& name = texts.back();
        name.Place = QStringLiteral("zone");
        name.Room = width() - Lamp - 4;
        name.Ampersands = DisplayedText::Ampersand::AsWritten;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawEllipse(0, 0, Lamp, Lamp);
        painter.drawText(rect().adjusted(Lamp + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Caption());
    }
};

TZoneLamp* Lamp(TForm& form, const QString& name, int width, const QString& zone) {
    auto* lamp = new TZoneLamp(&form);
    lamp->SetName(name);
    lamp->SetParent(&form);
    lamp->SetBounds(10, 10 + 30 * form.ComponentCount(), width, 20);
    lamp->SetCaption(zone);
    lamp->SetHint(QStringLiteral("Armed since 08:15"));
    return lamp;
}

TEST(DescribedTexts, ANewClassIsListedAndMeasuredAsItDescribesItself) {
    TForm form(nullptr);
    form.SetName(QStringLiteral("frmZones"));
    form.resize(400, 200);
    const QString longName = QStringLiteral("Loading bay & rear gate, north side");
    Lamp(form, QStringLiteral("lpEntrance"), 200, QStringLiteral("Entrance"));
    Lamp(form, QStringLiteral("lpBay"), 120, longName);

    const QStringList listed = VisibleTexts(form);
    for (const char* line : {"TZoneLamp lpEntrance zone: Entrance", "TZoneLamp lpEntrance tooltip: Armed since 08:15",
                             "TZoneLamp lpBay zone: Loading bay & rear gate, north side"})
        EXPECT_TRUE(listed.contains(QLatin1String(line))) << line << "\n" << listed.join(u'\n').toStdString();

    const std::vector<FitFinding> findings = CheckFit(form, QStringLiteral("ENGLISH_US"));
    ASSERT_EQ(findings.size(), 1u);
    const FitFinding& cut = findings.front();
    EXPECT_EQ(cut.Component, QStringLiteral("lpBay"));
    EXPECT_EQ(cut.ClassName, QStringLiteral("TZoneLamp"));
    EXPECT_EQ(cut.Place, QStringLiteral("zone"));
    EXPECT_EQ(cut.Available, 120 - TZoneLamp::Lamp - 4);
    // Written as it is: the '&' takes its room.
    EXPECT_EQ(cut.Needed, form.fontMetrics().horizontalAdvance(longName));
}

} // namespace
