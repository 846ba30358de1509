// A kit on JACK for bench/measure-recording: a MIDI output port "kit:out" that waits until something
// connects to it, lets the count-in pass, then plays N strokes (kick, snare, hi-hat in turn) every
// interval milliseconds and exits.
// Usage: kit_player N INTERVAL_MS COUNT_IN_MS
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

jack_port_t* port = nullptr;
std::atomic<int> to_send { 0 };

int Process(jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    if (to_send.load() > 0)
        if (jack_midi_data_t* m = jack_midi_event_reserve(buffer, 0, 3)) {
            static const jack_midi_data_t kKeys[3] = { 36, 38, 42 };
            m[0] = 0x99, m[1] = kKeys[to_send.load() % 3], m[2] = 100;
            to_send--;
        }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kit_player N INTERVAL_MS COUNT_IN_MS\n");
        return 2;
    }
    const int strokes = std::atoi(argv[1]), interval = std::atoi(argv[2]), count_in = std::atoi(argv[3]);
    jack_client_t* client = jack_client_open("kit", JackNoStartServer, nullptr);
    if (!client) return 1;
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, nullptr);
    if (!port || jack_activate(client) != 0) return 1;
    while (jack_port_connected(port) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(count_in));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < strokes; i++) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * interval));
        to_send++;
    }
    while (to_send.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    jack_client_close(client);
    return 0;
}
