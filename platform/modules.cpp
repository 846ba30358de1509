// Opening a module: from the first folder that has it, checked against this build's ABI.
#include "platform/modules.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace {

// The folders a module may be in: $LUDRA_MODULE_DIR alone when it is set, else beside the program and in
// ../lib/ludra from it.
std::vector<std::string> ModuleFolders()
{
    if (const char* dir = std::getenv("LUDRA_MODULE_DIR")) return { dir };
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string folder(exe, static_cast<size_t>(n));
    folder.resize(folder.find_last_of('/'));
    return { folder, folder + "/../lib/ludra" };
}

} // namespace

const void* OpenModule(const ModuleInfo& info, int abi, std::string* why)
{
    std::string tried;
    for (const std::string& folder : ModuleFolders()) {
        const std::string path = folder + "/" + info.file;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (access(path.c_str(), F_OK) == 0) tried = dlerror();
            continue;
        }
        using Entry = const void* (*)(); // every module's entry point
        const auto entry = reinterpret_cast<Entry>(dlsym(module, info.entry));
        const void* calls = entry ? entry() : nullptr;
        if (calls && *static_cast<const int*>(calls) == abi) return calls; // a table begins with its ABI
        tried = path + " is of another build";
    }
    if (why) {
        *why = std::string("Ludra's ") + info.what + " module (" + info.file + ") cannot be loaded; it needs "
            + info.packages;
        if (!tried.empty()) *why += " (" + tried + ")";
    }
    return nullptr;
}
