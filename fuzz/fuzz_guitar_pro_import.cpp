// The whole Guitar Pro import takes files from anywhere: any bytes give a refusal or a document that the
// document format writes and reads back.
#include "fuzz/import_harness.h"
#include "import/guitar_pro_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImport(data, size, [](const uint8_t* d, size_t n) { return ImportGuitarProData(d, n); });
}
