// Arbitrary bytes as a CSV source. Bad input may only end in SourceError. What reads must account
// for every byte: the records tile the data from after a BOM up to trailing line breaks, the fields
// tile their record with one comma between them and a line break at its end, each field's bytes
// give its text and NULL flag, and lines are counted right. Writing the fields back with CsvWriter
// and reading that gives the same texts and NULL flags.
#include "langdb/Csv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Escaping fuzz inputs crash the fuzzer and fail the corpus replay with the reason.
void Require(bool condition, const char* what) {
    if (!condition) throw std::logic_error(what);
}

// The text a field's bytes hold: as they are unquoted, else between the quotes with doubled
// quotes made single.
std::string TextOf(std::string_view bytes) {
    if (bytes.empty() || bytes.front() != '"') return std::string(bytes);
    Require(bytes.size() >= 2 && bytes.back() == '"', "a quoted field does not end in a quote");
    std::string text;
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i) {
        text += bytes[i];
        if (bytes[i] == '"') {
            Require(bytes[i + 1] == '"', "a single quote inside a quoted field");
            ++i;
        }
    }
    return text;
}

bool IsLineBreak(std::string_view bytes) {
    return bytes == "\n" || bytes == "\r\n";
}

void CheckRecords(const std::string& data, const std::vector<langdb::CsvRecord>& records) {
    // Line of every offset, counted apart from the reader.
    std::vector<std::size_t> lineAt(data.size() + 1, 1);
    for (std::size_t i = 0; i < data.size(); ++i)
        lineAt[i + 1] = lineAt[i] + (data[i] == '\n' ? 1 : 0);

    std::size_t next = data.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (const langdb::CsvRecord& record : records) {
        Require(record.begin == next, "a record does not start where the one before ends");
        Require(record.begin < record.end && record.end <= data.size(), "a record outside the data");
        Require(record.line == lineAt[record.begin], "a record's line is wrong");
        Require(!record.fields.empty(), "a record without fields");
        std::size_t at = record.begin;
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            const langdb::CsvField& field = record.fields[i];
            Require(field.begin == at && field.begin <= field.end && field.end <= record.end,
                    "a field outside its record or not after the one before");
            Require(field.line == lineAt[field.begin], "a field's line is wrong");
            const std::string_view bytes(data.data() + field.begin, field.end - field.begin);
            Require(field.text == TextOf(bytes), "a field's text is not what its bytes hold");
            Require(field.isNull == bytes.empty(), "a field is NULL but not unquoted and empty");
            at = field.end;
            if (i + 1 < record.fields.size()) {
                Require(at < record.end && data[at] == ',', "fields not separated by a comma");
                ++at;
            }
        }
        const std::string_view rest(data.data() + at, record.end - at);
        Require(rest.empty() ? record.end == data.size() : IsLineBreak(rest),
                "a record does not end in a line break or at the end of the data");
        next = record.end;
    }
    Require(std::all_of(data.begin() + static_cast<std::ptrdiff_t>(std::min(next, data.size())), data.end(),
                        [](char c) { return c == '\n' || c == '\r'; }),
            "text after the last record");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<langdb::CsvRecord> records;
    try {
        records = langdb::ParseCsv("fuzz.csv", bytes);
    } catch (const langdb::SourceError&) {
        return 0;
    }
    CheckRecords(bytes, records);

    langdb::CsvWriter writer;
    for (const langdb::CsvRecord& record : records) {
        for (const langdb::CsvField& field : record.fields)
            field.isNull ? writer.Null() : writer.Field(field.text);
        writer.EndRecord();
    }
    std::vector<langdb::CsvRecord> again;
    try {
        again = langdb::ParseCsv("written.csv", writer.Text());
    } catch (const langdb::SourceError& e) {
        throw std::logic_error(std::string("what CsvWriter wrote does not read: ") + e.what());
    }
    CheckRecords(writer.Text(), again);
    Require(again.size() == records.size(), "written back, the records are not as many");
    for (std::size_t r = 0; r < records.size(); ++r) {
        Require(again[r].fields.size() == records[r].fields.size(),
                "written back, a record has other fields");
        for (std::size_t f = 0; f < records[r].fields.size(); ++f)
            Require(again[r].fields[f].text == records[r].fields[f].text &&
                        again[r].fields[f].isNull == records[r].fields[f].isNull,
                    "written back, a field reads otherwise");
    }
    return 0;
}
