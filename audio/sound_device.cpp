// Inside the sound module: PortAudio's default output stream and RtMidi's two Linux back ends behind one list
// of names (see sound_module.h).
#include "audio/sound_module.h"

#include "platform/modules.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <rtmidi/RtMidi.h>

#include <memory>
#include <mutex>

namespace {

// ALSA and JACK report every device and server they cannot reach on stderr (about a hundred lines where
// there is no sound server); the program says once whether it has sound instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) { }
void QuietJack(const char*) { }

// Every entry point calls this first, so ALSA and JACK are silenced before either is used, and
// only once per process.
void Quiet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(QuietAlsa);
        jack_set_error_function(QuietJack);
        jack_set_info_function(QuietJack);
    });
}

// This is PortAudio's user data for the callback; the handle returned by OpenOutput owns it.
struct Output {
    PaStream* stream = nullptr;
    SoundCalls::Fill fill;
    void* user;
};

int StreamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
    PaStreamCallbackFlags, void* self)
{
    const Output& out = *static_cast<Output*>(self);
    // Without timing from PortAudio, the delay is -1; with currentTime 10.000 and
    // outputBufferDacTime 10.012, it is 0.012 s.
    const double delay = time && time->currentTime > 0 ? time->outputBufferDacTime - time->currentTime : -1;
    // A Fill result of 0 keeps the stream going, and any other value completes it.
    return out.fill(out.user, static_cast<float*>(output), frames, delay) == 0 ? paContinue : paComplete;
}

void* OpenOutput(
    int sample_rate, int frames_per_buffer, bool start_paused, SoundCalls::Fill fill, void* user, double* latency)
{
    // Each successful open holds one Pa_Initialize, which CloseOutput balances with Pa_Terminate.
    Quiet();
    if (Pa_Initialize() != paNoError) return nullptr;
    auto output = std::make_unique<Output>(Output { nullptr, fill, user });
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    PaStreamParameters out {};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = info ? info->defaultLowOutputLatency : 0;
    // Without a default device, no stream is opened; on failure PortAudio is terminated and the
    // unique_ptr frees the Output.
    if (!info
        || Pa_OpenStream(&output->stream, nullptr, &out, sample_rate, static_cast<unsigned long>(frames_per_buffer),
               paClipOff | paDitherOff, StreamCallback, output.get())
            != paNoError) {
        Pa_Terminate();
        return nullptr;
    }
    const PaStreamInfo* si = Pa_GetStreamInfo(output->stream);
    *latency = si ? si->outputLatency : 0;
    if (!start_paused) Pa_StartStream(output->stream);
    // The Output stays at the address PortAudio was given until CloseOutput.
    return output.release();
}

void CloseOutput(void* handle)
{
    std::unique_ptr<Output> output(static_cast<Output*>(handle));
    // The stream is closed before the Output is freed, so the callback never reads freed memory.
    Pa_AbortStream(output->stream);
    Pa_CloseStream(output->stream);
    Pa_Terminate();
}

bool IsActive(void* handle)
{
    return Pa_IsStreamActive(static_cast<Output*>(handle)->stream) == 1;
}

void Pause(void* handle)
{
    PaStream* s = static_cast<Output*>(handle)->stream;
    // Pa_IsStreamStopped returns 0 only for a running stream; a stopped one or an error is left
    // alone.
    if (Pa_IsStreamStopped(s) == 0) Pa_AbortStream(s);
}

void Resume(void* handle)
{
    PaStream* s = static_cast<Output*>(handle)->stream;
    // A running stream is stopped first, letting queued buffers play, because starting a running
    // stream fails.
    if (Pa_IsStreamStopped(s) == 0) Pa_StopStream(s);
    Pa_StartStream(s);
}

struct Backend {
    RtMidi::Api api;
    const char* prefix;
};
// The prefix is part of every listed name, and OpenMidiInput finds the back end by it.
constexpr Backend kBackends[] = { { RtMidi::LINUX_ALSA, "ALSA: " }, { RtMidi::UNIX_JACK, "JACK: " } };

std::vector<std::string> ListMidiInputs(std::string* why)
{
    Quiet();
    std::vector<std::string> ports;
    for (const Backend& b : kBackends) {
        try {
            RtMidiIn in(b.api, "Ludra");
            for (unsigned i = 0; i < in.getPortCount(); i++)
                ports.push_back(b.prefix + in.getPortName(i));
        } catch (const RtMidiError& e) {
            // A back end that throws, such as JACK without a server, adds its reason to why, and
            // the other back end is still listed.
            if (why) *why += std::string(b.prefix) + e.getMessage() + "\n";
        }
    }
    return ports;
}

struct Input {
    std::unique_ptr<RtMidiIn> in;
    SoundCalls::Received received;
    void* user;
};

void Delivered(double, std::vector<unsigned char>* message, void* self)
{
    const Input& input = *static_cast<Input*>(self);
    // The timestamp is not used; empty messages are dropped.
    if (message && !message->empty()) input.received(input.user, message->data(), message->size());
}

void* OpenMidiInput(const std::string& port, SoundCalls::Received received, void* user, std::string* why)
{
    Quiet();
    for (const Backend& b : kBackends) {
        const std::string prefix = b.prefix;
        // Only the back end whose prefix starts the name is tried.
        if (port.compare(0, prefix.size(), prefix) != 0) continue;
        try {
            auto input = std::make_unique<Input>(Input { std::make_unique<RtMidiIn>(b.api, "Ludra"), received, user });
            for (unsigned i = 0; i < input->in->getPortCount(); i++)
                if (prefix + input->in->getPortName(i) == port) {
                    // Sysex, timing and active-sensing messages are filtered out, and the callback
                    // is set before the port opens.
                    input->in->ignoreTypes(true, true, true);
                    input->in->setCallback(Delivered, input.get());
                    input->in->openPort(i, "Ludra input");
                    return input.release();
                }
        } catch (const RtMidiError& e) {
            if (why) *why = e.getMessage();
            return nullptr;
        }
    }
    // If no listed port matches, the reason names the port.
    if (why) *why = "no MIDI input \"" + port + "\"";
    return nullptr;
}

void CloseMidiInput(void* handle)
{
    std::unique_ptr<Input> input(static_cast<Input*>(handle));
    // The callback is cancelled before the port closes; the unique_ptr then destroys the RtMidiIn
    // and the Input.
    input->in->cancelCallback();
    input->in->closePort();
}

} // namespace

LUDRA_MODULE_ENTRY const void* ludra_sound_calls()
{
    // The table is static and lives as long as the module; its first field is kAbi.
    static const SoundCalls calls = { SoundCalls::kAbi, OpenOutput, CloseOutput, IsActive, Pause, Resume,
        ListMidiInputs, OpenMidiInput, CloseMidiInput };
    return &calls;
}
