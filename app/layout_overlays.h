// What the frame draws over the layout pane, through the pane painter: the edited text block with its
// cursor or the block under the mouse, the bar under the mouse, the editor's hot cell echoed on the page,
// and the playback marker.
#pragma once

#include "app/annotation_editing.h"
#include "engrave/layout_pane.h"

// The edited or hot text block (from UpdateAnnotationOverlay), with the kind's label above a hot block.
void DrawAnnotationOverlay(const AnnotationOverlay& overlay, int w, int h);
// The box over a bar found under the mouse.
void DrawHotLayoutBar(const LayoutBox& box, int w, int h);
// A box over one cell of a bar: filled with the colour at 0.05 alpha and outlined at 0.4 alpha, both
// times alpha.
void HighlightLayoutQuarterNote(int bar, int quarter, float r, float g, float b, float alpha, int w, int h);
void DrawLayoutPlaybackMarker(int w, int h);
// Shades bars first..last (-1: none) on the pages, the bar range.
void DrawLayoutBarRange(int first, int last, int w, int h);
