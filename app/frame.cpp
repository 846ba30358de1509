// One frame of the program (main_loop), the clock, the start-up notice and the frame-rate cap.
//
// The frame's order is fixed; steps that belong to parts of the program not built yet are left out and
// the others keep their places:
//   read size and clock -> playback position and following -> camera smoothing -> hot cell and latched edits -> panes
//   (editor, then layout) -> editor overlays (grid, guides, counts) and hover text -> layout overlays (hot bar) ->
//   chrome (band, side panel) -> clear the one-frame latches -> status line -> start-up notice -> swap -> frame-rate
//   cap
#include "editing/recovery.h"
#include "app/shell.h"
#include "engrave/accumulation.h"
#include "score/redraw.h"

#include "ui/draw.h"
#include "app/editor_interaction.h"
#include "app/editor_overlays.h"
#include "app/layout_overlays.h"
#include "engrave/pane_geometry.h"
#include "app/annotation_editing.h"
#include "app/bar_range.h"
#include "editing/edit.h"
#include "app/camera.h"
#include "app/selection_drag.h"
#include "editing/note_clipboard.h"
#include "app/playback_view.h"
#include "app/recorder.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "app/input.h"
#include "app/panes.h"
#include "app/startup_time.h"
#include "app/status_line.h"
#include "app/views.h"
#include "app/toolbar.h"
#include "app/help_overlays.h"
#include "app/drum_names.h"
#include "platform/platform.h"
#include "engrave/annotations.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "ui/font.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <unistd.h>

int64_t clock_offset_ns;
uint64_t (*now_source)();

uint64_t MonotonicNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t Now()
{
    return now_source ? now_source() : MonotonicNow() + static_cast<uint64_t>(clock_offset_ns);
}

float StartupNoticeAlpha(float t)
{
    if (t < 1) return t;
    if (t < 3) return 1;
    if (t < 3.5f) return 1 - 2 * (t - 3);
    return 0;
}

uint64_t WaitForFrameEnd(uint64_t prev_end, uint32_t period, uint64_t (*clock)(), void (*sleep_1ms)())
{
    uint64_t now;
    if (prev_end) {
        for (;;) {
            now = clock();
            if (now < prev_end) break;
            const int32_t elapsed = static_cast<int32_t>(now - prev_end);
            if (elapsed < 0 || static_cast<uint32_t>(elapsed) >= period) break;
            if (period - static_cast<uint32_t>(elapsed) > kTicksPerSecond / 500) sleep_1ms();
        }
    } else {
        now = clock();
    }
    return now;
}

static void Sleep1ms()
{
    usleep(1000);
}

// The frame loop's clock readings.
static struct FrameTimes {
    uint64_t previous_frame = 0; // when the last frame started; 0 before the first
    uint64_t prev_end_of_frame_time = 0; // when the frame-rate cap let the last frame end
} frame_times;

static void CapFrameRate()
{
    if (shell.max_frame_rate <= 0) return;
    const uint32_t period = static_cast<uint32_t>(static_cast<int32_t>(kTicksPerSecond) / shell.max_frame_rate);
    frame_times.prev_end_of_frame_time
        = WaitForFrameEnd(frame_times.prev_end_of_frame_time, period, MonotonicNow, Sleep1ms);
}

// The start-up notice near the top-left corner, over the layout pane.
static void DrawStartupNotice(int h, uint64_t now)
{
    const float t = static_cast<float>(
        static_cast<double>(now - shell.program_start_time) / static_cast<double>(kTicksPerSecond));
    const float alpha = StartupNoticeAlpha(t);
    if (!(alpha > 0) || t >= 3.5f) return;
    const float x = -1, y = static_cast<float>(h - 64 - 11);
    DrawIcon(help_notice, x, y + 64, x + 512, y, alpha);
    glDisable(GL_TEXTURE_2D);
}

