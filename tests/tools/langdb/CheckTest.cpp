// orvane-langdb check: the report a translation team reads, and its exit status.
#include "DatabaseFiles.h"
#include "langdb/Csv.h"
#include "langdb/Keys.h"
#include "localisation/KeysFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace localisation;

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::TempDir;
using V = jet::Value;
using Bytes = std::vector<std::uint8_t>;

// Repeated keys, keys that differ only in letter case (in Cyrillic too), a NULL key, and texts
// missing, empty or present in various languages. Written directly: build would warn about all of it.
std::vector<test::TestTable> UntidyTables() {
    using enum jet::ColumnType;
    // A NULL cell, kept apart from the empty text u"": the coverage tables count the two in
    // separate columns.
    const V null = jet::Null{};
    // Each table row is a row, numbered from 1 in the order given. In MessageStrings, ENGLISH_US
    // holds three texts and one empty one, so 3 of 4 are present (75.0%). FRENCH holds two texts,
    // one empty and one NULL (50.0%). In FormStrings, CHINESE_SIMPLIFIED has 2 of 7 present
    // (28.6%). The last FormStrings row differs from row 1 by a space in its form name, so it is a
    // distinct key.
    return {
        {u"Languages",
         {{u"LanguageID", LongInteger}, {u"LanguageName", Text}},
         {{1, u"ENG"}, {2, u"FRA"}, {1, u"Dup"}}},
        {u"MessageStrings",
         {{u"StringID", LongInteger}, {u"ENGLISH_US", LongText}, {u"FRENCH", LongText}},
         {{1, u"One", u"Un"}, {2, u"", null}, {1, u"Again", u"Encore"}, {3, u"Three", u""}}},
        {u"FormStrings",
         {{u"FormName", Text},
          {u"ControlName", Text},
          {u"PropertyName", Text},
          {u"ENGLISH_US", LongText},
          {u"CHINESE_SIMPLIFIED", LongText}},
         {{u"frmMain", u"btOk", u"Caption", u"OK", u"确定"},
          {u"frmMain", u"BTOK", u"caption", u"ok", null},
          {u"Форма", u"Кнопка", u"Caption", u"Button", null},
          {u"ФОРМА", u"кнопка", u"Caption", u"BUTTON", null},
          {u"frmMain", u"btOk", u"Caption", u"OK again", null},
          {u"frmMain", u"btOk", u"Hint", u"Press OK", u""},
          {u"frm Main", u"btOk", u"Caption", u"Not a repeat", u"不同"}}},
        {u"ResourceFiles",
         {{u"ResourceName", Text}, {u"ENGLISH_US", LongBinary}, {u"FRENCH", LongBinary}},
         {{u"Readme.txt", Bytes{1}, null}, {u"README.TXT", Bytes{}, null}, {null, Bytes{2}, Bytes{3}}}},
    };
}

