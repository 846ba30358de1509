// The compiled-in glyphs: boxes from the vertices against the glyph table, mesh areas against the outlines
// (the nonzero fill), low-quality meshes; and the page-text metrics and queueing.
#include "engrave/codes.h"

#include "data/glyph_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Points are doubles so the area sums below accumulate without float rounding.
struct P {
    double x, y;
};
using Fan = std::vector<P>;

// A decoded mesh: the box stored in the blob and the triangle fans read after it.
struct Mesh {
    float box[4];
    std::vector<Fan> fans;
};

float F(const unsigned char* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
int32_t I(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Blob layout as read here: four floats of box, an int32 fan count at offset 16, then for each fan
// an int32 vertex count followed by that many x, y float pairs.
Mesh ReadMesh(const unsigned char* blob)
{
    Mesh m;
    std::memcpy(m.box, blob, 16);
    const unsigned char* p = blob + 20;
    // p moves through the fans in order, so a wrong vertex count would shift every later read.
    for (int32_t f = 0, n = I(blob + 16); f < n; f++) {
        Fan fan(static_cast<size_t>(I(p)));
        p += 4;
        for (P& v : fan)
            v = { F(p), F(p + 4) }, p += 8;
        m.fans.push_back(fan);
    }
    return m;
}

// The outline flattened finely into closed polygons.
std::vector<std::vector<P>> ReadOutline(const unsigned char* blob)
{
    // Outline layout: the same 20-byte header, whose count at offset 16 is the number of commands,
    // each a one-byte op and its floats. 'm' opens a new contour, 'l' adds a point, 'c' a cubic
    // from the current point; any other op byte adds nothing.
    std::vector<std::vector<P>> contours;
    const unsigned char* p = blob + 20;
    P cur {};
    for (int32_t c = 0, n = I(blob + 16); c < n; c++) {
        const char op = static_cast<char>(*p++);
        if (op == 'm' || op == 'l') {
            cur = { F(p), F(p + 4) };
            p += 8;
            if (op == 'm') contours.emplace_back();
            contours.back().push_back(cur);
        } else if (op == 'c') {
            const P a = cur, b { F(p), F(p + 4) }, c2 { F(p + 8), F(p + 12) }, d { F(p + 16), F(p + 20) };
            p += 24;
            // Samples t = i / 64 for i = 1..64, so the start point is not repeated and the last
            // sample lands on d.
            for (int i = 1; i <= 64; i++) {
                const double t = i / 64.0, u = 1 - t;
                contours.back().push_back(
                    { u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c2.x + t * t * t * d.x,
                        u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c2.y + t * t * t * d.y });
            }
            cur = d;
        }
    }
    return contours;
}

// Area filled by the nonzero rule, integrated row by row from the exact crossings of each scanline.
double NonzeroArea(const std::vector<std::vector<P>>& contours, double y0, double y1)
{
    // Scanlines sit at the middle of each of 4000 rows between y0 and y1; each row's covered width
    // times the row height adds to the area.
    const int rows = 4000;
    double area = 0;
    for (int r = 0; r < rows; r++) {
        const double y = y0 + (r + 0.5) * (y1 - y0) / rows;
        std::vector<std::pair<double, int>> crossings;
        for (const auto& c : contours)
            for (size_t i = 0; i < c.size(); i++) {
                // The modulo pairs the last point with the first, closing each contour.
                const P a = c[i], b = c[(i + 1) % c.size()];
                // The half-open test counts an edge once at a shared vertex, and skips horizontal
                // edges, so the division never hits a zero height.
                if ((a.y <= y) != (b.y <= y))
                    crossings.push_back({ a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1 });
            }
        std::sort(crossings.begin(), crossings.end());
        // Walking the sorted crossings, +1 for an edge going up and -1 going down, a span counts
        // while the winding is nonzero. A square crossed at x 0 and 1 adds width 1; a hole traced
        // the other way brings the winding back to zero and adds nothing.
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); i++) {
            winding += crossings[i].second;
            if (winding != 0) area += (crossings[i + 1].first - crossings[i].first) * (y1 - y0) / rows;
        }
    }
    return area;
}

