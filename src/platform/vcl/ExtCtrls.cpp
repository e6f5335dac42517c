/*
 * Implements a framed panel that paints its own centred caption and lays out its aligned controls
 * again on each resize, a picture that loads an image file by its extension, and an image control
 * that draws that picture. TImage hooks its picture's OnChange when it is built, so each
 * successful LoadFromFile reaches PictureChanged, which resizes the control when AutoSize is set
 * and then repaints it.
 */
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/DisplayedTexts.h"

#include "platform/vcl/SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vcl {

TPanel::TPanel(TComponent* owner) : QFrame(nullptr), TControl(this, owner) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TPanel::SetCaption(const QString& caption) {
    TControl::SetCaption(caption);
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Drawn as the platform's panels draw: '&' underlines the next character, "&&" shows one.
    QStyleOption option;
    option.initFrom(this);
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    // Where the style does not underline shortcuts, the mnemonic is hidden: '&' still does not
    // show and "&&" still shows one ampersand, but the next character is not underlined.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    painter.drawText(contentsRect(), flags, Caption());
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The aligned children's room depends on the panel's size, so they are placed again after each
    // resize.
    AlignControls();
}

void TPicture::LoadFromFile(const QString& fileName) {
    // The lower-cased suffix names the reader's format, e.g. "Photo.PNG" gives "png"; a name with
    // no extension gives an empty kind and is refused.
    const QByteArray kind = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (kind.isEmpty() || !QImageReader::supportedImageFormats().contains(kind))
        throw EComponentError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(QString::fromLatin1(kind)));
    // The whole file is read into memory and decoded from a buffer, with the kind taken from the
    // extension.
    QByteArray contents = ReadRegularFile(fileName);
    QBuffer buffer(&contents);
    QImageReader reader(&buffer, kind);
    QImage image = reader.read();
    if (image.isNull()) throw EComponentError(QStringLiteral("%1: %2").arg(fileName, reader.errorString()));
    // Only a successful read replaces the image, so a failure above leaves the old picture;
    // OnChange runs after the swap.
    image_ = std::move(image);
    if (OnChange) OnChange();
}

TImage::TImage(TComponent* owner) : QWidget(nullptr), TControl(this, owner) {
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    PictureChanged();
}

void TImage::PictureChanged() {
    if (autoSize_ && !picture_.Image().isNull()) {
        // A side that the alignment stretches keeps its size. For example, alTop keeps the width
        // and takes the picture's height, and alClient keeps both, so SetBounds leaves the size as
        // it was.
        const bool keepWidth = Align() == alTop || Align() == alBottom || Align() == alClient;
        const bool keepHeight = Align() == alLeft || Align() == alRight || Align() == alClient;
        SetBounds(Left(), Top(), keepWidth ? Width() : picture_.Width(),
                  keepHeight ? Height() : picture_.Height());
    }
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    // With no picture nothing is drawn, and the background shows.
    if (picture_.Image().isNull()) return;
    QPainter painter(this);
    // Stretch scales to the whole widget without keeping the aspect ratio; otherwise the picture
    // is drawn at its own size from the top-left corner and clipped by the widget.
    if (stretch_)
        painter.drawImage(rect(), picture_.Image());
    else
        painter.drawImage(0, 0, picture_.Image());
}

void TPanel::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    // A panel paints its caption itself.
    DescribePaintedCaption(this, Caption(), texts);
}

} // namespace vcl
