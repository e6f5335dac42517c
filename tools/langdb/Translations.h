#pragma once

#include "langdb/DatabaseAccess.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace langdb {

// One language column leaves the project as a gettext PO or XLIFF 1.2 file, and its translations
// come back in. The mapping is fixed, since translation memories and review tools keep it:
// - the key travels as the message context: "FormName|ControlName|PropertyName" for a form text,
//   "MessageStrings|<StringID>" for a notice;
// - the source text is the ENGLISH_US text (NULL travels as empty), the translation the column's;
// - NULL is an untranslated entry (PO: msgstr "", XLIFF: no <target>); an empty text is an empty
//   translation marked EmptyTranslationMark (PO: a translator comment line; XLIFF: an empty <target
//   state="translated"> and a note);
// - the reference is "FormName/ControlName/PropertyName" or "MessageStrings:<StringID>", so that a
//   tool that drops the context (translate-toolkit's converters do) still brings the key back.

inline constexpr std::string_view EmptyTranslationMark = "orvane-empty-translation";

// Each entry of an exported file carries the fingerprint of the column's text it was exported with
// (CellFingerprint), after this mark: "orvane-base: 3f9a0c2b71d4e856". Import compares it with the
// text the sources hold by then, to tell a translator's change from a change made since the export.
inline constexpr std::string_view BaseMark = "orvane-base";

// XLIFF carries each unit's key once more in that note, after this mark ("orvane-key:
// MessageStrings|207"): translate-toolkit's xliff2po keeps notes, but neither the unit's id nor its
// context, and import finds the key there.
inline constexpr std::string_view KeyMark = "orvane-key";

// A short fingerprint of a language cell: NULL and every text give different values.
std::string CellFingerprint(const std::optional<std::string>& text);

// One text as it travels.
struct TranslationUnit {
    std::string context;
    std::string source;
    std::optional<std::string> target; // nullopt: NULL
    std::string reference;
    std::string comment; // for translators: class and design-time text, from a keys file
    std::string base;    // CellFingerprint(target) when exported; empty in a template
    // The English the translation was made from, when the English has changed since: the entry
    // goes out for review (PO: fuzzy with the previous msgid; XLIFF: needs-review-translation).
    std::optional<std::string> previousSource;
};

struct TranslationCatalogue {
    std::string column;
    std::string language; // gettext's form ("fr", "zh_CN"); empty for a template
    bool isTemplate = false;
    std::vector<TranslationUnit> units;
    std::vector<std::string> warnings; // rows that did not go out, one message each
};

enum class TranslationFormat { Po, Xliff };

// .po and .pot are PO, .xlf and .xliff XLIFF; nullopt for anything else.
std::optional<TranslationFormat> FormatForPath(const std::filesystem::path& path);

// The language tag of a language column: the documented map (FRENCH -> fr, CHINESE_SIMPLIFIED ->
// zh_CN, ...), or the column name itself when it already is a tag ("de", "pt_BR").
std::optional<std::string> LanguageTagFor(std::string_view column);

// Whether a file's language tag names the column's language: the same tag, ignoring letter case and
// '-' against '_', or the file's tag narrowing a tag without region ("fr_CA" for "fr").
bool SameLanguage(std::string_view fileTag, std::string_view columnTag);

// gettext's "zh_CN" and "sr@latin" as XLIFF's BCP 47 "zh-CN" and "sr-Latn", and back.
std::string Bcp47Tag(std::string_view gettextTag);
std::string GettextTag(std::string_view bcp47Tag);

struct ExportOptions {
    std::optional<std::string> language; // instead of LanguageTagFor(column)
    bool isTemplate = false;
    std::optional<std::filesystem::path> keys;
    DatabaseOptions database;
};

// The texts of column from a language database file or a folder of CSV sources: MessageStrings
// then FormStrings, in table order. Rows the program never reads (a key repeating an earlier one)
// and rows a translation file cannot carry stay out, with a warning. Throws SourceError or
// ado::DatabaseError.
TranslationCatalogue CollectTranslations(const std::filesystem::path& source, std::string_view column,
                                         const ExportOptions& options = {});

// What export did with a translation file that was already at its output.
struct ExportMerge {
    bool merged = false;      // the file was updated, not written afresh
    std::size_t kept = 0;     // translations and drafts of the file that the sources do not have, kept
    std::size_t obsolete = 0; // entries whose key the sources no longer have, kept as obsolete
    // PO only: entries whose English text is empty, left out. gettext keeps the empty msgid for the
    // header, and tools that go by the msgid alone (lconvert) take each such entry for a header.
    std::size_t emptySourceLeftOut = 0;
    std::vector<std::string> conflicts; // "FILE:LINE: conflict: ..." for texts changed on both sides
};

