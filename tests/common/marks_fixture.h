// A small score with every mark the exports carry: accent, ghost note, flam, drag, sticking, the three
// hi-hat forms, a two-voice beat, a triplet, 32nds, a cell split into two voices, repeats, both simile
// kinds and a bar in 3/4. Bars 0-1 repeated, 2 a one-bar repeat of 1, 3 in 3/4, 4-5 ordinary, 6 a
// two-bar repeat of 4-5: played as 0 1 0 1 1 3 4 5 4 5.
#pragma once

#include "editing/settings.h"
#include "engrave/codes.h"
#include "score/score.h"

inline void PutMark(int bar, int quarter, int track, int position, uint8_t bits = 0, uint8_t volume = kNormalVolume,
    uint8_t openness = 0)
{
    Cells::QuarterNote& cell = bars[static_cast<size_t>(bar)].notes[static_cast<size_t>(quarter)];
    cell.note_flags[track][position] = NOTE_PRESENT | bits;
    cell.note_volumes[track][position] = volume;
    if (track == Codes::Hihat) cell.hihat_openness[position] = openness;
}

inline void MarksFixture()
{
    SetDefaultPrefs();
    CopyString(doc_settings.title, sizeof doc_settings.title, "Fixture");
    bars = { MakeEmptyBar(4), MakeEmptyBar(4), MakeEmptyBar(4, 1), MakeEmptyBar(3), MakeEmptyBar(4), MakeEmptyBar(4),
        MakeEmptyBar(4, 2) };
    bars[0].begin_repeat = true;
    bars[1].end_repeat = true;
    bars[3].line_break = true;
    for (int q = 0; q < 4; q++)
        for (int p : { 0, 6 })
            PutMark(0, q, Codes::Hihat, p); // a two-voice beat: hi-hat over kick and snare
    PutMark(0, 0, Codes::Kick, 0);
    PutMark(0, 1, Codes::Snare, 0, 0, kAccentVolume);
    PutMark(0, 2, Codes::Kick, 0);
    PutMark(0, 3, Codes::Snare, 6, NOTE_FLAM, kGhostVolume);
    PutMark(1, 0, Codes::Snare, 0, NOTE_DRAG);
    PutMark(1, 1, Codes::Snare, 0, NOTE_RIGHT);
    PutMark(1, 1, Codes::Snare, 6, NOTE_LEFT);
    for (int p : { 0, 1, 3, 5, 6, 7, 9, 11 })
        PutMark(1, 2, Codes::Snare, p); // 32nds
    PutMark(1, 2, Codes::Hihat, 0, 0, kNormalVolume, kHihatHalfOpen);
    PutMark(1, 3, Codes::Hihat, 0, 0, kNormalVolume, kHihatOpen);
    for (int p : { 0, 4, 8 })
        PutMark(1, 3, Codes::Ride, p); // a triplet
    PutMark(3, 0, Codes::Kick, 0);
    PutMark(3, 1, Codes::Snare, 1); // a 32nd after the beat
    PutMark(3, 1, Codes::Ride, 2); // and a triplet stroke in the same half beat: two voices
    PutMark(4, 0, Codes::Crash, 0, 0, kAccentVolume);
    PutMark(5, 0, Codes::Kick, 0);
}

// The fixture with a road map over it: |: segno "Verse" 1 2 :| played 3 times, |: 3 |1. 4 :| (3 times) 2.-3. 5 with
// To Coda, 6 with D.S. al Coda, the coda at 7 (a two-bar sign).
inline void RoadMapFixture()
{
    MarksFixture();
    bars.resize(7, MakeEmptyBar(4));
    for (Bar& bar : bars)
        bar.begin_repeat = bar.end_repeat = false;
    bars[0].begin_repeat = true;
    bars[0].marks = kSegno;
    bars[0].section = "Verse";
    bars[1].end_repeat = true;
    bars[1].repeat_count = 3;
    bars[2].begin_repeat = true;
    bars[3].endings = 1;
    bars[3].end_repeat = true;
    bars[3].repeat_count = 3;
    bars[4].endings = 2 | 4;
    bars[4].marks = kToCoda;
    bars[5].jump = Jump::DalSegnoAlCoda;
    bars[6].marks = kCoda;
}
