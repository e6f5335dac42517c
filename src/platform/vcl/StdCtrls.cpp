/*
 * Implements the standard controls as Qt widgets that are also TControls, and the TStrings
 * adapters through which Items and Lines read and change the widgets' own rows, combo entries and
 * text blocks. TNotifyStringList instead keeps its strings itself and calls OnChange after each
 * change, which TRadioGroup uses to rebuild its buttons. TCustomLabel draws the '&' accelerator
 * itself when it has no buddy, and narrows its size hints by the width of the marks. Each
 * DescribeTexts adds its base's texts first, then the control's own.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vcl {

void TNotifyStringList::Clear() {
    TStringList::Clear();
    Changed();
}

void TNotifyStringList::Assign(const TStrings& source) {
    {
        // Any Changed reached through these overrides during TStringList::Assign is silenced; the
        // rollback restores the previous flag when the block ends, even if Assign throws, so the
        // one Changed below announces the whole copy.
        QScopedValueRollback assigning(assigning_, true);
        TStringList::Assign(source);
    }
    Changed();
}

void TNotifyStringList::Put(int index, const QString& text) {
    TStringList::Put(index, text);
    Changed();
}

void TNotifyStringList::PutObject(int index, QObject* object) {
    TStringList::PutObject(index, object);
    Changed();
}

void TNotifyStringList::InsertItem(int index, const QString& text, QObject* object) {
    TStringList::InsertItem(index, text, object);
    Changed();
}

void TNotifyStringList::DeleteItem(int index) {
    TStringList::DeleteItem(index);
    Changed();
}

void TNotifyStringList::Changed() {
    // Silent while an Assign is running.
    if (!assigning_ && OnChange) OnChange();
}

namespace {

QObject* ObjectIn(const QVariant& data) {
    // An empty QVariant yields a null pointer, so an entry stored without an object reads back as
    // null.
    return data.value<QObject*>();
}

// The entries of a list widget; the attached objects ride in the entries' data.
class TListWidgetStrings : public TStrings {
public:
    TListWidgetStrings(QListWidget* list, bool checkable) : list_(list), checkable_(checkable) {}
    int Count() const override { return list_->count(); }
    void Clear() override { list_->clear(); }

protected:
    // Indexes are not checked: callers pass 0 to Count()-1.
    QString Get(int index) const override { return list_->item(index)->text(); }
    // Objects are kept under Qt::UserRole, the same role PutObject and InsertItem write.
    QObject* GetObject(int index) const override { return ObjectIn(list_->item(index)->data(Qt::UserRole)); }
    void Put(int index, const QString& text) override { list_->item(index)->setText(text); }
    void PutObject(int index, QObject* object) override {
        list_->item(index)->setData(Qt::UserRole, QVariant::fromValue(object));
    }
    void InsertItem(int index, const QString& text, QObject* object) override {
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, QVariant::fromValue(object));
        if (checkable_) {
            // Each entry of a checkable list starts unchecked; giving it a check state is what
            // makes the box show.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        list_->insertItem(index, item);
    }
    // takeItem hands the removed item over to the caller, so it is deleted here.
    void DeleteItem(int index) override { delete list_->takeItem(index); }

private:
    QListWidget* list_;
    bool checkable_;
};

// The entries of a combo box. While none is selected none gets selected by a change of the
// entries (the combo box would select its first), and a text typed in stays.
class TComboBoxStrings : public TStrings {
public:
    explicit TComboBoxStrings(QComboBox* combo) : combo_(combo) {}
    int Count() const override { return combo_->count(); }
    void Clear() override {
        KeepingText([this] { combo_->clear(); });
    }

protected:
    QString Get(int index) const override { return combo_->itemText(index); }
    QObject* GetObject(int index) const override { return ObjectIn(combo_->itemData(index)); }
    void Put(int index, const QString& text) override { combo_->setItemText(index, text); }
    void PutObject(int index, QObject* object) override {
        combo_->setItemData(index, QVariant::fromValue(object));
    }
    void InsertItem(int index, const QString& text, QObject* object) override {
        KeepingText([&] { combo_->insertItem(index, text, QVariant::fromValue(object)); });
    }
    void DeleteItem(int index) override {
        KeepingText([&] { combo_->removeItem(index); });
    }

private:
    // Programmatic changes are not the user's: no change is announced.
    template <class F> void KeepingText(F change) {
        // The blocker keeps currentTextChanged, and so OnChange, from firing for the change and
        // for the restoring below.
        const QSignalBlocker quiet(combo_);
        const QString text = combo_->currentText();
        const bool selected = combo_->currentIndex() >= 0;
        change();
        // With nothing selected and "abc" typed, inserting a first entry would make it current;
        // the index goes back to -1 and the edit text back to "abc", set after because clearing
        // the index clears it. With an entry selected, Qt's own choice after the change stands.
        if (selected) return;
        combo_->setCurrentIndex(-1);
        if (combo_->isEditable()) combo_->setEditText(text);
    }

    QComboBox* combo_;
};

// The lines of a plain text editor, one per text block. An empty editor has no lines, so a
// single empty line cannot be told from none. Objects cannot be attached to lines.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(QPlainTextEdit* edit) : edit_(edit) {}
    int Count() const override {
        const QTextDocument* document = edit_->document();
        // A document always has at least one block, so an empty one is counted as 0 lines; "a\n"
        // has two blocks and counts 2.
        return document->isEmpty() ? 0 : document->blockCount();
    }
    void Clear() override { edit_->clear(); }

protected:
    QString Get(int index) const override { return Block(index).text(); }
    QObject* GetObject(int) const override { return nullptr; }
    void Put(int index, const QString& text) override {
        // The selection spans the whole block without its break, so insertText replaces just that
        // line.
        QTextCursor cursor(Block(index));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    void PutObject(int, QObject*) override {}
    void InsertItem(int index, const QString& text, QObject*) override {
        const int count = Count();
        // An empty editor takes the text as its only line.
        if (count == 0) {
            edit_->setPlainText(text);
        } else if (index < count) {
            // The text and a break go at the start of line index: inserting "b" at 0 in "a" gives
            // "b\na".
            QTextCursor(Block(index)).insertText(text + QLatin1Char('\n'));
        } else {
            // Any index from Count() on appends: "a" plus "b" gives "a\nb".
            QTextCursor cursor(edit_->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QLatin1Char('\n') + text);
        }
    }
    void DeleteItem(int index) override {
        const QTextBlock block = Block(index);
        QTextCursor cursor(edit_->document());
        if (block.next().isValid()) {
            // The line and the break after it.
            cursor.setPosition(block.position());
            cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        } else {
            // The last line and the break before it.
            cursor.setPosition(index > 0 ? block.position() - 1 : 0);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }

private:
    // Out of range, findBlockByNumber gives an invalid block.
    QTextBlock Block(int index) const { return edit_->document()->findBlockByNumber(index); }

    QPlainTextEdit* edit_;
};

} // namespace

QString StripHotkey(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The character after a '&' is always taken as written: "&File" gives "File", "A&&B" gives
        // "A&B", and a trailing '&' is dropped, so "x&" gives "x".
        if (caption[i] == QLatin1Char('&') && ++i == caption.size()) break;
        shown += caption[i];
    }
    return shown;
}

TCustomLabel::TCustomLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText); // a caption is shown as written, never as markup
}

void TCustomLabel::SetCaptionText(const QString& caption) {
    setText(caption);
    // The accessible name is the text shown, "&Name" giving "Name".
    setAccessibleName(StripHotkey(caption));
}

// Qt's label draws and measures the accelerator itself only when it has a buddy.
bool TCustomLabel::DrawsAccelerator() const {
    // Without a '&' there is nothing to underline or leave out, so QLabel draws and measures as
    // usual.
    return !buddy() && text().contains(QLatin1Char('&'));
}

QSize TCustomLabel::sizeHint() const {
    return LessMarks(QLabel::sizeHint());
}

QSize TCustomLabel::minimumSizeHint() const {
    return LessMarks(QLabel::minimumSizeHint());
}

// QLabel measured the marks as characters; the text shown is narrower by them.
QSize TCustomLabel::LessMarks(QSize size) const {
    if (!DrawsAccelerator() || !size.isValid()) return size;
    const int flags = int(alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QFontMetrics metrics = fontMetrics();
    // The same text measured once with the marks as characters and once with TextShowMnemonic,
    // which leaves them out; "&File" comes out narrower by one '&'.
    const int written = metrics.boundingRect(QRect(), flags, text()).width();
    const int shown = metrics.boundingRect(QRect(), flags | Qt::TextShowMnemonic, text()).width();
    size.rwidth() -= written - shown;
    return size;
}

void TCustomLabel::paintEvent(QPaintEvent* event) {
    if (!DrawsAccelerator()) {
        QLabel::paintEvent(event);
        return;
    }
    // Where QLabel puts a plain text (margin, and the indent a framed label takes), drawn with the
    // accelerator underlined and the marks left out.
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
    int indent = this->indent();
    // A negative indent means none was set; a framed label then indents by half an 'x' less the
    // margin, e.g. 4 with an 'x' 8 wide and margin 0.
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    // The indent moves only the sides the alignment names; a centred side stays.
    if (indent > 0) {
        if (align & Qt::AlignLeft) area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight) area.setRight(area.right() - indent);
        if (align & Qt::AlignTop) area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom) area.setBottom(area.bottom() - indent);
    }
    QStyleOption option;
    option.initFrom(this);
    // The direction is forced to the one found from the text, which also chose the visual
    // alignment.
    int flags = int(align) | Qt::TextShowMnemonic |
                (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    if (wordWrap()) flags |= Qt::TextWordWrap;
    // The same look as the buttons' accelerators in this style.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    // drawItemText greys the text when the label is disabled and colours it by the label's
    // foreground role.
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), text(), foregroundRole());
}

TLabel::TLabel(TComponent* owner) : TCustomLabel(nullptr), TControl(this, owner) {}

void TLabel::SetCaption(const QString& caption) {
    SetCaptionText(caption);
    FontApplied();
}

void TLabel::FontApplied() {
    // Only an unaligned label resizes itself, to a size hint LessMarks has made the width of the
    // text shown.
    if (Align() == alNone) adjustSize();
}

TButton::TButton(TComponent* owner) : QPushButton(nullptr), TControl(this, owner) {
    setAutoDefault(true); // Enter clicks the focused button, not only in dialogs
    connect(this, &QPushButton::clicked, this, [this] {
        // OnClick runs only when link_.Execute() returns false.
        if (!link_.Execute() && OnClick) OnClick(this);
    });
}

void TButton::SetAction(TAction* action) {
    link_.SetAction(action, this, [this](const TAction& a) {
        // The linked action's caption, hint and enabled state are shown on the button.
        setText(a.Caption());
        SetHint(a.Hint());
        setEnabled(a.Enabled());
    });
}

bool TButton::DialogKey(int key) {
    // Only Return or Enter, and only for a visible, enabled Default button; returning false leaves
    // the key to others.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !Default() || !isVisible() || !isEnabled())
        return false;
    click();
    return true;
}

TCheckBox::TCheckBox(TComponent* owner) : QCheckBox(nullptr), TControl(this, owner) {}

TRadioButton::TRadioButton(TComponent* owner) : QRadioButton(nullptr), TControl(this, owner) {}

TEdit::TEdit(TComponent* owner) : QLineEdit(nullptr), TControl(this, owner) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

TComboBox::TComboBox(TComponent* owner)
    : QComboBox(nullptr), TControl(this, owner), items_(std::make_unique<TComboBoxStrings>(this)) {
    // Editable is the csDropDown style, so that is the default.
    setEditable(true);
    // An entry typed in is not added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // Fires for typing and for choosing an entry; changes made through Items are silenced by
    // KeepingText.
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetItemIndex(int index) {
    // Any index out of range, not only -1, selects none.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::SetText(const QString& text) {
    // An editable combo shows the text even if it is no entry; otherwise findText gives -1 for
    // such a text, selecting none.
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
}

void TComboBox::SetTextHint(const QString& hint) {
    // The hint is kept here because changing the style replaces the line edit, which then has to
    // be given it again.
    textHint_ = hint;
    setPlaceholderText(hint);
    if (lineEdit()) lineEdit()->setPlaceholderText(hint);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    if (style == Style()) return;
    setEditable(style == csDropDown);
    if (lineEdit()) lineEdit()->setPlaceholderText(textHint_); // a new edit field
}

TMemo::TMemo(TComponent* owner)
    : QPlainTextEdit(nullptr), TControl(this, owner), lines_(std::make_unique<TMemoStrings>(this)) {}

TMemo::~TMemo() = default;

// A plain list box has no check boxes.
TListBox::TListBox(TComponent* owner) : TListBox(owner, false) {}

TListBox::TListBox(TComponent* owner, bool checkable)
    : QListWidget(nullptr), TControl(this, owner),
      items_(std::make_unique<TListWidgetStrings>(this, checkable)) {}

TListBox::~TListBox() = default;

TGroupBox::TGroupBox(TComponent* owner) : QGroupBox(nullptr), TControl(this, owner) {}

void TGroupBox::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    AlignControls(); // the contents rectangle lies below the title
}

TRadioGroup::TRadioGroup(TComponent* owner) : QGroupBox(nullptr), TControl(this, owner) {
    // The layout is set on the group box, so Rebuild can reach it through layout().
    new QVBoxLayout(this);
    items_.OnChange = [this] { Rebuild(); };
    // The button ids are entry indexes set in Rebuild, so the click sets ItemIndex directly.
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) {
        itemIndex_ = id;
        if (OnClick) OnClick(this);
    });
}

QRadioButton* TRadioGroup::Buttons(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void TRadioGroup::SetItemIndex(int index) {
    // Any index out of range selects none.
    itemIndex_ = index >= 0 && index < items_.Count() ? index : -1;
    ShowItemIndex();
}

void TRadioGroup::Rebuild() {
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* button = new QRadioButton(items_.Strings(i), this);
        // The id is the entry's index, which the idClicked handler takes as ItemIndex.
        group_.addButton(button, i);
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
    // With ItemIndex 2, a list cut to 2 entries resets it to -1; a smaller ItemIndex stays.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    ShowItemIndex();
}

void TRadioGroup::ShowItemIndex() {
    // An exclusive group would keep one button checked.
    group_.setExclusive(false);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(static_cast<int>(i) == itemIndex_);
    group_.setExclusive(true);
}

TStaticText::TStaticText(TComponent* owner) : TCustomLabel(nullptr), TControl(this, owner) {
    // The frame makes paintEvent apply the default indent of a framed label.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void TStaticText::SetCaption(const QString& caption) {
    SetCaptionText(caption);
    FontApplied();
}

void TStaticText::FontApplied() {
    // As for TLabel, only an unaligned one resizes itself.
    if (Align() == alNone) adjustSize();
}

void TLabel::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLabel(this, true, texts);
}

void TButton::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // Buttons, check boxes and radio buttons all pass the same "text" name to DescribeButton.
    DescribeButton(this, QStringLiteral("text"), texts);
}

void TCheckBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

void TRadioButton::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

void TEdit::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLineEdit(this, texts);
}

void TComboBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeCombo(this, texts);
}

void TMemo::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeMemo(this, texts);
}

void TListBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeList(this, texts);
}

void TGroupBox::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeGroup(this, texts);
}

void TRadioGroup::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeGroup(this, texts);
}

void TStaticText::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLabel(this, true, texts);
}

} // namespace vcl
