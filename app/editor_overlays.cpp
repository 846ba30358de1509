// Editor overlays, drawn every frame over the accumulated picture through the pane painter: the grid lines
// and guides darken the pane (multiplied in), the count labels name the subdivisions above the staff; the
// selection rectangle, the clipboard's paste markers and the playback marker follow.
#include "app/input.h"
#include "app/editor_overlays.h"
#include "engrave/codes.h"

#include "app/editor_interaction.h"
#include "editing/note_clipboard.h"
#include "app/playback_view.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/editor_pane.h"
#include "engrave/pane_geometry.h"
#include "ui/pane_painter.h"

#include <cstdio>
#include <vector>

namespace {

// Builds a vertex whose colour runs from white at a = 0 (no change under multiply blending)
// towards (0.9, 0.8, 0.7) at a = 1; for a = 0.24 the red channel is 1 - 0.24 + 0.216 = 0.976.
PaneVertex Dark(float x, float y, float a)
{
    return { x, y, { 1 - a + 0.9f * a, 1 - a + 0.8f * a, 1 - a + 0.7f * a, 1 } };
}

// Appends one segment as a vertex pair, so the list must always hold an even count for the line
// painter.
void DarkLine(std::vector<PaneVertex>& v, float x0, float y0, float x1, float y1, float a)
{
    v.push_back(Dark(x0, y0, a));
    v.push_back(Dark(x1, y1, a));
}
// The subdivision steps of a quarter note and their grid intensities for the current quant.
int Steps()
{
    // Quants 3 and 6 divide a quarter into six steps; every other quant uses eight.
    return editor.quant == 3 || editor.quant == 6 ? 6 : 8;
}

bool StepShown(int step)
{
    // With six steps, quant 6 shows all of them and quant 3 only steps 0, 2 and 4; with eight,
    // quant 1 keeps step 0, quant 2 steps 0 and 4, quant 4 the even steps, and any other quant
    // every step.
    if (Steps() == 6) return editor.quant == 6 || step % 2 == 0;
    const int every = editor.quant == 1 ? 8 : editor.quant == 2 ? 4 : editor.quant == 4 ? 2 : 1;
    return step % every == 0;
}

float StepIntensity(int step)
{
    // The quarter line is darkest, the half-quarter (step 3 of six, step 4 of eight) next, then
    // the even steps, with the odd eighth-mode steps lightest.
    if (step == 0) return 0.24f;
    if (Steps() == 6) return step == 3 ? 0.192f : 0.126f;
    if (step == 4) return 0.192f;
    return step % 2 == 0 ? 0.126f : 0.09f;
}

void BeginEditorPane(int w, int h)
{
    BeginPane(EditorPaneScissor(w, splitter.y), PaneViewport(w, h),
        CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h));
}

