// Guitar Pro 6's file system (BCFS) takes files from anywhere: any bytes give no score or a score no larger
// than the limit, read from sectors inside the file system.
#include "import/gpx_container.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kLimit = 1u << 20;
    const std::string fs(reinterpret_cast<const char*>(data), size);
    std::string score;
    if (BcfsScore(fs, kLimit, score) && score.size() > kLimit) __builtin_trap();
    return 0;
}
