// What the PO and XLIFF targets share: arbitrary bytes as a translation file. Bad input may only end
// in SourceError. What reads holds valid UTF-8 in every unit's context, source and target, and its
// units written back as an export writes them read again with the same texts.
#pragma once

#include "langdb/Csv.h"
#include "langdb/TranslationFormats.h"
#include "langdb/Translations.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvane_fuzz {

// Escaping fuzz inputs crash the fuzzer and fail the corpus replay with the reason.
inline void Require(bool condition, const char* what) {
    if (!condition) throw std::logic_error(what);
}

// Strict UTF-8, written apart from the reader's own check: no stray continuation bytes, overlong
// forms, surrogates, code points past U+10FFFF or cut sequences.
inline bool ValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        if (length == 0 || n - i < length) return false;
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A folder of its own for the process's files, removed at exit.
class Workspace {
public:
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::filesystem::path Put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::filesystem::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) throw std::runtime_error("cannot write the input file");
        return path;
    }
    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }

private:
    std::filesystem::path folder_;
};

inline int CheckTranslationFile(const std::uint8_t* data, std::size_t size, langdb::TranslationFormat format,
                                const std::string& extension) {
    static const Workspace workspace;
    const std::filesystem::path input = workspace.Put("input" + extension, data, size);
    langdb::TranslationFile file;
    try {
        file = langdb::ReadTranslations(input, format);
    } catch (const langdb::SourceError&) {
        return 0;
    }

    for (const langdb::ReadUnit& unit : file.units)
        Require(ValidUtf8(unit.context) && ValidUtf8(unit.source) &&
                    (!unit.target || ValidUtf8(*unit.target)),
                "a unit holds text that is not valid UTF-8");

    // Written back the way an export writes a column: the units an export could hold, each key
    // with its English text once.
    langdb::TranslationCatalogue catalogue;
    catalogue.column = "FRENCH";
    catalogue.language = "fr";
    std::set<std::pair<std::string, std::string>> seen;
    for (const langdb::ReadUnit& unit : file.units) {
        const std::string reference = unit.references.empty() ? std::string() : unit.references.front();
        if (unit.state == langdb::ReadUnit::State::Obsolete || unit.context.empty() ||
            !langdb::Portable(unit.context) || !langdb::Portable(unit.source) ||
            (unit.target && !langdb::Portable(*unit.target)) || !ValidUtf8(reference) ||
            !langdb::Portable(reference) || !seen.emplace(unit.context, unit.source).second ||
            (format == langdb::TranslationFormat::Po && unit.source.empty())) // PO leaves these out
            continue;
        catalogue.units.push_back({unit.context, unit.source, unit.target, reference, {}, {}, {}});
    }
    const std::filesystem::path output = workspace.Path("written" + extension);
    langdb::WriteTranslations(catalogue, output, format, /*replace=*/true);
    langdb::TranslationFile again;
    try {
        again = langdb::ReadTranslations(output, format);
    } catch (const langdb::SourceError& e) {
        throw std::logic_error(std::string("a written file does not read: ") + e.what());
    }
    Require(again.units.size() == catalogue.units.size(), "written back, the units are not as many");
    for (std::size_t i = 0; i < catalogue.units.size(); ++i) {
        const langdb::TranslationUnit& wrote = catalogue.units[i];
        const langdb::ReadUnit& read = again.units[i];
        Require(read.context == wrote.context, "written back, a context reads otherwise");
        Require(read.source == wrote.source, "written back, a source text reads otherwise");
        Require(read.target == wrote.target, "written back, a translation reads otherwise");
    }

    // The same texts exported onto the input, as onto a translator's file: the input may be refused,
    // and what is written reads back with every entry of the export in it.
    const std::filesystem::path updated = workspace.Put("updated" + extension, data, size);
    try {
        langdb::WriteTranslations(catalogue, updated, format);
    } catch (const langdb::SourceError&) {
        return 0;
    }
    try {
        again = langdb::ReadTranslations(updated, format);
    } catch (const langdb::SourceError& e) {
        throw std::logic_error(std::string("an updated file does not read: ") + e.what());
    }
    Require(again.units.size() >= catalogue.units.size(), "updated, entries of the export are missing");
    for (std::size_t i = 0; i < catalogue.units.size(); ++i)
        Require(again.units[i].context == catalogue.units[i].context &&
                    again.units[i].source == catalogue.units[i].source,
                "updated, an entry of the export reads otherwise");
    return 0;
}

} // namespace orvane_fuzz
