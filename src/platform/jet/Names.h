#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jet {

// Access's rules for the names of tables and columns, kept here once for every writer and every
// check of names: a name has 1 to 64 UTF-16 code units, does not start with a space, and holds no
// control character, none of . ! ` [ ] and no U+FEFF (which readers take for the start of
// compressed text). Two names are the same name when they are equal after Unicode case folding, as
// Access and the readers look names up ("CAFÉ" is "café", and "Straße" is not "STRASSE").

inline constexpr std::size_t MaxNameLength = 64;

// Why name is not a name Access accepts ("starts with a space", ...); nullopt when it is one.
std::optional<std::string> NameProblem(std::u16string_view name);

bool SameName(std::u16string_view a, std::u16string_view b);
bool SameName(std::string_view utf8a, std::string_view utf8b);

} // namespace jet
