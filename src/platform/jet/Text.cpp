/*
 * Converts text between UTF-8, UTF-16 and the byte forms that Jet files store. The two UTF
 * conversions are coded by hand. EncodeText builds either the compressed form or plain UTF-16LE,
 * and DecodeText reads either one back, or code page 1252 for Jet 3. The writer and the reader
 * share one rule: a compressed text starts in one-byte mode, and each zero byte flips the mode.
 */
#include "platform/jet/Text.h"

#include <QStringDecoder>

#include <algorithm>

namespace jet {
namespace {

QString DecodeCp1252(const char* data, std::size_t size) {
    // The decoder is built on the first call and reused. If windows-1252 is not available, Latin-1
    // is used instead, which differs from it only in bytes 0x80 to 0x9F.
    static QStringDecoder decoder("windows-1252");
    if (decoder.isValid()) return decoder.decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    return QString::fromLatin1(data, static_cast<qsizetype>(size));
}

} // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, std::size_t* errorOffset) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    // Every failure reports the offset of the lead byte of the bad sequence, not the offset of the
    // continuation byte that broke it.
    auto fail = [&](std::size_t at) -> std::optional<std::u16string> {
        if (errorOffset) *errorOffset = at;
        return std::nullopt;
    };
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // The lead byte's high bits give the length of the sequence, and min is the smallest code
        // point that length may carry. A stray continuation byte (10xxxxxx) or a byte of 0xF8 or
        // more falls to the else branch.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return fail(i);
        }
        // The sequence needs extra bytes after position i. For example, E2 82 at the very end
        // gives n - i = 2, which is not more than extra = 2, so it fails.
        if (n - i <= static_cast<std::size_t>(extra)) return fail(i);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return fail(i);
            cp = (cp << 6) | (cc & 0x3F);
        }
        // C0 80 decodes to 0, below min 0x80 (overlong). ED A0 80 decodes to the surrogate 0xD800.
        // F4 90 80 80 decodes to 0x110000. All three fail.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail(i);
        // U+1F600 becomes 0xF600 after the subtraction, which gives the high surrogate 0xD800 +
        // 0x3D = 0xD83D and the low surrogate 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Only a high surrogate followed by a low one forms a pair. A lone surrogate of either
        // kind becomes U+FFFD, which is written as EF BF BD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> EncodeText(std::u16string_view text, bool allowCompression) {
    // Any character whose low byte is zero, including U+0000, would read back as a mode switch, so
    // one such character rules out compression.
    const bool compressible =
        std::none_of(text.begin(), text.end(), [](char16_t c) { return (c & 0xFF) == 0; });
    // In UTF-16LE, U+FEFF is the bytes FF FE, the same as the compressed marker.
    const bool startsLikeCompressed = !text.empty() && text.front() == 0xFEFF;
    std::vector<std::uint8_t> out;
    if (compressible && (allowCompression || startsLikeCompressed)) {
        out.reserve(text.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        bool oneByte = true;
        for (char16_t c : text) {
            const bool fits = c < 0x100;
            // Example "aé€": a and é fit in one byte each, then € (0x20AC) needs a zero byte
            // followed by AC 20. The result is FF FE 61 E9 00 AC 20.
            if (fits != oneByte) {
                out.push_back(0);
                oneByte = fits;
            }
            out.push_back(static_cast<std::uint8_t>(c));
            if (!oneByte) out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        // The example above takes 7 bytes, not fewer than the 6 of plain UTF-16, so it is dropped.
        // "abc" takes 5 bytes and is kept.
        if (out.size() < text.size() * 2 || startsLikeCompressed) return out;
        out.clear();
    }
    // Here a leading U+FEFF means the text was not compressible, and the plain form would read
    // back as compressed.
    if (startsLikeCompressed) return std::nullopt;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

QString DecodeText(const char* data, std::size_t size, bool jet3) {
    if (jet3) return DecodeCp1252(data, size);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    QString out;
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        out.reserve(static_cast<qsizetype>(size));
        bool oneByte = true;
        for (std::size_t i = 2; i < size;) {
            // A zero byte only flips the mode and yields no character.
            if (b[i] == 0) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                out.append(QChar(b[i++]));
            } else if (i + 1 < size) {
                out.append(QChar(static_cast<char16_t>(b[i] | b[i + 1] << 8)));
                i += 2;
            } else {
                // A single byte left over in two-byte mode is dropped.
                break;
            }
        }
        return out;
    }
    // An odd trailing byte is ignored, since only size / 2 characters are read.
    out.resize(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out[static_cast<qsizetype>(i / 2)] = QChar(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    return out;
}

} // namespace jet
