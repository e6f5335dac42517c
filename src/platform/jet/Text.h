#pragma once

// Text as Access files hold it, in both directions, and the UTF-8 the tools read and write.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// Strict UTF-8 to UTF-16: overlong forms, surrogate code points and truncated sequences are errors.
// On error returns nullopt and, when asked, the byte offset of the first bad byte.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, std::size_t* errorOffset = nullptr);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD: only display and messages use this.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Jet 4 stores text as UTF-16LE, or "compressed": bytes FF FE, then runs of one-byte characters
// (high byte zero) and two-byte characters, each switch marked by a zero byte. A compressed text
// cannot hold a character whose low byte is zero, since that byte reads as a switch.

// The bytes that store text: compressed when allowed and shorter. Readers take any value starting
// with FF FE as compressed, so plain text that starts with U+FEFF must be written compressed; when
// it cannot be (it also holds a character U+xx00), it cannot be stored at all: nullopt.
std::optional<std::vector<std::uint8_t>> EncodeText(std::u16string_view text, bool allowCompression);

// The text stored in size bytes: Jet 3 holds code page 1252, Jet 4 either form above.
QString DecodeText(const char* data, std::size_t size, bool jet3);

} // namespace jet
