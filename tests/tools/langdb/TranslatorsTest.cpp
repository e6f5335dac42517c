// The translators' commands: check --keys, update and pseudo.
#include "DatabaseFiles.h"
#include "langdb/Csv.h"
#include "langdb/PseudoText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Builds a QString from a UTF-8 literal, so expected table names and pseudo texts with accented
// characters compare equal to what the database returns.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Every keys file the tests write starts with this header, and each row appended after it must end
// with its own line break. The check refuses a header that differs: a file whose fourth column is
// Text instead of ClassName fails at ":1:4".
constexpr std::string_view KeysHeader = "FormName,ControlName,PropertyName,ClassName,Text\n";

// Each row is there for one finding, or for one thing that must not be one (a title bar's '&', a
// data-aware text's '&', "&&", the same letter on another form, a property that begins with "Tabs"
// but is no tab's caption, a hint with no English text to translate).
constexpr std::string_view CheckedFormStrings = "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                "frmMain,frmMain,Caption,&Main window,Fenêtre principale\n"
                                                "frmMain,btClose,Caption,&Close,&Fermer\n"
                                                "frmMain,btClose,Hint,\"Two\r\nlines\",Deux lignes\n"
                                                "frmMain,btFind,Caption,&Find,Filtrer\n"
                                                "frmMain,btHelp,Caption,Fish && &Chips,Les &frites\n"
                                                "frmMain,dbName,Caption,&Cat,&Chat\n"
                                                "frmMain,btOpen,Caption,&Open,\n"
                                                "frmMain,lbEmpty,Caption,Label,\"\"\n"
                                                "frmMain,btOld,Caption,Old,Vieux\n"
                                                "frmMain,pc,Caption,&Tools,Ou&tils\n"
                                                "frmMain,pc,TabsHint,&Top,&Haut\n"
                                                "frmMain,pc,Hint,\"\",\n"
                                                "dlgOther,btClose,Caption,&Close,&Fermer\n";

// Keys in other letter cases than the rows, as the program may spell them.
constexpr std::string_view CheckedKeys = "frmMain,frmMain,Caption,TfrmMain,&Main window\n"
                                         "FRMMAIN,BTCLOSE,caption,TButton,&Close\n"
                                         "frmMain,btClose,Hint,TButton,\"Two\r\nlines\"\n"
                                         "frmMain,btFind,Caption,TButton,&Find\n"
                                         "frmMain,btHelp,Caption,TButton,Fish && &Chips\n"
                                         "frmMain,dbName,Caption,TDBText,&Cat\n"
                                         "frmMain,btOpen,Caption,TButton,&Open\n"
                                         "frmMain,lbEmpty,Caption,TLabel,Label\n"
                                         "frmMain,btNew,Caption,TButton,&New\n"
                                         "frmMain,pc,Caption,TPageControl,&Tools\n"
                                         "frmMain,pc,TabsHint,TPageControl,&Top\n"
                                         "frmMain,pc,Hint,TPageControl,\"\"\n"
                                         "DLGOTHER,btclose,Caption,TButton,&Close\n";

// Joins the first three entries of a report key, form, control and property, as
// "form/control/property". The spelling is whatever the report holds, so keys read from the keys
// file keep its letter case.
std::string Key(const QJsonValue& key) {
    const QJsonArray a = key.toArray();
    return (a[0].toString() + u'/' + a[1].toString() + u'/' + a[2].toString()).toStdString();
}

// The keys findings of a JSON report, one line each.
std::vector<std::string> Findings(const QJsonObject& keys) {
    // Categories come out in a fixed order (missing, unused, clashes, mismatches), each in the
    // report's own order. The expected vector in the test depends on both orders.
    std::vector<std::string> found;
    for (const QJsonValue& m : keys["missing"].toArray()) {
        std::string line = "missing " + Key(m["key"]);
        // A key lacking several languages gives one line naming each column with its reason, such
        // as "FRENCH no row".
        for (const QJsonValue& l : m["languages"].toArray())
            line += " " + l["column"].toString().toStdString() + " " + l["why"].toString().toStdString();
        found.push_back(line);
    }
    for (const QJsonValue& u : keys["unused"].toArray())
        found.push_back("unused " + std::to_string(u["row"].toInt()) + " " + Key(u["key"]));
    // A clash names the column, the shared letter and every key whose text marks that letter.
    for (const QJsonValue& c : keys["acceleratorClashes"].toArray()) {
        std::string line =
            "clash " + c["column"].toString().toStdString() + " " + c["letter"].toString().toStdString();
        for (const QJsonValue& k : c["keys"].toArray())
            line += " " + Key(k);
        found.push_back(line);
    }
    // "breaks 0/1" means the translation has no line break where the English has one. For example,
    // "Deux lignes" sits against "Two\r\nlines". " accelerator" is added only when the report
    // flags a differing '&' marker.
    for (const QJsonValue& m : keys["structureMismatches"].toArray())
        found.push_back(
            "mismatch " + std::to_string(m["row"].toInt()) + " " + m["column"].toString().toStdString() +
            (m["accelerator"].toBool() ? " accelerator" : "") + " breaks " +
            std::to_string(m["lineBreaks"].toInt()) + "/" + std::to_string(m["englishLineBreaks"].toInt()));
    return found;
}

