// What a tooltip shows, read the way Qt's tooltip reads it: as rich text when it looks like some.
#pragma once

#include <QString>
#include <QTextDocument>

namespace testsupport {

inline QString TooltipShown(const QString& tooltip) {
    if (!Qt::mightBeRichText(tooltip)) return tooltip;
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText();
}

} // namespace testsupport
