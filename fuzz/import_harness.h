// What every import's fuzz target does: the input copied to a buffer of its own size (so that a read past
// it is caught), the import run over the default preferences, and a document it gives written by the
// document format and read back with as many bars.
#pragma once

#include "editing/settings.h"
#include "score/document.h"

#include <cstring>
#include <memory>
#include <vector>

template <typename Import> int FuzzImport(const uint8_t* data, size_t size, Import import)
{
    static const bool ready = [] {
        SetDefaultPrefs();
        return true;
    }();
    (void)ready;
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    const auto result = import(file.get(), size);
    if (!result.read) return 0;
    const std::vector<uint8_t> bytes = SerializeDrx(result.document);
    Document back;
    if (!ParseDrx(bytes.data(), bytes.size(), back, nullptr)) __builtin_trap();
    if (back.score.bars.size() != result.document.score.bars.size()) __builtin_trap();
    return 0;
}
