// export and import: a language column out as PO or XLIFF, and its translations back in.
#include "DatabaseFiles.h"
#include "langdb/Csv.h"
#include "langdb/Translations.h"

#include <gtest/gtest.h>

namespace langdb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every kind of cell a round trip can get wrong: NULL next to empty text (in both columns), quotes,
// commas, CR LF, a lone CR and LF, characters outside the Basic Multilingual Plane, leading and
// trailing spaces, a text of 100,000 characters, a key repeated in another letter case, a BOM and
// CR LF line ends, and quoting the writer would not use.
std::string LongText() {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "Long text " + std::to_string(i) + ", \"quoted\"\r\n";
    text.resize(100000);
    return text;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void WriteTrickySource(const fs::path& dir) {
    WriteFile(dir / "Languages.csv", "LanguageID,LanguageName\n3,ENG\n4,FRE\n");
    WriteFile(dir / "MessageStrings.csv",
              "\xEF\xBB\xBFStringID,ENGLISH_US,FRENCH,GERMAN\r\n"
              "1,,\"\",x\r\n"
              "2,\"a,b\",\"say \"\"x\"\"\",\"line1\r\nline2\"\r\n"
              "3,\"lf\nonly\",\"cr\ronly\",emoji \xF0\x9F\x8E\x89\r\n"
              "4, lead and trail ,\" spaces \",\r\n"
              "5,\"\",,\"\"\r\n"
              "6," +
                  Quoted(LongText()) + "," + Quoted(LongText()) +
                  ",\r\n"
                  "7,\"quoted anyway\",\"plain \xF0\xA0\x80\x8B\",\r\n");
    WriteFile(dir / "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH,GERMAN\n"
                                       "frmMain,btOk,Caption,&OK,&OK,\n"
                                       "frmMain,BTOK,caption,never read,jamais lu,\n"
                                       "fr\xC3\xB6m,\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0,Hint,"
                                       "\"Two\r\nlines\",\"\",\n"
                                       "frmMain,lbEmpty,Caption,,,\n");
    WriteFile(dir / "ResourceFiles.csv", "ResourceName,ENGLISH_US,FRENCH,GERMAN\n");
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

struct FormatCase {
    const char* name;
    const char* file;
};
const FormatCase Formats[] = {{"po", "out.po"}, {"xliff", "out.xlf"}};

class ExchangeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExchangeFormat, RoundTripLeavesTrickySourcesByteForByte) {
    TempDir dir;
    WriteTrickySource(dir / "src");
    const auto before = Snapshot(dir / "src");
    for (const char* column : {"FRENCH", "GERMAN"}) {
        const fs::path file = dir / GetParam().file;
        const Outcome out = test::Run({"export", (dir / "src").string(), column, file.string()});
        ASSERT_EQ(out.status, 0) << out.err;
        // The row the program never reads stays out, and says so.
        EXPECT_NE(out.err.find("FormStrings.csv:3: warning: repeats the key"), std::string::npos) << out.err;
        const Outcome in = test::Run({"import", (dir / "src").string(), column, file.string()});
        ASSERT_EQ(in.status, 0) << in.err;
        EXPECT_NE(in.err.find(": 0 texts changed, 10 unchanged, 0 not imported; wrote nothing"), std::string::npos)
            << in.err;
        EXPECT_EQ(Snapshot(dir / "src"), before) << column;
    }
}

TEST_P(ExchangeFormat, KeepsNullApartFromEmptyAndEveryCharacter) {
    TempDir dir;
    WriteTrickySource(dir / "src");
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(test::Run({"export", (dir / "src").string(), "FRENCH", file.string()}).status, 0);
    const TranslationFile read =
        ReadTranslations(file, GetParam().file == std::string("out.po") ? TranslationFormat::Po : TranslationFormat::Xliff);
    EXPECT_EQ(read.language, "fr");
    std::map<std::string, std::optional<std::string>> targets;
    std::map<std::string, std::string> sources;
    for (const ReadUnit& u : read.units) {
        EXPECT_EQ(u.state, ReadUnit::State::Translated) << u.context;
        targets[u.context] = u.target;
        sources[u.context] = u.source;
    }
    using T = std::optional<std::string>;
    EXPECT_EQ(targets["MessageStrings|1"], T(""));
    EXPECT_EQ(targets["MessageStrings|5"], T());
    EXPECT_EQ(sources["MessageStrings|5"], "");
    EXPECT_EQ(targets["MessageStrings|2"], T("say \"x\""));
    EXPECT_EQ(targets["MessageStrings|3"], T("cr\ronly"));
    EXPECT_EQ(sources["MessageStrings|3"], "lf\nonly");
    EXPECT_EQ(targets["MessageStrings|4"], T(" spaces "));
    EXPECT_EQ(targets["MessageStrings|6"], T(LongText()));
    EXPECT_EQ(targets["MessageStrings|7"], T("plain \xF0\xA0\x80\x8B"));
    EXPECT_EQ(sources["fr\xC3\xB6m|\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0|Hint"], "Two\r\nlines");
    EXPECT_EQ(targets["frmMain|lbEmpty|Caption"], T());
    EXPECT_EQ(targets.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Translations, ExchangeFormat, ::testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::string_view SmallMessages = "StringID,ENGLISH_US,FRENCH\n"
                                           "207,No match.,Aucun.\n"
                                           "208,Done.,Fait.\n"
                                           "209,Gone.,Parti.\n"
                                           "210,Empty.,\n"
                                           "211,Old English,Vieux\n";
constexpr std::string_view SmallForms = "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                        "frmMain,btClose,Caption,&Close,&Fermer\n";

// What both import tests make of SmallMessages: 207 translated, 208 untranslated, 209 left as it
// was (not final), 210 an empty translation, 211 left (its English text changed).
constexpr std::string_view MessagesAfterImport = "StringID,ENGLISH_US,FRENCH\n"
                                                 "207,No match.,Rien.\n"
                                                 "208,Done.,\n"
                                                 "209,Gone.,Parti.\n"
                                                 "210,Empty.,\"\"\n"
                                                 "211,Old English,Vieux\n";

void WriteSmallSource(const fs::path& dir) {
    WriteFile(dir / "MessageStrings.csv", SmallMessages);
    WriteFile(dir / "FormStrings.csv", SmallForms);
}

std::string PoHeader(std::string_view language) {
    return "msgid \"\"\nmsgstr \"\"\n\"Language: " + std::string(language) +
           "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
}

// Each kind of entry a translator's file brings back, and what becomes of it.
TEST(Translations, ImportWritesTranslatedEntriesAndListsTheRest) {
    TempDir dir;
    WriteSmallSource(dir.Path());
    WriteFile(dir / "fr.po", PoHeader("fr_FR") +
                                 "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"Rien.\"\n\n"
                                 "msgctxt \"MessageStrings|208\"\nmsgid \"Done.\"\nmsgstr \"\"\n\n"
                                 "# orvane-empty-translation\n"
                                 "msgctxt \"MessageStrings|210\"\nmsgid \"Empty.\"\nmsgstr \"\"\n\n"
                                 "#, fuzzy\nmsgctxt \"MessageStrings|209\"\nmsgid \"Gone.\"\nmsgstr \"Disparu\"\n\n"
                                 "msgctxt \"MessageStrings|211\"\nmsgid \"New English\"\nmsgstr \"Neuf\"\n\n"
                                 "msgctxt \"frmMain|btNone|Caption\"\nmsgid \"x\"\nmsgstr \"y\"\n\n"
                                 "#: frmMain/BTCLOSE/caption\nmsgid \"&Close\"\nmsgstr \"&Clore\"\n\n"
                                 "#~ msgctxt \"MessageStrings|207\"\n#~ msgid \"No match!\"\n#~ msgstr \"Non.\"\n");
    const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / "fr.po").string()});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), MessagesAfterImport);
    // A key without its context comes back through its reference, in any letter case.
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                 "frmMain,btClose,Caption,&Close,&Clore\n");
    const std::string po = (dir / "fr.po").string();
    EXPECT_EQ(in.err, po + ":21: warning: MessageStrings|209: not imported: the entry is fuzzy\n" + po +
                          ":25: warning: MessageStrings|211: not imported: the English text has changed since "
                          "the file was written\n" +
                          po + ":29: warning: frmMain|btNone|Caption: not imported: no such row in the sources\n" +
                          po + ":37: warning: MessageStrings|207: not imported: an obsolete entry\n" +
                          "FRENCH: 4 texts changed (1 now untranslated), 0 unchanged, 4 not imported; wrote "
                          "MessageStrings.csv, FormStrings.csv\n");
}

