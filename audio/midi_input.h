// MIDI input from an electronic kit through RtMidi: the ports of the ALSA sequencer and of JACK, one port
// open at a time, each event stamped in the input's callback with playback's clock and handed to the main
// thread through a fixed ring (events beyond it are counted, not kept).
//
// Threads: the main thread lists, opens, closes and takes; RtMidi's input thread writes the ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

struct MidiInputEvent {
    uint64_t ns; // playback_clock() when it arrived
    uint8_t status, data1, data2;
};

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
    bool IsOpen() const { return in_ != nullptr; }
    // The events received since the last call, oldest first (at most max).
    size_t Take(MidiInputEvent* out, size_t max);
    int Lost() const { return lost_.load(std::memory_order_relaxed); }

    static constexpr size_t kRing = 4096;

private:
    static void Received(double, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> in_;
    MidiInputEvent ring_[kRing];
    std::atomic<size_t> written_ { 0 }, read_ { 0 };
    std::atomic<int> lost_ { 0 };
};
