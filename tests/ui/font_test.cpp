// Font: baking and the quads that Print draws, without a GL context.
#include "ui/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The font file is looked up under the build directory.
const std::string kFontPath = std::string(LUDRA_BINARY_DIR) + "/fonts/Verdana.ttf";

// Each test starts from Verdana baked at size 15 into a 512 by 512 atlas, with one byte per pixel
// as the bitmap size shows.
class Baked : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bitmap;
        ASSERT_TRUE(f.Bake(kFontPath.c_str(), 15, 512, &bitmap));
        ASSERT_EQ(bitmap.size(), 512u * 512u);
    }
    Font f;
};

} // namespace

TEST_F(Baked, EmptyStringHasNoQuadsNoWidthNoHeight)
{
    EXPECT_TRUE(f.Layout(10, 10, Font::Left, "").empty());
    EXPECT_EQ(f.GetWidth(""), 0);
    EXPECT_EQ(f.GetHeight(""), 0);
}

TEST_F(Baked, LineFeedIsSkippedAndTextIsUtf8InWindows1252sSet)
{
    // A quad's left edge is floor(pen x + xoff), its top is floor(y − yoff) and its bottom is the
    // top less the glyph box height, so y grows upward; the line feed gives no quad and does not
    // move the pen.
    const auto quads = f.Layout(100, 50, Font::Left, "A\nB");
    ASSERT_EQ(quads.size(), 2u);
    const Font::BakedChar& a = f.baked('A');
    const Font::BakedChar& b = f.baked('B');
    EXPECT_EQ(quads[0].left, std::floor(100 + a.xoff));
    EXPECT_EQ(quads[1].left, std::floor(100 + a.xadvance + b.xoff)) << "B follows A on the same line";
    EXPECT_EQ(quads[1].top, std::floor(50 - b.yoff));
    EXPECT_EQ(quads[1].bottom, quads[1].top - (b.y1 - b.y0));

    // UTF-8: each character one quad, in its Windows-1252 slot; outside the set a "?".
    struct Case {
        const char* text;
        int slot;
    };
    // Each case is one character, either UTF-8 or a lone byte that is not UTF-8 and is read as
    // Windows-1252, and it must land in one slot: 0xE9 either way, and "?" for the arrow outside
    // the set.
    for (const Case& c : { Case { "\xc3\xa9", 0xE9 }, Case { "\xe2\x80\x99", 0x92 }, Case { "\xe2\x82\xac", 0x80 },
             Case { "\xe2\x80\x94", 0x97 }, Case { "\xe2\x86\x92", '?' }, Case { "\xe9", 0xE9 } }) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(f.Layout(0, 0, Font::Left, c.text).size(), 1u);
        // A single character's width is exactly its slot's advance.
        EXPECT_FLOAT_EQ(f.GetWidth(c.text), f.baked(c.slot).xadvance);
        EXPECT_GT(f.baked(c.slot).x1, f.baked(c.slot).x0) << "the character has its picture";
    }
}

TEST_F(Baked, AlignmentMovesThePenStart)
{
    const char* text = "Ready";
    const float width = f.GetWidth(text);
    const Font::BakedChar& r = f.baked('R');
    // Right starts the pen a whole width left of x and Centered half a width, so for Right at 200
    // the pen starts at 200 − width before R's offset.
    EXPECT_EQ(f.Layout(200, 0, Font::Right, text)[0].left, std::floor(200 - width + r.xoff));
    EXPECT_EQ(f.Layout(100, 0, Font::Centered, text)[0].left, std::floor(100 - width * 0.5f + r.xoff));
    // An alignment value outside the enumeration lays out as Left.
    EXPECT_EQ(f.Layout(100, 0, static_cast<Font::Alignment>(7), text)[0].left, std::floor(100 + r.xoff))
        << "an unknown alignment is Left";
}

TEST_F(Baked, AtlasCoordinatesAreBoxesOverTheBitmapSize)
{
    const auto q = f.Layout(0, 0, Font::Left, "g")[0];
    const Font::BakedChar& g = f.baked('g');
    // Atlas coordinates are the glyph box in pixels divided by 512, the bitmap's side.
    EXPECT_FLOAT_EQ(q.s0, g.x0 / 512.0f);
    EXPECT_FLOAT_EQ(q.t1, g.y1 / 512.0f);
    EXPECT_GT(f.GetHeight("g"), 0);
    EXPECT_LT(q.bottom, 0) << "the descender reaches below the baseline (y up)";
}

TEST(Font, MissingOrBrokenFilesDoNotCrash)
{
    Font missing;
    // A missing file makes Init fail and leaves the texture handle at 0.
    EXPECT_FALSE(missing.Init("/no/such/font.ttf", 15, 512));
    EXPECT_EQ(missing.texture(), 0u);

    // A file that opens but holds no font: baking reports nothing (only an unreadable file is an
    // error) and every character stays empty.
    const std::string junk = std::string(LUDRA_BINARY_DIR) + "/not-a-font.ttf";
    // Writes a readable file that holds no TrueType font.
    FILE* out = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("this is not a TrueType file", out);
    std::fclose(out);
    Font broken;
    std::vector<uint8_t> bitmap;
    // Bake still succeeds on this file, and every character then measures zero width.
    EXPECT_TRUE(broken.Bake(junk.c_str(), 15, 512, &bitmap));
    EXPECT_EQ(broken.GetWidth("abc"), 0);
    // CleanUp must be callable twice in a row.
    broken.CleanUp();
    broken.CleanUp();
}
