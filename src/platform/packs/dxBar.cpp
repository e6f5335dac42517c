/*
 * Builds the views that show tool bar items. A TdxBar is a QToolBar holding a bold title label
 * (hidden while the caption is empty) followed by the item actions, and it resets its height to
 * its size hint after each change. Each TdxBarItem is a QWidgetAction whose createWidget makes one
 * view per place it is shown; the base returns null, so the bar or menu makes a plain button or
 * entry. A change of the action's text, tooltip or enabled state re-runs Refresh on every view
 * made so far. Value items keep their value in a field and push it to every view's editor, so an
 * edit in one view shows in all.
 */
#include "platform/packs/dxBar.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include "platform/vcl/StdCtrls.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <limits>

using namespace vcl;

namespace packs {

namespace {

// Each view of an item has its own editor; a value set through one is shown by all.
template <class Editor, class Show> void ForEachEditor(const QList<QWidget*>& views, Show show) {
    // findChild searches all descendants and returns one match, so only one editor per view is
    // updated; a view with no editor of that type is skipped.
    for (QWidget* view : views) {
        if (auto* editor = view->findChild<Editor*>()) show(editor);
    }
}

// The button gets only the icon here; each caller runs Refresh afterwards to set the text and
// tooltip.
QToolButton* ItemButton(QWidget* parent, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(action->icon());
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

TdxBarManager::TdxBarManager(TComponent* owner) : TdxManager(owner) {}

// The title is added while the bar has no other actions, so it stays ahead of every item that
// AddItem appends.
TdxBar::TdxBar(TComponent* owner) : QToolBar(nullptr), TControl(this, owner), title_(new QLabel) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    titleAction_ = addWidget(title_);
    titleAction_->setVisible(false); // until there is a caption
    SetAlign(alTop);
    // The first Fit sizes the height with the title still hidden.
    Fit();
}

TdxBar::~TdxBar() {
    // manager_ is a QPointer, so a manager destroyed before the bar reads as null here and is not
    // touched.
    if (manager_) manager_->RemoveClient(this);
}

void TdxBar::SetCaption(const QString& caption) {
    // Caption() reads back through CaptionOfWindowTitle, while the label shows the caption
    // unchanged.
    setWindowTitle(WindowTitleOf(caption));
    title_->setText(caption);
    titleAction_->setVisible(!caption.isEmpty());
    Fit();
}

void TdxBar::SetBarManager(TdxBarManager* manager) {
    // The same manager is left alone rather than removed and re-added; joining copies the
    // manager's font onto the bar, so Fit runs afterwards to pick up the new height.
    if (manager == manager_) return;
    if (manager_) manager_->RemoveClient(this);
    manager_ = manager;
    if (manager_) manager_->AddClient(this);
    Fit();
}

void TdxBar::AddItem(TdxBarItem* item) {
    addAction(item);
    Fit();
}

int TdxBar::ItemCount() const {
    int count = 0;
    // actions() also holds the title action, which is no TdxBarItem, so it is never counted.
    for (QAction* action : actions())
        count += qobject_cast<TdxBarItem*>(action) ? 1 : 0;
    return count;
}

TdxBarItem* TdxBar::Items(int index) const {
    int k = 0;
    for (QAction* action : actions()) {
        auto* item = qobject_cast<TdxBarItem*>(action);
        // k advances only on items, so the title is skipped: with actions [title, A, B], Items(1)
        // returns B. A negative or too large index matches nothing and throws.
        if (item && k++ == index) return item;
    }
    throw ListIndexError(index);
}

// The bar is as high as its tallest item in its font.
void TdxBar::Fit() {
    // Only the height changes; position and width stay as they are.
    SetBounds(Left(), Top(), Width(), sizeHint().height());
}

TdxBarItem::TdxBarItem(TComponent* owner) : QWidgetAction(nullptr), TComponent(this, owner) {
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick) OnClick(this);
    });
    // createdWidgets holds only views returned by createWidget, so entries made by the bar or menu
    // themselves are not refreshed here.
    connect(this, &QAction::changed, this, [this] {
        for (QWidget* view : createdWidgets())
            Refresh(view);
    });
}

void TdxBarItem::SetHint(const QString& hint) {
    // The hint is stored as given; only the tooltip passes through TooltipOfHint.
    hint_ = hint;
    setToolTip(TooltipOfHint(hint));
}

QWidget* TdxBarItem::createWidget(QWidget*) {
    return nullptr;
}

void TdxBarItem::Refresh(QWidget* view) {
    view->setToolTip(toolTip());
    view->setEnabled(isEnabled());
    // Tool buttons take the text directly, and captioned rows through their label named "caption".
    // The search covers direct children only, so a label inside the editor is never matched.
    if (auto* button = qobject_cast<QToolButton*>(view)) button->setText(text());
    if (auto* caption = view->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly))
        caption->setText(text());
}

// The layout reparents the editor into the row. Refresh runs once here so the caption shows the
// current text; later changes arrive through changed.
QWidget* TdxBarItem::CaptionedView(QWidget* parent, QWidget* editor) {
    auto* view = new QWidget(parent);
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(2, 0, 2, 0);
    auto* caption = new QLabel(view);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setBuddy(editor); // an & in the caption jumps to the editor
    row->addWidget(caption);
    row->addWidget(editor);
    Refresh(view);
    return view;
}

