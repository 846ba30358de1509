// Clef, time signatures and sticking letters.
#include "engrave/codes.h"
#include "score/score.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Codes Fine() // 100 pixels per unit: strokes are rectangles
{
    Codes c;
    c.LoadGlyphs();
    c.ClearBuffers(0, 1, 1, 0, 100, 100);
    return c;
}

} // namespace

TEST(StaffMarks, ClefIsTwoBars)
{
    Codes c = Fine();
    // The clef at x 10 comes out as two quads; 10.225 is 10 plus half of 0.45, the width checked
    // on the second quad, and its vertical span runs from -2.95 down to -5.05.
    c.AddClef(10, 2);
    ASSERT_EQ(c.black_quads.size(), 2u);
    EXPECT_NEAR((c.black_quads[0].x0 + c.black_quads[0].x1) / 2, 10.225f, 1e-5);
    EXPECT_NEAR(std::fabs(c.black_quads[1].x0 - c.black_quads[1].x1), 0.45f, 1e-5);
    EXPECT_NEAR(c.black_quads[1].y0, -2.95f, 1e-5);
    EXPECT_NEAR(c.black_quads[1].y1, -5.05f, 1e-5);
}

TEST(StaffMarks, TimeSignatureCentresTheBeatsOverTheFour)
{
    Codes c = Fine();
    // A 3/4 signature at x 5 gives two shapes, the four first and then the three, placed 2 units
    // above it.
    c.AddTimeSignature(5, 0, 3);
    ASSERT_EQ(c.shapes.size(), 2u);
    EXPECT_EQ(c.shapes[0].flags, static_cast<uint32_t>(Codes::kTimeSig0 + 4));
    EXPECT_FLOAT_EQ(c.shapes[0].y, -4.01f);
    const float four = c.glyphs[Codes::kTimeSig0 + 4].x_max, three = c.glyphs[Codes::kTimeSig0 + 3].x_max;
    // The beats digit is shifted by half the width difference of the two glyphs, so both digits
    // share one centre.
    EXPECT_NEAR(c.shapes[1].x, 5 + (four - three) / 2, 1e-5);
    EXPECT_FLOAT_EQ(c.shapes[1].y, -2.01f);

    // The buffer is not cleared, so the 12 adds three shapes after the first two: the four, then a
    // one and a two.
    c.AddTimeSignature(0, 0, 12);
    ASSERT_EQ(c.shapes.size(), 5u);
    const float one = c.glyphs[Codes::kTimeSig0 + 1].x_max, two = c.glyphs[Codes::kTimeSig0 + 2].x_max;
    // The pair of digits is centred over the four as one block.
    EXPECT_NEAR(c.shapes[3].x, (four - one - two) / 2, 1e-5);
    EXPECT_NEAR(c.shapes[4].x - c.shapes[3].x, one, 1e-5) << "digits side by side";
    EXPECT_EQ(c.shapes[4].flags, static_cast<uint32_t>(Codes::kTimeSig0 + 2));
}

TEST(StaffMarks, StickingLettersWithGraceNotes)
{
    Codes c = Fine();
    c.AddSticking(10, -8, 2, NOTE_PRESENT | NOTE_RIGHT);
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_STREQ(c.texts[0].text, "R");
    EXPECT_NEAR(c.texts[0].x + c.GetTextWidth("R", 2, -1) / 2, 10, 1e-5) << "centred";
    EXPECT_TRUE(c.shapes.empty());

    // A drag adds two grace letters after the main one, so the texts grow from one to four, with
    // one scaled slur shape.
    c.AddSticking(10, -8, 2, NOTE_PRESENT | NOTE_LEFT | NOTE_DRAG);
    ASSERT_EQ(c.texts.size(), 4u);
    EXPECT_STREQ(c.texts[1].text, "L");
    EXPECT_STREQ(c.texts[2].text, "R") << "the grace notes take the other hand";
    EXPECT_FLOAT_EQ(c.texts[2].scale, 0.000488f);
    ASSERT_EQ(c.shapes.size(), 1u);
    EXPECT_EQ(c.shapes[0].flags, Codes::kSlur | Codes::kScaled);
    EXPECT_NEAR(c.shapes[0].x, 10 - 2.3f * 0.658f - 0.2f, 1e-5);
    EXPECT_NEAR(c.shapes[0].y, -6.9f, 1e-5);
}
