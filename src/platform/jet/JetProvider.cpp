#include "platform/jet/JetProvider.h"

#include "platform/ado/DatabaseError.h"
#include "platform/jet/FileHeader.h"
#include "platform/jet/OpenFile.h"
#include "base/FileVersion.h"
#include "base/Logging.h"

#include <QFile>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>

using namespace settings;

namespace jet {
namespace {

using ado::DatabaseError;
using ado::FieldValue;
using namespace detail;

// One version of a file open in this process, shared by every session that reads the path and by a
// read-ahead. Whoever reads it holds its lock for the whole statement.
struct SharedVersion {
    explicit SharedVersion(const FileVersion& v) : version(v) {}
    const FileVersion version;
    std::mutex use;
    std::unique_ptr<OpenFile> file; // once checked whole; empty until then, or when it failed
};

// The versions open in this process: for each path, the newest one asked for, while anyone holds it.
std::shared_ptr<SharedVersion> VersionFor(const std::string& path, const FileVersion& version) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<SharedVersion>> versions;
    const std::lock_guard guard(lock);
    std::erase_if(versions, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<SharedVersion>& slot = versions[path];
    if (auto found = slot.lock(); found && found->version == version) return found;
    auto made = std::make_shared<SharedVersion>(version);
    slot = made;
    return made;
}

class JetSession final : public ado::Session {
public:
    JetSession(const ado::ConnectionString& connection, QString providerName, bool readsAce)
        : providerName_(std::move(providerName)), readsAce_(readsAce), admits_(true),
          path_(QFile::encodeName(connection.DataSource()).toStdString()),
          password_(connection.DatabasePassword().toStdU16String()) {
        if (connection.DataSource().isEmpty())
            throw DatabaseError(QStringLiteral("the connection string names no Data Source"));
        Guarded([] { return 0; });
    }

    // A session that reads a file ahead of the sessions that will use it: it checks the file whole
    // but asks for no password and no format, which each of those sessions checks for itself.
    explicit JetSession(std::string path) : readsAce_(true), admits_(false), path_(std::move(path)) {}

    ado::Recordset Execute(const ado::Statement& statement) override {
        return Guarded([&] { return Run(statement); });
    }

    std::vector<ado::TableSchema> Schema() override {
        return Guarded([&] { return ReadSchema(); });
    }

    // Finds the rows and builds the index that the statement will need, and keeps the version open
    // for as long as the result is held.
    std::shared_ptr<const void> Prepare(const ado::Statement& statement) {
        Guarded([&] {
            ReadRowsFor(file_->GetTable(statement.table), statement);
            return 0;
        });
        return shared_;
    }

private:
    // A statement holds the version it reads, locked, and file_ points to it meanwhile. What was
    // read of a file cut short while it was read is void: the statement fails, and the next one
    // opens the file anew.
    template <typename Read> std::invoke_result_t<Read> Guarded(Read read) {
        const std::shared_ptr<SharedVersion> version = Refresh();
        const std::lock_guard held(version->use, std::adopt_lock);
        file_ = version->file.get();
        try {
            auto result = read();
            ThrowIfChanged(*version);
            file_ = nullptr;
            return result;
        } catch (const DatabaseError&) {
            file_ = nullptr;
            ThrowIfChanged(*version);
            throw;
        }
    }

    void ThrowIfChanged(SharedVersion& version) {
        if (!version.file->File().ChangedWhileRead()) return;
        version.file.reset();
        shared_.reset();
        throw DatabaseError(QStringLiteral("%1 changed while it was read").arg(Path(path_)));
    }

