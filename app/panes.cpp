// The panes' pictures: their buffers are filled only when a pass is due, and the accumulated image is
// shown every frame.
#include "app/panes.h"

#include "ui/draw.h"
#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/accumulation.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "score/score.h"
#include "app/settings.h"
#include "engrave/page_layout.h"

#include <glad/gl.h>

#include <algorithm>

namespace {

const uint8_t kEditorBackground[3] = { 246, 246, 238 };
const uint8_t kLayoutBackground[3] = { 238, 238, 221 };

void FillEditorBuffers(int w, int h)
{
    const float a = static_cast<float>(w - 50) / static_cast<float>(h);
    const EditorView view { (epan_x - ezoom / 2) * a, (epan_x + ezoom / 2) * a, epan_y + ezoom / 2, epan_y - ezoom / 2,
        w - 50, h };
    FillEditorMusicBuffers(view, ComputeEditorTotalWidth(), editor_preview, editor_preview_start);
}

void FillLayoutBuffers(int w, int h)
{
    FillLayoutMusicBuffers(MakeLayoutView(lpan_x, lpan_y, lzoom, w, h, splitter_y), nullptr);
}

} // namespace

void DrawEditorPane(int w, int h)
{
    if (epass < num_samples) {
        FillEditorBuffers(w, h);
        // Four quick low-quality passes right after a change, then one full pass per frame.
        const int passes = epass < 4 ? 4 : 1;
        for (int i = 0; i < passes && epass < num_samples; i++, epass++)
            AccumulatePass(epass, epan_x, epan_y, ezoom, kEditorBackground, epass < 4);
    }
    CompositeAccumulation(epass);
}

void DrawLayoutPane(int w, int h)
{
    if (lpass < num_samples) {
        FillLayoutBuffers(w, h);
        AccumulatePass(lpass, lpan_x, lpan_y, lzoom, kLayoutBackground, lpass == 0);
        lpass++;
    }
    CompositeAccumulation(lpass);
}

// [SECTION] Layout hit-testing and highlights

namespace {

LayoutView CurrentLayoutView()
{
    return MakeLayoutView(lpan_x, lpan_y, lzoom, window_width, window_height, splitter_y);
}

// Draws in layout coordinates over the layout pane; restores the full-window projection afterwards.
void BeginLayoutDrawing(const LayoutView& v)
{
    const int w = window_width, h = window_height;
    glEnable(GL_SCISSOR_TEST);
    glScissor(51, splitter_y + 11, w - 50, h - splitter_y - 9);
    glViewport(50, 0, w - 50, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(v.left, v.right, v.bottom, v.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
}

void EndLayoutDrawing()
{
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, window_width, window_height);
    SetBottomLeftProjection(window_width, window_height);
}

void DrawBox(const LayoutBox& b, float r, float g, float bl, float fill_alpha, float line_alpha)
{
    glColor4f(r, g, bl, fill_alpha);
    glBegin(GL_QUADS);
    glVertex2f(b.left, b.bottom);
    glVertex2f(b.right, b.bottom);
    glVertex2f(b.right, b.top);
    glVertex2f(b.left, b.top);
    glEnd();
    if (line_alpha <= 0) return;
    glColor4f(r, g, bl, line_alpha);
    glBegin(GL_LINE_LOOP);
    glVertex2f(b.left, b.bottom);
    glVertex2f(b.right, b.bottom);
    glVertex2f(b.right, b.top);
    glVertex2f(b.left, b.top);
    glEnd();
}

} // namespace

void ComputeLayoutMousePos(float& x, float& y)
{
    const LayoutView v = CurrentLayoutView();
    const float width = static_cast<float>(window_width);
    const float fx = std::clamp((mouse_x - 50 / width) / (1 - 50 / width), 0.0f, 1.0f);
    x = v.left + (v.right - v.left) * fx;
    y = v.top + (v.bottom - v.top) * mouse_y;
}

int ComputeHotLayoutBarIndex(bool draw)
{
    float x, y;
    ComputeLayoutMousePos(x, y);
    const LayoutView v = CurrentLayoutView();
    LayoutBox box;
    const int bar = FindLayoutBar(v, x, y, &box);
    if (bar >= 0 && draw) {
        BeginLayoutDrawing(v);
        DrawBox(box, 214 / 255.0f, 190 / 255.0f, 155 / 255.0f, 32 / 255.0f, 196 / 255.0f);
        EndLayoutDrawing();
    }
    return bar;
}

void HighlightLayoutQuarterNote(int bar, int quarter, float r, float g, float b, float alpha)
{
    LayoutBox box;
    if (!LayoutQuarterNoteBox(bar, quarter, box)) return;
    BeginLayoutDrawing(CurrentLayoutView());
    DrawBox(box, r, g, b, 0.05f * alpha, 0.4f * alpha);
    EndLayoutDrawing();
}

void HighlightSimileBar(int bar, float r, float g, float b)
{
    LayoutBox box;
    if (!LayoutSimileBarBox(bar, box)) return;
    BeginLayoutDrawing(CurrentLayoutView());
    DrawBox(box, r, g, b, 0.1f, 0);
    EndLayoutDrawing();
}
