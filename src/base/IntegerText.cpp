#include "base/IntegerText.h"

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(const QString& text, std::int32_t& value) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == size) return false; // no digits at all

    // Stops as soon as the bound is passed, so no length of digits can overflow the accumulator.
    const std::uint64_t limit =
        hex ? 0xFFFFFFFFu : (negative ? std::uint64_t{1} << 31 : std::uint64_t{0x7FFFFFFF});
    const int base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = HexDigit(text[i].unicode());
        if (digit < 0 || digit >= base) return false;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return false;
    }

    // Unsigned arithmetic wraps, giving the 32-bit pattern for hex and -2147483648 without overflow.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}
