/*
 * Runs the orvane-langdb command line in process, with string streams in place of stdout and
 * stderr, and checks exit status, output and written files. ParseArguments is also tested alone,
 * against a made-up command. Build must reject each bad source before any output is written, and
 * must leave an older output byte for byte with no temporary file beside it. A successful build
 * reports a summary and, when asked or on a terminal, its progress. An optional mdbtools read-back
 * checks the written tables from outside.
 */
#include "langdb/CommandLine.h"
#include "langdb/commands/CommandBase.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The status RunCommandLine returned, with everything it wrote to out and to err.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// errIsTerminal stands in for stderr being a terminal; the Build test shows it turns progress on
// just as --progress does.
Outcome Langdb(const std::vector<std::string>& args, bool errIsTerminal = false) {
    std::ostringstream out, err;
    const int status = RunCommandLine(args, out, err, errIsTerminal);
    return {status, out.str(), err.str()};
}

// Sorted, because directory iteration has no set order and the tests compare whole lists.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A source folder, an empty output folder and the output path in it.
struct BuildFixture {
    // Declared first: members are initialised in declaration order, and the paths below are built
    // from dir.
    TempDir dir;
    fs::path source = dir / "src";
    fs::path outDir = dir / "out";
    // Only a path: the file does not exist until a build writes it.
    fs::path output = outDir / "languages.mdb";

    // The output folder is created empty, so any file found there afterwards came from the
    // command.
    BuildFixture() {
        test::WriteValidSource(source);
        fs::create_directory(outDir);
    }
};

TEST(CommandLine, UsageAndArguments) {
    // One character past the 20-character password limit.
    const std::string long21(21, 'p');
    const struct {
        std::vector<std::string> args; // "SRC" and "OUT" stand for a valid source folder and the output
        int status;
        const char* outHas; // nullptr: out stays empty
        const char* errHas; // nullptr: err stays empty
        // Whether the output file must exist afterwards; only the cases that build successfully
        // set it.
        bool writes = false;
    } cases[] = {
        {{}, ExitUsage, nullptr, "Usage: orvane-langdb <command>"},
        {{"--help"}, ExitOk, "build SOURCE_DIR OUTPUT.mdb", nullptr},
        {{"-h"}, ExitOk, "Usage:", nullptr},
        {{"--version"}, ExitOk, "orvane-langdb ", nullptr},
        {{"frobnicate"}, ExitUsage, nullptr, "unknown command 'frobnicate'"},
        {{"build", "--help"}, ExitOk, "--password P", nullptr},
        {{"build"}, ExitUsage, nullptr, "build needs SOURCE_DIR and OUTPUT.mdb"},
        {{"build", "SRC"}, ExitUsage, nullptr, "Usage: orvane-langdb build"},
        {{"build", "SRC", "OUT", "extra"}, ExitUsage, nullptr, "build needs"},
        {{"build", "--bogus", "SRC", "OUT"}, ExitUsage, nullptr, "unknown option '--bogus'"},
        {{"build", "SRC", "OUT", "--password"}, ExitUsage, nullptr, "--password needs a value"},
        {{"build", "SRC", "OUT", "--password", long21}, ExitUsage, nullptr, "at most 20 characters"},
        {{"build", "SRC", "OUT", "--password", "\xFF"}, ExitUsage, nullptr, "not valid UTF-8"},
        {{"build", "SRC", "OUT", "--password", ""}, ExitOk, nullptr, "wrote ", true},
        {{"build", "--password=" + std::string(20, 'p'), "SRC", "OUT"}, ExitOk, nullptr, "wrote ", true},
        {{"build", "--", "SRC", "OUT"}, ExitOk, nullptr, "wrote ", true},
        // A new language column: Access's rules for names, and a name a CSV header holds as it is.
        {{"add-language", "SRC", "FR.CA"}, ExitUsage, nullptr, "'FR.CA' holds one of . ! ` [ ]"},
        {{"add-language", "SRC", " FRENCH"}, ExitUsage, nullptr, "' FRENCH' starts with a space"},
        {{"add-language", "SRC", std::string(65, 'X')}, ExitUsage, nullptr, "is longer than 64 characters"},
        {{"pseudo", "SRC", "A,B"}, ExitUsage, nullptr, "holds '\"' or ','"},
    };
    // A fresh fixture per case, so an output written by one build cannot satisfy the next case's
    // exists check.
    for (const auto& c : cases) {
        BuildFixture f;
        std::vector<std::string> args;
        std::string shown;
        for (const auto& a : c.args) {
            // SRC and OUT are swapped for the fixture's real paths; every other argument passes
            // unchanged.
            args.push_back(a == "SRC" ? f.source.string() : a == "OUT" ? f.output.string() : a);
            // The trace shows the placeholders rather than the temporary paths, so it reads the
            // same on every run.
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        const Outcome r = Langdb(args);
        EXPECT_EQ(r.status, c.status);
        if (c.outHas)
            EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out, "");
        if (c.errHas)
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        // Failed or help-only runs must not create the output, and successful builds must.
        EXPECT_EQ(fs::exists(f.output), c.writes);
    }
}

