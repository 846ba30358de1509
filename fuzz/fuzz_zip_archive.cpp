// The zip reader (the .mxl and .gp containers) takes files from anywhere: any bytes give a refusal or entries
// whose names and contents read within the limit.
#include "import/zip_archive.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]); // exactly its size: over-reads are caught
    if (size) std::memcpy(file.get(), data, size);
    const ZipArchive archive(file.get(), size);
    if (!archive.open()) return 0;
    constexpr size_t kLimit = 1u << 20;
    for (long long i = 0; i < archive.Count() && i < 64; i++) {
        std::string out;
        if (archive.Find(archive.Name(i).c_str()) < 0) __builtin_trap();
        if (archive.Read(i, kLimit, out) && out.size() > kLimit) __builtin_trap();
    }
    return 0;
}
