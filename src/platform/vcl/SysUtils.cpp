#include "platform/vcl/SysUtils.h"

#include "platform/vcl/Components.h"
#include "base/FileVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>

namespace vcl {

namespace {

EComponentError FileError(const QString& fileName, const QString& reason) {
    return EComponentError(QStringLiteral("%1: %2").arg(fileName, reason));
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString ExecutableFolder() {
    // /proc/self/exe names the file itself, links resolved, wherever it was copied to.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString path = exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

bool FileExists(const QString& fileName) {
    int error = 0;
    return CurrentVersion(QFile::encodeName(fileName).toStdString(), &error).has_value();
}

QByteArray ReadRegularFile(const QString& fileName) {
    // What was opened is checked, not the path, which may have changed since.
    RegularFile file(QFile::encodeName(fileName).toStdString());
    if (!file.IsOpen()) {
        // Opening read-only fails with EISDIR only for what is there but is not a regular file.
        if (file.Error() == EISDIR || file.Error() == NotARegularFile) throw FileError(fileName, QStringLiteral("not a file"));
        throw FileError(fileName, SystemReason(file.Error()));
    }
    const auto contents = file.ReadAll(std::numeric_limits<std::size_t>::max());
    if (!contents) throw FileError(fileName, SystemReason(file.Error()));
    return QByteArray(contents->data(), static_cast<qsizetype>(contents->size()));
}

} // namespace vcl
