#include "platform/registry/RegFile.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace registry {
namespace {

constexpr qsizetype MaxValueNameLength = 16383;
constexpr std::size_t FirstBufferSize = std::size_t{64} << 10;
constexpr std::size_t IndexBufferSize = std::size_t{256} << 10; // read at a time while a file is indexed

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

QStringView TrimBlanks(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first].unicode()))
        ++first;
    while (last > first && IsBlank(text[last - 1].unicode()))
        --last;
    return text.sliced(first, last - first);
}

QString DecodeUtf16(const char* data, std::size_t size) {
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(static_cast<void*>(text.data()), data, size / 2 * 2);
    if constexpr (std::endian::native == std::endian::big) {
        for (QChar& c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
    }
    return text;
}

// Old files carry no mark of their code page: a line that is valid UTF-8 is taken as UTF-8, any
// other as Latin-1, so that both kinds of hand-made file read as their author meant.
QString DecodeEightBit(const char* data, std::size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Registry texts are UTF-16LE; strings given in quotes get their closing NUL as the registry stores it.
QByteArray Utf16LeData(QStringView text, bool closingNul) {
    QByteArray data((text.size() + (closingNul ? 1 : 0)) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(text[i].unicode(), data.data() + 2 * i);
    return data;
}

// Physical lines from an offset on, read with pread so that passes over one descriptor do not
// disturb each other. A line longer than MaxLineBytes is reported as overlong, with its first
// character only, and the rest of it is skipped without being kept. With a limit (not -1), the file
// is taken to end there. firstBuffer: how much is read at first, more as lines need it.
class LineReader {
public:
    LineReader(int fd, bool utf16, std::int64_t offset, std::int64_t limit = -1,
               std::size_t firstBuffer = FirstBufferSize)
        : Fd(fd), Utf16(utf16), Start(offset), Limit(limit), FirstBuffer(firstBuffer), BufferOffset(offset) {}

    bool Next() {
        const std::size_t unit = Utf16 ? 2 : 1;
        for (;;) {
            if (const auto newline = FindNewline()) {
                SetLine(Begin, *newline);
                Begin = Search = *newline + unit;
                return true;
            }
            if (Eof) {
                if (End - Begin < unit) {
                    Begin = Search = End;
                    return false;
                }
                SetLine(Begin,
                        End - (End - Begin) % unit); // a lone byte at the end of UTF-16 is no character
                Begin = Search = End;
                return true;
            }
            if (!Fill()) {
                SkipOverlong();
                return true;
            }
        }
    }

    // Goes on to the next line that Next() would give whose lead is '[', and gives it. The lines
    // before it are passed over without being looked at one by one: a '[' found in the file leads its
    // line when only blanks lie between it and the line's start.
    bool NextSection() {
        const std::size_t unit = Utf16 ? 2 : 1;
        std::size_t scan = Begin; // what lies before is known to hold no lead '[' of a line after Begin
        for (;;) {
            if (const auto bracket = FindUnit(scan, '[')) {
                std::size_t start = *bracket;
                while (start > Begin && IsBlank(UnitAt(start - unit)))
                    start -= unit;
                if (start > Begin && !IsNewlineAt(start - unit)) {
                    scan = *bracket + unit;
                    continue;
                }
                // The lines up to this one have no '[' as their lead; Next() reads this one as ever
                // (it may be overlong, with blanks for all of its lead).
                Begin = Search = start;
                if (!Next()) return false;
                if (Lead() == u'[') return true;
                scan = Begin;
                continue;
            }
            // Of what is buffered, only the last line, unfinished, may still turn out to lead with '['.
            if (const auto newline = LastNewline()) {
                Begin = *newline + unit;
                Search = std::max(Search, Begin);
            }
            if (Eof) return false;
            const std::int64_t scanned = BufferOffset + std::int64_t(End - (End - Begin) % unit);
            if (!Fill()) {
                SkipOverlong(); // no '[' within its first MaxLineBytes: it is no section
                scan = Begin;
                continue;
            }
            scan = std::size_t(scanned - BufferOffset);
        }
    }

    std::int64_t Offset() const { return LineOffset; }
    // Where the line after this one starts.
    std::int64_t NextOffset() const { return BufferOffset + std::int64_t(Begin); }
    bool Overlong() const { return LineOverlong; }
    // The first character that is not a space or a tab; 0 for a blank line.
    char16_t Lead() const { return LineLead; }

    QString Text() const {
        if (LineOverlong) return {};
        const char* data = Buffer.data() + LineBegin;
        const std::size_t size = LineEnd - LineBegin;
        return Utf16 ? DecodeUtf16(data, size) : DecodeEightBit(data, size);
    }

    // The same text, decoded into storage, which keeps its memory from one line to the next.
    QStringView Text(QString& storage) const {
        const char* data = Buffer.data() + LineBegin;
        const std::size_t size = LineOverlong ? 0 : LineEnd - LineBegin;
        if (Utf16) {
            storage.resize(qsizetype(size / 2));
            std::memcpy(static_cast<void*>(storage.data()), data, size / 2 * 2);
            if constexpr (std::endian::native == std::endian::big) {
                for (QChar& c : storage)
                    c = QChar(qFromLittleEndian(c.unicode()));
            }
            return storage;
        }
        storage.resize(qsizetype(size));
        char16_t* text = reinterpret_cast<char16_t*>(storage.data());
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if (byte >= 0x80) return storage = DecodeEightBit(data, size); // ASCII reads the same either way
            text[i] = byte;
        }
        return storage;
    }

private:
    char16_t UnitAt(std::size_t i) const {
        const auto low = static_cast<unsigned char>(Buffer[i]);
        if (!Utf16) return low;
        return char16_t(low | static_cast<unsigned char>(Buffer[i + 1]) << 8);
    }

    char16_t FirstNonBlank(std::size_t begin, std::size_t end) const {
        const std::size_t unit = Utf16 ? 2 : 1;
        for (std::size_t i = begin; i + unit <= end; i += unit) {
            const char16_t c = UnitAt(i);
            if (!IsBlank(c)) return c;
        }
        return 0;
    }

    void SetLine(std::size_t begin, std::size_t end) {
        const std::size_t unit = Utf16 ? 2 : 1;
        if (end - begin >= unit && UnitAt(end - unit) == u'\r') end -= unit;
        LineBegin = begin;
        LineEnd = end;
        LineOffset = BufferOffset + std::int64_t(begin);
        LineOverlong = false;
        LineLead = FirstNonBlank(begin, end);
    }

    bool IsNewlineAt(std::size_t i) const { return Buffer[i] == '\n' && (!Utf16 || Buffer[i + 1] == 0); }

    // The first whole unit c (ASCII) at or after from; in UTF-16, a unit counted from Start.
    std::optional<std::size_t> FindUnit(std::size_t from, char c) const {
        while (from < End) {
            const void* hit = std::memchr(Buffer.data() + from, c, End - from);
            if (!hit) return std::nullopt;
            const std::size_t at = std::size_t(static_cast<const char*>(hit) - Buffer.data());
            if (!Utf16) return at;
            if (((BufferOffset + std::int64_t(at) - Start) & 1) == 0) {
                if (at + 1 >= End) return std::nullopt;
                if (Buffer[at + 1] == 0) return at;
            }
            from = at + 1;
        }
        return std::nullopt;
    }

    // The last line end in what is unread.
    std::optional<std::size_t> LastNewline() const {
        std::size_t end = End;
        while (end > Begin) {
            const void* hit = ::memrchr(Buffer.data() + Begin, '\n', end - Begin);
            if (!hit) return std::nullopt;
            const std::size_t at = std::size_t(static_cast<const char*>(hit) - Buffer.data());
            if (!Utf16) return at;
            if (((BufferOffset + std::int64_t(at) - Start) & 1) == 0 && at + 1 < End && Buffer[at + 1] == 0)
                return at;
            end = at;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> FindNewline() {
        while (Search < End) {
            const void* hit = std::memchr(Buffer.data() + Search, '\n', End - Search);
            if (!hit) {
                Search = End;
                break;
            }
            const std::size_t at = std::size_t(static_cast<const char*>(hit) - Buffer.data());
            if (!Utf16) return at;
            // In UTF-16 only a whole unit 0x000A ends a line; 0x0A also occurs as half of others.
            if (((BufferOffset + std::int64_t(at) - Start) & 1) == 0) {
                if (at + 1 >= End) {
                    Search = at;
                    break;
                }
                if (Buffer[at + 1] == 0) return at;
            }
            Search = at + 1;
        }
        return std::nullopt;
    }

    // Reads more of the file after what is buffered; false when the buffer is full of one line.
    bool Fill() {
        if (Begin > 0) {
            std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
            BufferOffset += std::int64_t(Begin);
            End -= Begin;
            Search -= Begin;
            Begin = 0;
        }
        if (End == Buffer.size()) {
            if (Buffer.size() >= MaxLineBytes) return false;
            Buffer.resize(Buffer.empty() ? FirstBuffer : std::min(Buffer.size() * 2, MaxLineBytes));
        }
        std::size_t wanted = Buffer.size() - End;
        if (Limit >= 0) {
            const std::int64_t left = Limit - BufferOffset - std::int64_t(End);
            if (left <= 0) {
                Eof = true;
                return true;
            }
            wanted = std::size_t(std::min<std::int64_t>(left, std::int64_t(wanted)));
        }
        for (;;) {
            const ssize_t n = ::pread(Fd, Buffer.data() + End, wanted, BufferOffset + std::int64_t(End));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                Eof = true; // a read error ends the file where it happened
            else
                End += std::size_t(n);
            return true;
        }
    }

    void SkipOverlong() {
        LineOffset = BufferOffset + std::int64_t(Begin);
        LineOverlong = true;
        LineLead = FirstNonBlank(Begin, End);
        LineBegin = LineEnd = 0;
        for (;;) {
            Begin = End; // what is read of the line is dropped at once
            if (const auto newline = FindNewline()) {
                Begin = Search = *newline + (Utf16 ? 2 : 1);
                return;
            }
            if (Eof) return;
            Fill();
        }
    }

    int Fd;
    bool Utf16;
    std::int64_t Start; // a line start, so that UTF-16 units are counted from it
    std::int64_t Limit;
    std::size_t FirstBuffer;
    std::vector<char> Buffer;
    std::int64_t BufferOffset; // file offset of Buffer[0]
    std::size_t Begin = 0;     // start of the unread part
    std::size_t End = 0;       // end of the buffered part
    std::size_t Search = 0;    // where the search for a line end goes on
    bool Eof = false;
    std::size_t LineBegin = 0;
    std::size_t LineEnd = 0;
    std::int64_t LineOffset = 0;
    bool LineOverlong = false;
    char16_t LineLead = 0;
};

const QString SoftwareKeyName = QStringLiteral("SOFTWARE");
const QString ClassesKeyName = QStringLiteral("Classes");

struct SectionHeader {
    bool Deletion = false;
    std::vector<QStringView> Parts; // below the hive's root; views into the line and the names above
};

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// name.compare(ascii, Qt::CaseInsensitive) == 0 for an ASCII name, without Qt's folding tables while
// name is ASCII too.
bool IsName(QStringView name, QStringView ascii) {
    if (name.size() != ascii.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80) return name.compare(ascii, Qt::CaseInsensitive) == 0; // the Kelvin sign is a k
        if (AsciiLower(c) != AsciiLower(ascii[i].unicode())) return false;
    }
    return true;
}

bool IsRootName(QStringView name, QStringView full, QStringView shortName) {
    return IsName(name, full) || IsName(name, shortName);
}

// "[ROOT\key\...]" or "[-ROOT\key\...]". False for a malformed line and for a root this file does not
// hold; the lines after such a header then belong to no key.
bool ParseSection(QStringView line, HiveKind hive, SectionHeader& header) {
    header.Parts.clear();
    line = TrimBlanks(line);
    if (line.size() < 2 || line.front() != u'[' || line.back() != u']') return false;
    QStringView path = line.sliced(1, line.size() - 2);
    header.Deletion = path.startsWith(u'-');
    if (header.Deletion) path = path.sliced(1);
    if (path.endsWith(u'\\')) path.chop(1);

    qsizetype separator = 0;
    while (separator < path.size() && path[separator] != u'\\')
        ++separator;
    if (separator == path.size()) separator = -1;
    const QStringView root = separator < 0 ? path : path.first(separator);
    const QStringView rest = separator < 0 ? QStringView() : path.sliced(separator + 1);
    // Sized where they are made: a view of a literal is otherwise measured at each use.
    static constexpr QStringView ClassesRoot = u"HKEY_CLASSES_ROOT", Hkcr = u"HKCR";
    static constexpr QStringView LocalMachine = u"HKEY_LOCAL_MACHINE", Hklm = u"HKLM";
    static constexpr QStringView CurrentUser = u"HKEY_CURRENT_USER", Hkcu = u"HKCU";
    if (hive == HiveKind::Machine && IsRootName(root, ClassesRoot, Hkcr)) {
        header.Parts.push_back(SoftwareKeyName);
        header.Parts.push_back(ClassesKeyName);
    } else if (!(hive == HiveKind::Machine && IsRootName(root, LocalMachine, Hklm)) &&
               !(hive == HiveKind::User && IsRootName(root, CurrentUser, Hkcu))) {
        return false;
    }
    if (separator < 0) return !header.Deletion; // a root is never deleted

    // Split at every backslash: one doubled, leading or trailing leaves an empty part.
    for (qsizetype from = 0;;) {
        qsizetype to = from;
        while (to < rest.size() && rest[to] != u'\\')
            ++to;
        const QStringView part = rest.sliced(from, to - from);
        if (part.isEmpty() || part.size() > MaxKeyNameLength) return false;
        header.Parts.push_back(part);
        if (to == rest.size()) break;
        from = to + 1;
    }
    return qsizetype(header.Parts.size()) <= MaxKeyDepth;
}

enum class Relation { Unrelated, Same, Above, Below };

// How a section's key stands to the key looked for: the same, one of its parents, or below it.
Relation Relate(const std::vector<QStringView>& section, const QStringList& key) {
    const qsizetype common = std::min(qsizetype(section.size()), key.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (section[std::size_t(i)].compare(key[i], Qt::CaseInsensitive) != 0) return Relation::Unrelated;
    }
    if (qsizetype(section.size()) == key.size()) return Relation::Same;
    return qsizetype(section.size()) < key.size() ? Relation::Above : Relation::Below;
}

// A text between double quotes starting at pos, with \\ and \" as escapes; any other backslash is
// kept as it stands. Returns the position after the closing quote, or -1 when there is none.
qsizetype ReadQuoted(QStringView line, qsizetype pos, QString& text) {
    text.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"')) {
            text += line[++i];
        } else if (c == u'"') {
            return i + 1;
        } else {
            text += c;
        }
    }
    return -1;
}

// What may follow a value's data: blanks and a comment.
bool EndsAfterData(QStringView rest) {
    rest = TrimBlanks(rest);
    return rest.isEmpty() || rest.front() == u';';
}

// `"name"=` or `@=`: the name, and the position after the equals sign; -1 when the line is no value.
qsizetype ReadValueName(QStringView line, QString& name) {
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i].unicode()))
        ++i;
    if (i < line.size() && line[i] == u'@') {
        name.clear();
        ++i;
    } else {
        i = i < line.size() ? ReadQuoted(line, i, name) : -1;
        if (i < 0 || name.size() > MaxValueNameLength) return -1;
    }
    while (i < line.size() && IsBlank(line[i].unicode()))
        ++i;
    if (i >= line.size() || line[i] != u'=') return -1;
    return i + 1;
}

