// Camera movement: targets set by commands, drags and the wheel, approached smoothly every frame.
#include "app/camera.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"

#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace {

// Each flag is true while its camera is still moving toward the target. It is cleared once the
// camera has stopped and its target has been snapped to it, and CamerasSettled requires all three
// to be false.
bool stopped_epanning, stopped_lpanning, stopped_lzooming;

// Vertical trackpad scrolling over the editor steps the quant or the track once per burst.
struct TrackpadScroll {
    uint64_t prev_time = 0; // the last step
    bool first = true; // no step yet: the first event counts from itself
    double accum_x = 0, accum_y = 0; // movement since the last step
} trackpad;

// The aspect of the editor pane at the current window size.
float Aspect()
{
    return PaneAspect(shell.window_width, shell.window_height);
}

} // namespace

// Uses the same thresholds as SmoothCameras, and also needs all three flags false, so it reports
// settled only after the snapping frame has run.
bool CamerasSettled()
{
    const float dx = camera.target_lpan_x - camera.lpan_x, dy = camera.target_lpan_y - camera.lpan_y;
    // The pan tolerance grows with the zoom and is kept within 0.001 to 0.3: at lzoom 10 it is
    // 0.06, and at lzoom 100 the 0.6 is capped to 0.3.
    const float threshold = std::max(std::min(0.3f, 0.006f * camera.lzoom), 0.001f);
    // The zoom tolerance is held in 0.002 to 0.2; at lzoom 10 it is 0.006.
    const float zoom_threshold = std::max(std::min(0.2f, 0.0006f * camera.lzoom), 0.002f);
    return std::fabs(camera.target_epan_x - camera.epan_x) <= 0.03f && std::sqrt(dx * dx + dy * dy) <= threshold
        && std::fabs(camera.target_lzoom - camera.lzoom) <= zoom_threshold && !stopped_epanning && !stopped_lpanning
        && !stopped_lzooming;
}

void SmoothCameras(float dt)
{
    // Never left of the leftmost view, whatever moved the camera (a bar centred, a resize, the strip); and a
    // view at the leftmost stays there when the leftmost moves (the strip shown or hidden, the editor's
    // width or height changed).
    const float low = LeftmostEditorPan(PaneWidth(shell.window_width), shell.window_height);
    // Pans within this distance of the last frame's leftmost count as sitting at the leftmost.
    constexpr float kSame = 1e-3f;
    if (camera.target_epan_x < low || std::fabs(camera.target_epan_x - camera.leftmost_epan_x) < kSame)
        camera.target_epan_x = low;
    // The camera itself jumps to the bound, without smoothing. The inequality check skips a redraw
    // when it already sits exactly there.
    if (camera.epan_x < low || (std::fabs(camera.epan_x - camera.leftmost_epan_x) < kSame && camera.epan_x != low)) {
        camera.epan_x = low;
        RequestRedraw(kEditorPane);
    }
    // Kept for the next frame, so it can tell that a view was at the leftmost before the bound
    // moved.
    camera.leftmost_epan_x = low;

    // Editor: at 10 per second, stopping up to 0.03 short (the target then snaps to the camera).
    const float d = camera.target_epan_x - camera.epan_x;
    if (std::fabs(d) > 0.03f) {
        stopped_epanning = true;
        // Each frame covers 10 * dt of the remaining distance, or all of it once 10 * dt reaches
        // 1: at dt 1/60 and d 3, the step is 0.5.
        const float step = std::fabs(d) * 10 * dt;
        const float m = std::clamp(d, -step, step);
        // A move under 0.001, from a very short frame, ends the pan and snaps the target to the
        // camera instead of creeping.
        if (std::fabs(m) > 0.001f) {
            camera.epan_x += m;
        } else {
            stopped_epanning = false;
            camera.target_epan_x = camera.epan_x;
        }
        RequestRedraw(kEditorPane);
    } else if (stopped_epanning) {
        stopped_epanning = false;
        camera.target_epan_x = camera.epan_x;
        RequestRedraw(kEditorPane);
    }

    const float dx = camera.target_lpan_x - camera.lpan_x, dy = camera.target_lpan_y - camera.lpan_y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float threshold = std::max(std::min(0.3f, 0.006f * camera.lzoom), 0.001f);
    if (dist > threshold) {
        stopped_lpanning = true;
        const float step = 10 * dist * dt;
        // The layout pan moves along the straight line to its target by the fraction min(1, 10 *
        // dt); at dt 0.05, half the distance is covered.
        const float k = step >= dist ? 1.0f : step / dist;
        camera.lpan_x += dx * k;
        camera.lpan_y += dy * k;
        RequestRedraw(kLayoutPane);
    } else if (stopped_lpanning) {
        stopped_lpanning = false;
        camera.target_lpan_x = camera.lpan_x;
        camera.target_lpan_y = camera.lpan_y;
        RequestRedraw(kLayoutPane);
    }

    const float dz = camera.target_lzoom - camera.lzoom;
    const float zoom_threshold = std::max(std::min(0.2f, 0.0006f * camera.lzoom), 0.002f);
    // The zoom smooths like the editor pan, but its stopping distance scales with the zoom.
    if (std::fabs(dz) > zoom_threshold) {
        stopped_lzooming = true;
        const float step = std::fabs(dz) * 10 * dt;
        const float m = std::clamp(dz, -step, step);
        if (std::fabs(m) > 0.001f) {
            camera.lzoom += m;
        } else {
            stopped_lzooming = false;
            camera.target_lzoom = camera.lzoom;
        }
        RequestRedraw(kLayoutPane);
    } else if (stopped_lzooming) {
        stopped_lzooming = false;
        camera.target_lzoom = camera.lzoom;
        RequestRedraw(kLayoutPane);
    }
}