// The playing time while playback runs and has not passed its last bar, with the invitation to click.
static void WritePlaybackTime(uint64_t now)
{
    if (!playing.load() || playback_seq_idx.load() >= static_cast<int>(playback_bar_seq.size())) return;
    const double t = std::max(
        0.0, static_cast<double>(static_cast<int64_t>(now - playback_start_time)) / 1e9 + display_time_offset);
    const int ms = static_cast<int>(t * 1000);
    const bool invite = editor.guides_alpha >= 1 && !autoscroll.load() && !splitter.editor_pane_collapsed;
    SetStatusText(
        "%02d:%02d.%03d%s", ms / 60000, ms / 1000 % 60, ms % 1000, invite ? "  - left click to play from here" : "");
}

// What the status line says during a drag.
static const char* DragStatusText(DragMode mode)
{
    switch (mode) {
    case DragMode::EditorScroll:
        return "Drag left/right to scroll";
    case DragMode::Selection:
        return "Drag out a region to select notes";
    case DragMode::BarWidth:
        return "Drag left/right to resize bar";
    case DragMode::LayoutPan:
        return "Drag to pan";
    case DragMode::LayoutZoom:
        return "Drag up/down to zoom";
    case DragMode::Splitter:
        return "Drag up/down to move splitter";
    case DragMode::AnnotationMove:
        return "Drag to move annotation";
    case DragMode::AnnotationResize:
        return "Drag left/right to resize annotation";
    case DragMode::TextSelection:
        return "Drag to select text";
    case DragMode::BarRange:
        return "Drag across bars to select them (Shift+click extends, Esc clears)";
    case DragMode::None:
        break;
    }
    return nullptr;
}

// The bar, note and subdivision under the mouse, at the right of the status line.
static void DrawIndicator(int w, int h)
{
    const float mx = mouse.x * static_cast<float>(w), my = (1 - mouse.y) * static_cast<float>(h);
    const bool following = playing.load() && autoscroll.load();
    const bool over_layout = splitter.frac != 1.0f && mx > kSidePanelWidth && my > static_cast<float>(splitter.y + 10);
    std::string bar_text = BarIndicatorText(-1, -1, -1, editor.quant), note_text = "N/A";
    if (following) {
    } else if (over_layout) {
        float lx, ly;
        ComputeLayoutMousePos(lx, ly);
        const int bar = ComputeHotAnnotationIndex(lx, ly) >= 0 ? -1 : ComputeHotLayoutBarIndex();
        if (bar >= 0) bar_text = BarIndicatorText(bar, -1, -1, editor.quant);
    } else if (!editor.out_of_bounds && editor.hot_cell.bar >= 0) {
        bar_text = BarIndicatorText(editor.hot_cell.bar, editor.hot_cell.quarter, editor.hot_cell.sub, editor.quant);
        if (editor.hot_cell.track >= 0 && editor.guides_alpha >= 1) note_text = HotNoteDescription();
    }
    DrawStatusIndicator(w, bar_text, note_text);
}

uint64_t NextFrameDeadline(uint64_t now)
{
    const bool moving = epass < num_samples || lpass < num_samples || !CamerasSettled() || playing.load()
        || mouse.drag != DragMode::None || imgui::mouse_button || shell.show_preferences || AudioDataLoading()
        || text_edit.focus_anno_idx != -1;
    if (moving) return now;
    uint64_t deadline = kNoFrameDeadline;
    // The start-up notice fades in over 1 s, holds until 3 s and fades out by 3.5 s.
    const uint64_t notice_t = now - shell.program_start_time;
    if (notice_t < kTicksPerSecond || (notice_t >= 3 * kTicksPerSecond && notice_t < 35 * kTicksPerSecond / 10))
        return now;
    if (notice_t < 3 * kTicksPerSecond) deadline = shell.program_start_time + 3 * kTicksPerSecond;
    if (editor.guides_alpha > 0) {
        // The guides hold for 2 s after the last movement, then fade for 0.4 s.
        const uint64_t hold_end = shell.mouse_move_time + 2 * kTicksPerSecond;
        deadline = std::min(deadline, now < hold_end ? hold_end : now);
    }
    const uint64_t message_end = StatusMessageEnd(now);
    if (message_end) deadline = std::min(deadline, message_end);
    const uint64_t recovery = RecoveryDeadline(); // a frame writes the recovery copy when it is due
    if (recovery != UINT64_MAX) deadline = std::min(deadline, std::max(recovery, now));
    return deadline;
}

