// Notices by number: the language's text, the English text for every language but English itself,
// and the empty text whenever nothing can be read.
#include "localisation/Messages.h"
#include "LanguageFolder.h"
#include "platform/packs/wwDialogs.h"
#include "support/LogCapture.h"

#include <QRegularExpression>

#include <fstream>
#include <functional>
#include <optional>

using namespace settings;
using namespace packs;
using namespace localisation;

namespace {

using testsupport::Null;

// Column definitions for the tables that WriteDatabase writes into a real file.
const jet::ColumnDef StringId{u"StringID", jet::ColumnType::LongInteger};
const jet::ColumnDef English{u"ENGLISH_US", jet::ColumnType::LongText};

// The same columns described for the fake provider's tables.
const testsupport::FakeColumn StringIdColumn{"StringID", ado::DataType::LongInteger};
const testsupport::FakeColumn EnglishColumn{"ENGLISH_US", ado::DataType::LongText};
const testsupport::FakeColumn FrenchColumn{"FRENCH", ado::DataType::LongText};

class MessagesTest : public FakeLanguageDatabaseTest {};

TEST_F(MessagesTest, LanguageTextWithEnglishFallbackForEveryIndexButThree) {
    // Row 2 has an empty French text and row 3 a NULL one. Row 4 is empty in both columns and row
    // 5 NULL in both. Number 6 appears in two rows. Number 100000 needs more than 16 bits. Rows
    // 207 to 209 hold the dialogs' notices.
    database.Add({"MessageStrings",
                  {StringIdColumn, EnglishColumn, FrenchColumn},
                  {{1, u"Hello", u"Bonjour"},
                   {2, u"Hello", u""},
                   {3, u"Hello", Null},
                   {4, u"", u""},
                   {5, Null, Null},
                   {6, u"First", u"Premier"},
                   {6, u"Second", u"Second"},
                   {100000, u"Large", u"Grand"},
                   {207, u"No criteria", u"Aucun critère"},
                   {208, u"No match", u"Aucune correspondance"},
                   {209, u"No more", u"Plus rien"}}});
    struct Case {
        const char* what;
        QString column;
        int index;
        std::uint32_t id;
        QString text;
    };
    // Index 3 is the only one that gets no English fallback; 0 and 40 fall back like any other
    // index. A missing row gives "" whatever the index. Of the two rows numbered 6, the first one
    // read wins. With ENGLISH_US as the language column at a non-English index, that column is
    // named twice, so row 1 gives Hello.
    const Case cases[] = {
        {"text, English", "FRENCH", 3, 1, "Bonjour"},
        {"text, other", "FRENCH", 1, 1, "Bonjour"},
        {"empty text, English: no fallback", "FRENCH", 3, 2, ""},
        {"empty text, other", "FRENCH", 1, 2, "Hello"},
        {"empty text, index 0", "FRENCH", 0, 2, "Hello"},
        {"empty text, index outside the code table", "FRENCH", 40, 2, "Hello"},
        {"NULL text, English", "FRENCH", 3, 3, ""},
        {"NULL text, other", "FRENCH", 1, 3, "Hello"},
        {"both empty", "FRENCH", 1, 4, ""},
        {"both NULL", "FRENCH", 1, 5, ""},
        {"no row, English", "FRENCH", 3, 7, ""},
        {"no row, other", "FRENCH", 1, 7, ""},
        {"first of two rows", "FRENCH", 1, 6, "Premier"},
        {"number beyond 16 bits", "FRENCH", 3, 100000, "Grand"},
        {"ENGLISH_US named twice", "ENGLISH_US", 1, 1, "Hello"},
        {"ENGLISH_US named twice, empty", "ENGLISH_US", 1, 4, ""},
        {"ENGLISH_US alone", "ENGLISH_US", 3, 3, "Hello"},
        {"no searched fields", "FRENCH", 3, MessageNoSearchedFields, "Aucun critère"},
        {"no match", "FRENCH", 3, MessageNoMatch, "Aucune correspondance"},
        {"no next match", "FRENCH", 3, MessageNoNextMatch, "Plus rien"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageSettings.LanguageColumn = c.column;
        LanguageSettings.LanguageIndex = c.index;
        EXPECT_EQ(GetMessageString(c.id).toStdString(), c.text.toStdString());
        // The database stays Open even when a read gives "" because of an empty or missing row.
        // Only a failed read drops it.
        ASSERT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Open);
        // The query is closed again after each read, so no result set stays open between notices.
        EXPECT_FALSE(LanguageQuery()->Active());
    }
}

// A read that fails gives the empty text and leaves the language database to be made afresh. For
// English only the language's column is named, so a table without ENGLISH_US still serves it.
TEST_F(MessagesTest, FailedReadGivesTheEmptyText) {
    struct Case {
        const char* what;
        std::optional<testsupport::FakeTable> table; // nullopt: no database at all
        int index;
        QString text;
    };
    // At index 1 the statement names ENGLISH_US, so a table without that column fails. At index 3
    // only FRENCH is named, so the same table gives Bonjour.
    const Case cases[] = {
        {"no database", std::nullopt, 3, ""},
        {"no table", testsupport::FakeTable{"FormStrings", {EnglishColumn}, {}}, 3, ""},
        {"no language column",
         testsupport::FakeTable{"MessageStrings", {StringIdColumn, EnglishColumn}, {{1, u"Hello"}}}, 3, ""},
        {"no ENGLISH_US column",
         testsupport::FakeTable{"MessageStrings", {StringIdColumn, FrenchColumn}, {{1, u"Bonjour"}}}, 1, ""},
        {"no ENGLISH_US column, English",
         testsupport::FakeTable{"MessageStrings", {StringIdColumn, FrenchColumn}, {{1, u"Bonjour"}}}, 3,
         "Bonjour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tables left over from the previous case are removed first.
        database.Clear();
        // Passing nullopt clears the open failure that the "no database" case set, so later cases
        // reach their tables.
        database.FailOpens(c.table ? std::nullopt : std::optional<QString>("database file not found"));
        if (c.table) database.Add(*c.table);
        LanguageSettings.LanguageColumn = "FRENCH";
        LanguageSettings.LanguageIndex = c.index;
        EXPECT_EQ(GetMessageString(1).toStdString(), c.text.toStdString());
        // In these cases an empty text comes only from a failed read, so an empty expected text
        // also means the shared objects were dropped.
        EXPECT_EQ(CurrentLanguageDatabaseState(),
                  c.text.isEmpty() ? LanguageDatabaseState::Absent : LanguageDatabaseState::Open);
    }
}

// Nothing is kept between notices: a file deleted, replaced or rewritten under the running program
// is what the very next notice reads, with no wait.
class MessagesFileTest : public LanguageFolderTest {};

TEST_F(MessagesFileTest, EachNoticeReadsTheFileAsItIsNow) {
    // Builds a file whose only table holds notice 207 with the given English text.
    const auto messages = [](const char16_t* text) {
        return std::vector<TestTable>{{u"MessageStrings", {StringId, English}, {{207, text}}}};
    };
    // With ENGLISH_US at index 3, only the ENGLISH_US column is named in the statement.
    LanguageSettings.LanguageColumn = "ENGLISH_US";
    LanguageSettings.LanguageIndex = 3;
    struct Case {
        const char* what;
        std::function<void()> change;
        QString text;
    };
    const Case cases[] = {
        {"deleted", [&] { std::filesystem::remove(folder / "languages.mdb"); }, ""},
        {"renamed into place", [&] { WriteDatabase(messages(u"Renamed")); }, "Renamed"},
        {"rewritten where it lies",
         [&] {
             // The new contents are made under new.mdb and the old file is put back under its own
             // name. Its bytes are then overwritten in place, so the path keeps the same file with
             // changed contents.
             const auto file = folder / "languages.mdb";
             std::filesystem::rename(file, folder / "old.mdb");
             WriteDatabase(messages(u"Rewritten"));
             std::filesystem::rename(file, folder / "new.mdb");
             std::filesystem::rename(folder / "old.mdb", file);
             std::ifstream in(folder / "new.mdb", std::ios::binary);
             // Truncating before the copy leaves no trailing bytes from the older, possibly
             // longer, contents.
             std::ofstream(file, std::ios::binary | std::ios::trunc) << in.rdbuf();
         },
         "Rewritten"},
        {"not a database any more",
         [&] { std::ofstream(folder / "languages.mdb", std::ios::binary | std::ios::trunc) << "text"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly written file that has been read once. Any change must
        // therefore show up in the very next read.
        WriteDatabase(messages(u"Before"));
        ASSERT_EQ(GetMessageString(207).toStdString(), "Before");
        c.change();
        EXPECT_EQ(GetMessageString(207).toStdString(), c.text.toStdString());
        EXPECT_EQ(CurrentLanguageDatabaseState(),
                  c.text.isEmpty() ? LanguageDatabaseState::Absent : LanguageDatabaseState::Open);
    }
}

// Each notice issues its own statement, exactly this one, whether or not the number was asked for
// before; English names its column alone, every other index adds ENGLISH_US.
TEST_F(MessagesTest, EachNoticeIssuesOneStatement) {
    database.Add(
        {"MessageStrings", {StringIdColumn, EnglishColumn, FrenchColumn}, {{207, u"No criteria", u""}}});
    struct Case {
        QString column;
        int index;
        std::uint32_t id;
        QString statement;
        QString text;
    };
    // 4294967295 is the largest 32-bit unsigned number. It must be written unsigned in the
    // statement, and since there is no such row the text is "".
    const Case cases[] = {
        {"FRENCH", 3, 207, "select FRENCH from MessageStrings where StringID=207", ""},
        {"FRENCH", 1, 207, "select FRENCH, ENGLISH_US from MessageStrings where StringID=207", "No criteria"},
        {"ENGLISH_US", 4, 4294967295u,
         "select ENGLISH_US, ENGLISH_US from MessageStrings where StringID=4294967295", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        LanguageSettings.LanguageColumn = c.column;
        LanguageSettings.LanguageIndex = c.index;
        // A capture per case means only that case's statements are compared.
        testsupport::LogCapture log("orvane.sql.debug=true");
        // Asking for the same number twice must issue two identical statements, which shows that
        // nothing was kept from the first read.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(GetMessageString(c.id).toStdString(), c.text.toStdString());
        const QStringList issued = log.Of("orvane.sql").filter(QRegularExpression("^select"));
        EXPECT_EQ(issued, QStringList({c.statement, c.statement}));
    }
}

} // namespace
