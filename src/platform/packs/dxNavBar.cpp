/*
 * Builds a QToolBox whose pages are group widgets; each group holds a column of tool buttons, one
 * per item action, kept above a trailing stretch. A group keeps its caption and hint in its own
 * fields and copies them to its header in the bar, so they survive while the group is on no bar. A
 * group finds its header by its index in the bar, and AddGroup moves groups between bars. Items
 * are QActions whose trigger runs OnClick.
 */
#include "platform/packs/dxNavBar.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace vcl;

namespace packs {

TdxNavBar::TdxNavBar(TComponent* owner) : QToolBox(nullptr), TControl(this, owner) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void TdxNavBar::AddGroup(TdxNavBarGroup* group) {
    // A group already on a bar, this one or another, is removed first, so it is never listed
    // twice; re-adding a group to the same bar moves it to the end.
    if (group->bar_) group->bar_->removeItem(group->Index());
    group->bar_ = this;
    const int index = addItem(group, group->Caption());
    // Header text and tooltip come from the group's stored caption and hint.
    setItemToolTip(index, TooltipOfHint(group->Hint()));
}

TdxNavBarGroup* TdxNavBar::Groups(int index) const {
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return static_cast<TdxNavBarGroup*>(widget(index));
}

TdxNavBarGroup::TdxNavBarGroup(TComponent* owner)
    : QWidget(nullptr), TComponent(this, owner), links_(new QVBoxLayout(this)) {
    links_->setContentsMargins(6, 4, 6, 4);
    links_->addStretch(); // the links keep to the top of the group
}

void TdxNavBarGroup::SetCaption(const QString& caption) {
    caption_ = caption;
    // With no bar the caption is only stored; AddGroup later puts it on the header.
    if (bar_) bar_->setItemText(Index(), caption);
}

void TdxNavBarGroup::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(TooltipOfHint(hint));
    // The header tooltip is copied from the group's own tooltip, which is derived from the hint.
    if (bar_) bar_->setItemToolTip(Index(), toolTip());
}

void TdxNavBarGroup::AddItem(TdxNavBarItem* item) {
    auto* link = new QToolButton(this);
    link->setAutoRaise(true);
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setCursor(Qt::PointingHandCursor);
    link->setDefaultAction(item); // shows the item's caption and tooltip as they change
    // The link goes just before the last layout item, the stretch: with two links and the stretch,
    // count is 3 and the new link lands at index 2.
    links_->insertWidget(links_->count() - 1, link);
    // A destroyed item leaves no empty link behind. The button drops its own connections to an
    // action that leaves it, so the group watches.
    connect(item, &QObject::destroyed, this, [link = QPointer<QToolButton>(link)] { delete link; });
}

TdxNavBarItem::TdxNavBarItem(TComponent* owner) : QAction(nullptr), TComponent(this, owner) {
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick) OnClick(this);
    });
}

void TdxNavBarItem::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(TooltipOfHint(hint));
}

void TdxNavBarItem::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeAction(this, texts);
}

void TdxNavBarGroup::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // A group on no bar, or whose bar was destroyed, has index -1 and describes no header texts;
    // bar_ is non-null whenever the index is 0 or more.
    if (const int i = Index(); i >= 0) {
        DescribeUnmeasured(QStringLiteral("header"), bar_->itemText(i), texts);
        DescribeUnmeasured(QStringLiteral("header tooltip"), TooltipText(bar_->itemToolTip(i)), texts);
    }
}

} // namespace packs