// The parser under every command: which argument is an option, a value or a positional argument,
// which mistake or help request comes first, and arguments handed on byte for byte.
TEST(CommandLine, ArgumentsAreReadInOrderAndKeptByteForByte) {
    // A command named try needing two positional arguments, as its error message says. --password
    // and --provider take values, and --progress is a flag.
    const commands::Command command{"try", "try A B", "", "", nullptr, 2, "try needs A and B",
                                    {"--password", "--provider"}, {"--progress"}};
    // error nullptr means parsing succeeds, and help true means it returns no result. positional,
    // values and progress are checked only when a result comes back.
    const struct {
        std::vector<std::string> args;
        const char* error; // the usage error; nullptr: none
        bool help = false;
        std::vector<std::string> positional = {};
        std::map<std::string_view, std::string> values = {};
        bool progress = false;
    } cases[] = {
        {{"A", "B"}, nullptr, false, {"A", "B"}},
        {{"--progress", "A", "--password", "p", "B"}, nullptr, false, {"A", "B"}, {{"--password", "p"}},
         true},
        {{"A", "B", "--password=", "--provider=x=y"}, nullptr, false, {"A", "B"},
         {{"--password", ""}, {"--provider", "x=y"}}},
        {{"--password", "a", "A", "--password", "b", "B"}, nullptr, false, {"A", "B"}, {{"--password", "b"}}},
        // A value is the next argument, whatever it looks like.
        {{"--password", "-h", "A", "B"}, nullptr, false, {"A", "B"}, {{"--password", "-h"}}},
        {{"--password", "--password", "A", "B"}, nullptr, false, {"A", "B"}, {{"--password", "--password"}}},
        {{"-", ""}, nullptr, false, {"-", ""}},
        {{"A", "--", "--", "-x"}, "try needs A and B"},
        {{"--", "--help", "-x"}, nullptr, false, {"--help", "-x"}},
        // Bytes that are not UTF-8, an encoded surrogate, an overlong form, a code point past U+10FFFF,
        // a cut sequence, and a character whose low surrogate Qt holds as U+DC80.
        {{"\xFF\xFE caf\xC3\xA9", "\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xE2\x82",
          "--password=\xF0\x90\x82\x80\x80"},
         nullptr, false, {"\xFF\xFE caf\xC3\xA9", "\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xE2\x82"},
         {{"--password", "\xF0\x90\x82\x80\x80"}}},
        // Help, unless a wrong argument comes first.
        {{"A", "-h"}, nullptr, true},
        {{"--help", "--bogus"}, nullptr, true},
        {{"--bogus", "--help"}, "unknown option '--bogus' for try"},
        {{"A", "B", "--password"}, "--password needs a value"},
        {{"A", "B", "--password", "--help"}, nullptr, false, {"A", "B"}, {{"--password", "--help"}}},
        // Single-dash words, values given to flags, and dashes: one unknown option each, as written.
        {{"-column", "A", "B"}, "unknown option '-column' for try"},
        {{"-hh"}, "unknown option '-hh' for try"},
        {{"--progress=1"}, "unknown option '--progress=1' for try"},
        {{"--help=1"}, "unknown option '--help=1' for try"},
        {{"---password", "p"}, "unknown option '---password' for try"},
        {{"--=x"}, "unknown option '--=x' for try"},
        {{"--pass\xFF", "A", "B"}, "unknown option '--pass\xFF' for try"},
        {{"A"}, "try needs A and B"},
    };
    // Each case ends in one of three outcomes: parsed arguments, an empty result for help, or a
    // UsageError.
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        // In {"A", "--", "--", "-x"} everything after the first "--" is positional, giving three
        // where two are needed, hence the count error.
        try {
            const auto parsed = commands::ParseArguments(command, c.args);
            // Reaching here means nothing was thrown, which is right only for cases without an
            // expected error.
            EXPECT_EQ(c.error, nullptr);
            // An empty result signals a help request, so parsing stops and the fields below are
            // not compared.
            EXPECT_EQ(!parsed, c.help);
            if (!parsed) continue;
            EXPECT_EQ(parsed->positional, c.positional);
            // Last value wins: --password given twice keeps "b".
            EXPECT_EQ(parsed->values, c.values);
            EXPECT_EQ(parsed->flags.contains("--progress"), c.progress);
        } catch (const commands::UsageError& e) {
            // "(none)" stands in for a missing expected error, so an unexpected throw fails with
            // its message shown instead of comparing a string to null.
            EXPECT_EQ(e.message, c.error ? c.error : "(none)");
        }
    }
}

