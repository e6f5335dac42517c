#include "gallery/FitCheck.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace gallery {

namespace {

// The width of a text as drawn: its widest line.
int Needed(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Hidden by itself or by a parent, except a page that its page control keeps behind another: the
// translator brings that to the front.
bool Shown(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
        if (w == top) break;
    }
    return true;
}

class Checker {
public:
    Checker(TForm& form, const QString& language) : form_(form), language_(language) {}

    void Visit(TComponent* c) {
        if (auto* w = qobject_cast<QWidget*>(c->Object()); w && Shown(w, &form_) && w->width() > 0) Measure(c, w);
        for (int i = 0; i < c->ComponentCount(); ++i)
            Visit(c->Components(i));
    }

    void Collect(TComponent* c) {
        if (auto* w = qobject_cast<QWidget*>(c->Object())) components_.insert(w);
        for (int i = 0; i < c->ComponentCount(); ++i)
            Collect(c->Components(i));
    }

    std::vector<FitFinding> Findings;

private:
    void Add(const TComponent* c, const QString& place, const QString& text, int needed, int available) {
        if (text.isEmpty() || needed <= available) return;
        Findings.push_back({form_.Name(), c->Name(), c->ClassName(), place, language_, text, needed, available});
    }

    // A caption drawn with its accelerator: the marks take no room.
    void AddCaption(const TComponent* c, const QWidget* w, const QString& place, const QString& text, int available) {
        Add(c, place, text, Needed(w->fontMetrics(), StripHotkey(text)), available);
    }

