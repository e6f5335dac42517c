// Arbitrary bytes as a gettext PO file, read through libgettextpo (TranslationFileFuzz.h says what
// must hold).
#include "TranslationFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return orvane_fuzz::CheckTranslationFile(data, size, langdb::TranslationFormat::Po, ".po");
}
