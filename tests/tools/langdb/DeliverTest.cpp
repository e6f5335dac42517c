// build --deliver: the database that shows one language to a program that reads only ENGLISH_US.
#include "DatabaseFiles.h"
#include "langdb/LanguageSource.h"

#include <gtest/gtest.h>

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::TempDir;

// The non-ASCII literals in this file depend on the source being saved as UTF-8.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One column of a table as the program reads it: text, NULL as "<null>", bytes as they are.
std::vector<QString> Column(const fs::path& db, const char* table, const char* column) {
    std::vector<QString> values;
    for (const auto& row : test::ReadColumns(db, Q(table), {Q(column)}).rows) {
        if (const auto* text = std::get_if<QString>(&row[0]))
            values.push_back(*text);
        else if (const auto* bytes = std::get_if<QByteArray>(&row[0]))
            values.push_back(QString::fromLatin1(*bytes));
        else
            values.push_back(Q("<null>"));
    }
    return values;
}

struct Sources {
    TempDir dir;
    // Initialized after dir because members are initialized in declaration order; moving dir below
    // these paths would leave them built from an unset directory.
    fs::path source = dir / "src";
    fs::path output = dir / "out.mdb";
    // Each test starts from the valid sources and then overwrites only the files it changes.
    Sources() { test::WriteValidSource(source); }
};

