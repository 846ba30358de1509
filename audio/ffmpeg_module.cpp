// The FFmpeg module's calls; what the program asks of FFmpeg goes through them.
#include "audio/ffmpeg_module.h"

#include "audio/audio.h"
#include "platform/modules.h"

const FfmpegCalls* FfmpegModule(std::string* why)
{
    static constexpr ModuleInfo kInfo { "libludra-ffmpeg.so", "ludra_ffmpeg_calls", "FFmpeg",
        "the packages libavformat59, libavcodec59, libswresample4 and libavutil57" };
    return ModuleCalls<FfmpegCalls>(kInfo, why);
}

bool DecodeAudioFile(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel)
{
    const FfmpegCalls* ffmpeg = FfmpegModule(nullptr);
    return ffmpeg && ffmpeg->decode(path, samples, cancel);
}