TEST(Translations, ImportReadsXliffStates) {
    TempDir dir;
    WriteSmallSource(dir.Path());
    auto unit = [](const char* id, const char* source, const char* target) {
        return std::string("<trans-unit id=\"") + id + "\"><source>" + source + "</source>" + target + "</trans-unit>\n";
    };
    WriteFile(dir / "fr.xlf",
              "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
              "<file original=\"x\" source-language=\"en\" target-language=\"fr-FR\" datatype=\"plaintext\"><body>\n" +
                  unit("MessageStrings|207", "No match.", "<target state=\"final\">Rien.</target>") +
                  unit("MessageStrings|208", "Done.", "<target state=\"needs-translation\"></target>") +
                  unit("MessageStrings|209", "Gone.", "<target state=\"needs-review-translation\">Parti?</target>") +
                  "<group>" + unit("MessageStrings|210", "Empty.", "<target state=\"translated\"/>") + "</group>" +
                  unit("frmMain|btClose|Caption", "&amp;Close", "<target>&amp;Clore&#13;</target>") +
                  "</body></file></xliff>\n");
    const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / "fr.xlf").string()});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), MessagesAfterImport);
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                 "frmMain,btClose,Caption,&Close,\"&Clore\r\"\n");
    EXPECT_NE(in.err.find("fr.xlf:6: warning: MessageStrings|209: not imported: the entry is "
                          "needs-review-translation\n"),
              std::string::npos)
        << in.err;
}

