// Filling the engraver's buffers for the two panes and running their anti-aliasing passes each frame.
#pragma once

#include "engrave/layout_pane.h"

// The editor pane's passes for this frame and its composite (the caller sets the scissor).
void DrawEditorPane(int w, int h);
// The layout pane's pass for this frame and its composite.
void DrawLayoutPane(int w, int h);

// The mouse in layout coordinates (drawing y up), wherever the mouse is.
void ComputeLayoutMousePos(float& x, float& y);
// The bar of the pages under the mouse, or -1; *box (when given) receives its highlight box.
int ComputeHotLayoutBarIndex(LayoutBox* box = nullptr);
