// A page drawn from the engraver's buffers, as the PDF, PNG and SVG writers share it: one walk over the
// records (Codes::DrawBuffersTo), a back end per format. Coordinates are points on the A4 page (595 x 842),
// y upwards from the bottom edge, as in PDF.
#pragma once

#include <functional>
#include <string>

class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // A black segment of the given width with square-cut ends.
    virtual void Line(double x0, double y0, double x1, double y1, double width) = 0;
    // A triplet bracket piece with its hook: a black polyline through three points.
    virtual void Polyline(const double (&xy)[6], double width) = 0;
    // A black quadrilateral (a simile slash), filled.
    virtual void Quad(const double (&xy)[8]) = 0;
    // Music glyph `glyph` (its outline in glyph units) scaled by (sx, sy) and placed at (x, y).
    virtual void Glyph(int glyph, double sx, double sy, double x, double y) = 0;
    // Text (characters 32..126) in the page font: an em of `size` glyph units scaled by (sx, sy), its
    // baseline starting at (x, y).
    virtual void Text(const char* text, double size, double sx, double sy, double x, double y) = 0;
};

constexpr double kPageWidthPt = 595, kPageHeightPt = 842;

// A music glyph's outline as data/glyph_data holds it: its box in glyph units, and its commands in order,
// 'm' and 'l' with one point, 'c' with three (v holds 2 or 6 numbers).
struct GlyphBox {
    float x0, y0, x1, y1;
};
GlyphBox OutlineBox(const unsigned char* outline);
void WalkOutline(const unsigned char* outline, const std::function<void(char op, const float* v)>& command);
