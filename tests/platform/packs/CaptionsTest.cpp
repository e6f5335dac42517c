// What a caption shows, class by class. Most of the original controls draw their captions with
// '&' marking the accelerator: the next character is underlined and the '&' is not shown, "&&"
// shows one '&'. The table says for every class whether it does, and why; each row is checked on
// the pixels the control paints, so a class that shows the '&' or hides the underline fails.
#include "platform/packs/MiscControls.h"
#include "platform/packs/cxControls.h"
#include "platform/packs/dxBar.h"
#include "platform/packs/dxNavBar.h"
#include "platform/packs/dxRibbon.h"
#include "platform/packs/wwControls.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace vcl;
using namespace packs;

namespace {

// Puts a text where the class shows its caption, on a form of its own, and gives the widget that
// paints it.
using Show = std::function<QWidget*(TForm& form, const QString& text)>;

template <class Control> Show Captioned() {
    return [](TForm& form, const QString& text) -> QWidget* {
        auto* control = new Control(&form);
        control->SetCaption(text);
        return control->Widget();
    };
}

template <class Page, class Host> Show OnTab(void (Page::*join)(Host*)) {
    return [join](TForm& form, const QString& text) -> QWidget* {
        auto* host = new Host(&form);
        auto* page = new Page(&form);
        (page->*join)(host);
        page->SetCaption(text);
        return host->Widget();
    };
}

template <class Item> Show OnBar() {
    return [](TForm& form, const QString& text) -> QWidget* {
        auto* bar = new TdxBar(&form);
        auto* item = new Item(&form);
        item->SetCaption(text);
        bar->AddItem(item);
        return bar;
    };
}

// Dark pixels: the text and the accelerator's underline, not the frames and shapes around them.
QImage Ink(QWidget* widget) {
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage ink(picture.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 110) ink.setPixel(x, y, 1);
    return ink;
}

QRect Box(const QImage& ink, const QImage* except = nullptr) {
    QRect box;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.pixelIndex(x, y) && !(except && except->pixelIndex(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

struct Picture {
    QImage ink;
    QFont font;
};

Picture Paint(const Show& show, const QString& text) {
    TForm form(nullptr);
    form.Font()->SetSize(16); // big enough for the underline to be told from the glyphs
    form.resize(480, 320);
    QWidget* widget = show(form, text);
    widget->resize(420, 120); // the same room for every text, so that only the text differs
    form.show();
    return {Ink(widget), widget->font()};
}

struct Row {
    const char* className;
    Show show;
    QString caption;
    QString shown;  // the text a user reads
    int underlined; // index in shown, -1 for none
    const char* why;
};

TEST(CaptionsTest, EachClassShowsItsCaptionAsTheOriginalDrawsIt) {
    const QString name = QStringLiteral("&Name && age");
    const QString literal = QStringLiteral("&Name && age");
    const QString read = QStringLiteral("Name & age");
    const Row rows[] = {
        {"TLabel", Captioned<TLabel>(), name, read, 0, "the original label's ShowAccelChar is on"},
        {"TLabel", Captioned<TLabel>(), "Save && E&xit", "Save & Exit", 8,
         "an accelerator after a shown '&'"},
        {"TStaticText", Captioned<TStaticText>(), name, read, 0, "ShowAccelChar is on, as for the label"},
        {"TcxLabel", Captioned<TcxLabel>(), name, read, 0, "the pack's label shows accelerators by default"},
        {"TBrowseURL", Captioned<TBrowseURL>(), name, read, -1,
         "a label of the original, drawn as one; no underline to tell, a link is underlined throughout"},
        {"TPanel", Captioned<TPanel>(), name, read, 0,
         "the panel draws its caption without a no-prefix flag"},
        {"TDBText",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* data = new TDataSet(&form);
             auto* field = new TStringField(&form);
             field->SetFieldName("Name");
             field->SetDataSet(data);
             data->Open();
             data->AppendRecord({text});
             auto* source = new TDataSource(&form);
             source->SetDataSet(data);
             auto* value = new TDBText(&form);
             value->SetDataSource(source);
             value->SetDataField("Name");
             return value;
         },
         name, literal, -1, "it shows data: the original's ShowAccelChar is off"},
        {"TButton", Captioned<TButton>(), name, read, 0, "a button's text"},
        {"TBitBtn", Captioned<TBitBtn>(), name, read, 0, "a button's text"},
        {"TCheckBox", Captioned<TCheckBox>(), name, read, 0, "a button's text"},
        {"TRadioButton", Captioned<TRadioButton>(), name, read, 0, "a button's text"},
        {"TDBCheckBox", Captioned<TDBCheckBox>(), name, read, 0, "a button's text"},
        {"TwwCheckBox", Captioned<TwwCheckBox>(), name, read, 0, "a button's text"},
        {"TwwRadioButton", Captioned<TwwRadioButton>(), name, read, 0, "a button's text"},
        {"TcxButton", Captioned<TcxButton>(), name, read, 0, "a button's text"},
        {"TColorButton",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* button = new TColorButton(&form);
             button->SetColor(Qt::white); // a swatch that is no ink
             button->SetCaption(text);
             return button;
         },
         name, read, 0, "a button's text"},
        {"TSpeedButton", Captioned<TSpeedButton>(), name, read, 0, "drawn with prefixes, as buttons are"},
        {"TToolButton", Captioned<TToolButton>(), name, read, 0, "drawn with prefixes, as buttons are"},
        {"TGroupBox", Captioned<TGroupBox>(), name, read, 0, "the group's title moves to its controls"},
        {"TRadioGroup", Captioned<TRadioGroup>(), name, read, 0, "a group box's title"},
        {"TDBRadioGroup", Captioned<TDBRadioGroup>(), name, read, 0, "a group box's title"},
        {"TwwRadioGroup", Captioned<TwwRadioGroup>(), name, read, 0, "a group box's title"},
        {"TcxRadioGroup", Captioned<TcxRadioGroup>(), name, read, 0, "a group box's title"},
        {"TcxCheckGroup", Captioned<TcxCheckGroup>(), name, read, 0, "a group box's title"},
        {"TRadioGroup entry",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* group = new TRadioGroup(&form);
             group->Items()->Add(text);
             return group->Buttons(0);
         },
         name, read, 0, "each entry is a radio button"},
        {"TTabSheet", OnTab(&TTabSheet::SetPageControl), name, read, 0, "tab captions take accelerators"},
        {"TcxTabSheet", OnTab(&TcxTabSheet::SetPageControl), name, read, 0, "tab captions take accelerators"},
        {"TdxRibbonTab", OnTab(&TdxRibbonTab::SetRibbon), name, read, 0, "tab captions take accelerators"},
        {"TdxRibbonBackstageViewTabSheet", OnTab(&TdxRibbonBackstageViewTabSheet::SetBackstageView), name,
         read, 0, "tab captions take accelerators"},
        {"TMenuItem",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* menu = new TPopupMenu(&form);
             auto* item = new TMenuItem(&form);
             item->SetCaption(text);
             menu->Items()->Add(item);
             return menu->Menu();
         },
         name, read, 0, "menu entries are the accelerators' first home"},
        {"TdxBarButton", OnBar<TdxBarButton>(), name, read, -1,
         "a bar's own button shows its caption without the marker, underline included"},
        {"TdxBarLargeButton", OnBar<TdxBarLargeButton>(), name, read, 0, "a big button's text"},
        {"TdxBarSubItem", OnBar<TdxBarSubItem>(), name, read, 0, "a button's text, and a menu entry's"},
        {"TdxBarStatic", OnBar<TdxBarStatic>(), name, read, 0, "a label on a bar, drawn as the labels are"},
        {"TdxBarEdit", OnBar<TdxBarEdit>(), name, read, 0, "its caption's accelerator moves to the editor"},
        {"TdxNavBarGroup",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* bar = new TdxNavBar(&form);
             auto* group = new TdxNavBarGroup(&form);
             group->SetCaption(text);
             bar->AddGroup(group);
             return bar;
         },
         name, read, 0, "a group header is a button"},
        {"TdxNavBarItem",
         [](TForm& form, const QString& text) -> QWidget* {
             auto* bar = new TdxNavBar(&form);
             auto* group = new TdxNavBarGroup(&form);
             auto* item = new TdxNavBarItem(&form);
             item->SetCaption(text);
             bar->AddGroup(group);
             group->AddItem(item);
             return group;
         },
         name, read, -1, "a link shows its caption without the marker, as the bar's own buttons"},
    };
    // The same words without an '&': how wide the text is in whatever font the class draws with.
    const QString plain = QStringLiteral("Name and age");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        const Picture picture = Paint(row.show, row.caption);
        const Picture reference = Paint(row.show, plain);
        const QRect text = Box(picture.ink);
        const QRect referenceText = Box(reference.ink);
        ASSERT_FALSE(text.isEmpty());
        ASSERT_FALSE(referenceText.isEmpty());

        // The width of what is drawn against the width the expected text has, in proportion to
        // the plain words: an '&' too many or too few is off by far more than the tolerance.
        const QFontMetricsF metrics(picture.font);
        const double expected =
            metrics.tightBoundingRect(row.shown).width() / metrics.tightBoundingRect(plain).width();
        const double tolerance =
            0.5 * metrics.horizontalAdvance(QLatin1Char('&')) / metrics.tightBoundingRect(plain).width();
        EXPECT_NEAR(double(text.width()) / referenceText.width(), expected, tolerance);

        if (row.underlined < 0) continue;
        // Without the accelerator's '&' the same text is drawn, less the underline: what differs is
        // a thin line under the accelerator.
        QString unmarked = row.caption;
        for (qsizetype i = 0; i < unmarked.size(); ++i) {
            if (unmarked[i] != QLatin1Char('&')) continue;
            if (unmarked.mid(i + 1, 1) != QLatin1String("&")) {
                unmarked.remove(i, 1);
                break;
            }
            ++i;
        }
        const Picture without = Paint(row.show, unmarked);
        const QRect underline = Box(picture.ink, &without.ink);
        EXPECT_FALSE(underline.isEmpty()) << "no underline";
        EXPECT_EQ(Box(without.ink, &picture.ink), QRect()) << "more than an underline differs";
        EXPECT_LE(underline.height(), 3);
        EXPECT_GE(underline.top(), text.center().y()) << "the line is below the text's middle";
        // Where the accelerator lies along the drawn text.
        const double scale = text.width() / metrics.tightBoundingRect(row.shown).width();
        const double from =
            text.left() + scale * metrics.horizontalAdvance(row.shown.left(row.underlined)) - 3;
        const double to =
            text.left() + scale * metrics.horizontalAdvance(row.shown.left(row.underlined + 1)) + 3;
        EXPECT_GE(underline.left(), from);
        EXPECT_LE(underline.right(), to);
    }
}

// The caption reads back as written; only what is shown loses the marks.
TEST(CaptionsTest, CaptionsReadBackAsWritten) {
    TForm form(nullptr);
    const QString caption = QStringLiteral("&Name && age");
    auto* label = new TLabel(&form);
    auto* text = new TStaticText(&form);
    auto* cxLabel = new TcxLabel(&form);
    auto* link = new TBrowseURL(&form);
    auto* panel = new TPanel(&form);
    for (TControl* control : std::initializer_list<TControl*>{label, text, cxLabel, link, panel}) {
        SetStrProp(control, "Caption", caption);
        EXPECT_EQ(control->Caption(), caption) << control->ClassName().toStdString();
    }
    // As a button's, a label's own text is the caption; its accessible name is what it shows.
    EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(label->accessibleName(), "Name & age");
    EXPECT_EQ(StripHotkey("a&"), "a");

    // It is as wide as the text shown, not as the marks' characters would make it.
    label->setFont(QFont(label->font().family(), 20));
    label->adjustSize();
    const QFontMetrics metrics(label->font());
    EXPECT_LT(label->width(),
              metrics.horizontalAdvance("Name & age") + metrics.horizontalAdvance("&") / 2 + 2);
}

} // namespace
