#include "platform/vcl/SysUtils.h"

#include "platform/vcl/Components.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    struct stat status {};
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QByteArray ReadRegularFile(const QString& fileName) {
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FileError(fileName, SystemReason(errno));
    QFile file;
    // The handle is the file's from here on, closed with it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(fileName, file.errorString());
    }
    // What was opened is checked, not the path, which may have changed since.
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw FileError(fileName, SystemReason(errno));
    if (!S_ISREG(status.st_mode)) throw FileError(fileName, QStringLiteral("not a file"));
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileError(fileName, file.errorString());
    return contents;
}
