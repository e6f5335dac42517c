// export and import: a language column out as PO or XLIFF, and its translations back in.
#include "langdb/Translations.h"
#include "DatabaseFiles.h"
#include "langdb/Csv.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    // Appends numbered lines, each holding a comma, quotes and CR LF, until the text has at least
    // 100,000 characters, then cuts it to exactly 100,000, which may split the last line.
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "Long text " + std::to_string(i) + ", \"quoted\"\r\n";
    text.resize(100000);
    return text;
}

// Quotes a CSV field by wrapping it in quotes and doubling each inner quote, so say "x" becomes
// "say ""x""".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// An unquoted empty field is NULL and a quoted one ("") is empty text: row 1 has NULL English
// beside empty French, and row 5 has empty English beside NULL French. Row 7 quotes a field that
// needs no quoting, and MessageStrings alone has the BOM and CR LF line ends.
void WriteTrickySource(const fs::path& dir) {
    WriteFile(dir / "Languages.csv", "LanguageID,LanguageName\n3,ENG\n4,FRE\n");
    WriteFile(dir / "MessageStrings.csv", "\xEF\xBB\xBFStringID,ENGLISH_US,FRENCH,GERMAN\r\n"
                                          "1,,\"\",x\r\n"
                                          "2,\"a,b\",\"say \"\"x\"\"\",\"line1\r\nline2\"\r\n"
                                          "3,\"lf\nonly\",\"cr\ronly\",emoji \xF0\x9F\x8E\x89\r\n"
                                          "4, lead and trail ,\" spaces \",\r\n"
                                          "5,\"\",,\"\"\r\n"
                                          "6," +
                                              Quoted(LongText()) + "," + Quoted(LongText()) +
                                              ",\r\n"
                                              "7,\"quoted anyway\",\"plain \xF0\xA0\x80\x8B\",\r\n");
    // Row 3 repeats the key of row 2 in another letter case, so export warns about it and leaves
    // it out; row 5 is NULL in every language.
    WriteFile(dir / "FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH,GERMAN\n"
                                       "frmMain,btOk,Caption,&OK,&OK,\n"
                                       "frmMain,BTOK,caption,never read,jamais lu,\n"
                                       "fr\xC3\xB6m,\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0,Hint,"
                                       "\"Two\r\nlines\",\"\",\n"
                                       "frmMain,lbEmpty,Caption,,,\n");
    WriteFile(dir / "ResourceFiles.csv", "ResourceName,ENGLISH_US,FRENCH,GERMAN\n");
}

// Maps each file name in the directory, not recursing, to its full contents, so comparing two
// snapshots compares every file byte for byte.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// The file name is all that export is given, so its extension is what selects PO or XLIFF; name
// becomes the suffix of the test name.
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
        // The file name is the column followed by the format's name, e.g. FRENCHout.po, so the two
        // columns get separate files.
        const fs::path file = dir / (std::string(column) + GetParam().file);
        const Outcome out = test::Run({"export", (dir / "src").string(), column, file.string()});
        ASSERT_EQ(out.status, 0) << out.err;
        // The row the program never reads stays out, and says so.
        EXPECT_NE(out.err.find("FormStrings.csv:3: warning: repeats the key"), std::string::npos) << out.err;
        const Outcome in = test::Run({"import", (dir / "src").string(), column, file.string()});
        ASSERT_EQ(in.status, 0) << in.err;
        // PO leaves out the three entries whose English is empty.
        const std::string unchanged = GetParam().file == std::string("out.po") ? "7" : "10";
        EXPECT_NE(
            in.err.find(": 0 texts changed, " + unchanged + " unchanged, 0 not imported; wrote nothing"),
            std::string::npos)
            << in.err;
        // Comparing the maps checks both the set of file names and every byte, so the round trip
        // must also leave the BOM, the CR LF line ends and the unneeded quoting as they were.
        EXPECT_EQ(Snapshot(dir / "src"), before) << column;
    }
}

TEST_P(ExchangeFormat, KeepsNullApartFromEmptyAndEveryCharacter) {
    TempDir dir;
    WriteTrickySource(dir / "src");
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(test::Run({"export", (dir / "src").string(), "FRENCH", file.string()}).status, 0);
    // The file is read back through the library rather than the command, so each unit's source,
    // target and state can be inspected directly.
    const TranslationFile read = ReadTranslations(
        file, GetParam().file == std::string("out.po") ? TranslationFormat::Po : TranslationFormat::Xliff);
    // FRENCH is exported under the gettext tag fr.
    EXPECT_EQ(read.language, "fr");
    std::map<std::string, std::optional<std::string>> targets;
    std::map<std::string, std::string> sources;
    // Contexts join the table name and its key columns with '|', such as "MessageStrings|2".
    for (const ReadUnit& u : read.units) {
        EXPECT_EQ(u.state, ReadUnit::State::Translated) << u.context;
        targets[u.context] = u.target;
        sources[u.context] = u.source;
    }
    using T = std::optional<std::string>;
    EXPECT_EQ(targets["MessageStrings|2"], T("say \"x\""));
    EXPECT_EQ(targets["MessageStrings|3"], T("cr\ronly"));
    // Source and target each keep their own lone line feed or carriage return; neither is turned
    // into the other.
    EXPECT_EQ(sources["MessageStrings|3"], "lf\nonly");
    EXPECT_EQ(targets["MessageStrings|4"], T(" spaces "));
    EXPECT_EQ(targets["MessageStrings|6"], T(LongText()));
    EXPECT_EQ(targets["MessageStrings|7"], T("plain \xF0\xA0\x80\x8B"));
    // The non-ASCII form and control names survive as the key, and the English keeps its CR LF.
    EXPECT_EQ(sources["fr\xC3\xB6m|\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0|Hint"], "Two\r\nlines");
    if (GetParam().file == std::string("out.po")) {
        // gettext keeps the empty msgid for the header: entries with an empty English stay out.
        for (const char* key : {"MessageStrings|1", "MessageStrings|5", "frmMain|lbEmpty|Caption"})
            EXPECT_FALSE(targets.contains(key)) << key;
        // 10 entries less the three with empty or NULL English gives 7.
        EXPECT_EQ(targets.size(), 7u);
        return;
    }
    // XLIFF keeps the difference the CSV makes: row 1's quoted empty French comes back as empty
    // text, row 5's NULL French as no target at all.
    EXPECT_EQ(targets["MessageStrings|1"], T(""));
    EXPECT_EQ(targets["MessageStrings|5"], T());
    EXPECT_EQ(sources["MessageStrings|5"], "");
    EXPECT_EQ(targets["frmMain|lbEmpty|Caption"], T());
    EXPECT_EQ(targets.size(), 10u);
}

