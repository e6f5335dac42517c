#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace gallery {

// Writes bytes as the whole of file, or to the standard output for "-", as every tool of ours writes:
// a regular file is replaced whole or not at all (a full disk, the file-size limit leave what was
// there), a device or FIFO is written into, never replaced. The reason it failed, or "" when it did not.
QString WriteOutput(const QString& file, const QByteArray& bytes);

// A picture of the window as PNG bytes.
QByteArray PngOf(QWidget& window);

} // namespace gallery
