// A data-access provider over tables held in memory, installed under a name of its own while it
// lives: tests of the layers above ado point AppSettings.ProviderName at it instead of writing an
// Access file. It answers the statements ado::Statement knows with the Access provider's rules (text
// compared without regard to letter case, NULL equal to nothing, a missing table or column and a
// literal of the wrong type are errors), records what it was asked, and fails when told to.
#pragma once

#include "platform/ado/Provider.h"
#include "base/ScopedInstall.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace testsupport {

// One cell as a test writes it: NULL, a whole number, a floating-point number, text or bytes.
struct FakeCell {
    FakeCell(std::monostate) {}
    FakeCell(std::nullptr_t) {}
    FakeCell(int number) : Value(std::int64_t(number)) {}
    FakeCell(std::int64_t number) : Value(number) {}
    FakeCell(double number) : Value(number) {}
    FakeCell(const char* text) : Value(QString::fromUtf8(text)) {}
    FakeCell(const char16_t* text) : Value(QString::fromUtf16(text)) {}
    FakeCell(const QString& text) : Value(text) {}
    FakeCell(const QByteArray& bytes) : Value(bytes) {}
    FakeCell(const std::optional<QString>& text) // nullopt is NULL
        : Value(text ? ado::FieldValue(*text) : ado::FieldValue()) {}
    ado::FieldValue Value;
};

inline constexpr std::monostate Null{};

struct FakeColumn {
    QString Name;
    ado::DataType Type = ado::DataType::Text;
};

struct FakeTable {
    QString Name;
    std::vector<FakeColumn> Columns;
    std::vector<std::vector<FakeCell>> Rows;
};

class FakeProvider {
public:
    // Installed under name while it lives, in place of the provider of that name, which comes back
    // when it goes.
    explicit FakeProvider(const QString& name = QStringLiteral("Orvane.Fake.OLEDB.1"));
    ~FakeProvider();
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    const QString& Name() const;

    // Adds a table, in place of one of the same name (names compare without regard to letter case).
    void Add(FakeTable table);
    void Remove(const QString& table);
    void Clear(); // every table

    // Until called again with nullopt, every open (or every statement on an open session) throws
    // ado::DatabaseError with this message.
    void FailOpens(std::optional<QString> message);
    void FailStatements(std::optional<QString> message);

    // What it was asked, in order, also when the answer was an error: the Data Source of each open, and each statement written out in one form: "select A, B from T where C = 'x' and D = 4",
    // "select count(*) as N from T".
    const QStringList& Opens() const;
    const QStringList& Statements() const;
    void ForgetAsked();

    struct State;

private:
    std::shared_ptr<State> state_; // shared with the installed provider and its sessions
    std::optional<ScopedInstall<std::unique_ptr<ado::Provider>>> installed_;
};

// A statement written out as FakeProvider records it.
QString Describe(const ado::Statement& statement);

} // namespace testsupport