// SetUp must write the checked FormStrings.csv before "build", because the database is built from
// the sources. The keys file is written afterwards and is the only input each test changes.
// ASSERT_EQ in SetUp stops the test when the build fails.
class TranslatorCheck : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteValidSource(dir_ / "src");
        WriteFile(dir_ / "src/FormStrings.csv", CheckedFormStrings);
        const Outcome built = test::Run({"build", (dir_ / "src").string(), db_.string()});
        ASSERT_EQ(built.status, ExitOk) << built.err;
        WriteFile(keys_, std::string(KeysHeader) + std::string(CheckedKeys));
    }

    // Declared before db_ and keys_, because their initializers use it and members are initialized
    // in declaration order.
    TempDir dir_;
    fs::path db_ = dir_ / "languages.mdb";
    fs::path keys_ = dir_ / "keys.csv";
};

TEST_F(TranslatorCheck, FindsMissingTextsUnusedRowsClashesAndMismatches) {
    // With --json the whole report goes to standard output and is parsed as one JSON object below.
    const Outcome r = test::Run({"check", db_.string(), "--keys", keys_.string(), "--json"});
    ASSERT_EQ(r.status, ExitOk) << r.err; // findings of the keys are warnings
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // 8 = 3 missing keys + 1 unused row + 2 clashes + 2 structure mismatches. That matches the "0
    // errors, 8 warnings" line of the text report.
    EXPECT_EQ(report["warnings"].toInt(), 8);
    // One per row of CheckedKeys, including the keys that differ from their rows only in letter
    // case.
    EXPECT_EQ(report["keys"]["count"].toInt(), 13);
    // Each key once, with every language that lacks it.
    const std::vector<std::string> expected = {
        "missing frmMain/btOpen/Caption FRENCH NULL",
        "missing frmMain/lbEmpty/Caption FRENCH empty",
        "missing frmMain/btNew/Caption ENGLISH_US no row FRENCH no row",
        "unused 9 frmMain/btOld/Caption",
        "clash ENGLISH_US c FRMMAIN/BTCLOSE/caption frmMain/btHelp/Caption",
        // NULL shows the English "&Open", which clashes with nothing; "Les &frites" with "&Fermer"
        "clash FRENCH f FRMMAIN/BTCLOSE/caption frmMain/btHelp/Caption",
        "mismatch 3 FRENCH breaks 0/1",
        "mismatch 4 FRENCH accelerator breaks 0/0",
    };
    EXPECT_EQ(Findings(report["keys"].toObject()), expected) << r.out;

    // The text report is checked by substrings, so the order of its sections and any extra lines
    // are left free. "missing translations (3)" counts keys, not languages: btNew lacks two but
    // counts once.
    const Outcome text = test::Run({"check", db_.string(), "--keys", keys_.string()});
    EXPECT_EQ(text.status, ExitOk);
    for (const char* part :
         {"missing translations (3); the program shows the English or the design-time text:\n"
          "    'frmMain' / 'btOpen' / 'Caption'   NULL in FRENCH\n"
          "    'frmMain' / 'lbEmpty' / 'Caption'  empty in FRENCH\n"
          "    'frmMain' / 'btNew' / 'Caption'    no row\n",
          "unused rows (1); no key asks for them:\n    row 9  'frmMain' / 'btOld'",
          "accelerator clashes (2):\n",
          "    row 4  'frmMain' / 'btFind' / 'Caption'  FRENCH  "
          "accelerator marker differs from ENGLISH_US\n",
          "usable: 0 errors, 8 warnings\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
}

TEST_F(TranslatorCheck, RefusesAMalformedKeysFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"FormName,ControlName,PropertyName,Text\n", ":1:4: expected column ClassName"},
        {std::string(KeysHeader) + "frmMain,btOk,Caption,TButton\n", ":2:5: expected 5 fields"},
        {std::string(KeysHeader) + "frmMain,,Caption,TButton,OK\n", ":2:2: empty key"},
    };
    for (const auto& [keys, message] : cases) {
        // Every case overwrites the same keys file and reuses the database that SetUp built.
        WriteFile(keys_, keys);
        const Outcome r = test::Run({"check", db_.string(), "--keys", keys_.string()});
        // The path plus position must appear in standard error, so the message names the keys file
        // and not the database.
        EXPECT_EQ(r.status, ExitFailure) << keys;
        EXPECT_NE(r.err.find(keys_.string() + message), std::string::npos) << r.err;
    }
}