// Comma-separated bytes of one or two hex digits; a comma may end the list.
std::optional<QByteArray> ParseHexBytes(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size() / 3 + 1);
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i].unicode()))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        int byte = 0;
        int digits = 0;
        for (; digits < 2 && i < text.size() && HexDigit(text[i].unicode()) >= 0; ++digits, ++i)
            byte = byte * 16 + HexDigit(text[i].unicode());
        if (digits == 0) return std::nullopt;
        bytes.append(char(byte));
        skipBlanks();
        if (i == text.size()) break;
        if (text[i] != u',') return std::nullopt;
        ++i;
        skipBlanks();
    }
    return bytes;
}

// The value data of one line, as far as it goes.
struct ValueData {
    enum class Kind { Malformed, Set, Delete, Continued } Result = Kind::Malformed;
    Value Data;
    QString Hex; // the hex text so far, while it goes on in the next line
};

// Adds one line's part of hex data; a backslash at its end continues the data in the next line.
ValueData::Kind AddHexText(QStringView text, QString& hex) {
    if (const qsizetype comment = text.indexOf(u';'); comment >= 0) text = text.first(comment);
    text = TrimBlanks(text);
    const bool continued = text.endsWith(u'\\');
    if (continued) text.chop(1);
    hex += u' '; // so that digits either side of a line break never join into one byte
    hex += text;
    if (hex.size() > 3 * MaxValueBytes) return ValueData::Kind::Malformed;
    return continued ? ValueData::Kind::Continued : ValueData::Kind::Set;
}