// Coverage is present texts over all rows of the table, repeated rows included. The seven warnings
// are one repeated key each in Languages and MessageStrings, three in FormStrings, and in
// ResourceFiles a NULL key plus a case-only repeat.
TEST(Check, ReportsRepeatedKeysAndCoverage) {
    TempDir dir;
    const fs::path file = dir / "untidy.mdb";
    // The tables go straight into the database, bypassing the CSV sources, so check sees rows that
    // build would have flagged.
    test::WriteDatabase(file, UntidyTables());
    const Outcome r = test::Run({"check", file.string()});
    // Warnings alone leave the database usable: the exit status stays ExitOk and nothing goes to
    // err.
    EXPECT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    // Each repeated key names the first row with that key, which is the row read. A case-only
    // repeat also shows that first row's key as written. A single integer key is printed bare, and
    // text keys are quoted and joined with " / ".
    EXPECT_EQ(r.out, "Check of " + file.string() +
                         "\n"
                         "\n"
                         "Languages: 3 rows\n"
                         "  repeated keys (1); the first row is the one read, these rows never are:\n"
                         "    row 3  1  same key as row 1\n"
                         "\n"
                         "MessageStrings: 4 rows, 2 languages\n"
                         "  repeated keys (1); the first row is the one read, these rows never are:\n"
                         "    row 3  1  same key as row 1\n"
                         "  coverage:\n"
                         "    language    present  empty  NULL  coverage\n"
                         "    ENGLISH_US        3      1     0     75.0%\n"
                         "    FRENCH            2      1     1     50.0%\n"
                         "\n"
                         "FormStrings: 7 rows, 2 languages\n"
                         "  repeated keys (3); the first row is the one read, these rows never are:\n"
                         "    row 2  'frmMain' / 'BTOK' / 'caption'  differs only in letter case from row 1: "
                         "'frmMain' / 'btOk' / 'Caption'\n"
                         "    row 4  'ФОРМА' / 'кнопка' / 'Caption'  differs only in letter case from row 3: "
                         "'Форма' / 'Кнопка' / 'Caption'\n"
                         "    row 5  'frmMain' / 'btOk' / 'Caption'  same key as row 1\n"
                         "  coverage:\n"
                         "    language            present  empty  NULL  coverage\n"
                         "    ENGLISH_US                7      0     0    100.0%\n"
                         "    CHINESE_SIMPLIFIED        2      1     4     28.6%\n"
                         "\n"
                         "ResourceFiles: 3 rows, 2 languages\n"
                         "  warning: row 3 has a NULL key and is never read\n"
                         "  repeated keys (1); the first row is the one read, these rows never are:\n"
                         "    row 2  'README.TXT'  differs only in letter case from row 1: 'Readme.txt'\n"
                         "  coverage:\n"
                         "    language    present  empty  NULL  coverage\n"
                         "    ENGLISH_US        3      0     0    100.0%\n"
                         "    FRENCH            1      0     2     33.3%\n"
                         "\n"
                         "usable: 0 errors, 7 warnings\n");
}

// The same untidy tables through --json: the numbers must agree with the text report above.
TEST(Check, ReportsTheSameAsJson) {
    TempDir dir;
    const fs::path file = dir / "untidy.mdb";
    test::WriteDatabase(file, UntidyTables());
    const Outcome r = test::Run({"check", file.string(), "--json"});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    QJsonParseError error;
    // fromJson yields an empty object when the output does not parse, so the error is asserted
    // first. Without that, a broken output would only show up as missing fields.
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out;
    EXPECT_EQ(report["usable"], true);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["warnings"], 7);

    const QJsonArray tables = report["tables"].toArray();
    ASSERT_EQ(tables.size(), 4);
    // Tables come in the order UntidyTables lists them, so index 2 is FormStrings.
    const QJsonObject forms = tables[2].toObject();
    EXPECT_EQ(forms["table"], "FormStrings");
    EXPECT_EQ(forms["rows"], 7);
    EXPECT_EQ(forms["keyColumns"], QJsonArray({"FormName", "ControlName", "PropertyName"}));
    const QJsonArray repeated = forms["repeatedKeys"].toArray();
    ASSERT_EQ(repeated.size(), 3);
    // repeated[1] is the Cyrillic pair: row 4 differs from row 3 only in letter case, which
    // caseOnly records as true.
    EXPECT_EQ(repeated[1].toObject(), QJsonObject({{"row", 4},
                                                   {"key", QJsonArray({"ФОРМА", "кнопка", "Caption"})},
                                                   {"firstRow", 3},
                                                   {"firstKey", QJsonArray({"Форма", "Кнопка", "Caption"})},
                                                   {"caseOnly", true}}));
    // repeated[2] is row 5, an exact repeat of row 1, so caseOnly is false.
    EXPECT_EQ(repeated[2].toObject()["caseOnly"], false);
    EXPECT_EQ(forms["coverage"].toArray()[1].toObject(),
              QJsonObject({{"column", "CHINESE_SIMPLIFIED"}, {"present", 2}, {"empty", 1}, {"null", 4}}));
    // MessageStrings has an integer key, so its key array holds the number 1 rather than a string.
    EXPECT_EQ(tables[1].toObject()["repeatedKeys"].toArray()[0].toObject()["key"], QJsonArray({1}));
}

