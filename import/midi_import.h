// MIDI import: a drum part from a Standard MIDI File as a new document, quantised to the editor's grid,
// with a report of every decision (what was taken as drums, tempo and meter, notes moved, grace notes
// made, collisions, dropped keys). The import keeps the open document's settings, as the tab import does.
#pragma once

#include "import/tab_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct MidiImportResult : ImportResult {
    bool read = false; // false: not MIDI at all (error says why)
    std::string error;
    int notes = 0, moved = 0, dropped = 0;
};

MidiImportResult ImportMidi(const char* path);
MidiImportResult ImportMidiData(const uint8_t* data, size_t size);

// The quantisation's choice for one half beat: the grid of the smallest total error plus its simplicity
// penalty. Offsets are in 48ths of a quarter from the half beat's start (-12..36); the result gives each
// note's position in 48ths from that start (0..24).
struct HalfBeatGrid {
    const char* name;
    int points[8];
    int count;
    float penalty;
};
int ChooseHalfBeatGrid(const float* offsets, int n, int half);
// The point of a grid nearest to an offset (48ths from the half beat's start), and its distance.
int NearestGridPoint(const HalfBeatGrid& g, float offset, float* error);
const HalfBeatGrid& HalfBeatGridOf(int index, int half);