// The value once its hex text is complete.
std::optional<Value> HexValue(ValueType type, QStringView hex, bool unicodeFile) {
    auto bytes = ParseHexBytes(hex);
    if (!bytes || bytes->size() > MaxValueBytes) return std::nullopt;
    // Old files give the texts of these types in 8 bits; the registry holds them in UTF-16.
    if (!unicodeFile &&
        (type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString))
        return Value{type,
                     Utf16LeData(DecodeEightBit(bytes->constData(), std::size_t(bytes->size())), false)};
    return Value{type, *std::move(bytes)};
}

ValueData ParseValueData(QStringView data, bool unicodeFile) {
    ValueData result;
    data = TrimBlanks(data);
    if (data.startsWith(u'"')) {
        QString text;
        const qsizetype end = ReadQuoted(data, 0, text);
        if (end < 0 || !EndsAfterData(data.sliced(end))) return result;
        result.Data = {ValueType::String, Utf16LeData(text, true)};
        result.Result = ValueData::Kind::Set;
    } else if (data.startsWith(u'-')) {
        if (EndsAfterData(data.sliced(1))) result.Result = ValueData::Kind::Delete;
    } else if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        std::uint32_t number = 0;
        qsizetype i = 6;
        for (; i < data.size() && HexDigit(data[i].unicode()) >= 0; ++i)
            number = number << 4 | std::uint32_t(HexDigit(data[i].unicode()));
        if (i == 6 || i > 6 + 8 || !EndsAfterData(data.sliced(i))) return result;
        QByteArray bytes(4, '\0');
        qToLittleEndian(number, bytes.data());
        result.Data = {ValueType::DWord, bytes};
        result.Result = ValueData::Kind::Set;
    } else if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
        qsizetype i = 3;
        std::uint32_t type = std::uint32_t(ValueType::Binary);
        if (i < data.size() && data[i] == u'(') {
            type = 0;
            const qsizetype first = ++i;
            for (; i < data.size() && HexDigit(data[i].unicode()) >= 0; ++i)
                type = type << 4 | std::uint32_t(HexDigit(data[i].unicode()));
            if (i == first || i > first + 8 || i >= data.size() || data[i] != u')') return result;
            ++i;
        }
        if (i >= data.size() || data[i] != u':') return result;
        result.Data.Type = ValueType(type);
        result.Result = AddHexText(data.sliced(i + 1), result.Hex);
        if (result.Result == ValueData::Kind::Set) {
            const auto value = HexValue(result.Data.Type, result.Hex, unicodeFile);
            if (!value)
                result.Result = ValueData::Kind::Malformed;
            else
                result.Data = *value;
        }
    }
    return result;
}

