/*
 * Parses and writes the CSV form of the sources. CsvReader walks the data with one cursor, pos_,
 * plus the current line number and the offset where that line starts. Next reads a record field by
 * field through ReadField, which checks the quoting and, through CheckUtf8At, every multi-byte
 * sequence; each failure goes through Fail as a SourceError with file, line and field number.
 * CsvWriter builds text that reads back to the same fields, while ReadWholeFile and ParseCsv load
 * a file and collect all its records.
 */
#include "langdb/Csv.h"

#include "base/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace langdb {

namespace {

std::string Locate(const std::string& file, std::size_t line, std::size_t column,
                   const std::string& message) {
    std::string s = file;
    if (line != 0) {
        s += ':' + std::to_string(line);
        if (column != 0) s += ':' + std::to_string(column);
    }
    return s + ": " + message;
}

} // namespace

SourceError::SourceError(std::string file, std::size_t line, std::size_t column, const std::string& message)
    : std::runtime_error(Locate(file, line, column, message)), file_(std::move(file)), line_(line),
      column_(column) {}

CsvReader::CsvReader(std::string fileName, std::string data)
    : fileName_(std::move(fileName)), data_(std::move(data)) {
    // Skips the UTF-8 byte-order mark. lineStart_ moves with it, so byte positions in errors count
    // from the first byte after the mark.
    if (data_.starts_with("\xEF\xBB\xBF")) pos_ = lineStart_ = 3;
}

void CsvReader::Fail(std::size_t line, std::size_t column, const std::string& message) const {
    std::string text = message;
    // Names the column only when a header name exists for that field number, which counts from 1.
    if (column >= 1 && column <= columnNames_.size()) text += " in column " + columnNames_[column - 1];
    throw SourceError(fileName_, line, column, text);
}

bool CsvReader::OnlyLineBreaksRemain() const {
    // A lone CR counts as content, so Next starts a record there and ReadField reports the CR.
    for (std::size_t i = pos_; i < data_.size(); ++i) {
        if (data_[i] == '\n') continue;
        if (data_[i] == '\r' && i + 1 < data_.size() && data_[i + 1] == '\n') continue;
        return false;
    }
    return true;
}

// Length of the valid UTF-8 sequence at pos_, which holds a byte >= 0x80. Rejects what a strict
// decoder rejects: stray continuation bytes, overlong forms, surrogates, code points past U+10FFFF
// and truncated sequences. The error points at the sequence's first byte.
std::size_t CsvReader::CheckUtf8At(std::size_t column) const {
    const auto* s = reinterpret_cast<const unsigned char*>(data_.data()) + pos_;
    const std::size_t left = data_.size() - pos_;
    const unsigned char b0 = s[0];
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0, C1 and F5 to FF leave length 0 and are refused as lead bytes, as are stray continuation
    // bytes 80 to BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;  // overlong
        if (b0 == 0xED) high = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;  // overlong
        if (b0 == 0xF4) high = 0x8F; // past U+10FFFF
    }
    // Only the second byte has a narrowed range. E0 80 80 is refused because after E0 the second
    // byte must be at least A0, and ED A0 80 (a surrogate) because after ED it must be at most 9F.
    bool ok = length != 0 && left >= length && s[1] >= low && s[1] <= high;
    for (std::size_t k = 2; ok && k < length; ++k)
        ok = (s[k] & 0xC0) == 0x80;
    if (!ok) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", b0);
        Fail(line_, column,
             "invalid UTF-8 at byte " + std::to_string(pos_ - lineStart_ + 1) + " of the line (" + hex + ")");
    }
    return length;
}

