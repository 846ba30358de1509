// The panes' pictures: their buffers are filled only when a pass is due, and the accumulated image is
// shown every frame.
#include "app/panes.h"

#include "app/views.h"
#include "engrave/accumulation.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "score/score.h"
#include "score/settings.h"

namespace {

const uint8_t kEditorBackground[3] = { 246, 246, 238 };
const uint8_t kLayoutBackground[3] = { 238, 238, 221 };

void FillEditorBuffers(int w, int h)
{
    const float a = static_cast<float>(w - 50) / static_cast<float>(h);
    const EditorView view { (epan_x - ezoom / 2) * a, (epan_x + ezoom / 2) * a, epan_y + ezoom / 2, epan_y - ezoom / 2,
        w - 50, h };
    FillEditorMusicBuffers(view, ComputeEditorTotalWidth(), {}, 0);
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
        // The selection colours the editor's notes only.
        float box[4];
        codes.GetSelectionBox(box[0], box[1], box[2], box[3]);
        codes.SetSelectionBox(0, 0, 0, 0);
        FillLayoutBuffers(w, h);
        AccumulatePass(lpass, lpan_x, lpan_y, lzoom, kLayoutBackground, lpass == 0);
        lpass++;
        codes.SetSelectionBox(box[0], box[1], box[2], box[3]);
    }
    CompositeAccumulation(lpass);
}