// Writes the catalogue under a temporary name beside output and renames it into place. A PO or
// XLIFF file of the same language already at output is updated as msgmerge -U updates a PO file,
// unless replace is set: its header, translator comments and notes stay; a translation or draft
// that the translator made and the sources do not have yet stays (a text that changed on both
// sides since the export stays as the file has it, and is listed as a conflict); entries whose key
// is gone become obsolete (PO) or are kept apart in a group that is not translated (XLIFF). A
// template is always written afresh. Throws SourceError for a file there that cannot be updated.
ExportMerge WriteTranslations(const TranslationCatalogue& catalogue, const std::filesystem::path& output,
                              TranslationFormat format, bool replace = false);

// An entry as a translation file brings it back.
struct ReadUnit {
    enum class State {
        Translated, // target is the text, std::nullopt when untranslated
        NotFinal,   // fuzzy, or an XLIFF state other than final or translated
        Obsolete,   // PO's #~ entries
    };
    std::string context; // empty when the file carries none
    std::vector<std::string> references;
    std::string source;
    std::optional<std::string> target;
    State state = State::Translated;
    std::string stateName; // "fuzzy", "needs-review-translation", ...
    std::size_t line = 0;
    std::optional<std::string> base;           // the BaseMark fingerprint, when the file kept it
    std::string keyNote;                       // the KeyMark line's key, when the file kept one
    std::optional<std::string> draft;          // a not-final entry's text, when it has one
    std::optional<std::string> previousSource; // PO's #| msgid, XLIFF's <alt-trans> source
};

struct TranslationFile {
    std::string path;
    std::string language; // as the file names it (gettext's form); empty when it names none
    std::size_t languageLine = 0;
    std::vector<ReadUnit> units;
};

// Reads a PO or XLIFF file. Throws SourceError naming the file and line of the first problem.
TranslationFile ReadTranslations(const std::filesystem::path& input, TranslationFormat format);

struct SkippedUnit {
    enum class Why { NotFinal, Obsolete, UnknownKey, SourceChanged };
    Why why = Why::UnknownKey;
    std::string key;
    std::string detail; // the state, or the English text the file was made for
    std::size_t line = 0;
};

// A translated cell that the file would change although it changed in the sources after the file
// was exported (or the file does not say what it was exported from): kept, unless asked otherwise.
struct ImportConflict {
    std::string key;
    std::size_t line = 0;
    std::string sources;             // the cell's text
    std::optional<std::string> file; // the file's text; nullopt for an untranslated entry
    bool fileKnowsItsBase = true;    // false when the entry carries no BaseMark
};

struct ImportRules {
    // An untranslated entry clears a translated cell; otherwise it leaves it as it is.
    bool clearUntranslated = false;
    // The file's text replaces a cell that changed since the export.
    bool theirs = false;
};

struct ImportResult {
    std::size_t changed = 0;      // texts written
    std::size_t untranslated = 0; // of those, set to NULL
    std::size_t unchanged = 0;
    std::size_t keptTranslated = 0; // untranslated entries that left a translated cell as it was
    std::size_t reviewed = 0;       // unchanged translations confirmed for a changed English
    std::vector<SkippedUnit> skipped;
    std::vector<ImportConflict> conflicts; // kept as the sources have them
    std::vector<std::string> written;      // file names
};

// Writes the translations of file into column of MessageStrings.csv and FormStrings.csv in folder,
// and records in TranslationOrigins.csv which English each translation written was made from.
// Only the fields whose value changes are rewritten; every other byte stays. Not-final, obsolete and
// unknown entries and entries whose English text differs from the row's are not imported and are
// listed. A translated cell is never cleared by an untranslated entry, nor replaced when it changed
// after the export, unless rules say so. Throws SourceError, and writes nothing, for a file for
// another language, a context given twice, or a column the sources lack.
ImportResult ImportTranslations(const std::filesystem::path& folder, std::string_view column,
                                const TranslationFile& file,
                                const std::optional<std::string>& language = std::nullopt,
                                const ImportRules& rules = {});

// Translations made from an English text that has changed since, per the folder's
// TranslationOrigins.csv.
struct OutdatedTranslation {
    std::string column; // as the sources name it
    std::string key;    // as a context
    std::string where;  // "file:line" of the row
    std::optional<std::string> previousEnglish;
    std::optional<std::string> english;
};
std::vector<OutdatedTranslation> FindOutdatedTranslations(const std::filesystem::path& folder);

} // namespace langdb