    ado::Recordset Run(const ado::Statement& statement) {
        Table& table = file_->GetTable(statement.table);
        ReadRowsFor(table, statement);
        ado::Recordset result;
        if (statement.kind == ado::Statement::Kind::Count) {
            result.columns << statement.countAlias;
            result.rows.push_back({static_cast<std::int64_t>(table.rows.size())});
            return result;
        }
        std::vector<const Column*> selected;
        for (const QString& name : statement.columns) {
            const Column* c = table.Find(name);
            if (!c) throw DatabaseError(QStringLiteral("no column %1 in table %2").arg(name, table.name));
            selected.push_back(c);
            result.columns << c->name;
        }
        auto addRow = [&](std::uint32_t ordinal) {
            const RowView fields = file_->ReadRow(table, table.rows[ordinal]);
            std::vector<FieldValue> row;
            row.reserve(selected.size());
            for (const Column* c : selected)
                row.push_back(file_->Decode(table, *c, fields));
            result.rows.push_back(std::move(row));
        };
        if (statement.where.empty()) {
            for (std::uint32_t i = 0; i < table.rows.size(); ++i)
                addRow(i);
            return result;
        }
        // The first condition is answered by its column's index, the others row by row.
        std::vector<std::pair<const Column*, const ado::Literal*>> others;
        for (std::size_t k = 1; k < statement.where.size(); ++k)
            others.emplace_back(Checked(table, statement.where[k]), &statement.where[k].value);
        for (std::uint32_t i : Matches(table, statement.where.front())) {
            if (!others.empty()) {
                const RowView fields = file_->ReadRow(table, table.rows[i]);
                const bool all = std::all_of(others.begin(), others.end(), [&](const auto& o) {
                    return ado::Matches(file_->Decode(table, *o.first, fields), *o.second);
                });
                if (!all) continue;
            }
            addRow(i);
        }
        return result;
    }

    std::vector<ado::TableSchema> ReadSchema() {
        std::vector<ado::TableSchema> tables;
        for (const QString& name : file_->UserTableNames()) {
            Table& t = file_->GetTable(name);
            file_->ReadRows(t); // a table whose rows cannot be found fails here too
            ado::TableSchema schema{t.name, {}};
            for (const Column& c : t.columns)
                schema.columns.push_back({c.name, TypeOf(c.type), c.size});
            tables.push_back(std::move(schema));
        }
        return tables;
    }

private:
    static ado::DataType TypeOf(ColumnType type) {
        using ado::DataType;
        switch (type) {
        case ColumnType::Boolean:
            return DataType::Boolean;
        case ColumnType::Byte:
            return DataType::Byte;
        case ColumnType::Integer:
            return DataType::Integer;
        case ColumnType::LongInteger:
            return DataType::LongInteger;
        case ColumnType::Currency:
            return DataType::Currency;
        case ColumnType::Single:
            return DataType::Single;
        case ColumnType::Double:
            return DataType::Double;
        case ColumnType::DateTime:
            return DataType::DateTime;
        case ColumnType::Binary:
            return DataType::Binary;
        case ColumnType::Text:
            return DataType::Text;
        case ColumnType::LongBinary:
            return DataType::LongBinary;
        case ColumnType::LongText:
            return DataType::LongText;
        case ColumnType::Guid:
            return DataType::Guid;
        case ColumnType::Numeric:
            return DataType::Numeric;
        default:
            return DataType::Other;
        }
    }

    // Looks at the file again, and gives the version there now with its lock held: the one this
    // session read before, one another session or a read-ahead has open, or the file opened anew.
    std::shared_ptr<SharedVersion> Refresh() {
        int error = 0;
        const auto version = CurrentVersion(path_, &error);
        if (!version) {
            shared_.reset();
            if (error == ENOENT || error == ENOTDIR)
                throw DatabaseError(QStringLiteral("database file not found: %1").arg(Path(path_)));
            throw DatabaseError(QStringLiteral("cannot open %1: %2")
                                    .arg(Path(path_), QString::fromStdString(FileErrorReason(error))));
        }
        const bool known = shared_ && shared_->version == *version;
        std::shared_ptr<SharedVersion> found = known ? shared_ : VersionFor(path_, *version);
        shared_.reset();
        std::unique_lock lock(found->use);
        if (found->file && found->file->File().ChangedWhileRead()) found->file.reset();
        if (!found->file)
            found->file = OpenVersion(*version);
        else if (!known)
            Admit(found->file->File());
        shared_ = found;
        lock.release();
        return found;
    }