void DrawGridAndGuides(const PaneView& v)
{
    std::vector<PaneVertex> lines;
    // Grid lines at the subdivisions of every bar.
    const int steps = Steps();
    // x is the left edge of bar i, summed from full bar widths; the loop stops past the view's
    // right edge, and bars ending left of the view draw nothing.
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= v.right; i++) {
        const Bar& bar = bars[i];
        const float lead = ComputeLeadingSpace(i), full = ComputeFullBarWidth(i);
        if (doc_settings.draw_grid_lines && bar.simile == 0 && x + full >= v.left) {
            const int n = static_cast<int>(bar.notes.size());
            // Each note column is bar.width / n wide; a bar with no notes runs no inner loop.
            const float q = bar.width / static_cast<float>(n);
            for (int k = 0; k < n; k++)
                for (int s = 0; s < steps; s++)
                    if (StepShown(s)) {
                        // For x = 0, lead = 2, q = 10, k = 1, s = 4 and eight steps, gx = 0 + 2 +
                        // 10 + 5 = 17.
                        const float gx = x + lead + static_cast<float>(k) * q
                            + q * static_cast<float>(s) / static_cast<float>(steps);
                        // Scaling by guides_alpha makes the grid fade together with the guides.
                        DarkLine(lines, gx, 8.5f, gx, -13.5f, StepIntensity(s) * editor.guides_alpha);
                    }
        }
        x += full;
    }
    // Guides at the hot cell.
    const HotCell& hc = editor.hot_cell;
    // No guides when there is no hot bar, when they have faded out, or while playback follows with
    // autoscroll.
    if (hc.bar >= 0 && editor.guides_alpha > 0 && !(playing.load() && autoscroll.load())) {
        float start;
        if (bars[hc.bar].simile == 0) {
            // start is then used as the x from which the hot subdivision is measured.
            ComputeSubdivIndexForBar(hc.bar, start, 0);
            const int n = static_cast<int>(bars[hc.bar].notes.size());
            // One subdivision is width / (notes × quant); width 40 with 4 notes at quant 4 gives
            // 2.5 per subdivision.
            const float gx = start
                + static_cast<float>(hc.subdivision) * bars[hc.bar].width / static_cast<float>(n * editor.quant);
            DarkLine(lines, gx, 10, gx, -15, editor.guides_alpha);
        }
        // The horizontal track guide is left out during playback and when no track is hot.
        if (!playing.load() && hc.track >= 0) {
            const float y = codes.tracks[hc.track].line - 4.5f;
            DarkLine(lines, -5, y, ComputeEditorTotalWidth() + 5, y, editor.guides_alpha);
        }
    }
    // Multiply lets the light lines darken the accumulated picture; blending returns to Over so
    // later overlays draw normally.
    if (pane_painter.blend) pane_painter.blend(PaneBlend::Multiply);
    if (pane_painter.lines && !lines.empty()) pane_painter.lines(lines.data(), static_cast<int>(lines.size()), 2);
    if (pane_painter.blend) pane_painter.blend(PaneBlend::Over);
}

// The line-break mark: a crossed box just inside the right end of a bar that ends its staff line.
void DrawLineBreakMarks(const PaneView& v)
{
    const Rgba grey { 0.7f, 0.7f, 0.7f, 1 };
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= v.right; i++) {
        // x is advanced first, so it marks the right end of bar i where the break box sits.
        x += ComputeFullBarWidth(i);
        if (!bars[i].line_break || x < v.left) continue;
        if (pane_painter.outline) pane_painter.outline(x - 1, 1.5f, x, 2.5f, grey, 1);
        const PaneVertex cross[4]
            = { { x - 1, 1.5f, grey }, { x, 2.5f, grey }, { x - 1, 2.5f, grey }, { x, 1.5f, grey } };
        if (pane_painter.lines) pane_painter.lines(cross, 4, 1);
    }
}

// Count labels above the grid, in window pixels.
void DrawCountLabels(const PaneView& v, int w, int h)
{
    if (!pane_painter.text) return;
    const int steps = Steps();
    const float label_y = WindowYOf(v, 10.5f, h);
    const char* eight[8] = { "", ".", "e", ".", "+", ".", "a", "." };
    const char* six[6] = { "", ".", "t", "+", "l", "." };
    // Labels are clipped to the editor pane's scissor, and the clip is reset with an empty
    // rectangle at the end.
    if (pane_painter.clip) pane_painter.clip(EditorPaneScissor(w, splitter.y));
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()); i++) {
        const Bar& bar = bars[i];
        const float full = ComputeFullBarWidth(i);
        // Bars starting beyond the window's right edge end the loop.
        if (WindowXOf(v, x, w) > static_cast<float>(w)) break;
        // Bars whose right end lies at or left of window x 100 get no labels.
        if (bar.simile == 0 && WindowXOf(v, x + full, w) > 100) {
            const int n = static_cast<int>(bar.notes.size());
            const float q = bar.width / static_cast<float>(n);
            for (int k = 0; k < n; k++)
                for (int s = 0; s < steps; s++) {
                    if (!StepShown(s)) continue;
                    char text[16];
                    // Step 0 shows the quarter's number counted from 1; other steps take their
                    // mark from the six- or eight-step table.
                    if (s == 0)
                        std::snprintf(text, sizeof text, "%d", k + 1);
                    else
                        std::snprintf(text, sizeof text, "%s", steps == 6 ? six[s] : eight[s]);
                    const float wx = x + ComputeLeadingSpace(i) + static_cast<float>(k) * q
                        + q * static_cast<float>(s) / static_cast<float>(steps);
                    pane_painter.text(WindowXOf(v, wx, w), label_y, text, { 0, 0, 0, 1 }, true);
                }
        }
        x += full;
    }
    if (pane_painter.clip) pane_painter.clip({ 0, 0, 0, 0 });
}

} // namespace

