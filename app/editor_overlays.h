// What the frame draws over the editor pane, through the pane painter: grid lines, the hot-cell guides,
// line-break marks and count labels; the selection rectangle while one is dragged; the paste markers of the
// clipboard preview; the playback marker.
#pragma once

void DrawEditorOverlays(int w, int h);
void DrawSelectionDrag(int w, int h);
void DrawPasteMarkers(int w, int h);
void DrawEditorPlaybackMarker(int w, int h);
// Shades bars first..last (-1: none), the bar range.
void DrawEditorBarRange(int first, int last, int w, int h);
