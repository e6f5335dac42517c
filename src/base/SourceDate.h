#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>

// SOURCE_DATE_EPOCH: the seconds since 1970-01-01 UTC that files made from the same inputs carry
// instead of the current time, so that they come out byte for byte the same. nullopt when it is
// unset or not a whole number of seconds from 0 up.
inline std::optional<std::int64_t> SourceDateEpoch() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch || !*epoch) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end != '\0' || errno != 0 || seconds < 0) return std::nullopt;
    return seconds;
}
