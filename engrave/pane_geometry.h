// Where the two panes sit in the window. Pixels count from the bottom-left corner: the side panel with the
// tool icons runs down the left edge, the status line along the bottom, the editor pane lies between the
// status line and the splitter band and the layout pane above the band. Both panes share one viewport right
// of the side panel (so a camera's aspect is the same for both); each pane's scissor keeps its drawing in
// its own part.
#pragma once

#include <algorithm>

constexpr int kSidePanelWidth = 50;
constexpr int kStatusLineHeight = 22;

struct PixelRect {
    int x, y, w, h;
};

// The drawing-space rectangle a pane shows (y up).
struct PaneView {
    float left, right, bottom, top;
};

// The width of the panes for a window w pixels wide.
inline int PaneWidth(int w)
{
    return w - kSidePanelWidth;
}

// Width over height of the panes' viewport.
inline float PaneAspect(int w, int h)
{
    return static_cast<float>(PaneWidth(w)) / static_cast<float>(h);
}

inline PixelRect PaneViewport(int w, int h)
{
    return { kSidePanelWidth, 0, PaneWidth(w), h };
}

// The editor pane: from the status line to just below the splitter band.
inline PixelRect EditorPaneScissor(int w, int split_y)
{
    return { kSidePanelWidth + 1, kStatusLineHeight, PaneWidth(w), split_y - 30 };
}

// Whether the editor pane shows at all: not collapsed, and the splitter above the band's lower half.
inline bool EditorPaneShown(bool collapsed, int split_y)
{
    return !collapsed && split_y - 30 > 0;
}

// The layout pane: from just above the splitter band to the top of the window.
inline PixelRect LayoutPaneScissor(int w, int h, int split_y)
{
    return { kSidePanelWidth + 1, split_y + 11, PaneWidth(w), h - split_y - 9 };
}

// What a camera at (pan_x, pan_y) with the given zoom (the height it shows) sees through the viewport.
inline PaneView CameraView(float pan_x, float pan_y, float zoom, int w, int h)
{
    const float a = PaneAspect(w, h);
    return { (pan_x - zoom / 2) * a, (pan_x + zoom / 2) * a, pan_y - zoom / 2, pan_y + zoom / 2 };
}

// The fraction across the panes (0 at the side panel, 1 at the right edge) of a window fraction.
inline float PaneFraction(float window_fraction, int w)
{
    const float edge = static_cast<float>(kSidePanelWidth) / static_cast<float>(w);
    return std::clamp((window_fraction - edge) / (1 - edge), 0.0f, 1.0f);
}

// The window pixel column of drawing x in a view.
inline float WindowXOf(const PaneView& v, float x, int w)
{
    return static_cast<float>(kSidePanelWidth) + (x - v.left) / (v.right - v.left) * static_cast<float>(PaneWidth(w));
}

// The window pixel row of drawing y in a view.
inline float WindowYOf(const PaneView& v, float y, int h)
{
    return (y - v.bottom) / (v.top - v.bottom) * static_cast<float>(h);
}
