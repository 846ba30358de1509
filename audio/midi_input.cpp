// A kit's MIDI input through the sound module; the callback stamps and queues without allocating.
#include "audio/midi_input.h"

#include "audio/audio.h"
#include "audio/playback.h"
#include "audio/sound_module.h"

// Shared by the input thread, which queues strokes, the mixing thread, and the main thread.
MidiMonitor midi_monitor;
std::atomic<void (*)()> midi_arrival_hook { nullptr };

MidiMonitor::MidiMonitor()
{
    // Every key starts with no drum, so monitoring sounds nothing until the main thread assigns
    // keys.
    for (std::atomic<int>& t : track)
        t.store(-1, std::memory_order_relaxed);
}

std::vector<std::string> ListMidiInputs(std::string* why)
{
    const SoundCalls* module = SoundModule(why);
    return module ? module->list_midi_inputs(why) : std::vector<std::string> {};
}

MidiInput::MidiInput() = default;

MidiInput::~MidiInput()
{
    Close();
}

bool MidiInput::Open(const std::string& port, std::string* why)
{
    // Closing first keeps a single port, or the injected mode, open at a time.
    Close();
    const SoundCalls* module = SoundModule(why);
    if (!module) return false;
    in_ = module->open_midi_input(port, Received, this, why);
    return in_ != nullptr;
}

void MidiInput::Close()
{
    injected_ = false;
    if (!in_) return;
    SoundModule(nullptr)->close_midi_input(in_);
    in_ = nullptr;
}

// Stamps the event with playback's clock before queueing it. Messages shorter than three bytes get
// zero data bytes.
void MidiInput::Received(void* self, const unsigned char* message, size_t size)
{
    const uint64_t now = playback_clock();
    static_cast<MidiInput*>(self)->Receive(
        { now, message[0], size > 1 ? message[1] : uint8_t(0), size > 2 ? message[2] : uint8_t(0) });
}

void MidiInput::Receive(const MidiInputEvent& e)
{
    // When the ring is full, the event is dropped and counted in lost_. The monitor's queue drops
    // silently instead.
    if (!ring_.Push(e)) lost_.fetch_add(1, std::memory_order_relaxed);
    if (midi_monitor.on.load(std::memory_order_relaxed)) midi_monitor.queue.Push(e);
    if (void (*hook)() = midi_arrival_hook.load(std::memory_order_relaxed)) hook();
}

size_t MidiInput::Take(MidiInputEvent* out, size_t max)
{
    return ring_.Pop(out, max);
}