    void Measure(TComponent* c, QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) MeasureButton(c, b, QStringLiteral("text"));
        if (auto* panel = dynamic_cast<TPanel*>(c)) AddCaption(c, w, QStringLiteral("caption"), panel->Caption(), panel->contentsRect().width());
        if (auto* l = qobject_cast<QLabel*>(w)) MeasureLabel(c, l);
        if (auto* g = qobject_cast<QGroupBox*>(w)) MeasureGroup(c, g);
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) MeasureTabs(c, tabs->tabBar());
        if (auto* bar = qobject_cast<QTabBar*>(w)) MeasureTabs(c, bar);
        if (auto* tree = qobject_cast<QTreeView*>(w)) MeasureHeader(c, tree->header());
        if (auto* table = qobject_cast<QTableView*>(w)) MeasureHeader(c, table->horizontalHeader());
        if (auto* list = qobject_cast<QListWidget*>(w)) MeasureList(c, list);
        if (auto* box = qobject_cast<QComboBox*>(w)) MeasureCombo(c, box);
    }

    void MeasureButton(const TComponent* c, QAbstractButton* b, const QString& place) {
        const QStyle* style = b->style();
        int available = 0;
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton option;
            option.initFrom(b);
            const bool radio = qobject_cast<QRadioButton*>(b);
            available = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                              &option, b)
                            .width();
            if (!b->icon().isNull()) available -= b->iconSize().width() + 4;
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            QStyleOptionToolButton option;
            option.initFrom(tool);
            option.toolButtonStyle = tool->toolButtonStyle();
            option.features = QStyleOptionToolButton::None;
            option.subControls = QStyle::SC_ToolButton;
            option.iconSize = tool->iconSize();
            option.icon = tool->icon();
            int frame =
                style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, b->fontMetrics().height()), b).width();
            if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                frame += tool->iconSize().width() + 4;
            available = tool->width() - frame;
        } else if (auto* push = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton option;
            option.initFrom(push);
            if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            int frame =
                style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, b->fontMetrics().height()), b).width();
            if (!push->icon().isNull()) frame += push->iconSize().width() + 4;
            available = push->width() - frame;
        } else {
            available = b->contentsRect().width();
        }
        AddCaption(c, b, place, b->text(), available);
    }

    void MeasureLabel(const TComponent* c, QLabel* l) {
        const QString text = l->text();
        if (text.isEmpty() || Qt::mightBeRichText(text)) return;
        // Where the label puts a plain text: inside its frame, margin and indent.
        int available = l->contentsRect().width() - 2 * l->margin();
        int indent = l->indent();
        if (indent < 0 && l->frameWidth() > 0) indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
        if (indent > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight))) available -= indent;
        // Ours draw the accelerator; Qt's only with a buddy.
        const QString shown = dynamic_cast<TCustomLabel*>(l) || l->buddy() ? StripHotkey(text) : text;
        int needed = 0;
        if (l->wordWrap()) {
            // A wrapped text breaks between words; only a word wider than the label is cut.
            for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                needed = std::max(needed, l->fontMetrics().horizontalAdvance(word));
        } else {
            needed = Needed(l->fontMetrics(), shown);
        }
        Add(c, QStringLiteral("text"), text, needed, available);
    }

    // The room beside the title: the style's inset on the left, as much on the right.
    void MeasureGroup(const TComponent* c, QGroupBox* g) {
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.textAlignment = g->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isFlat()) option.features |= QStyleOptionFrame::Flat;
        option.lineWidth = 1;
        const int inset = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g).left();
        int available = g->width() - 2 * std::max(inset, 0);
        if (g->isCheckable()) {
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
            available -= g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g).left() - inset;
        }
        AddCaption(c, g, QStringLiteral("title"), g->title(), available);
        // The group's own buttons; a control placed on it is measured as itself.
        const auto buttons = g->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < buttons.size(); ++i)
            if (!components_.contains(buttons[i]) && Shown(buttons[i], g) && buttons[i]->width() > 0)
                MeasureButton(c, buttons[i], QStringLiteral("entry %1").arg(i));
    }

    // A tab as wide as the bar shows of it, less the style's room around a tab's text.
    void MeasureTabs(const TComponent* c, QTabBar* bar) {
        if (!bar || bar->isHidden()) return;
        const bool sideways = bar->shape() == QTabBar::RoundedEast || bar->shape() == QTabBar::RoundedWest ||
                              bar->shape() == QTabBar::TriangularEast || bar->shape() == QTabBar::TriangularWest;
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            const QRect shown = bar->tabRect(i) & bar->rect();
            // A label runs along its tab's longer side: on its side down a side bar, or across where
            // the bar draws it as on a top tab (the backstage view's).
            const bool down = sideways && shown.height() > shown.width();
            QStyleOptionTab option;
            option.initFrom(bar);
            option.shape = down || !sideways ? bar->shape() : QTabBar::RoundedNorth;
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
            const QSize frame = bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(space, space), bar);
            int available = down ? shown.height() - frame.height() : shown.width() - frame.width();
            if (!bar->tabIcon(i).isNull()) available -= bar->iconSize().width() + 4;
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* button = bar->tabButton(i, side)) available -= button->width();
            AddCaption(c, bar, QStringLiteral("tab %1").arg(i), bar->tabText(i), available);
        }
    }

    void MeasureHeader(const TComponent* c, QHeaderView* header) {
        if (!header || header->isHidden() || !header->model()) return;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            int available = header->sectionSize(i) - 2 * margin;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                available -= header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
            const QString text = header->model()->headerData(i, header->orientation()).toString();
            Add(c, QStringLiteral("column %1").arg(i), text, Needed(header->fontMetrics(), text), available);
        }
    }

    // A list's entries are as wide as its view, less the delegate's margins and check box.
    void MeasureList(const TComponent* c, QListWidget* list) {
        const QStyle* style = list->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            if (item->isHidden()) continue;
            int available = list->viewMode() == QListView::IconMode ? list->visualItemRect(item).width()
                                                                    : list->viewport()->width();
            available -= 2 * margin;
            if (item->flags() & Qt::ItemIsUserCheckable)
                available -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 2 * margin;
            if (!item->icon().isNull() && list->viewMode() == QListView::ListMode)
                available -= list->iconSize().width() + 2 * margin;
            Add(c, QStringLiteral("entry %1").arg(i), item->text(), Needed(list->fontMetrics(), item->text()),
                available);
        }
    }

    // An entry is shown in the box's field once chosen; the list that drops down grows to its entries.
    void MeasureCombo(const TComponent* c, QComboBox* box) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.subControls = QStyle::SC_All;
        const int available =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 4;
        for (int i = 0; i < box->count(); ++i)
            Add(c, QStringLiteral("entry %1").arg(i), box->itemText(i), Needed(box->fontMetrics(), box->itemText(i)),
                available);
    }

    TForm& form_;
    QString language_;
    QSet<const QWidget*> components_;
};

} // namespace

std::vector<FitFinding> CheckFit(TForm& form, const QString& language) {
    if (!form.isVisible()) form.show();
    // A page that was never in front has not had its size yet: each is brought forward once.
    for (QStackedWidget* stack : form.findChildren<QStackedWidget*>()) {
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i)
            stack->setCurrentIndex(i);
        stack->setCurrentIndex(current);
    }
    QCoreApplication::processEvents();
    Checker checker(form, language);
    checker.Collect(&form);
    for (int i = 0; i < form.MDIChildCount(); ++i)
        if (form.MDIChildren(i)->Owner() != &form) checker.Collect(form.MDIChildren(i));
    checker.Visit(&form);
    for (int i = 0; i < form.MDIChildCount(); ++i)
        if (form.MDIChildren(i)->Owner() != &form) checker.Visit(form.MDIChildren(i));
    return std::move(checker.Findings);
}

QString FitFindingLine(const FitFinding& f) {
    QString text = f.Text;
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("%1 %2: %3 %4 %5: needs %6 px, has %7: %8")
        .arg(f.Form, f.Language, f.ClassName, f.Component, f.Place)
        .arg(f.Needed)
        .arg(f.Available)
        .arg(text);
}

} // namespace gallery