// Bad input: the file and line, a non-zero status, and no source touched.
TEST(Translations, BadInputNamesFileAndLineAndChangesNothing) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        std::string expected; // after "FILE:"
    };
    const std::string twice = "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"A\"\n\n"
                              "msgctxt \"MessageStrings|0207\"\nmsgid \"No match.\"\nmsgstr \"B\"\n";
    const Case cases[] = {
        {"malformed PO", "fr.po", PoHeader("fr") + "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\nmsgstr \"x\"\n",
         "8: end-of-line within string"},
        {"PO for another language", "de.po", PoHeader("de") + "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"Nein\"\n",
         "3: the file is for language de, but FRENCH holds fr"},
        {"PO naming no language", "x.po", "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"x\"\n",
         " the file names no language"},
        {"duplicate context", "fr.po", PoHeader("fr") + twice,
         "11: the context MessageStrings|0207 appears a second time (first at line 7)"},
        {"same context and source twice", "fr.po", PoHeader("fr") + twice.substr(0, twice.size() / 2) + "\n" +
                                                       twice.substr(0, twice.size() / 2 - 1),
         "12: duplicate message definition"},
        {"plural entry", "fr.po", PoHeader("fr") + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\n",
         "6: a plural entry: the language database has no plural forms"},
        {"other charset", "fr.po", "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         "4: the file is in ISO-8859-1; save it as UTF-8"},
        {"XLIFF not well-formed", "fr.xlf",
         "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\">\n<file target-language=\"fr\"><body>\n"
         "<trans-unit id=\"a\"><source>x</target></trans-unit>\n",
         "4: not well-formed XML: Opening and ending tag mismatch."},
        {"XLIFF for another language", "fr.xlf",
         "<xliff version=\"1.2\"><file target-language=\"zh-TW\"><body/></file></xliff>",
         "1: the file is for language zh_TW, but FRENCH holds fr"},
        {"XLIFF 2.0", "fr.xlf", "<xliff version=\"2.0\" srcLang=\"en\" trgLang=\"fr\"/>",
         "1: XLIFF 2.0 is not read here; write XLIFF 1.2"},
        {"not XLIFF", "fr.xlf", "<html/>", "1: not an XLIFF file: the root element is <html>"},
        {"duplicate XLIFF context", "fr.xlf",
         "<xliff version=\"1.2\"><file target-language=\"fr\"><body>\n"
         "<trans-unit id=\"frmMain|btClose|Caption\"><source>&amp;Close</source></trans-unit>\n"
         "<trans-unit id=\"FRMMAIN|btClose|Caption\"><source>&amp;Close</source></trans-unit>\n"
         "</body></file></xliff>",
         "3: the context FRMMAIN|btClose|Caption appears a second time (first at line 2)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteSmallSource(dir.Path());
        WriteFile(dir / c.file, c.content);
        const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / c.file).string()});
        EXPECT_EQ(in.status, 1) << c.name;
        EXPECT_EQ(in.err.rfind((dir / c.file).string() + ":" + c.expected, 0), 0u) << c.name << "\n" << in.err;
        EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), SmallMessages) << c.name;
        EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), SmallForms) << c.name;
    }
}

