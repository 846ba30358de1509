// The notation key applied to the engraver: the track table, the line-sorted track list used for chords
// and hit-testing, and the choice of the track that a click on a shared staff position edits.
#include "engrave/notation_key.h"
#include "engrave/codes.h"

#include "engrave/page_layout.h"
#include "score/score.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Rebuilt on each key change: it starts as the identity, then each written track may be pointed at
// another written track on exactly the same staff position with a lower priority value. When the
// scan meets several such tracks, its last match stands.
int track_remap[Codes::kNumTracks];

// Indexed by track number. Each value from 0 to 22 appears once among the listed entries, so two
// of these tracks on one position never tie.
const int track_priority[Codes::kNumTracks] = {
    3, 4, 0, 1, 2, 8, 9, 10, 11, 12, // Kick .. Floor Tom 2
    6, 7, // Hi-hat Pedal, Hi-hat Splash
    13, 14, 15, 16, 17, 19, 20, 18, 21, 22, // Crash .. Tambourine
    5, // Hi-hat
};

namespace {

// These two rows choose the hi-hat's open and half-open note heads instead of placing a track on
// the staff.
constexpr int kHalfOpenRow = 11, kOpenRow = 12;

// The first set column of a row within [first, last], or -1.
int FirstSet(int row, int first, int last)
{
    // The grid is row-major, with kNotationKeyColumns cells per row. The scan stops at the first
    // set cell, so later cells set in the same range are ignored.
    for (int c = first; c <= last; c++)
        if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) return c;
    return -1;
}

} // namespace

// Every track starts unwritten, with line and glyph -1, and ordered_tracks starts in track-number
// order.
Codes::Codes()
{
    for (int t = 0; t < kNumTracks; t++) {
        std::snprintf(tracks[t].name, sizeof tracks[t].name, "%s", DrumName(t));
        tracks[t].line = -1;
        tracks[t].glyph = -1;
        ordered_tracks[t] = { static_cast<TrackType>(t), t, -1 };
    }
}

void Codes::SetTrack(TrackType t, float line, int glyph)
{
    tracks[t].line = line;
    tracks[t].glyph = glyph;
}

void Codes::InvalidateTrack(TrackType t)
{
    SetTrack(t, -1, -1);
}

void Codes::SetOpenHihatTrack(bool mark, int glyph)
{
    open_hihat_mark = mark;
    // When the mark column is chosen, the head is a plain kNoteX and the openness is shown by a
    // mark above it.
    open_hihat_glyph = mark ? kNoteX : glyph;
}

void Codes::SetHalfOpenHihatTrack(bool mark, int glyph)
{
    half_open_hihat_mark = mark;
    half_open_hihat_glyph = mark ? kNoteX : glyph;
}

void Codes::UpdateOrderedTracks()
{
    for (int k = 0; k < kNumTracks; k++)
        ordered_tracks[k] = { static_cast<TrackType>(k), 0, tracks[k].line };
    // The sort is stable, so tracks on the same line keep track-number order. Unwritten tracks
    // (line -1) sort first.
    std::stable_sort(ordered_tracks, ordered_tracks + kNumTracks,
        [](const OrderedTrack& a, const OrderedTrack& b) { return a.line < b.line; });
    // Rank is stored by track number, not by sorted slot: entry t's rank is where track t landed,
    // whatever track that entry now holds.
    for (int position = 0; position < kNumTracks; position++)
        ordered_tracks[ordered_tracks[position].track].rank = position;
}

void UpdateTracksFromNotationKey(bool recompute)
{
    for (int row = 0; row < kNumNotationKeyRows; row++) {
        // Head columns 11 to 21 map to glyph head-1, so column 14 gives glyph 13. On the open row
        // column 20, and on the half-open row column 21, selects the mark instead of a glyph.
        const int head = FirstSet(row, 11, 21);
        if (row == kOpenRow) {
            codes.SetOpenHihatTrack(head == 20, head == -1 ? -1 : head - 1);
        } else if (row == kHalfOpenRow) {
            codes.SetHalfOpenHihatTrack(head == 21, head == -1 ? -1 : head - 1);
        } else {
            const int column = FirstSet(row, 0, 10);
            const auto track = static_cast<Codes::TrackType>(TrackOfNotationKeyRow(row));
            if (column >= 0 && head >= 0)
                codes.SetTrack(track, 5.0f - static_cast<float>(column) / 2, head - 1);
            else
                codes.InvalidateTrack(track);
        }
    }
    // This must come after the table is filled, since the ordering reads each track's new line.
    codes.UpdateOrderedTracks();

    for (int t = 0; t < Codes::kNumTracks; t++)
        track_remap[t] = t;
    for (int a = 0; a < Codes::kNumTracks; a++) {
        if (!codes.IsTrackWritten(a)) continue;
        const float line = codes.tracks[a].line;
        int cursor = track_remap[a];
        // cursor moves to each match, so later steps of s continue counting from that match rather
        // than from a.
        for (int s = 1; s < Codes::kNumTracks; s++) {
            const int g = (cursor + s) % Codes::kNumTracks;
            if (codes.IsTrackWritten(g) && codes.tracks[g].line == line && track_priority[g] < track_priority[a]) {
                track_remap[a] = g;
                cursor = g;
            }
        }
    }
    // Cell widths depend on lines and heads, so the extents and layout strips are rebuilt before
    // redrawing.
    if (recompute) {
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
        RequestRedraw(kBothPanes);
    }
}
