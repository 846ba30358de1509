// Editing without a window: the hot cell under the mouse, the click cycle, adding with the line's volume,
// the volume, grace-note and sticking changes, and the bar operations with their guards and labels.
#include "editing/bar_editing.h"
#include "audio/playback.h"
#include "editing/commands.h"
#include "editing/recording.h"
#include "engrave/codes.h"
#include "app/editor_interaction.h"
#include "platform/messages.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/editor_pane.h"
#include "engrave/notation_key.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "editing/settings.h"
#include "score/road_map.h"
#include "score/undo.h"

#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        // The comma operator sets both sizes in one statement; the zoom and vertical centring
        // below read these sizes, so they must be set first.
        shell.window_width = 1024, shell.window_height = 768;
        splitter.frac = 0.5f;
        splitter.y = 384;
        SetEditorZoomFromSplitter();
        CenterEditorVertically(shell.window_height);
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        // The new file's bars are replaced by three empty four-quarter bars. ComputeAllCodeExtents
        // must follow, so that widths and extents match the new bars before any layout or hit
        // test.
        bars.assign(3, MakeEmptyBar(4));
        ComputeAllCodeExtents();
        // Undo is reset again after the bars are replaced, so every test starts with an empty
        // history at tip 0. The tests' undo_tip counts depend on this.
        ResetUndo();
        // quant is the number of subdivisions per quarter note, the divisor PointAt uses to place
        // the mouse.
        editor.quant = 4;
        // Both hi-hat entry modes start off, so the form a hi-hat click gives does not depend on
        // an earlier test.
        editor.half_open_hihat_active = editor.open_hihat_active = false;
        UpdateTracksFromNotationKey(false);
        // The width less 50 matches the 50-pixel strip at the window's left edge that PointAt
        // leaves out of the editor pane.
        ShowFirstEditorBar(shell.window_width - 50, shell.window_height);
    }
    // Puts the mouse over subdivision s of a bar on a track's row.
    static void PointAt(int bar, int s, int track)
    {
        // ComputeSubdivIndexForBar fills start with the bar's left x in score units.
        float start;
        ComputeSubdivIndexForBar(bar, start, 0);
        const int n = static_cast<int>(bars[bar].notes.size());
        // The bar's width is split evenly into notes times quant cells. For a four-quarter bar of
        // width 68 at quant 4, that is 16 cells of 4.25 each, so s = 5 lies 21.25 past start.
        const float x = start + static_cast<float>(s) * bars[bar].width / static_cast<float>(n * editor.quant);
        // The point sits 4.5 units above the track's staff line, inside the row the hot cell
        // search assigns to that track.
        const float y = codes.tracks[track].line - 4.5f;
        // Aspect ratio of the editor pane, which the camera's zoom is scaled by horizontally.
        const float a = static_cast<float>(shell.window_width - 50) / static_cast<float>(shell.window_height);
        camera.epan_x = camera.target_epan_x = x / a + 7; // the cell a little left of the pane's middle
        // Left edge of the visible pane in score x, from the pan centre less half the zoomed
        // width.
        const float left = (camera.epan_x - camera.ezoom / 2) * a;
        // fx is the point's fraction across the pane. edge is the fraction of the window taken by
        // the 50-pixel strip; at 1024 pixels that is about 0.0488.
        const float fx = (x - left) / (camera.ezoom * a), edge = 50.0f / static_cast<float>(shell.window_width);
        // Maps the pane fraction into normalised window x after the strip. For example, fx = 0.5
        // gives 0.0488 + 0.5 × 0.951 ≈ 0.524.
        mouse.x = edge + fx * (1 - edge);
        // Normalised y measured down from the top of the view, whose score y is epan_y plus half
        // the zoom.
        mouse.y = (camera.epan_y + camera.ezoom / 2 - y) / camera.ezoom;
    }
    // One frame's editing step with the latches set by the caller.
    static void Frame()
    {
        // Guides are refreshed and brought up to the current time before the step, so the step
        // sees the layout as it would be drawn.
        RefreshGuides();
        UpdateGuides(Now());
        EditorFrameStep();
        // Commit latches are cleared after the step, so a latch set by the caller acts in exactly
        // one frame and is not applied again.
        latched.commit_change = latched.commit_volume_change = latched.commit_grace_notes_change
            = latched.commit_remove_note = false;
        latched.key_space = latched.key_a = latched.key_n = latched.key_g = latched.key_f = latched.key_d
            = latched.key_y = latched.key_u = false;
    }
    static void Click()
    {
        latched.commit_change = true;
        Frame();
    }
    // p is the position inside the quarter, the same index the hot cell reports as position.
    static uint8_t Flags(int bar, int quarter, int track, int p)
    {
        return bars[bar].notes[quarter].note_flags[track][p];
    }
    static uint8_t Volume(int bar, int quarter, int track, int p)
    {
        return bars[bar].notes[quarter].note_volumes[track][p];
    }
};

} // namespace