    // Whether this session may read the file: its provider reads the format, and the password is
    // the file's.
    void Admit(Reader& reader) const {
        if (!admits_) return;
        if (reader.Format() == FileFormat::Ace && !readsAce_)
            throw DatabaseError(
                QStringLiteral("provider %1 does not support the format of %2 (Access 2007 or later)")
                    .arg(providerName_, Path(path_)));
        if (!PasswordMatches(ReadHeaderFields(reader.Start()), password_))
            throw DatabaseError(QStringLiteral("not a valid password for %1").arg(Path(path_)));
    }

    std::unique_ptr<OpenFile> OpenVersion(const FileVersion& version) {
        // The reader refuses what is not an Access file, or an encrypted one, from its header.
        auto file = std::make_unique<OpenFile>(path_, version);
        Reader& reader = file->File();
        Admit(reader);
        try {
            reader.CheckWhole();
            // A file whose tables cannot all be found is refused whole, whatever a statement asks.
            reader.CheckStructure();
        } catch (const DatabaseError&) {
            if (reader.ChangedWhileRead())
                throw DatabaseError(QStringLiteral("%1 changed while it was read").arg(Path(path_)));
            throw;
        }
        if (reader.ChangedWhileRead())
            throw DatabaseError(QStringLiteral("%1 changed while it was read").arg(Path(path_)));
        return file;
    }

    // The table's rows are found on its first use, in the same pass over its pages that builds the
    // index the statement's first condition needs, when the statement is sound. Damage is reported
    // before a mistake in the statement, whichever the statement is.
    void ReadRowsFor(Table& table, const ado::Statement& statement) {
        if (table.rowsRead) return;
        const Column* indexed = nullptr;
        if (statement.kind != ado::Statement::Kind::Count && !statement.where.empty()) {
            try {
                for (const QString& name : statement.columns)
                    if (!table.Find(name)) throw DatabaseError(QString());
                for (const auto& condition : statement.where)
                    indexed = Checked(table, condition);
                indexed = Checked(table, statement.where.front());
            } catch (const DatabaseError&) {
                indexed = nullptr;
            }
        }
        if (indexed)
            EnsureIndex(table, *indexed);
        else
            file_->ReadRows(table);
    }

    // The column a condition names, once its literal is known to suit it.
    static const Column* Checked(const Table& table, const ado::Statement::Condition& where) {
        const Column* c = table.Find(where.column);
        if (!c) throw DatabaseError(QStringLiteral("no column %1 in table %2").arg(where.column, table.name));
        const bool text = std::holds_alternative<QString>(where.value);
        if (!IsTextType(c->type) && !IsNumberType(c->type))
            throw DatabaseError(
                QStringLiteral("column %1 of table %2 cannot be compared").arg(c->name, table.name));
        if (IsTextType(c->type) != text)
            throw DatabaseError(
                QStringLiteral("type mismatch: column %1 of table %2 compared with %3")
                    .arg(c->name, table.name, text ? QStringLiteral("a text") : QStringLiteral("a number")));
        return c;
    }

    // Fills an index of one column on its first use: each value's key, to the rows holding it.
    // add(index, row, ordinal) files one row under its key.
    template <typename Index, typename Add>
    Index& IndexOf(Table& table, const Column& c, std::unordered_map<std::size_t, Index>& indexes, Add add) {
        if (auto found = indexes.find(c.index); found != indexes.end()) return found->second;
        // One pass over the table's pages, in the order of its rows; kept only once whole, so that
        // a value that cannot be read fails this statement and the next alike.
        Index index;
        std::uint32_t ordinal = 0;
        std::vector<RowPlace> places;
        file_->File().ScanRows(table.def, [&](RowPlace place, const RowView& row) {
            add(index, row, ordinal);
            ++ordinal;
            if (!table.rowsRead) places.push_back(place);
        });
        if (!table.rowsRead) {
            table.rows = std::move(places);
            table.rowsRead = true;
        } else if (ordinal != table.rows.size()) {
            throw DatabaseError(QStringLiteral("%1 changed while it was being read").arg(Path(path_)));
        }
        return indexes.emplace(c.index, std::move(index)).first->second;
    }