// Each case makes one change to MinimalTables, and the report must show exactly that one error and
// mark the database unusable.
TEST(Check, ExitsWithOneWhenTheProgramCouldNotUseTheDatabase) {
    using enum jet::ColumnType;
    // name is the scoped trace, change edits the tables before they are written, and error is a
    // fragment the text report must contain.
    const struct {
        const char* name;
        void (*change)(std::vector<test::TestTable>&);
        const char* error;
    } cases[] = {
        {"missing table", [](auto& t) { t.erase(t.begin() + 2); },
         "FormStrings: missing\n  error: there is no table FormStrings\n"},
        {"no ENGLISH_US",
         [](auto& t) { test::TableNamed(t, u"ResourceFiles").columns[1].name = u"ENGLISH_UK"; },
         "  error: no ENGLISH_US column (the language every lookup falls back to)\n"},
        {"missing key column",
         [](auto& t) { test::TableNamed(t, u"FormStrings").columns[2].name = u"Property"; },
         "  error: no key column PropertyName\n"},
        {"key of another type",
         [](auto& t) {
             // The key column becomes Text and the first key becomes a string to match it, so only
             // the column's type is wrong.
             auto& messages = test::TableNamed(t, u"MessageStrings");
             messages.columns[0].type = Text;
             messages.rows[0][0] = u"207";
         },
         "  error: key column StringID is Text, expected Long Integer\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Fresh tables and a fresh folder for each case, so one case's change never carries into
        // the next.
        auto tables = test::MinimalTables();
        c.change(tables);
        test::WriteDatabase(dir / "bad.mdb", tables);
        const Outcome r = test::Run({"check", (dir / "bad.mdb").string()});
        // An unusable database still writes its report to out and nothing to err: the failure is
        // in the status and the final line.
        EXPECT_EQ(r.status, ExitFailure);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nUNUSABLE: 1 error, 0 warnings\n")) << r.out;
        const Outcome json = test::Run({"check", (dir / "bad.mdb").string(), "--json"});
        EXPECT_EQ(json.status, ExitFailure);
        // The JSON form must agree, with usable false and the same failing status.
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["usable"], false);
    }

    // The control case: the unchanged MinimalTables check clean, so each failure above comes from
    // its own change.
    TempDir dir;
    test::WriteDatabase(dir / "ok.mdb", test::MinimalTables());
    EXPECT_EQ(test::Run({"check", (dir / "ok.mdb").string()}).status, ExitOk);
    // A file that does not exist gives no report at all, only a one-line message on err, unlike an
    // unusable database.
    const Outcome missing = test::Run({"check", (dir / "missing.mdb").string()});
    EXPECT_EQ(missing.status, ExitFailure);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "orvane-langdb: database file not found: " + (dir / "missing.mdb").string() + "\n");
}

// A translation that drops or adds a placeholder of its English text formats the wrong arguments.
// The sources are checked as a folder: check builds them first.
// The keys file as orvane-gallery writes it reads back whole with check's reader, and an empty text
// is written as an empty text, as the language sources write one, never as NULL.
TEST(Check, ReadsTheKeysFileAsTheGalleryWritesIt) {
    TempDir dir;
    // Rows that stress the CSV form: an accelerator '&', an empty text, a comma and double quotes,
    // LF and CRLF line breaks inside one field, and non-Latin names and text.
    const std::vector<std::array<QString, 5>> written = {
        {"frmMain", "btClose", "Caption", "TButton", "&Close"},
        {"frmMain", "lbEmpty", "Caption", "TLabel", ""},
        {"frmMain", "lbComma", "Hint", "TLabel", "a, b and \"c\""},
        {"frmGallery", "rptSummary", "mvBody", "TfrxMemoView", "Zones\nEvents\r\nAlarms"},
        {"Форма", "Кнопка", "Caption", "TButton", "确定"},
    };
    // The header first, then one record per key, just as the bytes would be written to disk.
    QByteArray bytes = KeysFileHeader();
    for (const auto& k : written)
        bytes += KeysFileRecord(k[0], k[1], k[2], k[3], k[4]);
    test::WriteFile(dir / "keys.csv", bytes.toStdString());

    // Every field of every record must come back unchanged and in order, line breaks inside the
    // text included.
    const std::vector<FormKey> keys = ReadKeysFile(dir / "keys.csv");
    ASSERT_EQ(keys.size(), written.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& k = written[i];
        EXPECT_EQ((std::array<QString, 5>{keys[i].form, keys[i].control, keys[i].property, keys[i].className,
                                          keys[i].text}),
                  k)
            << i;
    }
    // ParseCsv returns the header as a record of its own, hence one more than the keys. records[2]
    // is therefore the lbEmpty row, whose text field is index 4.
    const std::vector<CsvRecord> records = ParseCsv("keys.csv", bytes.toStdString());
    ASSERT_EQ(records.size(), written.size() + 1);
    EXPECT_FALSE(records[2].fields[4].isNull) << "the empty text written as NULL";
    // The header line must be exactly these five column names, ending at the first '\n'.
    EXPECT_EQ(bytes.left(bytes.indexOf('\n') + 1), "FormName,ControlName,PropertyName,ClassName,Text\n");
}

