// The MIDI file reader takes files from anywhere: any bytes give a refusal or tracks that lie inside the
// buffer; what it read writes back into a file that reads again with the same events.
#include "score/midi_file.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file in a buffer of exactly its size, so that any over-read is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    MidiFile midi;
    std::string error;
    if (!ReadMidiFile(file.get(), size, midi, &error)) return 0;
    if (midi.format < 0 || midi.division == 0) __builtin_trap();
    // Written and read again: the same number of events on every track.
    const std::vector<uint8_t> bytes = WriteMidiFile(midi);
    MidiFile again;
    if (!ReadMidiFile(bytes.data(), bytes.size(), again, &error)) __builtin_trap();
    if (again.tracks.size() != midi.tracks.size()) __builtin_trap();
    for (size_t t = 0; t < midi.tracks.size(); t++)
        if (again.tracks[t].events.size() != midi.tracks[t].events.size()) __builtin_trap();
    return 0;
}
