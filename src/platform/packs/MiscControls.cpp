/*
 * Two Qt widgets that join the vcl control tree. One is a link label that opens its URL on a left
 * click. The other is a push button that shows a colour swatch and lets the user pick a new colour
 * through a colour dialog. Each one reports its shown text through DescribeTexts.
 */
#include "platform/packs/MiscControls.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

using namespace vcl;

namespace packs {

TBrowseURL::TBrowseURL(TComponent* owner) : TCustomLabel(nullptr), TControl(this, owner) {
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    // The text is drawn in the palette's link colour, so the label looks like a link.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    setPalette(palette);
}

void TBrowseURL::SetCaption(const QString& caption) {
    SetCaptionText(caption);
    // The label resizes to fit the new text unless an Align setting decides its size.
    FontApplied();
}

void TBrowseURL::FontApplied() {
    if (Align() == alNone) adjustSize();
}

void TBrowseURL::mouseReleaseEvent(QMouseEvent* event) {
    TCustomLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts, so pressing and dragging off the label
    // opens nothing. fromUserInput also accepts a bare host name without a scheme.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (!url_.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(url_));
}

TColorButton::TColorButton(TComponent* owner) : QPushButton(nullptr), TControl(this, owner) {
    SetColor(color_);
    connect(this, &QPushButton::clicked, this, &TColorButton::ChooseColor);
}

void TColorButton::SetColor(const QColor& color) {
    color_ = color;
    // The swatch is a pixmap of the button's current icon size, filled with the colour.
    QPixmap swatch(iconSize());
    swatch.fill(color_);
    setIcon(QIcon(swatch));
}

void TColorButton::ChooseColor() {
    const QColor color = QColorDialog::getColor(color_, this, text());
    // OnChange runs only after the user picks a colour, never on a call to SetColor.
    if (!color.isValid()) return; // cancelled
    SetColor(color);
    if (OnChange) OnChange(this);
}

void TBrowseURL::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeLabel(this, true, texts);
}

void TColorButton::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeButton(this, QStringLiteral("text"), texts);
}

} // namespace packs