// The commands that read a database share their options; none of these cases reaches the file.
TEST(CommandLine, ReadingCommandsUsage) {
    // Usage for query, dump and check: help, argument counts, options the command does not accept,
    // values missing after an option, and bytes that are not valid UTF-8. The file F is never
    // opened.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* outHas; // nullptr: out stays empty
        const char* errHas; // nullptr: err stays empty
    } cases[] = {
        {{"--help"}, ExitOk, "dump FILE OUTPUT_DIR", nullptr},
        {{"query", "--help"}, ExitOk, "{\"size\": N, \"sha256\"", nullptr},
        {{"dump", "-h"}, ExitOk, "must not exist or be empty", nullptr},
        {{"check", "F", "--help"}, ExitOk, "--json", nullptr},
        {{"query", "F"}, ExitUsage, nullptr, "query needs FILE and STATEMENT"},
        {{"dump", "F"}, ExitUsage, nullptr, "dump needs FILE and OUTPUT_DIR"},
        {{"check"}, ExitUsage, nullptr, "check needs FILE"},
        {{"check", "F", "G"}, ExitUsage, nullptr, "Usage: orvane-langdb check FILE"},
        {{"check", "F", "--bogus"}, ExitUsage, nullptr, "unknown option '--bogus' for check"},
        {{"query", "F", "S", "--json"}, ExitUsage, nullptr, "unknown option '--json' for query"},
        {{"dump", "F", "D", "--progress"}, ExitUsage, nullptr, "unknown option '--progress' for dump"},
        {{"build", "S", "O", "--provider", "P"}, ExitUsage, nullptr, "unknown option '--provider' for build"},
        {{"check", "F", "--password"}, ExitUsage, nullptr, "--password needs a value"},
        {{"query", "F", "S", "--provider"}, ExitUsage, nullptr, "--provider needs a value"},
        {{"query", "F", "select \xFF from T"}, ExitUsage, nullptr, "STATEMENT is not valid UTF-8"},
        {{"dump", "F", "D", "--password=\xFF"}, ExitUsage, nullptr, "--password is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        // No BuildFixture here: no case is expected to reach a file.
        const Outcome r = Langdb(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.outHas)
            EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out, "");
        if (c.errHas)
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
}