bool StartsHexData(char16_t lead) {
    return lead == u',' || HexDigit(lead) >= 0;
}

// Hashes of a path's leading parts that agree wherever QStringView::compare without regard to case
// finds the parts equal: that compares unit by unit, each folded on its own, but for the low half of
// a surrogate pair, which stands for the folded pair. The folded units are taken four at a time,
// ASCII ones without Qt's tables.
class PathHasher {
public:
    // Adds the part and gives the hash of the path so far.
    std::uint32_t Add(QStringView part) {
        qsizetype end = 0;
        return AddUpTo<false>(part.utf16(), part.size(), end);
    }

    // Adds the part that units start with, which ends at the first backslash or at size; end is
    // where it ends.
    std::uint32_t AddUpToBackslash(const char16_t* units, qsizetype size, qsizetype& end) {
        return AddUpTo<true>(units, size, end);
    }

    static std::uint32_t Root() { return std::uint32_t(Seed >> 32); }

private:
    template <bool StopAtBackslash>
    std::uint32_t AddUpTo(const char16_t* units, qsizetype size, qsizetype& end) {
        std::uint64_t hash = Seed;
        char16_t last = 0;
        qsizetype i = 0;
        for (;;) {
            std::uint64_t word = 0;
            if constexpr (std::endian::native == std::endian::little) {
                if (i + 4 <= size) {
                    std::memcpy(&word, units + i, sizeof word);
                    if ((word & 0xff80ff80ff80ff80) == 0) {
                        if (StopAtBackslash) {
                            // The lowest lane that is a backslash; lanes above it may show falsely.
                            const std::uint64_t x = word ^ 0x005c005c005c005c;
                            const std::uint64_t zero = (x - 0x0001000100010001) & ~x & 0x8000800080008000;
                            if (zero != 0) {
                                const int lanes = std::countr_zero(zero) / 16;
                                if (lanes > 0)
                                    hash = Step(hash,
                                                LowerAscii(word) & (~std::uint64_t(0) >> (64 - 16 * lanes)));
                                i += lanes;
                                break;
                            }
                        }
                        hash = Step(hash, LowerAscii(word));
                        last = units[i + 3];
                        i += 4;
                        continue;
                    }
                    word = 0;
                }
            }
            int lane = 0;
            for (; lane < 4 && i < size; ++lane, ++i) {
                const char16_t unit = units[i];
                if (StopAtBackslash && unit == u'\\') break;
                char32_t folded = AsciiLower(unit);
                if (unit >= 0x80) {
                    folded = QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last)
                                 ? QChar::toCaseFolded(QChar::surrogateToUcs4(last, unit))
                                 : QChar::toCaseFolded(char32_t(unit));
                }
                last = unit;
                word |= std::uint64_t(char16_t(folded)) << (16 * lane); // a pair folds within its plane
            }
            if (lane > 0) hash = Step(hash, word);
            if (lane < 4) break;
        }
        end = i;
        State = Mix(State ^ hash ^ std::uint64_t(i) * 0xff51afd7ed558ccd);
        return std::uint32_t(State >> 32);
    }

    // Four ASCII units, each in 16 bits, with A to Z made lower case.
    static std::uint64_t LowerAscii(std::uint64_t word) {
        const std::uint64_t atLeastA = word + 0x003f003f003f003f; // 0x80 and up from 'A' on
        const std::uint64_t pastZ = word + 0x0025002500250025;    // 0x80 and up from '[' on
        return word | ((atLeastA & ~pastZ & 0x0080008000800080) >> 2);
    }

    static std::uint64_t Step(std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0x9e3779b97f4a7c15;
        return hash ^ (hash >> 29);
    }

    static std::uint64_t Mix(std::uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccd;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53;
        x ^= x >> 33;
        return x;
    }

    static constexpr std::uint64_t Seed = 0x9e3779b97f4a7c15;
    std::uint64_t State = Seed;
};

