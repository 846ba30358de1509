// How the overlays reach the panes: marks drawn at once over an accumulated pane (selection rectangle,
// clipboard markers, the edited text block, playback markers, grid lines), in the pane's drawing
// coordinates. Null members draw nothing, so the overlay code runs in tests without a GL context; the shell
// installs the GL painter when its context exists.
#pragma once

#include "engrave/pane_geometry.h"

struct Rgba {
    float r, g, b, a;
};

// A colour from 0..255 channels.
constexpr Rgba RgbaBytes(int r, int g, int b, int a = 255)
{
    return { static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
        static_cast<float>(a) / 255.0f };
}

// One end of a line, with its own colour.
struct PaneVertex {
    float x, y;
    Rgba colour;
};

enum class PaneBlend {
    Over, // the colour over the picture by its alpha
    Multiply, // the picture darkened by the colour (grid lines)
};

struct PanePainter {
    // Starts drawing in a pane: the scissor in window pixels and the view shown through the panes'
    // viewport. Blending is on, over.
    void (*begin)(const PixelRect& scissor, const PixelRect& viewport, const PaneView& view);
    // Back to the whole window of w by h pixels, bottom-left pixel projection, no scissor.
    void (*end)(int w, int h);
    void (*blend)(PaneBlend mode);
    // A filled rectangle.
    void (*rect)(float x0, float y0, float x1, float y1, const Rgba& colour);
    // A rectangle's outline, line_width pixels wide.
    void (*outline)(float x0, float y0, float x1, float y1, const Rgba& colour, float line_width);
    // Lines between vertices 0-1, 2-3, ... (count is even), line_width pixels wide.
    void (*lines)(const PaneVertex* vertices, int count, float line_width);
    // Text in window pixels (after end, or within a scissor only); centred on x or starting at it.
    void (*text)(float x, float y, const char* text, const Rgba& colour, bool centred);
    // Restricts the next text to a pane's scissor (w 0: no restriction).
    void (*clip)(const PixelRect& scissor);
};
extern PanePainter pane_painter;

// Installs the GL painter (the context must exist), and removes it.
void InstallPanePainter();
void RemovePanePainter();

// Helpers over the painter that skip missing members.
void BeginPane(const PixelRect& scissor, const PixelRect& viewport, const PaneView& view);
void EndPane(int w, int h);
// A filled box with its outline (fill alpha and outline alpha from the colours).
void PaneBox(float x0, float y0, float x1, float y1, const Rgba& fill, const Rgba& line, float line_width);
