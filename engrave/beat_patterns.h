// The beat pattern table: for each 12-bit mask of the note positions of one quarter note, how the beat is
// notated — its rests, dots, flags, triplet groups and beams. Built from the notation rule on first use.
//
// Record: five counted parts of signed bytes, in this order:
//   rests    count, then per rest: tick (bits 0-5) | kind << 6 (0 quarter, 1 eighth, 2 sixteenth, 3 32nd)
//   dots     count, then per dotted note or rest: tick
//   flags    count, then per flagged note: tick | kind << 6 (1 eighth, 2 sixteenth, 3 32nd)
//   triplets count, then per group: middle tick (8 first half beat, 16 whole beat, else second half beat)
//   beams    count, then per beam: start tick | level << 6, end tick (a stub when no note stands at the end)
#pragma once

#include <cstdint>
#include <vector>

// Byte offsets of the records by mask, -1 where the mask has none (tick 0 alone: a plain quarter note;
// a half beat holding both a duple-only and a triplet-only position: the cell is split into two voices).
const int16_t* BeatPatternOffsets();
// The records, one after another.
const std::vector<int8_t>& BeatPatternData();

// A record read back into its parts (for the engraver and tests). False when the mask has no record.
struct BeatPattern {
    struct Rest {
        int tick, kind;
    };
    struct Flag {
        int tick, kind;
    };
    struct Beam {
        int start, level, end;
    };
    std::vector<Rest> rests;
    std::vector<int> dots;
    std::vector<Flag> flags;
    std::vector<int> triplets;
    std::vector<Beam> beams;
};
bool GetBeatPattern(int mask, BeatPattern& out);
