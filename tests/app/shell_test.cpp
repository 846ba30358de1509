// The shell without a window: new document, resize arithmetic, start-up notice and frame-rate cap timing.
#include "app/input.h"
#include "editing/commands.h"
#include "engrave/codes.h"
#include "app/panes.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "engrave/layout_pane.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string last_title;
void CaptureTitle(const char* t)
{
    last_title = t;
}

} // namespace

TEST(NewFile, OneEmptyFourBeatBarSavedAndUntitled)
{
    SetDefaultPrefs();
    void (*const window_title)(const char*) = window_hooks.show_title;
    window_hooks.show_title = CaptureTitle;
    ResetUndo(); // whatever an earlier test left
    bars.assign(3, MakeEmptyBar(7));
    bars[1].notes[2].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    annotations.resize(2);
    CopyString(drx_file_name, sizeof drx_file_name, "/tmp/song.drx");
    MarkUnsavedChanges(nullptr);
    ShowWindowTitle(); // as the frame does
    EXPECT_EQ(last_title, "*/tmp/song.drx - Ludra");
    epass = lpass = 5;

    // The question about the changes comes first; "No" discards them.
    scripted::Reset();
    scripted::QueueQuestionAnswer(kAnswerNo);
    ASSERT_TRUE(DoNewFile());
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].text, "Do you want to save changes to \"/tmp/song.drx\" ?");
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0].notes.size(), 4u);
    EXPECT_FLOAT_EQ(bars[0].width, 68);
    EXPECT_FALSE(bars[0].begin_repeat || bars[0].end_repeat || bars[0].line_break);
    EXPECT_EQ(bars[0].simile, 0);
    for (const auto& cell : bars[0].notes)
        for (const auto& track : cell.note_flags)
            for (uint8_t flags : track)
                EXPECT_EQ(flags, 0);
    // The song information on the first page (the default transcriber is empty), and the pages laid out.
    ASSERT_EQ(annotations.size(), 4u);
    const int kinds[] = { Annotation::Title, Annotation::Subtitle, Annotation::Composer, Annotation::Tempo };
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(annotations[i].flags & 124, kinds[i]);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(num_pages_per_row, 1);
    EXPECT_STREQ(drx_file_name, "");
    EXPECT_FALSE(made_unsaved_changes);
    ShowWindowTitle();
    EXPECT_EQ(last_title, "Ludra");
    EXPECT_EQ(epass, 0);
    EXPECT_EQ(lpass, 0);
    window_hooks.show_title = window_title;
}

TEST(LayoutMouse, FindsTheBarOfThePagesUnderIt)
{
    SetDefaultPrefs();
    ResetUndo();
    shell.window_width = 1024, shell.window_height = 768, splitter.y = 384;
    ASSERT_TRUE(DoNewFile());
    bars.assign(3, MakeEmptyBar(4));
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ResetLayoutCamera(false, shell.window_width - 50, shell.window_height);
    // Put the mouse over the middle of the second bar's staff, from the camera's mapping.
    const LayoutView v = MakeLayoutView(
        camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width, shell.window_height, splitter.y);
    const Strip& s = strips[0];
    const float x = LayoutBarStart(s, 1) + LayoutBarWidth(s, 1) / 2, y = -s.staff_y - 2;
    const float edge = 50.0f / static_cast<float>(shell.window_width);
    mouse.x = (x - v.left) / (v.right - v.left) * (1 - edge) + edge;
    mouse.y = (y - v.top) / (v.bottom - v.top);
    float mx, my;
    ComputeLayoutMousePos(mx, my);
    EXPECT_NEAR(mx, x, 1e-3);
    EXPECT_NEAR(my, y, 1e-3);
    EXPECT_EQ(ComputeHotLayoutBarIndex(), 1);
    mouse.x = edge / 2; // over the side panel: clamped to the pane's left edge, left of the staff
    EXPECT_EQ(ComputeHotLayoutBarIndex(), -1);
}

TEST(WindowTitle, FourForms)
{
    EXPECT_EQ(WindowTitle("", false), "Ludra");
    EXPECT_EQ(WindowTitle("", true), "*Ludra");
    EXPECT_EQ(WindowTitle("/a/b.drx", false), "/a/b.drx - Ludra");
    EXPECT_EQ(WindowTitle("/a/b.drx", true), "*/a/b.drx - Ludra");
}

