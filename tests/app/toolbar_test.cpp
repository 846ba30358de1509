// The toolbar's effects without a window: the layout sliders (page geometry, text blocks and view that
// scale with the staff width, one undo entry per drag) and the status line's indicator texts.
#include "app/editor_interaction.h"
#include "engrave/codes.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/toolbar.h"
#include "app/views.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"
#include "score/undo.h"

#include <gtest/gtest.h>

namespace {

// Fixture for every test below: default preferences, loaded glyphs, a 1024 x 768 window, twelve
// bars from MakeEmptyBar(4) measured and laid out into strips, one annotation at (40, -30) with
// height 4, an empty undo history and no slider held.
class Toolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        shell.window_width = 1024, shell.window_height = 768;
        bars.assign(12, MakeEmptyBar(4));
        ComputeAllCodeExtents();
        annotations.clear();
        Annotation a;
        a.x = 40, a.y = -30, a.height_in_pnts = 4;
        annotations.push_back(a);
        ComputeLayoutStrips();
        ResetUndo();
        // -1 means no slider is held, so a drag left over from one test cannot turn into an undo
        // entry in the next.
        toolbar.active_slider_id = -1;
    }
};

TEST_F(Toolbar, StaffWidthSliderScalesPageTextAndView)
{
    const float page_w = page_width, lz = camera.lzoom, lx = camera.lpan_x;
    strip_width_slider_val = 10000; // 500 units
    ApplyLayoutSlider(1);
    EXPECT_FLOAT_EQ(doc_settings.strip_width, 500);
    EXPECT_NEAR(page_height, 1.4142857f * page_width, 1e-3f);
    // The margins scale with the strip width against a base of 200, so at 500 each side is 2.5
    // times the preference's margin.
    EXPECT_NEAR(page_width, 500 + 2 * doc_settings.horz_margin * 500 / 200, 1e-3f);
    // r is how much the page grew; the text blocks and the layout zoom and pan must all grow by
    // the same factor.
    const float r = page_width / page_w;
    EXPECT_NEAR(annotations[0].x, 40 * r, 1e-3f);
    EXPECT_NEAR(annotations[0].y, -30 * r, 1e-3f);
    EXPECT_NEAR(annotations[0].height_in_pnts, 4 * r, 1e-3f);
    EXPECT_NEAR(camera.lzoom, lz * r, 1e-3f);
    EXPECT_NEAR(camera.lpan_x, lx * r, 1e-3f);
    EXPECT_FALSE(camera.lock_lpan_x);
    EXPECT_TRUE(made_unsaved_changes);
}

TEST_F(Toolbar, BlendAndDurationSlidersRemeasureTheCells)
{
    // Snare notes at positions 0, 3, 6 and 9 give the first cell content, so its width depends on
    // the blend and duration factors.
    for (int p : { 0, 3, 6, 9 })
        bars[0].notes[0].note_volumes[Cells::Snare][p] = 128;
    blend_slider_val = 0;
    duration_slider_val = 10000;
    // Slider 4 is duration and slider 3 is blend: full duration with no blend sets the baseline
    // width, and the reverse settings must change it.
    ApplyLayoutSlider(4);
    const float before = bars[0].notes[0].width;
    duration_slider_val = 0;
    blend_slider_val = 10000;
    ApplyLayoutSlider(3);
    EXPECT_FLOAT_EQ(doc_settings.blend_factor, 1);
    EXPECT_FLOAT_EQ(doc_settings.duration_factor, 0);
    EXPECT_NE(bars[0].notes[0].width, before);
    ideal_staff_spacing_slider_val = 5000;
    ApplyLayoutSlider(2);
    // A slider value of 5000 gives a spacing of 10.
    EXPECT_FLOAT_EQ(doc_settings.ideal_staff_spacing, 10);
}

TEST_F(Toolbar, ASliderDragIsOneUndoStepRecordedAtRelease)
{
    // Frames while slider 2 is held, each changing the value, then the release.
    for (int v : { 100, 200, 300, 400 }) {
        ideal_staff_spacing_slider_val = v;
        ApplyLayoutSlider(2);
        // Each held frame passes the held slider's id, which records nothing; the first release
        // (id 0) writes one entry, and a second release adds none.
        FinishLayoutSliderDrag(2);
        EXPECT_EQ(undo_head, 0);
    }
    FinishLayoutSliderDrag(0);
    EXPECT_EQ(undo_head, 1);
    EXPECT_STREQ(undo_stack[1].label, "change ideal staff spacing");
    FinishLayoutSliderDrag(0);
    EXPECT_EQ(undo_head, 1);
    // A press on another widget records nothing.
    FinishLayoutSliderDrag(9);
    FinishLayoutSliderDrag(0);
    EXPECT_EQ(undo_head, 1);
}

TEST_F(Toolbar, IndicatorCountsTwoBarRepeatsAsTwoBars)
{
    bars[2].simile = 2;
    // Bar index 2 counts as bars 3 and 4, so index 3 shows as 5 and index 4 as 6.
    EXPECT_EQ(DisplayedBarNumber(4), 6);
    EXPECT_EQ(DisplayedBarNumber(2), 3);
    // The note and subdivision indices are shown one-based: note 1 becomes 2, position 2 of quant
    // 4 becomes 3/4, and -1 shows as "-".
    EXPECT_EQ(BarIndicatorText(4, 1, 2, 4), "Bar 6  Note 2  Subdiv 3/4");
    EXPECT_EQ(BarIndicatorText(0, -1, -1, 4), "Bar 1  Note -  Subdiv -/-");
    EXPECT_EQ(BarIndicatorText(-1, -1, -1, 4), "Bar -  Note -  Subdiv -/-");
}

TEST_F(Toolbar, NoteDescriptionNamesVolumeOpennessAndDrum)
{
    struct Case {
        int track, volume, openness;
        const char* text;
    };
    const Case cases[] = {
        { Cells::Snare, 230, 0, "Accented snare" },
        { Cells::Snare, 40, 0, "Ghosted snare" },
        { Cells::Snare, 128, 0, "Snare" },
        { Cells::Hihat, 128, kHihatHalfOpen, "Half-open hi-hat" },
        { Cells::Hihat, 128, 0, "Closed hi-hat" },
        { Cells::Hihat, 230, kHihatOpen, "Accented open hi-hat" },
    };
    for (const Case& c : cases) {
        // Rebuilding bar 0 for each case keeps the previous case's note from leaking into the
        // description.
        bars[0] = MakeEmptyBar(4);
        bars[0].notes[1].note_volumes[c.track][3] = static_cast<uint8_t>(c.volume);
        bars[0].notes[1].hihat_openness[3] = static_cast<uint8_t>(c.openness);
        editor.hot_cell = HotCell();
        editor.hot_cell.bar = 0, editor.hot_cell.quarter = 1, editor.hot_cell.position = 3,
        editor.hot_cell.track = c.track;
        EXPECT_EQ(HotNoteDescription(), c.text);
    }
    // Position 4 holds no note in the rebuilt bar.
    editor.hot_cell.position = 4;
    EXPECT_EQ(HotNoteDescription(), "N/A");
}

} // namespace
