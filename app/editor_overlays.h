// What the frame draws over the editor pane: grid lines, the hot-cell guides and the count labels.
#pragma once

void DrawEditorOverlays(int w, int h);