TEST(Resize, SplitterClampsAndHorizontalViewScales)
{
    shell.old_w = shell.old_h = -1;
    splitter.frac = 0.5f;
    framebuffer_size_callback(nullptr, 1050, 800);
    EXPECT_EQ(splitter.y, 400);
    EXPECT_FLOAT_EQ(camera.epan_y, camera.ezoom * ((800 - 200) / 800.0f - 0.5f) - 2);

    camera.epan_x = camera.lpan_x = 10;
    framebuffer_size_callback(nullptr, 0, 600); // minimised: nothing changes
    EXPECT_EQ(shell.old_w, 1050);
    EXPECT_FLOAT_EQ(camera.epan_x, 10);

    framebuffer_size_callback(nullptr, 2050, 800); // twice as wide a pane
    EXPECT_FLOAT_EQ(camera.epan_x, 5);
    EXPECT_FLOAT_EQ(camera.target_epan_x, 5);
    EXPECT_FLOAT_EQ(camera.lpan_x, 5);

    splitter.frac = 0.01f;
    framebuffer_size_callback(nullptr, 2050, 800);
    EXPECT_EQ(splitter.y, 30) << "raised to 30";
    framebuffer_size_callback(nullptr, 2050, 35);
    EXPECT_EQ(splitter.y, 26) << "below 39 the upper bound h - 9 wins";
    splitter.frac = 0.5f;
}

TEST(StartupNotice, FadesInHoldsAndFadesOut)
{
    struct Case {
        float t, alpha;
    };
    const Case cases[] = { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 }, { 2.9f, 1 }, { 3.25f, 0.5f }, { 3.5f, 0 }, { 10, 0 } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StartupNoticeAlpha(c.t), c.alpha) << c.t;
}

// A clock that moves 0.25 ms per reading and 1 ms per sleep, so that the cap's waiting can be counted.
namespace fake {
uint64_t now;
int sleeps, readings;
uint64_t Clock()
{
    return readings++, now += 250000;
}
void Sleep()
{
    sleeps++, now += 1000000;
}
} // namespace fake

TEST(FrameCap, SleepsInMillisecondsAndPollsTheLastTwo)
{
    const uint32_t period = static_cast<uint32_t>(1000000000 / 120); // 8.33 ms
    fake::now = 1000000000;
    fake::sleeps = fake::readings = 0;
    uint64_t end = WaitForFrameEnd(0, period, fake::Clock, fake::Sleep);
    EXPECT_EQ(fake::sleeps, 0) << "the first frame only reads the clock";
    EXPECT_EQ(end, fake::now);

    fake::sleeps = fake::readings = 0;
    const uint64_t start = end;
    end = WaitForFrameEnd(end, period, fake::Clock, fake::Sleep);
    EXPECT_GE(end - start, period);
    EXPECT_LT(end - start, period + 250000 + 1);
    // 6.33 ms are slept away in 1 ms steps; the rest is polled at 0.25 ms per reading.
    EXPECT_GE(fake::sleeps, 5);
    EXPECT_LE(fake::sleeps, 7);
    EXPECT_GE(fake::readings - fake::sleeps, 7);

    fake::sleeps = 0;
    fake::now = start - 1000000; // the clock reads behind the previous frame's end: no wait
    WaitForFrameEnd(start, period, fake::Clock, fake::Sleep);
    EXPECT_EQ(fake::sleeps, 0);
}

TEST(StatusLine, FirstWriterWinsUnlessPreserved)
{
    status_line.text[0] = '\0';
    status_line.preserve = false;
    EXPECT_TRUE(SetStatusText("Bar %d", 3));
    EXPECT_FALSE(SetStatusText("something later"));
    EXPECT_STREQ(status_line.text, "Bar 3");
    OverwriteStatusText("Drag to pan");
    EXPECT_STREQ(status_line.text, "Drag to pan");

    status_line.text[0] = '\0';
    status_line.preserve = true;
    EXPECT_FALSE(SetStatusText("blocked while the last frame's text is kept"));
    status_line.preserve = false;
}
