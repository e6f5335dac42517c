/*
 * Qt-based versions of a label, a button, radio and check group boxes, and a checkable combo box.
 * Group and combo items are owned as unique_ptr in a vector inside their collection. Each item
 * finds its own position by searching that vector, so positions shift when an item is deleted. The
 * group collection tells its box of each insert, delete and caption change, which keeps the button
 * list and layout matched to the items index for index. The check combo keeps each item's text and
 * check state in the combo's own model.
 */
#include "platform/packs/cxControls.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace vcl;

namespace packs {

namespace {

// A linear search by address that returns -1 when the item is not in the list.
template <class List> int IndexIn(const List& list, const void* item) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

} // namespace

TcxLabel::TcxLabel(TComponent* owner) : TCustomLabel(nullptr), TControl(this, owner) {}

void TcxLabel::SetCaption(const QString& caption) {
    SetCaptionText(caption);
    FontApplied();
}

void TcxLabel::FontApplied() {
    if (Align() == alNone) adjustSize();
}

TcxButton::TcxButton(TComponent* owner) : QPushButton(nullptr), TControl(this, owner) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) OnClick(this);
    });
}

void TcxGroupItem::SetCaption(const QString& caption) {
    caption_ = caption;
    // The item's index is found by a fresh search on every call, then its button is relabelled.
    items_->box_->ItemChanged(Index());
}

int TcxGroupItem::Index() const {
    return IndexIn(items_->items_, this);
}

TcxGroupItem* TcxGroupItems::Items(int index) const {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return items_[static_cast<std::size_t>(index)].get();
}

TcxGroupItem* TcxGroupItems::Add() {
    // The item is pushed before the box is told, because ItemChanged reads the new item's caption
    // at Count() - 1.
    items_.push_back(std::unique_ptr<TcxGroupItem>(new TcxGroupItem(this)));
    box_->ItemInserted(Count() - 1);
    return items_.back().get();
}

void TcxGroupItems::Delete(int index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    // The item is destroyed first, then the button at the same index.
    items_.erase(items_.begin() + index);
    box_->ItemDeleted(index);
}

// Deleting from the end keeps the later buttons from shifting on each step.
void TcxGroupItems::Clear() {
    while (Count() > 0)
        Delete(Count() - 1);
}

TcxCustomGroupBox::TcxCustomGroupBox(TComponent* owner)
    : QGroupBox(nullptr), TControl(this, owner), properties_(this), layout_(new QVBoxLayout(this)) {
    // New buttons are inserted at their item's index, which is always ahead of this stretch. For
    // example, with b0 and b1 placed, index 2 is where the stretch sits, so the new button goes in
    // front of it.
    layout_->addStretch(); // the buttons keep to the top of the frame
}

QAbstractButton* TcxCustomGroupBox::Buttons(int index) const {
    // An index out of range gives null rather than an exception; the loops in TcxRadioGroup stop
    // on that null.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void TcxCustomGroupBox::ItemInserted(int index) {
    QAbstractButton* button = CreateButton();
    layout_->insertWidget(index, button);
    buttons_.insert(buttons_.begin() + index, button);
    ItemChanged(index);
}

void TcxCustomGroupBox::ItemDeleted(int index) {
    // Deleting the widget also takes it out of the layout.
    delete buttons_[static_cast<std::size_t>(index)];
    buttons_.erase(buttons_.begin() + index);
}

void TcxCustomGroupBox::ItemChanged(int index) {
    buttons_[static_cast<std::size_t>(index)]->setText(properties_.Items()->Items(index)->Caption());
}

TcxRadioGroup::TcxRadioGroup(TComponent* owner) : TcxCustomGroupBox(owner) {}

int TcxRadioGroup::ItemIndex() const {
    for (int index = 0; QAbstractButton* button = Buttons(index); ++index) {
        if (button->isChecked()) return index;
    }
    return -1;
}