// update keeps every byte it has no reason to change: BOM, CR LF, quotes where none are needed.
TEST(TranslatorUpdate, AddsRowsForNewKeysAndPrunesOnlyWhenAsked) {
    // The quotes around "&Close" and "&Fermer" are not needed, yet must survive. The quotes around
    // "Find, replace" are needed because of the comma.
    const std::string bomCrlf = "\xEF\xBB\xBF"
                                "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\r\n"
                                "frmMain,frmMain,Caption,Main,Principal\r\n"
                                "frmMain,btClose,Caption,\"&Close\",\"&Fermer\"\r\n"
                                "frmMain,btOld,Caption,Old,\"\"\r\n"
                                "dlgFind,dlgFind,Caption,\"Find, replace\",Rechercher\r\n";
    // "FRMMAIN,BTCLOSE,caption" matches the btClose row regardless of case, so no row is added for
    // it. btNew, btGo and lbA have no rows. btOld has no key.
    const std::string bomCrlfKeys = "frmMain,frmMain,Caption,TfrmMain,Main\n"
                                    "FRMMAIN,BTCLOSE,caption,TButton,&Close\n"
                                    "frmMain,btNew,Caption,TButton,\"New, empty\"\n"
                                    "dlgFind,dlgFind,Caption,TdlgFind,\"Find, replace\"\n"
                                    "dlgFind,btGo,Caption,TButton,\"\"\n"
                                    "frmOther,lbA,Caption,TLabel,A\n";
    // Each new row goes after the last row of its form: btNew after btOld, btGo after dlgFind's
    // caption. frmOther has no rows, so lbA goes at the end. New rows use the file's CR LF. Their
    // FRENCH field is left unquoted and empty, which is NULL. btGo's empty English is written as
    // "".
    const std::string added = "\xEF\xBB\xBF"
                              "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\r\n"
                              "frmMain,frmMain,Caption,Main,Principal\r\n"
                              "frmMain,btClose,Caption,\"&Close\",\"&Fermer\"\r\n"
                              "frmMain,btOld,Caption,Old,\"\"\r\n"
                              "frmMain,btNew,Caption,\"New, empty\",\r\n"
                              "dlgFind,dlgFind,Caption,\"Find, replace\",Rechercher\r\n"
                              "dlgFind,btGo,Caption,\"\",\r\n"
                              "frmOther,lbA,Caption,A,\r\n";
    std::string pruned = added;
    // Removes exactly the btOld row, including its CR LF. btOld is data row 3, the row that
    // "unused row 3" and "removed row 3" name.
    pruned.erase(pruned.find("frmMain,btOld"), std::string_view("frmMain,btOld,Caption,Old,\"\"\r\n").size());
    // Rows of a form scattered over the file: new ones go at the end, after a line break the last
    // line lacked.
    const std::string scattered = "FormName,ControlName,PropertyName,ENGLISH_US\n"
                                  "frmA,x,Caption,X\nfrmB,y,Caption,Y\nfrmA,z,Caption,Z\nfrmC,v,Caption,V";
    const std::string scatteredKeys =
        "frmA,x,Caption,TLabel,X\nfrmA,w,Caption,TLabel,W\n"
        "frmB,y,Caption,TLabel,Y\nfrmA,z,Caption,TLabel,Z\nfrmC,v,Caption,TLabel,V\n";
    // name labels failures, source is the starting FormStrings.csv, keys are the key rows without
    // the header, expected is the file afterwards and out the expected standard output.
    struct Case {
        const char* name;
        std::string source, keys;
        bool prune;
        std::string expected, out;
    };
    // "nothing to do" runs with --prune and a key for every row. The file must stay byte for byte,
    // including its last line without a break, and nothing is printed.
    const Case cases[] = {
        {"bom crlf", bomCrlf, bomCrlfKeys, false, added,
         "added frmMain/btNew/Caption\nadded dlgFind/btGo/Caption\nadded frmOther/lbA/Caption\n"
         "unused row 3: frmMain/btOld/Caption\n"},
        {"bom crlf pruned", bomCrlf, bomCrlfKeys, true, pruned,
         "added frmMain/btNew/Caption\nadded dlgFind/btGo/Caption\nadded frmOther/lbA/Caption\n"
         "removed row 3: frmMain/btOld/Caption\n"},
        {"scattered", scattered, scatteredKeys, false, scattered + "\nfrmA,w,Caption,W\n",
         "added frmA/w/Caption\n"},
        {"nothing to do", scattered,
         "frmA,x,Caption,TLabel,X\nfrmB,y,Caption,TLabel,Y\nfrmA,z,Caption,TLabel,Z\n"
         "frmC,v,Caption,TLabel,V\n",
         true, scattered, ""},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case, so the file count checked below sees only this case's
        // files.
        TempDir dir;
        WriteFile(dir / "FormStrings.csv", c.source);
        WriteFile(dir / "keys.csv", std::string(KeysHeader) + c.keys);
        // update is given the folder, and it writes FormStrings.csv inside it.
        std::vector<std::string> args = {"update", dir.Path().string(), "--keys",
                                         (dir / "keys.csv").string()};
        if (c.prune) args.push_back("--prune");
        const Outcome r = test::Run(args);
        EXPECT_EQ(r.status, ExitOk) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), c.expected) << c.name;
        // Only FormStrings.csv and keys.csv may remain. A temporary file left by writing would
        // make the count 3.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
            << c.name << ": a temporary file was left behind";
    }
}