// The lambda names each instance after its format, giving ExchangeFormat.Name/po and /xliff.
INSTANTIATE_TEST_SUITE_P(Translations, ExchangeFormat, ::testing::ValuesIn(Formats),
                         [](const auto& test) { return std::string(test.param.name); });

// Row 210 has a NULL French cell; the import tests below start from these rows.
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

// Overwrites both tables, so calling it again resets any cells an earlier import changed.
void WriteSmallSource(const fs::path& dir) {
    WriteFile(dir / "MessageStrings.csv", SmallMessages);
    WriteFile(dir / "FormStrings.csv", SmallForms);
}

// Builds a gettext header: the entry with an empty msgid whose msgstr lines carry Language and a
// UTF-8 charset; the doubled backslash writes the PO escape \n into the file.
std::string PoHeader(std::string_view language) {
    return "msgid \"\"\nmsgstr \"\"\n\"Language: " + std::string(language) +
           "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
}

// Each kind of entry a translator's file brings back, and what becomes of it.
TEST(Translations, ImportWritesTranslatedEntriesAndListsTheRest) {
    TempDir dir;
    WriteSmallSource(dir.Path());
    // One entry of each kind: translated, msgstr left empty, empty and marked as an intended empty
    // translation, fuzzy, msgid differing from the sources' English, a key with no row, one keyed
    // only by a reference in other letter case, and an obsolete entry.
    WriteFile(dir / "fr.po",
              PoHeader("fr_FR  ") + // the language with spaces after it, as some editors save it
                  "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"Rien.\"\n\n"
                  "msgctxt \"MessageStrings|208\"\nmsgid \"Done.\"\nmsgstr \"\"\n\n"
                  "# orvane-empty-translation\n"
                  "msgctxt \"MessageStrings|210\"\nmsgid \"Empty.\"\nmsgstr \"\"\n\n"
                  "#, fuzzy\nmsgctxt \"MessageStrings|209\"\nmsgid \"Gone.\"\nmsgstr \"Disparu\"\n\n"
                  "msgctxt \"MessageStrings|211\"\nmsgid \"New English\"\nmsgstr \"Neuf\"\n\n"
                  "msgctxt \"frmMain|btNone|Caption\"\nmsgid \"x\"\nmsgstr \"y\"\n\n"
                  "#: frmMain/BTCLOSE/caption\nmsgid \"&Close\"\nmsgstr \"&Clore\"\n\n"
                  "#~ msgctxt \"MessageStrings|207\"\n#~ msgid \"No match!\"\n#~ msgstr \"Non.\"\n");
    // --theirs lets the file's text win over newer work in the sources, and --clear-untranslated
    // lets an empty msgstr clear the cell, which is what turns 208's French into NULL.
    const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / "fr.po").string(),
                                  "--theirs", "--clear-untranslated"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), MessagesAfterImport);
    // A key without its context comes back through its reference, in any letter case.
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                 "frmMain,btClose,Caption,&Close,&Clore\n");
    const std::string po = (dir / "fr.po").string();
    EXPECT_EQ(in.err,
              po + ":21: warning: MessageStrings|209: not imported: the entry is fuzzy\n" + po +
                  ":25: warning: MessageStrings|211: not imported: the English text has changed since "
                  "the file was written\n" +
                  po + ":29: warning: frmMain|btNone|Caption: not imported: no such row in the sources\n" +
                  po + ":37: warning: MessageStrings|207: not imported: an obsolete entry\n" +
                  "FRENCH: 4 texts changed (1 now untranslated), 0 unchanged, 4 not imported; wrote "
                  "MessageStrings.csv, FormStrings.csv, TranslationOrigins.csv\n");
}