TEST(Check, ReportsTranslationsThatDropOrAddPlaceholders) {
    TempDir dir;
    // A valid source folder, then two of its files replaced, so only the placeholder rows differ
    // from a clean build.
    test::WriteValidSource(dir.Path());
    // Row 2 in GERMAN has one %d and one %s against English's two %d, so it drops %d and adds %s.
    // Row 5 in FRENCH swaps %0:s for %s and is reported both ways. Row 6 adds %5.2f where English
    // has none. Empty translations (GERMAN in rows 3 and 4) and row 4's FRENCH, like row 3's
    // FRENCH, are not among the reported rows.
    test::WriteFile(dir / "MessageStrings.csv",
                    "StringID,ENGLISH_US,FRENCH,GERMAN\n"
                    "1,Cannot open %s.,Impossible d'ouvrir.,Kann %s nicht öffnen.\n"
                    "2,%d of %d rows,%d lignes sur %d,%d von %s Zeilen\n"
                    "3,File {0} at %1,Fichier {0} à %1,\n"
                    "4,100%% done,Terminé à 100 %,\"\"\n"
                    "5,Save %0:s?,Enregistrer %s ?,%0:s speichern?\n"
                    "6,Plain,Texte %5.2f,Text\n");
    test::WriteFile(dir / "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                             "frmMain,lbFound,Caption,Found %d,Trouvé\n");
    // A folder rather than a .mdb file: check builds the sources first, then reports on the
    // result.
    const Outcome r = test::Run({"check", dir.Path().string()});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    EXPECT_TRUE(r.out.starts_with("Check of " + dir.Path().string() + "\n")) << r.out;
    // Four MessageStrings findings plus one in FormStrings make the five warnings, and none of
    // them makes the database unusable.
    for (const char* part : {"MessageStrings: 6 rows, 3 languages\n"
                             "  no repeated keys (StringID)\n"
                             "  placeholders unlike ENGLISH_US (4):\n"
                             "    row 1  1  FRENCH  drops %s\n"
                             "    row 2  2  GERMAN  drops %d; adds %s\n"
                             "    row 5  5  FRENCH  drops %0:s; adds %s\n"
                             "    row 6  6  FRENCH  adds %5.2f\n",
                             "  placeholders unlike ENGLISH_US (1):\n"
                             "    row 1  'frmMain' / 'lbFound' / 'Caption'  FRENCH  drops %d\n",
                             "usable: 0 errors, 5 warnings\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    const Outcome json = test::Run({"check", dir.Path().string(), "--json"});
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    // Index 1 of the MessageStrings placeholders is row 2 GERMAN; dropped and added are listed
    // separately.
    EXPECT_EQ(report["tables"].toArray()[1].toObject()["placeholders"].toArray()[1].toObject(),
              QJsonObject({{"row", 2},
                           {"key", QJsonArray({2})},
                           {"column", "GERMAN"},
                           {"dropped", QJsonArray({"%d"})},
                           {"added", QJsonArray({"%s"})}}));

    // A folder whose sources do not build fails as build does, naming the file and line.
    test::WriteFile(dir / "FormStrings.csv",
                    "FormName,ControlName,PropertyName,ENGLISH_US\nfrmMain,,Caption,x\n");
    // An empty ControlName is a build error, so check fails before any report.
    const Outcome bad = test::Run({"check", dir.Path().string()});
    EXPECT_EQ(bad.status, ExitFailure);
    EXPECT_EQ(bad.err.rfind((dir / "FormStrings.csv").string() + ":2:2: empty key", 0), 0u) << bad.err;
}

} // namespace
} // namespace langdb