    // The index of a column that can be compared, built on its first use.
    void EnsureIndex(Table& table, const Column& c) {
        if (IsTextType(c.type)) {
            // Most keys are ASCII, folded in place into one buffer: no text made for each row.
            QString folded;
            IndexOf(table, c, table.textIndexes, [&](auto& index, const RowView& row, std::uint32_t ordinal) {
                switch (file_->File().FoldedAsciiText(table.def, row, c.index, folded)) {
                case Reader::Folded::Null:
                    return;
                case Reader::Folded::Done:
                    index[folded].push_back(ordinal);
                    return;
                case Reader::Folded::NotAscii:
                    break;
                }
                const FieldValue v = file_->Decode(table, c, row);
                if (const auto* s = std::get_if<QString>(&v)) index[s->toCaseFolded()].push_back(ordinal);
            });
        } else if (IsIntegerType(c.type)) {
            IndexOf(table, c, table.numberIndexes,
                    [&](auto& index, const RowView& row, std::uint32_t ordinal) {
                        const FieldValue v = file_->Decode(table, c, row);
                        if (const auto* n = std::get_if<std::int64_t>(&v)) index[*n].push_back(ordinal);
                    });
        } else {
            IndexOf(table, c, table.floatIndexes,
                    [&](auto& index, const RowView& row, std::uint32_t ordinal) {
                        const FieldValue v = file_->Decode(table, c, row);
                        if (const auto* d = std::get_if<double>(&v)) index[*d].push_back(ordinal);
                    });
        }
    }

    const std::vector<std::uint32_t>& Matches(Table& table, const ado::Statement::Condition& where) {
        static const std::vector<std::uint32_t> none;
        const Column* c = Checked(table, where);
        EnsureIndex(table, *c);
        auto find = [&](const auto& index, const auto& key) -> const std::vector<std::uint32_t>& {
            const auto found = index.find(key);
            return found == index.end() ? none : found->second;
        };
        if (IsTextType(c->type))
            return find(table.textIndexes.at(c->index), std::get<QString>(where.value).toCaseFolded());
        const std::int64_t number = std::get<std::int64_t>(where.value);
        if (IsIntegerType(c->type)) return find(table.numberIndexes.at(c->index), number);
        return find(table.floatIndexes.at(c->index), static_cast<double>(number));
    }

    QString providerName_;
    bool readsAce_;
    bool admits_;
    std::string path_;
    std::u16string password_;
    std::shared_ptr<SharedVersion> shared_; // the version the last statement read
    OpenFile* file_ = nullptr;              // the version a statement reads, while it reads it
};

class JetProvider final : public ado::Provider {
public:
    JetProvider(QString name, bool readsAce) : name_(std::move(name)), readsAce_(readsAce) {}
    QString Name() const override { return name_; }
    std::unique_ptr<ado::Session> Open(const ado::ConnectionString& connection) override {
        return std::make_unique<JetSession>(connection, name_, readsAce_);
    }

private:
    QString name_;
    bool readsAce_;
};

} // namespace

ReadAhead::ReadAhead(const QString& path, const QString& statement)
    : thread_([this, file = QFile::encodeName(path).toStdString(), statement] {
          // Named, as tools that list a process's threads show it.
          ::pthread_setname_np(::pthread_self(), "read-ahead");
          qCDebug(lcSql).noquote() << "read ahead:" << statement;
          try {
              held_ = JetSession(file).Prepare(ado::ParseStatement(statement));
          } catch (const std::exception& e) {
              qCDebug(lcSql).noquote() << "read ahead failed:" << QString::fromUtf8(e.what());
          } catch (...) {
              qCDebug(lcSql) << "read ahead failed";
          }
      }) {}

ReadAhead::~ReadAhead() {
    Wait();
}

void ReadAhead::Wait() {
    if (thread_.joinable()) thread_.join();
}

void InstallProviders() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [name, readsAce] : {std::pair{JetProviderName, false}, std::pair{AceProviderName, true}}) {
            const QString provider = QString::fromLatin1(name);
            ado::InstallProvider(provider, std::make_unique<JetProvider>(provider, readsAce));
        }
    });
}

} // namespace jet