QWidget* TdxBarLargeButton::createWidget(QWidget* parent) {
    // No view is made inside a menu, so the menu shows a plain entry for the item.
    if (qobject_cast<QMenu*>(parent)) return nullptr;
    QToolButton* button = ItemButton(parent, this);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    // The 56 by 56 minimum leaves room for a 32 by 32 icon with the caption beneath it.
    button->setMinimumSize(56, 56);
    Refresh(button);
    return button;
}

TdxBarSubItem::TdxBarSubItem(TComponent* owner) : TdxBarItem(owner), menu_(std::make_unique<QMenu>()) {
    // menu_ has no parent widget; the unique_ptr owns it.
    setMenu(menu_.get()); // a menu shows the item as a submenu
    // The items' hints show in the menu as they do on a bar.
    menu_->setToolTipsVisible(true);
}

TdxBarSubItem::~TdxBarSubItem() {
    // The destructor body runs before members are destroyed, so the action stops referring to the
    // menu before menu_ deletes it.
    setMenu(static_cast<QMenu*>(nullptr));
}

void TdxBarSubItem::AddItem(TdxBarItem* item) {
    // Items added here show only in this menu; the same action can also sit on bars.
    menu_->addAction(item);
}

QWidget* TdxBarSubItem::createWidget(QWidget* parent) {
    if (qobject_cast<QMenu*>(parent)) return nullptr;
    QToolButton* button = ItemButton(parent, this);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu_.get());
    Refresh(button);
    return button;
}

QWidget* TdxBarStatic::createWidget(QWidget* parent) {
    // No menu check here, so a static item shows as a label in menus too.
    auto* label = new TCustomLabel(parent);
    label->setContentsMargins(4, 0, 4, 0);
    Refresh(label);
    return label;
}

void TdxBarStatic::Refresh(QWidget* view) {
    TdxBarItem::Refresh(view);
    // The cast holds because the views passed here come from createWidget above, which always
    // makes a TCustomLabel.
    static_cast<TCustomLabel*>(view)->SetCaptionText(text());
}

void TdxBarEdit::SetText(const QString& text) {
    text_ = text;
    ForEachEditor<QLineEdit>(createdWidgets(), [&](QLineEdit* edit) {
        // The check skips the editor the edit came from, so its cursor stays put. textEdited fires
        // only on user edits, so the setText calls do not call back into SetText.
        if (edit->text() != text) edit->setText(text);
    });
}

QWidget* TdxBarEdit::createWidget(QWidget* parent) {
    // The editor starts from the stored text, so a view made later shows earlier edits.
    auto* edit = new QLineEdit(text_);
    connect(edit, &QLineEdit::textEdited, this, &TdxBarEdit::SetText);
    return CaptionedView(parent, edit);
}

void TdxBarDateCombo::SetDate(const QDate& date) {
    date_ = date;
    ForEachEditor<QDateEdit>(createdWidgets(), [&](QDateEdit* edit) {
        if (edit->date() != date) edit->setDate(date);
    });
}

QWidget* TdxBarDateCombo::createWidget(QWidget* parent) {
    auto* edit = new QDateEdit(date_);
    edit->setCalendarPopup(true);
    // dateChanged also fires on setDate. When one view's date is set, SetDate runs again with an
    // equal date, and the equality check in SetDate stops the loop there.
    connect(edit, &QDateEdit::dateChanged, this, &TdxBarDateCombo::SetDate);
    return CaptionedView(parent, edit);
}

void TdxBarSpinEdit::SetValue(int value) {
    value_ = value;
    ForEachEditor<QSpinBox>(createdWidgets(), [&](QSpinBox* spin) {
        if (spin->value() != value) spin->setValue(value);
    });
}

QWidget* TdxBarSpinEdit::createWidget(QWidget* parent) {
    auto* spin = new QSpinBox;
    // The range is set before the value. With the default range of 0 to 99, a stored 150 would
    // show as 99.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spin->setValue(value_);
    // The connection is made after setValue, so setting the first value does not call SetValue.
    connect(spin, &QSpinBox::valueChanged, this, &TdxBarSpinEdit::SetValue);
    return CaptionedView(parent, spin);
}

void TcxBarEditItem::SetEditValue(const QString& value) {
    value_ = value;
    ForEachEditor<QLineEdit>(createdWidgets(), [&](QLineEdit* edit) {
        if (edit->text() != value) edit->setText(value);
    });
}

QWidget* TcxBarEditItem::createWidget(QWidget* parent) {
    // The editor starts from the stored value, so a new view matches the other views.
    auto* edit = new QLineEdit(value_);
    edit->setClearButtonEnabled(true);
    connect(edit, &QLineEdit::textEdited, this, &TcxBarEditItem::SetEditValue);
    return CaptionedView(parent, edit);
}

void TdxBarItem::DescribeTexts(QList<DisplayedText>& texts) const {
    // Component texts come first, then the texts the action shows.
    TComponent::DescribeTexts(texts);
    DescribeAction(this, texts);
}

} // namespace packs