// One bad source file per case: which file to write or remove, and the start of the message build
// must print.
struct BadSource {
    const char* name;
    const char* file;
    const char* content; // nullptr: the file is missing
    const char* error;   // the start of the message after the folder
};
// Prints the case's name in failure messages instead of gtest's dump of the raw fields.
void PrintTo(const BadSource& c, std::ostream* os) {
    *os << c.name;
}

// Parameterised over BadSource; the plain MissingSourceFolder test below shares the suite name.
class BuildRejects : public testing::TestWithParam<BadSource> {};

// Every source error must fail before the database is written: no output file appears, an older
// one is left byte for byte, and no temporary file is left beside it.
TEST_P(BuildRejects, NamesThePlaceAndLeavesOutputAlone) {
    // The fixture starts from a valid source, so the one file written or removed is the only
    // fault.
    const BadSource& c = GetParam();
    BuildFixture f;
    if (c.content)
        test::WriteFile(f.source / c.file, c.content);
    else
        fs::remove(f.source / c.file);
    // The message starts with the full path of the file. For example, "Languages.csv:1:1: empty
    // file" is expected as "<source>/Languages.csv:1:1: empty file".
    const std::string expected = (f.source / c.error).string();

    // The same faulty source is built twice: first with no output present, then with an older one
    // in place.
    for (const bool outputExists : {false, true}) {
        SCOPED_TRACE(outputExists ? "output exists" : "no output");
        const std::string old = "an older database";
        if (outputExists) test::WriteFile(f.output, old);
        const Outcome r = Langdb({"build", f.source.string(), f.output.string()});
        EXPECT_EQ(r.status, ExitFailure);
        EXPECT_TRUE(r.err.starts_with(expected)) << r.err << "\nexpected: " << expected;
        // Exactly one newline: the error is a single line, with no summary or progress after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (outputExists) {
            // Only the older file remains, its bytes unchanged: a failed build leaves nothing else
            // in the output folder.
            EXPECT_EQ(FilesIn(f.outDir), std::vector<std::string>{"languages.mdb"});
            EXPECT_EQ(test::ReadFile(f.output), old);
        } else {
            EXPECT_TRUE(FilesIn(f.outDir).empty());
        }
    }
}

