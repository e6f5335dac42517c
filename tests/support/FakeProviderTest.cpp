// The fake provider answers as the Access provider does: the same statements on the same rows give
// the same columns and rows, or an error from both. It is installed only while it lives.
#include "support/FakeProvider.h"

#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseError.h"
#include "platform/jet/DatabaseWriter.h"
#include "settings/WellKnownNames.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace settings;

namespace {

using testsupport::FakeProvider;
using testsupport::Null;

// The rows, or nullopt for an error.
std::optional<ado::Recordset> Answer(const QString& provider, const QString& file, const QString& sql) {
    // A fresh connection and query for each statement, so every call makes exactly one open. The
    // same file and password go to both providers, and the fake only records the file.
    ado::Connection connection;
    connection.ConnectionString = ado::ConnectionString::Compose(provider, file, QString::fromUtf16(DatabasePassword));
    ado::Query query;
    query.SetConnection(&connection);
    query.SQL << sql;
    // Only DatabaseError counts as an error answer; any other exception escapes and fails the
    // test.
    try {
        query.Open();
        return query.Result();
    } catch (const ado::DatabaseError&) {
        return std::nullopt;
    }
}

TEST(FakeProvider, AnswersAsTheAccessProviderDoes) {
    const testsupport::TempDir folder;
    const auto file = folder / "words.mdb";
    {
        using jet::ColumnType;
        jet::DatabaseWriter w(file);
        w.BeginTable(u"Words", {{u"Name", ColumnType::Text},
                                {u"Note", ColumnType::LongText},
                                {u"N", ColumnType::LongInteger},
                                {u"D", ColumnType::DateTime},
                                {u"B", ColumnType::LongBinary}});
        w.AddRow(std::vector<jet::Value>{std::u16string(u"Apple"), std::u16string(u"red"), 1, 1.0, std::vector<std::uint8_t>{1, 2}});
        w.AddRow(std::vector<jet::Value>{std::u16string(u"apple"), jet::Null{}, 2, 2.5, jet::Null{}});
        w.AddRow(std::vector<jet::Value>{jet::Null{}, std::u16string(u""), 3, jet::Null{}, jet::Null{}});
        w.AddRow(std::vector<jet::Value>{std::u16string(u"Pear"), std::u16string(u"Green"), 1, 45000.0, jet::Null{}});
        w.Commit();
    }
    // The same four rows as the file, with D given as plain numbers and B as bytes, so both
    // providers read identical data.
    FakeProvider fake;
    using enum ado::DataType;
    fake.Add({"Words",
              {{"Name", Text}, {"Note", LongText}, {"N", LongInteger}, {"D", DateTime}, {"B", LongBinary}},
              {{"Apple", "red", 1, 1.0, QByteArray("\x01\x02", 2)},
               {"apple", Null, 2, 2.5, Null},
               {Null, "", 3, Null, Null},
               {"Pear", "Green", 1, 45000.0, Null}}});
    // The first twelve should answer rows: names and text in any case, NULLs, a repeated column,
    // an empty result, and counts with and without an alias. The last seven should be errors: an
    // unknown table, an unknown column, each kind of type mismatch, and a binary comparison.
    const char* const statements[] = {
        "select Name, N, D, B from Words",
        "select name, NOTE from words where NAME = 'APPLE'",
        "select N from Words where Note = 'RED'",
        "select N from Words where Name = 'apple' and N = 2",
        "select Name from Words where N = 1",
        "select Name from Words where D = 1",
        "select Name from Words where Note = ''",
        "select N from Words where Name = ''",
        "select Name, Name from Words where N = 3",
        "select Name from Words where N = 7",
        "select count(*) from Words",
        "select count(*) as Total from words",
        "select Name from Nothing",
        "select Missing from Words",
        "select Name from Words where Missing = 1",
        "select Name from Words where Name = 1",
        "select Name from Words where N = '1'",
        "select Name from Words where N = 1 and Note = 2",
        "select Name from Words where B = 1",
    };
    const QString jetFile = QString::fromStdString(file.string());
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const auto expected = Answer(QString::fromLatin1(JetProviderName), jetFile, sql);
        const auto actual = Answer(fake.Name(), jetFile, sql);
        // An ASSERT, not an EXPECT, because the comparisons below dereference both answers, and
        // one of them may be nullopt.
        ASSERT_EQ(actual.has_value(), expected.has_value());
        if (!expected) continue;
        EXPECT_EQ(actual->columns, expected->columns);
        EXPECT_EQ(actual->rows, expected->rows);
    }
}

TEST(FakeProvider, RecordsWhatItIsAskedAndFailsOnDemand) {
    // Held in an optional so the fake can be destroyed partway through and its uninstalling
    // checked.
    std::optional<FakeProvider> fake(std::in_place);
    const QString name = fake->Name();
    fake->Add({"T", {{"A", ado::DataType::Text}}, {{"x"}}});
    // Recorded with the quote still doubled and with spaces around =, as Describe writes it.
    EXPECT_TRUE(Answer(name, "/a.mdb", "select A from T where A='it''s'"));
    fake->FailStatements("broken");
    // The open of /b.mdb succeeds and is logged; only the statement fails, and it is still
    // recorded.
    EXPECT_FALSE(Answer(name, "/b.mdb", "select count(*) from T"));
    fake->FailStatements(std::nullopt);
    fake->FailOpens("missing");
    // This open fails, so /c.mdb is logged but no statement is, leaving two statements in all.
    EXPECT_FALSE(Answer(name, "/c.mdb", "select A from T"));
    EXPECT_EQ(fake->Opens(), QStringList({"/a.mdb", "/b.mdb", "/c.mdb"}));
    // A count given no alias is recorded with the alias Expr1000.
    EXPECT_EQ(fake->Statements(), QStringList({"select A from T where A = 'it''s'", "select count(*) as Expr1000 from T"}));

    fake.reset();
    EXPECT_EQ(ado::FindProvider(name), nullptr);
    // A fake gone after another took its name leaves the other installed.
    std::optional<FakeProvider> first(std::in_place, "Orvane.Fake.Twice");
    const FakeProvider second("Orvane.Fake.Twice");
    first.reset();
    // The second fake was installed over the first, and the first's going left it in place.
    EXPECT_NE(ado::FindProvider("Orvane.Fake.Twice"), nullptr);
}

} // namespace