TEST(Translations, LanguageTagsOfColumns) {
    EXPECT_EQ(LanguageTagFor("CHINESE_SIMPLIFIED"), "zh_CN");
    EXPECT_EQ(LanguageTagFor("hebrew"), "he");
    EXPECT_EQ(LanguageTagFor("pt_BR"), "pt_BR");
    EXPECT_EQ(LanguageTagFor("sr@latin"), "sr@latin");
    EXPECT_EQ(LanguageTagFor("KLINGON"), std::nullopt);
    EXPECT_EQ(Bcp47Tag("zh_CN"), "zh-CN");
    EXPECT_EQ(Bcp47Tag("sr@latin"), "sr-Latn");
    EXPECT_EQ(GettextTag("sr-Latn"), "sr@latin");
    struct Same {
        const char* file;
        const char* column;
        bool same;
    };
    for (const Same& s : {Same{"fr", "fr", true}, Same{"fr_CA", "fr", true}, Same{"FR-fr", "fr", true},
                          Same{"zh_TW", "zh_CN", false}, Same{"zh", "zh_CN", false}, Same{"sr-Latn", "sr@latin", true},
                          Same{"sr", "sr@latin", false}, Same{"frr", "fr", false}, Same{"", "fr", false}})
        EXPECT_EQ(SameLanguage(s.file, s.column), s.same) << s.file << " / " << s.column;
}

// A database gives the same file as the sources it was built from, and a keys file adds the class
// and design-time text; a column with no known tag needs --language.
TEST(Translations, ExportFromDatabaseMatchesSourcesAndTakesKeys) {
    TempDir dir;
    WriteSmallSource(dir / "src");
    WriteFile(dir / "src/Languages.csv", "LanguageID,LanguageName\n");
    WriteFile(dir / "src/ResourceFiles.csv", "ResourceName,ENGLISH_US,FRENCH\n");
    ASSERT_EQ(test::Run({"build", (dir / "src").string(), (dir / "l.mdb").string()}).status, 0);
    WriteFile(dir / "keys.csv", "FormName,ControlName,PropertyName,ClassName,Text\n"
                                "frmMain,btClose,Caption,TButton,Close\n");
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    for (const char* ext : {".po", ".xlf"}) {
        const std::string a = (dir / (std::string("a") + ext)).string(), b = (dir / (std::string("b") + ext)).string();
        ASSERT_EQ(test::Run({"export", (dir / "src").string(), "FRENCH", a, "--keys", (dir / "keys.csv").string()}).status, 0);
        ASSERT_EQ(test::Run({"export", (dir / "l.mdb").string(), "FRENCH", b, "--keys=" + (dir / "keys.csv").string()}).status, 0);
        EXPECT_EQ(ReadFile(a), ReadFile(b)) << ext;
        EXPECT_NE(ReadFile(a).find("Class: TButton"), std::string::npos) << ext;
        EXPECT_NE(ReadFile(a).find("Design-time text: Close"), std::string::npos) << ext;
    }
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_NE(ReadFile(dir / "a.po").find("#. Class: TButton\n#. Design-time text: Close\n#: frmMain/btClose/Caption\n"
                                          "msgctxt \"frmMain|btClose|Caption\"\n"),
              std::string::npos);

    const Outcome noTag = test::Run({"export", (dir / "src").string(), "ENGLISH_US", (dir / "x.po").string(),
                               "--language", "xx"});
    EXPECT_EQ(noTag.status, 0) << noTag.err;
    WriteFile(dir / "src/FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,KLINGON\n");
    WriteFile(dir / "src/MessageStrings.csv", "StringID,ENGLISH_US,KLINGON\n");
    const Outcome unknown = test::Run({"export", (dir / "src").string(), "KLINGON", (dir / "k.po").string()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no language tag is known for column KLINGON; give one with --language"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "k.po"));
    const Outcome template_ = test::Run({"export", (dir / "src").string(), "KLINGON", (dir / "k.pot").string(), "--template"});
    EXPECT_EQ(template_.status, 0) << template_.err;
}

} // namespace
} // namespace langdb