// Out-of-range bars are ignored. The target centres the bar, in pan units of world x divided by
// the aspect. With widths 4, 4 and 6 at aspect 2, bar index 2 is centred at (8 + 3) / 2 = 5.5. Bar
// index 0, and any centre left of the bound, is shown from the leftmost view instead. A smooth pan
// moves only the target; otherwise the camera jumps too.
void PanToEditorBar(int bar, bool smooth, int pane_width, int pane_height)
{
    if (bar < 0 || bar >= static_cast<int>(bars.size())) return;
    float x0 = 0;
    for (int i = 0; i < bar; i++)
        x0 += ComputeFullBarWidth(i);
    const float a = static_cast<float>(pane_width) / static_cast<float>(pane_height);
    // Bar 1 is shown from its start (the leftmost view), however wide it is; other bars are centred.
    const float low = LeftmostEditorPan(pane_width, pane_height);
    camera.target_epan_x = bar == 0 ? low : std::max((x0 + ComputeFullBarWidth(bar) / 2) / a, low);
    if (!smooth) camera.epan_x = camera.target_epan_x;
    RequestRedraw(kEditorPane);
}

// x is the bar's right end. Nothing changes when the bar lies fully inside the view, whose edges
// are (epan_x ± ezoom / 2) * a. Otherwise the target puts the bar's end at the view's right edge.
// Only the target moves; SmoothCameras brings the camera there.
void ShowEditorBar(int bar)
{
    if (bar < 0 || bar >= static_cast<int>(bars.size())) return;
    float x = 0;
    for (int i = 0; i <= bar; i++)
        x += ComputeFullBarWidth(i);
    const float a = Aspect();
    const float visible = camera.ezoom * a;
    if (x > (camera.epan_x + camera.ezoom / 2) * a
        || x - ComputeFullBarWidth(bar) < (camera.epan_x - camera.ezoom / 2) * a)
        camera.target_epan_x = (x - visible / 2) / a;
}

// The strip's pixel width, plus one column, is turned into world units by ezoom / pane_height:
// with 99 pixels, a pane 400 pixels high and ezoom 20, that is 100 * 20 / 400 = 5. The returned
// pan puts the view's left edge 1 + strip units left of world x 0. Without names, the edge is 1
// unit left.
float LeftmostEditorPan(int pane_width, int pane_height)
{
    const float a = static_cast<float>(pane_width) / static_cast<float>(pane_height);
    const int names = DrumNameStripWidth(); // drawn from the pane's first scissored column on
    const float strip = static_cast<float>(names > 0 ? names + 1 : 0) * camera.ezoom / static_cast<float>(pane_height);
    return camera.ezoom / 2 - (1 + strip) / a; // bar 1 one unit right of the drum names (or the pane's edge)
}