TEST(BuildDeliver, EnglishBecomesTheLanguageWhereItHasText) {
    Sources s;
    // A third row whose French is empty text, and a French readme.
    test::WriteFile(s.source / "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                  "frmMain,btClose,Caption,&Close,&Fermer\n"
                                                  "frmMain,btClose,Hint,\"Two\r\nlines\",\"Deux\r\nlignes\"\n"
                                                  "frmMain,frmMain,Caption,Orvane,\"\"\n");
    // The lowercase "french" is accepted, and the summary echoes it as typed.
    const Outcome r = test::Run({"build", s.source.string(), s.output.string(), "--deliver", "french"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    // The row total adds up as MessageStrings 2, FormStrings 3, ResourceFiles 1 and Languages 2,
    // giving 8; the byte count is read from the file just written.
    EXPECT_EQ(r.err, "MessageStrings: 2 texts, 1 fell back to English\n"
                     "FormStrings: 3 texts, 1 fell back to English\n"
                     "ResourceFiles: 1 text, 1 fell back to English\n"
                     "wrote " +
                         s.output.string() + ": 4 tables, 8 rows, " +
                         std::to_string(fs::file_size(s.output)) +
                         " bytes, french delivered as ENGLISH_US\n");

    // NULL (207) and empty text (frmMain Caption) keep English; an empty English text takes French.
    EXPECT_EQ(Column(s.output, "MessageStrings", "ENGLISH_US"),
              (std::vector<QString>{Q("No match."), Q("Aucune entrée")}));
    EXPECT_EQ(Column(s.output, "FormStrings", "ENGLISH_US"),
              (std::vector<QString>{Q("&Fermer"), Q("Deux\r\nlignes"), Q("Orvane")}));
    EXPECT_EQ(Column(s.output, "ResourceFiles", "ENGLISH_US"),
              (std::vector<QString>{QString::fromLatin1("a\r\nb\0c", 6)}))
        << "a NULL resource keeps the English file";
    // Every other column and table as it was, so check and the gallery still see both languages.
    EXPECT_EQ(Column(s.output, "MessageStrings", "FRENCH"),
              (std::vector<QString>{Q("<null>"), Q("Aucune entrée")}));
    EXPECT_EQ(Column(s.output, "FormStrings", "FRENCH"),
              (std::vector<QString>{Q("&Fermer"), Q("Deux\r\nlignes"), Q("")}));
    EXPECT_EQ(Column(s.output, "FormStrings", "ControlName"),
              (std::vector<QString>{Q("btClose"), Q("btClose"), Q("frmMain")}));
    EXPECT_EQ(Column(s.output, "Languages", "LanguageName"), (std::vector<QString>{Q("ENG"), Q("FRA")}));
}

// An empty French file counts as a fallback just as empty text does, so Empty.txt keeps the
// English bytes while Readme.txt takes the French file.
TEST(BuildDeliver, ResourceFilesAreDeliveredToo) {
    Sources s;
    test::WriteFile(
        s.source / "ResourceFiles.csv",
        "ResourceName,ENGLISH_US,FRENCH\nReadme.txt,res/en.txt,res/fr.txt\nEmpty.txt,res/en.txt,res/empty\n");
    test::WriteFile(s.source / "res/fr.txt", "Lisez-moi");
    test::WriteFile(s.source / "res/empty", "");
    const Outcome r = test::Run({"build", s.source.string(), s.output.string(), "--deliver", "FRENCH"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_NE(r.err.find("ResourceFiles: 2 texts, 1 fell back to English\n"), std::string::npos) << r.err;
    EXPECT_EQ(Column(s.output, "ResourceFiles", "ENGLISH_US"),
              (std::vector<QString>{Q("Lisez-moi"), QString::fromLatin1("a\r\nb\0c", 6)}));
}

// --strict is for release scripts: any fallback lists the texts and writes nothing, an existing
// database included; a complete language builds as without it.
TEST(BuildDeliver, StrictWritesNothingWhenATextFallsBack) {
    Sources s;
    test::WriteFile(s.output, "the database of the last release");
    Outcome r = test::Run({"build", s.source.string(), s.output.string(), "--deliver", "FRENCH", "--strict"});
    EXPECT_EQ(r.status, ExitFailure);
    // Each table's missing texts are listed before its summary line, and the last line gives the
    // total across tables, 1 + 0 + 1 = 2.
    EXPECT_EQ(r.err, "MessageStrings: 207: no FRENCH text\n"
                     "MessageStrings: 2 texts, 1 fell back to English\n"
                     "FormStrings: 2 texts, 0 fell back to English\n"
                     "ResourceFiles: Readme.txt: no FRENCH text\n"
                     "ResourceFiles: 1 text, 1 fell back to English\n"
                     "orvane-langdb: --strict: 2 texts would fall back to English; nothing written\n");
    EXPECT_EQ(test::ReadFile(s.output), "the database of the last release");
    // The directory must hold only src and out.mdb; any extra entry would be a leftover from the
    // refused build.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.Path()), fs::directory_iterator()), 2)
        << "no temporary left";

    // Both fallbacks are now filled (the French resource may reuse the English file, since it is
    // not empty), so the same strict build succeeds.
    test::WriteFile(s.source / "MessageStrings.csv", "StringID,ENGLISH_US,FRENCH\n207,No match.,Rien.\n");
    test::WriteFile(s.source / "ResourceFiles.csv",
                    "ResourceName,ENGLISH_US,FRENCH\nReadme.txt,res/en.txt,res/en.txt\n");
    r = test::Run({"build", s.source.string(), s.output.string(), "--deliver", "FRENCH", "--strict"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(Column(s.output, "MessageStrings", "ENGLISH_US"), std::vector<QString>{Q("Rien.")});
}

TEST(BuildDeliver, RefusesWhatCannotBeDelivered) {
    const struct {
        std::vector<std::string> options;
        int status;
        const char* message;
    } cases[] = {
        // A mistyped column would otherwise give an English database that looks delivered.
        {{"--deliver", "FRENHC"},
         ExitFailure,
         "no language column 'FRENHC' in the sources (they have ENGLISH_US, FRENCH)"},
        {{"--deliver", "FormName"}, ExitFailure, "no language column 'FormName'"},
        {{"--deliver", ""}, ExitUsage, "--deliver needs a language column"},
        {{"--strict"}, ExitUsage, "--strict goes with --deliver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh source tree per case keeps one case's output from hiding another's.
        Sources s;
        std::vector<std::string> args = {"build", s.source.string(), s.output.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = test::Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(s.output));
    }
}

// A table without the column is delivered in English and says so; --strict counts it.
TEST(BuildDeliver, TableWithoutTheColumnStaysEnglish) {
    Sources s;
    test::WriteFile(s.source / "ResourceFiles.csv", "ResourceName,ENGLISH_US\nReadme.txt,res/en.txt\n");
    Outcome r = test::Run({"build", s.source.string(), s.output.string(), "--deliver", "FRENCH"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    // Every row of a table without the column counts as a fallback, and the parenthesis gives the
    // reason.
    EXPECT_NE(r.err.find("ResourceFiles: 1 text, 1 fell back to English (the table has no FRENCH column)\n"),
              std::string::npos)
        << r.err;
    r = test::Run(
        {"build", s.source.string(), (s.dir / "strict.mdb").string(), "--deliver", "FRENCH", "--strict"});
    EXPECT_EQ(r.status, ExitFailure) << r.err;
    EXPECT_FALSE(fs::exists(s.dir / "strict.mdb"));
}

// Every language of the shipped sample delivers: its column's texts are what ENGLISH_US then holds.
TEST(BuildDeliver, SampleLanguages) {
    TempDir dir;
    for (const char* column :
         {"FRENCH", "GERMAN", "RUSSIAN", "HEBREW", "CHINESE_SIMPLIFIED", "CHINESE_TRADITIONAL"}) {
        SCOPED_TRACE(column);
        const fs::path db = dir / (std::string(column) + ".mdb");
        // Builds every listed language from the sample sources into its own database inside one
        // temporary directory.
        const Outcome r = test::Run({"build", ORVANE_SAMPLE_LANGUAGES_DIR, db.string(), "--deliver", column});
        ASSERT_EQ(r.status, ExitOk) << r.err;
        const auto delivered = Column(db, "FormStrings", "ENGLISH_US");
        const auto translated = Column(db, "FormStrings", column);
        // The prebuilt sample database supplies the English to expect, so its FormStrings rows
        // must come in the same order as in the delivered build.
        const auto english = Column(ORVANE_SAMPLE_LANGUAGE_DB, "FormStrings", "ENGLISH_US");
        ASSERT_EQ(delivered.size(), translated.size());
        for (std::size_t i = 0; i < delivered.size(); ++i) {
            // The rule applied here: a NULL or empty translation keeps the English text, and any
            // other text replaces it.
            const bool fallback = translated[i] == Q("<null>") || translated[i].isEmpty();
            EXPECT_EQ(delivered[i], fallback ? english[i] : translated[i]) << "row " << i + 1;
        }
    }
}

} // namespace
} // namespace langdb
