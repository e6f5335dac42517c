// orvane-langdb dump: sources built then dumped come back byte for byte, and a dumped database
// rebuilt holds what it held.
#include "langdb/Dump.h"

#include "DatabaseFiles.h"
#include "support/ExternalReaders.h"

#include <gtest/gtest.h>

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::TempDir;

// Passes the build subcommand with the source folder and database path to test::Run and returns
// the Outcome unchecked, so each caller states which exit status it expects.
Outcome Build(const fs::path& source, const fs::path& file) {
    return test::Run({"build", source.string(), file.string()});
}

// Same as Build but for the dump subcommand; output names the folder the sources are written into.
Outcome Dump(const fs::path& file, const fs::path& output) {
    return test::Run({"dump", file.string(), output.string()});
}

// Both databases hold the same tables with the same columns and values, row for row. Tables and
// columns are looked up as the program looks them up, so their order and letter case may differ.
void ExpectSameContent(const fs::path& expected, const fs::path& actual) {
    // The counts are compared first, and then every actual table must be found in expected.
    // Together these mean the two sets of tables match, without depending on their order.
    const auto actualSchema = test::Schema(actual);
    const auto expectedSchema = test::Schema(expected);
    ASSERT_EQ(actualSchema.size(), expectedSchema.size());
    for (const auto& table : actualSchema) {
        SCOPED_TRACE(table.name.toStdString());
        // The lookup uses the actual table's name, but expected is read back under original->name,
        // so a table whose letter case differs is still read from each database under its own
        // spelling.
        const ado::TableSchema* original = FindTable(expectedSchema, table.name);
        ASSERT_NE(original, nullptr);
        // EXPECT rather than ASSERT, so a column count mismatch still lets the row values be
        // compared and reported.
        EXPECT_EQ(original->columns.size(), table.columns.size());
        // The column names come from the actual table and are used to read both databases, so a
        // column spelled in other letter case in expected is still matched by name.
        const QStringList columns = test::ColumnNames(table);
        // Difference yields an empty string when the rows agree; any other text is printed as the
        // failure.
        EXPECT_EQ(test::Difference(test::ReadColumns(expected, original->name, columns),
                                   test::ReadColumns(actual, table.name, columns)),
                  "");
    }
}

// Dumps file, builds the dump and dumps that again: the second dump must be the first byte for
// byte, and the rebuilt database must hold what file holds. Returns the first dump's files.
std::map<std::string, std::string> ExpectStableRoundTrip(const fs::path& file, const TempDir& dir) {
    // A successful dump must print nothing on standard output; its summary goes to standard error,
    // as the sample test checks.
    const Outcome first = Dump(file, dir / "first");
    EXPECT_EQ(first.status, ExitOk) << first.err;
    EXPECT_EQ(first.out, "");
    // The first dump is fed straight back to build, so anything dump writes that build cannot read
    // fails here.
    const Outcome built = Build(dir / "first", dir / "rebuilt.mdb");
    EXPECT_EQ(built.status, ExitOk) << built.err;
    const Outcome second = Dump(dir / "rebuilt.mdb", dir / "second");
    EXPECT_EQ(second.status, ExitOk) << second.err;
    // When any step failed there is no folder worth comparing, so an empty map is returned and the
    // caller's own checks on the files then fail.
    if (first.status != ExitOk || built.status != ExitOk || second.status != ExitOk) return {};

    // The map is keyed by path relative to the folder, such as "resources/ENGLISH_US/dup_res",
    // with each file's bytes as the value.
    const auto files = test::FilesUnder(dir / "first");
    EXPECT_EQ(test::Differences(files, test::FilesUnder(dir / "second")), std::vector<std::string>{});
    // The rebuilt database is compared with the original file, not with the dump. A loss that dump
    // and build share would keep the two dumps equal but still show up here.
    ExpectSameContent(file, dir / "rebuilt.mdb");
    return files;
}