// Each fan splits around f[0] into triangles whose cross products give twice their area. The
// absolute value ignores winding, so overlapping fans would count twice and a match with the
// outline area shows they do not overlap.
double FansArea(const Mesh& m)
{
    double area = 0;
    for (const Fan& f : m.fans)
        for (size_t i = 1; i + 1 < f.size(); i++)
            area
                += std::fabs((f[i].x - f[0].x) * (f[i + 1].y - f[0].y) - (f[i + 1].x - f[0].x) * (f[i].y - f[0].y)) / 2;
    return area;
}

void VertexBox(const Mesh& m, double box[4])
{
    // The ±1e9 starts are replaced by the first vertex, so a mesh with no vertices leaves them as
    // they are.
    box[0] = box[1] = 1e9, box[2] = box[3] = -1e9;
    for (const Fan& f : m.fans)
        for (const P& v : f)
            box[0] = std::min(box[0], v.x), box[1] = std::min(box[1], v.y), box[2] = std::max(box[2], v.x),
            box[3] = std::max(box[3], v.y);
}

size_t Vertices(const Mesh& m)
{
    size_t n = 0;
    for (const Fan& f : m.fans)
        n += f.size();
    return n;
}

// One row per music glyph in the same order as VertexBox's result: minimum x, minimum y, maximum
// x, maximum y. The comparison allows 0.012 of difference.
const double kTable[kNumMusicGlyphs][4] = {
    { -0.092, -1.280, 0.972, 1.584 }, { -0.012, -1.040, 1.000, 0.820 }, { -0.104, -2.040, 1.200, 0.820 },
    { -0.220, -2.040, 1.300, 1.820 }, { -0.064, -3.008, 0.836, 0 }, { -0.064, -3.508, 0.836, 0 },
    { -0.064, -4.296, 0.836, 0 }, { -0.064, 0, 1.076, 2.896 }, { -0.064, 0, 1.076, 3.008 }, { -0.064, 0, 1.076, 3.896 },
    { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 },
    { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 }, { 0, -0.552, 1.316, 0.552 },
    { 0, -0.552, 1.316, 0.552 }, { 0, -0.224, 0.448, 0.224 }, { 0.073, -0.022, 0.892, 1.255 },
    { -0.900, -0.500, 0.900, 0.500 }, { -0.312, -0.538, -0.062, 0.538 }, { 0.062, -0.538, 0.312, 0.538 },
    { 0, 0, 1.468, 2 }, { -0.008, 0, 1.272, 2.012 }, { 0, 0, 1.468, 2 }, { 0, 0, 1.332, 2 }, { -0.008, 0, 1.600, 2 },
    { 0, 0, 1.396, 2 }, { 0, 0, 1.360, 2 }, { 0, 0, 1.440, 2 }, { 0, 0, 1.488, 2 }, { 0, 0, 1.360, 2 },
    { -0.728, -2.284, 0.964, -0.876 }, { 0.673, -3.213, 2.880, -2.582 }, { -0.400, -0.500, 0.400, 0.500 },
    { -0.552, -0.676, 0.552, 0.676 }, { -1.000, -1.500, 1.000, 1.500 }, // segno
    { -1.076, -1.412, 1.076, 1.412 }, // coda
};

} // namespace

