// The cameras without a window: smoothing and clamping, the arrow keys, the layout's steps between staff
// lines, the splitter, the wheel's 0.2 s step, and playback with the views following and coming back.
#include "app/camera.h"
#include "engrave/pane_geometry.h"
#include "engrave/codes.h"
#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/layout_file.h"
#include "app/playback_view.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"
#include "score/undo.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

namespace {

class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        shell.window_width = 1024, shell.window_height = 768;
        splitter.frac = 0.5f, splitter.y = 384;
        splitter.editor_pane_collapsed = false;
        SetEditorZoomFromSplitter();
        CenterEditorVertically(shell.window_height);
        bars.assign(8, MakeEmptyBar(4));
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
        ComputePlaybackBarSequence();
        ResetLayoutCamera(false, shell.window_width - 50, shell.window_height);
        ShowFirstEditorBar(shell.window_width - 50, shell.window_height);
    }
    void TearDown() override
    {
        if (playing.load()) StopPlaying();
        autoscroll = false;
        num_pages_per_row = 1;
    }
    static float A() { return static_cast<float>(shell.window_width - 50) / static_cast<float>(shell.window_height); }
    static float BarCentre(int bar)
    {
        float x = 0;
        for (int i = 0; i < bar; i++)
            x += ComputeFullBarWidth(i);
        return x + ComputeFullBarWidth(bar) / 2;
    }
};

} // namespace

TEST_F(Views, SmoothingApproachesTheTargetAndTheEditorStaysOnTheScore)
{
    camera.target_epan_x = camera.epan_x + 10;
    SmoothCameras(0.01f);
    EXPECT_NEAR(camera.epan_x, camera.target_epan_x - 9, 1e-4) << "a tenth of the way at 10 per second in 0.01 s";
    for (int i = 0; i < 400; i++)
        SmoothCameras(0.01f);
    EXPECT_NEAR(camera.epan_x, camera.target_epan_x, 0.031f);
    EXPECT_FLOAT_EQ(camera.target_epan_x, camera.epan_x) << "the target snaps to where the camera stopped";
    SmoothCameras(0.2f);
    camera.target_epan_x = -50;
    ClampEditorPanTarget();
    EXPECT_FLOAT_EQ(camera.target_epan_x, LeftmostEditorPan(PaneWidth(shell.window_width), shell.window_height));
    camera.target_epan_x = 1e6f;
    ClampEditorPanTarget();
    EXPECT_FLOAT_EQ(camera.target_epan_x, ComputeEditorTotalWidth() / A());
}

TEST_F(Views, ArrowKeysStepByBarsAndStaffLines)
{
    struct Case {
        float c;
        int key, bar;
    };
    for (const Case& k : { Case { 2.5f, GLFW_KEY_RIGHT, 3 }, Case { 2.5f, GLFW_KEY_LEFT, 1 },
             Case { 2.3f, GLFW_KEY_RIGHT, 2 }, Case { 2.7f, GLFW_KEY_LEFT, 2 } }) {
        // A view centred at the fraction c of the bars.
        const int i = static_cast<int>(k.c);
        float x = 0;
        for (int b = 0; b < i; b++)
            x += ComputeFullBarWidth(b);
        camera.epan_x = camera.target_epan_x = (x + (k.c - static_cast<float>(i)) * ComputeFullBarWidth(i)) / A();
        HandleArrowKey(k.key);
        EXPECT_NEAR(camera.target_epan_x, BarCentre(k.bar) / A(), 1e-4) << k.c;
    }

    // Down and up move between staff lines, only while the layout camera is near its target.
    for (Bar& bar : bars)
        bar.line_break = true;
    ComputeLayoutStrips();
    ResetLayoutCamera(false, shell.window_width - 50, shell.window_height);
    const float y = camera.target_lpan_y;
    HandleArrowKey(GLFW_KEY_DOWN);
    EXPECT_NEAR(camera.target_lpan_y, y - (strips[1].staff_y - strips[0].staff_y), 1e-3);
    camera.lpan_y = camera.target_lpan_y + 3; // still moving
    const float moving = camera.target_lpan_y;
    HandleArrowKey(GLFW_KEY_DOWN);
    EXPECT_FLOAT_EQ(camera.target_lpan_y, moving);
}

