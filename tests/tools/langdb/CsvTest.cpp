/*
 * Checks the langdb CSV reader and writer against table-driven cases. ParseCsv results are
 * flattened into rows of optional strings, with nullopt for a NULL field, plus the line on which
 * each record starts, and then compared with the expected cases. Error cases check that a
 * SourceError carries the line and column and that what() begins with "file:line:column: ".
 * CsvReader is checked to name the header column once it knows the names. CsvWriter output is
 * compared with one exact text and then parsed back, so the writer and reader must agree on
 * quoting and NULL.
 */
#include "langdb/Csv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace langdb {
namespace {

using Cell = std::optional<std::string>; // nullopt: NULL
using Rows = std::vector<std::vector<Cell>>;
// Gives the case tables a NULL cell that can sit in braced rows next to plain string literals.
const Cell Null = std::nullopt;

struct ParseCase {
    const char* name;
    std::string input;
    Rows rows;
    std::vector<std::size_t> lines; // where each record starts
};
// GoogleTest calls this to print a parameter; printing only the name keeps failure output short
// instead of dumping raw input bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CsvParse, YieldsFieldsAndLines) {
    const ParseCase& c = GetParam();
    const auto records = ParseCsv("t.csv", c.input);
    Rows rows;
    std::vector<std::size_t> lines;
    for (const auto& r : records) {
        lines.push_back(r.line);
        auto& row = rows.emplace_back();
        for (const auto& f : r.fields) {
            // A NULL field must also have empty text, so code that ignores isNull never sees stray
            // characters in it.
            if (f.isNull) {
                EXPECT_TRUE(f.text.empty());
            }
            row.push_back(f.isNull ? Null : Cell(f.text));
        }
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvParse,
    testing::Values(ParseCase{"LfRecords", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
                    ParseCase{"CrLfRecords", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
                    ParseCase{"NoFinalLineBreak", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
                    ParseCase{"BlankLastLineIsNoRecord", "a\n\n", {{"a"}}, {1}},
                    ParseCase{"BlankLinesAtEndAreNoRecords", "a\r\n\r\n\n", {{"a"}}, {1}},
                    ParseCase{"BlankLineInsideIsOneNullField", "a\n\nb", {{"a"}, {Null}, {"b"}}, {1, 2, 3}},
                    ParseCase{
                        "UnquotedEmptyIsNullQuotedEmptyIsText", ",\"\",x,\n", {{Null, "", "x", Null}}, {1}},
                    ParseCase{"QuotedCommaAndDoubledQuotes",
                              "\"x,y\",\"say \"\"hi\"\"\",\"\"\"\"\n",
                              {{"x,y", "say \"hi\"", "\""}},
                              {1}},
                    ParseCase{"LineBreaksInQuotesKeptByteForByte",
                              "\"l1\r\nl2\",\"m1\nm2\",\"c\rr\"\nnext,x\n",
                              {{"l1\r\nl2", "m1\nm2", "c\rr"}, {"next", "x"}},
                              {1, 4}},
                    ParseCase{"QuotedFieldAtEndOfFile", "a,\"b\"", {{"a", "b"}}, {1}},
                    ParseCase{"LeadingBomSkipped",
                              "\xEF\xBB\xBF"
                              "a,b\n",
                              {{"a", "b"}},
                              {1}},
                    ParseCase{"BomElsewhereIsText",
                              "a,\xEF\xBB\xBF"
                              "b\n",
                              {{"a", "\xEF\xBB\xBF"
                                     "b"}},
                              {1}},
                    ParseCase{"MultiByteText",
                              "Größe,\"日本語\",\xF0\x9F\x98\x80\n",
                              {{"Größe", "日本語", "\xF0\x9F\x98\x80"}},
                              {1}},
                    ParseCase{"EmptyInput", "", {}, {}}, ParseCase{"OnlyBom", "\xEF\xBB\xBF", {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

struct ErrorCase {
    const char* name;
    std::string input;
    // 1-based line where the error is reported.
    std::size_t line;
    // Counts fields, not bytes: in "a,b\"c" the quote sits in field 2, so the column is 2, while
    // the byte inside the line appears in the message instead.
    std::size_t column;
    const char* message;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvError : public testing::TestWithParam<ErrorCase> {};

TEST_P(CsvError, NamesLineAndColumn) {
    const ErrorCase& c = GetParam();
    // ParseCsv must throw; if it returns, the case fails with "no error".
    try {
        ParseCsv("t.csv", c.input);
        FAIL() << "no error";
    } catch (const SourceError& e) {
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_EQ(e.Column(), c.column);
        // Fixes the message format: file name, line, column, each followed by a colon, then a
        // space.
        const std::string prefix = "t.csv:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
        EXPECT_TRUE(std::string(e.what()).starts_with(prefix)) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvError,
    testing::Values(
        // An unclosed quote is reported where it opened, not at the end of the file.
        ErrorCase{"UnbalancedQuote", "a,b\nc,\"d\ne\nf\n", 2, 2, "no closing quote"},
        ErrorCase{"QuoteInUnquotedField", "a,b\"c\n", 1, 2, "quote inside an unquoted field"},
        ErrorCase{"TextAfterClosingQuote", "\"ab\"c,d\n", 1, 1, "text after the closing quote"},
        ErrorCase{"TextAfterMultiLineField", "x,\"a\nb\" \n", 2, 2, "text after the closing quote"},
        ErrorCase{"CarriageReturnAlone", "a\rb\n", 1, 1, "carriage return"},
        ErrorCase{"InvalidByte", "ok\nx,ab\xFF\n", 2, 2, "invalid UTF-8 at byte 5 of the line (0xFF)"},
        ErrorCase{"StrayContinuationByte", "\x80", 1, 1, "invalid UTF-8"},
        ErrorCase{"TruncatedAtEnd", "x,\xC3", 1, 2, "invalid UTF-8"},
        ErrorCase{"TruncatedBeforeComma", "\xE6\x97,x", 1, 1, "invalid UTF-8"},
        ErrorCase{"Overlong2", "\xC0\xAF", 1, 1, "invalid UTF-8"},
        ErrorCase{"Overlong3", "\xE0\x80\xAF", 1, 1, "invalid UTF-8"},
        ErrorCase{"Overlong4", "\xF0\x80\x80\xAF", 1, 1, "invalid UTF-8"},
        ErrorCase{"Surrogate", "a,\xED\xA0\x80", 1, 2, "invalid UTF-8"},
        ErrorCase{"PastLastCodePoint", "\xF4\x90\x80\x80", 1, 1, "invalid UTF-8"},
        // Inside a multi-line quoted field the line is the bad byte's own.
        ErrorCase{"InvalidInQuotedSecondLine", "x,\"a\r\nb\xFE\"\n", 2, 2,
                  "invalid UTF-8 at byte 2 of the line"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CsvReader, ErrorsNameTheHeaderColumnOnceKnown) {
    // The first Next reads the header row while no names are set; the names given afterwards apply
    // to later records.
    CsvReader reader("t.csv", "Key,FRENCH\n1,\"x\" y\n");
    CsvRecord record;
    ASSERT_TRUE(reader.Next(record));
    reader.SetColumnNames({"Key", "FRENCH"});
    try {
        reader.Next(record);
        FAIL() << "no error";
    } catch (const SourceError& e) {
        // Column 2 maps to the second name, so the names are indexed by field position and the
        // suffix " in column FRENCH" follows the message.
        EXPECT_STREQ(e.what(), "t.csv:2:2: text after the closing quote in column FRENCH");
    }
}

// Every field comes back from the reader as written, and the text is the one canonical form:
// quotes only where a field needs them, LF after each record.
TEST(CsvWriter, WritesWhatTheReaderReadsBackInOneForm) {
    // The expected text below shows which fields need quotes: empty text, comma, double quote, CR
    // and LF. Leading or trailing spaces, tab, backslash, NUL, single quotes and a byte-order mark
    // not at the file start are written bare. The one-field row {""} must be quoted, because a
    // bare empty line would read back as NULL or as no record at all.
    const Rows rows = {
        {"plain", Null, "", " spaced ", "a,b", "say \"hi\"", "\"", "l1\r\nl2", "lf\n", "\rcr"},
        {"Größe", "\xF0\x9F\x8E\x89",
         "\xEF\xBB\xBF"
         "bom",
         "back\\slash", "tab\t", std::string("nul\0", 4), "'q'"},
        {Null, Null},
        {""},
    };
    CsvWriter writer;
    for (const auto& row : rows) {
        for (const Cell& cell : row)
            cell ? writer.Field(*cell) : writer.Null();
        writer.EndRecord();
    }
    EXPECT_EQ(writer.Text(),
              "plain,,\"\", spaced ,\"a,b\",\"say \"\"hi\"\"\",\"\"\"\",\"l1\r\nl2\",\"lf\n\",\"\rcr\"\n"
              "Größe,\xF0\x9F\x8E\x89,\xEF\xBB\xBF"
              "bom,back\\slash,tab\t," +
                  std::string("nul\0", 4) +
                  ",'q'\n"
                  ",\n"
                  "\"\"\n");
    // Parses the writer's own output and expects the original rows, NULLs included.
    Rows read;
    for (const auto& record : ParseCsv("t.csv", writer.Text())) {
        auto& row = read.emplace_back();
        for (const auto& f : record.fields)
            row.push_back(f.isNull ? Null : Cell(f.text));
    }
    EXPECT_EQ(read, rows);
}

// A text opening with U+FEFF at the start of the file must not turn into the byte-order mark the
// reader skips; anywhere else it needs no quotes.
TEST(CsvWriter, QuotesAByteOrderMarkOnlyWhereItOpensTheFile) {
    const std::string bom = "\xEF\xBB\xBF";
    CsvWriter writer;
    // The first field of the file is quoted, so the reader keeps the mark as text instead of
    // skipping it.
    writer.Field(bom + "FormName");
    // The same bytes later in the same record need no quotes.
    writer.Field(bom + "x");
    writer.EndRecord();
    // Starts the second record, so it is written bare even though the whole field is the mark.
    writer.Field(bom);
    writer.EndRecord();
    EXPECT_EQ(writer.Text(), "\"" + bom + "FormName\"," + bom + "x\n" + bom + "\n");
    const auto records = ParseCsv("t.csv", writer.Text());
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].fields.size(), 2u);
    EXPECT_EQ(records[0].fields[0].text, bom + "FormName");
    EXPECT_EQ(records[0].fields[1].text, bom + "x");
    EXPECT_EQ(records[1].fields[0].text, bom);
}

} // namespace
} // namespace langdb
