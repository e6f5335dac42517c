/*
 * Collects the texts that widgets, actions and components show into DisplayedText records, each
 * under a place name. Where a text must fit, AddMeasured also records the drawing widget's font
 * and a pixel room worked out from the widget's style metrics, icons and indicators.
 * DescribeUnmeasured records only place and text; it is used for titles, tooltips, rich text and
 * hidden items. Each Describe function appends to the caller's list in a fixed order, and some
 * then set flags on the entry just appended, so they depend on that order.
 */
#include "platform/vcl/DisplayedTexts.h"

#include "platform/vcl/ShownText.h"
#include "platform/vcl/StdCtrls.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

namespace vcl {

namespace {

using Ampersand = DisplayedText::Ampersand;

// A text that must fit: drawn in drawer's font, in room pixels.
void AddMeasured(QList<DisplayedText>& texts, const QString& place, const QString& text, const QWidget* drawer,
                 int room, Ampersand ampersands) {
    DisplayedText shown;
    shown.Place = place;
    shown.Text = text;
    shown.Font = drawer->font();
    shown.Room = room;
    shown.Ampersands = ampersands;
    texts.append(std::move(shown));
}

// The room a button's style leaves for its text.
int ButtonRoom(const QAbstractButton* b) {
    const QStyle* style = b->style();
    // For check and radio buttons the room is the style's contents rectangle, less the icon and a
    // 4-pixel gap: contents 120 with a 16-pixel icon leaves 100.
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        QStyleOptionButton option;
        option.initFrom(b);
        const bool radio = qobject_cast<const QRadioButton*>(b);
        int room =
            style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, b)
                .width();
        if (!b->icon().isNull()) room -= b->iconSize().width() + 4;
        return room;
    }
    if (auto* tool = qobject_cast<const QToolButton*>(b)) {
        // An icon-only tool button shows no text, so it gets NoRoom.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return DisplayedText::NoRoom;
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.toolButtonStyle = tool->toolButtonStyle();
        option.features = QStyleOptionToolButton::None;
        option.subControls = QStyle::SC_ToolButton;
        option.iconSize = tool->iconSize();
        option.icon = tool->icon();
        // The style's size for a button with zero-width content is its frame and padding, and the
        // room is what the widget's width leaves: width 80 with frame 12 gives 68.
        int frame =
            style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, b->fontMetrics().height()), b).width();
        if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            frame += tool->iconSize().width() + 4;
        return tool->width() - frame;
    }
    if (auto* push = qobject_cast<const QPushButton*>(b)) {
        QStyleOptionButton option;
        option.initFrom(push);
        // Auto-default and flat change the style's padding, so the option carries them as the
        // button has them.
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        int frame =
            style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, b->fontMetrics().height()), b).width();
        if (!push->icon().isNull()) frame += push->iconSize().width() + 4;
        return push->width() - frame;
    }
    // Any other button gets its contents rectangle's width.
    return b->contentsRect().width();
}

