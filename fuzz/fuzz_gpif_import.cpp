// The score XML of Guitar Pro 6, 7 and 8 files, once out of its container: any text gives a refusal or a
// document that the document format writes and reads back.
#include "fuzz/import_harness.h"
#include "import/guitar_pro_import.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImport(data, size, [](const uint8_t* d, size_t n) {
        return ImportGuitarProScore(std::string(reinterpret_cast<const char*>(d), n));
    });
}
