// The pane painter's slot and the helpers that tolerate a missing painter (tests without a context).
#include "ui/pane_painter.h"

PanePainter pane_painter;

void BeginPane(const PixelRect& scissor, const PixelRect& viewport, const PaneView& view)
{
    if (pane_painter.begin) pane_painter.begin(scissor, viewport, view);
}

void EndPane(int w, int h)
{
    if (pane_painter.end) pane_painter.end(w, h);
}

void PaneBox(float x0, float y0, float x1, float y1, const Rgba& fill, const Rgba& line, float line_width)
{
    if (pane_painter.rect) pane_painter.rect(x0, y0, x1, y1, fill);
    if (line.a > 0 && pane_painter.outline) pane_painter.outline(x0, y0, x1, y1, line, line_width);
}