// The widget that shows an action on a bar or as a button, or null where only menus show it.
QWidget* ActionView(const QAction* action) {
    // The first tool bar widget, or tool button whose default action this is, wins; an action
    // shown only in menus has no view.
    for (QObject* place : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QToolBar*>(place))
            if (QWidget* view = bar->widgetForAction(const_cast<QAction*>(action))) return view;
        if (auto* button = qobject_cast<QToolButton*>(place); button && button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

} // namespace

void DescribeUnmeasured(const QString& place, const QString& text, QList<DisplayedText>& texts) {
    DisplayedText shown;
    shown.Place = place;
    shown.Text = text;
    texts.append(std::move(shown));
}

void TComponent::DescribeTexts(QList<DisplayedText>& texts) const {
    const QObject* o = Object();
    // Widgets go through DescribeWidget. Other objects, apart from actions, give their caption
    // only when they publish a Caption property.
    if (auto* widget = qobject_cast<const QWidget*>(o))
        DescribeWidget(widget, texts);
    else if (!qobject_cast<const QAction*>(o) && IsPublishedProp(this, QStringLiteral("Caption")))
        DescribeUnmeasured(QStringLiteral("caption"), o->property("Caption").toString(), texts);
}

void DescribeWidget(const QWidget* w, QList<DisplayedText>& texts) {
    // A window gives its title; a widget framed by an MDI subwindow also gives the frame's title.
    if (w->isWindow()) DescribeUnmeasured(QStringLiteral("title"), CaptionOfWindowTitle(w->windowTitle()), texts);
    if (auto* frame = qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
        DescribeUnmeasured(QStringLiteral("title"), CaptionOfWindowTitle(frame->windowTitle()), texts);
    // A page sits in its page control's stack.
    if (auto* tabs = qobject_cast<const QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
        if (const int i = tabs->indexOf(const_cast<QWidget*>(w)); i >= 0) {
            DescribeUnmeasured(QStringLiteral("tab"), tabs->tabText(i), texts);
            DescribeUnmeasured(QStringLiteral("tab tooltip"), TooltipText(tabs->tabToolTip(i)), texts);
        }
    // The tooltip entry is appended even when it is empty.
    DescribeUnmeasured(QStringLiteral("tooltip"), TooltipText(w->toolTip()), texts);
    // A bar's or panel's title; one without a caption leaves it out.
    if (auto* title = w->findChild<QLabel*>(QStringLiteral("title"), Qt::FindDirectChildrenOnly))
        DescribeUnmeasured(QStringLiteral("caption"), title->text(), texts);
}

void DescribeButton(const QAbstractButton* button, const QString& place, QList<DisplayedText>& texts) {
    AddMeasured(texts, place, button->text(), button, ButtonRoom(button), Ampersand::Accelerator);
}

void DescribePaintedCaption(const QWidget* widget, const QString& caption, QList<DisplayedText>& texts) {
    AddMeasured(texts, QStringLiteral("caption"), caption, widget, widget->contentsRect().width(), Ampersand::Accelerator);
}

void DescribeLabel(const QLabel* l, bool drawsAccelerator, QList<DisplayedText>& texts) {
    const QString text = l->text();
    if (Qt::mightBeRichText(text)) {
        DescribeUnmeasured(QStringLiteral("text"), text, texts);
        return;
    }
    // Where the label puts a plain text: inside its frame, margin and indent.
    int room = l->contentsRect().width() - 2 * l->margin();
    int indent = l->indent();
    // A negative indent on a framed label is taken as half the width of 'x', less the margin.
    if (indent < 0 && l->frameWidth() > 0)
        indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
    // The indent costs room only for left or right alignment.
    if (indent > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight))) room -= indent;
    // Qt's own label draws the accelerator only with a buddy.
    const bool accelerator = drawsAccelerator || l->buddy();
    AddMeasured(texts, QStringLiteral("text"), text, l, room, accelerator ? Ampersand::Accelerator : Ampersand::AsWritten);
    // Relies on AddMeasured having just appended this label's entry.
    texts.back().WrapsAtWords = l->wordWrap();
}

void DescribeGroup(const QGroupBox* g, QList<DisplayedText>& texts) {
    // The room beside the title: the style's inset on the left, as much on the right.
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.textAlignment = g->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isFlat()) option.features |= QStyleOptionFrame::Flat;
    option.lineWidth = 1;
    // The inset is the left edge of the title rectangle, taken again on the right: width 200 with
    // inset 8 gives 184.
    const int inset = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g).left();
    int room = g->width() - 2 * std::max(inset, 0);
    if (g->isCheckable()) {
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
        // A check box pushes the title right; that shift, measured with the same option, also
        // comes off the room.
        room -= g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g).left() - inset;
    }
    AddMeasured(texts, QStringLiteral("title"), g->title(), g, room, Ampersand::Accelerator);
    const auto buttons = g->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        const QAbstractButton* b = buttons[i];
        // Entries are numbered by position among the box's direct child buttons.
        const QString place = QStringLiteral("entry %1").arg(i);
        // Only plain, visible buttons with width are measured; component buttons, hidden ones and
        // zero-width ones are recorded unmeasured under the same place.
        if (!dynamic_cast<const TComponent*>(b) && !b->isHidden() && b->width() > 0)
            DescribeButton(b, place, texts);
        else
            DescribeUnmeasured(place, b->text(), texts);
    }
}

void DescribeLineEdit(const QLineEdit* edit, QList<DisplayedText>& texts) {
    DescribeUnmeasured(QStringLiteral("placeholder"), edit->placeholderText(), texts);
}

void DescribeMemo(const QPlainTextEdit* memo, QList<DisplayedText>& texts) {
    DescribeUnmeasured(QStringLiteral("placeholder"), memo->placeholderText(), texts);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        DescribeUnmeasured(QStringLiteral("line %1").arg(i), lines[i], texts);
}

void DescribeCombo(const QComboBox* box, QList<DisplayedText>& texts) {
    DescribeUnmeasured(QStringLiteral("placeholder"), box->placeholderText(), texts);
    // An entry is shown in the box's field once chosen; the list that drops down grows to its entries.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 4;
    for (int i = 0; i < box->count(); ++i)
        AddMeasured(texts, QStringLiteral("entry %1").arg(i), box->itemText(i), box, room, Ampersand::AsWritten);
}