TEST(Translations, ImportReadsXliffStates) {
    TempDir dir;
    WriteSmallSource(dir.Path());
    // The target is passed as raw markup, so a unit can carry a self-closing target or none at
    // all.
    auto unit = [](const char* id, const char* source, const char* target) {
        return std::string("<trans-unit id=\"") + id + "\"><source>" + source + "</source>" + target +
               "</trans-unit>\n";
    };
    // Entry 207 is final and imported, 208 is needs-translation and empty so it is cleared, and
    // 209 needs review so it stays out. Entry 210 sits inside a group and carries an empty
    // translated target, and btClose has a target without any state.
    WriteFile(
        dir / "fr.xlf",
        "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
        "<file original=\"x\" source-language=\"en\" target-language=\"fr-FR\" "
        "datatype=\"plaintext\"><body>\n" +
            unit("MessageStrings|207", "No match.", "<target state=\"final\">Rien.</target>") +
            unit("MessageStrings|208", "Done.", "<target state=\"needs-translation\"></target>") +
            unit("MessageStrings|209", "Gone.",
                 "<target state=\"needs-review-translation\">Parti?</target>") +
            "<group>" + unit("MessageStrings|210", "Empty.", "<target state=\"translated\"/>") + "</group>" +
            unit("frmMain|btClose|Caption", "&amp;Close", "<target>&amp;Clore&#13;</target>") +
            "</body></file></xliff>\n");
    const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / "fr.xlf").string(),
                                  "--theirs", "--clear-untranslated"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), MessagesAfterImport);
    // The character reference &#13; becomes a carriage return, so the French cell ends in CR and
    // has to be quoted; &amp; reads as '&'.
    EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), "FormName,ControlName,PropertyName,ENGLISH_US,FRENCH\n"
                                                 "frmMain,btClose,Caption,&Close,\"&Clore\r\"\n");
    EXPECT_NE(in.err.find("fr.xlf:6: warning: MessageStrings|209: not imported: the entry is "
                          "needs-review-translation\n"),
              std::string::npos)
        << in.err;

    // As Qt's lconvert writes XLIFF from a PO file: the key in a gettext context, the language in
    // its own header element with target-language empty. signed-off is final; an empty target in
    // state new is untranslated, not a draft.
    WriteSmallSource(dir.Path());
    // The keys sit in x-gettext-msgctxt context elements rather than in the ids. Entry 207 is
    // approved="yes" without a state, and 209's signed-off state counts as final.
    WriteFile(
        dir / "lconvert.xlf",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.2\" "
        "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
        "xmlns:trolltech=\"urn:trolltech:names:ts:document:1.0\">\n"
        "  <trolltech:po-header-language>fr</trolltech:po-header-language>\n"
        "  <file original=\"MessageStrings\" datatype=\"plaintext\" source-language=\"en\" "
        "target-language=\"\"><body>\n"
        "    <trans-unit id=\"_msg1\" approved=\"yes\"><source>No match.</source><target>Rien.</target>"
        "<context-group><context context-type=\"x-gettext-msgctxt\">MessageStrings|207</context>"
        "</context-group></trans-unit>\n"
        "    <trans-unit id=\"_msg2\"><source>Done.</source><target state=\"new\"></target>"
        "<context-group><context context-type=\"x-gettext-msgctxt\">MessageStrings|208</context>"
        "</context-group></trans-unit>\n"
        "    <trans-unit id=\"_msg3\"><source>Gone.</source><target state=\"signed-off\">Parti!</target>"
        "<context-group><context context-type=\"x-gettext-msgctxt\">MessageStrings|209</context>"
        "</context-group></trans-unit>\n"
        "  </body></file></xliff>\n");
    // Without --clear-untranslated, 208's empty target in state new leaves "Fait." as it was.
    const Outcome lconvert =
        test::Run({"import", dir.Path().string(), "FRENCH", (dir / "lconvert.xlf").string(), "--theirs"});
    ASSERT_EQ(lconvert.status, 0) << lconvert.err;
    // No warning of any kind, so the empty target-language is accepted because the header element
    // supplies fr.
    EXPECT_EQ(lconvert.err.find("warning"), std::string::npos) << lconvert.err;
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), "StringID,ENGLISH_US,FRENCH\n"
                                                    "207,No match.,Rien.\n"
                                                    "208,Done.,Fait.\n"
                                                    "209,Gone.,Parti!\n"
                                                    "210,Empty.,\n"
                                                    "211,Old English,Vieux\n");
}

// Bad input: the file and line, a non-zero status, and no source touched.
TEST(Translations, BadInputNamesFileAndLineAndChangesNothing) {
    // expected is the text that follows "path:", so it begins with the line number, or with a
    // space where no line applies.
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        std::string expected; // after "FILE:"
    };
    const std::string twice = "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"A\"\n\n"
                              "msgctxt \"MessageStrings|0207\"\nmsgid \"No match.\"\nmsgstr \"B\"\n";
    const Case cases[] = {
        {"malformed PO", "fr.po",
         PoHeader("fr") + "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\nmsgstr \"x\"\n",
         "8: end-of-line within string"},
        {"PO for another language", "de.po",
         PoHeader("de") + "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"Nein\"\n",
         "3: the file is for language de, but FRENCH holds fr"},
        {"PO naming no language", "x.po",
         "msgctxt \"MessageStrings|207\"\nmsgid \"No match.\"\nmsgstr \"x\"\n",
         " the file names no language"},
        {"duplicate context", "fr.po", PoHeader("fr") + twice,
         "11: the context MessageStrings|0207 appears a second time (first at line 7)"},
        {"same context and source twice", "fr.po",
         PoHeader("fr") + twice.substr(0, twice.size() / 2) + "\n" + twice.substr(0, twice.size() / 2 - 1),
         "12: duplicate message definition"},
        {"plural entry", "fr.po", PoHeader("fr") + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\n",
         "6: a plural entry: the language database has no plural forms"},
        {"other charset", "fr.po",
         "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"Content-Type: text/plain; "
         "charset=ISO-8859-1\\n\"\n",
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
    // Each case gets a fresh directory, so a case that wrongly wrote sources cannot affect the
    // next one.
    for (const Case& c : cases) {
        TempDir dir;
        WriteSmallSource(dir.Path());
        WriteFile(dir / c.file, c.content);
        const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / c.file).string()});
        EXPECT_EQ(in.status, 1) << c.name;
        // rfind at position 0 is a starts-with test: the error must begin with the file's path and
        // the expected place.
        EXPECT_EQ(in.err.rfind((dir / c.file).string() + ":" + c.expected, 0), 0u) << c.name << "\n"
                                                                                   << in.err;
        // The sources must be byte-for-byte as written, so a failed import leaves nothing
        // half-applied.
        EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), SmallMessages) << c.name;
        EXPECT_EQ(ReadFile(dir / "FormStrings.csv"), SmallForms) << c.name;
    }
}