// Section lines one after another, parsed as ParseSection parses them, but for what a line shares
// with the section line before it: regedit writes a key's subkeys after it, so that most lines repeat
// all but the last part of the line before, and only the rest of the line is split and hashed.
class SectionLines {
public:
    // Whether the line is a section of the hive; if so, its hashes (as PathHasher gives them, one for
    // each part) replace those in hashes.
    bool Parse(QStringView line, HiveKind hive, bool& deletion, std::vector<std::uint32_t>& hashes) {
        const qsizetype reused = Reusable(line);
        if (reused == 0) return ParseWhole(line, hive, deletion, hashes);

        // The root and the parts up to the reused separator are the last line's; the rest is split here.
        const qsizetype end = PathEnd(line);
        Separators.resize(std::size_t(reused));
        Hashers.resize(std::size_t(RootParts + reused));
        hashes.resize(std::size_t(RootParts + reused - 1));
        PathHasher hasher = Hashers.back();
        for (qsizetype from = Separators.back() + 1;;) {
            qsizetype size = 0;
            const std::uint32_t hash = hasher.AddUpToBackslash(line.utf16() + from, end - from, size);
            if (size == 0 || size > MaxKeyNameLength) return Forget();
            hashes.push_back(hash);
            Hashers.push_back(hasher);
            const qsizetype to = from + size;
            if (to == end) break;
            Separators.push_back(to);
            from = to + 1;
        }
        if (qsizetype(hashes.size()) > MaxKeyDepth) return Forget();
        Keep(line);
        deletion = Deletion;
        return true;
    }

