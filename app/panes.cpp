// The panes' pictures: their buffers are filled only when a pass is due, and the accumulated image is
// shown every frame.
#include "app/panes.h"

#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/accumulation.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"

namespace {

const uint8_t kEditorBackground[3] = { 246, 246, 238 };
const uint8_t kLayoutBackground[3] = { 238, 238, 221 };

void FillEditorBuffers(int w, int h)
{
    const PaneView v = CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h);
    const EditorView view { v.left, v.right, v.top, v.bottom, PaneWidth(w), h };
    FillEditorMusicBuffers(view, ComputeEditorTotalWidth(), editor.editor_preview, editor.editor_preview_start);
}

void FillLayoutBuffers(int w, int h)
{
    FillLayoutMusicBuffers(MakeLayoutView(camera.lpan_x, camera.lpan_y, camera.lzoom, w, h, splitter.y));
}

} // namespace

void DrawEditorPane(int w, int h)
{
    if (epass < num_samples) {
        FillEditorBuffers(w, h);
        // Four quick low-quality passes right after a change, then one full pass per frame; the window's
        // very first frame takes one, so that it is on the screen soonest (the others follow next frame).
        const int passes = epass < 4 && shell.frames_shown > 0 ? 4 : 1;
        for (int i = 0; i < passes && epass < num_samples; i++, epass++)
            AccumulatePass(epass, camera.epan_x, camera.epan_y, camera.ezoom, kEditorBackground, epass < 4);
    }
    CompositeAccumulation(epass);
}

void DrawLayoutPane(int w, int h)
{
    if (lpass < num_samples) {
        FillLayoutBuffers(w, h);
        AccumulatePass(lpass, camera.lpan_x, camera.lpan_y, camera.lzoom, kLayoutBackground, lpass == 0);
        lpass++;
    }
    CompositeAccumulation(lpass);
}

// [SECTION] Layout hit-testing

namespace {

LayoutView CurrentLayoutView()
{
    return MakeLayoutView(
        camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width, shell.window_height, splitter.y);
}

} // namespace

void ComputeLayoutMousePos(float& x, float& y)
{
    const LayoutView v = CurrentLayoutView();
    const float fx = PaneFraction(mouse.x, shell.window_width);
    x = v.left + (v.right - v.left) * fx;
    y = v.top + (v.bottom - v.top) * mouse.y;
}

int ComputeHotLayoutBarIndex(LayoutBox* box)
{
    float x, y;
    ComputeLayoutMousePos(x, y);
    return FindLayoutBar(CurrentLayoutView(), x, y, box);
}
