// The whole MusicXML import takes files from anywhere (plain or compressed): any bytes give a refusal or a
// document that the document format writes and reads back.
#include "editing/settings.h"
#include "import/musicxml_import.h"
#include "score/document.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetDefaultPrefs();
        return true;
    }();
    (void)ready;
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    MusicXmlImportResult result = ImportMusicXmlData(file.get(), size);
    if (!result.read) return 0;
    const std::vector<uint8_t> bytes = SerializeDrx(result.document);
    Document back;
    if (!ParseDrx(bytes.data(), bytes.size(), back, nullptr)) __builtin_trap();
    if (back.score.bars.size() != result.document.score.bars.size()) __builtin_trap();
    return 0;
}