TEST_F(Views, ThePanLockKeepsThePageColumn)
{
    bars.assign(30, MakeEmptyBar(4));
    for (Bar& bar : bars)
        bar.line_break = true;
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    SetNumPagesPerRow(2, shell.window_width - 50, shell.window_height);
    camera.lpan_x = camera.target_lpan_x, camera.lpan_y = camera.target_lpan_y, camera.lzoom = camera.target_lzoom;
    camera.lock_lpan_x = true;
    // From the last strip of page 0, down goes to the first strip of page 2 (the same column).
    int last0 = 0;
    while (strips[static_cast<size_t>(last0 + 1)].page == 0)
        last0++;
    camera.lpan_y = camera.target_lpan_y = -strips[static_cast<size_t>(last0)].staff_y + camera.target_lzoom / 2 - 7;
    const float x = camera.target_lpan_x;
    HandleArrowKey(GLFW_KEY_DOWN);
    EXPECT_FLOAT_EQ(camera.target_lpan_x, x);
    // The wheel does not pan sideways while locked.
    mouse.x = 0.5f, mouse.y = 0.1f;
    HandleScroll(3, 0, Now());
    EXPECT_FLOAT_EQ(camera.target_lpan_x, x);
}

TEST_F(Views, TheSplitterHoldsTheEditorCollapsesAndClosesTheLayout)
{
    const int h = shell.window_height, m = static_cast<int>(0.234375f * static_cast<float>(h));
    splitter.unclamped_y = splitter.y;
    DragSplitter(-(splitter.y - m - 10)); // to just above the least editor height
    EXPECT_EQ(splitter.y, m + 10);
    DragSplitter(-30); // below it: held at the least height
    EXPECT_EQ(splitter.y, m);
    EXPECT_FALSE(splitter.editor_pane_collapsed);
    DragSplitter(-(splitter.unclamped_y - 30)); // further: collapsed
    EXPECT_TRUE(splitter.editor_pane_collapsed);
    EXPECT_EQ(splitter.y, 30);
    DragSplitter(h); // to the top: the layout pane closes
    EXPECT_EQ(splitter.y, h - 9);
    EXPECT_FLOAT_EQ(splitter.frac, 1);
    EXPECT_FALSE(splitter.editor_pane_collapsed);
    // E collapses and brings the editor back where it was.
    splitter.frac = 0.5f, splitter.y = 384;
    ToggleEditorPaneCollapsed();
    EXPECT_EQ(splitter.y, 30);
    ToggleEditorPaneCollapsed();
    EXPECT_EQ(splitter.y, 384);
    EXPECT_FLOAT_EQ(camera.ezoom, 74.13224f);
}

TEST_F(Views, ABurstOfWheelEventsStepsOncePerFifthOfASecond)
{
    // Over the editor's scroll region (below the notes) the wheel changes the subdivision.
    mouse.x = 0.5f;
    const float y_minus_11
        = (camera.epan_y + camera.ezoom / 2 + 11) / camera.ezoom * static_cast<float>(shell.window_height);
    mouse.y = (y_minus_11 + 60) / static_cast<float>(shell.window_height);
    editor.quant = 4;
    const uint64_t t0 = Now() + 10 * kTicksPerSecond;
    for (int i = 0; i < 10; i++)
        HandleScroll(0, 1, t0 + static_cast<uint64_t>(i) * 10000000u); // 10 events in 0.1 s
    EXPECT_EQ(editor.quant, 3) << "one step for the whole burst";
    HandleScroll(0, 1, t0 + 250000000u);
    EXPECT_EQ(editor.quant, 2);
    HandleScroll(0, -1, t0 + 500000000u);
    EXPECT_EQ(editor.quant, 3);
}

