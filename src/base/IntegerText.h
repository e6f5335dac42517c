#pragma once

#include <QString>

#include <cstdint>

// Integer text as the platform reads it: optional leading spaces, sign, decimal or hex ($, x, X, 0x, 0X); 32-bit.
// Decimal must lie within the int32 range; hex must fit in 32 bits and is taken as a bit pattern
// ($FFFFFFFF is -1), a minus sign negating that pattern. Only ASCII digits count. On failure value
// is left as it was.
bool TryStrToInt(const QString& text, std::int32_t& value);
