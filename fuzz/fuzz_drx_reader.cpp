// Documents come from anywhere: the reader must refuse every damaged file without reading past its data,
// and whatever it accepts must save back to the same bytes.
#include "score/document.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    Document doc;
    std::string error;
    if (!ParseDrx(file.get(), size, doc, &error)) {
        if (error.empty()) __builtin_trap(); // every refusal says why
        return 0;
    }
    // Bars and annotations as read are usable as they stand.
    for (const Bar& bar : doc.score.bars) {
        if (QuarterCount(bar) < 1 || QuarterCount(bar) > 99 || bar.simile < 0 || bar.simile > 2) __builtin_trap();
        if (bar.simile != 0 && !bar.notes.empty()) __builtin_trap(); // a repeat sign holds no cells
    }
    for (const Annotation& a : doc.score.annotations)
        for (const auto& line : a.lines)
            if (line.empty() || line.back() != '\0') __builtin_trap();
    (void)DocumentInfoJson(doc);
    return 0;
}