static void WaitForEvents(uint64_t timeout_ns)
{
    if (timeout_ns == 0)
        glfwPollEvents();
    else if (timeout_ns == kNoFrameDeadline)
        glfwWaitEvents();
    else
        glfwWaitEventsTimeout(static_cast<double>(timeout_ns) / 1e9);
}
void (*wait_for_events)(uint64_t timeout_ns) = WaitForEvents;

void WaitForInputOrDeadline()
{
    // After a mouse button, and after anything stops moving, two more frames run: a click completes in the
    // frame after its press (the widgets see the release then) and may change what the next frame draws,
    // and the frame in which something stopped (a dialog that closed, a camera that settled) may not have
    // drawn its final state. Other input (keys, characters, the wheel, the pointer) runs one frame.
    static int trailing_frames = 0;
    static uint32_t buttons_seen = 0;
    const uint64_t now = Now();
    const uint64_t deadline = NextFrameDeadline(now);
    if (deadline <= now) {
        trailing_frames = 2;
        wait_for_events(0);
    } else if (trailing_frames > 0) {
        trailing_frames--;
        wait_for_events(0);
    } else {
        wait_for_events(deadline == kNoFrameDeadline ? kNoFrameDeadline : deadline - now);
    }
    if (mouse.button_events != buttons_seen) trailing_frames = 2;
    buttons_seen = mouse.button_events;
}