TEST(Dump, GivesBackTheSampleSourcesByteForByte) {
    TempDir dir;
    // Builds the checked-in sample sources, so the test depends on that folder being complete.
    ASSERT_EQ(Build(ORVANE_SAMPLE_LANGUAGES_DIR, dir / "languages.mdb").status, ExitOk);
    const Outcome r = Dump(dir / "languages.mdb", dir / "sources");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    // The counts must match the sample data exactly; they come from the sample folder, not from
    // anything computed here.
    EXPECT_EQ(r.err, "wrote " + (dir / "sources").string() + ": 4 tables, 263 rows, 7 resource files\n");
    // .gitattributes is left out on the source side because dump never writes such a file.
    EXPECT_EQ(test::Differences(test::FilesUnder(ORVANE_SAMPLE_LANGUAGES_DIR, {".gitattributes"}),
                                test::FilesUnder(dir / "sources")),
              std::vector<std::string>{});
}

// Sources in the form dump writes, with every kind of cell that is easy to get wrong.
void WriteTrickySource(const fs::path& dir) {
    using test::WriteFile;
    // The Int32 extremes test number parsing and formatting. The comma and the doubled quotes
    // force quoting, which must come back in the same form.
    WriteFile(dir / "Languages.csv", "LanguageID,LanguageName\n"
                                     "-2147483648,MIN\n"
                                     "0,\"Zero, none\"\n"
                                     "2147483647,\"Say \"\"hi\"\"\"\n");
    // The cells include an unquoted empty next to a quoted empty, CR LF, lone LF and lone CR
    // inside quotes, four-byte UTF-8, and unquoted spaces, backslash and tab. Key 1 appears twice.
    // Since the result is compared byte for byte, each spelling must survive the trip through the
    // database.
    WriteFile(dir / "MessageStrings.csv",
              "StringID,ENGLISH_US,FRENCH,GERMAN\n"
              "1,,\"\",x\n"
              "2,\"a,b\",\"say \"\"x\"\"\",\"line1\r\nline2\"\n"
              "3,\"lf\nonly\",\"cr\ronly\",emoji \xF0\x9F\x8E\x89 and \xF0\xA0\x80\x8B\n"
              "4, lead and trail ,back\\slash,tab\there\n"
              "1,repeated key,,\n"
              "5,\"\",\"\",\"\"\n");
    // The second row repeats the first one's keys in other letter case and must stay a separate
    // row. The third has non-ASCII key cells and a CR LF in a quoted cell.
    WriteFile(dir / "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                       "frmMain,btOk,Caption,&OK,&OK\n"
                                       "frmMain,BTOK,caption,repeated in other letter case,\n"
                                       "fr\xC3\xB6m,\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0,Hint,"
                                       "\"Two\r\nlines\",\"\"\n");
    // Each resource cell names a file under resources/<language>/, and an empty cell means no file
    // in that language. The names cover a leading dot, slash, backslash, percent, comma, quotes,
    // tab and an empty file. The repeated Readme.txt takes the ~2 suffix.
    WriteFile(dir / "ResourceFiles.csv",
              "ResourceName,ENGLISH_US,FRENCH\n"
              "Readme.txt,resources/ENGLISH_US/Readme.txt,resources/FRENCH/Readme.txt\n"
              ".hidden/a\\b%c.txt,resources/ENGLISH_US/%2Ehidden%2Fa%5Cb%25c.txt,\n"
              "\"a,b \"\"q\"\".bin\",\"resources/ENGLISH_US/a,b \"\"q\"\".bin\",\n"
              "tab\tname,resources/ENGLISH_US/tab%09name,\n"
              "empty.bin,resources/ENGLISH_US/empty.bin,resources/FRENCH/empty.bin\n"
              "Readme.txt,resources/ENGLISH_US/Readme.txt~2,\n");
    // The length is given explicitly because the content holds a NUL, where a plain literal would
    // stop.
    WriteFile(dir / "resources/ENGLISH_US/Readme.txt", std::string_view("a\r\nb\0c", 6));
    WriteFile(dir / "resources/FRENCH/Readme.txt", "Lisez-moi\n");
    WriteFile(dir / "resources/ENGLISH_US/%2Ehidden%2Fa%5Cb%25c.txt", "hidden");
    // These bytes are not valid UTF-8, so resource files must be copied as raw bytes.
    WriteFile(dir / "resources/ENGLISH_US/a,b \"q\".bin", "\xFF\xFE");
    WriteFile(dir / "resources/ENGLISH_US/tab%09name", "tab");
    // Zero-length files in both languages must still be written rather than treated as absent.
    WriteFile(dir / "resources/ENGLISH_US/empty.bin", "");
    WriteFile(dir / "resources/FRENCH/empty.bin", "");
    WriteFile(dir / "resources/ENGLISH_US/Readme.txt~2", "second");
}

