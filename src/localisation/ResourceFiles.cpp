#include "localisation/ResourceFiles.h"

#include "localisation/Languages.h"
#include "settings/FileSizeLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// Where the bytes go: the destination, or the file at the end of its chain of symbolic links, so
// that a link stays a link. A chain that does not end replaces the link itself.
QString FinalPath(const QString& destination) {
    QFileInfo info(destination);
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink()) return info.filePath();
        info.setFile(info.symLinkTarget());
    }
    return destination;
}

// The folder part of a path, with its closing '/'; empty for a bare name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file beside target under a name no one else uses, created as any new file is: with the
// mode 0666 less the umask.
int CreateBeside(const std::string& target, std::string& temporary) {
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(folder.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", QRandomGenerator::global()->generate());
        temporary = folder + '.' + name + '.' + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the folder's entries durable: after a rename, so that the new name survives a crash. File
// systems that cannot sync a folder say EINVAL; they have nothing more to write.
void SyncFolder(const std::string& target) {
    const std::string folder = FolderOf(target);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Fail("cannot open the folder of " + target, error);
    }
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL) Fail("cannot sync the folder of " + target, error);
}

// Whether the file at target may be replaced; errno's value when not. A file with no write bit at
// all, or marked immutable or append-only, is read-only for everyone, root included, whose
// permission checks would pass; any other file is writable when the caller may write it.
int ReplaceRefusal(const std::string& target, const struct stat& status) {
    if ((status.st_mode & 0222) == 0) return EACCES;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) return EPERM;
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// Writes bytes to a temporary file beside the destination, syncs them to disk, and renames the file
// over the destination once it is complete, then syncs the folder; a crash at any moment leaves
// either the old file or the new one whole. Any failure removes the temporary file and leaves the
// destination as it was; a write past the file-size limit is such a failure, not the end of the
// process.
void SaveWhole(const QString& destination, const QByteArray& bytes) {
    const FileSizeLimitFailsWrites sizeLimit;
    const std::string target = QFile::encodeName(FinalPath(destination)).toStdString();
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) Fail("cannot write " + target, EISDIR);
    // A file its owner made read-only is not replaced behind the owner's back.
    if (replacing) {
        if (const int refusal = ReplaceRefusal(target, old)) Fail("cannot write " + target, refusal);
    }

    std::string temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) {
        const int error = errno;
        Fail("cannot create a file beside " + target, error);
    }
    const auto discard = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail("cannot write " + temporary, error);
    };
    // Room for the whole file at once: cheaper than finding it block by block as the bytes come, and
    // a disk without the room fails here, before anything is written. Not every file system can.
    if (!bytes.isEmpty() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        discard(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) discard(n < 0 ? errno : EIO);
        done += n;
    }
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) discard(errno);
    // The data must be on disk before the name points at it: a rename alone may reach the disk first
    // and leave an empty file where a good one stood.
    if (::fdatasync(fd) != 0) discard(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("cannot write " + temporary, error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("cannot replace " + target, error);
    }
    SyncFolder(target);
}

} // namespace

QString ResourceFileStatement(const QString& resourceName) {
    return QStringLiteral("select ") + LanguageSettings.LanguageColumn +
           QStringLiteral(" from ResourceFiles where ResourceName=") + TextLiteral(resourceName);
}

QString ExtractResourceFile(const QString& resourceName, const QString& destination) {
    const QString column = LanguageSettings.LanguageColumn;
    ReadLanguageDatabase(ResourceFileStatement(resourceName), [&](ado::Query& query) {
        if (query.RecordCount() <= 0) return;
        const ado::Field value = query.FieldByName(column);
        if (!value.IsNull()) SaveWhole(destination, value.AsBytes());
    });
    return destination;
}