TEST(TranslatorPseudo, KeepsAcceleratorsPlaceholdersAndLineBreaks) {
    const struct {
        std::string english;
        // An empty optional lets PseudoText choose the padding from the text's length, and a
        // number gives the percentage. With 0, only the brackets are added.
        std::optional<unsigned> expand;
        std::string expected;
    } cases[] = {
        {"&Close", {}, "[&Cĺóšé·····]"},                   // 5 visible characters, +100%
        {"Save && E&xit", {}, "[Šávé && É&xíť·········]"}, // 11, +80%
        {"Hello %s, %d and %1 of {0} {name} %5.2f %0:s 100%%", std::optional<unsigned>(0),
         "[Ĥéĺĺó %s, %d áñď %1 óf {0} {name} %5.2f %0:s 100%%]"},
        {"Two\r\nlines\nmore", 50, "[Ťŵó\r\nĺíñéš\nmóŕé······]"},
        {"Not {a placeholder", 0, "[Ñóť {á pĺáçéĥóĺďéŕ]"},
        {"", {}, ""},
        {"%%d is 100%%", 0, "[%%ď íš 100%%]"}, // "%%" is one shown '%', not "%d"
        {"A text of thirty-one characters",
         {},
         "[Á ťéxť óf ťĥíŕťý-óñé çĥáŕáçťéŕš·············]"}, // +40%
    };
    for (const auto& c : cases)
        EXPECT_EQ(PseudoText(c.english, c.expand), c.expected) << c.english;
}