TEST(Dump, GivesBackTrickySourcesByteForByteAndStaysStable) {
    TempDir dir;
    WriteTrickySource(dir / "source");
    const Outcome built = Build(dir / "source", dir / "tricky.mdb");
    ASSERT_EQ(built.status, ExitOk) << built.err;
    const auto files = ExpectStableRoundTrip(dir / "tricky.mdb", dir);
    // The first dump must equal the hand-written sources, so those sources are exactly the form
    // dump writes.
    EXPECT_EQ(test::Differences(test::FilesUnder(dir / "source"), files), std::vector<std::string>{});
}

// A database another program made need not look like one build makes: tables and key columns in
// other places and letter case, Text language columns, 16-bit keys. Its dump is in the one form
// build reads, and builds into the same content.
TEST(Dump, TakesApartDatabasesBuildWouldNotHaveWritten) {
    using enum jet::ColumnType;
    TempDir dir;
    // The tables are written in another order, with lowercase names, columns out of place, a Text
    // column, a LongText language column and a Null binary cell. Dump has to bring all of this
    // into the standard form.
    test::WriteDatabase(
        dir / "other.mdb",
        {
            {u"resourcefiles",
             {{u"ENGLISH_US", LongBinary}, {u"resourcename", Text}},
             {{std::vector<std::uint8_t>{1, 2}, u"a"}, {jet::Null{}, u"b"}}},
            {u"Languages", {{u"LanguageName", Text}, {u"LanguageID", Integer}}, {{u"ENG", 3}}},
            {u"FormStrings",
             {{u"ENGLISH_US", Text},
              {u"PropertyName", Text},
              {u"FormName", Text},
              {u"FRENCH", LongText},
              {u"ControlName", Text}},
             {{u"OK", u"Caption", u"frmMain", u"D'accord", u"btOk"}}},
            {u"MessageStrings", {{u"StringID", LongInteger}, {u"ENGLISH_US", LongText}}, {{7, u"seven"}}},
        });
    // The round trip also checks that the rebuilt database holds the same content as this
    // differently shaped file.
    auto files = ExpectStableRoundTrip(dir / "other.mdb", dir);
    // The columns come out in the standard order, and the LongText FRENCH value becomes an
    // ordinary cell.
    EXPECT_EQ(files["FormStrings.csv"], "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                        "frmMain,btOk,Caption,OK,D'accord\n");
    // Only ENGLISH_US appears because the table has no other language column. The Null binary for
    // "b" becomes an empty path cell, and no file is written for it.
    EXPECT_EQ(files["ResourceFiles.csv"], "ResourceName,ENGLISH_US\na,resources/ENGLISH_US/a\nb,\n");
}

TEST(Dump, RebuildsAFileAnIndependentWriterMade) {
    // SharedFixtures can return an empty path, so the test skips rather than fails when the
    // fixture is absent.
    const fs::path fixtures = testsupport::SharedFixtures();
    if (fixtures.empty() || !fs::exists(fixtures / "edge.mdb"))
        GTEST_SKIP() << "shared fixtures (edge.mdb) not found beside the checkout";
    TempDir dir;
    const auto files = ExpectStableRoundTrip(fixtures / "edge.mdb", dir);
    // Repeated resource names keep both files.
    EXPECT_TRUE(files.contains("resources/ENGLISH_US/dup_res"));
    // The second file with the repeated name gets the ~2 suffix instead of overwriting the first.
    EXPECT_TRUE(files.contains("resources/ENGLISH_US/dup_res~2"));
}

TEST(SafeFileName, EncodesWhatAFileNameCannotHoldOrWouldHide) {
    // A leading dot is encoded so the file is not hidden; for ".." that is enough. Percent is
    // always encoded, so decoding stays unambiguous, as "%2F" to "%252F" shows. NUL, tab, DEL and
    // multi-byte control characters are encoded byte by byte. Other non-ASCII text, spaces,
    // commas, quotes and a trailing space pass unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Readme.txt", "Readme.txt"},
        {".profile", "%2Eprofile"},
        {"..", "%2E."},
        {"a/b\\c", "a%2Fb%5Cc"},
        {"100%", "100%25"},
        {"%2F", "%252F"}, // an encoded-looking name stays apart from the name it looks like
        {std::string_view("nul\0tab\tdel\x7F", 12), "nul%00tab%09del%7F"},
        {"c1\xC2\x85x\xC2\xA0", "c1%C2%85x\xC2\xA0"}, // NEL is a control character, NBSP is not
        {"\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x8E\x89", "\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x8E\x89"},
        {"a,b \"q\" 'x' ", "a,b \"q\" 'x' "},
    };
    // The input name is streamed on failure, so the case that broke is visible.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SafeFileName(name), expected) << name;
}