// Test names come from each case's name, given by the lambda at the end. Every message gives
// file:line:column, counted from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildRejects,
    testing::Values(
        BadSource{"MissingCsvFile", "ResourceFiles.csv", nullptr, "ResourceFiles.csv: file not found"},
        BadSource{"EmptyFile", "Languages.csv", "", "Languages.csv:1:1: empty file"},
        BadSource{"NoEnglishColumn", "FormStrings.csv", "FormName,ControlName,PropertyName,FRENCH\n",
                  "FormStrings.csv:1:4: no ENGLISH_US column"},
        BadSource{"NoLanguageColumns", "MessageStrings.csv", "StringID\n1\n",
                  "MessageStrings.csv:1:2: no ENGLISH_US"},
        BadSource{"MisnamedKey", "FormStrings.csv", "FormName,Control,PropertyName,ENGLISH_US\n",
                  "FormStrings.csv:1:2: expected key column ControlName, found 'Control'"},
        BadSource{
            "KeyInWrongCase", "ResourceFiles.csv", "resourcename,ENGLISH_US\n",
            "ResourceFiles.csv:1:1: expected key column ResourceName, found 'resourcename' (letter case"},
        BadSource{"KeysOutOfOrder", "FormStrings.csv", "ControlName,FormName,PropertyName,ENGLISH_US\n",
                  "FormStrings.csv:1:1: expected key column FormName"},
        BadSource{"MissingKey", "Languages.csv", "LanguageID\n1\n",
                  "Languages.csv:1:2: missing key column LanguageName"},
        BadSource{"ExtraLanguagesColumn", "Languages.csv", "LanguageID,LanguageName,Code\n1,ENG,en\n",
                  "Languages.csv:1:3: unexpected column 'Code'"},
        BadSource{"RepeatedLanguageColumn", "MessageStrings.csv", "StringID,ENGLISH_US,French,FRENCH\n",
                  "MessageStrings.csv:1:4: column 'FRENCH' repeats column 3"},
        // Access folds case as Unicode does: the second of these could never be read.
        BadSource{"RepeatedColumnInUnicodeCase", "MessageStrings.csv",
                  "StringID,ENGLISH_US,CAF\xC3\x89,CAF\xC3\xA9\n",
                  "MessageStrings.csv:1:4: column 'CAF\xC3\xA9' repeats column 3 ('CAF\xC3\x89')"},
        BadSource{"ColumnNameAccessRefuses", "MessageStrings.csv", "StringID,ENGLISH_US,FR.CA\n",
                  "MessageStrings.csv:1:3: column name 'FR.CA' holds one of"},
        BadSource{"ColumnNameWithLeadingSpace", "MessageStrings.csv", "StringID,ENGLISH_US, FRENCH\n",
                  "MessageStrings.csv:1:3: column name ' FRENCH' starts with a space"},
        BadSource{"ColumnNameWithBom", "MessageStrings.csv", "StringID,ENGLISH_US,FR\xEF\xBB\xBF\n",
                  "MessageStrings.csv:1:3: column name 'FR\xEF\xBB\xBF' holds U+FEFF"},
        BadSource{"EmptyColumnName", "MessageStrings.csv", "StringID,ENGLISH_US,\n",
                  "MessageStrings.csv:1:3: empty column name"},
        BadSource{"NonIntegerStringID", "MessageStrings.csv", "StringID,ENGLISH_US\n207,a\n20x,b\n",
                  "MessageStrings.csv:3:1: '20x' is not an integer in column StringID"},
        BadSource{"SpaceInStringID", "MessageStrings.csv", "StringID,ENGLISH_US\n 207,a\n",
                  "MessageStrings.csv:2:1: ' 207' is not an integer"},
        BadSource{"StringIDOutOfRange", "MessageStrings.csv", "StringID,ENGLISH_US\n2147483648,a\n",
                  "MessageStrings.csv:2:1: '2147483648' is out of range"},
        BadSource{"LanguageIDOutOfRange", "Languages.csv", "LanguageID,LanguageName\n-2147483649,X\n",
                  "Languages.csv:2:1: '-2147483649' is out of range"},
        BadSource{"NullKey", "FormStrings.csv",
                  "FormName,ControlName,PropertyName,ENGLISH_US\nf,,Caption,x\n",
                  "FormStrings.csv:2:2: empty key in column ControlName"},
        BadSource{"QuotedEmptyKey", "Languages.csv", "LanguageID,LanguageName\n1,\"\"\n",
                  "Languages.csv:2:2: empty key in column LanguageName"},
        BadSource{"NullIntegerKey", "MessageStrings.csv", "StringID,ENGLISH_US\n,a\n",
                  "MessageStrings.csv:2:1: empty key in column StringID"},
        BadSource{"MissingResourceFile", "ResourceFiles.csv",
                  "ResourceName,ENGLISH_US\nReadme.txt,res/none.txt\n",
                  "ResourceFiles.csv:2:2: resource file 'res/none.txt' not found in column ENGLISH_US"},
        BadSource{"ResourceIsFolder", "ResourceFiles.csv", "ResourceName,ENGLISH_US\nReadme.txt,res\n",
                  "ResourceFiles.csv:2:2: resource 'res' is not an ordinary file"},
        BadSource{"AbsoluteResourcePath", "ResourceFiles.csv",
                  "ResourceName,ENGLISH_US\nReadme.txt,/etc/hostname\n",
                  "ResourceFiles.csv:2:2: resource path '/etc/hostname' must be relative"},
        BadSource{"QuotedEmptyResourcePath", "ResourceFiles.csv",
                  "ResourceName,ENGLISH_US\nReadme.txt,\"\"\n", "ResourceFiles.csv:2:2: empty file name"},
        BadSource{"UnbalancedQuote", "FormStrings.csv",
                  "FormName,ControlName,PropertyName,ENGLISH_US\nf,c,p,\"x\nf,c,q,y\n",
                  "FormStrings.csv:2:4: quoted field has no closing quote in column ENGLISH_US"},
        BadSource{"QuoteInUnquotedField", "FormStrings.csv",
                  "FormName,ControlName,PropertyName,ENGLISH_US\nf,c,p,say \"x\"\n",
                  "FormStrings.csv:2:4: quote inside an unquoted field"},
        BadSource{"TooManyFields", "FormStrings.csv",
                  "FormName,ControlName,PropertyName,ENGLISH_US\nf,c,p,x,y\n",
                  "FormStrings.csv:2:5: expected 4 fields as in the header, found 5"},
        BadSource{"TooFewFields", "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US\nf,c,p\n",
                  "FormStrings.csv:2:4: expected 4 fields as in the header, found 3"},
        BadSource{"BlankLineInside", "Languages.csv", "LanguageID,LanguageName\n1,ENG\n\n2,FRA\n",
                  "Languages.csv:3:1: blank line"},
        BadSource{"InvalidUtf8", "MessageStrings.csv",
                  "StringID,ENGLISH_US,FRENCH\n207,a,\"Entr\xE9"
                  "e\"\n",
                  "MessageStrings.csv:2:3: invalid UTF-8 at byte 12 of the line (0xE9) in column FRENCH"}),
    [](const auto& test) { return std::string(test.param.name); });

