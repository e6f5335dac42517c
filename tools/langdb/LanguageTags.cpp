// Language tags: the usual column names, gettext's tags and BCP 47's, and which paths name which format.
#include "langdb/Translations.h"
#include "langdb/TranslationSources.h"

#include "langdb/Csv.h"
#include "langdb/Json.h"
#include "langdb/Keys.h"
#include "langdb/SourceFile.h"
#include "langdb/TranslationFormats.h"
#include "langdb/TranslationKeys.h"
#include "langdb/TranslationOrigins.h"
#include "platform/ado/DatabaseError.h"
#include "base/SourceDate.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace langdb {

namespace fs = std::filesystem;
using namespace translation;

namespace {

// Each byte goes through unsigned char first, because std::tolower takes only values representable
// as unsigned char or EOF, and a negative char would be out of range.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Language columns by their usual names, and the tags of their languages as gettext writes them.
const std::map<std::string, std::string, std::less<>>& KnownColumns() {
    // Built once, on the first call. The keys are upper case, so callers look names up in upper
    // case. std::less<> lets find take a string_view.
    static const std::map<std::string, std::string, std::less<>> columns = {
        {"ARABIC", "ar"},
        {"CHINESE_SIMPLIFIED", "zh_CN"},
        {"CHINESE_TRADITIONAL", "zh_TW"},
        {"CZECH", "cs"},
        {"DANISH", "da"},
        {"DUTCH", "nl"},
        {"ENGLISH", "en"},
        {"ENGLISH_US", "en_US"},
        {"FINNISH", "fi"},
        {"FRENCH", "fr"},
        {"GERMAN", "de"},
        {"GREEK", "el"},
        {"HEBREW", "he"},
        {"HUNGARIAN", "hu"},
        {"ITALIAN", "it"},
        {"JAPANESE", "ja"},
        {"KOREAN", "ko"},
        {"LATVIAN", "lv"},
        {"NORWEGIAN", "nb"},
        {"POLISH", "pl"},
        {"PORTUGUESE", "pt"},
        {"PORTUGUESE_BRAZILIAN", "pt_BR"},
        {"RUSSIAN", "ru"},
        {"SERBIAN_LATIN", "sr@latin"},
        {"SPANISH", "es"},
        {"SWEDISH", "sv"},
        {"TURKISH", "tr"},
    };
    return columns;
}

// "fr", "pt_BR", "sr@latin": two or three lower-case letters, an optional region, an optional modifier.
bool LooksLikeTag(std::string_view s) {
    // Trace for "pt_BR": two lower-case letters leave i at 2, the '_' and the region "BR" bring i
    // to 5, which is the size, so the result is true. "English" fails at once because 'E' is not
    // lower case. "fr_" fails because the region is empty. Regions may hold digits, as in
    // "es_419".
    std::size_t i = 0;
    while (i < s.size() && std::islower(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < 2 || i > 3) return false;
    if (i < s.size() && s[i] == '_') {
        const std::size_t start = ++i;
        while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start) return false;
    }
    if (i < s.size() && s[i] == '@') {
        const std::size_t start = ++i;
        while (i < s.size() && std::islower(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

std::string NormalTag(std::string_view tag) {
    // GettextTag runs before lower-casing because it looks for "-Latn" and "-Cyrl" as written. So
    // "sr-Latn" becomes "sr@latin", and both "pt-BR" and "pt_BR" become "pt_br".
    std::string s = Lower(GettextTag(tag));
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

} // namespace

std::optional<TranslationFormat> FormatForPath(const fs::path& path) {
    // The extension is lower-cased first, so "FILE.PO" counts as PO. A path with no extension gets
    // nullopt.
    const std::string extension = Lower(path.extension().string());
    if (extension == ".po" || extension == ".pot") return TranslationFormat::Po;
    if (extension == ".xlf" || extension == ".xliff") return TranslationFormat::Xliff;
    return std::nullopt;
}

std::optional<std::string> LanguageTagFor(std::string_view column) {
    // A usual name is found whatever its case, so "German" gives "de". Any other column counts as
    // a tag only when it has a tag's shape.
    const auto it = KnownColumns().find(Upper(column));
    if (it != KnownColumns().end()) return it->second;
    if (LooksLikeTag(column)) return std::string(column);
    return std::nullopt;
}

bool SameLanguage(std::string_view fileTag, std::string_view columnTag) {
    const std::string file = NormalTag(fileTag);
    const std::string wanted = NormalTag(columnTag);
    if (file.empty() || wanted.empty()) return false;
    if (file == wanted) return true;
    // Only a tag with no region or modifier may match wider ones. Column "pt" matches file
    // "pt_BR", but column "pt_BR" does not match file "pt". The separator check keeps "pt" from
    // matching "ptx".
    const bool narrow = wanted.find_first_of("_@") == std::string::npos;
    return narrow && file.size() > wanted.size() && file.starts_with(wanted) &&
           (file[wanted.size()] == '_' || file[wanted.size()] == '@');
}

std::string Bcp47Tag(std::string_view gettextTag) {
    std::string tag(gettextTag);
    // Only the first '@' is split off. An empty modifier is dropped, so "sr@" gives "sr".
    if (const auto at = tag.find('@'); at != std::string::npos) {
        const std::string modifier = tag.substr(at + 1);
        tag.resize(at);
        if (modifier == "latin")
            tag += "-Latn";
        else if (modifier == "cyrillic")
            tag += "-Cyrl";
        else if (!modifier.empty())
            tag += "-" + modifier;
    }
    // "sr@latin" becomes "sr-Latn" here, and "pt_BR" becomes "pt-BR".
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

std::string GettextTag(std::string_view bcp47Tag) {
    std::string tag(bcp47Tag);
    for (const auto& [script, modifier] : {std::pair{"-Latn", "@latin"}, std::pair{"-Cyrl", "@cyrillic"}})
        if (const auto at = tag.find(script); at != std::string::npos && at + 5 == tag.size())
            tag = tag.substr(0, at) + modifier;
    std::replace(tag.begin(), tag.end(), '-', '_');
    return tag;
}

} // namespace langdb
