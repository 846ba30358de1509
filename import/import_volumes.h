// How imports read stroke loudness (MIDI velocities, per-note dynamics) into the editor's three volumes.
// A file whose velocities are all ones our own export writes comes back exactly; any other file is read
// against itself: per drum, the median velocity is its normal stroke, clearly louder is an accent and
// clearly softer a ghost note.
#pragma once

#include "score/cells.h"

#include <string>
#include <vector>

struct VolumeReading {
    bool exact_export = false; // every velocity is 12, 95 or 115: the export's own mapping
    int overall_median = 0; // U of drums with too few strokes for their own
    int median[Cells::kNumTracks] = {}; // U per drum (0: no strokes)
    int strokes[Cells::kNumTracks] = {};
    // The editor's volume (kGhostVolume, kNormalVolume or kAccentVolume) of a stroke.
    int Volume(int track, int velocity) const;
    // Lines for an import's report: the rule used and each drum's U.
    std::vector<std::string> Describe() const;
};

// A drum needs this many strokes for a median of its own.
constexpr int kStrokesForOwnMedian = 8;

struct StrokeVelocity {
    int track, velocity; // velocity 1..127
};
VolumeReading ReadVolumes(const std::vector<StrokeVelocity>& strokes);

// Reads the loudness of an import's strokes (each with `track`, `velocity` and `volume`): every stroke that
// counts (counts(s)) takes part in the reading, every stroke gets its volume. Returns the report's lines.
template <typename Stroke, typename Counts>
std::vector<std::string> ReadStrokeVolumes(std::vector<Stroke>& strokes, Counts counts)
{
    std::vector<StrokeVelocity> velocities;
    for (const Stroke& s : strokes)
        if (counts(s)) velocities.push_back({ s.track, s.velocity });
    const VolumeReading volumes = ReadVolumes(velocities);
    for (Stroke& s : strokes)
        s.volume = volumes.Volume(s.track, s.velocity);
    return volumes.Describe();
}
