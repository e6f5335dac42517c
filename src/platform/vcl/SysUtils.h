#pragma once

#include <QByteArray>
#include <QString>

namespace vcl {

// Folder of the running executable, links resolved, ending with '/'.
QString ExecutableFolder();

// True when a regular file is at that path, a link counting when its target is one. A folder, a
// FIFO or a device is no file.
bool FileExists(const QString& fileName);

// The whole contents of the regular file at that path. Opening never waits, so that a FIFO or a
// device that was put there instead cannot hang the caller; anything but a regular file, and a
// file that cannot be read, throws EComponentError.
QByteArray ReadRegularFile(const QString& fileName);

} // namespace vcl