// A missing source folder fails before any file is read, and the message names the folder itself.
TEST(BuildRejects, MissingSourceFolder) {
    BuildFixture f;
    const Outcome r = Langdb({"build", (f.dir / "nowhere").string(), f.output.string()});
    EXPECT_EQ(r.status, ExitFailure);
    EXPECT_EQ(r.err, (f.dir / "nowhere").string() + ": source folder not found\n");
    EXPECT_TRUE(FilesIn(f.outDir).empty());
}

// Runs a shell command and collects its stdout until end of file. stderr is not captured, and a
// command popen cannot start yields an empty string.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Progress appears with --progress or when err is a terminal; otherwise err holds only the final
// summary.
TEST(Build, WritesDatabaseAndReportsIt) {
    const struct {
        bool progressFlag;
        bool errIsTerminal;
        bool progressShown;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.progressFlag << " terminal " << c.errIsTerminal);
        BuildFixture f;
        // The older file must be replaced by the new database, not left beside it.
        test::WriteFile(f.output, "an older database"); // replaced on success
        std::vector<std::string> args = {"build", f.source.string(), f.output.string()};
        if (c.progressFlag) args.push_back("--progress");
        const Outcome r = Langdb(args, c.errIsTerminal);
        ASSERT_EQ(r.status, ExitOk) << r.err;
        // Build writes nothing to out; its summary and progress go to err.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FilesIn(f.outDir), std::vector<std::string>{"languages.mdb"});

        // WriteValidSource holds 4 tables with 2 + 2 + 2 + 1 = 7 rows, as the mdbtools counts
        // below list. The byte count is read back from the file written.
        const std::string summary = "wrote " + f.output.string() + ": 4 tables, 7 rows, " +
                                    std::to_string(fs::file_size(f.output)) + " bytes\n";
        EXPECT_TRUE(r.err.ends_with(summary)) << r.err;
        // "FormStrings: 2 rows" is one progress line, present only in the cases that show
        // progress.
        EXPECT_EQ(r.err.find("FormStrings: 2 rows") != std::string::npos, c.progressShown) << r.err;
        // Without progress, err must be exactly the summary and nothing else.
        EXPECT_EQ(r.err == summary, !c.progressShown) << r.err;
    }
}