TEST_F(Views, PlaybackStartsWhereAskedAndTheViewsComeBack)
{
    InitPlaybackViews();
    sound.samples_ready = true;
    const float e = camera.target_epan_x, lx = camera.target_lpan_x, ly = camera.target_lpan_y,
                lz = camera.target_lzoom;
    StartPlaying(3, 2, 1, 4, true, false);
    EXPECT_EQ(playback_seq_idx.load(), 3);
    EXPECT_EQ(playback_note_idx.load(), 2);
    EXPECT_FLOAT_EQ(display_time_offset, (3 * 4 + 2 + 0.25f) * secs_per_note);
    EXPECT_NEAR(camera.target_epan_x, BarCentre(3) / A(), 1e-4) << "the editor follows to the bar";
    // The frame loop follows the bar being played (the position advanced by the mixer).
    playback_seq_idx = 5;
    UpdatePlayback(0);
    EXPECT_NEAR(camera.target_epan_x, BarCentre(5) / A(), 1e-4);
    StopPlaying();
    EXPECT_FALSE(autoscroll.load());
    EXPECT_FLOAT_EQ(camera.target_epan_x, e);
    EXPECT_FLOAT_EQ(camera.target_lpan_x, lx);
    EXPECT_FLOAT_EQ(camera.target_lpan_y, ly);
    EXPECT_FLOAT_EQ(camera.target_lzoom, lz);

    // Without an output device the frame loop mixes by the clock: the position moves.
    sound.SetMixCallback(nullptr);
    StartPlaying(0, 0, 0, 4, false, false);
    MixWithoutDevice(1000000000u);
    MixWithoutDevice(1000000000u + 700000000u); // 0.7 s later: past the first quarter (0.6 s)
    EXPECT_EQ(playback_note_idx.load(), 1);
    StopPlaying();
    sound.SetMixCallback(nullptr);
}

TEST_F(Views, TheLayoutFileKeepsTheWindowAndTheSplitter)
{
    shell.window_x = 40, shell.window_y = 60, shell.window_width = 1100, shell.window_height = 700;
    splitter.frac = 0.6f;
    shell.max_frame_rate = 60;
    const std::string text = LayoutText();
    EXPECT_NE(text.find("SplitterFraction = 0.6\n"), std::string::npos) << text;
    shell.window_x = shell.window_y = 0, shell.window_width = 1024, shell.window_height = 768, splitter.frac = 0.5f,
    shell.max_frame_rate = 120;
    ASSERT_TRUE(LoadLayoutFromText(text));
    EXPECT_EQ(shell.window_x, 40);
    EXPECT_EQ(shell.window_height, 700);
    EXPECT_FLOAT_EQ(splitter.frac, 0.6f);
    EXPECT_EQ(shell.max_frame_rate, 60);
    // Hand-edited values stay usable.
    LoadLayoutFromText("[Layout]\nWindowWidth = -5\nSplitterFraction = 7\nMaximumFrameRate = 99999");
    EXPECT_EQ(shell.window_width, 320);
    EXPECT_FLOAT_EQ(splitter.frac, 1);
    EXPECT_EQ(shell.max_frame_rate, 1000);
    shell.window_width = 1024, shell.window_height = 768, splitter.frac = 0.5f, shell.max_frame_rate = 120;

    // The practice settings and the mixer come back; a file without them, or with wild values, reads safely.
    practice.speed_percent = 75, practice.click_beat = static_cast<int>(ClickBeat::Triplet);
    practice.count_in_bars = 2, practice.trainer = true, practice.trainer_target = 120;
    practice.muted[Cells::Snare] = true, practice.soloed[Cells::Hihat] = true, practice.level[Cells::Kick] = 40;
    const std::string with_practice = LayoutText();
    practice.Reset();
    ASSERT_TRUE(LoadLayoutFromText(with_practice));
    EXPECT_EQ(practice.speed_percent.load(), 75);
    EXPECT_EQ(practice.click_beat.load(), static_cast<int>(ClickBeat::Triplet));
    EXPECT_EQ(practice.count_in_bars, 2);
    EXPECT_TRUE(practice.trainer.load());
    EXPECT_EQ(practice.trainer_target.load(), 120);
    EXPECT_TRUE(practice.muted[Cells::Snare].load());
    EXPECT_TRUE(practice.soloed[Cells::Hihat].load());
    EXPECT_EQ(practice.level[Cells::Kick].load(), 40);
    practice.Reset();
    LoadLayoutFromText("[Practice]\nSpeed = 5000\nClickBeat = -4\nCountIn = 9\nLevelKick = -3");
    EXPECT_EQ(practice.speed_percent.load(), kMaxSpeedPercent);
    EXPECT_EQ(practice.click_beat.load(), 0);
    EXPECT_EQ(practice.count_in_bars, kMaxCountInBars);
    EXPECT_EQ(practice.level[Cells::Kick].load(), 0);
    practice.Reset();
    shell.window_width = 1024, shell.window_height = 768, splitter.frac = 0.5f, shell.max_frame_rate = 120;
}