// The new column is appended to each table that has language columns. BOM, CR LF and existing
// quotes stay as they were. The hint's text is quoted because it holds a line break.
TEST(TranslatorPseudo, WritesAColumnThatBuildsAndKeepsEveryOtherByte) {
    TempDir dir;
    const fs::path src = dir / "src";
    test::WriteValidSource(src);
    WriteFile(src / "FormStrings.csv", "\xEF\xBB\xBF"
                                       "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\r\n"
                                       "frmMain,btClose,Caption,\"&Close\",&Fermer\r\n"
                                       "frmMain,btClose,Hint,\"Two\r\nlines\",\r\n"
                                       "frmMain,lbEmpty,Caption,\"\",\"\"\r\n");
    const std::string languages = ReadFile(src / "Languages.csv");

    // The default expansion gives "&Close" 5 dots for its 5 visible characters, and "Two\r\nlines"
    // 8 dots for its 8.
    Outcome r = test::Run({"pseudo", src.string(), "PSEUDO"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(ReadFile(src / "FormStrings.csv"),
              "\xEF\xBB\xBF"
              "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH,PSEUDO\r\n"
              "frmMain,btClose,Caption,\"&Close\",&Fermer,[&Cĺóšé·····]\r\n"
              "frmMain,btClose,Hint,\"Two\r\nlines\",,\"[Ťŵó\r\nĺíñéš········]\"\r\n"
              "frmMain,lbEmpty,Caption,\"\",\"\",\"\"\r\n");
    // An empty English text becomes "" in the new column. A resource keeps the English file's path
    // unchanged.
    EXPECT_EQ(ReadFile(src / "MessageStrings.csv"), "StringID,ENGLISH_US,FRENCH,PSEUDO\n207,No match.,,[Ñó "
                                                    "máťçĥ.·········]\n-208,\"\",\"Aucune entrée\",\"\"\n");
    EXPECT_EQ(ReadFile(src / "ResourceFiles.csv"),
              "ResourceName,ENGLISH_US,FRENCH,PSEUDO\nReadme.txt,res/en.txt,,res/en.txt\n");
    EXPECT_EQ(ReadFile(src / "Languages.csv"), languages); // the program never reads its rows

    // Again with another expansion: the column is replaced, not added twice.
    r = test::Run({"pseudo", src.string(), "pseudo", "--expand", "0"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(
        ReadFile(src / "MessageStrings.csv"),
        "StringID,ENGLISH_US,FRENCH,PSEUDO\n207,No match.,,[Ñó máťçĥ.]\n-208,\"\",\"Aucune entrée\",\"\"\n");

    const fs::path db = dir / "pseudo.mdb";
    r = test::Run({"build", src.string(), db.string()});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    // Reads the PSEUDO column back from the built database, in the file's row order. std::get
    // throws if a value is not a QString, so the empty text must also come back as an empty
    // string.
    const ado::Recordset texts = test::ReadColumns(db, Q("FormStrings"), {Q("PSEUDO")});
    ASSERT_EQ(texts.rows.size(), 3u);
    EXPECT_EQ(std::get<QString>(texts.rows[0][0]), Q("[&Cĺóšé]"));
    EXPECT_EQ(std::get<QString>(texts.rows[1][0]), Q("[Ťŵó\r\nĺíñéš]"));
    EXPECT_EQ(std::get<QString>(texts.rows[2][0]), Q(""));
}

TEST(TranslatorPseudo, RefusesColumnsItMustNotWrite) {
    TempDir dir;
    test::WriteValidSource(dir.Path());
    const std::string before = ReadFile(dir / "FormStrings.csv");
    // Naming the English column or the key column StringID fails with ExitFailure. An invalid name
    // such as "A.B" or a negative --expand fails with ExitUsage.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"pseudo", dir.Path().string(), "english_us"}, ExitFailure},
        {{"pseudo", dir.Path().string(), "StringID"}, ExitFailure},
        {{"pseudo", dir.Path().string(), "A.B"}, ExitUsage},
        {{"pseudo", dir.Path().string(), "PSEUDO", "--expand", "-5"}, ExitUsage},
    };
    for (const auto& [args, status] : cases) {
        const Outcome r = test::Run(args);
        EXPECT_EQ(r.status, status) << args[2] << ": " << r.err;
    }
    // None of the refused runs may have touched the sources.
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), before);
}

// A column that holds translations is not pseudo's to replace unless asked; pseudo texts, NULL,
// empty texts and addresses are not translations. Addresses stay as in English.
TEST(TranslatorPseudo, KeepsTranslationsUnlessForcedAndAddressesAlways) {
    // lbMail's FRENCH is NULL and lbOld's English is NULL. The French address, "&Fermer" and
    // "Vieux" are texts pseudo must not overwrite on its own.
    TempDir dir;
    test::WriteValidSource(dir.Path());
    test::WriteFile(dir / "FormStrings.csv",
                    "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                    "frmMain,btClose,Caption,&Close,&Fermer\n"
                    "frmMain,buHelp,URL,https://example.com/help,https://example.com/fr\n"
                    "frmMain,lbMail,Caption,mailto:help@example.com,\n"
                    "frmMain,lbSite,Caption,Visit www.example.com,\n"
                    "frmMain,lbOld,Caption,,Vieux\n");
    const std::string forms = ReadFile(dir / "FormStrings.csv");
    const std::string messages = ReadFile(dir / "MessageStrings.csv");
    Outcome r = test::Run({"pseudo", dir.Path().string(), "FRENCH"});
    // The refusal writes nothing. The message points at the first such text, in
    // MessageStrings.csv, and counts all four.
    EXPECT_EQ(r.status, ExitFailure);
    // "Aucune entrée", "&Fermer", the French address and "Vieux" (English NULL) are someone's work.
    EXPECT_EQ(r.err, (dir / "MessageStrings.csv").string() +
                         ":3: FRENCH holds 4 texts that are not pseudo texts (this is the first); pseudo "
                         "replaces them only with --force\n");
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), forms);
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), messages);

    r = test::Run({"pseudo", dir.Path().string(), "FRENCH", "--force", "--expand", "0"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const std::string pseudo = "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                               "frmMain,btClose,Caption,&Close,[&Cĺóšé]\n"
                               "frmMain,buHelp,URL,https://example.com/help,https://example.com/help\n"
                               "frmMain,lbMail,Caption,mailto:help@example.com,mailto:help@example.com\n"
                               "frmMain,lbSite,Caption,Visit www.example.com,[Víšíť ŵŵŵ.éxámpĺé.çóm]\n"
                               "frmMain,lbOld,Caption,,\n";
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), pseudo);
    // The summary goes to standard error and names each file written, in the order shown.
    EXPECT_EQ(r.err, "FRENCH: 4 pseudo texts, 2 addresses kept, column replaced; wrote MessageStrings.csv, "
                     "FormStrings.csv\n");
    // Once pseudo, the column is pseudo's again, even after its English has changed.
    test::WriteFile(dir / "FormStrings.csv",
                    "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                    "frmMain,btClose,Caption,&Close window,[&Cĺóšé]\n"
                    "frmMain,buHelp,URL,https://example.com/help,https://example.com/help\n");
    r = test::Run({"pseudo", dir.Path().string(), "FRENCH", "--expand", "0"});
    EXPECT_EQ(r.status, ExitOk) << r.err;
}

