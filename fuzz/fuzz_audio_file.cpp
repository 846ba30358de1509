// The audio-file service (FFmpeg) takes backing songs in MP3, MP4, M4A, AAC and AIFF: any bytes give a
// refusal or a sound whose frames all lie inside its buffer. The bytes go through a file, as a song does.
#include "audio/audio.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/ludra-fuzz-audio-" + std::to_string(getpid()) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    Audio::Sound sound;
    if (Audio::LoadMp3(sound, path.c_str(), 1)) {
        const int frames = sound.num_frames.load();
        if (frames < 0 || (frames > 0 && !sound.samples)) __builtin_trap();
        long sum = 0;
        for (int i = 0; i < 2 * frames; i++)
            sum += sound.samples[i];
        if (sum == 0x7fffffffffffL) __builtin_trap();
    }
    Audio::FreeSound(sound);
    std::remove(path.c_str());
    return 0;
}
