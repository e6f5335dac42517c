// orvane-langdb extract: the program's own resource extraction, with an exit status and a message
// saying what it did.
#include "DatabaseFiles.h"
#include "localisation/Languages.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <optional>

using namespace settings;
using namespace localisation;

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::TempDir;

TEST(Extract, WritesTheStoredFileOrSaysWhyNot) {
    using enum jet::ColumnType;
    using Bytes = std::vector<std::uint8_t>;
    const TempDir dir;
    auto tables = test::MinimalTables();
    // The table is replaced with three rows. One has CR, LF, NUL and 0xFF bytes and a NULL French
    // file, one has a quote in its name, and one has empty blobs in both languages.
    test::TableNamed(tables, u"ResourceFiles") = {
        u"ResourceFiles",
        {{u"ResourceName", Text}, {u"ENGLISH_US", LongBinary}, {u"FRENCH", LongBinary}},
        {{u"Readme.txt", Bytes{'a', '\r', '\n', 0, 0xFF}, jet::Null{}},
         {u"O'Brien", Bytes{'e'}, Bytes{'f'}},
         {u"empty", Bytes{}, Bytes{}}}};
    const fs::path file = dir / "languages.mdb";
    test::WriteDatabase(file, tables);
    // The destination's folder is recreated for each case, so it exists only when a case writes it
    // or sets it up beforehand.
    const fs::path destination = dir / "out" / "resource";

    struct Case {
        const char* what;
        std::vector<std::string> args; // after "extract FILE"; "DEST" stands for the destination
        // When set, this is written to the destination before the run, to check whether a file is
        // replaced or left alone.
        std::optional<std::string> before;
        int status;
        std::optional<std::string> after; // nullopt: no file at the destination
        // Expected standard error, with the same DEST and FILE placeholders as args.
        const char* err;
    };
    const Case cases[] = {
        {"written",
         {"Readme.txt", "DEST"},
         std::nullopt,
         ExitOk,
         std::string("a\r\n\0\xFF", 5),
         "wrote DEST: 5 bytes\n"},
        {"name with a quote, other language",
         {"O'Brien", "DEST", "--language", "FRENCH"},
         "old",
         ExitOk,
         "f",
         "wrote DEST: 1 bytes\n"},
        {"empty file", {"empty", "DEST"}, std::nullopt, ExitOk, "", "wrote DEST: 0 bytes\n"},
        {"written again, same bytes", {"O'Brien", "DEST"}, "e", ExitOk, "e", "wrote DEST: 1 bytes\n"},
        {"no row",
         {"Nothing", "DEST"},
         "old",
         ExitFailure,
         "old",
         "orvane-langdb: no resource 'Nothing' in FILE\n"},
        {"NULL",
         {"Readme.txt", "DEST", "--language=FRENCH"},
         std::nullopt,
         ExitFailure,
         std::nullopt,
         "orvane-langdb: resource 'Readme.txt' has no file in column FRENCH (NULL)\n"},
        {"no such column",
         {"Readme.txt", "DEST", "--language", "GERMAN"},
         std::nullopt,
         ExitFailure,
         std::nullopt,
         "orvane-langdb: no column GERMAN in table ResourceFiles\n"},
        {"missing folder",
         {"Readme.txt", "DEST/inside"},
         std::nullopt,
         ExitFailure,
         std::nullopt,
         "orvane-langdb: DEST/inside: cannot write: No such file or directory\n"},
    };
    // Each placeholder is replaced once, at its first occurrence, so "DEST/inside" becomes the
    // destination path followed by "/inside".
    const auto expand = [&](std::string text) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"DEST", destination.string()}, {"FILE", file.string()}})
            if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The tool reads through the program's code with a database and column of its own: the
    // program's records and its shared language database are left as they are, not borrowed.
    const LanguageSettingsRecord saved = LanguageSettings;
    // A column value the tool would never choose, so any write to the shared settings shows.
    LanguageSettings.LanguageColumn = QStringLiteral("SENTINEL");
    EnsureLanguageDatabase();
    // The connection pointer and string are captured, so any replacement or reopening of the
    // shared connection by the tool is detected.
    const ado::Connection* shared = LanguageConnection();
    const QString sharedConnection = shared->ConnectionString;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing out for each case removes the previous case's file, so cases with no before
        // value start with no destination.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        if (c.before) test::WriteFile(destination, *c.before);
        std::vector<std::string> args = {"extract", file.string()};
        for (const std::string& a : c.args)
            args.push_back(expand(a));
        const Outcome r = test::Run(args);
        EXPECT_EQ(LanguageSettings.LanguageColumn, "SENTINEL");
        EXPECT_EQ(LanguageConnection(), shared);
        EXPECT_EQ(LanguageConnection()->ConnectionString, sharedConnection);
        EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Ready);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expand(c.err));
        // Failure cases that set a before value still expect that file afterwards, so a refused
        // extract leaves it in place.
        EXPECT_EQ(fs::exists(destination), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(test::ReadFile(destination), *c.after);
        }
    }
    // The shared database is dropped and the saved settings are restored, so later tests start
    // from the state this test found.
    DropLanguageDatabase();
    LanguageSettings = saved;
}

TEST(Extract, WrongArgumentsShowTheUsage) {
    // The cases are a missing DEST, an unknown option name, and --language with no value. Each
    // must give the usage exit status and the usage line.
    const std::vector<std::string> cases[] = {
        {"extract", "languages.mdb", "Readme.txt"},
        {"extract", "languages.mdb", "Readme.txt", "out", "--lang", "FRENCH"},
        {"extract", "languages.mdb", "Readme.txt", "out", "--language"},
    };
    for (const auto& args : cases) {
        const Outcome r = test::Run(args);
        EXPECT_EQ(r.status, ExitUsage);
        EXPECT_NE(r.err.find("Usage: orvane-langdb extract FILE NAME DEST"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace langdb
