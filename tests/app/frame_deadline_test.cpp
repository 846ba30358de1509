// The frame loop's deadline: at once while something moves, the next change while something waits to
// change, none when nothing changes until input.
#include "app/input.h"
#include "app/camera.h"
#include "app/annotation_editing.h"
#include "app/editor_interaction.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "engrave/accumulation.h"
#include "score/redraw.h"
#include "ui/widgets.h"

#include "windowless_shell.h"

#include <gtest/gtest.h>

#include <functional>

TEST(FrameDeadline, EachThingThatChangesWithoutInput)
{
    SetUpWindowlessShell();
    // The window's sample count is saved here and restored at the end, because the test sets it to
    // 25 and later tests expect the earlier value.
    const int samples = num_samples;
    num_samples = 25; // as the window sets it
    sound.WaitForSamplesToLoad(true); // whatever an earlier test started
    // t0 lies ten thousand seconds past the clock's current value, so any status message an
    // earlier test showed has already ended and cannot become the next deadline.
    const uint64_t t0 = MonotonicNow() + 10000 * kTicksPerSecond; // the moment asked about: after any earlier message
    // Puts every source of change at rest. The camera targets equal their positions, both
    // anti-aliasing passes are complete, and there is no playback, drag, held widget, dialog or
    // focused text block. The start-up notice began ten seconds before t0, and the guides are
    // invisible.
    const auto settle = [&] {
        camera.target_epan_x = camera.epan_x;
        camera.target_lpan_x = camera.lpan_x, camera.target_lpan_y = camera.lpan_y;
        camera.target_lzoom = camera.lzoom;
        for (int i = 0; i < 3; i++)
            SmoothCameras(0.01f); // clears the smoothing's pending snaps (which request a redraw)
        // A pass count equal to num_samples means anti-aliasing has finished; the case that sets
        // epass to 3 shows that an unfinished pass asks for a frame at once.
        epass = lpass = num_samples;
        playing = false;
        mouse.drag = DragMode::None;
        imgui::mouse_button = false;
        shell.show_preferences = false;
        text_edit.focus_anno_idx = -1;
        shell.program_start_time = t0 - 10 * kTicksPerSecond;
        editor.guides_alpha = 0;
        clock_offset_ns = 0;
    };
    struct Case {
        const char* name;
        std::function<void()> set;
        uint64_t deadline;
    };
    const Case cases[] = {
        { "nothing changes", [] {}, kNoFrameDeadline },
        { "anti-aliasing passes", [] { epass = 3; }, t0 },
        { "the editor camera moving", [] { camera.target_epan_x = camera.epan_x + 5; }, t0 },
        { "the layout camera zooming", [] { camera.target_lzoom = camera.lzoom * 2; }, t0 },
        { "playback", [] { playing = true; }, t0 },
        { "a drag", [] { mouse.drag = DragMode::LayoutPan; }, t0 },
        { "a widget held", [] { imgui::mouse_button = true; }, t0 },
        { "a dialog", [] { shell.show_preferences = true; }, t0 },
        { "a text block edited (its caret blinks)", [] { text_edit.focus_anno_idx = 0; }, t0 },
        { "the start-up notice fading in", [&] { shell.program_start_time = t0 - kTicksPerSecond / 2; }, t0 },
        { "the start-up notice held", [&] { shell.program_start_time = t0 - 2 * kTicksPerSecond; },
            t0 + kTicksPerSecond },
        { "the start-up notice fading out", [&] { shell.program_start_time = t0 - 3 * kTicksPerSecond; }, t0 },
        { "the start-up notice held, the guides' hold ending sooner",
            [&] {
                // With the notice started 2 s before t0 its hold ends at t0 + 1 s, as the case
                // above expects; the guides are raised here so the earlier of the two ends wins.
                shell.program_start_time = t0 - 2 * kTicksPerSecond;
                editor.guides_alpha = 1;
                // The guides hold 2 s after the mouse moved, so a move 1.9 s before t0 ends their
                // hold at t0 + 0.1 s, before the notice's.
                shell.mouse_move_time = t0 - 2 * kTicksPerSecond + kTicksPerSecond / 10;
            },
            t0 + kTicksPerSecond / 10 },
        { "the guides held",
            [&] {
                editor.guides_alpha = 1;
                // A move half a second ago with the guides fully shown gives a deadline 1.5 s
                // after t0, when their hold ends.
                shell.mouse_move_time = t0 - kTicksPerSecond / 2;
            },
            t0 - kTicksPerSecond / 2 + 2 * kTicksPerSecond },
        { "the guides fading",
            [&] {
                editor.guides_alpha = 0.5f;
                // A move 2.1 s ago is past the 2 s hold, so guides at half strength are fading and
                // need a frame at once.
                shell.mouse_move_time = t0 - 2 * kTicksPerSecond - kTicksPerSecond / 10;
            },
            t0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from rest, so only its own change decides the deadline.
        settle();
        c.set();
        EXPECT_EQ(NextFrameDeadline(t0), c.deadline);
    }
    // A status message: its end is the next change.
    settle();
    // Shifts the program's clock so that Now() equals t0 when the message is shown; its end is
    // then measured from t0.
    clock_offset_ns = static_cast<int64_t>(t0) - static_cast<int64_t>(MonotonicNow());
    ShowStatusMessage("Exported groove.pdf (1 page)");
    EXPECT_EQ(NextFrameDeadline(t0), StatusMessageEnd(t0));
    EXPECT_GT(StatusMessageEnd(t0), t0);
    clock_offset_ns = 0;
    settle();
    // Clears the start time that settle set, so later tests see no start-up notice.
    shell.program_start_time = 0;
    num_samples = samples;
}
