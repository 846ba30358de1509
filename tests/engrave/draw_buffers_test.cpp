// The drawing buffers: the thin-line rule, PDF mode, shape colours and the staff furniture's geometry.
#include "engrave/codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// An engraver with `px` pixels per world unit in both directions.
Codes At(float px)
{
    // ClearBuffers maps a 100-unit square onto 100 * px pixels each way, so At(10) gives 1000
    // pixels. LoadGlyphs runs first so shape-adding calls have glyph boxes to use.
    Codes c;
    c.LoadGlyphs();
    c.ClearBuffers(0, 100, 100, 0, static_cast<int>(100 * px), static_cast<int>(100 * px));
    return c;
}

// The x extent of every black quad.
std::vector<std::pair<float, float>> Spans(const Codes& c)
{
    // Sorting by left edge lets the tests name strokes from left to right.
    std::vector<std::pair<float, float>> spans;
    for (const auto& q : c.black_quads)
        spans.push_back({ std::min(q.x0, q.x1), std::max(q.x0, q.x1) });
    std::sort(spans.begin(), spans.end());
    return spans;
}

} // namespace

TEST(ThinLines, StaffLinesByPixelScale)
{
    Codes c = At(10);
    c.AddStaff(0, 3, 20);
    ASSERT_EQ(c.horizontal_lines.size(), 5u);
    EXPECT_FLOAT_EQ(c.horizontal_lines[0].intensity, 0) << "exactly one pixel: black";
    EXPECT_FLOAT_EQ(c.horizontal_lines[4].y, -7);

    // At 5 pixels per unit the same line covers half a pixel, so it is kept as a thin line drawn
    // at intensity 0.5 instead of black.
    c = At(5);
    c.AddStaff(0, 3, 20);
    ASSERT_EQ(c.horizontal_lines.size(), 5u);
    EXPECT_FLOAT_EQ(c.horizontal_lines[0].intensity, 0.5f);

    c = At(20); // two pixels: snapped into rows
    // At 20 pixels per unit a 0.1-unit line centred at 10.025 has edges at 9.975 and 10.075, that
    // is 199.5 and 201.5 pixels. Snapping yields one grey half row at each edge and a black row
    // from 200 to 201 pixels, which is 10.0 to 10.05.
    c.AddHorizontalLine(0, 10, 10.025f, 0.1f, true);
    EXPECT_TRUE(c.horizontal_lines.empty());
    ASSERT_EQ(c.grey_quads.size(), 2u);
    ASSERT_EQ(c.black_quads.size(), 1u);
    // Edges at 199.5 and 201.5 pixels: half rows at the bottom and top, one whole row between.
    EXPECT_NEAR(c.grey_quads[0].intensity, 0.5f, 1e-3);
    EXPECT_NEAR(c.grey_quads[1].intensity, 0.5f, 1e-3);
    EXPECT_NEAR(c.black_quads[0].y0, 10.0f, 1e-5);
    EXPECT_NEAR(c.black_quads[0].y1, 10.05f, 1e-5);
    // With the last argument false the line is not snapped into rows and adds a single black quad.
    c.AddHorizontalLine(0, 10, 5, 0.1f, false);
    EXPECT_EQ(c.black_quads.size(), 2u) << "unsnapped: one rectangle";
}

TEST(ThinLines, BarLinesByPixelScale)
{
    // At 2 pixels per unit the 0.19-unit stroke covers 0.38 of a pixel, which becomes the thin
    // line's alpha; its ends reach 0.05 past 0 and -4.
    Codes c = At(2);
    c.AddBarLine(5, 0, 4);
    ASSERT_EQ(c.vertical_lines.size(), 1u);
    EXPECT_FLOAT_EQ(c.vertical_lines[0].alpha, 0.38f);
    EXPECT_FLOAT_EQ(c.vertical_lines[0].y0, 0.05f);
    EXPECT_FLOAT_EQ(c.vertical_lines[0].y1, -4.05f);

    // At 6 pixels per unit the stroke spans 1.14 pixels, so it becomes a black quad 0.19 units
    // wide and no thin line.
    c = At(6);
    c.AddBarLine(5, 0, 4);
    EXPECT_TRUE(c.vertical_lines.empty());
    ASSERT_EQ(c.black_quads.size(), 1u);
    EXPECT_NEAR(std::fabs(c.black_quads[0].x0 - c.black_quads[0].x1), 0.19f, 1e-6);
}