    // Where the text of the next line goes: the memory of the line before the last.
    QString& Storage() { return Spare; }

private:
    // How many units two texts share from their start, compared four at a time.
    static qsizetype CommonPrefix(QStringView a, QStringView b) {
        const qsizetype common = std::min(a.size(), b.size());
        qsizetype same = 0;
        for (; same + 4 <= common; same += 4) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a.data() + same, sizeof x);
            std::memcpy(&y, b.data() + same, sizeof y);
            if (x != y) break;
        }
        while (same < common && a[same] == b[same])
            ++same;
        return same;
    }

    // Where the line's path ends, as ParseSection finds it: before the closing bracket and one
    // backslash; -1 when the line does not end in a bracket.
    static qsizetype PathEnd(QStringView line) {
        qsizetype end = line.size();
        while (end > 0 && IsBlank(line[end - 1].unicode()))
            --end;
        if (end == 0 || line[end - 1] != u']') return -1;
        --end;
        if (end > 0 && line[end - 1] == u'\\') --end;
        return end;
    }

    // How many of the last line's separators the line shares, in the same place and inside its path.
    qsizetype Reusable(QStringView line) const {
        if (Separators.empty()) return 0;
        const qsizetype end = PathEnd(line);
        const qsizetype same = CommonPrefix(line, Last);
        qsizetype reused = 0;
        while (reused < qsizetype(Separators.size()) && Separators[std::size_t(reused)] < std::min(same, end))
            ++reused;
        return reused;
    }

    bool ParseWhole(QStringView line, HiveKind hive, bool& deletion, std::vector<std::uint32_t>& hashes) {
        if (!ParseSection(line, hive, Header)) return Forget();
        deletion = Deletion = Header.Deletion;
        hashes.clear();
        Separators.clear();
        Hashers.assign(1, PathHasher());
        // SOFTWARE\Classes stand for HKEY_CLASSES_ROOT; every other part is the line's, after a backslash.
        RootParts =
            !Header.Parts.empty() && Header.Parts.front().data() == SoftwareKeyName.constData() ? 2 : 0;
        for (std::size_t i = 0; i < Header.Parts.size(); ++i) {
            PathHasher hasher = Hashers.back();
            hashes.push_back(hasher.Add(Header.Parts[i]));
            Hashers.push_back(hasher);
            if (qsizetype(i) >= RootParts) Separators.push_back(Header.Parts[i].data() - line.data() - 1);
        }
        Keep(line);
        return true;
    }

    // The line becomes the last one; when it is the spare storage, the two trade places.
    void Keep(QStringView line) {
        if (line.data() == Spare.constData() && line.size() == Spare.size())
            std::swap(Last, Spare);
        else
            Last = line.toString();
    }

    bool Forget() {
        Separators.clear();
        return false;
    }

    SectionHeader Header;
    QString Last, Spare;
    bool Deletion = false;
    qsizetype RootParts = 0;
    std::vector<qsizetype> Separators; // of the last line: the backslash before each of its parts
    std::vector<PathHasher> Hashers;   // of the last line: before its first part, and after each
};

// How the section whose line starts at offset stands to the key; Unrelated when the line is no
// section of this hive.
Relation RelationAt(int fd, const RegFileFormat& format, HiveKind hive, std::int64_t offset,
                    const QStringList& key) {
    LineReader reader(fd, format.Utf16, offset, -1, 1024);
    SectionHeader header;
    if (!reader.Next() || reader.Overlong() || reader.Lead() != u'[') return Relation::Unrelated;
    const QString line = reader.Text();
    if (!ParseSection(line, hive, header)) return Relation::Unrelated;
    const Relation relation = Relate(header.Parts, key);
    // A deletion counts only for the key and what is below it, a section only for itself and above.
    if (header.Deletion)
        return relation == Relation::Same || relation == Relation::Above ? relation : Relation::Unrelated;
    return relation == Relation::Same || relation == Relation::Below ? relation : Relation::Unrelated;
}

// The last assignment of one value in the lines of a key's sections, read a stretch at a time.
class ValueSearch {
public:
    ValueSearch(const RegFileFormat& format, HiveKind hive, const QStringList& path, const QString& name)
        : Format(format), Hive(hive), Path(path), Name(name) {}

    // The lines of reader up to its end, or up to the first section that starts after last.
    void Read(LineReader& reader, std::int64_t last) {
        inKey = false;
        while (reader.Next()) {
            const char16_t lead = reader.Lead();
            if (pending) {
                const bool continuation = StartsHexData(lead) && !reader.Overlong();
                if (continuation) {
                    pending->Result = AddHexText(reader.Text(), pending->Hex);
                    if (pending->Result == ValueData::Kind::Continued) continue;
                    if (pending->Result == ValueData::Kind::Set) {
                        if (const auto hex = HexValue(pending->Data.Type, pending->Hex, Format.Unicode))
                            value = hex;
                    }
                }
                pending.reset();
                // A line that does not go on with the data leaves the value malformed, and is read as itself.
                if (continuation || StartsHexData(lead)) continue;
            }
            if (lead == u'[') {
                if (reader.Offset() > last) break;
                const QString line = reader.Text();
                inKey = !reader.Overlong() && ParseSection(line, Hive, header) && !header.Deletion &&
                        Relate(header.Parts, Path) == Relation::Same;
                continue;
            }
            if (!inKey || reader.Overlong() || (lead != u'"' && lead != u'@')) continue;

            const QString line = reader.Text();
            const qsizetype data = ReadValueName(line, valueName);
            if (data < 0 || valueName.compare(Name, Qt::CaseInsensitive) != 0) continue;
            ValueData parsed = ParseValueData(QStringView(line).sliced(data), Format.Unicode);
            switch (parsed.Result) {
            case ValueData::Kind::Set:
                value = std::move(parsed.Data);
                break;
            case ValueData::Kind::Delete:
                value.reset();
                break;
            case ValueData::Kind::Continued:
                pending = std::move(parsed);
                break;
            case ValueData::Kind::Malformed:
                break;
            }
        }
        // Data that a backslash continues past the end of the stretch, which ends at a section line or
        // at the end of the file, is cut short: malformed.
        pending.reset();
    }

