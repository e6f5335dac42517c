// The shared language database: created on demand, opened by the first statement, kept between
// reads, thrown away after a failed read and created again from the settings of that moment.
#include "localisation/Languages.h"
#include "LanguageFolder.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

using namespace settings;
using namespace localisation;

namespace fs = std::filesystem;
using jet::ColumnType;
using jet::Value;

namespace {

const testsupport::FakeTable FormStrings{
    "FormStrings",
    {{"FormName", ado::DataType::Text},
     {"ControlName", ado::DataType::Text},
     {"PropertyName", ado::DataType::Text},
     {"ENGLISH_US", ado::DataType::LongText}},
    {{"frmMain", "btClose", "Caption", "&Close"}, {"O'Brien", "btOk", "Caption", "O'Brien's button"}}};

// The caption of a control of a form, the way every reader reads: "" when nothing is found.
QString Caption(const QString& form) {
    QString caption;
    ReadLanguageDatabase("select ENGLISH_US from FormStrings where FormName=" + TextLiteral(form),
                         [&](ado::Query& q) {
                             if (q.RecordCount() > 0) caption = q.FieldByName("ENGLISH_US").AsString();
                         });
    return caption;
}

class LanguageDatabaseTest : public FakeLanguageDatabaseTest {
protected:
    LanguageDatabaseTest() { database.Add(FormStrings); }
};

TEST_F(LanguageDatabaseTest, FirstReadCreatesAndOpensLaterReadsReuse) {
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
    EnsureLanguageDatabase();
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Ready); // not opened yet
    EXPECT_TRUE(database.Opens().isEmpty());
    EXPECT_EQ(Caption("frmMain"), "&Close");
    ASSERT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Open);
    const auto* connection = LanguageConnection();
    const auto* query = LanguageQuery();
    EXPECT_FALSE(query->Active()); // closed between reads
    EXPECT_EQ(Caption("FRMMAIN"), "&Close");
    EXPECT_EQ(LanguageConnection(), connection);
    EXPECT_EQ(LanguageQuery(), query);
    EXPECT_EQ(database.Opens(), QStringList{AppSettings.AppFolder + "languages.mdb"}); // opened once
    EXPECT_EQ(database.Statements(),
              (QStringList{"select ENGLISH_US from FormStrings where FormName = 'frmMain'",
                           "select ENGLISH_US from FormStrings where FormName = 'FRMMAIN'"}));
    EXPECT_EQ(connection->ConnectionString,
              "Provider=" + database.Name() + ";Data Source=" + AppSettings.AppFolder +
                  "languages.mdb;Persist Security Info=False;Jet OLEDB:Database Password=wxqv_5831");
}

TEST_F(LanguageDatabaseTest, FailedStatementDropsTheSharedObjects) {
    EXPECT_EQ(Caption("frmMain"), "&Close");
    QString text = "default";
    EXPECT_FALSE(ReadLanguageDatabase("select FRENCH from FormStrings",
                                      [&](ado::Query& q) { text = q.FieldByName("FRENCH").AsString(); }));
    EXPECT_EQ(text, "default");
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
    EXPECT_EQ(Caption("frmMain"), "&Close");
    EXPECT_EQ(database.Opens().size(), 2); // made afresh after the failure
}

// A key holding a quote finds its row: keys are written into statements with quotes doubled.
TEST_F(LanguageDatabaseTest, KeyWithAQuoteFindsItsRow) {
    EXPECT_EQ(TextLiteral("O'Brien"), "'O''Brien'");
    EXPECT_EQ(Caption("O'Brien"), "O'Brien's button");
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Open);
}

TEST_F(LanguageDatabaseTest, ProviderNameIsTakenWhenTheObjectsAreCreated) {
    testsupport::FakeProvider other(QStringLiteral("Orvane.Fake.OLEDB.2"));
    other.Add(FormStrings);
    EXPECT_EQ(Caption("frmMain"), "&Close");
    AppSettings.ProviderName = QStringLiteral("No.Such.Provider");
    EXPECT_EQ(Caption("frmMain"), "&Close"); // no failure in between: the first name stays
    ASSERT_NE(LanguageConnection(), nullptr);
    EXPECT_TRUE(LanguageConnection()->ConnectionString.startsWith("Provider=" + database.Name() + ";"));

    database.FailStatements("database file not found");
    EXPECT_EQ(Caption("frmMain"), "");
    database.FailStatements(std::nullopt);
    EXPECT_EQ(Caption("frmMain"), ""); // created again with the provider now named, not installed
    AppSettings.ProviderName = other.Name();
    EXPECT_EQ(Caption("frmMain"), "&Close");
    ASSERT_NE(LanguageConnection(), nullptr);
    EXPECT_TRUE(LanguageConnection()->ConnectionString.startsWith("Provider=Orvane.Fake.OLEDB.2;"));
    EXPECT_EQ(database.Statements().size(), 3);
    EXPECT_EQ(other.Statements().size(), 1);
}

// The file arriving, and going, while the program runs.
class LanguageDatabaseFileTest : public LanguageFolderTest {
protected:
    void WriteFormStrings() {
        WriteDatabase({{u"Languages",
                        {{u"LanguageID", ColumnType::LongInteger}, {u"LanguageName", ColumnType::Text}},
                        {}},
                       {u"FormStrings",
                        {{u"FormName", ColumnType::Text},
                         {u"ControlName", ColumnType::Text},
                         {u"PropertyName", ColumnType::Text},
                         {u"ENGLISH_US", ColumnType::LongText}},
                        {{std::u16string(u"frmMain"), std::u16string(u"btClose"), std::u16string(u"Caption"),
                          std::u16string(u"&Close")}}}});
    }
};

TEST_F(LanguageDatabaseFileTest, MissingDatabaseFailsEachReadUntilItArrives) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Caption("frmMain"), "");
        EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
    }
    WriteFormStrings(); // copied in while the program runs
    EXPECT_EQ(Caption("frmMain"), "&Close");
    fs::remove(folder / "languages.mdb");
    EXPECT_EQ(Caption("frmMain"), "");
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
}

} // namespace
