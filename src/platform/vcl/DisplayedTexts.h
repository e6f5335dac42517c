#pragma once

#include "platform/vcl/Components.h"

#include <QString>

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabBar;
class QWidget;

namespace vcl {

// How the widgets the controls are made of show their texts, for the controls' DescribeTexts. Each
// adds to texts in the order a reader meets them; place names are as DisplayedText gives them.

// A text that has no room to fit: a title, a tooltip, a hidden entry, a text that grows.
void DescribeUnmeasured(const QString& place, const QString& text, QList<DisplayedText>& texts);

// What any widget shows around its content: a window's title (an MDI child's on its frame), the
// tab and tab tooltip of a page in a page control, the tooltip, and the caption a bar or panel
// shows in a title label of its own.
void DescribeWidget(const QWidget* widget, QList<DisplayedText>& texts);

// A button's text at place, in the room its style leaves beside the check mark, icon or frame.
void DescribeButton(const QAbstractButton* button, const QString& place, QList<DisplayedText>& texts);
// A caption painted by the control itself inside its contents, accelerator drawn.
void DescribePaintedCaption(const QWidget* widget, const QString& caption, QList<DisplayedText>& texts);
// A label's text, inside its frame, margin and indent; ampersands as the label draws them. Rich
// text has no room.
void DescribeLabel(const QLabel* label, bool drawsAccelerator, QList<DisplayedText>& texts);
// A group's title, in the room beside the style's inset, and its own buttons as "entry n". A button
// that is a component of its own describes itself, so the group gives it no room.
void DescribeGroup(const QGroupBox* group, QList<DisplayedText>& texts);
void DescribeLineEdit(const QLineEdit* edit, QList<DisplayedText>& texts);
// The placeholder and each line ("line n").
void DescribeMemo(const QPlainTextEdit* memo, QList<DisplayedText>& texts);
// The placeholder and each entry, in the room of the box's field.
void DescribeCombo(const QComboBox* box, QList<DisplayedText>& texts);
// Each entry and its tooltip ("entry n", "entry n tooltip"), in the room of the view.
void DescribeList(const QListWidget* list, QList<DisplayedText>& texts);
// Each tab ("tab n") in the room the bar shows of it. listed false: the pages list them.
void DescribeTabs(const QTabBar* bar, bool listed, QList<DisplayedText>& texts);
// Each column's header ("column n") in its section's room; columns are those of the model.
void DescribeColumns(const QHeaderView* header, QList<DisplayedText>& texts);
// An action's text and its tooltip (left out where it is the text). Where the action has a view of
// its own (a button on a bar or in a group), both are read from there; in menus, the entry shows the
// action's own.
void DescribeAction(const QAction* action, QList<DisplayedText>& texts);

} // namespace vcl