// A second round of translation, as ImportTranslations sees it: cells translated or changed in the
// sources since the file was exported are newer work, and the rules decide what the file may change.
constexpr std::string_view RoundMessages = "StringID,ENGLISH_US,FRENCH\n"
                                           "207,Insert,Ins\xC3\xA9rer\n"
                                           "208,Delete,Supprimer\n"
                                           "209,Edit,Modifier!\n"
                                           "210,Post,Valider\n"
                                           "211,Cancel,\n"
                                           "212,Refresh,Actualiser\n"
                                           "213,Close,Fermer\n";

// Builds the parsed file directly instead of parsing one. Each base is the fingerprint of the cell
// as exported, and a missing base means the file has no record of its export. The line numbers
// identify units in conflicts.
TranslationFile SecondRoundFile() {
    using T = std::optional<std::string>;
    auto unit = [](std::string id, std::string source, T target, T base, std::size_t line) {
        ReadUnit u;
        u.context = "MessageStrings|" + id;
        u.source = std::move(source);
        u.target = std::move(target);
        u.base = std::move(base);
        u.line = line;
        return u;
    };
    TranslationFile file;
    file.path = "fr.po";
    file.language = "fr";
    file.units = {
        unit("207", "Insert", T(), CellFingerprint(T()), 10),            // translated since
        unit("208", "Delete", T(), CellFingerprint(T("Supprimer")), 20), // untranslated by the translator
        unit("209", "Edit",
             T("\xC3\x89"
               "diter"),
             CellFingerprint(T("Modifier")), 30),                                 // changed in both
        unit("210", "Post", T("Enregistrer"), CellFingerprint(T("Valider")), 40), // the translator's change
        unit("211", "Cancel", T("Annuler"), CellFingerprint(T("Abandonner")),
             50), // cleared since: nothing lost
        unit("212", "Refresh",
             T("Rafra\xC3\xAE"
               "chir"),
             T(), 60),                              // no record of the export
        unit("213", "Close", T("Fermer"), T(), 70), // the same text
    };
    return file;
}

TEST(Translations, ImportKeepsNewerWorkUnlessAsked) {
    struct Case {
        const char* name;
        ImportRules rules;
        std::map<std::string, std::optional<std::string>> cells; // those that change
        std::vector<std::size_t> conflictLines;
        std::size_t kept;
    };
    using T = std::optional<std::string>;
    // ImportRules takes clear-untranslated first and theirs second, as the --theirs case {false,
    // true} shows. By default 209 (changed on both sides) and 212 (no record of the export)
    // conflict, while 207 and 208 keep their translations. 210 and 211 change, 211 because its
    // cell was cleared.
    const Case cases[] = {
        {"default", {}, {{"210", T("Enregistrer")}, {"211", T("Annuler")}}, {30, 60}, 2},
        {"--theirs",
         {false, true},
         {{"209", T("\xC3\x89"
                    "diter")},
          {"210", T("Enregistrer")},
          {"211", T("Annuler")},
          {"212", T("Rafra\xC3\xAE"
                    "chir")}},
         {},
         2},
        // Clearing is the translator's change where the cell is as exported; otherwise a conflict.
        {"--clear-untranslated",
         {true, false},
         {{"208", T()}, {"210", T("Enregistrer")}, {"211", T("Annuler")}},
         {10, 30, 60},
         0},
        {"both",
         {true, true},
         {{"207", T()},
          {"208", T()},
          {"209", T("\xC3\x89"
                    "diter")},
          {"210", T("Enregistrer")},
          {"211", T("Annuler")},
          {"212", T("Rafra\xC3\xAE"
                    "chir")}},
         {},
         0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "MessageStrings.csv", RoundMessages);
        WriteFile(dir / "FormStrings.csv", SmallForms);
        const ImportResult result =
            ImportTranslations(dir.Path(), "FRENCH", SecondRoundFile(), std::nullopt, c.rules);
        const TranslationCatalogue after = CollectTranslations(dir.Path(), "FRENCH");
        std::map<std::string, std::optional<std::string>> before;
        for (const CsvRecord& r : ParseCsv("before", std::string(RoundMessages)))
            if (r.line > 1) before[r.fields[0].text] = r.fields[2].isNull ? T() : T(r.fields[2].text);
        for (const TranslationUnit& u : after.units) {
            if (!u.context.starts_with("MessageStrings|")) continue;
            // 15 is the length of "MessageStrings|", so id is the bare StringID.
            const std::string id = u.context.substr(15);
            const auto changed = c.cells.find(id);
            EXPECT_EQ(u.target, changed != c.cells.end() ? changed->second : before[id])
                << c.name << " " << id;
        }
        std::vector<std::size_t> lines;
        for (const ImportConflict& conflict : result.conflicts)
            lines.push_back(conflict.line);
        EXPECT_EQ(lines, c.conflictLines) << c.name;
        EXPECT_EQ(result.keptTranslated, c.kept) << c.name;
        // changed must equal the number of cells the case expects to change.
        EXPECT_EQ(result.changed, c.cells.size()) << c.name;
    }

    // What a conflict says: both texts, and whether the file knew what it was exported from.
    TempDir dir;
    WriteFile(dir / "MessageStrings.csv", RoundMessages);
    WriteFile(dir / "FormStrings.csv", SmallForms);
    WriteFile(dir / "fr.po", PoHeader("fr") +
                                 "msgctxt \"MessageStrings|212\"\nmsgid \"Refresh\"\nmsgstr \"Rafra\xC3\xAE"
                                 "chir\"\n");
    const Outcome in = test::Run({"import", dir.Path().string(), "FRENCH", (dir / "fr.po").string()});
    // A conflict is not an error: status 0, the sources' text kept and nothing written.
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(in.err,
              (dir / "fr.po").string() +
                  ":7: conflict: MessageStrings|212: the sources have \"Actualiser\"; the file, which does "
                  "not say what it was exported from, has \"Rafra\xC3\xAE"
                  "chir\"; kept the sources' text "
                  "(--theirs takes the file's)\n"
                  "FRENCH: 0 texts changed, 0 unchanged, 0 not imported, 1 conflicts; wrote nothing\n");
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), RoundMessages);
}

