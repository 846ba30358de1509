// Editor overlays, drawn every frame over the accumulated picture: the grid lines and guides darken the
// pane (multiplied in), the count labels name the subdivisions above the staff.
#include "app/editor_overlays.h"
#include "engrave/codes.h"

#include "ui/draw.h"
#include "app/editor_interaction.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/editor_pane.h"
#include "ui/font.h"

#include <glad/gl.h>

#include <cstdio>

namespace {

void DarkLine(float x0, float y0, float x1, float y1, float a)
{
    glColor3f(1 - a + 0.9f * a, 1 - a + 0.8f * a, 1 - a + 0.7f * a);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
}

// The subdivision steps of a quarter note and their grid intensities for the current quant.
int Steps()
{
    return quant == 3 || quant == 6 ? 6 : 8;
}

bool StepShown(int step)
{
    if (Steps() == 6) return quant == 6 || step % 2 == 0;
    const int every = quant == 1 ? 8 : quant == 2 ? 4 : quant == 4 ? 2 : 1;
    return step % every == 0;
}

float StepIntensity(int step)
{
    if (step == 0) return 0.24f;
    if (Steps() == 6) return step == 3 ? 0.192f : 0.126f;
    if (step == 4) return 0.192f;
    return step % 2 == 0 ? 0.126f : 0.09f;
}

} // namespace

void DrawEditorOverlays(int w, int h)
{
    if (editor_pane_collapsed || splitter_y - 30 <= 0) return;
    const float a = static_cast<float>(w - 50) / static_cast<float>(h);
    const float left = (epan_x - ezoom / 2) * a, right = (epan_x + ezoom / 2) * a;
    const float top = epan_y + ezoom / 2, bottom = epan_y - ezoom / 2;
    glEnable(GL_SCISSOR_TEST);
    glScissor(51, 22, w - 50, splitter_y - 30);
    glViewport(50, 0, w - 50, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glLineWidth(2);
    glBegin(GL_LINES);
    // Grid lines at the subdivisions of every bar.
    const int steps = Steps();
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= right; i++) {
        const Bar& bar = bars[i];
        const float lead = ComputeLeadingSpace(i), full = ComputeFullBarWidth(i);
        if (draw_grid_lines && bar.simile == 0 && x + full >= left) {
            const int n = static_cast<int>(bar.notes.size());
            const float q = bar.width / static_cast<float>(n);
            for (int k = 0; k < n; k++)
                for (int s = 0; s < steps; s++)
                    if (StepShown(s)) {
                        const float gx = x + lead + static_cast<float>(k) * q
                            + q * static_cast<float>(s) / static_cast<float>(steps);
                        DarkLine(gx, 8.5f, gx, -13.5f, StepIntensity(s) * guides_alpha);
                    }
        }
        x += full;
    }
    // Guides at the hot cell.
    const HotCell& hc = hot_cell;
    if (hc.bar >= 0 && guides_alpha > 0 && !(playing.load() && autoscroll.load())) {
        float start;
        if (bars[hc.bar].simile == 0) {
            ComputeSubdivIndexForBar(hc.bar, start, 0);
            const int n = static_cast<int>(bars[hc.bar].notes.size());
            const float gx
                = start + static_cast<float>(hc.subdivision) * bars[hc.bar].width / static_cast<float>(n * quant);
            DarkLine(gx, 10, gx, -15, guides_alpha);
        }
        if (!playing.load() && hc.track >= 0) {
            const float y = codes.tracks[hc.track].line - 4.5f;
            DarkLine(-5, y, ComputeEditorTotalWidth() + 5, y, guides_alpha);
        }
    }
    glEnd();
    glLineWidth(1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The line-break mark: a crossed box just inside the right end of a bar that ends its staff line.
    glDisable(GL_BLEND);
    glColor3f(0.7f, 0.7f, 0.7f);
    x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= right; i++) {
        x += ComputeFullBarWidth(i);
        if (!bars[i].line_break || x < left) continue;
        glBegin(GL_LINE_LOOP);
        glVertex2f(x - 1, 1.5f);
        glVertex2f(x, 1.5f);
        glVertex2f(x, 2.5f);
        glVertex2f(x - 1, 2.5f);
        glEnd();
        glBegin(GL_LINES);
        glVertex2f(x - 1, 1.5f);
        glVertex2f(x, 2.5f);
        glVertex2f(x - 1, 2.5f);
        glVertex2f(x, 1.5f);
        glEnd();
    }
    glEnable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    SetBottomLeftProjection(w, h);

    // Count labels above the grid, in window pixels.
    if (!font) return;
    const float label_y = (10.5f - bottom) / (top - bottom) * static_cast<float>(h);
    const char* eight[8] = { "", ".", "e", ".", "+", ".", "a", "." };
    const char* six[6] = { "", ".", "t", "+", "l", "." };
    glColor4f(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(51, 22, w - 50, splitter_y - 30);
    x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()); i++) {
        const Bar& bar = bars[i];
        const float full = ComputeFullBarWidth(i);
        const float px_left = 50 + (x - left) / (right - left) * static_cast<float>(w - 50);
        if (px_left > static_cast<float>(w)) break;
        const float px_right = 50 + (x + full - left) / (right - left) * static_cast<float>(w - 50);
        if (bar.simile == 0 && px_right > 100) {
            const int n = static_cast<int>(bar.notes.size());
            const float q = bar.width / static_cast<float>(n);
            for (int k = 0; k < n; k++)
                for (int s = 0; s < steps; s++) {
                    if (!StepShown(s)) continue;
                    char text[16];
                    if (s == 0)
                        std::snprintf(text, sizeof text, "%d", k + 1);
                    else
                        std::snprintf(text, sizeof text, "%s", steps == 6 ? six[s] : eight[s]);
                    const float wx = x + ComputeLeadingSpace(i) + static_cast<float>(k) * q
                        + q * static_cast<float>(s) / static_cast<float>(steps);
                    const float px = 50 + (wx - left) / (right - left) * static_cast<float>(w - 50);
                    font->Print(px, label_y, Font::Centered, text);
                }
        }
        x += full;
    }
    glDisable(GL_SCISSOR_TEST);
}
