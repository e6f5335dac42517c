#include "frame/CommandLine.h"

#include "base/IntegerText.h"
#include "settings/Settings.h"

#include <array>
#include <cstdint>

using namespace settings;

namespace frame {

namespace {

// Characters 0 to 32 are removed from both ends, as the platform's Trim does.
QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

struct LanguageCode {
    const char16_t* Upper;
    const char16_t* Lower;
    std::int32_t Number;
};

// Upper and lower forms are spelled out: a case-insensitive compare would also take mixed case.
constexpr std::array<LanguageCode, 16> LanguageCodes{{
    {u"CHS", u"chs", 1},
    {u"CHT", u"cht", 2},
    {u"ENG", u"eng", 3},
    {u"FRE", u"fre", 4},
    {u"GRE", u"gre", 5},
    {u"HEB", u"heb", 6},
    {u"HUN", u"hun", 7},
    {u"ITA", u"ita", 8},
    {u"NOB", u"nob", 9},
    {u"RUS", u"rus", 10},
    {u"SPA", u"spa", 11},
    {u"TUR", u"tur", 12},
    {u"POR", u"por", 13},
    {u"POL", u"pol", 14},
    {u"SEL", u"sel", 15},
    {u"LAT", u"lat", 16},
}};

std::int32_t LanguageFromValue(const QString& switchValue) {
    QString value = TrimControls(switchValue);
    if (value.startsWith(u':')) value = TrimControls(value.mid(1)); // one colon only: /L::eng is no code
    std::int32_t number = 0;
    if (TryStrToInt(value, number)) return number;
    for (const auto& code : LanguageCodes) {
        if (value == QStringView(code.Upper) || value == QStringView(code.Lower)) return code.Number;
    }
    return EnglishLanguageIndex;
}

} // namespace

void ParseCommandLine(const QStringList& parameters) {
    for (const QString& parameter : parameters) {
        if (parameter.isEmpty()) continue; // the Windows splitter never yields an empty parameter
        if (parameter.size() < 2 || parameter[0] != u'/') return;
        const char16_t letter = parameter[1].unicode();
        if (letter == u'L' || letter == u'l') {
            LanguageSettings.LanguageIndex = LanguageFromValue(parameter.mid(2));
        } else if (letter != u'O' && letter != u'o' && letter != u'P' && letter != u'p') {
            return;
        }
        // /O and /P are accepted so that they do not end the reading; their values are not used.
    }
}

} // namespace frame
