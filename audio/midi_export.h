// MIDI export: the score as it plays — repeats and simile bars written out in the playing order, graces
// where playback puts them — as a Standard MIDI File of type 1 with 480 ticks per quarter note: a
// conductor track (title, tempo, n/4 time signatures where the bar length changes) and one drum track on
// channel 10 with the General MIDI keys. Velocities follow the stored volumes; humanised, they vary as
// playback varies them, from the export's own generator (the same seed gives the same file).
#pragma once

#include "score/midi_file.h"

#include <cstdint>
#include <string>

constexpr int kMidiTicksPerQuarter = 480;

struct MidiExportOptions {
    bool humanise = false;
    uint32_t seed = 0;
};

// The open score as a MIDI file.
MidiFile BuildMidiExport(const MidiExportOptions& options);
// Writes it through a temporary file that replaces path only when complete; false with a reason.
bool ExportMidi(const char* path, const MidiExportOptions& options, std::string* error);
