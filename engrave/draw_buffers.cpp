// The engraver's drawing buffers: appending records, the thin-line rule that keeps hairlines steady on
// screen, and the fixed geometry of staves, bar lines, whole and half rests and simile signs.
#include "engrave/codes.h"

#include <cassert>
#include <cmath>

namespace {

// Stroke widths in staff spaces; kThin and kThick are the two bar-line strokes.
constexpr float kThin = 0.19f, kThick = 0.6f; // bar-line strokes
constexpr float kStaffLine = 0.1f;
constexpr float kRestHalfWidth = 0.750681f;

} // namespace

void Codes::ClearBuffers(float left, float right, float top, float bottom, int width_px, int height_px)
{
    // Pixels per world unit on each axis; snap_origin makes the bottom edge of the view a pixel
    // row boundary for snapping.
    sx = static_cast<float>(width_px) / (right - left);
    sy = static_cast<float>(height_px) / (top - bottom);
    snap_origin = bottom;
    sheets.clear();
    horizontal_lines.clear();
    vertical_lines.clear();
    grey_quads.clear();
    black_quads.clear();
    simile_slashes.clear();
    shapes.clear();
    texts.clear();
}

void Codes::AddSheet(float x, float y, float width, float height)
{
    sheets.push_back({ x, y, width, height });
}

void Codes::AddStaff(float x, float y, float width)
{
    // Five lines one staff space apart, taken downward from the top line, stored with y negated
    // and snapped to pixels.
    for (int i = 0; i < 5; i++)
        AddHorizontalLine(x, x + width, -(y + static_cast<float>(i)), kStaffLine, true);
}

void Codes::AddHorizontalLine(float x0, float x1, float y, float thickness, bool snap)
{
    // Thin-line rule: a line at most one pixel thick becomes a one-pixel row whose intensity is 1
    // minus coverage, e.g. thickness 0.1 at sy 5 covers 0.5 pixel and gives intensity 0.5.
    if (!pdf_open && thickness * sy <= 1) {
        horizontal_lines.push_back({ x0, x1, y, 1 - thickness * sy });
        return;
    }
    const float h = thickness / 2;
    // While a PDF is written, or without snapping, the line is one black quad of true thickness.
    if (pdf_open || !snap) {
        black_quads.push_back({ x0, y + h, x1, y - h });
        return;
    }
    // Split at the pixel grid: partly covered rows become grey, whole rows black.
    const float m = snap_origin;
    // Example with m 0, sy 10, y 1 and h 0.15: lo 8.5 and hi 11.5 give a grey row 0.8..0.9 at
    // intensity 0.5, black 0.9..1.1, and a grey row 1.1..1.2 at intensity 0.5.
    const float lo = (y - h - m) * sy, hi = (y + h - m) * sy;
    grey_quads.push_back({ x0, std::floor(lo) / sy + m, x1, std::ceil(lo) / sy + m, lo - std::floor(lo) });
    black_quads.push_back({ x0, std::ceil(lo) / sy + m, x1, std::floor(hi) / sy + m });
    grey_quads.push_back({ x0, std::floor(hi) / sy + m, x1, std::ceil(hi) / sy + m, std::ceil(hi) - hi });
}

void Codes::AddVerticalLine(float x, float y0, float y1, float thickness)
{
    AddStroke(x, y0, y1, thickness);
}

void Codes::AddStroke(float x, float y0, float y1, float t)
{
    // Unlike horizontal lines, a sub-pixel vertical stroke stores its coverage t * sx as alpha,
    // not as an intensity.
    if (!pdf_open && t * sx <= 1)
        vertical_lines.push_back({ x, y0, y1, t * sx });
    else
        black_quads.push_back({ x + t / 2, y0, x - t / 2, y1 });
}

// The same rule as AddHorizontalLine but without pixel snapping.
void Codes::AddBlock(float x0, float x1, float y, float t)
{
    if (!pdf_open && t * sy <= 1)
        horizontal_lines.push_back({ x0, x1, y, 1 - t * sy });
    else
        black_quads.push_back({ x0, y + t / 2, x1, y - t / 2 });
}

void Codes::AddShape(
    float x, float y, int glyph, bool blue, bool brown, bool green, bool orange, bool scaled, float scale)
{
    // The glyph is masked to 27 bits, and only one colour bit is kept, in the order brown, blue,
    // green, orange.
    uint32_t flags = static_cast<uint32_t>(glyph) & kGlyphMask;
    if (brown)
        flags |= kBrown;
    else if (blue)
        flags |= kBlue;
    else if (green)
        flags |= kGreen;
    else if (orange)
        flags |= kOrange;
    if (scaled) flags |= kScaled;
    shapes.push_back({ x, y, scale, flags });
}

void Codes::AddSimileSlash(float x, float y)
{
    simile_slashes.push_back({ x, y });
}

void Codes::AddRepeatDots(float x, float y)
{
    // The dots sit in the second and third staff spaces, 1.5 and 2.5 below the top line.
    AddShape(x, -(y + 1.5f), kDot, false, false, false, false, false, 1);
    AddShape(x, -(y + 2.5f), kDot, false, false, false, false, false, 1);
}

