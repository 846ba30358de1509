// The XDG user-dirs file is read from the user's settings folder, where anything may stand.
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* name : { "DOCUMENTS", "MUSIC" }) {
        const std::string dir = ParseUserDirs(text, name, "/home/u");
        if (!dir.empty() && dir[0] != '/') __builtin_trap(); // only absolute folders come out
    }
    return 0;
}
