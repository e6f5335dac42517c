#pragma once

#include <cstdint>

namespace settings {

// Names and numbers that the program, the language database, its writer and the tools must agree
// on. Plain constants, so that code without Qt (the file writer) shares them too.

// The language database's password; its writer stores it, the program opens the file with it.
inline constexpr char16_t DatabasePassword[] = u"wxqv_5831";

// The providers that read Access files: Jet 4.0 reads .mdb files, ACE 12.0 also .accdb files.
inline constexpr char JetProviderName[] = "Microsoft.Jet.OLEDB.4.0";
inline constexpr char AceProviderName[] = "Microsoft.ACE.OLEDB.12.0";

// English is language number 3, and its texts are in this column of every table of texts.
inline constexpr std::int32_t EnglishLanguageIndex = 3;
inline constexpr char EnglishColumn[] = "ENGLISH_US";

// The font the windows are designed in: a new font's, the main window's, and the one translated
// windows are given while no language asks for another.
inline constexpr char DesignFontName[] = "MS Sans Serif";
inline constexpr std::int32_t DesignFontSize = 8;

} // namespace settings