// For each case, the mouse is placed by bar, subdivision and track, and the hot cell must give
// back the same bar and subdivision plus the derived quarter and position.
TEST_F(Editing, TheMouseFindsBarQuarterSubdivisionAndRow)
{
    struct Case {
        int quant, bar, s, track;
        int quarter, position;
    };
    // The expected positions fit the subdivision inside its quarter scaled to twelve per quarter.
    // At quant 4, s 5 is quarter 1, cell 1, so 1 × 12 / 4 = 3. At quant 2, s 3 is quarter 1, cell
    // 1, so 6. At quant 8, s 7 would give 10.5, and the table expects 11.
    const Case cases[] = {
        { 4, 0, 0, Cells::Snare, 0, 0 },
        { 4, 1, 5, Cells::Kick, 1, 3 },
        { 4, 2, 15, Cells::Hihat, 3, 9 },
        { 1, 1, 2, Cells::Snare, 2, 0 },
        { 2, 0, 3, Cells::FloorTom, 1, 6 },
        { 3, 1, 4, Cells::HighTom, 1, 4 },
        { 6, 2, 11, Cells::MidTom, 1, 10 },
        { 8, 0, 7, Cells::Crash, 0, 11 },
    };
    for (const Case& c : cases) {
        // quant is changed before PointAt, since the cell width it places the mouse by depends on
        // it.
        editor.quant = c.quant;
        PointAt(c.bar, c.s, c.track);
        const HotCell h = ComputeHotCell();
        SCOPED_TRACE(testing::Message() << "quant " << c.quant << " bar " << c.bar << " s " << c.s);
        EXPECT_EQ(h.bar, c.bar);
        EXPECT_EQ(h.subdivision, c.s);
        EXPECT_EQ(h.quarter, c.quarter);
        EXPECT_EQ(h.position, c.position);
        // Lines are compared rather than rows, because several tracks share one staff line and the
        // hot row may be any track on it.
        EXPECT_TRUE(codes.tracks[h.row].line == codes.tracks[c.track].line);
    }
}

TEST_F(Editing, ClicksCycleThroughTheTracksOfALine)
{
    // The cycle the help describes (msg::kClickCycle): an empty place takes the line's drum, its next drums,
    // then none; a note of the line's drum is removed first, then the next drums follow.
    EXPECT_EQ(ClickCycle(false, 2, 6), (std::vector<int> { 0, 1, -1, 0, 1, -1 }));
    // With a note of the line's drum already there, the cycle starts with -1, a removal, and then
    // steps through the other drums.
    EXPECT_EQ(ClickCycle(true, 2, 6), (std::vector<int> { -1, 1, 0, -1, 1, 0 }));
    EXPECT_EQ(ClickCycle(false, 1, 4), (std::vector<int> { 0, -1, 0, -1 }));
    EXPECT_EQ(ClickCycle(true, 4, 6), (std::vector<int> { -1, 1, 2, 3, 0, -1 }));
    EXPECT_NE(std::string(msg::kClickCycle).find("empty place: add the line's drum"), std::string::npos);
    EXPECT_NE(std::string(msg::kClickCycle).find("on a note: remove it"), std::string::npos);

    // The snare line holds Snare and Cross stick: Snare, Cross stick, nothing, Snare ...
    PointAt(0, 0, Cells::Snare);
    // The hot row is read from the hit test so its remap can be set. Setting it to Snare makes
    // Snare the line's entry drum, that is, index 0 of the cycle.
    const int row = ComputeHotCell().row;
    track_remap[row] = Cells::Snare;
    std::vector<std::pair<int, int>> expected;
    // Cycle index 0 is expected as Snare, 1 as Cross stick, and -1 as no note with a count of 0.
    for (int drum : ClickCycle(false, 2, 6))
        expected.push_back(drum < 0 ? std::pair { -1, 0 } : std::pair { drum ? Cells::CrossStick : Cells::Snare, 1 });
    for (const auto& [track, notes] : expected) {
        Click();
        // Both tracks of the line are scanned, so count checks that at most one of them holds a
        // note at a time.
        int found = -1, count = 0;
        for (int t : { Cells::Snare, Cells::CrossStick })
            if (Flags(0, 0, t, 0) & NOTE_PRESENT) found = t, count++;
        EXPECT_EQ(found, track);
        EXPECT_EQ(count, notes);
    }
    // Six clicks from tip 0 leave tip 6. The sixth step of the cycle is -1, hence the label
    // "remove note".
    EXPECT_EQ(undo_tip, 6) << "one undo state per click";
    EXPECT_STREQ(undo_stack[undo_tip].label, "remove note");
    EXPECT_STREQ(undo_stack[undo_tip - 1].label, "add note");

    // Clicks on an existing note remove it first, then go on through the line.
    PointAt(1, 0, Cells::Snare);
    // The remap is set again after this frame, because the test does not rely on it surviving the
    // cell change.
    Frame(); // a new cell ends the previous run
    track_remap[row] = Cells::Snare;
    // The note is written directly, so it records no undo state and the click run starts on a cell
    // that already has a Snare note.
    bars[1].notes[0].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    bars[1].notes[0].note_volumes[Cells::Snare][0] = 25;
    Click();
    EXPECT_EQ(Flags(1, 0, Cells::Snare, 0), 0);
    // The second click of the removal-first cycle is index 1, the Cross stick.
    Click();
    EXPECT_TRUE(Flags(1, 0, Cells::CrossStick, 0) & NOTE_PRESENT);
}

