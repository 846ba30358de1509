// Filling the engraver's buffers for the two panes and running their anti-aliasing passes each frame.
#pragma once

// The editor pane's passes for this frame and its composite (the caller sets the scissor).
void DrawEditorPane(int w, int h);
// The layout pane's pass for this frame and its composite.
void DrawLayoutPane(int w, int h);
