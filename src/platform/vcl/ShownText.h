#pragma once

#include <QString>

namespace vcl {

// Texts as Qt is to show them, which is exactly as they were written: a window title or a tooltip
// never reads a written text as mark-up.

// The window title that shows caption as written. Qt takes "[*]" in a title for the place of its
// "modified" mark and removes it; a doubled one shows once.
QString WindowTitleOf(const QString& caption);
// The caption a title made by WindowTitleOf shows.
QString CaptionOfWindowTitle(const QString& title);

// The part of a hint a tooltip shows: up to the first '|'. What follows is the long hint, for a
// status line.
QString ShortHint(const QString& hint);
// The tooltip that shows a hint's short part as plain text. Qt guesses whether a tooltip is rich
// text, so a hint that looks like mark-up ("the <Code> of the zone") is given as escaped rich text,
// kept on one line as plain text is; any other is given as it is.
QString TooltipOfHint(const QString& hint);
// What a tooltip made by TooltipOfHint shows, for checks of what a window shows.
QString TooltipText(const QString& tooltip);

} // namespace vcl