void ClampEditorPanTarget()
{
    const float low = LeftmostEditorPan(PaneWidth(shell.window_width), shell.window_height);
    // The upper bound is the editor's total width in pan units. Taking the max with low keeps the
    // bounds ordered, as std::clamp needs, when the score is shorter than the leftmost view.
    camera.target_epan_x = std::clamp(camera.target_epan_x, low, std::max(low, ComputeEditorTotalWidth() / Aspect()));
}

void CenterLayoutStripOnBar(int bar)
{
    const int i = StripOfBar(bar);
    // -1 means the bar is in no strip, and the target is left alone.
    if (i < 0) return;
    const Strip& s = strips[static_cast<size_t>(i)];
    // The target lies midway between the strip's lower and upper extents relative to its staff. It
    // is shifted by the editor's share of the window height times half the target zoom, so the
    // strip centres in the part above the splitter.
    camera.target_lpan_y = ((s.lower - s.staff_y) + (s.upper - s.staff_y)) / 2
        - static_cast<float>(splitter.y) / static_cast<float>(shell.window_height) * camera.target_lzoom / 2;
    RequestRedraw(kLayoutPane);
}

void CenterLayoutOnBar(int bar)
{
    if ((1 - mouse.y) * static_cast<float>(shell.window_height) > static_cast<float>(splitter.y - 4)) return;
    // ResetLayoutCamera may move the camera itself, so the pan, the zoom and the x lock are saved
    // and restored. Only the targets then change, and the y target is set again by
    // CenterLayoutStripOnBar.
    const float x = camera.lpan_x, y = camera.lpan_y, z = camera.lzoom;
    const bool lock = camera.lock_lpan_x;
    ResetLayoutCamera(true, PaneWidth(shell.window_width), shell.window_height); // the targets of a row of pages
    camera.lpan_x = x, camera.lpan_y = y, camera.lzoom = z;
    camera.lock_lpan_x = lock;
    CenterLayoutStripOnBar(bar);
}

void HandleArrowKey(int key)
{
    // While the views follow playback, the arrows do nothing.
    if (playing.load() && autoscroll.load()) return;
    const float a = Aspect();
    if (key == GLFW_KEY_LEFT || key == GLFW_KEY_RIGHT) {
        const float c = ComputeBif(camera.epan_x * a);
        // Left takes int(c + 0.4) - 1 and Right takes floor(c - 0.4) + 1: at c 3.5 they give 2 and
        // 4, and at c 3.0 they give 2 and 3. The result is clamped to the bars there are.
        int target = key == GLFW_KEY_LEFT ? static_cast<int>(c + 0.4f) - 1 : static_cast<int>(std::floor(c - 0.4f)) + 1;
        target = std::clamp(target, 0, static_cast<int>(bars.size()) - 1);
        PanToEditorBar(target, true, PaneWidth(shell.window_width), shell.window_height);
        return;
    }
    // Up and Down wait until the layout pan is within 2 units of its target, so quick presses do
    // not stack steps onto a moving camera.
    if (std::fabs(camera.target_lpan_x - camera.lpan_x) > 2 || std::fabs(camera.target_lpan_y - camera.lpan_y) > 2)
        return;
    const int from = GetLayoutScrollLineIndex(MakeLayoutView(
        camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width, shell.window_height, splitter.y));
    if (from < 0 || strips.empty()) return;
    const int n = num_pages_per_row, step = key == GLFW_KEY_DOWN ? 1 : -1;
    int to = from + step;
    // With x locked, strips in other page columns (page % n) are skipped. At n 2 from a strip on
    // page 0, strips on page 1 are passed over until one on page 2 is reached.
    if (camera.lock_lpan_x)
        while (to >= 0 && to < static_cast<int>(strips.size()) && strips[to].page % n != strips[from].page % n)
            to += step;
    if (to < 0 || to >= static_cast<int>(strips.size())) return;
    const Strip &old_strip = strips[static_cast<size_t>(from)], &new_strip = strips[static_cast<size_t>(to)];
    // The x target moves by the difference in columns times a page width plus a gap of page_width
    // / 110, in pan units; y moves by the difference in staff heights.
    camera.target_lpan_x
        += static_cast<float>(new_strip.page % n - old_strip.page % n) * (page_width + page_width / 110) / a;
    camera.target_lpan_y += old_strip.staff_y - new_strip.staff_y;
}

