/*
 * Provides the ribbon and the backstage view as tab hosts, and backstage galleries as list widgets
 * whose entries point back to the item objects they show. Each entry stores its item as a QObject
 * pointer under Qt::UserRole, and an item finds its entry by scanning its gallery's rows for that
 * pointer. So an item's caption and hint setters reach the screen only while the item sits in a
 * gallery. Moving an item to another gallery deletes its old entry, and deleting an item deletes
 * its entry.
 */
#include "platform/packs/dxRibbon.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

using namespace vcl;

namespace packs {

namespace {

// Tabs stacked down the left side whose texts read across, as the backstage view lists its pages
// (a west tab bar of its own would turn them on their side).
class TBackstageTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // The minimum size is measured through this too, with the text elided.
    QSize tabSizeHint(int index) const override { return QTabBar::tabSizeHint(index).transposed(); }

    // The tab's shape is drawn in the west shape the widget set, and only its label is drawn as
    // north, so the text runs across.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const auto paintTab = [&](int index) {
            QStyleOptionTab tab;
            initStyleOption(&tab, index);
            painter.drawControl(QStyle::CE_TabBarTabShape, tab);
            tab.shape = QTabBar::RoundedNorth; // the label as on a tab along the top
            painter.drawControl(QStyle::CE_TabBarTabLabel, tab);
        };
        for (int index = 0; index < count(); ++index)
            if (index != currentIndex()) paintTab(index);
        // currentIndex() is -1 when there are no tabs, so nothing extra is drawn.
        if (currentIndex() >= 0) paintTab(currentIndex()); // over its neighbours, as a tab bar does
    }
};

} // namespace

// resize keeps the current width and fixes the height at 110 pixels; the top alignment then sets
// the width.
TdxRibbon::TdxRibbon(TComponent* owner) : TCustomPageHost(owner) {
    setDocumentMode(true);
    resize(width(), 110);
    SetAlign(alTop);
}

TdxRibbonBackstageView::TdxRibbonBackstageView(TComponent* owner) : TCustomPageHost(owner) {
    // The tab bar is replaced in the constructor, before any page is added.
    setTabBar(new TBackstageTabBar(this));
    setTabPosition(QTabWidget::West);
}

TdxRibbonBackstageViewGalleryControl::TdxRibbonBackstageViewGalleryControl(TComponent* owner)
    : QListWidget(nullptr), TControl(this, owner) {
    // Leaves 2 pixels around each entry.
    setSpacing(2);
}

void TdxRibbonBackstageViewGalleryControl::AddItem(TdxRibbonBackstageViewGalleryItem* item) {
    // Adding an item to the gallery that already shows it does nothing, so an item never gets a
    // second entry there.
    if (item->gallery_ == this) return;
    // gallery_ still names the old gallery here, so this removes the old entry; for an item in no
    // gallery, Entry() is null and nothing is deleted.
    delete item->Entry();
    item->gallery_ = this;
    auto* entry = new QListWidgetItem(item->Caption(), this);
    entry->setToolTip(TooltipOfHint(item->Hint()));
    // EntryOf finds the entry again by comparing this pointer.
    entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(item)));
}

QListWidgetItem*
TdxRibbonBackstageViewGalleryControl::EntryOf(const TdxRibbonBackstageViewGalleryItem* item) const {
    for (int row = 0; row < count(); ++row) {
        // A linear scan, so each lookup costs one pass over the rows.
        if (this->item(row)->data(Qt::UserRole).value<QObject*>() == item) return this->item(row);
    }
    return nullptr;
}

TdxRibbonBackstageViewGalleryItem::TdxRibbonBackstageViewGalleryItem(TComponent* owner)
    : QObject(nullptr), TComponent(this, owner) {}

TdxRibbonBackstageViewGalleryItem::~TdxRibbonBackstageViewGalleryItem() {
    // gallery_ is a QPointer, so once the gallery is gone Entry() is null and nothing is deleted.
    delete Entry();
}

void TdxRibbonBackstageViewGalleryItem::SetCaption(const QString& caption) {
    caption_ = caption;
    if (QListWidgetItem* entry = Entry()) entry->setText(caption);
}

void TdxRibbonBackstageViewGalleryItem::SetHint(const QString& hint) {
    hint_ = hint;
    if (QListWidgetItem* entry = Entry()) entry->setToolTip(TooltipOfHint(hint));
}

void TdxRibbonBackstageViewGalleryControl::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeList(this, texts);
}

// An item whose gallery is set but has no entry for it adds no texts.
void TdxRibbonBackstageViewGalleryItem::DescribeTexts(QList<DisplayedText>& texts) const {
    if (!gallery_) {
        TComponent::DescribeTexts(texts);
    } else if (const QListWidgetItem* entry = Entry()) {
        DescribeUnmeasured(QStringLiteral("caption"), entry->text(), texts);
        DescribeUnmeasured(QStringLiteral("tooltip"), TooltipText(entry->toolTip()), texts);
    }
}

} // namespace packs
