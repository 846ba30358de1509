// Guitar Pro 6's compressed container (BCFZ) takes files from anywhere: any bytes give a refusal or a file
// system no larger than the limit, and unpacking takes time in proportion to the input.
#include "import/gpx_container.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]); // exactly its size: over-reads are caught
    if (size) std::memcpy(file.get(), data, size);
    constexpr size_t kLimit = 1u << 22;
    std::string fs;
    if (UnpackBcfz(file.get(), size, kLimit, fs) && fs.size() > kLimit) __builtin_trap();
    return 0;
}
