// Arbitrary bytes as an XLIFF file, read through Qt's XML stream reader (TranslationFileFuzz.h says
// what must hold).
#include "TranslationFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return orvane_fuzz::CheckTranslationFile(data, size, langdb::TranslationFormat::Xliff, ".xlf");
}
