// Codes: the engraver. Its members are grouped by topic; each group names the file that defines it.
// For now it holds the quarter-note cell types that the score is made of; glyphs, engraving, the notation
// key and the drawing buffers join it as they are built.
#pragma once

#include <cstdint>

class Codes {
public:
    // [SECTION] Score cells — stored by the score model (score/score.h), measured by the engraver.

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

static_assert(sizeof(Codes::BaseQuarterNote) == 564, "snapshots store the cell's persistent part byte for byte");
static_assert(sizeof(Codes::QuarterNote) == 564 + 47 * 4, "47 derived four-byte values follow the stored part");