void DrawEditorOverlays(int w, int h)
{
    if (!EditorPaneShown(splitter.editor_pane_collapsed, splitter.y)) return;
    const PaneView v = CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h);
    // The pane is ended before the count labels, which are placed in window pixels.
    BeginEditorPane(w, h);
    DrawGridAndGuides(v);
    DrawLineBreakMarks(v);
    EndPane(w, h);
    DrawCountLabels(v, w, h);
}

void DrawSelectionDrag(int w, int h)
{
    if (mouse.drag != DragMode::Selection) return;
    float x0, x1, y0, y1;
    codes.GetSelectionBox(x0, x1, y0, y1);
    BeginEditorPane(w, h);
    // The selection's y values are negated for the pane; the fill is faint (alpha 24) and the
    // outline stronger (alpha 128).
    PaneBox(x0, -y0, x1, -y1, RgbaBytes(51, 153, 255, 24), RgbaBytes(51, 153, 255, 128), 2);
    EndPane(w, h);
}

void DrawPasteMarkers(int w, int h)
{
    if (note_clipboard.paste_markers.empty()) return;
    std::vector<PaneVertex> lines;
    // Each paste marker becomes a red vertical line from y 2 down to -6, drawn three units wide.
    for (float x : note_clipboard.paste_markers) {
        lines.push_back({ x, 2, { 1, 0, 0, 1 } });
        lines.push_back({ x, -6, { 1, 0, 0, 1 } });
    }
    BeginEditorPane(w, h);
    if (pane_painter.lines) pane_painter.lines(lines.data(), static_cast<int>(lines.size()), 3);
    EndPane(w, h);
}

void DrawEditorPlaybackMarker(int w, int h)
{
    PlaybackMark m;
    if (splitter.editor_pane_collapsed || !GetPlaybackMark(m)) return;
    BeginEditorPane(w, h);
    // A simile bar is shaded whole, since its notes have no positions of their own.
    if (m.simile >= 0) {
        float sx = 0;
        for (int i = 0; i < m.simile; i++)
            sx += ComputeFullBarWidth(i);
        PaneBox(sx, 0, sx + ComputeFullBarWidth(m.simile), -4, { 0, 0, 1, 0.08f }, { 0, 0, 0, 0 }, 1);
    } else {
        float x = 0;
        for (int i = 0; i < m.bar; i++)
            x += ComputeFullBarWidth(i);
        // For a bar 40 wide with 4 quarters, qw = 10, and note 2 starts at x + lead + 20 - 1.
        const float qw = bars[m.bar].width / static_cast<float>(QuarterCount(bars[m.bar]));
        const float x0 = x + ComputeLeadingSpace(m.bar) + static_cast<float>(m.note) * qw - 1, x1 = x0 + qw;
        // A mark whose playback has ended is drawn at a quarter of the strength.
        const float k = m.ended ? 0.25f : 1.0f;
        PaneBox(x0, 7, x1, -10, { 0, 0, 1, 0.05f * k }, { 0, 0, 1, 0.4f * k }, 2);
    }
    EndPane(w, h);
}

void DrawEditorBarRange(int first, int last, int w, int h)
{
    // first = -1 means no range; last is included in the shaded span.
    if (first < 0 || splitter.editor_pane_collapsed) return;
    float x0 = 0;
    for (int i = 0; i < first; i++)
        x0 += ComputeFullBarWidth(i);
    float x1 = x0;
    for (int i = first; i <= last; i++)
        x1 += ComputeFullBarWidth(i);
    BeginEditorPane(w, h);
    PaneBox(x0, 1.6f, x1, -5, RgbaBytes(230, 140, 20, 28), RgbaBytes(230, 140, 20, 170), 2);
    EndPane(w, h);
}