TEST(Glyphs, MusicGlyphsMatchTheTableAndTheirOutlines)
{
    // Every glyph is checked at both qualities: [0] is the full mesh and [1] the low-quality one.
    for (int g = 0; g < kNumMusicGlyphs; g++) {
        const Mesh full = ReadMesh(music_glyph_meshes[g][0]), low = ReadMesh(music_glyph_meshes[g][1]);
        double box[4], low_box[4];
        VertexBox(full, box);
        VertexBox(low, low_box);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(box[k], full.box[k], 1e-6) << "glyph " << g << ": the stored box is the mesh's box";
            EXPECT_NEAR(box[k], kTable[g][k], 0.012) << "glyph " << g << " box side " << k;
            EXPECT_NEAR(low_box[k], box[k], 1e-6) << "glyph " << g << ": low quality covers the same box";
            EXPECT_EQ(low.box[k], full.box[k]) << "glyph " << g;
        }
        // The 0.01 margin on either side keeps the scanlines covering the glyph's whole height.
        const double outline = NonzeroArea(ReadOutline(music_glyph_outlines[g]), box[1] - 0.01, box[3] + 0.01);
        // The full mesh must match the outline's filled area within 1%, the coarser mesh within
        // 3%.
        EXPECT_NEAR(FansArea(full), outline, outline * 0.01) << "glyph " << g << ": holes and shape";
        EXPECT_NEAR(FansArea(low), outline, outline * 0.03) << "glyph " << g << ": a coarser but faithful shape";
        EXPECT_LE(Vertices(low), Vertices(full)) << "glyph " << g;
    }
    // Curved glyphs: the low-quality mesh has about half the vertices.
    for (int g : { 0, 10, 11, 36, 32 }) { // quarter rest, heads, open mark, the digit 8
        const double ratio
            = double(Vertices(ReadMesh(music_glyph_meshes[g][1]))) / Vertices(ReadMesh(music_glyph_meshes[g][0]));
        // Between 0.35 and 0.65 of the full mesh's vertex count.
        EXPECT_GT(ratio, 0.35) << g;
        EXPECT_LT(ratio, 0.65) << g;
    }
}

TEST(Glyphs, TablesLoadWithoutGl)
{
    // Without a GL context the tables still fill: 40 music glyphs and one character glyph per
    // kNumCharGlyphs, with display lists left at 0.
    Codes c;
    c.LoadGlyphs();
    ASSERT_EQ(c.glyphs.size(), 40u);
    ASSERT_EQ(c.char_glyphs.size(), static_cast<size_t>(kNumCharGlyphs));
    EXPECT_NEAR(c.glyphs[Codes::kNote].x_max - c.glyphs[Codes::kNote].x_min, 1.316, 1e-4);
    EXPECT_NEAR(c.glyphs[Codes::kDot].x_max, 0.448, 1e-3);
    EXPECT_EQ(c.glyphs[Codes::kNote].list, 0u) << "display lists come only with the GL context";
    // Character boxes are in font units: a capital A stands on the baseline about 1409 units high.
    const Codes::Glyph& a = c.char_glyphs[static_cast<size_t>(char_slot_glyphs['A' - 32])];
    EXPECT_NEAR(a.y_min, 0, 1);
    EXPECT_NEAR(a.y_max, 1409, 5);
    EXPECT_LE(a.x_max, Codes::CharAdvance('A'));
    // Windows-1252's characters beyond ASCII have their pictures: a right quote stands high, an e acute
    // as tall as a capital.
    const Codes::Glyph& quote = c.char_glyphs[static_cast<size_t>(char_slot_glyphs[0x92 - 32])];
    EXPECT_GT(quote.y_min, 800);
    const Codes::Glyph& e_acute = c.char_glyphs[static_cast<size_t>(char_slot_glyphs[0xE9 - 32])];
    EXPECT_GT(e_acute.y_max, 1400);
    EXPECT_EQ(char_slot_glyphs[0], -1) << "space";
    EXPECT_EQ(char_slot_glyphs[0xA0 - 32], -1) << "no-break space";
}

TEST(Text, WidthsFollowTheAdvanceTable)
{
    Codes c;
    // Widths are advances in font units times 0.000488 times the scale; a count of -1 measures the
    // whole string.
    EXPECT_FLOAT_EQ(c.GetTextWidth("A B", 2, -1), (1479 + 569 + 1479) * 2 * 0.000488f);
    EXPECT_FLOAT_EQ(c.GetTextWidth("A\tB", 1, -1), (1479 + 1479) * 0.000488f) << "a tab adds nothing";
    // UTF-8 in Windows-1252's set; other characters measure as "?", a byte that is no UTF-8 as Windows-1252.
    EXPECT_FLOAT_EQ(c.GetTextWidth("A\xe2\x80\x99s \xc3\xa9", 1, -1), (1479 + 569 + 1139 + 569 + 1139) * 0.000488f);
    EXPECT_FLOAT_EQ(c.GetTextWidth("\xe2\x86\x92\xe9", 1, -1), (1251 + 1139) * 0.000488f);
    // A count of 3 bytes covers only the first, three-byte character, so the width is that
    // character's 569 alone.
    EXPECT_FLOAT_EQ(c.GetTextWidth("\xe2\x80\x99"
                                   "A",
                        1, 3),
        569 * 0.000488f)
        << "count is in bytes";
    // A count of 0 measures nothing; a count past the end stops at the terminator.
    EXPECT_FLOAT_EQ(c.GetTextWidth("ABC", 1, 0), 0);
    EXPECT_FLOAT_EQ(c.GetTextWidth("AB", 1, 1), 1479 * 0.000488f);
    EXPECT_FLOAT_EQ(c.GetTextWidth("AB", 1, 10), 2 * 1479 * 0.000488f) << "counting stops at the end";
    EXPECT_FLOAT_EQ(c.GetTextWidth("", 1, -1), 0);
    // Ascent, descent and line advance use the same conversion, and the descent comes out
    // negative.
    EXPECT_FLOAT_EQ(c.GetTextAscent(2), 2 * 1854 * 0.000488f);
    EXPECT_FLOAT_EQ(c.GetTextDescent(2), 2 * -434 * 0.000488f);
    EXPECT_FLOAT_EQ(c.GetTextAdvanceY(2), 2 * 2355 * 0.000488f);
}

