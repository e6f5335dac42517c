#pragma once

#include <QString>
#include <QStringList>

namespace frame {

// Reads the parameters (without the program path) and sets LanguageSettings.LanguageIndex when a /L switch
// names a language. /L, /O and /P are read in either case; the first parameter that is none of them ends the
// reading. Empty parameters are skipped. Nothing is reported.
void ParseCommandLine(const QStringList& parameters);

} // namespace frame
