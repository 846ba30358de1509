// RtMidi's two Linux back ends behind one list of names; the callback stamps and queues without allocating.
#include "audio/midi_input.h"

#include "audio/audio.h"
#include "audio/playback.h"

#include <rtmidi/RtMidi.h>

namespace {

struct Backend {
    RtMidi::Api api;
    const char* prefix;
};
constexpr Backend kBackends[] = { { RtMidi::LINUX_ALSA, "ALSA: " }, { RtMidi::UNIX_JACK, "JACK: " } };

} // namespace

MidiMonitor midi_monitor;
std::atomic<void (*)()> midi_arrival_hook { nullptr };

MidiMonitor::MidiMonitor()
{
    for (std::atomic<int>& t : track)
        t.store(-1, std::memory_order_relaxed);
}

std::vector<std::string> ListMidiInputs(std::string* why)
{
    QuietSoundLibraries();
    std::vector<std::string> ports;
    for (const Backend& b : kBackends) {
        try {
            RtMidiIn in(b.api, "Ludra");
            for (unsigned i = 0; i < in.getPortCount(); i++)
                ports.push_back(b.prefix + in.getPortName(i));
        } catch (const RtMidiError& e) {
            if (why) *why += std::string(b.prefix) + e.getMessage() + "\n";
        }
    }
    return ports;
}

MidiInput::MidiInput() = default;

MidiInput::~MidiInput()
{
    Close();
}

bool MidiInput::Open(const std::string& port, std::string* why)
{
    QuietSoundLibraries();
    Close();
    for (const Backend& b : kBackends) {
        const std::string prefix = b.prefix;
        if (port.compare(0, prefix.size(), prefix) != 0) continue;
        try {
            auto in = std::make_unique<RtMidiIn>(b.api, "Ludra");
            for (unsigned i = 0; i < in->getPortCount(); i++)
                if (prefix + in->getPortName(i) == port) {
                    in->ignoreTypes(true, true, true);
                    in->setCallback(Received, this);
                    in->openPort(i, "Ludra input");
                    in_ = std::move(in);
                    return true;
                }
        } catch (const RtMidiError& e) {
            if (why) *why = e.getMessage();
            return false;
        }
    }
    if (why) *why = "no MIDI input \"" + port + "\"";
    return false;
}

void MidiInput::Close()
{
    injected_ = false;
    if (!in_) return;
    in_->cancelCallback();
    in_->closePort();
    in_.reset();
}

void MidiInput::Received(double, std::vector<unsigned char>* message, void* self)
{
    if (!message || message->empty()) return;
    const uint64_t now = playback_clock();
    static_cast<MidiInput*>(self)->Receive({ now, (*message)[0], message->size() > 1 ? (*message)[1] : uint8_t(0),
        message->size() > 2 ? (*message)[2] : uint8_t(0) });
}

void MidiInput::Receive(const MidiInputEvent& e)
{
    if (!ring_.Push(e)) lost_.fetch_add(1, std::memory_order_relaxed);
    if (midi_monitor.on.load(std::memory_order_relaxed)) midi_monitor.queue.Push(e);
    if (void (*hook)() = midi_arrival_hook.load(std::memory_order_relaxed)) hook();
}

size_t MidiInput::Take(MidiInputEvent* out, size_t max)
{
    return ring_.Pop(out, max);
}