TEST(TranslatorPseudo, TellsPseudoTextsAndAddressesFromTranslations) {
    // Whatever PseudoText makes from these texts, including placeholders, "&&" and a line break,
    // IsPseudoText must recognize.
    for (const char* english : {"&Close", "Save && E&xit %s of {0} {name} %0:s 100%%", "Two\r\nlines", "x"})
        EXPECT_TRUE(IsPseudoText(PseudoText(english))) << english;
    // Brackets alone do not make a pseudo text: bracketed French, Chinese, a single dot or nothing
    // at all are refused.
    for (const char* text : {"[Aucun]", "Fermer", "[", "", "[ok·]", "[确定]", "[]"})
        EXPECT_FALSE(IsPseudoText(text)) << text;
    // IsAddress accepts a text that is one address from start to end.
    for (const char* text : {"https://example.com/a?b=c", "ftp://x", "mailto:a@b.c", "www.example.com"})
        EXPECT_TRUE(IsAddress(text)) << text;
    for (const char* text : {"Visit https://example.com", "https://", "example.com", "https://a b"})
        EXPECT_FALSE(IsAddress(text)) << text;
}

// add-language: a NULL column at the end of every table, every other byte as it was (BOM, CR LF, a
// last line without its break), the Languages row, the resource folder by the sources' layout.
TEST(TranslatorAddLanguage, AddsANullColumnEverywhereWithItsRowAndFolder) {
    TempDir dir;
    const fs::path src = dir / "src";
    test::WriteValidSource(src);
    // The last line "7,FRA" has no line break. The new row must add the file's CR LF before and
    // after it, and it takes ID 8 after the existing 1 and 7.
    WriteFile(src / "Languages.csv", "LanguageID,LanguageName\r\n1,ENG\r\n7,FRA");
    WriteFile(src / "FormStrings.csv", "\xEF\xBB\xBF"
                                       "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\r\n"
                                       "frmMain,btClose,Caption,\"&Close\",&Fermer\r\n"
                                       "frmMain,btClose,Hint,\"Two\r\nlines\",\r\n");
    // The English resource sits under lang/ENGLISH_US/, so the new language's folder is made as
    // lang/ITALIAN.
    WriteFile(src / "ResourceFiles.csv",
              "ResourceName,ENGLISH_US,FRENCH\nReadme.txt,lang/ENGLISH_US/Readme.txt,\n");
    WriteFile(src / "lang/ENGLISH_US/Readme.txt", "hello");

    // --language gives the language tag, which is echoed on the last line of standard error.
    Outcome r = test::Run({"add-language", src.string(), "ITALIAN", "--language", "it"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.err, "ITALIAN: wrote MessageStrings.csv, FormStrings.csv, ResourceFiles.csv, Languages.csv; "
                     "Languages row 8; made lang/ITALIAN/\nlanguage it\n");
    EXPECT_EQ(ReadFile(src / "Languages.csv"), "LanguageID,LanguageName\r\n1,ENG\r\n7,FRA\r\n8,ITALIAN\r\n");
    EXPECT_EQ(ReadFile(src / "MessageStrings.csv"),
              "StringID,ENGLISH_US,FRENCH,ITALIAN\n207,No match.,,\n-208,\"\",\"Aucune entrée\",\n");
    EXPECT_EQ(ReadFile(src / "FormStrings.csv"),
              "\xEF\xBB\xBF"
              "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH,ITALIAN\r\n"
              "frmMain,btClose,Caption,\"&Close\",&Fermer,\r\n"
              "frmMain,btClose,Hint,\"Two\r\nlines\",,\r\n");
    EXPECT_EQ(ReadFile(src / "ResourceFiles.csv"),
              "ResourceName,ENGLISH_US,FRENCH,ITALIAN\nReadme.txt,lang/ENGLISH_US/Readme.txt,,\n");
    EXPECT_TRUE(fs::is_directory(src / "lang/ITALIAN"));
    // The sources with an all-NULL ITALIAN column must still build.
    r = test::Run({"build", src.string(), (dir / "it.mdb").string()});
    EXPECT_EQ(r.status, ExitOk) << r.err;

    // Again: nothing to add. A column some tables have already is left as it is in them.
    std::map<std::string, std::string> before;
    // Snapshot of every regular file in src, compared after the repeated run to prove it wrote
    // nothing.
    for (const auto& entry : fs::directory_iterator(src))
        if (entry.is_regular_file()) before[entry.path().filename().string()] = ReadFile(entry.path());
    // "italian" matches the existing ITALIAN column despite its case. The tag "it" is reported
    // even though this run gives no --language.
    r = test::Run({"add-language", src.string(), "italian"});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.err, "italian: already a language column of every table, with a Languages row and the folder "
                     "lang/ITALIAN; wrote nothing\nlanguage it\n");
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(ReadFile(src / name), bytes) << name;
    // MessageStrings.csv already has a KLINGON column with a translation. It must stay untouched
    // while the other tables gain the column.
    WriteFile(src / "MessageStrings.csv", "StringID,ENGLISH_US,KLINGON\n207,No match.,Qapla'\n");
    r = test::Run({"add-language", src.string(), "KLINGON"});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(ReadFile(src / "MessageStrings.csv"), "StringID,ENGLISH_US,KLINGON\n207,No match.,Qapla'\n");
    EXPECT_NE(ReadFile(src / "FormStrings.csv").find(",ITALIAN,KLINGON\r\n"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(src / "lang/KLINGON"));
    // With no known tag for the name, add-language still succeeds, and it tells the user to pass
    // --language to export and import.
    EXPECT_NE(r.err.find("no language tag is known for KLINGON: give export and import --language TAG"),
              std::string::npos)
        << r.err;

    // Naming the English column, the key column StringID, an invalid name or a --language that
    // add-language refuses for the name fails. The GERMAN folder must not exist afterwards, so
    // refusal comes before anything is made.
    const std::pair<std::vector<std::string>, int> refused[] = {
        {{"add-language", src.string(), "ENGLISH_US"}, ExitUsage},
        {{"add-language", src.string(), "StringID"}, ExitFailure},
        {{"add-language", src.string(), "A.B"}, ExitUsage},
        {{"add-language", src.string(), "GERMAN", "--language", "fr"}, ExitUsage},
    };
    for (const auto& [args, status] : refused) {
        const Outcome no = test::Run(args);
        EXPECT_EQ(no.status, status) << args[2] << ": " << no.err;
    }
    EXPECT_FALSE(fs::exists(src / "lang/GERMAN"));
}

// A new language from a file that names none (msginit without a locale, an XLIFF made from a
// template): import takes it for the --language given. A column the sources lack is named as such.
TEST(TranslatorAddLanguage, ImportFillsTheNewColumnFromAFileNamingNoLanguage) {
    TempDir dir;
    test::WriteValidSource(dir.Path());
    const std::string folder = dir.Path().string();
    // import refuses a column the sources lack, so ITALIAN is added first. This run gives no
    // --language.
    ASSERT_EQ(test::Run({"add-language", folder, "ITALIAN"}).status, ExitOk);
    WriteFile(dir / "it.po",
              "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"Nessuna corrispondenza.\"\n");
    WriteFile(dir / "it.xlf", "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" "
                              "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                              "<file original=\"x\" source-language=\"en\" datatype=\"plaintext\"><body>\n"
                              "<trans-unit id=\"frmMain|btClose|Caption\"><source>&amp;Close</source>"
                              "<target state=\"translated\">&amp;Chiudi</target></trans-unit>\n"
                              "</body></file></xliff>\n");

    // FRENCHH is not a column, so import stops at the header of MessageStrings.csv and names the
    // command that adds one.
    Outcome r = test::Run({"import", folder, "FRENCHH", (dir / "it.po").string()});
    EXPECT_EQ(r.status, ExitFailure);
    EXPECT_EQ(r.err,
              (dir / "MessageStrings.csv").string() +
                  ":1: FRENCHH is not a language column of MessageStrings.csv; orvane-langdb add-language "
                  "adds one\n");
    // Without --language, a file that names no language is refused, even though the ITALIAN column
    // exists.
    r = test::Run({"import", folder, "ITALIAN", (dir / "it.po").string()});
    EXPECT_EQ(r.status, ExitFailure);
    EXPECT_NE(r.err.find("the file names no language (PO: the header's Language field; XLIFF: the "
                         "target-language of <file>); give it with --language (e.g. --language it)"),
              std::string::npos)
        << r.err;
    for (const char* file : {"it.po", "it.xlf"}) {
        // With --language it, both files import. The PO fills MessageStrings and the XLIFF fills
        // FormStrings, with "&amp;" read back as '&'.
        r = test::Run({"import", folder, "ITALIAN", (dir / file).string(), "--language", "it"});
        EXPECT_EQ(r.status, ExitOk) << file << ": " << r.err;
    }
    // Only the rows named in the files change. -208's ITALIAN stays NULL, and the existing FRENCH
    // texts keep their quotes.
    EXPECT_EQ(
        ReadFile(dir / "MessageStrings.csv"),
        "StringID,ENGLISH_US,FRENCH,ITALIAN\n207,No match.,,Nessuna corrispondenza.\n-208,\"\",\"Aucune "
        "entrée\",\n");
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"),
              "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH,ITALIAN\n"
              "frmMain,btClose,Caption,&Close,&Fermer,&Chiudi\n"
              "frmMain,btClose,Hint,\"Two\r\nlines\",Deux lignes,\n");
}

