// The strokes of a song as text lines, for comparing imports with what went out.
#pragma once

#include "score/score.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

// Calls visit(bar, quarter, position, track, cell) for every stroke, drum by drum within a cell.
template <typename Visit> void ForEachStroke(const std::vector<Bar>& song, Visit visit)
{
    for (size_t b = 0; b < song.size(); b++)
        for (size_t q = 0; q < song[b].notes.size(); q++)
            for (int t = 0; t < Cells::kNumTracks; t++)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    if (song[b].notes[q].note_flags[t][p] & NOTE_PRESENT) visit(b, q, p, t, song[b].notes[q]);
}

// "bar.quarter.position track volume openness flags" (flags: the note's bits within flag_mask).
inline std::vector<std::string> NoteLines(const std::vector<Bar>& song, int flag_mask)
{
    std::vector<std::string> out;
    ForEachStroke(song, [&](size_t b, size_t q, int p, int t, const Cells::QuarterNote& c) {
        char line[96];
        std::snprintf(line, sizeof line, "%zu.%zu.%d %s %d %d %d", b, q, p, track_names[t], c.note_volumes[t][p],
            t == Cells::Hihat ? c.hihat_openness[p] : 0, c.note_flags[t][p] & flag_mask);
        out.push_back(line);
    });
    return out;
}

// "bar.quarter+48ths drum volume flags" from 1 (the offset in 48ths of a quarter; with openness, the
// hi-hat's after it), in time order.
inline std::vector<std::string> StrokeLines(const std::vector<Bar>& song, bool openness)
{
    std::vector<std::pair<std::array<int, 4>, std::string>> found;
    ForEachStroke(song, [&](size_t b, size_t q, int p, int t, const Cells::QuarterNote& c) {
        char line[96];
        std::snprintf(line, sizeof line, "%zu.%zu+%d %s %d %d", b + 1, q + 1, subdivs[p], DrumName(t),
            c.note_volumes[t][p], c.note_flags[t][p] & ~NOTE_PRESENT);
        std::string text = line;
        if (openness && t == Cells::Hihat) text += " open " + std::to_string(c.hihat_openness[p]);
        found.push_back({ { static_cast<int>(b), static_cast<int>(q), p, t }, text });
    });
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}
