#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace langdb {

// The texts are UTF-8, as the sources hold them; placeholders are found in texts of a database too.

// Percent a pseudo text grows by for an English text of that many visible characters.
unsigned DefaultExpansion(std::size_t visible);

// english as a pseudo-translation: "[" + accented letters + "·" padding + "]". Accelerators (&x,
// &&), line breaks and placeholders (%s, %d, %1, %0:s, %%, {0}, {name}) are kept as they are.
// The empty text stays empty. expandPercent replaces DefaultExpansion.
std::string PseudoText(std::string_view english, std::optional<unsigned> expandPercent = std::nullopt);

// Whether the whole text is an address: "scheme://...", "mailto:..." or "www....", without spaces.
bool IsAddress(std::string_view text);

// Whether text is shaped as PseudoText writes: wrapped in '[' and ']', holding no letter that
// PseudoText accents outside its accelerators and placeholders, and at least one accented letter of
// its table or its '·' padding. True also for the pseudo text of an English text that has changed
// since.
bool IsPseudoText(std::string_view text);

// The placeholders of a text as PseudoText keeps them (%s, %5.2f, %0:s, %1, {0}, {name}), in
// order; "%%" is a shown '%', not a placeholder.
std::vector<QString> Placeholders(const QString& text);

} // namespace langdb
