#include "langdb/Extract.h"

#include "localisation/Languages.h"
#include "localisation/ResourceFiles.h"
#include "base/FileReplacement.h"
#include "base/FileVersion.h"

#include <QFile>

#include <optional>
#include <stdexcept>

using namespace localisation;

namespace langdb {

namespace {

// Whether a regular file other than the one before stands at the destination now. A written file
// is always a new one renamed into place, so it differs from the one before even when it holds the
// same bytes: only device and inode are compared.
bool AnotherFile(const std::optional<FileVersion>& before, const std::optional<FileVersion>& after) {
    return after && (!before || after->Device != before->Device || after->Inode != before->Inode);
}

// The tool reads the file it is given, in the column asked for, through the program's code: a
// language database and context of its own, the program's records untouched.
LanguageContext ContextFor(LanguageDatabase& database, const QString& column) {
    LanguageContext context;
    context.Database = &database;
    context.LanguageColumn = column;
    return context;
}

} // namespace

std::uintmax_t ExtractResource(const std::filesystem::path& file, const QString& name, const QString& column,
                               const std::filesystem::path& destination, const DatabaseOptions& options) {
    if (ResolveOutput(destination.string()).kind != OutputTarget::Kind::Stream) {
        int error = 0;
        const auto before = CurrentVersion(destination, &error);
        {
            LanguageDatabase database(QFile::decodeName(file.c_str()), options.provider, options.password);
            ExtractResourceFile(ContextFor(database, column), name, QFile::decodeName(destination.c_str()));
        }
        if (AnotherFile(before, CurrentVersion(destination, &error)))
            return std::filesystem::file_size(destination);
    }

    LanguageDatabase database(QFile::decodeName(file.c_str()), options.provider, options.password);
    database.Ensure();
    ado::Query& query = *database.Query();
    database.Run(ResourceFileStatement(ContextFor(database, column), name));
    if (query.RecordCount() == 0)
        throw std::runtime_error("no resource '" + name.toStdString() + "' in " + file.string());
    const ado::Field value = query.FieldByName(column);
    if (value.IsNull())
        throw std::runtime_error("resource '" + name.toStdString() + "' has no file in column " +
                                 column.toStdString() + " (NULL)");
    const QByteArray bytes = value.AsBytes(); // throws when the column holds no binary data
    // The program's code writes regular files only and keeps its reasons to itself: the same bytes
    // go out again here, into a stream (standard output, a FIFO, a device) as such, and a failure
    // gives the system's reason.
    WriteWhole(destination.string(),
               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return static_cast<std::uintmax_t>(bytes.size());
}

} // namespace langdb