// Over an empty score's staff the status line says how to start; once a note is there, only the drum.
TEST_F(Editing, TheEmptyStaffSaysHowToStart)
{
    PointAt(0, 0, Cells::Kick);
    Frame();
    // The kick line has one drum, so its hint carries no choices.
    EXPECT_EQ(EditorHoverText(), std::string("Kick") + msg::kEmptyEditorHint);
    PointAt(0, 0, Cells::Snare);
    Frame();
    // rfind with position 0 is a starts-with test. The snare line has two drums, so its hint
    // starts with the choices text.
    EXPECT_EQ(EditorHoverText().rfind(std::string("Snare") + msg::kEmptyEditorHintChoices, 0), 0u) << EditorHoverText();
    Click();
    // Once a note exists, the text starts with the drum name and a bracket instead of the hint.
    EXPECT_EQ(EditorHoverText().rfind("Snare [", 0), 0u) << EditorHoverText();
}

TEST_F(Editing, TheHihatCountsThreeFormsAndASingleChoiceAlternates)
{
    // The kick is alone on its line: add, remove, add.
    PointAt(2, 0, Cells::Snare);
    Frame(); // another cell first, so that no earlier click run goes on here
    // At quant 4, s 4 is the first cell of quarter 1, which is why the checks read quarter 1,
    // position 0.
    PointAt(0, 4, Cells::Kick);
    for (int i = 0; i < 3; i++) {
        Click();
        // Even clicks leave a kick note and odd clicks remove it, since the line has one drum.
        EXPECT_EQ((Flags(0, 1, Cells::Kick, 0) & NOTE_PRESENT) != 0, i % 2 == 0) << i;
    }
    // Closed, half-open and open hi-hat in turn, then the crash that shares the line, then nothing.
    PointAt(0, 8, Cells::Hihat);
    Frame();
    track_remap[ComputeHotCell().row] = Cells::Hihat;
    // Closed, half-open and open are expected as these openness values on the same note, one per
    // click.
    const int openness[3] = { 0, 128, 255 };
    for (int o : openness) {
        Click();
        EXPECT_TRUE(Flags(0, 2, Cells::Hihat, 0) & NOTE_PRESENT);
        EXPECT_EQ(bars[0].notes[2].hihat_openness[0], o);
    }
    // The fourth click moves to the crash on the same line, and the hi-hat note is removed in the
    // same step.
    Click();
    EXPECT_TRUE(Flags(0, 2, Cells::Crash, 0) & NOTE_PRESENT);
    EXPECT_FALSE(Flags(0, 2, Cells::Hihat, 0) & NOTE_PRESENT) << "one note per line and position";
    Click();
    EXPECT_FALSE((Flags(0, 2, Cells::Crash, 0) | Flags(0, 2, Cells::Hihat, 0)) & NOTE_PRESENT);
}

