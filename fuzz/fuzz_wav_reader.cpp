// The WAV reader takes user sample folders and embedded clicks: any bytes give a refusal or a sound whose
// frames all lie inside its buffer.
#include "audio/audio.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file in a buffer of exactly its size, so that any over-read is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    Audio::Sound sound;
    if (Audio::LoadWavFromMemory(sound, file.get(), size, 8)) {
        const int frames = sound.num_frames.load();
        if (frames < 0 || (frames > 0 && !sound.samples)) __builtin_trap();
        long sum = 0;
        for (int i = 0; i < 2 * frames; i++)
            sum += sound.samples[i]; // every frame is readable
        if (sum == 0x7fffffffffffL) __builtin_trap();
        Audio::FreeSound(sound);
    }
    return 0;
}