void DescribeList(const QListWidget* list, QList<DisplayedText>& texts) {
    // An entry is as wide as the view, less the delegate's margins and check box.
    const QStyle* style = list->style();
    // The delegate's margin, the focus frame's plus one, is taken on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QString place = QStringLiteral("entry %1").arg(i);
        if (item->isHidden()) {
            DescribeUnmeasured(place, item->text(), texts);
        } else {
            // In icon mode an entry gets its own cell's width; in list mode, the whole viewport's.
            int room = list->viewMode() == QListView::IconMode ? list->visualItemRect(item).width()
                                                               : list->viewport()->width();
            room -= 2 * margin;
            if (item->flags() & Qt::ItemIsUserCheckable)
                room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 2 * margin;
            if (!item->icon().isNull() && list->viewMode() == QListView::ListMode)
                room -= list->iconSize().width() + 2 * margin;
            AddMeasured(texts, place, item->text(), list, room, Ampersand::AsWritten);
        }
        // Every entry, hidden or not, gets a tooltip entry.
        DescribeUnmeasured(place + QStringLiteral(" tooltip"), TooltipText(item->toolTip()), texts);
    }
}

void DescribeTabs(const QTabBar* bar, bool listed, QList<DisplayedText>& texts) {
    if (!bar) return;
    // East and west shapes put the bar on a side.
    const bool sideways = bar->shape() == QTabBar::RoundedEast || bar->shape() == QTabBar::RoundedWest ||
                          bar->shape() == QTabBar::TriangularEast || bar->shape() == QTabBar::TriangularWest;
    for (int i = 0; i < bar->count(); ++i) {
        const QString place = QStringLiteral("tab %1").arg(i);
        if (bar->isHidden() || !bar->isTabVisible(i)) {
            DescribeUnmeasured(place, bar->tabText(i), texts);
        } else {
            // A tab as wide as the bar shows of it, less the style's room around a tab's text. A
            // label runs along its tab's longer side: on its side down a side bar, or across where
            // the bar draws it as on a top tab (the backstage view's).
            const QRect shown = bar->tabRect(i) & bar->rect();
            // A side tab taller than wide has its label running down it and is measured along its
            // height. Otherwise it is measured as a top tab: a west tab 30 wide and 100 tall is
            // measured along its 100.
            const bool down = sideways && shown.height() > shown.width();
            QStyleOptionTab option;
            option.initFrom(bar);
            option.shape = down || !sideways ? bar->shape() : QTabBar::RoundedNorth;
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
            const QSize frame = bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(space, space), bar);
            // The style's frame around a tab's text comes off the tab's long side.
            int room = down ? shown.height() - frame.height() : shown.width() - frame.width();
            if (!bar->tabIcon(i).isNull()) room -= bar->iconSize().width() + 4;
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* button = bar->tabButton(i, side)) room -= button->width();
            AddMeasured(texts, place, bar->tabText(i), bar, room, Ampersand::Accelerator);
        }
        // Set on the entry just appended, whichever branch added it.
        texts.back().Listed = listed;
    }
}

void DescribeColumns(const QHeaderView* header, QList<DisplayedText>& texts) {
    // A null header, or one without a model, adds nothing.
    const QAbstractItemModel* model = header ? header->model() : nullptr;
    if (!model) return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < model->columnCount(); ++i) {
        const QString place = QStringLiteral("column %1").arg(i);
        const QString text = model->headerData(i, Qt::Horizontal).toString();
        if (header->isHidden() || header->isSectionHidden(i)) {
            DescribeUnmeasured(place, text, texts);
            continue;
        }
        // The section loses a margin on each side, and the sort indicator costs its mark plus one
        // margin: section 100, margin 4 and mark 16 leave 72.
        int room = header->sectionSize(i) - 2 * margin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
            room -= header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
        AddMeasured(texts, place, text, header, room, Ampersand::AsWritten);
    }
}

void DescribeAction(const QAction* a, QList<DisplayedText>& texts) {
    QString text = a->text();
    QString tooltip = TooltipText(a->toolTip());
    // When the action is shown on a bar, the view's tooltip and text replace the action's own.
    if (QWidget* view = ActionView(a)) {
        tooltip = TooltipText(view->toolTip());
        if (auto* button = qobject_cast<QAbstractButton*>(view))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(view))
            text = label->text();
        else if (auto* caption = view->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly))
            text = caption->text();
    }
    DescribeUnmeasured(QStringLiteral("text"), text, texts);
    // A tooltip that only repeats the text is recorded empty.
    DescribeUnmeasured(QStringLiteral("tooltip"), tooltip == text ? QString() : tooltip, texts);
}

} // namespace vcl