void TcxRadioGroup::SetItemIndex(int index) {
    // Any index in range checks that button, and the exclusive group unchecks the others. Any
    // other index, such as -1, clears all of them.
    if (QAbstractButton* button = Buttons(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing all needs it lifted for a moment.
    group_.setExclusive(false);
    for (int k = 0; QAbstractButton* button = Buttons(k); ++k)
        button->setChecked(false);
    group_.setExclusive(true);
}

QAbstractButton* TcxRadioGroup::CreateButton() {
    // Radio buttons join group_ so that only one stays checked. Check boxes stay independent.
    auto* button = new QRadioButton(this);
    group_.addButton(button);
    return button;
}

QAbstractButton* TcxCheckGroup::CreateButton() {
    return new QCheckBox(this);
}

QString TcxCheckComboBoxItem::Description() const {
    return items_->box_->itemText(Index());
}

void TcxCheckComboBoxItem::SetDescription(const QString& description) {
    items_->box_->setItemText(Index(), description);
    items_->box_->update();
}

bool TcxCheckComboBoxItem::Checked() const {
    // The state lives in the combo's model under CheckStateRole, not on the item.
    return items_->box_->itemData(Index(), Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TcxCheckComboBoxItem::SetChecked(bool checked) {
    items_->box_->setItemData(Index(), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    items_->box_->update();
}

int TcxCheckComboBoxItem::Index() const {
    return IndexIn(items_->items_, this);
}

TcxCheckComboBoxItem* TcxCheckComboBoxItems::Items(int index) const {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return items_[static_cast<std::size_t>(index)].get();
}

TcxCheckComboBoxItem* TcxCheckComboBoxItems::Add() {
    items_.push_back(std::unique_ptr<TcxCheckComboBoxItem>(new TcxCheckComboBoxItem(this)));
    box_->addItem(QString());
    const int row = box_->count() - 1;
    // The checkable flag is set only when the model is a QStandardItemModel. The check state is
    // set on every row, so Checked and Text read Unchecked rather than an empty value.
    if (auto* model = qobject_cast<QStandardItemModel*>(box_->model())) model->item(row)->setCheckable(true);
    box_->setItemData(row, Qt::Unchecked, Qt::CheckStateRole);
    return items_.back().get();
}

void TcxCheckComboBoxItems::Delete(int index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    // Erasing the item and removing the row keep the vector and the combo's rows at the same
    // indices.
    items_.erase(items_.begin() + index);
    box_->removeItem(index);
    box_->update();
}

void TcxCheckComboBoxItems::Clear() {
    items_.clear();
    box_->clear();
    box_->update();
}

TcxCheckComboBox::TcxCheckComboBox(TComponent* owner)
    : QComboBox(nullptr), TControl(this, owner), properties_(this) {
    // The filter sits on the list's viewport, so it sees clicks before the view chooses an entry.
    view()->viewport()->installEventFilter(this);
}

QString TcxCheckComboBox::Text() const {
    QStringList checked;
    for (int row = 0; row < count(); ++row) {
        if (itemData(row, Qt::CheckStateRole).toInt() == Qt::Checked) checked << itemText(row);
    }
    return checked.join(QStringLiteral("; "));
}

bool TcxCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    // A click in the open list checks or clears the entry instead of choosing it and closing.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The toggle goes through SetChecked, which writes the model and repaints the closed box.
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid()) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            properties_.Items()->Items(index.row())->SetChecked(!checked);
        }
        // Every release in the list is consumed, even one over empty space, so the list stays
        // open.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TcxCheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The closed box shows the checked entries joined by "; ", for example "Red; Blue", with no
    // icon, instead of the current entry.
    option.currentText = Text();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TcxLabel::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLabel(this, true, texts);
}

void TcxButton::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

void TcxCustomGroupBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeGroup(this, texts);
}

void TcxCheckComboBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeCombo(this, texts);
}

} // namespace packs
