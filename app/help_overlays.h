// The help overlays (F2): labels over the window that name each control and its key. Their texts come
// from the bindings table (app/bindings.h), laid out at run time to fit the window.
#pragma once

#include <string>
#include <vector>

// One label: its text, its box in window pixels (bottom-left origin) and, for a label that explains a
// control, the point of the control its leader line ends at.
struct HelpLabel {
    std::string text;
    float x0, y0, x1, y1;
    bool leader;
    float to_x, to_y;
};

// The labels for a w by h window in the current state (splitter, editor pane, the first bar's buttons).
// text_width measures a label's text in the overlay font.
std::vector<HelpLabel> LayOutHelpOverlays(int w, int h, float (*text_width)(const char*));
// Draws them when F2 turned them on.
void DrawHelpOverlays(int w, int h);
