// Reading stroke loudness against the file it comes from. Called by the MIDI importer (and every import
// that carries velocities or dynamics); the result maps each stroke to the editor's three volumes.
#include "import/import_volumes.h"

#include "score/gm_drums.h"
#include "score/score.h"

#include <algorithm>
#include <cstdio>

namespace {

// Reorders v in place (nth_element) and returns its middle element, the upper of the two middles
// for an even count: {10, 20, 30, 40} gives 30. An empty vector gives 0.
int Median(std::vector<int>& v)
{
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

} // namespace

VolumeReading ReadVolumes(const std::vector<StrokeVelocity>& strokes)
{
    VolumeReading r;
    // These are the export's velocities for each volume. exact_export stays true only while every
    // stroke has one of these three, and an empty list is never exact.
    const int ghost = GmVelocity(kGhostVolume), normal = GmVelocity(kNormalVolume), accent = GmVelocity(kAccentVolume);
    r.exact_export = !strokes.empty();
    std::vector<int> all, per_track[Cells::kNumTracks];
    all.reserve(strokes.size());
    for (const StrokeVelocity& s : strokes) {
        r.exact_export = r.exact_export && (s.velocity == ghost || s.velocity == normal || s.velocity == accent);
        all.push_back(s.velocity);
        // s.track indexes both arrays unchecked, so it must lie in 0..kNumTracks-1.
        per_track[s.track].push_back(s.velocity);
        r.strokes[s.track]++;
    }
    r.overall_median = Median(all);
    // A drum with at least kStrokesForOwnMedian strokes uses its own median, one with fewer uses
    // the overall median, and one with none keeps 0, which Volume takes as having no median of its
    // own.
    for (int t = 0; t < Cells::kNumTracks; t++)
        r.median[t] = r.strokes[t] >= kStrokesForOwnMedian ? Median(per_track[t]) : r.strokes[t] ? r.overall_median : 0;
    return r;
}

int VolumeReading::Volume(int track, int velocity) const
{
    if (exact_export) {
        if (velocity == GmVelocity(kGhostVolume)) return kGhostVolume;
        if (velocity == GmVelocity(kAccentVolume)) return kAccentVolume;
        return kNormalVolume;
    }
    const int u = median[track] ? median[track] : overall_median;
    // The thresholds stay in integers. With U = 90, 102 and louder is an accent, and velocity * 10
    // <= 540 means 54 and softer is a ghost.
    if (velocity >= u + 12) return kAccentVolume;
    if (velocity * 10 <= u * 6) return kGhostVolume;
    return kNormalVolume;
}

std::vector<std::string> VolumeReading::Describe() const
{
    std::vector<std::string> lines;
    if (exact_export) {
        lines.push_back(
            "volumes: every velocity is 12, 95 or 115 (as Ludra exports): ghost, normal and accent as written");
        return lines;
    }
    char text[320];
    std::snprintf(text, sizeof text,
        "volumes read against the file: per drum, its median velocity U is a normal stroke, U + 12 and louder an "
        "accent, 0.6 U and softer a ghost note (drums with fewer than %d strokes use the median of all, %d)",
        kStrokesForOwnMedian, overall_median);
    lines.push_back(text);
    // Only drums that had strokes get a line; snprintf cuts each line to fit the 320-byte buffer.
    for (int t = 0; t < Cells::kNumTracks; t++)
        if (strokes[t]) {
            std::snprintf(text, sizeof text, "  %s: %d stroke%s, U = %d%s", track_names[t], strokes[t],
                strokes[t] == 1 ? "" : "s", median[t], strokes[t] >= kStrokesForOwnMedian ? "" : " (of all drums)");
            lines.push_back(text);
        }
    return lines;
}