void ToggleEditorPaneCollapsed()
{
    // Collapsing saves the fraction and leaves the splitter 30 pixels up. Expanding restores that
    // fraction, clamps the height to 30 through window height - 9, and recomputes the editor's
    // zoom and vertical centre from it.
    if (!splitter.editor_pane_collapsed) {
        splitter.saved_frac = splitter.frac;
        splitter.frac = 0;
        splitter.y = 30;
        splitter.editor_pane_collapsed = true;
    } else {
        splitter.frac = splitter.saved_frac;
        splitter.y = std::clamp(
            static_cast<int>(splitter.frac * static_cast<float>(shell.window_height)), 30, shell.window_height - 9);
        SetEditorZoomFromSplitter();
        CenterEditorVertically(shell.window_height);
        splitter.editor_pane_collapsed = false;
        RequestRedraw(kEditorPane);
    }
    RequestRedraw(kLayoutPane);
    // While following, the pages re-centre on the playing bar, with the sequence index clamped to
    // its last entry. An empty sequence uses bar 0.
    if (playing.load() && autoscroll.load())
        CenterLayoutStripOnBar(playback_bar_seq.empty()
                ? 0
                : playback_bar_seq[static_cast<size_t>(
                    std::min<int>(playback_seq_idx.load(), static_cast<int>(playback_bar_seq.size()) - 1))]);
}

bool IsSplitterHot(float x, float y, int w, int h)
{
    // e is the pixel row counted from the window's bottom and s is the splitter's height. The hot
    // bands are 9 to 11 pixels below s, 8 to 10 above it, and ±9 across the middle between x 447
    // and the right bound. The side panel never counts.
    const float e = static_cast<float>(h) - y - 1, s = static_cast<float>(splitter.y);
    if (x < kSidePanelWidth) return false;
    if (e >= s - 11 && e <= s - 9) return true;
    if (e >= s + 8 && e <= s + 10) return true;
    // Below a width of 615 the middle band shrinks to the single column at x 447.
    const float right = w < 615 ? 447.0f : static_cast<float>(w - 168);
    return x >= 447 && x <= right && e >= s - 9 && e <= s + 9;
}

bool IsScrollRegionHot(float x, float y, int w, int h)
{
    (void)w;
    const float e = static_cast<float>(h) - y - 1;
    // The region is hot only in the editor, between the status line and 9 pixels below the
    // splitter.
    if (x < kSidePanelWidth || e < kStatusLineHeight || e >= static_cast<float>(splitter.y - 9)) return false;
    const float fy = y / static_cast<float>(h);
    const float world_y = (camera.epan_y + camera.ezoom / 2) - camera.ezoom * fy;
    const float y_minus_11
        = (camera.epan_y + camera.ezoom / 2 + 11) / camera.ezoom * static_cast<float>(h); // pixel y of world -11
    // More than 35 pixels below world y -11 is hot. Above that, the world y must exceed -11 and
    // fall outside -5.7 to 4.
    if (y > y_minus_11 + 35) return true;
    return world_y > -11 && (world_y > 4 || world_y < -5.7f);
}

void UpdateMouseCursor(float x, float y, int w, int h)
{
    if (!shell.window) return;
    int wanted = GLFW_ARROW_CURSOR;
    if (IsSplitterHot(x, y, w, h) || mouse.drag == DragMode::Splitter)
        wanted = GLFW_VRESIZE_CURSOR;
    else if (IsScrollRegionHot(x, y, w, h) && !(playing.load() && autoscroll.load()))
        wanted = GLFW_HRESIZE_CURSOR;
    // The cursor is set only when the wanted one changes. A null cursor restores the default
    // arrow.
    if (wanted == shell.active_cursor) return;
    shell.active_cursor = wanted;
    glfwSetCursor(shell.window,
        wanted == GLFW_VRESIZE_CURSOR       ? shell.vresize_cursor
            : wanted == GLFW_HRESIZE_CURSOR ? shell.hresize_cursor
                                            : nullptr);
}