// The sample sources: keys taken from their own rows find nothing missing and nothing unused, update
// changes nothing, and the pseudo language builds.
TEST(TranslatorSamples, SampleSourcesPassThroughEveryCommand) {
    TempDir dir;
    const fs::path src = dir / "src";
    // The copy goes to a temporary folder, so update and pseudo never change the sample sources
    // themselves.
    fs::copy(ORVANE_SAMPLE_LANGUAGES_DIR, src, fs::copy_options::recursive);
    std::string keys(KeysHeader);
    // ParseCsv gives one record per CSV record, so a quoted text spanning lines stays one record.
    // record.line == 1 skips only the header.
    for (const CsvRecord& record : ParseCsv("FormStrings.csv", ReadFile(src / "FormStrings.csv"))) {
        if (record.line == 1) continue;
        CsvWriter w;
        // The first three fields are the key. Field 3 is taken as the English text, and CsvWriter
        // quotes a field only where needed.
        for (std::size_t i = 0; i < 3; ++i)
            w.Field(record.fields[i].text);
        w.Field("TLabel");
        w.Field(record.fields[3].text);
        w.EndRecord();
        keys += w.Text();
    }
    WriteFile(dir / "keys.csv", keys);
    const std::string before = ReadFile(src / "FormStrings.csv");
    // With a key for every row and none extra, even --prune must leave the file byte for byte and
    // print nothing.
    Outcome r = test::Run({"update", src.string(), "--keys", (dir / "keys.csv").string(), "--prune"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(src / "FormStrings.csv"), before);

    // The check runs against the prebuilt sample database, using keys taken from the sources. So
    // no row is unused, and no English text is missing. Translations may still be missing.
    r = test::Run({"check", ORVANE_SAMPLE_LANGUAGE_DB, "--keys", (dir / "keys.csv").string(), "--json"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_TRUE(report["keys"]["unused"].toArray().isEmpty());
    for (const QJsonValue& m : report["keys"]["missing"].toArray())
        for (const QJsonValue& l : m["languages"].toArray())
            EXPECT_NE(l["column"].toString(), Q("ENGLISH_US")) << Key(m["key"]);

    // The pseudo column is added to the copied sources, built into a new database, then checked
    // with the same keys.
    r = test::Run({"pseudo", src.string(), "PSEUDO"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    r = test::Run({"build", src.string(), (dir / "pseudo.mdb").string()});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    r = test::Run({"check", (dir / "pseudo.mdb").string(), "--keys", (dir / "keys.csv").string(), "--json"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const QJsonObject pseudo = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // The pseudo texts keep the structure of English, so no row of the new column mismatches.
    for (const QJsonValue& m : pseudo["keys"]["structureMismatches"].toArray())
        EXPECT_NE(m["column"].toString(), Q("PSEUDO")) << Key(m["key"]);
}

} // namespace
} // namespace langdb
