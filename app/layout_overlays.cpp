// Layout overlays: boxes and lines drawn at once over the accumulated pages (not through the engraver's
// buffers), in layout coordinates.
#include "app/layout_overlays.h"

#include "app/playback_view.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "ui/pane_painter.h"

#include <algorithm>

namespace {

// Builds the layout view from the layout camera's pan and zoom, the window size and the splitter
// position, then repacks its four edges into a PaneView. Overlays placed through it line up with
// the pages drawn from the same camera.
PaneView CurrentView(int w, int h)
{
    const LayoutView v = MakeLayoutView(camera.lpan_x, camera.lpan_y, camera.lzoom, w, h, splitter.y);
    return { v.left, v.right, v.bottom, v.top };
}

// Clips drawing to the layout pane's scissor and maps layout coordinates through CurrentView. Each
// call must be matched by an EndPane(w, h) before anything else is drawn in window coordinates.
void BeginLayoutPane(int w, int h)
{
    BeginPane(LayoutPaneScissor(w, h, splitter.y), PaneViewport(w, h), CurrentView(w, h));
}

Rgba With(float r, float g, float b, float a)
{
    return { r, g, b, a };
}

// Each box opens and closes its own pane, with a 1-pixel outline. The fill and the outline share
// one colour and differ only in alpha.
void DrawBox(const LayoutBox& box, float r, float g, float b, float fill_alpha, float line_alpha, int w, int h)
{
    BeginLayoutPane(w, h);
    PaneBox(box.left, box.bottom, box.right, box.top, With(r, g, b, fill_alpha), With(r, g, b, line_alpha), 1);
    EndPane(w, h);
}

} // namespace

void DrawAnnotationOverlay(const AnnotationOverlay& o, int w, int h)
{
    if (o.kind == AnnotationOverlay::None) return;
    const TextBox& b = o.box;
    // While editing, the block gets a purple fill and a 2-pixel outline. Each selection run gets a
    // stronger fill with no outline (alpha 0, width 0). The cursor is a vertical segment at
    // cursor_x from cursor_y0 to cursor_y1.
    if (o.kind == AnnotationOverlay::Editing) {
        const Rgba ink = RgbaBytes(110, 30, 230, 196);
        BeginLayoutPane(w, h);
        PaneBox(b.left, b.bottom, b.right, b.top, RgbaBytes(110, 30, 230, 32), ink, 2);
        for (const TextBox& s : o.selection)
            PaneBox(s.left, s.bottom, s.right, s.top, RgbaBytes(110, 30, 230, 72), RgbaBytes(110, 30, 230, 0), 0);
        // The painter may have no line function; the cursor is then simply not drawn.
        if (o.cursor && pane_painter.lines) {
            const PaneVertex line[2] = { { o.cursor_x, o.cursor_y0, ink }, { o.cursor_x, o.cursor_y1, ink } };
            pane_painter.lines(line, 2, 2);
        }
        EndPane(w, h);
        return;
    }
    // A blocker block is yellow (220, 200, 30) and any other hot block is green (80, 200, 120);
    // green is 200 either way.
    const int r = o.blocker ? 220 : 80, g = o.blocker ? 200 : 200, bl = o.blocker ? 30 : 120;
    BeginLayoutPane(w, h);
    PaneBox(b.left, b.bottom, b.right, b.top, RgbaBytes(r, g, bl, 32), RgbaBytes(r, g, bl, 196), 2);
    // The pane is closed before the label because the label is placed in window coordinates. The
    // block's left and top edges are converted to window pixels, then 4 is added to y.
    EndPane(w, h);
    if (o.label && pane_painter.text) {
        const PaneView v = CurrentView(w, h);
        pane_painter.text(
            WindowXOf(v, b.left, w), WindowYOf(v, b.top, h) + 4, o.label, RgbaBytes(r, g, bl, 196), false);
    }
}

void DrawHotLayoutBar(const LayoutBox& box, int w, int h)
{
    // Byte colours are divided by 255 to give floats; the alphas 32 and 196 match the hot
    // annotation block's fill and outline.
    DrawBox(box, 214 / 255.0f, 190 / 255.0f, 155 / 255.0f, 32 / 255.0f, 196 / 255.0f, w, h);
}

void HighlightLayoutQuarterNote(int bar, int quarter, float r, float g, float b, float alpha, int w, int h)
{
    LayoutBox box;
    // A bar or quarter with no box on the pages draws nothing.
    if (!LayoutQuarterNoteBox(bar, quarter, box)) return;
    // For example, alpha 1 gives a fill of 0.05 and an outline of 0.4, while alpha 0.25 gives
    // 0.0125 and 0.1.
    DrawBox(box, r, g, b, 0.05f * alpha, 0.4f * alpha, w, h);
}

void DrawLayoutPlaybackMarker(int w, int h)
{
    PlaybackMark m;
    if (!GetPlaybackMark(m)) return;
    // A simile bar shades the whole bar in blue at 0.1 with no outline, instead of marking a cell.
    if (m.simile >= 0) {
        LayoutBox box;
        if (LayoutSimileBarBox(m.simile, box)) DrawBox(box, 0, 0, 1, 0.1f, 0, w, h);
        return;
    }
    // Once playback has passed its last bar, the last cell stays marked at a quarter of the
    // strength.
    HighlightLayoutQuarterNote(m.bar, m.note, 0, 0, 1, m.ended ? 0.25f : 1.0f, w, h);
}

void DrawLayoutBarRange(int first, int last, int w, int h)
{
    if (first < 0) return;
    // Walks the strips from the one holding the first bar while each strip starts at or before the
    // last bar. The i >= 0 test stops at once when StripOfBar gives a negative index.
    for (int i = StripOfBar(first); i >= 0 && i < static_cast<int>(strips.size()) && strips[i].first_bar <= last; i++) {
        const Strip& s = strips[i];
        // The range is cut to this strip's bars. For example, a strip holding bars 8 to 15 with a
        // range of 5 to 10 gives a = 8 and b = 10, so the box runs from the start of bar 8 to the
        // end of bar 10.
        const int a = std::max(first, s.first_bar), b = std::min(last, s.last_bar);
        const float x0 = LayoutBarStart(s, a), x1 = LayoutBarStart(s, b) + LayoutBarWidth(s, b);
        // The box's height is fixed relative to the strip's negated staff_y, so it spans the same
        // band on every strip.
        DrawBox({ x0, x1, -s.staff_y - 4.5f, -s.staff_y + 1.6f }, 230 / 255.0f, 140 / 255.0f, 20 / 255.0f, 28 / 255.0f,
            170 / 255.0f, w, h);
    }
}
