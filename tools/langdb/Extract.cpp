#include "langdb/Extract.h"

#include "localisation/Languages.h"
#include "localisation/ResourceFiles.h"
#include "settings/FileReplacement.h"
#include "settings/FileVersion.h"

#include <QFile>

#include <optional>
#include <stdexcept>

namespace langdb {

namespace {

// Whether a regular file other than the one before stands at the destination now. A written file
// is always a new one renamed into place, so it differs from the one before even when it holds the
// same bytes: only device and inode are compared.
bool AnotherFile(const std::optional<FileVersion>& before, const std::optional<FileVersion>& after) {
    return after && (!before || after->Device != before->Device || after->Inode != before->Inode);
}

// The tool borrows the program's shared language database and settings for one call.
class BorrowedLanguageDatabase {
public:
    BorrowedLanguageDatabase(const std::filesystem::path& file, const QString& column,
                             const DatabaseOptions& options)
        : saved_(LanguageSettings) {
        DropLanguageDatabase();
        LanguageSettings.LanguageColumn = column;
        EnsureLanguageDatabase();
        // The program reads languages.mdb in its own folder; the tool reads the file it is given.
        LanguageConnection()->ConnectionString = ConnectionStringFor(file, options);
    }
    ~BorrowedLanguageDatabase() {
        DropLanguageDatabase();
        LanguageSettings = saved_;
    }
    BorrowedLanguageDatabase(const BorrowedLanguageDatabase&) = delete;
    BorrowedLanguageDatabase& operator=(const BorrowedLanguageDatabase&) = delete;

private:
    LanguageSettingsRecord saved_;
};

} // namespace

std::uintmax_t ExtractResource(const std::filesystem::path& file, const QString& name, const QString& column,
                               const std::filesystem::path& destination, const DatabaseOptions& options) {
    if (ResolveOutput(destination.string()).kind != OutputTarget::Kind::Stream) {
        int error = 0;
        const auto before = CurrentVersion(destination, &error);
        {
            const BorrowedLanguageDatabase database(file, column, options);
            ExtractResourceFile(name, QFile::decodeName(destination.c_str()));
        }
        if (AnotherFile(before, CurrentVersion(destination, &error)))
            return std::filesystem::file_size(destination);
    }

    const BorrowedLanguageDatabase database(file, column, options);
    ado::Query& query = *LanguageQuery();
    RunLanguageQuery(ResourceFileStatement(name));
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