    const std::optional<Value>& Result() const { return value; }

private:
    const RegFileFormat& Format;
    const HiveKind Hive;
    const QStringList& Path;
    const QString& Name;
    SectionHeader header;
    bool inKey = false;
    std::optional<Value> value;
    std::optional<ValueData> pending; // the value looked for, while its hex data goes on
    QString valueName;
};

} // namespace

RegFileFormat ReadRegFileFormat(int fd) {
    RegFileFormat format;
    unsigned char head[5] = {};
    ssize_t size = 0;
    do
        size = ::pread(fd, head, sizeof head, 0);
    while (size < 0 && errno == EINTR);
    if (size < 2) return format;

    // The byte-order mark is skipped whatever it claims; the header's own bytes tell UTF-16LE (every
    // other byte zero) from 8-bit text, so that a file whose mark is missing or wrong still reads.
    if (size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        format.Body = 3;
    else if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))
        format.Body = 2;
    if (size < format.Body + 2) return format;
    format.Utf16 = head[format.Body] != 0 && head[format.Body + 1] == 0;

    LineReader reader(fd, format.Utf16, format.Body);
    if (!reader.Next() || reader.Overlong()) return format;
    const QString header = reader.Text().trimmed();
    if (header == u"Windows Registry Editor Version 5.00")
        format.Unicode = true;
    else if (header != u"REGEDIT4")
        return format;
    format.Valid = true;
    format.Body = reader.NextOffset();
    return format;
}

std::optional<SectionIndex> SectionIndex::Build(int fd, const RegFileFormat& format, HiveKind hive) {
    SectionIndex index;
    if (!format.Valid) return index;
    // Room for as many sections as an export of that size holds, so that the index is not moved as it
    // grows: one in a few hundred bytes.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        const std::size_t lines =
            std::min(std::size_t(status.st_size) / 256, MaxIndexBytes / sizeof(Line) / 2);
        index.Lines_.reserve(lines);
        index.PartHashes.reserve(lines * 2);
    }
    LineReader reader(fd, format.Utf16, format.Body, -1, IndexBufferSize);
    SectionLines sections;
    std::vector<std::uint32_t> hashes;
    std::size_t lastHashes = 0, lastDepth = 0; // where the last section's hashes are kept
    // Only section lines matter here: a line starting with '[' is always one, since no value or
    // continuation line can start so. Any such line ends the section before it, whether it starts one
    // or not.
    while (reader.NextSection()) {
        Line line;
        line.Offset = reader.Offset();
        bool deletion = false;
        if (!reader.Overlong() && sections.Parse(reader.Text(sections.Storage()), hive, deletion, hashes)) {
            line.Type = deletion ? Line::Kind::Deletion : Line::Kind::Section;
            line.Depth = std::uint16_t(hashes.size());
            // A subkey right after its parent extends the parent's hashes where they are kept.
            bool extends = lastHashes + lastDepth == index.PartHashes.size() && hashes.size() >= lastDepth;
            for (std::size_t i = 0; extends && i < lastDepth; ++i)
                extends = index.PartHashes[lastHashes + i] == hashes[i];
            if (!extends) lastHashes = index.PartHashes.size();
            for (std::size_t kept = index.PartHashes.size() - lastHashes; kept < hashes.size(); ++kept)
                index.PartHashes.push_back(hashes[kept]);
            line.Hashes = std::uint32_t(lastHashes);
            lastDepth = hashes.size();
        }
        index.Lines_.push_back(line);
        if ((index.Lines_.size() * sizeof(Line) + index.PartHashes.size() * sizeof(std::uint32_t)) >
            MaxIndexBytes)
            return std::nullopt;
    }
    return index;
}

std::uint32_t SectionIndex::HashAt(const Line& line, std::size_t depth) const {
    return depth == 0 ? PathHasher::Root() : PartHashes[line.Hashes + depth - 1];
}

std::int64_t SectionIndex::EndOf(std::size_t line) const {
    return line + 1 < Lines_.size() ? Lines_[line + 1].Offset : -1;
}

