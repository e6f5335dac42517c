// A PO file is read only as UTF-8, and one naming another charset is refused. Left to itself,
// gettext's library converts from the charset an entry it takes for the header names as it reads,
// and aborts the process on a converter that holds a character back (CP1255): it must never convert.
#include "TestFiles.h"
#include "langdb/Csv.h"
#include "langdb/Translations.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace langdb {
namespace {

using test::TempDir;
using test::WriteFile;

struct CharsetCase {
    const char* name;
    std::string header; // the header entry's msgstr pieces, as written
    std::string refusedAs;
};
void PrintTo(const CharsetCase& c, std::ostream* os) {
    *os << c.name;
}

class PoCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(PoCharset, RefusesAFileNamingAnotherCharset) {
    const CharsetCase& c = GetParam();
    const TempDir dir;
    // Hebrew letters, which the CP1255 converter holds back waiting for a point.
    WriteFile(dir / "he.po",
              "msgid \"\"\nmsgstr " + c.header +
                  "\n\nmsgctxt \"MessageStrings|1\"\nmsgid \"Yes\"\nmsgstr \"\xF9\xEC\xE5\xED\"\n");
    try {
        ReadTranslations(dir / "he.po", TranslationFormat::Po);
        FAIL() << "read";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("the file is in " + c.refusedAs + "; save it as UTF-8"),
                  std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Po, PoCharset,
    testing::Values(
        CharsetCase{"Cp1255", R"("Content-Type: text/plain; charset=CP1255\n")", "CP1255"},
        CharsetCase{"SplitAndEscaped", R"("Content-Type: text/plain; char" "\163et=CP\061255\n")", "CP1255"},
        CharsetCase{"Latin1", R"("Content-Type: text/plain; charset=ISO-8859-1\n")", "ISO-8859-1"}),
    [](const testing::TestParamInfo<CharsetCase>& test) { return std::string(test.param.name); });

TEST(PoCharset, ReadsAFileInUtf8) {
    const TempDir dir;
    WriteFile(dir / "fr.po",
              "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgctxt \"MessageStrings|1\"\nmsgid \"Yes\"\nmsgstr \"Oui \xC3\xA0 charset=UTF-8\"\n");
    const TranslationFile file = ReadTranslations(dir / "fr.po", TranslationFormat::Po);
    ASSERT_EQ(file.units.size(), 1u);
    EXPECT_EQ(file.units[0].target, "Oui \xC3\xA0 charset=UTF-8");
}

// Only a header entry (empty msgid, no context, not obsolete) sets the charset the library reads
// in; a translation, an entry with a context or an obsolete header that mentions one does not.
TEST(PoCharset, TextsThatMentionACharsetAreOnlyTexts) {
    const TempDir dir;
    WriteFile(dir / "fr.po", "msgid \"\"\nmsgstr \"Language: fr\\nContent-Type: text/plain; charset=UTF-8\\n\"\n\n"
                             "msgctxt \"MessageStrings|1\"\nmsgid \"Encoding\"\nmsgstr \"Set charset=CP1255 first\"\n\n"
                             "msgctxt \"MessageStrings|2\"\nmsgid \"\"\nmsgstr \"charset=ISO-8859-1\"\n");
    const TranslationFile file = ReadTranslations(dir / "fr.po", TranslationFormat::Po);
    ASSERT_EQ(file.units.size(), 2u);
    EXPECT_EQ(file.units[0].target, "Set charset=CP1255 first");
    EXPECT_EQ(file.units[1].target, "charset=ISO-8859-1");

    WriteFile(dir / "old.po", "#~ msgid \"\"\n#~ msgstr \"Content-Type: text/plain; charset=CP1255\\n\"\n\n"
                              "msgctxt \"MessageStrings|1\"\nmsgid \"Yes\"\nmsgstr \"Oui \xC3\xA0\"\n");
    const TranslationFile old = ReadTranslations(dir / "old.po", TranslationFormat::Po);
    ASSERT_EQ(old.units.size(), 2u);
    EXPECT_EQ(old.units[1].target, "Oui \xC3\xA0");
}

// Which entry the library takes for the header depends on how it recovers from a syntax error: a
// file that only seems to have a context or to be obsolete there is refused, and the process lives.
TEST(PoCharset, MalformedFilesNamingAnotherCharsetAreRefused) {
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1255\\n\"\n";
    const std::string hebrew = "\nmsgctxt \"MessageStrings|1\"\nmsgid \"Yes\"\nmsgstr \"\xF9\xEC\xE5\xED\"\n";
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"context lost to a syntax error", "msgctxt \"j\"\nmsg\n" + header + hebrew},
        {"obsolete mark inside a live entry",
         "msgid \"\"\n#~ msgstr \"Content-Type: text/plain; charset=CP1255\\n\"\n" + hebrew},
        {"comment not in UTF-8",
         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n# \xF9\xEC\n"
         "msgctxt \"MessageStrings|1\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "he.po", c.content);
        EXPECT_THROW(ReadTranslations(dir / "he.po", TranslationFormat::Po), SourceError);
    }
}

} // namespace
} // namespace langdb
