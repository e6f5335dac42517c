// What a statement's conditions and a connection's password match, on databases written here, so
// that neither rests on files from outside the project.
#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseError.h"
#include "settings/WellKnownNames.h"
#include "platform/jet/DatabaseWriter.h"
#include "Select.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace settings;

namespace fs = std::filesystem;

namespace {

using jet::ColumnType;
using jet::Null;
using jet::Value;
using testsupport::TempDir;

QString ConnectionString(const fs::path& file, const QString& password) {
    return ado::ConnectionString::Compose(QString::fromLatin1(JetProviderName), QString::fromStdString(file.string()),
                                          password);
}

// The Number column of every row a statement gives, in table order.
std::vector<std::int64_t> Numbers(const fs::path& file, const QString& sql) {
    ado::Connection c;
    c.ConnectionString = ConnectionString(file, QString::fromUtf16(DatabasePassword));
    std::vector<std::int64_t> numbers;
    for (const auto& row : Select(c, sql).rows) numbers.push_back(std::get<std::int64_t>(row.at(0)));
    return numbers;
}

// Keys holding NULL next to the values a careless comparison would take NULL for: '' and 0.
TEST(Matching, NullEqualsNothingAndTextIgnoresLetterCaseInEveryCondition) {
    TempDir dir;
    const fs::path file = dir / "keys.mdb";
    {
        jet::DatabaseWriter w(file);
        w.BeginTable(u"Keys", {{u"Number", ColumnType::LongInteger},
                               {u"FormName", ColumnType::Text},
                               {u"ControlName", ColumnType::Text},
                               {u"Code", ColumnType::Integer}});
        const std::vector<std::vector<Value>> rows = {
            {1, Null{}, Null{}, Null{}},
            {2, std::u16string(), std::u16string(), 0},
            {3, std::u16string(u"frmMain"), std::u16string(u"btClose"), 7},
            {4, std::u16string(u"frmMain"), Null{}, Null{}},
            {5, Null{}, std::u16string(u"btClose"), 0},
        };
        for (const auto& row : rows) w.AddRow(row);
        w.Commit();
    }
    const struct {
        const char* where;
        std::vector<std::int64_t> numbers;
    } cases[] = {
        {"FormName=''", {2}},
        {"ControlName=''", {2}},
        {"Code=0", {2, 5}},
        {"FormName='frmMain' and ControlName=''", {}},
        {"FormName='frmMain' and Code=0", {}},
        {"ControlName='btClose' and FormName=''", {}},
        {"Code=0 and FormName=''", {2}},
        {"FormName='FRMMAIN' and ControlName='BTCLOSE'", {3}},
        {"FormName='frmmain' and ControlName='btclose' and Code=7", {3}},
        {"ControlName='BtClose' and FormName='FrmMain'", {3}},
        {"FormName='frmMain' and ControlName='btClose' and Code=0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Numbers(file, QStringLiteral("select Number from Keys where ") + c.where), c.numbers);
    }
}

// The password must be the one the file holds, whole and with its letter case; a file without a
// password opens whatever is given.
TEST(Matching, PasswordMustBeExact) {
    TempDir dir;
    const auto write = [&](const fs::path& file, std::u16string password) {
        jet::DatabaseWriter w(file, jet::WriterOptions{std::move(password), std::nullopt});
        w.BeginTable(u"Languages", {{u"LanguageID", ColumnType::LongInteger}});
        w.AddRow(std::vector<Value>{3});
        w.Commit();
    };
    write(dir / "locked.mdb", u"wxqv_5831");
    write(dir / "open.mdb", u"");
    const struct {
        const char* file;
        const char* password;
        bool opens;
    } cases[] = {
        {"locked.mdb", "wxqv_5831", true},
        {"locked.mdb", "", false},
        {"locked.mdb", "wxqv_583", false},
        {"locked.mdb", "w", false},
        {"locked.mdb", "wxqv_58310", false},
        {"locked.mdb", "WXQV_5831", false},
        {"locked.mdb", "xwqv_5831", false},
        {"open.mdb", "", true},
        {"open.mdb", "anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with '" + c.password + "'");
        ado::Connection connection;
        connection.ConnectionString = ConnectionString(dir / c.file, QString::fromUtf8(c.password));
        QString error;
        try {
            Select(connection, "select count(*) as aa from Languages");
        } catch (const ado::DatabaseError& e) {
            error = e.Message();
        }
        if (c.opens)
            EXPECT_EQ(error.toStdString(), "");
        else
            EXPECT_TRUE(error.contains("not a valid password")) << error.toStdString();
    }
}

} // namespace