TEST_F(Editing, AddingKeepsTheLinesVolumeAndChangesFollowTheirKeys)
{
    PointAt(0, 0, Cells::Snare);
    Frame();
    const int row = ComputeHotCell().row;
    // A Snare note of volume 25 is placed directly, while the line's entry track is set to Cross
    // stick below.
    bars[0].notes[0].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    bars[0].notes[0].note_volumes[Cells::Snare][0] = 25;
    track_remap[row] = Cells::CrossStick;
    // The run begins on a cell where the entry track has no note: the first click adds it.
    Click();
    EXPECT_EQ(Flags(0, 0, Cells::Snare, 0), 0);
    EXPECT_EQ(Volume(0, 0, Cells::CrossStick, 0), 25) << "the replaced note's volume stays";

    // Each case sets a note's flags and volume, sets one latch, and expects a volume, flags and
    // undo label after one frame.
    struct Case {
        uint8_t volume, flags;
        bool* latch;
        uint8_t want_volume, want_flags;
        const char* label;
    };
    bool& right = latched.commit_volume_change;
    bool& middle = latched.commit_grace_notes_change;
    // The right-click rows show the volume step depends on the current volume: 50 and 203 go up,
    // while 204 wraps to 25. The middle-click rows take drag to none and flam to drag. U on a
    // left-sticking note leaves only right.
    const Case cases[] = {
        { 50, NOTE_PRESENT, &right, 190, NOTE_PRESENT, "change note volume" },
        { 203, NOTE_PRESENT, &right, 230, NOTE_PRESENT, "change note volume" },
        { 204, NOTE_PRESENT, &right, 25, NOTE_PRESENT, "change note volume" },
        { 190, NOTE_PRESENT, &latched.key_a, 230, NOTE_PRESENT, "set accent volume" },
        { 190, NOTE_PRESENT, &latched.key_g, 25, NOTE_PRESENT, "set ghost volume" },
        { 190, NOTE_PRESENT | NOTE_DRAG, &latched.key_f, 190, NOTE_PRESENT | NOTE_FLAM, "toggle flam" },
        { 190, NOTE_PRESENT | NOTE_DRAG, &middle, 190, NOTE_PRESENT, "change grace notes" },
        { 190, NOTE_PRESENT | NOTE_FLAM, &middle, 190, NOTE_PRESENT | NOTE_DRAG, "change grace notes" },
        { 190, NOTE_PRESENT, &latched.key_y, 190, NOTE_PRESENT | NOTE_LEFT, "toggle left" },
        { 190, NOTE_PRESENT | NOTE_LEFT, &latched.key_u, 190, NOTE_PRESENT | NOTE_RIGHT, "toggle right" },
    };
    for (const Case& c : cases) {
        // Flags and volume are written directly, so every case starts from its own note, whatever
        // the previous case left.
        bars[0].notes[0].note_flags[Cells::CrossStick][0] = c.flags;
        bars[0].notes[0].note_volumes[Cells::CrossStick][0] = c.volume;
        *c.latch = true;
        // Frame clears the latch after the step, so the next case starts with no latch set.
        Frame();
        EXPECT_EQ(Volume(0, 0, Cells::CrossStick, 0), c.want_volume) << c.label;
        EXPECT_EQ(Flags(0, 0, Cells::CrossStick, 0), c.want_flags) << c.label;
        EXPECT_STREQ(undo_stack[undo_tip].label, c.label);
    }
    // Sticking on a foot track is refused and records nothing.
    PointAt(0, 4, Cells::Kick);
    // The click adds a kick note at quarter 1, so the sticking key has a note to act on.
    Click();
    // The tip is kept to show that the refused sticking change adds no undo state.
    const int tip = undo_tip;
    latched.key_y = true;
    Frame();
    EXPECT_EQ(Flags(0, 1, Cells::Kick, 0), NOTE_PRESENT);
    EXPECT_EQ(undo_tip, tip);
    // Delete removes the note at the hot cell.
    latched.commit_remove_note = true;
    Frame();
    EXPECT_EQ(Flags(0, 1, Cells::Kick, 0), 0);
    EXPECT_STREQ(undo_stack[undo_tip].label, "remove note");
}

