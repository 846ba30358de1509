// Camera and splitter state, the editor zoom that follows the splitter, and the band's appearance.
#include "app/views.h"
#include "app/camera.h"
#include "engrave/pane_geometry.h"

#include "ui/draw.h"
#include "app/shell.h"
#include "engrave/page_layout.h"
#include "score/score.h"
#include "editing/settings.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>

Cameras camera;
Splitter splitter;

void SetEditorZoomFromSplitter()
{
    // b maps splitter.frac from 0.234375..0.5 onto 0..1 and the zoom eases along 1 - (1 - b)^2.5.
    // For example, frac 0.3671875 gives b = 0.5, (0.5)^2.5 ≈ 0.177, so ezoom ≈ 185 - 110.87 ×
    // 0.823 ≈ 93.7; frac 0.5 or more gives exactly 74.13224.
    const float b = std::clamp((splitter.frac - 0.234375f) / 0.265625f, 0.0f, 1.0f);
    camera.ezoom = 185.0f - 110.86776f * (1.0f - std::pow(1.0f - b, 2.5f));
}

void CenterEditorVertically(int h)
{
    const float fh = static_cast<float>(h);
    // splitter.y / 2 is integer division, so an odd y is truncated first. With h = 800 and y = 400
    // the factor is 600 / 800 - 0.5 = 0.25, so epan_y = ezoom × 0.25 - 2.
    camera.epan_y = camera.ezoom * ((fh - static_cast<float>(splitter.y / 2)) / fh - 0.5f) - 2.0f;
}

void ResetLayoutCamera(bool smooth, int pane_width, int pane_height)
{
    // m is the horizontal margin in world units, scaled from the strip width; the pages span from
    // -m across n pages and n - 1 gaps of page_width / 110.
    const float n = static_cast<float>(num_pages_per_row), w = doc_settings.strip_width,
                m = doc_settings.horz_margin * w / 200;
    // f is 6 pixels as a fraction of the pane width. left2 and right2 widen the span by f/(1-f) on
    // each side, so each side gets about 6 pixels of air. With f = 0.01 and a span of 100, left2
    // moves out by 1.0101 and right2 by about 1.0203.
    const float f = 6.0f / static_cast<float>(pane_width);
    const float left = -m, right = (n - 1) * page_width / 110 + n * page_width - m;
    const float left2 = left - (right - left) * f / (1 - f);
    const float right2 = right + (right - left2) * f / (1 - f);
    const float a = static_cast<float>(pane_width) / static_cast<float>(pane_height);
    camera.target_lpan_x = (left2 + right2) / 2 / a;
    camera.target_lzoom = (right2 - left2) / a;
    // a × f × target_lzoom equals f times the widened span, about 6 pixels in world units.
    camera.target_lpan_y = a * f * camera.target_lzoom + (w / 200 * doc_settings.vert_margin - camera.target_lzoom / 2);
    camera.lock_lpan_x = shell.allow_layout_pan_lock;
    RequestRedraw(kLayoutPane);
    if (!smooth)
        camera.lpan_x = camera.target_lpan_x, camera.lpan_y = camera.target_lpan_y, camera.lzoom = camera.target_lzoom;
}

void ShowFirstEditorBar(int pane_width, int pane_height)
{
    // Setting target, current and leftmost together leaves the frame loop nothing to animate, and
    // the view still counts as leftmost.
    camera.target_epan_x = camera.epan_x = camera.leftmost_epan_x = LeftmostEditorPan(pane_width, pane_height);
    RequestRedraw(kEditorPane);
}

static void StippledRow(float x0, float x1, float y, int r, int g, int b)
{
    glColor3ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b));
    glBegin(GL_LINES);
    glVertex2f(x0, y + 0.5f);
    glVertex2f(x1, y + 0.5f);
    glEnd();
}

void DrawSplitterBand(int w, int h)
{
    const float s = static_cast<float>(splitter.y), fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float x0 = kSidePanelWidth; // the band runs from the side panel to the right edge
    // The layout paper's soft edge above the band.
    FillRect(x0, s + 11, fw, s + 16, 238, 238, 221);
    glBegin(GL_QUADS);
    glColor4ub(238, 238, 221, 255);
    glVertex2f(x0, s + 16);
    glVertex2f(fw, s + 16);
    glColor4ub(238, 238, 221, 0);
    glVertex2f(fw, s + 30);
    glVertex2f(x0, s + 30);
    glEnd();
    FillRect(x0, s - 7, fw, s + 9, 221, 221, 204);
    HorizontalRule(x0, fw, s - 9, 184, 185, 191);
    HorizontalRule(x0, fw, s + 10, 184, 185, 191);
    HorizontalRule(x0, fw, s + 11, 238, 238, 221);
    HorizontalRule(x0, fw, s - 8, 216, 218, 225);
    HorizontalRule(x0, fw, s + 9, 255, 255, 255);
    HorizontalRule(x0, fw, s - 10, 154, 154, 142);
    VerticalRule(x0 + 1, s + 10, fh, 255, 255, 255);
    VerticalRule(x0 + 1, 0, s - 10, 255, 255, 255);

    // The grip: two embossed dotted ridges in the band's free middle.
    const int v = std::max(w, 615);
    const float c = static_cast<float>(v + 279) / 2.0f;
    const float left = std::max(c - 28.0f, 452.0f), right = std::min(c + 28.0f, static_cast<float>(v - 173));
    if (right - left >= 8) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xCCCC);
        // The light rows sit one pixel right of and one row beside the dark rows drawn after them,
        // which gives the embossed look.
        for (float y : { s + 1, s + 2, s - 3, s - 2 })
            StippledRow(left + 1, right + 1, y, 232, 232, 218);
        for (float y : { s + 2, s + 3, s - 2, s - 1 })
            StippledRow(left, right, y, 173, 174, 180);
        glDisable(GL_LINE_STIPPLE);
    }
}

void SetNumPagesPerRow(int n, int pane_width, int pane_height)
{
    ChangeNumPagesPerRow(n);
    // ChangeNumPagesPerRow must come first, because ResetLayoutCamera reads num_pages_per_row.
    ResetLayoutCamera(true, pane_width, pane_height); // also restarts the pane's anti-aliasing
}