// Placeholders carry gettext's format flag, so that msgfmt --check compares the translation's.
TEST(Translations, PoMarksPlaceholdersForMsgfmt) {
    // %s and %5.2f%% are C formats and %0:s is an Object Pascal format; %1 and a trailing bare %
    // carry no flag. Row 1's French drops its %s.
    TempDir dir;
    WriteFile(dir / "MessageStrings.csv", "StringID,ENGLISH_US,FRENCH\n"
                                          "1,Cannot open %s.,Impossible d'ouvrir.\n"
                                          "2,%0:s of %1:s,%0:s sur %1:s\n"
                                          "3,Step %1,\xC3\x89tape %1\n"
                                          "4,100%,100 %\n"
                                          "5,%5.2f%% done,%5.2f%% fait\n");
    WriteFile(dir / "FormStrings.csv", SmallForms);
    const fs::path po = dir / "fr.po";
    ASSERT_EQ(test::Run({"export", dir.Path().string(), "FRENCH", po.string()}).status, 0);
    const std::string text = ReadFile(po);
    const std::pair<const char*, const char*> flags[] = {
        {"1", "c-format"}, {"2", "object-pascal-format"}, {"3", nullptr}, {"4", nullptr}, {"5", "c-format"}};
    for (const auto& [id, flag] : flags) {
        const std::string context = std::string("msgctxt \"MessageStrings|") + id + "\"";
        const auto at = text.find(context);
        ASSERT_NE(at, std::string::npos) << id;
        // entry is the text from the blank line before the msgctxt up to it, i.e. the comment
        // lines of that entry, where a format flag would be.
        const std::string entry = text.substr(text.rfind("\n\n", at), at - text.rfind("\n\n", at));
        if (flag)
            EXPECT_NE(entry.find(std::string("#, ") + flag + "\n"), std::string::npos) << id << entry;
        else
            EXPECT_EQ(entry.find("#,"), std::string::npos) << id << entry;
    }
    // gettext's own check then finds the translation that dropped the %s.
    if (std::system("command -v msgfmt >/dev/null") != 0) GTEST_SKIP() << "msgfmt is not installed";
    const std::string command =
        "msgfmt --check -o /dev/null " + po.string() + " 2>" + (dir / "msgfmt.log").string();
    // msgfmt --check exits non-zero because the c-format flag makes it compare row 1's %s with the
    // translation.
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile(dir / "msgfmt.log")
                  .find("number of format specifications in 'msgid' and 'msgstr' does not match"),
              std::string::npos)
        << ReadFile(dir / "msgfmt.log");
}