TEST(Dump, LongResourceNamesAreShortenedAndStayDistinct) {
    using enum jet::ColumnType;
    TempDir dir;
    auto tables = test::MinimalTables();
    const std::u16string longName(255, u'\u00E9'); // 510 bytes of UTF-8
    auto& resources = test::TableNamed(tables, u"ResourceFiles").rows;
    // The rows are given in the order {ResourceName, binary}, matching how the rest of this file
    // uses the ResourceFiles table.
    resources.push_back({longName, std::vector<std::uint8_t>{1}});
    // The second name shares the first 254 characters and differs only in the last. Shortening
    // both to the same prefix would make them collide.
    resources.push_back({longName.substr(0, 254) + u"x", std::vector<std::uint8_t>{2}});
    test::WriteDatabase(dir / "long.mdb", tables);
    const auto files = ExpectStableRoundTrip(dir / "long.mdb", dir);
    // If the two shortened names collided, one file would replace the other and the count would
    // drop.
    EXPECT_EQ(files.size(), 7u); // four sources and three resources
    // Only the final path component is limited, to 255 bytes each.
    for (const auto& [path, bytes] : files)
        EXPECT_LE(fs::path(path).filename().string().size(), 255u) << path;
}

struct Refusal {
    const char* name;
    const char* errHas;
};

// Nothing is written, nothing is left behind beside the output, and an existing output is untouched.
void ExpectRefused(const fs::path& file, const fs::path& output, const char* errHas) {
    // Both the file contents and the direct entries of the parent are snapshotted. FilesUnder maps
    // files, so an empty folder left behind would show only in the entry listing.
    const fs::path parent = output.parent_path();
    const auto before = test::FilesUnder(parent);
    std::vector<fs::path> entriesBefore;
    for (const auto& e : fs::directory_iterator(parent))
        entriesBefore.push_back(e.path());
    const Outcome r = Dump(file, output);
    EXPECT_EQ(r.status, ExitFailure);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(errHas), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.starts_with("orvane-langdb: ")) << r.err;
    // The error must fit on exactly one line, with no trailing detail lines.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    std::vector<fs::path> entriesAfter;
    for (const auto& e : fs::directory_iterator(parent))
        entriesAfter.push_back(e.path());
    // directory_iterator order is unspecified, so both listings are sorted before they are
    // compared.
    std::sort(entriesBefore.begin(), entriesBefore.end());
    std::sort(entriesAfter.begin(), entriesAfter.end());
    EXPECT_EQ(entriesAfter, entriesBefore);
    EXPECT_EQ(test::Differences(before, test::FilesUnder(parent)), std::vector<std::string>{});
}

