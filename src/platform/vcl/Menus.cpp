/*
 * Builds menus from trees of TMenuItem. Each item is a QAction that keeps its entries in items_
 * and puts them into a widget: a root's menu bar or pop-up menu, or else a QMenu made as a
 * sub-menu on first use. TMainMenu places its bar along the top of the owning form and reserves
 * the bar's height as the form's top contents margin. It fits the bar again on each form resize
 * and each change to the root's entries. An item linked to a TAction takes that action's text,
 * hint and enabled state.
 */
#include "platform/vcl/Menus.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace vcl {

TMenuItem::TMenuItem(TComponent* owner) : QAction(nullptr), TComponent(this, owner) {
    connect(this, &QAction::triggered, this, [this] {
        // OnClick runs only when the link's Execute returns false.
        if (!link_.Execute() && OnClick) OnClick(this);
    });
}

TMenuItem::~TMenuItem() {
    // Quietly: this may be the form going, which must not be laid out again meanwhile.
    if (parent_) parent_->Detach(this);
    // The entries are only unhooked, so none of them points back to this item.
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
    // The action's menu is cleared before subMenu_ destroys the QMenu, so the action keeps no
    // pointer to it.
    if (subMenu_) setMenu(static_cast<QMenu*>(nullptr));
}

void TMenuItem::SetCaption(const QString& caption) {
    setText(caption);
    // A caption of exactly "-" makes a separator, and any other caption makes the item an entry
    // again.
    setSeparator(caption == QLatin1String("-"));
}

void TMenuItem::SetHint(const QString& hint) {
    setStatusTip(hint);
    setToolTip(TooltipOfHint(hint));
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    // Counted as if the item had already left this menu, should it be here.
    const int count = Count() - (item->parent_ == this ? 1 : 0);
    // For example, moving the last of three entries of this menu to index 2 is allowed, because
    // count is 2.
    if (index < 0 || index > count)
        throw ListIndexError(index);
    if (item->parent_) item->parent_->Remove(item);
    // The entry to insert before is looked up after the item has left, so the index means its new
    // place; null appends at the end.
    QAction* before = index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // Container makes the sub-menu on first use, so the first entry added turns this item into a
    // sub-menu.
    if (QWidget* container = Container()) container->insertAction(before, item);
    // onEntriesChanged_ is only set on roots, so only a root's change makes its menu fit again.
    EntriesChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
    if (Detach(item)) EntriesChanged();
}

// For an item that is not among the entries, this returns false and changes nothing.
bool TMenuItem::Detach(TMenuItem* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    item->parent_ = nullptr;
    if (QWidget* container = Container()) container->removeAction(item);
    return true;
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TMenuItem::SetAction(TAction* action) {
    // The link passes the action's state to this callback. The hint goes through SetHint, so the
    // status tip and the tooltip both follow it.
    link_.SetAction(action, this, [this](const TAction& a) {
        setText(a.Caption());
        SetHint(a.Hint());
        setEnabled(a.Enabled());
    });
}

void TMenuItem::MakeRoot(QWidget* host) {
    root_ = true;
    host_ = host;
}

QWidget* TMenuItem::Container() {
    // host_ is a QPointer, so it is null once the bar or menu is gone, and inserts into it are
    // then skipped.
    if (root_) return host_;
    if (!subMenu_) {
        subMenu_ = std::make_unique<QMenu>();
        subMenu_->setToolTipsVisible(true);
        setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

void TMenuItem::EntriesChanged() {
    if (onEntriesChanged_) onEntriesChanged_();
}

TMainMenu::TMainMenu(TComponent* owner)
    : QObject(nullptr), TComponent(this, owner), items_(std::make_unique<TMenuItem>(nullptr)) {
    auto* form = dynamic_cast<TControl*>(owner);
    // Without a form owner the bar has no parent, and Fit then does nothing.
    bar_ = new QMenuBar(form ? form->Widget() : nullptr);
    bar_->setNativeMenuBar(false); // part of the form, as its aligned controls expect
    items_->MakeRoot(bar_);
    items_->onEntriesChanged_ = [this] { Fit(); };
    // The filter watches the form's resizes so that the bar keeps the form's full width.
    if (form) form->Widget()->installEventFilter(this);
    Fit();
}

TMainMenu::~TMainMenu() {
    QWidget* form = bar_ ? bar_->parentWidget() : nullptr;
    delete bar_;
    if (!form) return;
    form->removeEventFilter(this);
    // Later: this may be the form going, which must not be laid out meanwhile. A form that is
    // gone takes the call with it.
    QTimer::singleShot(0, form, [form] {
        // This is skipped if another menu bar now sits on the form; the deleted one is no longer a
        // child.
        if (form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) return; // a new main menu's
        QMargins margins = form->contentsMargins();
        margins.setTop(0);
        form->setContentsMargins(margins);
    });
}

bool TMainMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && bar_ && watched == bar_->parentWidget()) Fit();
    return false;
}

void TMainMenu::Fit() {
    QWidget* form = bar_ ? bar_->parentWidget() : nullptr;
    if (!form) return;
    // An empty bar takes no height and is hidden, so a menu with no entries leaves the top margin
    // at 0.
    const int height = bar_->actions().isEmpty() ? 0 : bar_->sizeHint().height();
    bar_->setGeometry(0, 0, form->width(), height);
    bar_->setVisible(height > 0);
    QMargins margins = form->contentsMargins();
    // When the height is unchanged, the form's margins are left alone.
    if (margins.top() == height) return;
    margins.setTop(height);
    // The form is told of its new size, and lays out its aligned controls in what is left.
    form->setContentsMargins(margins);
}

TPopupMenu::TPopupMenu(TComponent* owner)
    : QObject(nullptr), TComponent(this, owner), menu_(std::make_unique<QMenu>()),
      items_(std::make_unique<TMenuItem>(nullptr)) {
    menu_->setToolTipsVisible(true);
    items_->MakeRoot(menu_.get());
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y) {
    // x and y are screen coordinates, and popup returns without waiting for a choice.
    menu_->popup(QPoint(x, y));
}

void TMenuItem::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // The component's texts come first, then the action's text and tooltip.
    DescribeAction(this, texts);
}

} // namespace vcl
