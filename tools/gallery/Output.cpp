/*
 * Turns WriteWhole's failure into a message string instead of an exception, and renders a widget
 * to PNG bytes in memory.
 */
#include "gallery/Output.h"

#include "base/FileReplacement.h"

#include <QBuffer>
#include <QWidget>

#include <cstring>
#include <string_view>

namespace gallery {

QString WriteOutput(const QString& file, const QByteArray& bytes) {
    try {
        WriteWhole(file.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return {};
    } catch (const FileError& error) {
        // The system's text for the error number, in the local encoding.
        return QString::fromLocal8Bit(std::strerror(error.Error()));
    }
}

QByteArray PngOf(QWidget& window) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    window.grab().save(&buffer, "PNG");
    return png;
}

} // namespace gallery
