// MIDI input from an electronic kit through RtMidi (in the sound module, sound_module.h): the ports of the ALSA
// sequencer and of JACK, one port open at a time, each event stamped in the input's callback with playback's clock and
// handed to the main thread through a fixed ring (events beyond it are counted, not kept).
//
// Threads: the main thread lists, opens, closes and takes; RtMidi's input thread writes the ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MidiInputEvent {
    uint64_t ns; // playback_clock() when it arrived
    uint8_t status, data1, data2;
};

// A fixed ring of events from one writer thread to one reader thread: no allocation, no lock.
template <size_t N> class EventRing {
public:
    // False when the ring is full (the event is not kept).
    bool Push(const MidiInputEvent& e)
    {
        const size_t w = written_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= N) return false;
        events_[w % N] = e;
        written_.store(w + 1, std::memory_order_release);
        return true;
    }
    // The events pushed since the last call, oldest first (at most max).
    size_t Pop(MidiInputEvent* out, size_t max)
    {
        const size_t r = read_.load(std::memory_order_relaxed), w = written_.load(std::memory_order_acquire);
        size_t n = 0;
        for (; n < max && r + n < w; n++)
            out[n] = events_[(r + n) % N];
        read_.store(r + n, std::memory_order_release);
        return n;
    }

private:
    MidiInputEvent events_[N];
    std::atomic<size_t> written_ { 0 }, read_ { 0 };
};

// Monitoring: the kit's strokes played through the built-in samples as they arrive. The input's callback
// queues them while `on`; the mixing thread plays them at the start of its next buffer (the engine's
// latency). The main thread sets `on` and the drum of each key.
struct MidiMonitor {
    std::atomic<bool> on { false };
    std::atomic<int> track[128]; // the kit's drum each input key plays, -1 none
    std::atomic<int> pedal { 127 }; // the hi-hat pedal's last controller 4 (mixing thread)
    EventRing<256> queue;
    MidiMonitor();
};
extern MidiMonitor midi_monitor;
// Called by the input's thread after each event (null: none); the window wakes its frame loop with it.
extern std::atomic<void (*)()> midi_arrival_hook;

// The ports there are, as "ALSA: name" and "JACK: name"; why (when given) says why a back end has none.
std::vector<std::string> ListMidiInputs(std::string* why = nullptr);

class MidiInput {
public:
    MidiInput();
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Opens a port by the name ListMidiInputs gives; false with the reason when it is not there.
    bool Open(const std::string& port, std::string* why);
    void Close();
    bool IsOpen() const { return in_ != nullptr || injected_; }
    // Open without a port: events come only through Receive (tests that play a kit by hand).
    void OpenInjected()
    {
        Close();
        injected_ = true;
    }
    // The events received since the last call, oldest first (at most max).
    size_t Take(MidiInputEvent* out, size_t max);
    int Lost() const { return lost_.load(std::memory_order_relaxed); }

    static constexpr size_t kRing = 4096;
    // What the input's callback does with an event that arrived at ns (public for tests that inject).
    void Receive(const MidiInputEvent& e);

private:
    static void Received(void* self, const unsigned char* message, size_t size);

    void* in_ = nullptr; // the sound module's input
    EventRing<kRing> ring_;
    std::atomic<int> lost_ { 0 };
    bool injected_ = false;
};