void CsvReader::ReadField(CsvField& field, std::size_t column) {
    const std::size_t size = data_.size();
    field.text.clear();
    field.isNull = false;
    field.line = line_;
    // begin is set before the opening quote, so the span includes the quotes.
    field.begin = pos_;

    if (pos_ < size && data_[pos_] == '"') {
        ++pos_;
        for (;;) {
            // Copy runs of plain bytes at once; stop where a quote, line or multi-byte sequence needs care.
            const std::size_t start = pos_;
            while (pos_ < size) {
                const auto c = static_cast<unsigned char>(data_[pos_]);
                // CR is copied here as a plain byte, so a quoted field keeps a CR LF or a lone CR
                // unchanged.
                if (c == '"' || c == '\n' || c >= 0x80) break;
                ++pos_;
            }
            field.text.append(data_, start, pos_ - start);
            if (pos_ >= size) Fail(field.line, column, "quoted field has no closing quote");
            const auto c = static_cast<unsigned char>(data_[pos_]);
            if (c == '\n') {
                field.text += '\n';
                ++pos_;
                // A line break inside quotes advances the line count, so later errors point at the
                // right line.
                ++line_;
                lineStart_ = pos_;
            } else if (c >= 0x80) {
                const std::size_t n = CheckUtf8At(column);
                field.text.append(data_, pos_, n);
                pos_ += n;
            } else if (pos_ + 1 < size && data_[pos_ + 1] == '"') {
                field.text += '"';
                pos_ += 2;
            } else {
                ++pos_;
                break;
            }
        }
        // After the closing quote, only a comma, a line break or the end of the data may follow;
        // "a"b fails.
        if (pos_ < size) {
            const char c = data_[pos_];
            const bool crlf = c == '\r' && pos_ + 1 < size && data_[pos_ + 1] == '\n';
            if (c != ',' && c != '\n' && !crlf) Fail(line_, column, "text after the closing quote");
        }
        field.end = pos_;
        return;
    }

    const std::size_t start = pos_;
    while (pos_ < size) {
        const auto c = static_cast<unsigned char>(data_[pos_]);
        if (c == ',' || c == '\n') break;
        if (c == '\r') {
            if (pos_ + 1 < size && data_[pos_ + 1] == '\n') break;
            Fail(line_, column, "carriage return without line feed (quote the field to keep it)");
        }
        if (c == '"')
            Fail(line_, column, "quote inside an unquoted field (quote the field and double the quote)");
        pos_ += c >= 0x80 ? CheckUtf8At(column) : 1;
    }
    field.text.append(data_, start, pos_ - start);
    // Only an unquoted empty field is NULL. A quoted "" took the branch above and stays empty
    // text.
    field.isNull = field.text.empty();
    field.end = pos_;
}

bool CsvReader::Next(CsvRecord& record) {
    // Trailing blank lines are consumed here, so later calls also return false.
    if (pos_ >= data_.size() || OnlyLineBreaksRemain()) {
        pos_ = data_.size();
        return false;
    }
    record.line = line_;
    record.begin = pos_;
    std::size_t count = 0;
    for (;;) {
        // Reuses field storage from earlier records and adds fields only as needed.
        if (count == record.fields.size()) record.fields.emplace_back();
        ReadField(record.fields[count], count + 1);
        ++count;
        if (pos_ >= data_.size()) break;
        // Another field always follows a comma, so "a," at the end of the data gives two fields,
        // the second NULL.
        if (data_[pos_] == ',') {
            ++pos_;
            continue;
        }
        // A line break: ReadField has made sure a CR is followed by LF.
        pos_ += data_[pos_] == '\r' ? 2 : 1;
        ++line_;
        lineStart_ = pos_;
        break;
    }
    // Drops fields left over from a longer earlier record.
    record.fields.resize(count);
    record.end = pos_;
    return true;
}

void CsvWriter::Separate() {
    if (recordStarted_) text_ += ',';
    recordStarted_ = true;
}

void CsvWriter::Field(std::string_view text) {
    // At the start of the file U+FEFF would read back as the byte-order mark, and be skipped.
    const bool opensFile = text_.empty() && text.starts_with("\xEF\xBB\xBF");
    Separate();
    // Fields that need no quotes are written as they are. Otherwise a,b becomes "a,b", a"b becomes
    // "a""b", and empty text becomes "", so it reads back apart from Null.
    if (!text.empty() && !opensFile && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        text_ += text;
        return;
    }
    text_ += '"';
    for (const char c : text) {
        if (c == '"') text_ += '"';
        text_ += c;
    }
    text_ += '"';
}

void CsvWriter::EndRecord() {
    text_ += '\n';
    recordStarted_ = false;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // "-" is not checked for existence, as ReadWhole reads it as a stream.
    if (path != "-" && !std::filesystem::exists(path, ec)) throw SourceError(path.string(), "file not found");
    if (std::filesystem::is_directory(path, ec)) throw SourceError(path.string(), "is a folder, not a file");
    try {
        return ReadWhole(path.string()); // a FIFO or "-" once, as a stream; never waiting for a writer
    } catch (const FileError& e) {
        // The FileError's error number becomes the system's text for it, after "cannot read: ".
        throw SourceError(path.string(), std::string("cannot read: ") + std::strerror(e.Error()));
    }
}

std::vector<CsvRecord> ParseCsv(std::string fileName, std::string data) {
    CsvReader reader(std::move(fileName), std::move(data));
    std::vector<CsvRecord> records;
    CsvRecord record;
    // push_back copies record, so the next call can reuse its storage without changing the stored
    // records.
    while (reader.Next(record))
        records.push_back(record);
    return records;
}

} // namespace langdb