// A second export onto the file a translator works in updates it, as msgmerge -U does: nothing the
// translator wrote is lost, and a text changed on both sides is a conflict that keeps the file's.
TEST(Translations, ExportUpdatesTheTranslatorsFile) {
    struct Edits {
        const char* file;
        TranslationFormat format;
        std::string (*comment)(std::string, const char* id, const char* text); // a translator's comment
        std::string (*draft)(std::string, const char* id, const char* text);   // a not-final text
    };
    // Replaces only the first occurrence; when from is absent, the EXPECT fails and s comes back
    // unchanged.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    // The edit lambdas must capture nothing to convert to function pointers, and a static local is
    // reachable without capture, so they call replace through this copy.
    static auto replaceOnce = replace;
    const Edits formats[] = {
        {"fr.po", TranslationFormat::Po,
         [](std::string s, const char* id, const char* text) {
             return replaceOnce(s, std::string("msgctxt \"MessageStrings|") + id + "\"",
                                std::string("# ") + text + "\nmsgctxt \"MessageStrings|" + id + "\"");
         },
         [](std::string s, const char* id, const char* text) {
             s = replaceOnce(s, std::string("msgctxt \"MessageStrings|") + id + "\"",
                             std::string("#, fuzzy\nmsgctxt \"MessageStrings|") + id + "\"");
             const auto at = s.find(std::string("MessageStrings|") + id + "\"");
             const auto empty = s.find("msgstr \"\"", at);
             return s.replace(empty, 9, std::string("msgstr \"") + text + "\"");
         }},
        {"fr.xlf", TranslationFormat::Xliff,
         [](std::string s, const char* id, const char* text) {
             const auto at = s.find(std::string("id=\"MessageStrings|") + id + "\"");
             return s.insert(s.find("</trans-unit>", at),
                             std::string("<note from=\"translator\">") + text + "</note>");
         },
         [](std::string s, const char* id, const char* text) {
             const auto at = s.find(std::string("id=\"MessageStrings|") + id + "\"");
             const auto end = s.find("</source>", at) + 9;
             return s.insert(end,
                             std::string("<target state=\"needs-review-translation\">") + text + "</target>");
         }},
    };
    for (const Edits& f : formats) {
        TempDir dir;
        WriteFile(dir / "MessageStrings.csv", RoundMessages);
        WriteFile(dir / "FormStrings.csv", SmallForms);
        const std::string src = dir.Path().string(), file = (dir / f.file).string();
        ASSERT_EQ(test::Run({"export", src, "FRENCH", file}).status, 0) << f.file;

        // Export, import, export with nothing changed: the file and the sources stay as they were.
        const std::string first = ReadFile(file);
        // Export records, for each cell, the fingerprint of the text it was exported from; 210's
        // cell held Valider.
        EXPECT_NE(first.find("orvane-base: " + CellFingerprint(std::string("Valider"))), std::string::npos)
            << first;
        ASSERT_EQ(test::Run({"import", src, "FRENCH", file}).status, 0) << f.file;
        const Outcome again = test::Run({"export", src, "FRENCH", file});
        // Eight entries, the seven messages and btClose; seven are translated because 211's French
        // is NULL.
        EXPECT_EQ(again.err, "updated " + file + ": 8 entries, 7 translated (fr)\n") << f.file;
        EXPECT_EQ(ReadFile(file), first) << f.file;
        EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), RoundMessages);

        // The translator comments one entry, drafts another, and changes a third without importing
        // it; meanwhile the sources change a cell the translator changed too, another cell, an
        // English text, and lose a row.
        std::string edited = f.comment(first, "207", "Relu par Marie");
        edited = f.draft(edited, "211", "Annuler");
        // Entry 210 is changed in the file only, so a later import may take it.
        edited = f.format == TranslationFormat::Po ? replace(edited, "\"Valider\"", "\"Enregistrer\"")
                                                   : replace(edited, ">Valider<", ">Enregistrer<");
        edited = replace(edited, "Modifier!",
                         "\xC3\x89"
                         "diter");
        WriteFile(file, edited);
        std::string messages(RoundMessages);
        messages = replace(messages, "209,Edit,Modifier!", "209,Edit,Modifier");
        // Entry 208 changes only in the sources, so the update brings the file the sources' text;
        // 212's English changes, and 213's row is removed.
        messages = replace(messages, "208,Delete,Supprimer", "208,Delete,Effacer");
        messages = replace(messages, "212,Refresh,", "212,Reload,");
        messages = replace(messages, "213,Close,Fermer\n", "");
        WriteFile(dir / "MessageStrings.csv", messages);

        const Outcome update = test::Run({"export", src, "FRENCH", file});
        EXPECT_EQ(update.status, 0) << update.err;
        // On export the conflict keeps the file's text, the reverse of import, which keeps the
        // sources'.
        EXPECT_NE(update.err.find(
                      ": conflict: MessageStrings|209: the sources have \"Modifier\", changed since the "
                      "file was exported; the file has \"\xC3\x89"
                      "diter\"; kept the file's text"),
                  std::string::npos)
            << update.err;
        EXPECT_NE(update.err.find("updated " + file +
                                  ": 7 entries, 6 translated (fr), 2 of the file's own texts kept, "
                                  "1 conflicts (the file's text kept), 1 now obsolete\n"),
                  std::string::npos)
            << update.err;
        const std::string updated = ReadFile(file);
        EXPECT_NE(updated.find("Relu par Marie"), std::string::npos) << updated;
        std::map<std::string, ReadUnit> units;
        for (ReadUnit& u : ReadTranslations(file, f.format).units)
            units[u.context] = u;
        using T = std::optional<std::string>;
        EXPECT_EQ(units["MessageStrings|207"].target, T("Ins\xC3\xA9rer")) << f.file;
        EXPECT_EQ(units["MessageStrings|208"].target, T("Effacer")) << f.file;
        EXPECT_EQ(units["MessageStrings|209"].target, T("\xC3\x89"
                                                        "diter"))
            << f.file;
        EXPECT_EQ(units["MessageStrings|210"].target, T("Enregistrer")) << f.file;
        // The draft stays a draft with its text; 212 becomes not final, keeping its old English as
        // the previous source and its translation as a draft.
        EXPECT_EQ(units["MessageStrings|211"].state, ReadUnit::State::NotFinal) << f.file;
        EXPECT_EQ(units["MessageStrings|211"].draft, T("Annuler")) << f.file;
        EXPECT_EQ(units["MessageStrings|212"].state, ReadUnit::State::NotFinal) << f.file;
        EXPECT_EQ(units["MessageStrings|212"].source, "Reload") << f.file;
        EXPECT_EQ(units["MessageStrings|212"].previousSource, T("Refresh")) << f.file;
        EXPECT_EQ(units["MessageStrings|212"].draft, T("Actualiser")) << f.file;
        EXPECT_EQ(units["MessageStrings|213"].state, ReadUnit::State::Obsolete) << f.file;
        if (f.format == TranslationFormat::Po) {
            // PO writes the previous English as a "#|" comment after the fuzzy flag, as msgmerge
            // does.
            EXPECT_NE(
                updated.find(
                    "#, fuzzy\n#| msgid \"Refresh\"\nmsgctxt \"MessageStrings|212\"\nmsgid \"Reload\"\n"),
                std::string::npos)
                << updated;
        }

        // Import then takes the translator's change and still refuses the one made on both sides.
        const Outcome in = test::Run({"import", src, "FRENCH", file});
        EXPECT_EQ(in.status, 0) << in.err;
        EXPECT_NE(in.err.find("conflict: MessageStrings|209"), std::string::npos) << in.err;
        const std::string afterImport = ReadFile(dir / "MessageStrings.csv");
        EXPECT_NE(afterImport.find("210,Post,Enregistrer\n"), std::string::npos) << afterImport;
        EXPECT_NE(afterImport.find("209,Edit,Modifier\n"), std::string::npos) << afterImport;

        // A file for another language is not updated; --replace writes a fresh one.
        const Outcome other = test::Run({"export", src, "FRENCH", file, "--language", "de"});
        EXPECT_EQ(other.status, 1);
        EXPECT_NE(other.err.find("the file there is for language fr, not de"), std::string::npos)
            << other.err;
        EXPECT_EQ(ReadFile(file), updated);
        ASSERT_EQ(test::Run({"export", src, "FRENCH", file, "--replace"}).status, 0);
        EXPECT_EQ(ReadFile(file).find("Relu par Marie"), std::string::npos);
    }
}