TEST(ThinLines, PdfModeDrawsTrueRectangles)
{
    // Whatever the scale, PDF mode must give only black rectangles: five staff lines, one bar
    // line, the end repeat's two strokes and the whole rest.
    for (float px : { 0.5f, 5.0f, 20.0f }) {
        Codes c = At(px);
        c.pdf_open = true;
        c.AddStaff(0, 0, 10);
        c.AddBarLine(0, 0, 4);
        c.AddEndRepeatBarLine(10, 0);
        c.AddWholeNoteRest(5, 0);
        EXPECT_TRUE(c.horizontal_lines.empty() && c.vertical_lines.empty() && c.grey_quads.empty()) << px;
        EXPECT_EQ(c.black_quads.size(), 5u + 1 + 2 + 1) << px;
    }
}

TEST(Shapes, OneColourByPriorityAndTheScaleBit)
{
    Codes c = At(1);
    // The expected flags keep a single colour per shape, chosen from the boolean arguments, and
    // only the call whose last argument is 2 gains kScaled.
    c.AddShape(0, 0, Codes::kNote, true, true, false, false, false, 1);
    c.AddShape(0, 0, Codes::kNote, true, false, true, true, true, 2);
    c.AddShape(0, 0, Codes::kSlur, false, false, false, true, false, 1);
    EXPECT_EQ(c.shapes[0].flags, Codes::kNote | Codes::kBrown);
    EXPECT_EQ(c.shapes[1].flags, Codes::kNote | Codes::kBlue | Codes::kScaled);
    EXPECT_EQ(c.shapes[2].flags, Codes::kSlur | Codes::kOrange);
}

