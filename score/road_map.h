// The song's road map: how often a repeated section is played, the endings its passes take, the jumps
// back (D.S., D.C.) with their targets (segno, the start) and where they end (To Coda, Fine).
//
// The playing order, as charts are read: a section from a begin repeat (or the song's start, for the first
// one) to an end repeat is played repeat_count times; a bar with endings is played only on those passes of
// its section (the bars skipped take their end repeats with them). An end repeat after the section's
// last one repeats nothing; a begin repeat that no end repeat closes is played twice to the song's end.
// A jump at a bar's end is taken once: back to the segno (D.S.) or the first bar (D.C.); after it,
// repeats are played once, endings take their last pass, "To Coda" goes on to the coda (al Coda) and Fine
// ends the song (al Fine).
#pragma once

#include "score/score.h"

#include <string>
#include <vector>

// One entry of the playing order: the ordinary bar whose cells sound, and the simile bar it stands for
// (-1 none).
struct PlayedBar {
    int bar;
    int simile_bar;
};

// The longest playing order: far beyond any song (over a day of music), small enough that a hostile
// document of many repeated sections cannot make it exhaust memory. The order stops there.
constexpr size_t kMaxPlayedBars = size_t(1) << 20;

struct PlayingOrder {
    std::vector<PlayedBar> bars;
    std::vector<int> first_entry; // per bar, where it is first played (a bar never played: where the next is)
};
PlayingOrder MakePlayingOrder(const std::vector<Bar>& song);

// How a jump is written ("D.S. al Coda"; empty for none), and whether it goes back to the segno.
const char* JumpName(Jump jump);
bool JumpsToSegno(Jump jump);

// The highest pass of an ending (0: none).
int HighestPass(uint16_t endings);
// An ending's passes as a chart writes them: a run "1.\u20133.", single passes "1., 3." (UTF-8).
std::string EndingText(uint16_t endings);

// Whether a bar carries any road-map mark beyond today's repeat signs.
bool HasRoadMap(const Bar& bar);

constexpr size_t kMaxSectionMarkLength = 32; // bytes of a section mark's text

// Whether the road map can be played; the reason ("bar 4: ...") when it cannot: counts outside 2..99 or on
// a bar without an end repeat, unknown marks, more than one jump, a D.S. without a segno, "To Coda"
// without a coda, al Coda without "To Coda", al Fine without Fine, a section mark too long or with a
// control character, endings outside a repeated section,
// without an end repeat, overlapping another ending's passes, naming a pass above the repeat's count, or
// whose end repeats disagree on the count.
bool ValidRoadMap(const std::vector<Bar>& song, std::string* error);
