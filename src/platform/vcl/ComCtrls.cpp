/*
 * Wraps Qt's tab bar, tree widget, tab widget, frame and tool button as controls with owners,
 * parents and events. Tab texts are edited through a TStrings adapter that blocks signals, and the
 * index setters block signals too, so OnChange fires only for selections the user makes. A list
 * view keeps column and row objects beside the Qt tree: each column change calls Show, which
 * rebuilds the whole header, and each row rewrites its sub-item cells whenever its string list
 * changes. A tab sheet moves by leaving its old tab, taking a new parent, then adding a tab.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>

namespace vcl {

namespace {

// The tabs of a tab bar; the attached objects ride in the tabs' data. Changing them is no choice
// of the user's, so the bar announces no change meanwhile.
class TTabBarStrings : public TStrings {
public:
    explicit TTabBarStrings(QTabBar* bar) : bar_(bar) {}
    int Count() const override { return bar_->count(); }
    void Clear() override {
        const QSignalBlocker quiet(bar_);
        // Tabs are removed from the end, so the index passed stays valid as the count shrinks.
        while (bar_->count() > 0)
            bar_->removeTab(bar_->count() - 1);
    }

protected:
    QString Get(int index) const override { return bar_->tabText(index); }
    QObject* GetObject(int index) const override { return bar_->tabData(index).value<QObject*>(); }
    void Put(int index, const QString& text) override { bar_->setTabText(index, text); }
    void PutObject(int index, QObject* object) override {
        bar_->setTabData(index, QVariant::fromValue(object));
    }
    void InsertItem(int index, const QString& text, QObject* object) override {
        const QSignalBlocker quiet(bar_);
        bar_->insertTab(index, text);
        bar_->setTabData(index, QVariant::fromValue(object));
    }
    void DeleteItem(int index) override {
        const QSignalBlocker quiet(bar_);
        bar_->removeTab(index);
    }

private:
    QTabBar* bar_;
};

} // namespace

TTabControl::TTabControl(TComponent* owner)
    : QTabBar(nullptr), TControl(this, owner), tabs_(std::make_unique<TTabBarStrings>(this)) {
    connect(this, &QTabBar::currentChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

TTabControl::~TTabControl() = default;

void TTabControl::SetTabIndex(int index) {
    // Blocking signals keeps a selection made in code from reaching OnChange, which is kept for
    // the user's choices.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void TListColumn::SetCaption(const QString& caption) {
    caption_ = caption;
    // Every column change sets the whole header again, because the captions are set as one list.
    columns_->Show();
}

void TListColumn::SetWidth(int width) {
    width_ = width;
    columns_->Show();
}

int TListColumn::Index() const {
    return columns_->IndexOf(this);
}

TListColumns::TListColumns(QTreeWidget* view) : view_(view) {
    // Run at construction, so a view with no columns already has its one blank header column.
    Show();
}

TListColumn* TListColumns::Items(int index) const {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return columns_[static_cast<std::size_t>(index)].get();
}

TListColumn* TListColumns::Add() {
    // The column's constructor is private, so make_unique cannot reach it; TListColumns can, as a
    // friend.
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(this)));
    Show();
    return columns_.back().get();
}

void TListColumns::Delete(int index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    columns_.erase(columns_.begin() + index);
    Show();
}

void TListColumns::Clear() {
    columns_.clear();
    Show();
}

int TListColumns::IndexOf(const TListColumn* column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].get() == column) return static_cast<int>(i);
    }
    return -1;
}

void TListColumns::Show() {
    // A view has one column at least; without columns of its own its header is empty.
    const int n = Count();
    view_->setColumnCount(std::max(n, 1));
    QStringList captions;
    for (const auto& column : columns_)
        captions << column->caption_;
    if (captions.isEmpty()) captions << QString();
    view_->setHeaderLabels(captions);
    // Widths are applied after the labels. For example, widths 50 and -1 give column 0 fifty
    // pixels and fit column 1 to its current contents.
    for (int i = 0; i < n; ++i) {
        const int width = columns_[static_cast<std::size_t>(i)]->width_;
        if (width >= 0)
            view_->setColumnWidth(i, width);
        else
            view_->resizeColumnToContents(i); // a negative width fits the contents
    }
}

TListItem::TListItem(QTreeWidgetItem* row) : row_(row) {
    // Any change to the sub-item list rewrites this row's cells after the first.
    subItems_.OnChange = [this] { ShowSubItems(); };
}

QString TListItem::Caption() const {
    return row_->text(0);
}

void TListItem::SetCaption(const QString& caption) {
    row_->setText(0, caption);
}

void TListItem::ShowSubItems() {
    const int n = subItems_.Count();
    // Cells beyond the new count are blanked. Going from three sub-items to one sets column 1 to
    // the text and clears columns 2 and 3.
    for (int i = 0; i < std::max(n, shownSubItems_); ++i)
        row_->setText(i + 1, i < n ? subItems_.Strings(i) : QString());
    shownSubItems_ = n;
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return items_[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add() {
    // Constructing the row with the view as its parent appends it to the view.
    items_.push_back(std::unique_ptr<TListItem>(new TListItem(new QTreeWidgetItem(view_))));
    return items_.back().get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    // The Qt row is deleted while the wrapper still holds its pointer; deleting a tree item takes
    // it out of its view.
    delete items_[static_cast<std::size_t>(index)]->row_;
    items_.erase(items_.begin() + index);
}

void TListItems::Clear() {
    // The wrappers go first, then the view deletes the Qt rows they pointed at.
    items_.clear();
    view_->clear();
}

TListView::TListView(TComponent* owner)
    : QTreeWidget(nullptr), TControl(this, owner), columns_(this), items_(this) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false); // each column keeps its width
}

TPageControl::TPageControl(TComponent* owner) : QTabWidget(nullptr), TControl(this, owner) {
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= count()) throw ListIndexError(index);
    // qobject_cast gives null for a page widget that is not a TTabSheet.
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::ActivePage() const {
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (!page || page->PageControl() != this) return;
    const QSignalBlocker quiet(this);
    setCurrentWidget(page);
}

void TPageControl::SetActivePageIndex(int index) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

TTabSheet::TTabSheet(TComponent* owner) : QWidget(nullptr), TControl(this, owner) {}

void TTabSheet::SetCaption(const QString& caption) {
    TControl::SetCaption(caption);
    // The tab index is looked up on each call, because indexes shift as other pages leave the
    // control.
    if (pageControl_) pageControl_->setTabText(PageIndex(), caption);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
    // The old tab is removed before pageControl_ changes, since PageIndex needs the old control
    // while the widget is still one of its pages.
    if (pageControl == pageControl_) return;
    if (pageControl_) {
        const QSignalBlocker quiet(pageControl_);
        pageControl_->removeTab(PageIndex());
    }
    pageControl_ = pageControl;
    // The control tree first, for the font; then the page control takes the widget into its pages.
    SetParent(pageControl);
    if (pageControl) {
        const QSignalBlocker quiet(pageControl);
        pageControl->addTab(this, Caption());
    }
}

int TTabSheet::PageIndex() const {
    return pageControl_ ? pageControl_->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

void TTabSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Aligned children are laid out again on every resize, so alClient and edge controls follow
    // the page's size.
    AlignControls();
}

TToolBar::TToolBar(TComponent* owner) : QFrame(nullptr), TControl(this, owner) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(1);
    row_->addStretch(); // the controls keep to the start of the bar
    // Keeps the current width and sets the bar's starting height.
    resize(width(), 29);
}

void TToolBar::childEvent(QChildEvent* event) {
    // Each new widget child goes just before the trailing stretch, which is always the last layout
    // item, so the controls line up in the order they were added.
    QFrame::childEvent(event);
    // Sent while the child may still be under construction: only its widget part can be relied on.
    if (event->added() && event->child()->isWidgetType() && row_)
        row_->insertWidget(row_->count() - 1, static_cast<QWidget*>(event->child()));
}

TToolButton::TToolButton(TComponent* owner) : QToolButton(nullptr), TControl(this, owner) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] {
        // A linked action takes the place of OnClick; OnClick runs only when there is no action.
        if (!link_.Execute() && OnClick) OnClick(this);
    });
}

void TToolButton::SetAction(TAction* action) {
    link_.SetAction(action, this, [this](const TAction& a) {
        setText(a.Caption());
        SetHint(a.Hint());
        setEnabled(a.Enabled());
    });
}

void TTabControl::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeTabs(this, true, texts);
}

void TListView::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeColumns(header(), texts);
}

void TPageControl::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // Each page lists its own tab; the control gives it room.
    DescribeTabs(tabBar(), false, texts);
}

void TToolButton::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

} // namespace vcl
