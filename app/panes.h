// Filling the engraver's buffers for the two panes and running their anti-aliasing passes each frame.
#pragma once

// The editor pane's passes for this frame and its composite (the caller sets the scissor).
void DrawEditorPane(int w, int h);
// The layout pane's pass for this frame and its composite.
void DrawLayoutPane(int w, int h);

// The mouse in layout coordinates (drawing y up), wherever the mouse is.
void ComputeLayoutMousePos(float& x, float& y);
// The bar of the pages under the mouse, or -1; with draw, its box is highlighted.
int ComputeHotLayoutBarIndex(bool draw);
// A box over one cell of a bar in the layout pane, drawn at once (not through the engraver's buffers):
// filled with the colour at 0.05 alpha and outlined at 0.4 alpha, both times alpha.
void HighlightLayoutQuarterNote(int bar, int quarter, float r, float g, float b, float alpha);
// A faint box over a simile bar on the pages.
void HighlightSimileBar(int bar, float r, float g, float b);