TEST(Dump, RefusesAnOutputFolderThatIsInUse) {
    TempDir dir;
    test::WriteDatabase(dir / "db" / "ok.mdb", test::MinimalTables());
    {
        SCOPED_TRACE("not empty");
        // Creates dir/out with a file in it, so the output folder already holds something.
        test::WriteFile(dir / "out" / "Notes.txt", "mine");
        ExpectRefused(dir / "db" / "ok.mdb", dir / "out", "is not empty");
    }
    {
        SCOPED_TRACE("a file");
        // The output path names the existing Notes.txt file. ExpectRefused also checks that its
        // contents are unchanged.
        ExpectRefused(dir / "db" / "ok.mdb", dir / "out" / "Notes.txt", "exists and is not a folder");
    }
    {
        SCOPED_TRACE("no parent");
        // ExpectRefused is not used here because the missing parent cannot be listed; the test
        // checks instead that dump created no folder.
        const Outcome r = Dump(dir / "db" / "ok.mdb", dir / "nowhere" / "out");
        EXPECT_EQ(r.status, ExitFailure);
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
    {
        SCOPED_TRACE("empty folder, named with a trailing slash");
        fs::create_directory(dir / "empty");
        // An existing empty folder is accepted as output, and the trailing slash must not change
        // which folder is used.
        const Outcome r = Dump(dir / "db" / "ok.mdb", (dir / "empty").string() + "/");
        EXPECT_EQ(r.status, ExitOk) << r.err;
        EXPECT_TRUE(fs::exists(dir / "empty" / "Languages.csv"));
    }
}

TEST(Dump, RefusesDatabasesTheSourcesCannotHoldAndLeavesNothing) {
    using enum jet::ColumnType;
    const struct {
        const char* name;
        void (*change)(std::vector<test::TestTable>&);
        const char* errHas;
    } cases[] = {
        {"missing table", [](auto& t) { t.pop_back(); }, "no table ResourceFiles"},
        {"missing key column",
         [](auto& t) {
             auto& forms = test::TableNamed(t, u"FormStrings");
             // The same index is removed from the first row, so its cells stay aligned with the
             // columns.
             forms.columns.erase(forms.columns.begin() + 1);
             forms.rows[0].erase(forms.rows[0].begin() + 1);
         },
         "table FormStrings has no column ControlName"},
        {"key of another type",
         [](auto& t) {
             auto& messages = test::TableNamed(t, u"MessageStrings");
             messages.columns[0].type = Text;
             // The value is a number in text form, so only the column's type is wrong.
             messages.rows[0][0] = u"207";
         },
         "MessageStrings.StringID is a Text column, but MessageStrings.csv holds integers there"},
        {"language column of another type",
         [](auto& t) {
             auto& messages = test::TableNamed(t, u"MessageStrings");
             messages.columns.push_back({u"FRENCH", DateTime});
             // The new column needs a cell in the existing row; a double is stored for the
             // Date/Time column.
             messages.rows[0].emplace_back(1.5);
         },
         "MessageStrings.FRENCH is a Date/Time column"},
        {"extra column in Languages",
         [](auto& t) {
             auto& languages = test::TableNamed(t, u"Languages");
             languages.columns.push_back({u"Code", Text});
             languages.rows[0].push_back(u"en");
         },
         "Languages.Code cannot be kept"},
        // Found only while the last table is written, after three files are in the staging folder.
        {"unpaired surrogate",
         [](auto& t) { test::TableNamed(t, u"ResourceFiles").rows[0][0] = std::u16string(u"a\xD800"); },
         "ResourceFiles row 1, column ResourceName: the text holds an unpaired surrogate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so leftovers from one case cannot affect the next.
        TempDir dir;
        auto tables = test::MinimalTables();
        c.change(tables);
        test::WriteDatabase(dir / "db" / "bad.mdb", tables);
        // The output out/sources does not exist while its parent does, so anything a refused dump
        // leaves in out shows up.
        fs::create_directory(dir / "out");
        ExpectRefused(dir / "db" / "bad.mdb", dir / "out" / "sources", c.errHas);
    }
}

TEST(Dump, ReportsDatabaseErrorsOnOneLine) {
    TempDir dir;
    // A valid database, so the password and provider cases fail for those options alone.
    test::WriteDatabase(dir / "ok.mdb", test::MinimalTables());
    const struct {
        std::vector<std::string> args;
        const char* errHas;
    } cases[] = {
        {{"dump", (dir / "missing.mdb").string(), (dir / "out").string()}, "database file not found"},
        {{"dump", (dir / "ok.mdb").string(), (dir / "out").string(), "--password", "wrong"},
         "not a valid password"},
        {{"dump", (dir / "ok.mdb").string(), (dir / "out").string(), "--provider", "Nope"},
         "provider Nope is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errHas);
        const Outcome r = test::Run(c.args);
        EXPECT_EQ(r.status, ExitFailure);
        EXPECT_TRUE(r.err.starts_with("orvane-langdb: ")) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The same output path serves every case, and no failure may create it.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

} // namespace
} // namespace langdb
