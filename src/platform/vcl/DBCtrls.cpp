/*
 * Implements the data-aware controls and keeps each widget and its field in step in both
 * directions. Each control's TFieldDataLink calls DataChange whenever the source's data, record,
 * position or state changes, and DataChange copies the field's value into the widget. User changes
 * go back through TFieldDataLink::Write, and an EComponentError from it is swallowed. The writing_
 * and updating_ flags break the loops between the two directions: a write can switch the set to
 * edit mode and come straight back as a DataChange, and a programmatic widget update emits the
 * same signals as a user edit.
 */
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace vcl {

TDBText::TDBText(TComponent* owner) : QLabel(nullptr), TControl(this, owner) {
    // Plain text, so a field value that looks like markup is shown literally instead of being
    // rendered.
    setTextFormat(Qt::PlainText);
    link_.OnDataChange = [this] { DataChange(); };
}

void TDBText::DataChange() {
    TField* field = link_.Field();
    setText(field ? field->AsString() : QString());
}

TDBEdit::TDBEdit(TComponent* owner) : QLineEdit(nullptr), TControl(this, owner) {
    link_.OnDataChange = [this] { DataChange(); };
    // textEdited fires only for user typing, not for setText, so DataChange's own updates never
    // write back to the field.
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::Edited);
    // Once editing ends, the field's stored value replaces whatever text it refused.
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::DataChange);
}

void TDBEdit::DataChange() {
    if (writing_) return; // what the user typed stays as typed
    TField* field = link_.Field();
    setText(field ? field->AsString() : QString());
}

void TDBEdit::Edited(const QString& text) {
    // Write may call Edit, and the state change returns here as a DataChange; without the flag,
    // setText would overwrite the text and move the cursor mid-typing.
    QScopedValueRollback writing(writing_, true);
    try {
        link_.Write(text);
    } catch (const EComponentError&) {
        // Not yet a value the field takes; editing goes on.
    }
}

TDBCheckBox::TDBCheckBox(TComponent* owner) : QCheckBox(nullptr), TControl(this, owner) {
    link_.OnDataChange = [this] { DataChange(); };
    // clicked fires only for user clicks, not for setChecked in DataChange.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        // Stays false when Write throws or has no active field, and then the box reverts.
        bool written = false;
        try {
            written = link_.Write(checked);
        } catch (const EComponentError&) {
        }
        if (!written) DataChange(); // the box shows the field, not the click
    });
}

void TDBCheckBox::DataChange() {
    TField* field = link_.Field();
    // A null field or a missing field shows unchecked.
    setChecked(field && !field->IsNull() && field->Value().toBool());
}

TDBComboBox::TDBComboBox(TComponent* owner) : QComboBox(nullptr), TControl(this, owner) {
    // Editable, so a value that is not in Items can be typed.
    setEditable(true);
    items_.OnChange = [this] { ItemsChanged(); };
    link_.OnDataChange = [this] { DataChange(); };
    // currentTextChanged also fires for clear, setCurrentIndex and setEditText, which is why
    // Edited checks updating_.
    connect(this, &QComboBox::currentTextChanged, this, &TDBComboBox::Edited);
}

void TDBComboBox::ItemsChanged() {
    {
        // Rebuilding the list changes the current text; the flag keeps those changes from being
        // written to the field.
        QScopedValueRollback updating(updating_, true);
        clear();
        for (int i = 0; i < items_.Count(); ++i)
            addItem(items_.Strings(i));
    }
    // Selects the field's entry again in the new list.
    DataChange();
}

void TDBComboBox::DataChange() {
    if (writing_) return;
    QScopedValueRollback updating(updating_, true);
    TField* field = link_.Field();
    const QString text = field ? field->AsString() : QString();
    // An exact, case-sensitive match: for a field value "abc" and an item "ABC", index is -1,
    // which clears the selection, and the raw text goes into the edit line.
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(index);
    if (index < 0) setEditText(text);
}

void TDBComboBox::Edited(const QString& text) {
    if (updating_) return;
    QScopedValueRollback writing(writing_, true);
    try {
        link_.Write(text);
    } catch (const EComponentError&) {
    }
}

// layout_ is parented to the group box, which owns it.
TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : QGroupBox(nullptr), TControl(this, owner), layout_(new QVBoxLayout(this)) {
    items_.OnChange = [this] { ItemsChanged(); };
    // Values change which button matches the field, so the checked button is recomputed.
    values_.OnChange = [this] { DataChange(); };
    link_.OnDataChange = [this] { DataChange(); };
    // idClicked gives the id passed to addButton, which is the item index.
    connect(&group_, &QButtonGroup::idClicked, this, [this](int index) {
        bool written = false;
        try {
            written = link_.Write(ValueAt(index));
        } catch (const EComponentError&) {
        }
        if (!written) DataChange();
    });
}

QRadioButton* TDBRadioGroup::Button(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

QString TDBRadioGroup::ValueAt(int index) const {
    // A Values entry wins only when it exists and is non-empty: with Items {"Yes","No"} and Values
    // {"Y"}, ValueAt(0) is "Y" and ValueAt(1) is "No".
    if (index < values_.Count() && !values_.Strings(index).isEmpty()) return values_.Strings(index);
    return items_.Strings(index);
}

void TDBRadioGroup::ItemsChanged() {
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* button = new QRadioButton(items_.Strings(i), this);
        layout_->addWidget(button);
        // The id equals the item index, so idClicked and ItemIndex speak in Items positions.
        group_.addButton(button, i);
        buttons_.push_back(button);
    }
    DataChange();
}

void TDBRadioGroup::DataChange() {
    TField* field = link_.Field();
    int checked = -1;
    if (field && !field->IsNull()) {
        const QString value = field->AsString();
        // The first matching entry wins, so among duplicate values only the earliest is checked.
        for (int i = 0; i < items_.Count() && checked < 0; ++i) {
            if (ValueAt(i) == value) checked = i;
        }
    }
    // An exclusive group keeps one button checked; none may be.
    group_.setExclusive(false);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
        buttons_[static_cast<std::size_t>(i)]->setChecked(i == checked);
    // Exclusivity is restored so that a user click still unchecks the other buttons.
    group_.setExclusive(true);
}

void TDBText::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // A data-aware text shows its field as it is, '&' included.
    DescribeLabel(this, false, texts);
}

void TDBEdit::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLineEdit(this, texts);
}

void TDBCheckBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

void TDBComboBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeCombo(this, texts);
}

void TDBRadioGroup::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeGroup(this, texts);
}

} // namespace vcl