void DragSplitter(int dy_pixels)
{
    const int h = shell.window_height;
    // unclamped_y follows the raw drag within 30 to window height - 9, so the shown height can
    // snap while the drag keeps its true place.
    splitter.unclamped_y = std::clamp(splitter.unclamped_y + dy_pixels, 30, h - 9);
    // m is the least editor height. At h 800 it is 187, and the editor collapses below (187 - 20)
    // / 2 + 20 = 103.
    const int m = static_cast<int>(0.234375f * static_cast<float>(h));
    if (splitter.unclamped_y < (m - 20) / 2 + 20) {
        if (!splitter.editor_pane_collapsed) {
            // ToggleEditorPaneCollapsed would store the dragged fraction, so the fraction from
            // before the drag is put back for the next expand.
            const float keep = splitter.saved_frac;
            ToggleEditorPaneCollapsed();
            splitter.saved_frac = keep;
        }
        return;
    }
    const int old = splitter.y;
    splitter.y = splitter.unclamped_y;
    if (splitter.y < h - 9) {
        // Heights between the collapse point and m snap to m. The bottom limit h - 9 means a
        // full-height editor with fraction 1.
        splitter.y = std::max(splitter.y, m);
        splitter.frac = static_cast<float>(splitter.y) / static_cast<float>(h);
        SetEditorZoomFromSplitter();
        CenterEditorVertically(h);
    } else {
        splitter.y = h - 9;
        splitter.frac = 1;
    }
    // Nothing is redrawn when the height did not change and the pane was not collapsed. Dragging a
    // collapsed pane open clears the flag.
    if (splitter.y == old && !splitter.editor_pane_collapsed) return;
    RequestRedraw(kBothPanes);
    splitter.editor_pane_collapsed = false;
}

void HandleScroll(double dx, double dy, uint64_t now)
{
    const float w = static_cast<float>(shell.window_width), h = static_cast<float>(shell.window_height);
    const float px = mouse.x * w, py = mouse.y * h;
    // Over the pages, down to 11 pixels above the splitter, the wheel pans the layout by an amount
    // scaled with the zoom. The x motion is dropped while x is locked.
    if (px > kSidePanelWidth && py < h - static_cast<float>(splitter.y) - 11) {
        if (std::fabs(dx) > 0.00001 && !camera.lock_lpan_x)
            camera.target_lpan_x -= 0.02f * camera.lzoom * static_cast<float>(dx), camera.layout_panned = true;
        if (std::fabs(dy) > 0.00001)
            camera.target_lpan_y += 0.02f * camera.lzoom * static_cast<float>(dy), camera.layout_panned = true;
        return;
    }
    if (std::fabs(dy) > std::fabs(dx)) {
        if (trackpad.first) {
            // Backdating by a second lets the first event pass the 0.2 second gap, so it steps at
            // once.
            trackpad.prev_time = now - kTicksPerSecond; // the trackpad.first event counts from itself
            trackpad.first = false;
        }
        trackpad.accum_x += std::fabs(dx);
        trackpad.accum_y += std::fabs(dy);
        // An editor step needs 0.2 seconds since the last one and more vertical than horizontal
        // motion since then; the sums reset only when a step is taken.
        if (static_cast<double>(now - trackpad.prev_time) / 1e9 > 0.2 && trackpad.accum_y > trackpad.accum_x) {
            const bool up = dy >= 0;
            if (IsScrollRegionHot(px, py, shell.window_width, shell.window_height)) {
                // The tables are indexed by the current grid, and -1 marks the unused indexes. Up
                // from 4 gives 3 and down gives 6, while 1 stays at 1 going up and 8 stays at 8
                // going down.
                static const int prev_quant[9] = { -1, 1, 1, 2, 3, -1, 4, -1, 6 };
                static const int next_quant[9] = { -1, 2, 3, 4, 6, -1, 8, -1, 8 };
                const int index = editor.quant < 0 ? 0 : editor.quant > 8 ? 8 : editor.quant;
                const int q = up ? prev_quant[index] : next_quant[index];
                if (q > 0) {
                    editor.quant = q;
                    RequestRedraw(kEditorPane);
                }
            } else {
                AdvanceTrack(up);
            }
            trackpad.accum_x = trackpad.accum_y = 0;
            trackpad.prev_time = now;
        }
        return;
    }
    if (px >= kSidePanelWidth && py < h - kStatusLineHeight && py > h - static_cast<float>(splitter.y) + 9) {
        const bool scroll_region = IsScrollRegionHot(px, py, shell.window_width, shell.window_height);
        // Mostly-horizontal motion pans the editor in its scroll region, or anywhere in the editor
        // when |dx| is above 0.2. The target is clamped after the move.
        if (scroll_region || std::fabs(dx) > 0.2) {
            camera.target_epan_x -= 0.03f * camera.ezoom * static_cast<float>(dx);
            ClampEditorPanTarget();
        }
    }
}