TEST(Furniture, RepeatsMeetOnlyInTheirThickStrokes)
{
    // At 100 pixels per unit every stroke is a quad. The end repeat's thick stroke spans 10 -
    // 0.505 to 10 + 0.095 and the begin repeat's mirrors it, so both drawn at one x overlap only
    // in 10 ± 0.095.
    Codes end = At(100), begin = At(100);
    end.AddEndRepeatBarLine(10, 0);
    begin.AddBeginRepeatBarLine(10, 0);
    const auto e = Spans(end), b = Spans(begin);
    ASSERT_EQ(e.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(e[1].first, 10 - 0.505f, 1e-5);
    EXPECT_NEAR(e[1].second, 10 + 0.095f, 1e-5);
    EXPECT_NEAR(b[0].first, 10 - 0.095f, 1e-5);
    EXPECT_NEAR(b[0].second, 10 + 0.505f, 1e-5);
    EXPECT_LT(e[0].second, b[0].first) << "the end repeat's thin stroke lies left of the overlap";
    EXPECT_GT(b[1].first, e[1].second) << "the begin repeat's thin stroke lies right of it";
    // Dots are glyph shapes 0.448 wide, so an end repeat's dot must end before the thin stroke's
    // zone at 10 - 0.9 - 0.095.
    for (const auto& s : end.shapes)
        EXPECT_LT(s.x + 0.448f, 10 - 0.9f - 0.095f) << "end repeat dots on the left";
    for (const auto& s : begin.shapes)
        EXPECT_GT(s.x, 10 + 0.9f + 0.095f) << "begin repeat dots on the right";
    ASSERT_EQ(end.shapes.size(), 2u);
    EXPECT_NEAR(end.shapes[0].x, 10 - 1.743f, 1e-3);
    // For a staff at y 0 the two dots sit at -1.5 and -2.5.
    EXPECT_FLOAT_EQ(end.shapes[0].y, -1.5f);
    EXPECT_FLOAT_EQ(end.shapes[1].y, -2.5f);
}

TEST(Furniture, BarLinesRestsAndSimileSigns)
{
    Codes c = At(100);
    // Seven strokes in all: two for the double bar, centred 0.245 either side of 10; two for the
    // end bar, whose thick 0.6 stroke ends at 20.095; and three for the combined repeat, whose
    // middle one is centred on 30.
    c.AddDoubleBarLine(10, 0);
    c.AddEndBarLine(20, 0);
    c.AddBeginAndEndRepeatBarLine(30, 0);
    const auto s = Spans(c);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_NEAR((s[0].first + s[0].second) / 2, 10 - 0.245f, 1e-5);
    EXPECT_NEAR((s[1].first + s[1].second) / 2, 10 + 0.245f, 1e-5);
    EXPECT_NEAR(s[3].second - s[3].first, 0.6f, 1e-5) << "end bar line: thick stroke";
    EXPECT_NEAR(s[3].second, 20 + 0.095f, 1e-5);
    EXPECT_NEAR((s[5].first + s[5].second) / 2, 30, 1e-5);
    ASSERT_EQ(c.shapes.size(), 4u);
    EXPECT_NEAR(c.shapes[0].x, 30 - 1.538f, 1e-3);
    EXPECT_NEAR(c.shapes[2].x, 30 + 1.09f, 1e-5);

    Codes r = At(100);
    r.AddWholeNoteRest(5, 0);
    r.AddHalfNoteRest(5, 0);
    ASSERT_EQ(r.black_quads.size(), 2u);
    EXPECT_NEAR(std::max(r.black_quads[0].y0, r.black_quads[0].y1), -1.0f, 1e-5) << "hangs from the second line";
    EXPECT_NEAR(std::min(r.black_quads[0].y0, r.black_quads[0].y1), -1.6270514f, 1e-5);
    EXPECT_NEAR(std::max(r.black_quads[1].y0, r.black_quads[1].y1), -1.3758349f, 1e-5);
    EXPECT_NEAR(std::min(r.black_quads[1].y0, r.black_quads[1].y1), -2.0009083f, 1e-5) << "stands on the middle line";
    EXPECT_NEAR(r.black_quads[0].x1 - r.black_quads[0].x0, 2 * 0.750681f, 1e-5);

    // At one pixel per unit the expected dot positions subtract 0.224, half the 0.448 dot width,
    // before the ±0.75 offset.
    Codes one = At(1), two = At(1);
    one.AddSingleBarRepeat(10, 0);
    two.AddDoubleBarRepeat(10, 0);
    ASSERT_EQ(one.simile_slashes.size(), 1u);
    EXPECT_FLOAT_EQ(one.simile_slashes[0].x, 10 + 1.3394f);
    EXPECT_NEAR(one.shapes[0].x, 10 - 0.224f - 0.75f, 1e-4);
    EXPECT_NEAR(one.shapes[1].x, 10 - 0.224f + 0.75f, 1e-4);
    ASSERT_EQ(two.simile_slashes.size(), 2u);
    EXPECT_NEAR(two.simile_slashes[1].x - two.simile_slashes[0].x, 1.0788f, 1e-5);
    EXPECT_NEAR(two.shapes[0].x, 10.705f - 0.224f - 0.75f - 1.3394f, 1e-4);
}

TEST(Buffers, ClearingKeepsTheSelectionBox)
{
    // ClearBuffers empties sheets and texts but keeps the selection box. With 10 units across 50
    // by 20 pixels, sx becomes 5 and sy 2, and the box's four values still sum to 1 + 2 + 3 + 4.
    Codes c = At(1);
    c.SetSelectionBox(1, 2, 3, 4);
    c.AddSheet(0, 0, 10, 14);
    c.AddString(0, 0, 1, "x");
    c.ClearBuffers(0, 10, 10, 0, 50, 20);
    EXPECT_TRUE(c.sheets.empty() && c.texts.empty());
    EXPECT_FLOAT_EQ(c.sx, 5);
    EXPECT_FLOAT_EQ(c.sy, 2);
    float a, b, d, e;
    c.GetSelectionBox(a, b, d, e);
    EXPECT_EQ(a + b + d + e, 10);
}
