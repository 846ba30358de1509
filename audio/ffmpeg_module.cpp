// Opening the FFmpeg module: once, on first use, from the first folder that has it; what the program asks
// of FFmpeg goes through its calls.
#include "audio/ffmpeg_module.h"

#include "audio/audio.h"
#include "platform/errors.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char* kModuleFile = "libludra-ffmpeg.so";

// The folders the module may be in: $LUDRA_MODULE_DIR alone when it is set, else beside the program and
// in ../lib/ludra from it.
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

struct Loaded {
    const FfmpegCalls* calls = nullptr;
    std::string why;
};

Loaded Load()
{
    Loaded loaded;
    std::string tried;
    for (const std::string& folder : ModuleFolders()) {
        const std::string path = folder + "/" + kModuleFile;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (access(path.c_str(), F_OK) == 0) tried = dlerror();
            continue;
        }
        using Entry = const FfmpegCalls* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, "ludra_ffmpeg_calls"));
        const FfmpegCalls* calls = entry ? entry() : nullptr;
        if (calls && calls->abi == kFfmpegModuleAbi) {
            loaded.calls = calls;
            return loaded;
        }
        tried = path + " is of another build";
    }
    loaded.why = std::string("Ludra's FFmpeg module (") + kModuleFile
        + ") cannot be loaded; it needs the packages libavformat59, libavcodec59, libswresample4 and libavutil57";
    if (!tried.empty()) loaded.why += " (" + tried + ")";
    return loaded;
}

} // namespace

const FfmpegCalls* FfmpegModule(std::string* why)
{
    static const Loaded loaded = Load();
    if (!loaded.calls) SetError(why, loaded.why);
    return loaded.calls;
}

bool DecodeAudioFile(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel)
{
    const FfmpegCalls* ffmpeg = FfmpegModule(nullptr);
    return ffmpeg && ffmpeg->decode(path, samples, cancel);
}
