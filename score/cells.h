// The cell types the score is made of: the stored drum tracks, the positions inside a quarter note and the
// quarter-note cell with the values the engraver derives from it. The score stores them; the engraver
// (`Codes`, which derives from `Cells` so that `Cells::QuarterNote` names the same type) measures them.
#pragma once

#include <cstddef>
#include <cstdint>

struct Cells {
    static constexpr int kNumTracks = 23; // stored drum tracks
    static constexpr int kNumPositions = 12; // note positions per quarter note (32nds and sextuplets)
    static constexpr int kNumOffsets = 43; // offsets in 48ths that subdiv_x is indexed by (0..42)

    // The 23 stored tracks in index order.
    enum TrackType : int {
        Kick,
        Kick2,
        Snare,
        Rimshot,
        CrossStick,
        VeryHighTom,
        HighTom,
        MidTom,
        FloorTom,
        FloorTom2,
        HihatPedal,
        HihatSplash,
        Crash,
        Crash2,
        Crash3,
        Splash,
        Splash2,
        Ride,
        RideBell,
        China,
        Cowbell,
        Tambourine,
        Hihat,
    };

    // The persistent part of one quarter-note cell, stored byte for byte in snapshots.
    struct BaseQuarterNote {
        uint8_t note_flags[kNumTracks][kNumPositions]; // note bits, track-major
        uint8_t note_volumes[kNumTracks][kNumPositions]; // 0..255, 0 where no note
        uint8_t hihat_openness[kNumPositions]; // 0 closed, 128 half open, 255 open (Hi-hat notes only)
    };

    // A cell with the values the engraver derives from it (never stored; recomputed by ComputeCodeExtents).
    struct QuarterNote : BaseQuarterNote {
        float subdiv_x[kNumOffsets]; // horizontal offset of each position, by offset in 48ths
        float width; // natural engraved width
        float min_width; // narrowest width when a bar is squeezed onto a staff line
        float bottom_y; // lower extent of the symbols
        float top_y; // upper extent of the symbols
    };
};

// The stored part of a cell is the document format: a snapshot holds these bytes as they are, so the
// layout must never change.
static_assert(sizeof(Cells::BaseQuarterNote) == 564, "a stored cell is 564 bytes");
static_assert(offsetof(Cells::BaseQuarterNote, note_flags) == 0, "note flags first");
static_assert(offsetof(Cells::BaseQuarterNote, note_volumes) == 276, "then the volumes");
static_assert(offsetof(Cells::BaseQuarterNote, hihat_openness) == 552, "then the hi-hat openness");
static_assert(sizeof(Cells::QuarterNote) == 564 + 47 * 4, "47 derived four-byte values follow the stored part");
