// The program in a real window (run under Xvfb): start-up, capped frames, resizing, the regions'
// colours, a screenshot against the reference picture, and closing.
#include <gtest/gtest.h> // before X11's macros

#include "editing/edit.h"
#include "app/bar_range.h"
#include "app/camera.h"
#include "app/help_overlays.h"
#include "app/recorder.h"
#include "app/editor_interaction.h"
#include "audio/playback.h"
#include "app/input.h"
#include "app/practice_dialog.h"
#include "app/preferences.h"
#include "app/road_map_menu.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "app/views.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "engrave/accumulation.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "score/redraw.h"
#include "score/document.h"
#include "editing/settings.h"
#include "score/undo.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// The whole front buffer, rows from the bottom, RGB.
std::vector<unsigned char> ReadFrame(int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgb At(const std::vector<unsigned char>& pixels, int w, int x, int y)
{
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
    return { p[0], p[1], p[2] };
}

std::string XTitle()
{
    char* name = nullptr;
    XFetchName(glfwGetX11Display(), glfwGetX11Window(shell.window), &name);
    std::string title = name ? name : "";
    if (name) XFree(name);
    return title;
}

// The program's clock in these tests: set by them, advanced by a 120th of a second per frame, so that
// what a frame shows never depends on how fast the machine starts or draws.
constexpr uint64_t kClockStart = 1000000000000ull;
uint64_t test_now = kClockStart;
uint64_t TestNow()
{
    return test_now;
}
// Runs the program from now on at `seconds` after the clock's start (start-up happens at 0).
void ClockAt(double seconds)
{
    test_now = kClockStart + static_cast<uint64_t>(seconds * 1e9);
}
// Before StartUp: the program's clock is the test's, at 0.
void UseTestClock()
{
    now_source = TestNow;
    ClockAt(0);
}

void Frames(int n)
{
    for (int i = 0; i < n; i++) {
        main_loop();
        glfwPollEvents();
        if (now_source) test_now += 1000000000ull / 120;
    }
}

// Writes the frame to the build tree and compares it with the reference picture of that name, tolerant to
// small rendering differences (at most 0.5 % of the pixels may differ by more than 24 in a channel).
// Writes the frame top row first as a PNG of that name in the build tree; returns the rows it wrote.
std::vector<unsigned char> WritePicture(const std::vector<unsigned char>& frame, int w, int h, const std::string& name)
{
    std::vector<unsigned char> top_down(frame.size());
    for (int y = 0; y < h; y++)
        std::copy_n(&frame[static_cast<size_t>(h - 1 - y) * w * 3], w * 3, &top_down[static_cast<size_t>(y) * w * 3]);
    const std::string shot = std::string(LUDRA_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(stbi_write_png(shot.c_str(), w, h, 3, top_down.data(), w * 3)) << shot;
    return top_down;
}

void ExpectMatchesReference(const std::vector<unsigned char>& frame, int w, int h, const std::string& name)
{
    const std::vector<unsigned char> top_down = WritePicture(frame, w, h, name);
    const std::string shot = std::string(LUDRA_BINARY_DIR) + "/" + name;
    const std::string reference = std::string(LUDRA_SOURCE_DIR) + "/tests/app/reference/" + name;
    int rw = 0, rh = 0, rn = 0;
    unsigned char* ref = stbi_load(reference.c_str(), &rw, &rh, &rn, 3);
    ASSERT_NE(ref, nullptr) << "no reference picture: look at " << shot << " and copy it to " << reference;
    const bool same_size = rw == w && rh == h;
    int differing = 0;
    for (size_t i = 0; same_size && i < top_down.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (std::abs(top_down[i + c] - ref[i + c]) > 24) {
                differing++;
                break;
            }
    stbi_image_free(ref);
    ASSERT_TRUE(same_size) << reference << " is " << rw << " x " << rh;
    EXPECT_LT(differing, w * h / 200) << "more than 0.5 % of the pixels differ from " << reference;
}

// Four bars: a groove, a fill, triplets with a split cell, ornaments and hi-hat openness.
void PutGroove()
{
    auto put = [](Cells::QuarterNote& cell, int track, int position, uint8_t volume = 190, uint8_t bits = 0) {
        cell.note_flags[track][position] = NOTE_PRESENT | bits;
        cell.note_volumes[track][position] = volume;
    };
    bars.assign(4, MakeEmptyBar(4));
    for (int q = 0; q < 4; q++) {
        for (int p : { 0, 6 })
            put(bars[0].notes[q], Cells::Hihat, p);
        put(bars[0].notes[q], q % 2 ? Cells::Snare : Cells::Kick, 0, q == 3 ? 230 : 190);
        for (int p : { 0, 3, 6, 9 })
            put(bars[1].notes[q], q < 2 ? Cells::Snare : Cells::FloorTom, p, p == 0 ? 230 : 190);
    }
    bars[0].begin_repeat = true;
    bars[1].end_repeat = true;
    for (int p : { 0, 4, 8 })
        put(bars[2].notes[0], Cells::Ride, p);
    for (int p : { 0, 2, 4, 6, 8, 10 })
        put(bars[2].notes[1], Cells::Snare, p, p == 0 ? 230 : 25);
    put(bars[2].notes[2], Cells::Hihat, 0);
    put(bars[2].notes[2], Cells::Hihat, 3);
    put(bars[2].notes[2], Cells::Snare, 2);
    put(bars[2].notes[2], Cells::Kick, 6);
    put(bars[2].notes[3], Cells::Snare, 0);
    put(bars[2].notes[3], Cells::MidTom, 0);
    put(bars[3].notes[0], Cells::Snare, 0, 25, NOTE_FLAM);
    put(bars[3].notes[1], Cells::Snare, 0, 190, NOTE_DRAG);
    put(bars[3].notes[2], Cells::Hihat, 0);
    bars[3].notes[2].hihat_openness[0] = 255;
    put(bars[3].notes[2], Cells::Hihat, 6);
    bars[3].notes[2].hihat_openness[6] = 128;
    put(bars[3].notes[3], Cells::Crash, 0, 230);
    put(bars[3].notes[3], Cells::Kick, 0);
    ScoreReplaced(false); // measures, lays out and records the new score
}

} // namespace

TEST(Window, StartsDrawsItsRegionsResizesAndCloses)
{
    char arg0[] = "ludra";
    char psn[] = "-psn_0_12345"; // what a desktop launcher may pass: not a document
    char* argv[] = { arg0, psn, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    ASSERT_NE(shell.window, nullptr);
    sound.WaitForSamplesToLoad(true); // the side panel's audio buttons as they stand once the samples are in
    EXPECT_EQ(XTitle(), "Ludra");
    EXPECT_EQ(shell.max_frame_rate, 120);

    // The anti-aliasing passes: the window's very first frame takes one (it is on the screen soonest), the
    // next the other three quick ones and a full one; after a reset four in the editor's first frame, then
    // one per frame; the layout pane one per frame; none once 25 are done.
    Frames(1);
    EXPECT_EQ(epass, 1);
    EXPECT_EQ(lpass, 1);
    Frames(1);
    EXPECT_EQ(epass, 5);
    EXPECT_EQ(lpass, 2);
    RequestRedraw(kBothPanes);
    Frames(1);
    EXPECT_EQ(epass, 4) << "after a reset";
    Frames(1);
    EXPECT_EQ(epass, 5);
    Frames(1);
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    EXPECT_EQ(splitter.y, 384);

    // No window manager runs under Xvfb, so the resize handler is called as the window library would.
    framebuffer_size_callback(shell.window, 0, 0);
    EXPECT_EQ(shell.old_w, 1024) << "a minimised window changes nothing";
    framebuffer_size_callback(shell.window, 1024, 30);
    EXPECT_EQ(splitter.y, 21);
    framebuffer_size_callback(shell.window, 1024, 768);
    EXPECT_EQ(splitter.y, 384);

    // While the start-up notice shows, and after it has faded (the clock moved on by the test).
    // "Ludra" in the notice lies at x 75..124, 29..40 pixels below the top.
    const auto notice_ink = [&](const std::vector<unsigned char>& f) {
        int dark = 0;
        for (int y = h - 40; y <= h - 29; y++)
            for (int x = 75; x <= 124; x++)
                dark += At(f, w, x, y).r < 120;
        return dark;
    };
    ClockAt(2);
    Frames(2);
    std::vector<unsigned char> frame = ReadFrame(w, h);
    EXPECT_GT(notice_ink(frame), 20) << "the start-up notice shows";
    ClockAt(4);
    Frames(30); // also completes the 25 anti-aliasing passes of both panes
    EXPECT_EQ(epass, 25);
    EXPECT_EQ(lpass, 25);
    frame = ReadFrame(w, h);
    EXPECT_EQ(notice_ink(frame), 0) << "the notice has faded";

    EXPECT_EQ(At(frame, w, 4, 400), (Rgb { 221, 221, 204 })) << "side panel, beside its buttons";
    EXPECT_EQ(At(frame, w, 50, 300), (Rgb { 184, 185, 191 })) << "side panel border";
    EXPECT_EQ(At(frame, w, 600, 100), (Rgb { 246, 246, 238 })) << "editor pane";
    EXPECT_EQ(At(frame, w, 600, 600), (Rgb { 246, 246, 238 })) << "layout pane: the first page";
    int staff_rows = 0; // the editor's endless staff
    for (int y = 22; y < splitter.y - 8; y++)
        staff_rows += At(frame, w, 600, y).r < 128;
    EXPECT_GE(staff_rows, 5);
    EXPECT_EQ(At(frame, w, 500, splitter.y - 4), (Rgb { 221, 221, 204 })) << "splitter band";
    EXPECT_EQ(At(frame, w, 600, 10), (Rgb { 220, 220, 220 })) << "status line";
    EXPECT_EQ(At(frame, w, 900, 21), (Rgb { 88, 88, 81 })) << "status line rule";
    int dark = 0; // "Ready" in black at (6, 6)
    for (int y = 4; y < 20; y++)
        for (int x = 6; x < 60; x++)
            dark += At(frame, w, x, y).r < 100;
    EXPECT_GT(dark, 20) << "the status text is drawn";

    // The screenshot against the reference picture, tolerant to small rendering differences.
    ExpectMatchesReference(frame, w, h, "empty-window.png");

    // Closing: the flag ends the loop; shutdown releases everything.
    glfwSetWindowShouldClose(shell.window, GLFW_TRUE);
    int frames = 0;
    while (!glfwWindowShouldClose(shell.window) && frames < 10) {
        main_loop();
        glfwPollEvents();
        frames++;
    }
    EXPECT_EQ(frames, 0);
    ShutDown();
    EXPECT_EQ(shell.window, nullptr);
    now_source = nullptr;
}

// An idle window sleeps: once everything has settled, the loop asks to wait for input without a deadline;
// a key wakes it for one frame, which shows the key's effect, and then it sleeps again.
namespace {
std::vector<uint64_t> waits; // the waits the loop asked for
int keys_to_deliver = 0;
void RecordingWait(uint64_t timeout_ns)
{
    waits.push_back(timeout_ns);
    if (timeout_ns == kNoFrameDeadline && keys_to_deliver > 0) {
        keys_to_deliver--;
        key_callback(shell.window, GLFW_KEY_F2, 0, GLFW_PRESS, 0); // the help overlays
        key_callback(shell.window, GLFW_KEY_F2, 0, GLFW_RELEASE, 0);
    }
}
} // namespace

TEST(Window, AnIdleLoopSleepsUntilAKeyWakesIt)
{
    char arg0[] = "ludra";
    char* argv[] = { arg0, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(1, argv), StartUpResult::Started);
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    ClockAt(4); // past the start-up notice
    Frames(30); // the anti-aliasing passes of both panes
    sound.WaitForSamplesToLoad(true); // frames run while they load
    void (*const real_wait)(uint64_t) = wait_for_events;
    wait_for_events = RecordingWait;
    waits.clear();
    keys_to_deliver = 1;
    const auto step = [] {
        WaitForInputOrDeadline();
        main_loop();
        test_now += 1000000000ull / 120;
    };
    int frames = 0;
    while (keys_to_deliver > 0 && frames < 10) {
        step();
        frames++;
    }
    ASSERT_EQ(keys_to_deliver, 0) << "the loop never asked to sleep until input";
    for (size_t i = 0; i + 1 < waits.size(); i++)
        EXPECT_EQ(waits[i], 0u) << "before it sleeps, the loop only handles what arrived";
    EXPECT_TRUE(toolbar.draw_help_overlays) << "the key was handled";
    const std::vector<unsigned char> frame = ReadFrame(w, h);
    int paper = 0; // the labels' paper
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Rgb c = At(frame, w, x, y);
            paper += std::abs(c.r - 255) <= 6 && std::abs(c.g - 246) <= 6 && std::abs(c.b - 200) <= 6;
        }
    EXPECT_GT(paper, 20000) << "the frame after the key shows the overlays";
    waits.clear();
    WaitForInputOrDeadline();
    EXPECT_EQ(waits, std::vector<uint64_t> { kNoFrameDeadline }) << "one frame, then asleep again";
    toolbar.draw_help_overlays = false;
    wait_for_events = real_wait;
    now_source = nullptr;
    ShutDown();
}

TEST(Window, OpensTheDocumentNamedOnTheCommandLine)
{
    const std::string path = std::string(LUDRA_BINARY_DIR) + "/start-up.drx";
    SetDefaultPrefs();
    bars.assign(3, MakeEmptyBar(5));
    ASSERT_TRUE(WriteDrxFile(path.c_str(), nullptr));
    bars.clear();

    char arg0[] = "ludra";
    std::string arg1 = path;
    char* argv[] = { arg0, arg1.data(), nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    EXPECT_EQ(XTitle(), path + " - Ludra");
    EXPECT_EQ(bars.size(), 3u);
    EXPECT_EQ(undo_tip, 0);
    Frames(2);
    ShutDown();
}

TEST(Window, StartsWithANewDocumentWhenTheNamedOneDoesNotOpen)
{
    char arg0[] = "ludra";
    std::string missing = std::string(LUDRA_BINARY_DIR) + "/start-up.drx.missing";
    char* argv[] = { arg0, missing.data(), nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    EXPECT_EQ(XTitle(), "Ludra");
    EXPECT_EQ(bars.size(), 1u);
    ShutDown();
}

// A test sheet with every piece of staff furniture, all 38 music glyphs and a string, accumulated through
// the 25 passes into the editor pane's region and compared with a reference picture.
TEST(Accumulation, TestSheetThroughAllPasses)
{
    char arg0[] = "ludra";
    char* argv[] = { arg0, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(1, argv), StartUpResult::Started);
    sound.WaitForSamplesToLoad(true); // the side panel's audio buttons as they stand once the samples are in
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    const float pan_x = 29 / (static_cast<float>(w - 50) / h), pan_y = -8, zoom = 48; // 16 pixels per unit
    auto fill = [&] {
        const float a = static_cast<float>(w - 50) / h;
        codes.ClearBuffers(
            (pan_x - zoom / 2) * a, (pan_x + zoom / 2) * a, pan_y + zoom / 2, pan_y - zoom / 2, w - 50, h);
        codes.AddStaff(0, 0, 58);
        codes.AddBarLine(1, 0, 4);
        codes.AddDoubleBarLine(6, 0);
        codes.AddEndBarLine(12, 0);
        codes.AddBeginRepeatBarLine(14, 0);
        codes.AddEndRepeatBarLine(22, 0);
        codes.AddBeginAndEndRepeatBarLine(30, 0);
        codes.AddWholeNoteRest(36, 0);
        codes.AddHalfNoteRest(39, 0);
        codes.AddSingleBarRepeat(44, 0);
        codes.AddDoubleBarRepeat(50, 0);
        for (int g = 0; g < 38; g++)
            codes.AddShape(
                1 + (g % 19) * 3.0f, g < 19 ? -9.0f : -14.5f, g, g == 10, g == 11, g == 12, g == 13, false, 1);
        codes.AddText(8, -21, 3, "Ludra 1.0 - drums", true);
    };
    const uint8_t paper[3] = { 246, 246, 238 };
    glEnable(GL_SCISSOR_TEST);
    glScissor(50, 0, w - 50, h);
    fill();
    auto pass = [&](int p) { AccumulatePass(p, pan_x, pan_y, zoom, paper, p < 4); };

    // One pass at the unshifted offset: edges are hard.
    pass(0);
    glViewport(0, 0, w, h);
    CompositeAccumulation(1);
    glFinish();
    const std::vector<unsigned char> single = ReadFrame(w, h);
    using clock = std::chrono::steady_clock;
    double low_ms = 0, full_ms = 0;
    for (int p = 0; p < 25; p++) {
        const auto t0 = clock::now();
        pass(p);
        glFinish();
        (p < 4 ? low_ms : full_ms) += std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    }
    CompositeAccumulation(25);
    glFinish();
    glDisable(GL_SCISSOR_TEST);
    const std::vector<unsigned char> frame = ReadFrame(w, h);
    // The drawing of the buffers alone, without the fixed cost of clearing and adding the whole target.
    double draw_ms[2] = { 0, 0 };
    for (int quality = 0; quality < 2; quality++) {
        const auto t0 = clock::now();
        for (int i = 0; i < 10; i++)
            codes.DrawBuffers(quality == 0);
        glFinish();
        draw_ms[quality] = std::chrono::duration<double, std::milli>(clock::now() - t0).count() / 10;
    }
    std::printf("test sheet: low-quality pass %.2f ms, full pass %.2f ms, all 25 passes %.1f ms; drawing the "
                "buffers alone %.2f ms low, %.2f ms full\n",
        low_ms / 4, full_ms / 21, low_ms + full_ms, draw_ms[0], draw_ms[1]);

    // The string's edges: hard after one pass, in intermediate tones once the passes are averaged (the
    // staff lines are left out: the thin-line rule makes them grey on purpose).
    auto greys = [&](const std::vector<unsigned char>& img) {
        int n = 0;
        for (int y = h - 610; y < h - 540; y++)
            for (int x = 200; x < 650; x++) {
                const int r = At(img, w, x, y).r;
                n += r > 40 && r < 200;
            }
        return n;
    };
    EXPECT_GT(greys(frame), 3 * greys(single) + 100) << "anti-aliased edges";

    ExpectMatchesReference(frame, w, h, "test-sheet.png");
    ShutDown();
}

// The editor pane with a groove, a fill, triplets, a split cell and ornaments, fully anti-aliased.
TEST(Window, EditorPaneShowsTheScore)
{
    char arg0[] = "ludra";
    char* argv[] = { arg0, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(1, argv), StartUpResult::Started);
    sound.WaitForSamplesToLoad(true); // the side panel's audio buttons as they stand once the samples are in
    PutGroove();
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    // Centre the view on the end of the third bar, where the triplets, the split cell and the ornaments are.
    const float centre = ComputeFullBarWidth(0) + ComputeFullBarWidth(1) + ComputeFullBarWidth(2);
    camera.epan_x = camera.target_epan_x = centre / (static_cast<float>(w - 50) / h);
    epass = 0;
    ClockAt(4);
    Frames(30);
    ExpectMatchesReference(ReadFrame(w, h), w, h, "editor-groove.png");
    now_source = nullptr;
    ShutDown();
}

// The preferences dialog over the window: the panel, the tabs, the buttons and the Notation Key page's
// grid with its picture, at full opacity.
TEST(Window, PreferencesDialogShowsItsPages)
{
    char arg0[] = "ludra";
    char* argv[] = { arg0, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(1, argv), StartUpResult::Started);
    sound.WaitForSamplesToLoad(true); // the side panel's audio buttons as they stand once the samples are in
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    ClockAt(4);
    prefs_dialog.page = 3;
    DoPreferences();
    Frames(2);
    ClockAt(4.5); // past the opening animation
    ResetDialogInput(); // wherever the pointer of the display is, not over the dialog
    Frames(3);
    EXPECT_TRUE(shell.show_preferences);
    const std::vector<unsigned char> frame = ReadFrame(w, h);
    // The first tab has the keyboard focus; the key grid's blue cells are drawn.
    int blue = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Rgb c = At(frame, w, x, y);
            blue += c.r == 49 && c.g == 106 && c.b == 197;
        }
    EXPECT_GT(blue, 17 * 17 * 8) << "the set staff-position cells";
    ExpectMatchesReference(frame, w, h, "preferences.png");
    CloseDialog();
    ClockAt(5);
    Frames(2);
    EXPECT_FALSE(shell.show_preferences);
    now_source = nullptr;
    prefs_dialog.page = 0;
    ShutDown();
}

// The manual's pictures (tools/update-pictures copies them into data/manual/): the help overlays, every
// line of the staff named, and a page of the layout pane.
TEST(Window, ManualPictures)
{
    char arg0[] = "ludra";
    char* argv[] = { arg0, nullptr };
    UseTestClock();
    ASSERT_EQ(StartUp(1, argv), StartUpResult::Started);
    sound.WaitForSamplesToLoad(true); // the side panel's audio buttons as they stand once the samples are in
    PutGroove();
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    ClockAt(4);
    const auto count = [&](const std::vector<unsigned char>& frame, Rgb colour) {
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const Rgb c = At(frame, w, x, y);
                n += std::abs(c.r - colour.r) <= 6 && std::abs(c.g - colour.g) <= 6 && std::abs(c.b - colour.b) <= 6;
            }
        return n;
    };

    // F2: the labels over the window.
    toolbar.draw_help_overlays = true;
    RequestRedraw(kBothPanes);
    Frames(30);
    const std::vector<unsigned char> help = ReadFrame(w, h);
    EXPECT_GT(count(help, { 255, 246, 200 }), 20000) << "the labels' paper";
    WritePicture(help, w, h, "manual-help.png");
    toolbar.draw_help_overlays = false;

    // Close lines: the editor zoomed in until every line and space can carry its drum's name.
    camera.ezoom = 26;
    CenterEditorVertically(h);
    ShowFirstEditorBar(PaneWidth(w), h);
    RequestRedraw(kBothPanes);
    Frames(30);
    WritePicture(ReadFrame(w, h), w, h, "manual-staff.png");

    // The pages: the editor pane hidden.
    ToggleEditorPaneCollapsed();
    ResetLayoutCamera(false, PaneWidth(w), h);
    RequestRedraw(kBothPanes);
    Frames(30);
    WritePicture(ReadFrame(w, h), w, h, "manual-pages.png");

    // The road map: marks on the pages and in the editor, a bar range selected, its menu open.
    ToggleEditorPaneCollapsed();
    PutGroove();
    bars.resize(8, bars[0]);
    for (Bar& bar : bars)
        bar.begin_repeat = bar.end_repeat = false;
    bars[0].section = "Verse";
    bars[0].marks = kSegno;
    bars[0].begin_repeat = true;
    bars[2].endings = bars[3].endings = 1;
    bars[3].end_repeat = true;
    bars[3].repeat_count = 3;
    bars[4].endings = 6; // 2.-3.
    bars[4].marks = kToCoda;
    bars[5].jump = Jump::DalSegnoAlCoda;
    bars[6].marks = kCoda;
    bars[6].section = "Coda";
    ScoreReplaced(false);
    ResetLayoutCamera(false, PaneWidth(w), h);
    ShowFirstEditorBar(PaneWidth(w), h);
    SelectBars(2, 3);
    RequestRedraw(kBothPanes);
    Frames(30);
    WritePicture(ReadFrame(w, h), w, h, "manual-road-map.png");
    // A dialog opened at `second`: its picture once the opening animation is over, then closed.
    const auto dialog_picture = [&](int second, const char* file) {
        ClockAt(second);
        Frames(3);
        ClockAt(second + 1); // past the opening animation
        Frames(3);
        const std::vector<unsigned char> shown = ReadFrame(w, h);
        EXPECT_GT(count(shown, { 246, 246, 238 }), 20000) << "the panel of " << file;
        WritePicture(shown, w, h, file);
        CloseDialog();
        ClockAt(second + 2);
        Frames(2);
    };
    OpenRoadMapMenu(2, 3);
    dialog_picture(6, "manual-road-map-menu.png");

    // Practising: bars 3-4 looped at 80 %, a trainer, a count-in, sixteenths with the downbeat accented, the
    // hi-hat muted for playing along.
    ToggleLoop(2);
    practice.speed_percent = 80;
    practice.trainer = true;
    practice.count_in_bars = 1;
    practice.click_beat = static_cast<int>(ClickBeat::Sixteenth);
    practice.accent_downbeat = true;
    for (int k : DrumGroups()[2].tracks)
        practice.muted[k] = true;
    practice.level[Cells::Kick] = 80;
    OpenPracticeDialog();
    dialog_picture(10, "manual-practice.png");
    practice.Reset();
    ClearBarRange();

    // Recording: the MIDI Input page with a kit chosen, then a take being played in from bar 3.
    std::snprintf(user_prefs.midi_input_port, sizeof user_prefs.midi_input_port, "ALSA: TD-11:TD-11 MIDI 1 20:0");
    ChooseKitMapPreset("Roland TD");
    DoPreferences();
    prefs_dialog.page = 5;
    prefs_dialog.midi_ports = { "ALSA: Midi Through:Midi Through Port-0 14:0", user_prefs.midi_input_port };
    prefs_dialog.midi_ports_listed = true;
    prefs_dialog.midi_key = 22;
    dialog_picture(14, "manual-midi-input.png");
    prefs_dialog.page = 0;
    recorder.input.OpenInjected();
    recorder.open_port = user_prefs.midi_input_port;
    ToggleRecording(2);
    ASSERT_TRUE(recorder.recording);
    ClockAt(18);
    Frames(3);
    ASSERT_NE(first_frame_heard_ns.load(), 0u);
    const double spq = secs_per_note, downbeat = QuarterCount(bars[2]) * spq;
    for (int e = 0; e < 12; e++) { // a bar and a half of eighths on the hi-hat's edge, kick and snare
        const double at = downbeat + e * spq / 2 + (e % 3 - 1) * 0.008;
        const auto strike = [&](uint8_t key, uint8_t velocity) {
            recorder.input.Receive(
                { first_frame_heard_ns.load() + static_cast<uint64_t>(at * 1e9), 0x99, key, velocity });
        };
        strike(22, e % 2 ? 70 : 100);
        if (e % 4 == 0) strike(36, 110);
        if (e % 4 == 2) strike(38, 105);
    }
    Frames(30);
    EXPECT_EQ(editor.editor_preview_start, 2);
    WritePicture(ReadFrame(w, h), w, h, "manual-recording.png");
    ToggleRecording(-1);
    EXPECT_STREQ(undo_stack[undo_tip].label, "record");
    recorder.input.Close();
    SetDefaultPrefs();
    now_source = nullptr;
    ShutDown();
}