namespace {

// The hashes SectionIndex keeps of a path: element i for its first i parts.
std::vector<std::uint32_t> PathHashes(const QStringList& path) {
    std::vector<std::uint32_t> hashes{PathHasher::Root()};
    PathHasher hasher;
    for (const QString& part : path)
        hashes.push_back(hasher.Add(part));
    return hashes;
}

// The keys' locations from the index: for each, the sections after the last deletion of the key or
// of a key above it. Lines are read again only where the hashes agree, from the last line backwards,
// and only as far as the answer needs: every deletion that may be the key's, each of its sections,
// and one section below it.
std::vector<KeyLocation> LocateInIndex(int fd, const RegFileFormat& format, HiveKind hive,
                                       const SectionIndex& index, const std::vector<QStringList>& paths) {
    using Kind = SectionIndex::Line::Kind;
    struct Search {
        std::vector<std::uint32_t> Hashes;
        std::size_t Depth;
        bool Done = false; // a deletion of the key or above it is found
    };
    std::vector<Search> searches;
    for (const QStringList& path : paths)
        searches.push_back({PathHashes(path), std::size_t(path.size())});
    std::vector<KeyLocation> locations(paths.size());
    const auto& lines = index.Lines();
    std::size_t open = paths.size();
    for (std::size_t i = lines.size(); i-- > 0 && open > 0;) {
        const SectionIndex::Line& line = lines[i];
        if (line.Type == Kind::Other) continue;
        for (std::size_t k = 0; k < searches.size(); ++k) {
            Search& search = searches[k];
            KeyLocation& location = locations[k];
            if (search.Done) continue;
            const std::size_t depth = search.Depth;
            if (line.Type == Kind::Deletion) {
                if (line.Depth <= depth && index.HashAt(line, line.Depth) == search.Hashes[line.Depth] &&
                    RelationAt(fd, format, hive, line.Offset, paths[k]) != Relation::Unrelated) {
                    search.Done = true; // deleting the key or a parent drops all that came before
                    --open;
                }
                continue;
            }
            if (line.Depth < depth || index.HashAt(line, depth) != search.Hashes[depth]) continue;
            if (line.Depth == depth) {
                if (RelationAt(fd, format, hive, line.Offset, paths[k]) != Relation::Same) continue;
                location.Exists = true;
                location.First = line.Offset;
                if (location.Last < 0) location.Last = line.Offset;
            } else if (!location.Exists &&
                       RelationAt(fd, format, hive, line.Offset, paths[k]) == Relation::Below) {
                location.Exists = true; // creating a key creates its parents
            }
        }
    }
    return locations;
}

} // namespace

std::vector<KeyLocation> LocateKeys(int fd, const RegFileFormat& format, HiveKind hive,
                                    const std::vector<QStringList>& paths, const SectionIndex* index) {
    std::vector<KeyLocation> locations(paths.size());
    if (!format.Valid || paths.empty()) return locations;
    if (index) return LocateInIndex(fd, format, hive, *index, paths);
    LineReader reader(fd, format.Utf16, format.Body);
    SectionHeader header;
    // Only section lines matter here: a line starting with '[' is always one, since no value or
    // continuation line can start so.
    while (reader.Next()) {
        if (reader.Lead() != u'[' || reader.Overlong()) continue;
        const QString line = reader.Text();
        if (!ParseSection(line, hive, header)) continue;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            KeyLocation& location = locations[i];
            const Relation relation = Relate(header.Parts, paths[i]);
            if (header.Deletion) {
                // Deleting the key or a parent drops all that came before, sections and values alike.
                if (relation == Relation::Same || relation == Relation::Above) location = {};
            } else if (relation == Relation::Same) {
                location.Exists = true;
                if (location.First < 0) location.First = reader.Offset();
                location.Last = reader.Offset();
            } else if (relation == Relation::Below) {
                location.Exists = true; // creating a key creates its parents
            }
        }
    }
    return locations;
}

std::optional<Value> ReadKeyValue(int fd, const RegFileFormat& format, HiveKind hive, const QStringList& path,
                                  const KeyLocation& location, const QString& name,
                                  const SectionIndex* index) {
    if (!format.Valid || location.First < 0) return std::nullopt;
    ValueSearch search(format, hive, path, name);
    if (!index) {
        LineReader reader(fd, format.Utf16, location.First);
        search.Read(reader, location.Last);
        return search.Result();
    }
    // Each section that may be the key's, on its own: the search reads its line again to tell.
    const auto& lines = index->Lines();
    const std::size_t depth = std::size_t(path.size());
    const std::uint32_t hash = PathHashes(path)[depth];
    auto line =
        std::lower_bound(lines.begin(), lines.end(), location.First,
                         [](const SectionIndex::Line& l, std::int64_t offset) { return l.Offset < offset; });
    for (; line != lines.end() && line->Offset <= location.Last; ++line) {
        if (line->Type != SectionIndex::Line::Kind::Section || line->Depth != depth ||
            index->HashAt(*line, depth) != hash)
            continue;
        const std::int64_t end = index->EndOf(std::size_t(line - lines.begin()));
        const std::int64_t size = end < 0 ? std::int64_t(FirstBufferSize) : end - line->Offset;
        LineReader reader(fd, format.Utf16, line->Offset, end,
                          std::size_t(std::clamp<std::int64_t>(size, 256, FirstBufferSize)));
        search.Read(reader, line->Offset);
    }
    return search.Result();
}

} // namespace registry