TEST(Text, StringsAreCutTo127Characters)
{
    Codes c;
    // 200 characters of one byte each are cut to 127.
    const std::string long_text(200, 'x');
    c.AddString(1, 2, 0.5f, long_text.c_str());
    c.AddString(0, 0, 1, "");
    ASSERT_EQ(c.texts.size(), 2u);
    EXPECT_EQ(std::strlen(c.texts[0].text), 127u);
    std::string quotes;
    for (int i = 0; i < 50; i++)
        quotes += "\xe2\x80\x99"; // 150 bytes
    // 150 bytes of three-byte characters: 127 bytes would split the 43rd character, so the cut
    // falls at 126, which is 42 characters.
    c.AddString(0, 0, 1, quotes.c_str());
    EXPECT_EQ(std::strlen(c.texts[2].text), 126u) << "never inside a character";
    EXPECT_EQ(c.texts[0].scale, 0.5f);
    EXPECT_STREQ(c.texts[1].text, "");
}

TEST(Text, MetronomeMarkStandsLeftOfTheTempo)
{
    Codes c;
    c.LoadGlyphs();
    // ClearBuffers maps 100 units onto 100 pixels, so one unit is one pixel.
    c.ClearBuffers(0, 100, 100, 0, 100, 100); // 1 pixel per unit: the stem is a hairline
    // With the last argument true, AddText adds the tempo "100", a "= " to its left, a scaled note
    // head and a stem. The stem is 0.13 units wide at scale 0.25, which covers 0.0325 of a pixel,
    // and that becomes the line's alpha.
    c.AddText(10, 5, 1.0f, "100", true);
    ASSERT_EQ(c.texts.size(), 2u);
    EXPECT_STREQ(c.texts[0].text, "100");
    EXPECT_STREQ(c.texts[1].text, "= ");
    EXPECT_NEAR(c.texts[1].x, 10 - 3.44528f * 0.25f, 1e-5);
    ASSERT_EQ(c.shapes.size(), 1u);
    EXPECT_NEAR(c.shapes[0].x, 10 - 1.58132f, 1e-5) << "the head's left edge";
    EXPECT_NEAR(c.shapes[0].y, 5 - 0.025f, 1e-6);
    EXPECT_EQ(c.shapes[0].flags, static_cast<uint32_t>(Codes::kNote) | Codes::kScaled);
    ASSERT_EQ(c.vertical_lines.size(), 1u);
    EXPECT_NEAR(c.vertical_lines[0].alpha, 0.13f * 0.25f, 1e-6);

    // At 100 pixels per unit the same stem spans 3.25 pixels, so it is drawn as a black quad
    // 0.0325 units wide.
    c.ClearBuffers(0, 1, 1, 0, 100, 100); // 100 pixels per unit: the stem is a rectangle
    c.AddText(10, 5, 1.0f, "100", true);
    EXPECT_TRUE(c.vertical_lines.empty());
    ASSERT_EQ(c.black_quads.size(), 1u);
    EXPECT_NEAR(std::fabs(c.black_quads[0].x1 - c.black_quads[0].x0), 0.13f * 0.25f, 1e-6);
}