// The record of what each translation was made from: written on import, it makes a translation
// whose English changed outdated, until a reviewed one comes back; a cell edited by hand has no
// record that speaks for it.
TEST(Translations, TranslationsOfChangedEnglishAreOutdatedUntilReviewed) {
    using T = std::optional<std::string>;
    TempDir dir;
    WriteFile(dir / "MessageStrings.csv", RoundMessages);
    WriteFile(dir / "FormStrings.csv", SmallForms);
    TranslationFile file = SecondRoundFile();
    // Only cells that import changes are recorded in TranslationOrigins.csv, with the English they
    // were made from and a fingerprint of the translation.
    ASSERT_EQ(ImportTranslations(dir.Path(), "FRENCH", file).changed, 2u); // 210 and 211
    EXPECT_TRUE(FindOutdatedTranslations(dir.Path()).empty());
    EXPECT_EQ(ReadFile(dir / "TranslationOrigins.csv"), "Language,Key,English,Translation\n"
                                                        "FRENCH,MessageStrings|210,Post," +
                                                            CellFingerprint(T("Enregistrer")) +
                                                            "\nFRENCH,MessageStrings|211,Cancel," +
                                                            CellFingerprint(T("Annuler")) + "\n");

    // The English of both changes; 211's translation is then edited by hand.
    std::string messages = ReadFile(dir / "MessageStrings.csv");
    // Nine characters replace "210,Post," and eighteen replace "211,Cancel,Annuler", so 210 keeps
    // its translation while 211's is edited too.
    messages.replace(messages.find("210,Post,"), 9, "210,Save,");
    messages.replace(messages.find("211,Cancel,Annuler"), 18, "211,Abort,Abandonner");
    WriteFile(dir / "MessageStrings.csv", messages);
    // Only 210 is outdated: 211's cell no longer matches the recorded fingerprint, so its record
    // does not speak for it.
    const std::vector<OutdatedTranslation> outdated = FindOutdatedTranslations(dir.Path());
    ASSERT_EQ(outdated.size(), 1u);
    EXPECT_EQ(outdated[0].key, "MessageStrings|210");
    EXPECT_EQ(outdated[0].column, "FRENCH");
    EXPECT_EQ(outdated[0].where, "MessageStrings.csv:5");
    EXPECT_EQ(outdated[0].previousEnglish, T("Post"));
    EXPECT_EQ(outdated[0].english, T("Save"));
    // check on the sources lists it with its language, a warning that leaves them usable.
    WriteFile(dir / "Languages.csv", "LanguageID,LanguageName\n");
    WriteFile(dir / "ResourceFiles.csv", "ResourceName,ENGLISH_US,FRENCH\n");
    const Outcome check = test::Run({"check", dir.Path().string()});
    // Outdated translations are a warning, so check still exits with 0.
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(
        check.out.find("FRENCH: 1 outdated (translated from an English text that has changed since; export "
                       "marks them for review)\n  MessageStrings.csv:5  MessageStrings|210  was \"Post\", "
                       "now \"Save\"\n"),
        std::string::npos)
        << check.out;
    const Outcome json = test::Run({"check", dir.Path().string(), "--json"});
    EXPECT_NE(json.out.find(
                  "\"outdated\": [\n  {\"column\": \"FRENCH\", \"key\": \"MessageStrings|210\", \"where\": "
                  "\"MessageStrings.csv:5\", \"previousEnglish\": \"Post\", \"english\": \"Save\"}\n]"),
              std::string::npos)
        << json.out;

    // Export sends it for review with the English it was made from; a template knows nothing of it.
    for (const bool isTemplate : {false, true}) {
        ExportOptions options;
        options.isTemplate = isTemplate;
        // Outside a template, only 210 carries its previous English for review; a template has no
        // base fingerprints at all.
        const TranslationCatalogue catalogue = CollectTranslations(dir.Path(), "FRENCH", options);
        for (const TranslationUnit& u : catalogue.units) {
            EXPECT_EQ(u.previousSource, u.context == "MessageStrings|210" && !isTemplate ? T("Post") : T())
                << u.context;
            EXPECT_EQ(u.base.empty(), isTemplate) << u.context;
        }
    }

    // The translator confirms the translation for the new English: no longer outdated, the cell as it was.
    ReadUnit reviewed;
    reviewed.context = "MessageStrings|210";
    reviewed.source = "Save";
    reviewed.target = "Enregistrer";
    reviewed.base = CellFingerprint(T("Enregistrer"));
    file.units = {reviewed};
    const ImportResult result = ImportTranslations(dir.Path(), "FRENCH", file);
    EXPECT_EQ(result.reviewed, 1u);
    EXPECT_EQ(result.changed, 0u);
    EXPECT_EQ(result.written, std::vector<std::string>{"TranslationOrigins.csv"});
    EXPECT_TRUE(FindOutdatedTranslations(dir.Path()).empty());
    EXPECT_EQ(ReadFile(dir / "MessageStrings.csv"), messages);

    // A record file edited into something unreadable is an error with its place, not a silent loss.
    WriteFile(dir / "TranslationOrigins.csv",
              "Language,Key,English,Translation\nFRENCH,MessageStrings|210\n");
    try {
        FindOutdatedTranslations(dir.Path());
        ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
        EXPECT_EQ(e.Line(), 2u);
    }
}