static float DotWidth(const Codes& c)
{
    // The dot glyph's box width; it reads the glyph table, so LoadGlyphs must run first.
    assert(!c.glyphs.empty() && "LoadGlyphs comes first");
    return c.glyphs[Codes::kDot].x_max - c.glyphs[Codes::kDot].x_min;
}

void Codes::AddBarLine(float x, float y, float height)
{
    // The 0.05 overhang at each end is half of kStaffLine, so the bar line reaches the outer edges
    // of the top and bottom staff lines.
    AddStroke(x, -(y - 0.05f), -(y + height + 0.05f), kThin);
}

void Codes::AddDoubleBarLine(float x, float y)
{
    // Two thin strokes with centres 0.49 apart, centred on x; 4.05 is the staff's four spaces plus
    // the same overhang.
    AddStroke(x - 0.245f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddStroke(x + 0.245f, -(y - 0.05f), -(y + 4.05f), kThin);
}

void Codes::AddEndBarLine(float x, float y)
{
    AddStroke(x - 0.9f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddStroke(x - 0.205f, -(y - 0.05f), -(y + 4.05f), kThick);
}

void Codes::AddBeginRepeatBarLine(float x, float y)
{
    AddStroke(x + 0.205f, -(y - 0.05f), -(y + 4.05f), kThick);
    AddStroke(x + 0.9f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddRepeatDots(x + 1.295f, y);
}

void Codes::AddEndRepeatBarLine(float x, float y)
{
    // The dots' right edge lands at x - 1.295, which is 0.395 left of the thin stroke; this
    // mirrors the begin repeat, whose dots start 0.395 right of its thin stroke.
    AddRepeatDots(x - 0.995f - 0.3f - DotWidth(*this), y);
    AddStroke(x - 0.9f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddStroke(x - 0.205f, -(y - 0.05f), -(y + 4.05f), kThick);
}

void Codes::AddBeginAndEndRepeatBarLine(float x, float y)
{
    // The thick stroke is centred on x with thin strokes at ±0.695, and each group of dots stands
    // 0.395 beyond its thin stroke, at x ∓ 1.09.
    AddRepeatDots(x - 0.79f - 0.3f - DotWidth(*this), y);
    AddStroke(x - 0.695f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddStroke(x, -(y - 0.05f), -(y + 4.05f), kThick);
    AddStroke(x + 0.695f, -(y - 0.05f), -(y + 4.05f), kThin);
    AddRepeatDots(x + 1.09f, y);
}

void Codes::AddWholeNoteRest(float x, float y)
{
    // Centre 1.3135257 below the top line with height 2 × 0.3135257, so the block's top edge is
    // exactly 1.0 below the top line.
    AddBlock(x - kRestHalfWidth, x + kRestHalfWidth, -(y + 1.3135257f), 2 * 0.3135257f);
}

void Codes::AddHalfNoteRest(float x, float y)
{
    // Summed in double; the block's bottom edge comes to y + 1 + 0.3758349 + 2 × 0.3125367, about
    // 2.0008 below the top line.
    const double middle = static_cast<double>(y) + 1 + 0.3758349 + 0.3125367;
    AddBlock(x - kRestHalfWidth, x + kRestHalfWidth, -static_cast<float>(middle), 2 * 0.3125367f);
}

void Codes::AddSingleBarRepeat(float x, float y)
{
    const float w = DotWidth(*this);
    // The slash is 1.3394 right of x; the dots, centred 0.75 either side of x, go upper-left in
    // space 1.5 and lower-right in space 2.5.
    AddSimileSlash(x + 1.3394f, y);
    AddShape(x - w / 2 - 0.75f, -(y + 1.5f), kDot, false, false, false, false, false, 1);
    AddShape(x - w / 2 + 0.75f, -(y + 2.5f), kDot, false, false, false, false, false, 1);
}

void Codes::AddDoubleBarRepeat(float x, float y)
{
    // c - 1.3394 plays the role of the single repeat's x, so each dot keeps the same offset from
    // its own slash, with the second slash 1.0788 further right.
    const float w = DotWidth(*this), c = x + 0.705f;
    AddSimileSlash(c, y);
    AddSimileSlash(c + 1.0788f, y);
    AddShape(c - w / 2 - 0.75f - 1.3394f, -(y + 1.5f), kDot, false, false, false, false, false, 1);
    AddShape(c - w / 2 + 0.75f - 1.3394f + 1.0788f, -(y + 2.5f), kDot, false, false, false, false, false, 1);
}

void Codes::SetSelectionBox(float x_min, float x_max, float y_min, float y_max)
{
    // Stored in the order x min, x max, y min, y max, with y downward as the field's comment
    // gives.
    selection_box[0] = x_min, selection_box[1] = x_max, selection_box[2] = y_min, selection_box[3] = y_max;
}

void Codes::GetSelectionBox(float& x_min, float& x_max, float& y_min, float& y_max) const
{
    x_min = selection_box[0], x_max = selection_box[1], y_min = selection_box[2], y_max = selection_box[3];
}
