/*
 * Keeps all of a fake's tables, failure switches and logs in one State, shared by shared_ptr among
 * the FakeProvider, the provider it installs and every session opened from that provider, so a
 * table added or a failure switched on after an open is seen by sessions already open. Open logs
 * the Data Source before it may fail. Execute logs the statement as Describe writes it, then may
 * fail, then looks up the table, resolves the selected columns and checks every condition before
 * it scans any row. Table and column names compare without regard to letter case throughout.
 */
#include "support/FakeProvider.h"

#include "platform/ado/DatabaseError.h"

#include <algorithm>

namespace testsupport {

using ado::DatabaseError;
using ado::DataType;
using ado::FieldValue;

// One per FakeProvider. A set OpenFailure or StatementFailure means every later open or statement
// throws with that message, and the two logs only grow until ForgetAsked.
struct FakeProvider::State {
    QString Name;
    std::vector<FakeTable> Tables;
    std::optional<QString> OpenFailure;
    std::optional<QString> StatementFailure;
    QStringList Opens;
    QStringList Statements;

    // Returns the first table whose name matches without regard to case. Add replaces rather than
    // appends on a match, so at most one can match. The pointer holds only until Tables is next
    // changed.
    FakeTable* Find(const QString& table) {
        const auto found = std::find_if(Tables.begin(), Tables.end(), [&](const FakeTable& t) {
            return t.Name.compare(table, Qt::CaseInsensitive) == 0;
        });
        return found == Tables.end() ? nullptr : &*found;
    }
};

namespace {

// Only these two column types take a text literal in a condition.
bool IsText(DataType type) { return type == DataType::Text || type == DataType::LongText; }

// Only these types take a whole-number literal; DateTime and Boolean count as numbers here, and a
// column of any other type, such as LongBinary, cannot be compared at all.
bool IsNumber(DataType type) {
    switch (type) {
    case DataType::Boolean:
    case DataType::Byte:
    case DataType::Integer:
    case DataType::LongInteger:
    case DataType::Currency:
    case DataType::Single:
    case DataType::Double:
    case DataType::DateTime:
    case DataType::Numeric: return true;
    default: return false;
    }
}

// The index of the named column, without regard to letter case. Throws as the Access provider does.
std::size_t ColumnOf(const FakeTable& table, const QString& name) {
    // Each name is resolved before any row is read, so an unknown column throws even on an empty
    // table.
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        if (table.Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    throw DatabaseError(QStringLiteral("no column %1 in table %2").arg(name, table.Name));
}

// The column a condition names, once its literal is known to suit it.
std::size_t Checked(const FakeTable& table, const ado::Statement::Condition& where) {
    const std::size_t index = ColumnOf(table, where.column);
    const FakeColumn& c = table.Columns[index];
    const bool text = std::holds_alternative<QString>(where.value);
    // With Words from the test, "where B = 1" throws here because B is LongBinary.
    if (!IsText(c.Type) && !IsNumber(c.Type))
        throw DatabaseError(QStringLiteral("column %1 of table %2 cannot be compared").arg(c.Name, table.Name));
    // "where N = '1'" (a number column with text) and "where Name = 1" (a text column with a
    // number) both throw here.
    if (IsText(c.Type) != text)
        throw DatabaseError(QStringLiteral("type mismatch: column %1 of table %2 compared with %3")
                                .arg(c.Name, table.Name, text ? QStringLiteral("a text") : QStringLiteral("a number")));
    return index;
}

// Whole numbers are written in decimal, and text is quoted with each quote doubled: it's becomes
// 'it''s'.
QString LiteralText(const ado::Literal& literal) {
    if (const auto* n = std::get_if<std::int64_t>(&literal)) return QString::number(*n);
    return u'\'' + QString(std::get<QString>(literal)).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The session holds no state of its own; every call reads the shared State, so failure switches
// apply to sessions opened earlier.
class FakeSession final : public ado::Session {
public:
    explicit FakeSession(std::shared_ptr<FakeProvider::State> state) : State(std::move(state)) {}

    ado::Recordset Execute(const ado::Statement& statement) override {
        // Logged before any check, so Statements also records statements that then fail.
        State->Statements << Describe(statement);
        if (State->StatementFailure) throw DatabaseError(*State->StatementFailure);
        const FakeTable* table = State->Find(statement.table);
        if (!table) throw DatabaseError(QStringLiteral("no table %1 in the fake database").arg(statement.table));
        ado::Recordset result;
        // A count ignores any conditions and answers one row holding the number of rows, under
        // countAlias; for the test's four-row Words this is {4}.
        if (statement.kind == ado::Statement::Kind::Count) {
            result.columns << statement.countAlias;
            result.rows.push_back({static_cast<std::int64_t>(table->Rows.size())});
            return result;
        }
        // Result columns take the table's spelling, not the statement's ("name" gives "Name"), and
        // a column named twice is returned twice.
        std::vector<std::size_t> selected;
        for (const QString& name : statement.columns) {
            selected.push_back(ColumnOf(*table, name));
            result.columns << table->Columns[selected.back()].Name;
        }
        // Every condition is checked up front, so a type mismatch throws even when no row would be
        // read.
        std::vector<std::pair<std::size_t, const ado::Literal*>> conditions;
        for (const auto& where : statement.where)
            conditions.emplace_back(Checked(*table, where), &where.value);
        for (const auto& row : table->Rows) {
            // A row shorter than the column list reads as NULL in the missing places.
            const auto cell = [&](std::size_t column) {
                return column < row.size() ? row[column].Value : FieldValue();
            };
            // With no conditions, all_of is true and every row is kept.
            if (!std::all_of(conditions.begin(), conditions.end(),
                             [&](const auto& c) { return ado::Matches(cell(c.first), *c.second); }))
                continue;
            std::vector<FieldValue> values;
            for (const std::size_t column : selected)
                values.push_back(cell(column));
            result.rows.push_back(std::move(values));
        }
        return result;
    }

    // Text columns report a size of 255, every other type 0. A set statement failure applies here
    // too, but the call is not logged.
    std::vector<ado::TableSchema> Schema() override {
        if (State->StatementFailure) throw DatabaseError(*State->StatementFailure);
        std::vector<ado::TableSchema> tables;
        for (const FakeTable& t : State->Tables) {
            ado::TableSchema schema{t.Name, {}};
            for (const FakeColumn& c : t.Columns)
                schema.columns.push_back({c.Name, c.Type, c.Type == DataType::Text ? 255 : 0});
            tables.push_back(std::move(schema));
        }
        return tables;
    }

private:
    std::shared_ptr<FakeProvider::State> State;
};

class InstalledFake final : public ado::Provider {
public:
    explicit InstalledFake(std::shared_ptr<FakeProvider::State> state) : State(std::move(state)) {}
    QString Name() const override { return State->Name; }
    // The Data Source is logged before the failure check, so Opens includes opens that then throw.
    std::unique_ptr<ado::Session> Open(const ado::ConnectionString& connection) override {
        State->Opens << connection.DataSource();
        if (State->OpenFailure) throw DatabaseError(*State->OpenFailure);
        return std::make_unique<FakeSession>(State);
    }

private:
    std::shared_ptr<FakeProvider::State> State;
};

} // namespace

// Column and table names are written as the statement gave them, not as the table spells them, and
// the where clause is left out when there are no conditions.
QString Describe(const ado::Statement& statement) {
    if (statement.kind == ado::Statement::Kind::Count)
        return QStringLiteral("select count(*) as %1 from %2").arg(statement.countAlias, statement.table);
    QStringList columns(statement.columns.begin(), statement.columns.end());
    QString text = QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), statement.table);
    QStringList conditions;
    for (const auto& where : statement.where)
        conditions << where.column + QStringLiteral(" = ") + LiteralText(where.value);
    if (!conditions.isEmpty()) text += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return text;
}

FakeProvider::FakeProvider(const QString& name) : state_(std::make_shared<State>()) {
    state_->Name = name;
    auto provider = std::make_unique<InstalledFake>(state_);
    // Kept only to compare identities; the installer never dereferences it.
    const ado::Provider* mine = provider.get();
    // Puts back what it replaced only while it is still this fake that answers to the name: a fake
    // gone after another took its name leaves the other installed.
    auto installer = [install = ado::ProviderInstaller(name), name, mine](std::unique_ptr<ado::Provider> p) {
        // Installing this fake's own provider always goes through. Putting back the provider it
        // replaced goes through only if the name still finds this fake. Example: a first and a
        // second fake under the same name; the second replaced the first, so when the first goes,
        // FindProvider gives the second, which is not mine, and nothing is installed.
        if (p.get() == mine || ado::FindProvider(name) == mine) return install(std::move(p));
        return std::unique_ptr<ado::Provider>();
    };
    installed_.emplace(std::move(installer), std::move(provider));
}

// installed_ is declared after state_, so it is destroyed first and the provider is uninstalled
// while the state is still held; open sessions keep the state alive through their own pointers.
FakeProvider::~FakeProvider() = default;

const QString& FakeProvider::Name() const { return state_->Name; }

void FakeProvider::Add(FakeTable table) {
    // Replacing in place keeps the table's position, so Schema order stays the same.
    if (FakeTable* existing = state_->Find(table.Name))
        *existing = std::move(table);
    else
        state_->Tables.push_back(std::move(table));
}

void FakeProvider::Remove(const QString& table) {
    // Removes every table matching without regard to case; an unknown name does nothing.
    std::erase_if(state_->Tables, [&](const FakeTable& t) { return t.Name.compare(table, Qt::CaseInsensitive) == 0; });
}

void FakeProvider::Clear() { state_->Tables.clear(); }

// nullopt switches the failure off.
void FakeProvider::FailOpens(std::optional<QString> message) { state_->OpenFailure = std::move(message); }

void FakeProvider::FailStatements(std::optional<QString> message) { state_->StatementFailure = std::move(message); }

const QStringList& FakeProvider::Opens() const { return state_->Opens; }

const QStringList& FakeProvider::Statements() const { return state_->Statements; }

// Tables and failure switches are left as they are.
void FakeProvider::ForgetAsked() {
    state_->Opens.clear();
    state_->Statements.clear();
}

} // namespace testsupport
