// Arbitrary bytes as the record of what translations were made from (TranslationOrigins.csv). Bad
// input may only end in SourceError. A record that reads is written back whole, and that reads to
// the same bytes again; asking it about a key and recording a translation never fails.
#include "TranslationFileFuzz.h"
#include "langdb/TranslationOrigins.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using langdb::TranslationOrigins;
    static const orvane_fuzz::Workspace first, second;
    first.Put(std::string(TranslationOrigins::FileName), data, size);
    std::optional<TranslationOrigins> origins;
    try {
        origins.emplace(first.Path(""));
    } catch (const langdb::SourceError&) {
        return 0;
    }
    const std::string bytes = origins->Bytes();
    second.Put(std::string(TranslationOrigins::FileName), reinterpret_cast<const std::uint8_t*>(bytes.data()),
               bytes.size());
    try {
        orvane_fuzz::Require(TranslationOrigins(second.Path("")).Bytes() == bytes,
                             "written back, the record reads otherwise");
    } catch (const langdb::SourceError& e) {
        throw std::logic_error(std::string("the record written back does not read: ") + e.what());
    }
    const langdb::RowKey key{true, 207, {}, {}, {}};
    const std::optional<std::string> english = std::string("No match.");
    const std::optional<std::string> cell = std::string("Aucun.");
    (void)origins->OutdatedSource("FRENCH", key, english, cell);
    origins->Record("FRENCH", key, english, cell);
    orvane_fuzz::Require(!origins->OutdatedSource("FRENCH", key, english, cell),
                         "a translation just recorded is outdated");
    return 0;
}