void main_loop()
{
    shell.drop_queued_input = false;
    MacPollOpenResults(); // the desktop's answers to files we asked it to open
    text_edit.overwrite_text_pos = -1;
    if (text_edit.focus_anno_idx >= static_cast<int>(annotations.size()))
        text_edit.focus_anno_idx = -1; // gone with an undo or open

    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    if (w == 0 || h == 0) return; // minimised: nothing drawn, no swap, no cap
    glfwGetWindowPos(shell.window, &shell.window_x, &shell.window_y);
    shell.window_width = w;
    shell.window_height = h;
    glViewport(0, 0, w, h);

    const uint64_t now = Now();

    // Playback position, the cameras, the hot cell and the edits latched since the last frame.
    if (frame_times.previous_frame == 0) frame_times.previous_frame = now;
    const float dt = std::min(static_cast<float>(static_cast<double>(now - frame_times.previous_frame) / 1e9), 0.1f);
    frame_times.previous_frame = now;
    UpdatePlayback(MonotonicNow()); // the silent mix keeps pace with real time
    RecoveryStep(now);
    SmoothCameras(dt);
    UpdateGuides(now);
    UpdateSelectionDrag();
    EditorFrameStep();
    RecorderFrameStep();

    glClearColor(221 / 255.0f, 221 / 255.0f, 204 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // The panes, each accumulated in its own part of the targets (the scissor) and shown every frame.
    glEnable(GL_SCISSOR_TEST);
    if (EditorPaneShown(splitter.editor_pane_collapsed, splitter.y)) {
        const PixelRect r = EditorPaneScissor(w, splitter.y);
        glScissor(r.x, r.y, r.w, r.h);
        DrawEditorPane(w, h);
    }
    StartUpMark("the first frame: the editor pane");
    if (splitter.frac != 1.0f && h - splitter.y - 9 > 0) {
        const PixelRect r = LayoutPaneScissor(w, h, splitter.y);
        glScissor(r.x, r.y, r.w, r.h);
        DrawLayoutPane(w, h);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    StartUpMark("the first frame: the layout pane");

    if (shell.active_cursor == GLFW_HRESIZE_CURSOR) SetStatusText("Left click and drag to scroll");
    if (shell.active_cursor == GLFW_VRESIZE_CURSOR) SetStatusText("Left click and drag to move splitter");
    WritePlaybackTime(now);
    DrawEditorOverlays(w, h);
    ClampBarRange();
    DrawEditorBarRange(bar_range.first, bar_range.last, w, h);
    if (splitter.frac != 1.0f) DrawLayoutBarRange(bar_range.first, bar_range.last, w, h);
    DrawSelectionDrag(w, h);
    DrawPasteMarkers(w, h);
    DrawEditorPlaybackMarker(w, h);
    DrawRecordingMarks(w, h);
    DrawDrumNames(w, h);
    DrawLayoutPlaybackMarker(w, h);
    if (MouseOverDrumNames()) WriteDrumNamesHint();
    if (!editor.out_of_bounds) {
        const std::string hover = EditorHoverText();
        if (!hover.empty()) SetStatusText("%s", hover.c_str());
    }

    // Layout overlays: the bar under the mouse while it is over the layout pane.
    const float mx = mouse.x * static_cast<float>(w), my = (1 - mouse.y) * static_cast<float>(h);
    if (splitter.frac != 1.0f) DrawAnnotationOverlay(UpdateAnnotationOverlay(now), w, h);
    const bool annotation_busy = text_edit.focus_anno_idx != -1 || status_line.text[0] != '\0';
    if (splitter.frac != 1.0f && mx > kSidePanelWidth && my > static_cast<float>(splitter.y + 10) && !annotation_busy) {
        LayoutBox box;
        const int bar = playing.load() && autoscroll.load() ? -1 : ComputeHotLayoutBarIndex(&box);
        if (bar >= 0) DrawHotLayoutBar(box, w, h);
        if (bar >= 0 && latched.left_double_clicked && !splitter.editor_pane_collapsed)
            PanToEditorBar(bar, true, PaneWidth(w), h);
        SetStatusText("%s",
            bar >= 0 ? "Left/right click and drag to pan/zoom, left double-click to scroll to this bar"
                     : "Left/right click and drag to pan/zoom");
    } else if (!editor.out_of_bounds && editor.hot_cell.bar >= 0 && editor.guides_alpha > 0) {
        // The editor's hot cell echoed on the page.
        HighlightLayoutQuarterNote(
            editor.hot_cell.bar, editor.hot_cell.quarter, 0.84f, 0.75f, 0.6f, editor.guides_alpha, w, h);
    }

    // Chrome in a full-window projection.
    SetBottomLeftProjection(w, h);
    glEnable(GL_BLEND);
    DrawSplitterBand(w, h);
    FillRect(0, 0, kSidePanelWidth, static_cast<float>(h), 221, 221, 204);
    VerticalRule(kSidePanelWidth, 0, static_cast<float>(splitter.y - 8), 184, 185, 191);
    VerticalRule(kSidePanelWidth, static_cast<float>(splitter.y + 10), static_cast<float>(h), 184, 185, 191);

    latched = FrameLatches {};

    // Widgets: the toolbar in the band, the side panel, the bar buttons (top-left pixel projection).
    DrawToolbarAndPanels(w, h);
    if (const char* text = DragStatusText(mouse.drag)) OverwriteStatusText(text);

    SetBottomLeftProjection(w, h);
    DrawStatusLine(w, h);
    DrawIndicator(w, h);
    DrawHelpOverlays(w, h);
    DrawDialog(w, h, now);
    SetBottomLeftProjection(w, h);
    DrawStartupNotice(h, now);
    StartUpMark("the first frame: overlays and widgets");

    ShowWindowTitle();
    glfwSwapBuffers(shell.window);
    RecorderFrameShown();
    CheckScoreCommitted(); // debug builds: every change of the frame went through an edit
    if (shell.frames_shown++ == 0) {
        ReportStartUpTime();
        FinishStartUp();
    }
    CapFrameRate();
}
