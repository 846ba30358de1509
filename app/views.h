// The two cameras and the splitter between the panes.
#pragma once

// Globals — main thread. The editor camera scrolls along the row of bars; the layout camera pans and
// zooms over the pages. Targets are approached smoothly by the frame loop.
struct Cameras {
    float epan_x = 0, target_epan_x = 0; // editor centre in units of the pane height
    float leftmost_epan_x = 0; // the leftmost view when the cameras last moved: a view there stays leftmost
    float epan_y = 0; // editor centre y, world units
    float ezoom = 74.13224f; // world height of the whole window in the editor camera; follows the splitter
    float lpan_x = 0, lpan_y = 0, lzoom = 1;
    float target_lpan_x = 0, target_lpan_y = 0, target_lzoom = 1;
    bool lock_lpan_x = false; // the layout camera's horizontal pan is locked
    bool layout_panned = false; // the current layout drag or scroll has moved the camera (a click then does not act)
};
extern Cameras camera;

// The splitter between the panes (main thread): its drag, the collapse command and the layout file move it.
struct Splitter {
    float frac = 0.5f; // position as a fraction of the height; 0 collapsed editor, 1 no layout pane
    int y = 0; // position in pixels from the bottom: every frame, from frac
    float saved_frac = 0.5f; // where a collapsed editor returns to
    bool editor_pane_collapsed = false;
    int unclamped_y = 0; // where the splitter follows the mouse during a drag
};
extern Splitter splitter;

// The editor zoom from splitter.frac: 185 units while the editor pane is small, 74.13224 from half the window on.
void SetEditorZoomFromSplitter();
// The editor pan (y) that puts the editor's world y = -2 in the middle of the editor pane.
void CenterEditorVertically(int h);
// Fits one row of pages to the pane's width with the first page's top just below the window's top, and
// locks the horizontal pan as the layout setting says; unless smooth, the camera jumps there.
void ResetLayoutCamera(bool smooth, int pane_width, int pane_height);
// Pages side by side in the layout pane (1 to 8, no more than there are pages): annotations move with
// their pages and the camera fits the new row of pages.
void SetNumPagesPerRow(int n, int pane_width, int pane_height);
// Scrolls the editor so that the first bar starts just right of the pane's left edge.
void ShowFirstEditorBar(int pane_width, int pane_height);
// The splitter band between the panes: its soft edge, fill, rules and dotted grip (bottom-left projection).
void DrawSplitterBand(int w, int h);