// Repeated keys are legal in a language database (the first row is the one read), so they are
// built as they stand and reported.
TEST(Build, RepeatedKeysAreBuiltAndReported) {
    // Each case replaces one source file; warning is the start of the expected message after the
    // source folder.
    const struct {
        const char* file;
        const char* content;
        const char* warning; // nullptr: no warning
    } cases[] = {
        {"FormStrings.csv",
         "FormName,ControlName,PropertyName,ENGLISH_US\nf,c,Caption,x\nf,c,Hint,y\nf,c,Caption,z\n",
         "FormStrings.csv:4:1: warning: duplicate key 'f / c / Caption', first at line 2"},
        {"MessageStrings.csv", "StringID,ENGLISH_US\n7,a\n007,b\n",
         "MessageStrings.csv:3:1: warning: duplicate key '7'"},
        // Keys that only look alike when joined are different keys.
        {"FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US\na / b,c,p,x\na,b / c,p,y\n",
         nullptr},
    };
    // A repeated key is a warning, not a failure: the build still succeeds and writes the output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        BuildFixture f;
        test::WriteFile(f.source / c.file, c.content);
        const Outcome r = Langdb({"build", f.source.string(), f.output.string()});
        // In the MessageStrings case, 7 and 007 are the same integer, so the second row repeats
        // the first.
        ASSERT_EQ(r.status, ExitOk) << r.err;
        EXPECT_TRUE(fs::exists(f.output));
        // The warning comes first on err, prefixed by the full path of the source file and naming
        // the line of the first occurrence.
        if (c.warning)
            EXPECT_TRUE(r.err.starts_with((f.source / c.warning).string())) << r.err;
        else
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    }
}

// A light read-back with mdbtools; full interoperability is checked with the writer's own tests.
TEST(Build, MdbtoolsSeesTablesAndRows) {
    // Skipped rather than failed where mdbtools is not installed.
    if (std::system("command -v mdb-tables >/dev/null && command -v mdb-count >/dev/null") != 0)
        GTEST_SKIP() << "mdbtools not installed";
    BuildFixture f;
    ASSERT_EQ(Langdb({"build", f.source.string(), f.output.string()}).status, ExitOk);
    // Quoted for the shell, since the temporary path is passed through popen.
    const std::string file = "'" + f.output.string() + "'";
    // The tables appear in the order build writes them.
    EXPECT_EQ(Capture("mdb-tables -1 " + file), "Languages\nMessageStrings\nFormStrings\nResourceFiles\n");
    const std::pair<const char*, const char*> counts[] = {
        {"Languages", "2\n"}, {"MessageStrings", "2\n"}, {"FormStrings", "2\n"}, {"ResourceFiles", "1\n"}};
    for (const auto& [table, count] : counts)
        EXPECT_EQ(Capture("mdb-count " + file + " " + table), count) << table;
    // Line breaks inside a text and bytes of a resource come back as they were written.
    EXPECT_EQ(
        Capture("mdb-json " + file + " FormStrings"),
        R"({"FormName":"frmMain","ControlName":"btClose","PropertyName":"Caption","ENGLISH_US":"&Close","FRENCH":"&Fermer"})"
        "\n"
        R"({"FormName":"frmMain","ControlName":"btClose","PropertyName":"Hint","ENGLISH_US":"Two\u000d\u000alines","FRENCH":"Deux lignes"})"
        "\n");
    // The resource bytes come back as mdb-json's binary form of the resource file built from the
    // valid source.
    EXPECT_EQ(Capture("mdb-json " + file + " ResourceFiles"),
              R"({"ResourceName":"Readme.txt","ENGLISH_US":{"$binary": "YQ0KYgBj", "$type": "00"}})"
              "\n");
}

} // namespace
} // namespace langdb
