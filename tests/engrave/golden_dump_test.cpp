// Golden dumps of the editor pane for representative bars. A golden file only proves that the output did
// not change; the hand-computed records in editor_pane_test.cpp and note_engraving_test.cpp prove that it
// is right. To write the files again after a deliberate change: LUDRA_UPDATE_GOLDEN=1, then read the diff.
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Marks a stroke on one track at one tick position of a quarter-note cell by setting NOTE_PRESENT
// together with any extra flag bits, and stores its volume; without further arguments the stroke
// gets volume 190 and no extra bits.
void Put(Codes::QuarterNote& cell, int track, int position, uint8_t volume = 190, uint8_t bits = 0)
{
    cell.note_flags[track][position] = NOTE_PRESENT | bits;
    cell.note_volumes[track][position] = volume;
}

// Pairs the name of a golden file with a builder that sets the global score state, bars and
// color_sticks, that the dump is taken from.
struct Golden {
    const char* name;
    std::function<void()> build;
};

// Each builder replaces bars wholesale with assign, so no case depends on what an earlier case
// left in the score.
const Golden kGoldens[] = {
    { "rock-groove",
        [] {
            bars.assign(1, MakeEmptyBar(4));
            // Hi-hat on ticks 0 and 6 of every quarter; the quarter's stroke on tick 0 is a kick
            // on quarters 0 and 2 and a snare on quarters 1 and 3, the last one at 230.
            for (int q = 0; q < 4; q++) {
                for (int p : { 0, 6 })
                    Put(bars[0].notes[q], Codes::Hihat, p);
                Put(bars[0].notes[q], q % 2 ? Codes::Snare : Codes::Kick, 0, q == 3 ? 230 : 190);
            }
            // A second kick on tick 6 of the third quarter.
            Put(bars[0].notes[2], Codes::Kick, 6);
        } },
    { "sixteenth-fill",
        [] {
            bars.assign(1, MakeEmptyBar(4));
            // One drum per quarter, played on ticks 0, 3, 6 and 9; the stroke on tick 0 of each
            // quarter is louder, at 230 against 190.
            const int toms[4] = { Codes::Snare, Codes::HighTom, Codes::MidTom, Codes::FloorTom };
            for (int q = 0; q < 4; q++)
                for (int p : { 0, 3, 6, 9 })
                    Put(bars[0].notes[q], toms[q], p, p == 0 ? 230 : 190);
            Put(bars[0].notes[3], Codes::Crash, 9);
        } },
    { "triplets",
        [] {
            // A bar of three quarters: ride on ticks 0, 4 and 8 of the first quarter, and six
            // snare strokes in the second, the first at 230 and the other five at 25.
            bars.assign(1, MakeEmptyBar(3));
            for (int p : { 0, 4, 8 })
                Put(bars[0].notes[0], Codes::Ride, p);
            for (int p : { 0, 2, 4, 6, 8, 10 })
                Put(bars[0].notes[1], Codes::Snare, p, p == 0 ? 230 : 25);
            Put(bars[0].notes[2], Codes::Snare, 4);
            Put(bars[0].notes[2], Codes::Kick, 8);
        } },
    { "split-cell",
        [] {
            // The first cell mixes two hi-hat ticks with a snare and a kick on other ticks; the
            // second stacks snare and mid tom on the same tick.
            bars.assign(1, MakeEmptyBar(2));
            Put(bars[0].notes[0], Codes::Hihat, 0);
            Put(bars[0].notes[0], Codes::Hihat, 3);
            Put(bars[0].notes[0], Codes::Snare, 2);
            Put(bars[0].notes[0], Codes::Kick, 6);
            Put(bars[0].notes[1], Codes::Snare, 0);
            Put(bars[0].notes[1], Codes::MidTom, 0);
        } },
    { "ornaments",
        [] {
            bars.assign(1, MakeEmptyBar(4));
            Put(bars[0].notes[0], Codes::Snare, 0, 25, NOTE_FLAM);
            Put(bars[0].notes[1], Codes::Snare, 0, 190, NOTE_DRAG);
            Put(bars[0].notes[2], Codes::Hihat, 0);
            // The hi-hat openness is stored per tick position, so each of the two hi-hat strokes
            // carries its own value, 255 and 128.
            bars[0].notes[2].hihat_openness[0] = 255;
            Put(bars[0].notes[2], Codes::Hihat, 6);
            bars[0].notes[2].hihat_openness[6] = 128;
            Put(bars[0].notes[3], Codes::Snare, 0, 230);
            // Two bars are appended and the repeat runs from the first bar's begin repeat to the
            // last bar's end repeat; bars[0] is only read again after the appends, so no reference
            // into the vector is held across them.
            bars.push_back(MakeEmptyBar(4, 1));
            bars.push_back(MakeEmptyBar(4));
            bars.back().end_repeat = true;
            bars[0].begin_repeat = true;
        } },
    { "sticking",
        [] {
            bars.assign(1, MakeEmptyBar(2));
            // Ticks 0 and 6 are even and get NOTE_RIGHT, ticks 3 and 9 are odd and get NOTE_LEFT,
            // giving R L R L.
            for (int p : { 0, 3, 6, 9 })
                Put(bars[0].notes[0], Codes::Snare, p, 190, p % 2 ? NOTE_LEFT : NOTE_RIGHT);
            Put(bars[0].notes[1], Codes::Snare, 0, 190, NOTE_LEFT | NOTE_FLAM);
            // Only this case draws the sticking in colour; the test resets the flag before and
            // after every build.
            color_sticks = true;
        } },
};

// Reads the whole file into a string; a file that cannot be opened reads as empty, so the
// comparison then fails and its message names the path.
std::string Read(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

TEST(GoldenDumps, EditorPaneRecordsAreUnchanged)
{
    // Any value of the variable, even an empty one, turns on update mode.
    const bool update = std::getenv("LUDRA_UPDATE_GOLDEN") != nullptr;
    for (const Golden& g : kGoldens) {
        // The preferences are reset before every case so that no setting from a builder leaks into
        // the next dump.
        SetDefaultPrefs();
        color_sticks = false;
        g.build();
        // The extents are computed after the build and before the dump, so the dump reflects the
        // notes the builder just set.
        ComputeAllCodeExtents();
        const std::string dump = DumpEditor();
        // Reset here as well, so tests that run after this one do not inherit coloured sticking.
        color_sticks = false;
        const std::string path = std::string(LUDRA_SOURCE_DIR) + "/tests/engrave/golden/" + g.name + ".txt";
        // In update mode the file is written before it is read back, so the comparison that
        // follows passes unless the write failed.
        if (update) std::ofstream(path) << dump;
        EXPECT_EQ(dump, Read(path)) << g.name << ": compare with " << path;
    }
}
