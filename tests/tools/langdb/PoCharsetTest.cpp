// A PO file is read only as UTF-8. One naming another charset is refused before gettext's library
// reads it: the library converts from the named charset as it goes, and aborts the process on a
// converter that holds a character back.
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
    [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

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

} // namespace
} // namespace langdb
