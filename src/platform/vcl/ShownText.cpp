/*
 * Converts texts between how they were written and how Qt takes them in window titles and
 * tooltips, so that a literal "[*]" stays in a title and a hint is never read as mark-up.
 * WindowTitleOf and CaptionOfWindowTitle undo each other, as TooltipText undoes TooltipOfHint,
 * which first cuts the hint down with ShortHint.
 */
#include "platform/vcl/ShownText.h"

#include <QTextDocument>

namespace vcl {

namespace {

const QLatin1StringView Placeholder("[*]");
const QLatin1StringView DoubledPlaceholder("[*][*]");
const QLatin1StringView PlainOpen("<p style=\"white-space:pre\">");
const QLatin1StringView PlainClose("</p>");

} // namespace

QString WindowTitleOf(const QString& caption) {
    QString title = caption;
    // "Save [*]" becomes "Save [*][*]", which Qt shows as "Save [*]".
    return title.replace(Placeholder, DoubledPlaceholder);
}

QString CaptionOfWindowTitle(const QString& title) {
    QString caption = title;
    return caption.replace(DoubledPlaceholder, Placeholder);
}

QString ShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    // With no '|', indexOf gives -1 and the whole hint is kept; "Open|Opens a file" gives "Open".
    return bar < 0 ? hint : hint.left(bar);
}

QString TooltipOfHint(const QString& hint) {
    const QString shown = ShortHint(hint);
    if (!Qt::mightBeRichText(shown)) return shown;
    return PlainOpen + shown.toHtmlEscaped() + PlainClose;
}

QString TooltipText(const QString& tooltip) {
    // A tooltip without the wrapper is one TooltipOfHint returned unchanged, so it is already the
    // text shown.
    if (!tooltip.startsWith(PlainOpen) || !tooltip.endsWith(PlainClose)) return tooltip;
    // The reverse of toHtmlEscaped, "&amp;" last so that an escaped "&lt;" stays as written.
    QString text = tooltip.mid(PlainOpen.size(), tooltip.size() - PlainOpen.size() - PlainClose.size());
    text.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    text.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    text.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    return text.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
}

} // namespace vcl
