#pragma once

// The layout of an Access file as both the reader and the writer see it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace jet {

inline constexpr std::size_t PageSize = 4096;     // Jet 4 and later
inline constexpr std::size_t Jet3PageSize = 2048; // Jet 3

// Page 0, the header. Everything from MaskedStart on is masked with RC4 under HeaderMaskKey, 126
// bytes of it in Jet 3 files, 128 in later ones.
inline constexpr std::size_t SignatureOffset = 4; // "Standard Jet DB" or "Standard ACE DB", NUL-ended
inline constexpr std::size_t VersionOffset = 0x14;
inline constexpr std::size_t MaskedStart = 0x18;
inline constexpr std::size_t MaskedLengthJet3 = 126;
inline constexpr std::size_t MaskedLengthJet4 = 128;
inline constexpr std::array<std::uint8_t, 4> HeaderMaskKey{0xC7, 0xDA, 0x39, 0x6B};
inline constexpr std::size_t CodePageOffset = 0x3C;
inline constexpr std::size_t PageKeyOffset = 0x3E;
inline constexpr std::size_t PasswordOffset = 0x42;
inline constexpr std::size_t SortOrderOffset = 0x6E;
inline constexpr std::size_t CreationDateOffset = 0x72; // Jet 4 and later
inline constexpr std::size_t Jet3PasswordBytes = 20;
inline constexpr std::size_t Jet4PasswordBytes = 40;

// The byte at VersionOffset.
enum class FormatVersion : std::uint8_t { Jet3 = 0, Jet4 = 1 }; // 2 and up: ACE (.accdb)

// Fixed pages: page 0 is the header, page 1 the global usage map, page 2 the catalog's definition.
inline constexpr std::uint32_t GlobalUsageMapPage = 1;
inline constexpr std::uint32_t CatalogPage = 2;

// Catalog flags of a system object.
inline constexpr std::uint32_t SystemObjectFlags = 0x80000002;

// Jet 4 data pages (rows) and long-value pages: a 14-byte header ending in the row count, then a
// table of 2-byte row offsets growing down the page while rows are stored from the end of the page
// up. The top bits of an offset are flags (deleted, lookup).
inline constexpr std::size_t RowCountOffset = 12;
inline constexpr std::size_t DataPageHeaderSize = RowCountOffset + 2;
inline constexpr std::uint16_t RowOffsetMask = 0x1FFF;

// A row pointer names a page in its upper 24 bits and a row on it in the low 8.
constexpr std::uint32_t RowPointer(std::uint32_t page, std::uint32_t row) {
    return page << 8 | row;
}
constexpr std::uint32_t PointerPage(std::uint32_t pointer) {
    return pointer >> 8;
}
constexpr std::uint32_t PointerRow(std::uint32_t pointer) {
    return pointer & 0xFF;
}

// The field a memo or OLE value has in its row: length and flags, a row pointer, four unused
// bytes; inline values follow it in the row.
inline constexpr std::size_t LongValueFieldSize = 12;
inline constexpr std::uint32_t LongValueInline = 0x80000000;     // the value follows the field
inline constexpr std::uint32_t LongValueSinglePage = 0x40000000; // the value is one long-value row
inline constexpr std::uint32_t LongValueLengthMask = 0x3FFFFFFF; // neither: a chain of rows

// Column types, numbered as Jet numbers them in table definitions.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01, // the value is the null bit
    Byte = 0x02,
    Integer = 0x03,     // 16-bit
    LongInteger = 0x04, // 32-bit
    Currency = 0x05,    // 64-bit, ten-thousandths
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08, // days since 1899-12-30, as a double
    Binary = 0x09,
    Text = 0x0A,       // up to 255 UTF-16 code units
    LongBinary = 0x0B, // "OLE object": any number of bytes
    LongText = 0x0C,   // "memo": any number of UTF-16 code units
    Guid = 0x0F,
    Numeric = 0x10,
};

constexpr bool IsTextType(ColumnType t) {
    return t == ColumnType::Text || t == ColumnType::LongText;
}
constexpr bool IsIntegerType(ColumnType t) {
    return t == ColumnType::Byte || t == ColumnType::Integer || t == ColumnType::LongInteger ||
           t == ColumnType::Boolean;
}
constexpr bool IsNumberType(ColumnType t) {
    return IsIntegerType(t) || t == ColumnType::Currency || t == ColumnType::Single ||
           t == ColumnType::Double || t == ColumnType::DateTime || t == ColumnType::Numeric;
}
// Memo and OLE values: kept in the row or on long-value pages behind a LongValueFieldSize field.
constexpr bool IsLongValueType(ColumnType t) {
    return t == ColumnType::LongText || t == ColumnType::LongBinary;
}

} // namespace jet