TEST(Translations, LanguageTagsOfColumns) {
    // Column names map to gettext tags without regard to letter case, existing tags pass through
    // and an unknown name gives nullopt.
    EXPECT_EQ(LanguageTagFor("CHINESE_SIMPLIFIED"), "zh_CN");
    EXPECT_EQ(LanguageTagFor("hebrew"), "he");
    EXPECT_EQ(LanguageTagFor("pt_BR"), "pt_BR");
    EXPECT_EQ(LanguageTagFor("sr@latin"), "sr@latin");
    EXPECT_EQ(LanguageTagFor("KLINGON"), std::nullopt);
    // Bcp47Tag turns '_' into '-' and @latin into -Latn, and GettextTag reverses the latter.
    EXPECT_EQ(Bcp47Tag("zh_CN"), "zh-CN");
    EXPECT_EQ(Bcp47Tag("sr@latin"), "sr-Latn");
    EXPECT_EQ(GettextTag("sr-Latn"), "sr@latin");
    struct Same {
        const char* file;
        const char* column;
        bool same;
    };
    // Region and letter case are ignored (fr_CA and FR-fr match fr), but the Chinese variants and
    // a script differ, frr is not fr and an empty tag matches nothing.
    for (const Same& s :
         {Same{"fr", "fr", true}, Same{"fr_CA", "fr", true}, Same{"FR-fr", "fr", true},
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
    // Builds a database from the sources, so one export reads CSV and the other the database.
    ASSERT_EQ(test::Run({"build", (dir / "src").string(), (dir / "l.mdb").string()}).status, 0);
    WriteFile(dir / "keys.csv", "FormName,ControlName,PropertyName,ClassName,Text\n"
                                "frmMain,btClose,Caption,TButton,Close\n");
    // SOURCE_DATE_EPOCH fixes any timestamp the exports write, so the two files can be compared
    // byte for byte; it is unset afterwards.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    for (const char* ext : {".po", ".xlf"}) {
        const std::string a = (dir / (std::string("a") + ext)).string(),
                          b = (dir / (std::string("b") + ext)).string();
        // --keys is given as a separate argument here and in --keys=value form below; both must
        // work.
        ASSERT_EQ(
            test::Run({"export", (dir / "src").string(), "FRENCH", a, "--keys", (dir / "keys.csv").string()})
                .status,
            0);
        ASSERT_EQ(test::Run({"export", (dir / "l.mdb").string(), "FRENCH", b,
                             "--keys=" + (dir / "keys.csv").string()})
                      .status,
                  0);
        EXPECT_EQ(ReadFile(a), ReadFile(b)) << ext;
        EXPECT_NE(ReadFile(a).find("Class: TButton"), std::string::npos) << ext;
        EXPECT_NE(ReadFile(a).find("Design-time text: Close"), std::string::npos) << ext;
    }
    unsetenv("SOURCE_DATE_EPOCH");
    // In the PO, the extracted "#." comments from the keys file come first, then the "#:"
    // reference built from the key, then the msgctxt.
    EXPECT_NE(ReadFile(dir / "a.po")
                  .find("#. Class: TButton\n#. Design-time text: Close\n#: frmMain/btClose/Caption\n"
                        "msgctxt \"frmMain|btClose|Caption\"\n"),
              std::string::npos);

    // --language supplies a tag for a column whether or not one is known; ENGLISH_US is exported
    // as xx here.
    const Outcome noTag = test::Run(
        {"export", (dir / "src").string(), "ENGLISH_US", (dir / "x.po").string(), "--language", "xx"});
    EXPECT_EQ(noTag.status, 0) << noTag.err;
    WriteFile(dir / "src/FormStrings.csv", "FormName,ControlName,PropertyName,ENGLISH_US,KLINGON\n");
    WriteFile(dir / "src/MessageStrings.csv", "StringID,ENGLISH_US,KLINGON\n");
    // No tag is known for KLINGON, so export fails with status 1 before creating any file.
    const Outcome unknown = test::Run({"export", (dir / "src").string(), "KLINGON", (dir / "k.po").string()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no language tag is known for column KLINGON; give one with --language"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "k.po"));
    // A template names no language, so KLINGON exports without --language.
    const Outcome template_ =
        test::Run({"export", (dir / "src").string(), "KLINGON", (dir / "k.pot").string(), "--template"});
    EXPECT_EQ(template_.status, 0) << template_.err;
}

} // namespace
} // namespace langdb
