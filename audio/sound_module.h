// The sound libraries live in modules (platform/modules.h): libludra-sound.so holds the sound device
// (PortAudio over ALSA and JACK) and a kit's MIDI input (RtMidi); libludra-stretch.so holds Rubber Band's
// stretcher for the backing song. A program that never plays, records or stretches loads none of them; the
// window opens the sound module on its sound thread at start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SoundCalls {
    static constexpr int kAbi = 2;
    int abi;
    // The stream's callback: frames stereo float frames into output, with the device's delay of the buffer
    // in seconds (negative: not known); nonzero ends the stream.
    using Fill = int (*)(void* user, float* output, unsigned long frames, double dac_delay);
    // The default output device's stream, started unless paused, with its output latency in seconds; null
    // when there is no device.
    void* (*open_output)(
        int sample_rate, int frames_per_buffer, bool start_paused, Fill fill, void* user, double* latency);
    void (*close_output)(void* stream);
    bool (*is_active)(void* stream);
    void (*pause)(void* stream); // aborted: what is queued is dropped
    void (*resume)(void* stream);
    // MIDI input ports, as "ALSA: name" and "JACK: name"; why collects why a back end has none.
    std::vector<std::string> (*list_midi_inputs)(std::string* why);
    // An input port by its listed name, delivering each message to received on its own thread; null with
    // the reason.
    using Received = void (*)(void* user, const unsigned char* message, size_t size);
    void* (*open_midi_input)(const std::string& port, Received received, void* user, std::string* why);
    void (*close_midi_input)(void* input);
};

const SoundCalls* SoundModule(std::string* why);

// Rubber Band's real-time stretcher for two channels, the pitch kept.
class TimeStretcher {
public:
    virtual ~TimeStretcher() = default;
    virtual void SetMaxProcessSize(size_t frames) = 0;
    virtual void SetTimeRatio(double ratio) = 0;
    virtual void Process(const float* const* input, size_t frames) = 0;
    virtual int Available() = 0;
    virtual size_t Retrieve(float* const* output, size_t frames) = 0;
    virtual void Reset() = 0;
    virtual size_t StartDelay() = 0;
    virtual size_t SamplesRequired() = 0;
};

struct StretchCalls {
    static constexpr int kAbi = 1;
    int abi;
    TimeStretcher* (*make)(int sample_rate);
};

const StretchCalls* StretchModule(std::string* why);