TEST_F(Editing, BarOperationsGuardsAndLabels)
{
    struct Case {
        const char* what;
        // One empty four-quarter bar is made per entry. A nonzero value gives a simile bar, 1 for
        // a one-bar repeat sign and 2 for a two-bar sign, as the case names use them.
        std::vector<int> similes; // the score before
        std::function<bool()> run; // false: refused by its guard
        size_t bars_after;
        const char* label; // null: nothing recorded
    };
    const Case cases[] = {
        { "insert", { 0, 0 },
            [] {
                InsertBar(0, false);
                return true;
            },
            3, "insert bar" },
        { "duplicate a one-bar repeat", { 0, 1 },
            [] {
                InsertBar(1, true);
                // Duplicating the one-bar repeat at bar 1 must give a simile bar at index 2.
                return bars[2].simile == 1;
            },
            3, "insert bar" },
        { "remove the only bar", { 0 }, [] { return CanRemoveBar(0); }, 1, nullptr },
        { "remove the bar a repeat sign needs", { 0, 1 }, [] { return CanRemoveBar(0); }, 2, nullptr },
        { "remove after a repeat sign", { 0, 1 },
            [] {
                if (!CanRemoveBar(1)) return false;
                RemoveBar(1);
                return true;
            },
            1, "remove bar" },
        { "remove before a two-bar sign", { 0, 0, 2, 0 }, [] { return CanRemoveBar(0) || CanRemoveBar(1); }, 4,
            nullptr },
        { "remove after a two-bar sign", { 0, 0, 2, 0 },
            [] {
                if (!CanRemoveBar(3)) return false;
                RemoveBar(3);
                return true;
            },
            3, "remove bar" },
        { "repeat two bars on bar 0", { 0, 0 }, [] { return CanRepeatTwoBars(0); }, 2, nullptr },
        { "repeat two bars", { 0, 0, 0, 0 },
            [] {
                if (!CanRepeatTwoBars(3)) return false;
                RepeatTwoBars(2);
                return bars[4].simile == 2;
            },
            5, "insert double repeat" },
        { "repeat a bar", { 0 },
            [] {
                RepeatBar(0);
                // A new one-bar repeat bar is expected with width 34.
                return bars[1].simile == 1 && bars[1].width == 34;
            },
            2, "insert single repeat" },
        { "more quarters", { 0 },
            [] {
                IncreaseNotesInBar(0);
                // Widths go at 17 per quarter here: five quarters give 85.
                return bars[0].notes.size() == 5 && bars[0].width == 85;
            },
            1, "increase notes" },
        { "fewer quarters on a simile bar", { 0, 1 }, [] { return CanChangeNotesInBar(1); }, 2, nullptr },
        { "begin repeat", { 0 },
            [] {
                ToggleBeginRepeat(0);
                return bars[0].begin_repeat;
            },
            1, "toggle begin repeat" },
        { "end repeat", { 0 },
            [] {
                ToggleEndRepeat(0);
                return bars[0].end_repeat;
            },
            1, "toggle end repeat" },
        { "line break", { 0, 0 },
            [] {
                ToggleLineBreak(0);
                // The break splits the two bars into two layout strips.
                return bars[0].line_break && strips.size() == 2;
            },
            2, "toggle line break" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds bars, extents and strips and resets undo, so tip 0 afterwards means
        // the case recorded nothing.
        bars.clear();
        for (int s : c.similes)
            bars.push_back(MakeEmptyBar(4, s));
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
        ResetUndo();
        // A case's result must match whether it expects a label. Refused cases return false and
        // expect no undo state.
        EXPECT_EQ(c.run(), c.label != nullptr);
        EXPECT_EQ(bars.size(), c.bars_after);
        if (c.label)
            EXPECT_STREQ(undo_stack[undo_tip].label, c.label);
        else
            EXPECT_EQ(undo_tip, 0);
    }
    // Three beats of width 51 become four of 68; one beat cannot lose another.
    bars.assign(1, MakeEmptyBar(3));
    // 51 is three quarters at 17 each, and four quarters give 4 × 17 = 68.
    IncreaseNotesInBar(0);
    EXPECT_FLOAT_EQ(bars[0].width, 68);
    bars.assign(1, MakeEmptyBar(1));
    ResetUndo();
    // A one-quarter bar is left at one quarter, and tip 0 shows no undo state was recorded.
    DecreaseNotesInBar(0);
    EXPECT_EQ(bars[0].notes.size(), 1u);
    EXPECT_EQ(undo_tip, 0);
}

TEST_F(Editing, BarsAreCopiedCutAndPastedBeforeSimileBars)
{
    bars.assign(4, MakeEmptyBar(4));
    // Bar 0 has three quarters, with a Snare note at quarter 1 and a begin repeat. Bars 2 and 3
    // are one-bar repeats.
    bars[0] = MakeEmptyBar(3);
    bars[0].notes[1].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    bars[0].begin_repeat = true;
    bars[2] = MakeEmptyBar(4, 1);
    bars[3] = MakeEmptyBar(4, 1);
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    // A simile bar is refused as a copy source.
    EXPECT_FALSE(CopyBar(2)) << "not a simile bar";
    ASSERT_TRUE(CopyBar(0));
    // The copied bar does not carry the begin repeat sign.
    EXPECT_FALSE(sel_layout_bar.begin_repeat);
    // Pasting at bar 1 puts the copy at index 2, after bar 1 and before the two simile bars. The
    // score grows to five bars.
    ASSERT_TRUE(PasteBar(1));
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[2].notes.size(), 3u);
    EXPECT_TRUE(bars[2].notes[1].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    // The simile bars that follow take the pasted bar's three quarters.
    EXPECT_EQ(QuarterCount(bars[3]), 3) << "the simile bars after it take its quarter notes";
    EXPECT_EQ(QuarterCount(bars[4]), 3);
    EXPECT_STREQ(undo_stack[undo_tip].label, "paste bar");
    ASSERT_TRUE(CutBar(0));
    EXPECT_EQ(bars[0].notes[1].note_flags[Cells::Snare][0], 0);
    // Cutting empties bar 0's notes but keeps its three quarters, so its width stays 3 × 17 = 51.
    EXPECT_FLOAT_EQ(bars[0].width, 51);
    EXPECT_TRUE(bars[0].begin_repeat) << "the bar itself stays with its repeat sign";
    EXPECT_STREQ(undo_stack[undo_tip].label, "cut bar");
}

// Bar operations on a song with a road map keep it playable: what would break it is not done and says why;
// copies leave the marks where they stand; a bar inserted into an ending joins it.
TEST_F(Editing, BarOperationsKeepTheRoadMapPlayable)
{
    // Layout: bar 0 has a begin repeat and a segno. Bars 1 and 2 are the first ending, and bar 2
    // ends the repeat. Bar 3 is the second ending with To Coda. Bar 4 jumps D.S. al Coda, and bar
    // 5 is the coda.
    bars.assign(6, MakeEmptyBar(4));
    bars[0].begin_repeat = true;
    bars[0].marks = kSegno;
    bars[1].endings = bars[2].endings = 1;
    bars[2].end_repeat = true;
    bars[3].endings = 2;
    bars[3].marks = kToCoda;
    bars[4].jump = Jump::DalSegnoAlCoda;
    bars[5].marks = kCoda;
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ResetUndo();
    // The string is static because a lambda converted to a plain function pointer may not capture.
    // The old hook is saved and restored at the end.
    static std::string said;
    said.clear();
    void (*const status)(const char*) = window_hooks.status_message;
    window_hooks.status_message = [](const char* text) { said = text; };

    // Removing the coda would leave To Coda with no target, so the bar stays and the reason goes
    // to the status hook.
    RemoveBar(5);
    EXPECT_EQ(bars.size(), 6u);
    EXPECT_EQ(said, "Not done: the road map could not be played (\"To Coda\" without a coda)");
    EXPECT_EQ(undo_tip, 0) << "nothing recorded";
    // Removing the first ending's end repeat is not done; the flag stays set.
    ToggleEndRepeat(2);
    EXPECT_TRUE(bars[2].end_repeat) << "the first ending keeps its end repeat";

    InsertBar(1, false);
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_EQ(bars[2].endings, 1) << "an empty bar inside the first ending joins it";
    // Duplicating bar 0 leaves the segno on bar 0 and none on the copy at bar 1.
    InsertBar(0, true);
    EXPECT_TRUE(bars[0].marks & kSegno);
    EXPECT_EQ(bars[1].marks, 0) << "the copy leaves the segno where it stands";
    ASSERT_TRUE(CopyBar(0));
    EXPECT_EQ(sel_layout_bar.marks, 0);
    std::string why;
    // ValidRoadMap fills why with the reason when it fails, so a failure message shows it.
    EXPECT_TRUE(ValidRoadMap(bars, &why)) << why;
    window_hooks.status_message = status;
}

// The road map's edits: each one entry of the history, the playing order follows, and a change that could
// not be played is refused with the reason.
TEST_F(Editing, RoadMapEditsAreRecordedAndRefusedWhenUnplayable)
{
    static std::string said;
    said.clear();
    void (*const status)(const char*) = window_hooks.status_message;
    window_hooks.status_message = [](const char* text) { said = text; };

    // This test uses the fixture's three bars. A D.S. without a segno is refused, and the jump
    // stays None.
    SetJump(2, Jump::DalSegno);
    EXPECT_EQ(bars[2].jump, Jump::None);
    EXPECT_EQ(said, "Not done: the road map could not be played (a D.S. without a segno)");
    ToggleRoadMark(1, kSegno);
    SetJump(2, Jump::DalSegno);
    // UndoLabel gives the top entry's label prefixed with "Undo ".
    EXPECT_EQ(UndoLabel(), "Undo set jump");
    // The bars play 0 to 2, then the D.S. goes back to the segno at bar 1 and plays to the end.
    EXPECT_EQ(playback_bar_seq, (std::vector<int> { 0, 1, 2, 1, 2 }));
    // Setting a segno on bar 0 moves it from bar 1, so only one segno remains and playback now
    // returns to bar 0.
    ToggleRoadMark(0, kSegno);
    EXPECT_EQ(bars[1].marks, 0) << "the segno moved";
    EXPECT_EQ(playback_bar_seq, (std::vector<int> { 0, 1, 2, 0, 1, 2 }));

    // Bar 1 has no end repeat yet, so the count stays at its value of 2.
    SetRepeatCount(1, 3);
    EXPECT_EQ(bars[1].repeat_count, 2) << "only an end repeat has a count";
    ToggleEndRepeat(1);
    // With an end repeat, 100 is outside the 2 to 99 the message gives, so the count is not set.
    SetRepeatCount(1, 100);
    EXPECT_EQ(said, "Not done: the road map could not be played (bar 2: played 100 times (2 to 99 are possible))");
    SetRepeatCount(1, 3);
    EXPECT_EQ(bars[1].repeat_count, 3);
    SetEndings(1, 1, 1);
    EXPECT_EQ(bars[1].endings, 1);
    // "Chorus" is six characters, which is why the expected string keeps kMaxSectionMarkLength - 6
    // x's after the leading tab is dropped.
    SetSectionMark(0, "\tChorus" + std::string(40, 'x'));
    EXPECT_EQ(bars[0].section, "Chorus" + std::string(kMaxSectionMarkLength - 6, 'x')) << "no tab, cut at its length";
    // Undo steps back one edit at a time: first the section mark, then the endings. The repeat
    // count edits before them stay.
    Undo();
    EXPECT_TRUE(bars[0].section.empty());
    Undo();
    EXPECT_EQ(bars[1].endings, 0);
    window_hooks.status_message = status;
}

// The road map's keys step to what the road map can play, each step one edit.
TEST_F(Editing, RoadMapKeysStepThroughWhatCanBePlayed)
{
    static std::string said;
    said.clear();
    void (*const status)(const char*) = window_hooks.status_message;
    window_hooks.status_message = [](const char* text) { said = text; };
    // Six bars, with the repeat running over bars 0 to 2.
    bars.assign(6, MakeEmptyBar(4)); // |: 1 2 3 :| 4 5 6
    bars[0].begin_repeat = true;
    bars[2].end_repeat = true;
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ResetUndo();

    // Bar 2, the last bar of the repeat, becomes the first ending.
    CycleEndings(2, 2);
    EXPECT_EQ(bars[2].endings, 1);
    EXPECT_EQ(UndoLabel(), "Undo set ending");
    // Pass 1 is taken by bar 2, so bar 3 gets ending 2. One more step finds no pass above the
    // repeat count and clears it.
    CycleEndings(3, 3);
    EXPECT_EQ(bars[3].endings, 2) << "pass 1 is taken: the second ending";
    CycleEndings(3, 3);
    EXPECT_EQ(bars[3].endings, 0) << "no pass above the count: none";
    // The end repeat at bar 2 steps from 2 to 3. Bar 3 has no end repeat and stays at 2. A step of
    // -5 stops at 2.
    StepRepeatCount(2, 1);
    EXPECT_EQ(bars[2].repeat_count, 3);
    StepRepeatCount(3, 1);
    EXPECT_EQ(bars[3].repeat_count, 2) << "no end repeat";
    StepRepeatCount(2, -5);
    EXPECT_EQ(bars[2].repeat_count, 2) << "never below 2";

    // Stepping the jump offers only what the road map can play. With no segno, To Coda or Fine,
    // D.C. comes first.
    CycleJump(5);
    EXPECT_EQ(bars[5].jump, Jump::DaCapo) << "without segno, To Coda or Fine only D.C. can be played";
    ToggleRoadMark(1, kSegno);
    // With a segno on bar 1, the steps go on from D.C. to None, then to D.S.
    CycleJump(5);
    EXPECT_EQ(bars[5].jump, Jump::None);
    CycleJump(5);
    EXPECT_EQ(bars[5].jump, Jump::DalSegno);
    ToggleRoadMark(4, kFine);
    // A Fine on bar 4 makes D.C. al Fine playable, and it is the next step.
    CycleJump(5);
    EXPECT_EQ(bars[5].jump, Jump::DaCapoAlFine);

    // Letters come in bar order: A on bar 0, B on bar 3. Clearing A and adding a letter on bar 4
    // gives C, and B stays on bar 3.
    ToggleRehearsalLetter(0);
    ToggleRehearsalLetter(3);
    EXPECT_EQ(bars[0].section, "A");
    EXPECT_EQ(bars[3].section, "B");
    ToggleRehearsalLetter(0);
    EXPECT_TRUE(bars[0].section.empty());
    ToggleRehearsalLetter(4);
    EXPECT_EQ(bars[4].section, "C");
    std::string why;
    EXPECT_TRUE(ValidRoadMap(bars, &why)) << why;
    // said stays empty because none of these steps was refused.
    EXPECT_TRUE(said.empty()) << said;
    window_hooks.status_message = status;
}

// A take from the kit goes in as one edit "record": it replaces the notes of the bars it covers (or merges into
// them), bars are appended where the song ends, and one undo takes it out whole.
TEST_F(Editing, ATakeIsOneEditThatReplacesOrMerges)
{
    // Fixture bar 1 gets a Snare note and an end repeat before the take is committed over it.
    bars[1].notes[0].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    bars[1].notes[0].note_volumes[Cells::Snare][0] = kNormalVolume;
    bars[1].end_repeat = true;
    ResetUndo();
    // Three take bars, each with an accented kick on its first beat.
    std::vector<Bar> take(3, MakeEmptyBar(4));
    for (Bar& b : take) {
        b.notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
        b.notes[0].note_volumes[Cells::Kick][0] = kAccentVolume;
    }
    // Each mode runs from the same score, because the undo at the end of the iteration restores
    // it.
    for (const bool replace : { true, false }) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        // A three-bar take at bar 1 covers bars 1 and 2 and appends a fourth bar, as the song has
        // only three.
        ASSERT_TRUE(CommitTake(1, take, replace));
        EXPECT_STREQ(undo_stack[undo_tip].label, "record");
        ASSERT_EQ(bars.size(), 4u) << "a bar appended";
        EXPECT_TRUE(bars[1].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
        // The snare survives only when merging. Replacing drops the bar's old notes.
        EXPECT_EQ((bars[1].notes[0].note_flags[Cells::Snare][0] & NOTE_PRESENT) != 0, !replace);
        EXPECT_TRUE(bars[1].end_repeat) << "the bar keeps its road map";
        EXPECT_TRUE(bars[3].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
        // One undo removes the whole take, including the appended bar.
        DoUndo();
        ASSERT_EQ(bars.size(), 3u) << "undone whole";
        EXPECT_FALSE(bars[1].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
        EXPECT_TRUE(bars[1].notes[0].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    }
    // Start bar 5 lies past the three bars, and an empty take has nothing to commit; both return
    // false.
    EXPECT_FALSE(CommitTake(5, take, true)) << "past the song's end";
    EXPECT_FALSE(CommitTake(0, {}, true)) << "nothing played";
}

// A take recorded from the kit's input: its strokes shown at their nearest 48th as they come, then quantised
// into the song at the bar recording began, with a summary of what came in and what did not.
TEST_F(Editing, ARecordedTakeIsPreviewedThenCommitted)
{
    ResetUndo();
    // secs_per_note is taken as the length of one quarter, and downbeat below is four of them
    // after the origin.
    const double spq = secs_per_note; // the downbeat after one bar of count-in
    RecordingSession session;
    BeginTake(session, 1, *KitMapPreset("Roland TD"), 1, 0);
    session.origin_ns = 1000000000u; // the first count-in click, as playback found it
    // Converts seconds after the origin into event time in nanoseconds.
    const auto at = [&](double seconds) { return static_cast<uint64_t>(1e9 + seconds * 1e9); };
    const double downbeat = 4 * spq;
    // 0x99 is a MIDI note-on and 0x89 a note-off on channel 10. The first stroke falls in the
    // count-in. The kick comes 4 ms after the downbeat. The note-off is no stroke. Key 60 has no
    // drum in the preset.
    const MidiInputEvent played[] = { { at(downbeat / 2), 0x99, 38, 90 }, { at(downbeat + 0.004), 0x99, 36, 100 },
        { at(downbeat + spq), 0x99, 40, 100 }, { at(downbeat + spq), 0x89, 40, 0 },
        { at(downbeat + 2 * spq), 0x99, 60, 100 } };
    AddTakeEvents(session, played, 5);
    const std::vector<PreviewStroke> preview = PreviewStrokes(session);
    ASSERT_EQ(preview.size(), 2u) << "the count-in stroke and the key without a drum are not shown";
    EXPECT_EQ(preview[0].bar, 1);
    EXPECT_EQ(preview[0].quarter, 0);
    // The stroke 4 ms late still shows at 48th 0 of the bar's first quarter.
    EXPECT_EQ(preview[0].at48, 0);
    EXPECT_EQ(preview[0].track, Cells::Kick);
    EXPECT_EQ(preview[1].quarter, 1);
    EXPECT_EQ(preview[1].track, Cells::Snare) << "the rim played alone: the snare";
    // FinishTake with true commits the take as one "record" edit and returns the summary text and
    // report lines.
    const TakeSummary summary = FinishTake(session, true);
    EXPECT_TRUE(summary.committed);
    // The summary counts two strokes, with none moved more than a 64th, one count-in stroke
    // dropped, and key 60 not mapped.
    EXPECT_EQ(summary.text,
        "Recorded 1 bar from bar 2: 2 strokes (0 moved more than a 64th); 1 played in the count-in dropped; keys not "
        "mapped: 60");
    EXPECT_NE(std::find(summary.report.begin(), summary.report.end(), "  Snare: 1"), summary.report.end());
    EXPECT_STREQ(undo_stack[undo_tip].label, "record");
    EXPECT_TRUE(bars[1].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
    EXPECT_TRUE(bars[1].notes[1].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    // A session that received no events commits nothing and reports that.
    RecordingSession nothing;
    BeginTake(nothing, 0, *KitMapPreset("Roland TD"), 1, 0);
    EXPECT_EQ(FinishTake(nothing, true).text, "Nothing was recorded");
}
