// The component packs' classes as the form translator meets them: each with the exact class name,
// publishing the texts its kind has (and not those it lacks), and showing a caption, hint or list
// written by name where the user sees it.
#include "platform/packs/DBGridEh.h"
#include "platform/packs/MiscControls.h"
#include "platform/packs/cxControls.h"
#include "platform/packs/dxBar.h"
#include "platform/packs/dxDocking.h"
#include "platform/packs/dxNavBar.h"
#include "platform/packs/dxRibbon.h"
#include "platform/packs/frxClass.h"
#include "platform/packs/wwControls.h"
#include "platform/packs/wwDialogs.h"
#include "platform/vcl/Forms.h"
#include "support/QtPrinters.h"
#include "support/TooltipShown.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>

#include <functional>
#include <memory>

using namespace vcl;
using namespace packs;

namespace {

// The text a widget shows as its own: a button's or label's text, a group's title.
QString TextOf(const QWidget* widget) {
    // Tries a button's text, then a label's, then a group box's title, then a descendant QLabel
    // named "caption"; the first that matches wins. A widget with none of these gives a
    // placeholder naming its Qt class, so a failed comparison shows which widget had no text.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* caption = widget->findChild<QLabel*>(QStringLiteral("caption"))) return caption->text();
    return QStringLiteral("<no text on %1>").arg(QLatin1String(widget->metaObject()->className()));
}

// What a look function finds where the user sees a component: the caption it shows and the hint as
// its tooltip. Both are compared with texts such as "Caption of TcxLabel".
struct OnScreen {
    QString caption;
    QString hint;
};

TEST(PackClassesTest, ClassNamesPublishedTextsAndWhatTheUserSees) {
    // The components made here are shared hosts: the make functions of the cases below add their
    // items to them. So the bar, the nav bar's group, the ribbon, the backstage view, the gallery
    // and the page control collect items one case after another.
    TForm form(nullptr);
    auto* bar = new TdxBar(&form);
    auto* nav = new TdxNavBar(&form);
    auto* group = new TdxNavBarGroup(&form);
    // The group joins the nav bar before any case runs, so the TdxNavBarItem case has a group to
    // add its item to.
    nav->AddGroup(group);
    auto* ribbon = new TdxRibbon(&form);
    auto* backstage = new TdxRibbonBackstageView(&form);
    auto* backstageSheet = new TdxRibbonBackstageViewTabSheet(&form);
    backstageSheet->SetBackstageView(backstage);
    // The gallery lives on a backstage sheet, and gallery items are looked up through it.
    auto* gallery = new TdxRibbonBackstageViewGalleryControl(backstageSheet);
    auto* pages = new TcxPageControl(&form);
    auto* report = new TfrxReport(&form);

    using Make = std::function<TComponent*()>;
    using Look = std::function<OnScreen(TComponent*)>;
    // A widget's own text and tooltip.
    const Look widget = [](TComponent* c) {
        // Object() is taken to be the component's QWidget; its text is read through TextOf.
        auto* w = static_cast<QWidget*>(c->Object());
        return OnScreen{TextOf(w), w->toolTip()};
    };
    // An item's view on the bar.
    const Look onBar = [bar](TComponent* c) {
        // A bar item's Object() is its QAction, and the bar gives the widget that shows it. An
        // item not on the bar gives null, and a placeholder caption that fails the comparison
        // readably.
        QWidget* view = bar->widgetForAction(static_cast<QAction*>(c->Object()));
        if (!view) return OnScreen{"<not on the bar>", {}};
        return OnScreen{TextOf(view), view->toolTip()};
    };
    // Adds the item to the shared bar before handing it back, so that onBar finds a widget for its
    // action.
    const auto barItem = [bar](TdxBarItem* item) {
        bar->AddItem(item);
        return item;
    };
    // A page's tab.
    const auto tabOf = [](QTabWidget* host) {
        // The returned look is bound to one host. A page that is not in it gets index -1, and its
        // tab text cannot match the expected caption.
        return [host](TComponent* c) {
            const int index = host->indexOf(static_cast<QWidget*>(c->Object()));
            return OnScreen{host->tabText(index), host->tabToolTip(index)};
        };
    };
    // An empty function: the cases that use it stop after the published checks (see the check on
    // c.look in the loop).
    const Look none;

    // CH is short for caption and hint. texts is every text checked: a list of what is absent for
    // non-visual components, and what is published for TwwRadioGroup.
    const QStringList CH = {"Caption", "Hint"};
    const QStringList texts = {"Caption", "Hint", "Items"};
    // Each published name is set and read back, each absent name must not be published, and look,
    // when set, finds what is shown.
    struct Case {
        const char* className;
        Make make;
        QStringList published;
        QStringList absent;
        Look look;
    };
    const Case cases[] = {
        {"TdxBarManager", [&] { return new TdxBarManager(&form); }, {}, texts, none},
        {"TdxBar",
         [&] { return new TdxBar(&form); },
         {"Caption"},
         {"Hint", "Items"},
         [](TComponent* c) {
             auto* b = static_cast<TdxBar*>(c);
             // Lets the bar lay out its title before the label is looked up, so that isVisibleTo
             // reflects the layout.
             QApplication::processEvents(); // the bar lays out its title
             // The empty name matches any object name: the bar's first direct QLabel child is
             // taken as its title.
             auto* title = b->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
             // The title shows at the bar's start and is the bar's window title.
             const bool shown = title && title->isVisibleTo(b) && title->text() == b->windowTitle();
             // A missing, hidden or mismatched title gives an empty caption, which fails the
             // comparison.
             return OnScreen{shown ? title->text() : QString(), {}};
         }},
        {"TdxBarButton", [&] { return barItem(new TdxBarButton(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarLargeButton", [&] { return barItem(new TdxBarLargeButton(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarSubItem", [&] { return barItem(new TdxBarSubItem(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarStatic", [&] { return barItem(new TdxBarStatic(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarEdit", [&] { return barItem(new TdxBarEdit(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarDateCombo", [&] { return barItem(new TdxBarDateCombo(&form)); }, CH, {"Items"}, onBar},
        {"TdxBarSpinEdit", [&] { return barItem(new TdxBarSpinEdit(&form)); }, CH, {"Items"}, onBar},
        {"TcxBarEditItem", [&] { return barItem(new TcxBarEditItem(&form)); }, CH, {"Items"}, onBar},
        {"TdxDockingManager", [&] { return new TdxDockingManager(&form); }, {}, texts, none},
        {"TdxDockPanel",
         [&] { return new TdxDockPanel(&form); },
         CH,
         {"Items"},
         [](TComponent* c) {
             auto* panel = static_cast<QWidget*>(c->Object());
             // The dock panel's caption is read from the first QLabel found among its descendants.
             return OnScreen{panel->findChild<QLabel*>()->text(), panel->toolTip()};
         }},
        {"TdxNavBar", [&] { return new TdxNavBar(&form); }, {}, {"Caption", "Items"}, none},
        {"TdxNavBarGroup",
         [&] {
             auto* g = new TdxNavBarGroup(&form);
             // Added to the nav bar so that indexOf finds it and itemText gives its header.
             nav->AddGroup(g);
             return g;
         },
         CH,
         {"Items"},
         [nav](TComponent* c) {
             const int index = nav->indexOf(static_cast<QWidget*>(c->Object()));
             return OnScreen{nav->itemText(index), nav->itemToolTip(index)};
         }},
        {"TdxNavBarItem",
         [&] {
             auto* item = new TdxNavBarItem(&form);
             // Goes into the shared group, whose link buttons the look then searches.
             group->AddItem(item);
             return item;
         },
         CH,
         {"Items"},
         [group](TComponent* c) {
             // An item shows as a button in the group that carries the item's QAction; the first
             // such button is taken.
             for (auto* link : group->findChildren<QAbstractButton*>()) {
                 if (link->actions().contains(static_cast<QAction*>(c->Object())))
                     return OnScreen{link->text(), link->toolTip()};
             }
             return OnScreen{"<no link>", {}};
         }},
        {"TdxRibbon", [&] { return new TdxRibbon(&form); }, {}, texts, none},
        {"TdxRibbonTab",
         [&] {
             auto* tab = new TdxRibbonTab(&form);
             // Puts the tab into the ribbon, whose tabs tabOf(ribbon) reads.
             tab->SetRibbon(ribbon);
             return tab;
         },
         {"Caption"},
         {"Hint", "Items"},
         tabOf(ribbon)},
        {"TdxRibbonBackstageView", [&] { return new TdxRibbonBackstageView(&form); }, {}, texts, none},
        {"TdxRibbonBackstageViewTabSheet",
         [&] {
             auto* sheet = new TdxRibbonBackstageViewTabSheet(&form);
             sheet->SetBackstageView(backstage);
             return sheet;
         },
         CH,
         {"Items"},
         tabOf(backstage)},
        {"TdxRibbonBackstageViewGalleryItem",
         [&] {
             auto* item = new TdxRibbonBackstageViewGalleryItem(&form);
             gallery->AddItem(item);
             return item;
         },
         CH,
         {"Items"},
         [gallery](TComponent* c) {
             // EntryOf gives null for an item the gallery does not show; that case gets a
             // placeholder caption.
             QListWidgetItem* entry = gallery->EntryOf(static_cast<TdxRibbonBackstageViewGalleryItem*>(c));
             return entry ? OnScreen{entry->text(), entry->toolTip()} : OnScreen{"<no entry>", {}};
         }},
        {"TcxLabel", [&] { return new TcxLabel(&form); }, CH, {"Items"}, widget},
        {"TcxButton", [&] { return new TcxButton(&form); }, CH, {"Items"}, widget},
        {"TcxPageControl", [&] { return new TcxPageControl(&form); }, {"Hint"}, {"Caption", "Items"}, none},
        {"TcxTabSheet",
         [&] {
             auto* sheet = new TcxTabSheet(&form);
             sheet->SetPageControl(pages);
             return sheet;
         },
         CH,
         {"Items"},
         tabOf(pages)},
        {"TcxRadioGroup", [&] { return new TcxRadioGroup(&form); }, CH, {"Items"}, widget},
        {"TcxCheckGroup", [&] { return new TcxCheckGroup(&form); }, CH, {"Items"}, widget},
        {"TcxCheckComboBox",
         [&] { return new TcxCheckComboBox(&form); },
         {"Hint"},
         {"Caption", "Items"},
         none},
        {"TDBGridEh", [&] { return new TDBGridEh(&form); }, {}, {"Caption", "Items"}, none},
        {"TDBComboBoxEh", [&] { return new TDBComboBoxEh(&form); }, {"Hint", "Items"}, {"Caption"}, none},
        {"TwwCheckBox", [&] { return new TwwCheckBox(&form); }, CH, {"Items"}, widget},
        {"TwwRadioButton", [&] { return new TwwRadioButton(&form); }, CH, {"Items"}, widget},
        {"TwwRadioGroup", [&] { return new TwwRadioGroup(&form); }, texts, {}, widget},
        {"TwwFilterDialog", [&] { return new TwwFilterDialog(&form); }, {"Caption"}, {"Hint", "Items"}, none},
        {"TwwLocateDialog", [&] { return new TwwLocateDialog(&form); }, {"Caption"}, {"Hint", "Items"}, none},
        {"TfrxReport", [&] { return new TfrxReport(&form); }, {}, texts, none},
        {"TfrxMemoView", [&] { return new TfrxMemoView(report); }, {}, texts, none},
        {"TfrxPictureView", [&] { return new TfrxPictureView(report); }, {}, texts, none},
        {"THintMemo", [&] { return new THintMemo(&form); }, {"Hint", "Lines", "TextHint"}, {"Caption"}, none},
        {"TBrowseURL", [&] { return new TBrowseURL(&form); }, {"Caption", "Hint", "URL"}, {"Items"}, widget},
        {"TColorButton", [&] { return new TColorButton(&form); }, CH, {"Items"}, widget},
    };

    // The form is shown before any look runs, because the TdxBar look checks that its title is
    // visible.
    form.show();
    // The same two-entry list is given to every Items or Lines property. Text() writes each entry
    // followed by a newline.
    TStringList entries;
    entries.Add("first");
    entries.Add("second");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TComponent* component = c.make();
        EXPECT_EQ(component->ClassName(), c.className);
        for (const QString& name : c.published) {
            // The value names both the property and the class, for example "Hint of TdxBarButton",
            // so that a text landing on the wrong component is caught.
            const QString value = name + " of " + c.className;
            // List properties are set from entries and read back as text. Every other name is set
            // as a string and read back through the Qt property of the component's object.
            if (name == "Items" || name == "Lines") {
                SetStringsProp(component, name, &entries);
                EXPECT_EQ(GetStringsProp(component, name)->Text(), "first\nsecond\n");
            } else {
                SetStrProp(component, name, value);
                EXPECT_EQ(component->Object()->property(name.toLatin1()).toString(), value)
                    << name.toStdString();
            }
        }
        // Each absent name must not be published at all, not just left empty.
        for (const QString& name : c.absent)
            EXPECT_FALSE(IsPublishedProp(component, name)) << name.toStdString();
        if (!c.look) continue;
        const OnScreen shown = c.look(component);
        // Each case that has a look also publishes Caption, so the caption set above must be what
        // the user sees.
        EXPECT_EQ(shown.caption, QString("Caption of ") + c.className);
        // The hint is checked only where it is published.
        if (c.published.contains("Hint")) {
            EXPECT_EQ(testsupport::TooltipShown(shown.hint), QString("Hint of ") + c.className);
            // A hint that looks like mark-up shows as written, and only its short part.
            const QString marked = QString("Type the <Code> of <b>%1</b>").arg(c.className);
            // The part after '|' is the long hint. The property keeps the whole string, but the
            // tooltip may show only the part before '|', with the angle brackets as written rather
            // than as mark-up.
            SetStrProp(component, "Hint", marked + "|the long hint, for a status line");
            EXPECT_EQ(component->Object()->property("Hint").toString(),
                      marked + "|the long hint, for a status line");
            // The look runs again, so the tooltip must follow the changed hint.
            EXPECT_EQ(testsupport::TooltipShown(c.look(component).hint), marked);
        }
    }
}

// Published lists show their entries in the widget, and a copy keeps the objects attached.
TEST(PackClassesTest, PublishedListsShowTheirEntries) {
    TForm form(nullptr);
    auto* group = new TwwRadioGroup(&form);
    auto* combo = new TDBComboBoxEh(&form);
    // Both lists start with an entry of their own, so that the assignment must replace the old
    // entry rather than add to it.
    group->Items()->SetText("old\n");
    combo->Items()->SetText("old\n");
    // A QObject attached to the first entry; after the copy, both components must hold the same
    // pointer.
    QObject tag;
    TStringList translated;
    translated.AddObject("Rot", &tag);
    translated.Add("Grün");
    SetStringsProp(group, "Items", &translated);
    SetStringsProp(combo, "Items", &translated);

    // Asserted first, because the text checks below go through Buttons(1). A null Buttons(2) shows
    // that no button is left over from "old".
    ASSERT_NE(group->Buttons(1), nullptr);
    EXPECT_EQ(group->Buttons(0)->text(), "Rot");
    EXPECT_EQ(group->Buttons(1)->text(), "Grün");
    EXPECT_EQ(group->Buttons(2), nullptr);
    // Two items: the old entry is gone and the two new ones are in order.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Rot");
    EXPECT_EQ(combo->itemText(1), "Grün");
    EXPECT_EQ(group->Items()->Objects(0), &tag);
    EXPECT_EQ(combo->Items()->Objects(0), &tag);
}

} // namespace
