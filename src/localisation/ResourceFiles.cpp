#include "localisation/ResourceFiles.h"

#include "localisation/Languages.h"
#include "base/FileReplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace localisation {

namespace {

// Writes bytes to a temporary file beside the destination (symbolic links followed), syncs them to
// disk, and renames the file over the destination once it is complete, then syncs the folder; a
// crash at any moment leaves either the old file or the new one whole. Any failure removes the
// temporary file and leaves the destination as it was; a write past the file-size limit is such a
// failure, not the end of the process. A destination its owner made read-only, or anything but a
// regular file, is not replaced.
void SaveWhole(const QString& destination, const QByteArray& bytes) {
    Replacement file(QFile::encodeName(destination).toStdString());
    file.Reserve(static_cast<std::size_t>(bytes.size()));
    file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.Commit();
}

} // namespace

QString ResourceFileStatement(const QString& resourceName) {
    return ResourceFileStatement(ProgramLanguageContext(), resourceName);
}

QString ResourceFileStatement(const LanguageContext& context, const QString& resourceName) {
    return QStringLiteral("select ") + context.LanguageColumn +
           QStringLiteral(" from ResourceFiles where ResourceName=") + TextLiteral(resourceName);
}

QString ExtractResourceFile(const QString& resourceName, const QString& destination) {
    return ExtractResourceFile(ProgramLanguageContext(), resourceName, destination);
}

QString ExtractResourceFile(const LanguageContext& context, const QString& resourceName,
                            const QString& destination) {
    const QString column = context.LanguageColumn;
    context.Database->Read(ResourceFileStatement(context, resourceName), [&](ado::Query& query) {
        if (query.RecordCount() <= 0) return;
        const ado::Field value = query.FieldByName(column);
        if (!value.IsNull()) SaveWhole(destination, value.AsBytes());
    });
    return destination;
}

} // namespace localisation
