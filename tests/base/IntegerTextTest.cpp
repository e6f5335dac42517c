// Integer text as the command line and the registry language read it.
#include "base/IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// Min and Max mark the ends of the 32-bit range the cases probe: "-2147483648" reaches Min, while
// "2147483648" and "-2147483649", one step beyond either end, must be rejected.
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

// Views keep embedded NUL characters, which string literals turned into QString would lose.
QString Text(std::u16string_view text) {
    // The explicit length keeps a trailing NUL, so "12\0"sv arrives as three characters and has to
    // be rejected instead of being read as "12".
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Hex is read as 32 bits and then taken as signed: "$80000000" gives Min and "$FFFFFFFF" gives -1.
// A minus sign then negates that, so "-$FFFFFFFF" gives 1. Leading zeros beyond eight hex digits
// are allowed.
TEST(TryStrToInt, AcceptsDecimalAndHexWithinThirtyTwoBits) {
    const struct {
        std::u16string_view text;
        std::int32_t value;
    } cases[] = {
        {u"0", 0},
        {u"7", 7},
        {u"+7", 7},
        {u"-7", -7},
        {u"-0", 0},
        {u"   42", 42},
        {u" -42", -42},
        {u"000000000000000000000012", 12},
        {u"2147483647", Max},
        {u"-2147483648", Min},
        {u"+2147483647", Max},
        {u"$10", 16},
        {u"x10", 16},
        {u"X1f", 31},
        {u"0x10", 16},
        {u"0XaB", 171},
        {u"$abcdef", 0xABCDEF},
        {u"+$10", 16},
        {u"  -0x10", -16},
        {u"$7FFFFFFF", Max},
        {u"$80000000", Min},
        {u"$FFFFFFFF", -1},
        {u"$0000000000FFFFFFFF", -1},
        {u"-$1", -1},
        {u"-$FFFFFFFF", 1},
        {u"-$80000000", Min},
        {u"-0x7FFFFFFF", -Max},
    };
    for (const auto& c : cases) {
        const QString text = Text(c.text);
        SCOPED_TRACE(text.toStdString());
        // No case expects 12345, so a call that reports success without writing the value still
        // fails the check below.
        std::int32_t value = 12345;
        EXPECT_TRUE(TryStrToInt(text, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(TryStrToInt, RejectsAnythingElseAndLeavesTheValue) {
    // Only leading spaces are allowed, so a tab, a trailing space or a no-break space fails. A
    // sign may not follow "$" or "0x", bare "ff" has no prefix, and non-ASCII digits are refused.
    const std::u16string_view cases[] = {
        u"",
        u" ",
        u"+",
        u"-",
        u"$",
        u"x",
        u"0x",
        u"-0X",
        u"2147483648",
        u"-2147483649",
        u"4294967295",
        u"99999999999999999999999999999999",
        u"$100000000",
        u"-$100000000",
        u"$FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
        u"12 ",
        u"1 2",
        u"\t12",
        u"\u00A012",
        u"12\0"sv,
        u"- 5",
        u"+-5",
        u"--5",
        u"12a",
        u"1.0",
        u"1e3",
        u"0b101",
        u"00x10",
        u"0 x10",
        u"$-5",
        u"0x-5",
        u"$$1",
        u"0x0x1",
        u"$G",
        u"ff",
        u"\u0663",       // Arabic-Indic three
        u"\uFF11\uFF12", // full-width twelve
    };
    for (const auto c : cases) {
        const QString text = Text(c);
        SCOPED_TRACE(text.toStdString());
        // Seeding 12345 lets the check below prove that a rejected text leaves the caller's value
        // untouched.
        std::int32_t value = 12345;
        EXPECT_FALSE(TryStrToInt(text, value));
        EXPECT_EQ(value, 12345);
    }
}

} // namespace
