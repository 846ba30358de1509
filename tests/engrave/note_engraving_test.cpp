// Engraving one cell: rests, splitting into voices, displaced seconds, heads side by side on a shared staff
// position, ghosts with grace notes, hi-hat marks, and the cell's spacing and extents.
#include "engrave/codes.h"
#include "engrave/notation_key.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float hw = 0.658f;

class Engraving : public ::testing::Test {
protected:
    // Each test starts from the default notation key, so each track's line and glyph come from it.
    void SetUp() override
    {
        SetDefaultPrefs(); // the default notation key
        codes.LoadGlyphs();
        // Stems() finds stems among black_quads, which needs this flag. TearDown turns it off
        // again so later tests start without it.
        codes.pdf_open = true; // true thicknesses: every stroke is a rectangle
        // Empties shapes and black_quads. Tests call it again between cases so that Count and Find
        // see only the newest cell.
        codes.ClearBuffers(0, 100, 100, 0, 100, 100);
        codes.SetSelectionBox(0, 0, 0, 0);
        // Tick t of the 48 in a quarter lies at x = 10 + t/4. A note position p is tick 4p, so
        // position 6 falls on ticks[24] = 16.
        for (int t = 0; t < 48; t++)
            ticks[t] = 10 + t * 0.25f;
    }
    void TearDown() override { codes.pdf_open = false; }
    // Overwrites the flags at that slot, so calling it again changes volume or bits. Volume 230
    // reads as accented, and 25 or 40 as ghosts.
    void Note(int track, int position, uint8_t volume = 190, uint8_t extra = 0)
    {
        cell.note_flags[track][position] = NOTE_PRESENT | extra;
        cell.note_volumes[track][position] = volume;
    }
    // Only the bits under kGlyphMask are compared, so a scaled grace head (kNote | kScaled) still
    // counts as a kNote.
    int Count(int glyph) const
    {
        int n = 0;
        for (const auto& s : codes.shapes)
            n += static_cast<int>(s.flags & Codes::kGlyphMask) == glyph;
        return n;
    }
    const Codes::Shape* Find(int glyph, int nth = 0) const
    {
        // Because of the &&, nth is decremented only on matching shapes, so this returns the nth
        // match in drawing order, or nullptr when there are fewer.
        for (const auto& s : codes.shapes)
            if (static_cast<int>(s.flags & Codes::kGlyphMask) == glyph && nth-- == 0) return &s;
        return nullptr;
    }
    // Stem centres (black quads narrower than 0.2 that are taller than wide).
    std::vector<float> Stems() const
    {
        std::vector<float> xs;
        // Keeps quads narrower than 0.14 and taller than 1, in buffer order. Beams and ledger
        // strokes fail the height test.
        for (const auto& q : codes.black_quads)
            if (std::fabs(q.x1 - q.x0) < 0.14f && std::fabs(q.y1 - q.y0) > 1) xs.push_back((q.x0 + q.x1) / 2);
        return xs;
    }
    float ticks[48];
    // Value-initialised. Note only adds to it, so tests reset it with cell = {} before a new case.
    Codes::QuarterNote cell {};
};

} // namespace

TEST_F(Engraving, AnEmptyCellIsAQuarterRestOnTheMiddleLine)
{
    // The second argument is 0 here. In FlagsHangFromTheStemEnd it is 2, and the rest drops from
    // -2 to -4.
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    ASSERT_EQ(codes.shapes.size(), 1u);
    const Codes::Glyph& rest = codes.glyphs[Codes::kRest1];
    EXPECT_EQ(codes.shapes[0].flags, static_cast<uint32_t>(Codes::kRest1));
    // The rest is centred on ticks[0]: its x is the tick less half the glyph's width.
    EXPECT_NEAR(codes.shapes[0].x, ticks[0] - (rest.x_max - rest.x_min) / 2, 1e-5);
    EXPECT_FLOAT_EQ(codes.shapes[0].y, -2);
    EXPECT_TRUE(codes.black_quads.empty());
}

TEST_F(Engraving, MixedGridsInOneHalfSplitIntoTwoVoices)
{
    Note(Codes::Snare, 0);
    Note(Codes::Snare, 2); // tick 8
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    // Positions 0 and 2 are ticks 0 and 8, both on the triplet grid, so one voice remains.
    EXPECT_EQ(Count(Codes::kThree), 1) << "ticks 0 and 8: a sixteenth triplet from the table";
    EXPECT_EQ(Count(Codes::kRest16), 1);
    for (float x : Stems())
        EXPECT_GT(x, ticks[0]) << "one voice, stems up";

    codes.ClearBuffers(0, 100, 100, 0, 100, 100);
    // Tick 12 is duple and tick 8 is triplet, so the first half splits. Ticks 0 and 12 keep stems
    // up, right of their heads; tick 8 goes down, left of its head.
    Note(Codes::Snare, 3); // tick 12: duple and triplet in the first half
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    const std::vector<float> stems = Stems();
    ASSERT_EQ(stems.size(), 3u);
    EXPECT_NEAR(stems[0], ticks[0] + hw - 0.065f, 1e-5) << "tick 0 up";
    EXPECT_NEAR(stems[1], ticks[12] + hw - 0.065f, 1e-5) << "tick 12 up";
    EXPECT_NEAR(stems[2], ticks[8] - hw + 0.065f, 1e-5) << "tick 8 down";
}

TEST_F(Engraving, SecondsAreDisplacedAndLoseTheirDot)
{
    Note(Codes::Snare, 0);
    Note(Codes::HighTom, 0); // a third apart: side by side on one stem
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    for (int k = 0; k < 2; k++)
        EXPECT_NEAR(Find(Codes::kNote, k)->x, ticks[0] - hw, 1e-5);

    codes.ClearBuffers(0, 100, 100, 0, 100, 100);
    cell = {};
    Note(Codes::Snare, 0);
    Note(Codes::MidTom, 0); // a second above the Snare
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    EXPECT_NEAR(Find(Codes::kNote, 0)->x, ticks[0] - hw, 1e-5) << "Snare";
    EXPECT_NEAR(Find(Codes::kNote, 1)->x, ticks[0] + hw, 1e-5) << "Mid Tom moves right by a head";

    // Dotted (ticks 0 and 36: the 0 is a dotted eighth): only the displaced head keeps its dot.
    codes.ClearBuffers(0, 100, 100, 0, 100, 100);
    // The cell still holds Snare and Mid Tom at tick 0. Tick 36 makes them last 36 ticks, a dotted
    // eighth, but only the displaced Mid Tom draws a dot, 0.8 right of its head's right side.
    Note(Codes::Kick, 9);
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    ASSERT_EQ(Count(Codes::kDot), 1);
    EXPECT_NEAR(Find(Codes::kDot)->x, ticks[0] + 0.8f + 2 * hw, 1e-5);
}

// Drums on one staff position at one time (the default key: ride and high tom, crash and hi-hat): the later
// one in the notation key stands beside the first, beyond the stem, with its accent, parentheses and
// openness mark; the cell widens by a head only there.
TEST_F(Engraving, StrokesOnOneStaffPositionStandSideBySide)
{
    const auto head_x = [&](int track) {
        for (const auto& s : codes.shapes)
            if (static_cast<int>(s.flags & Codes::kGlyphMask) == codes.tracks[track].glyph
                && std::fabs(s.y - (codes.tracks[track].line - 4.5f)) < 1e-4f)
                return s.x;
        return -1.0f;
    };
    // Both pairs must share a line in the default key, or the side-by-side case never arises.
    ASSERT_FLOAT_EQ(codes.tracks[Codes::Ride].line, codes.tracks[Codes::HighTom].line);
    ASSERT_FLOAT_EQ(codes.tracks[Codes::Crash].line, codes.tracks[Codes::Hihat].line);
    Codes::QuarterNote alone {};
    alone.note_flags[Codes::HighTom][0] = NOTE_PRESENT;
    alone.note_volumes[Codes::HighTom][0] = 190;
    // The width of High Tom alone, the baseline for the widening check below.
    codes.ComputeCodeExtents(alone, 0.5f, 0.5f);

    Note(Codes::HighTom, 0);
    Note(Codes::Ride, 0, 40); // a ghost
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    EXPECT_NEAR(head_x(Codes::HighTom), ticks[0] - hw, 1e-5);
    EXPECT_NEAR(head_x(Codes::Ride), ticks[0] + hw, 1e-5) << "beyond the stem";
    // The left parenthesis sits 0.05 hw left of its head, at +hw here. GhostWithFlamAndHihatMarks
    // shows the same rule at -hw, less 0.8 for the flam.
    EXPECT_NEAR(Find(Codes::kGhostL)->x, ticks[0] + 2 * hw - 1.05f * hw, 1e-5) << "the parentheses follow";
    // Both heads hang from one shared stem.
    ASSERT_EQ(Stems().size(), 1u);
    codes.ComputeCodeExtents(cell, 0.5f, 0.5f);
    EXPECT_GT(cell.width, alone.width + 2 * hw - 0.3f) << "the cell widens by a head (less the ghost's own room)";

    codes.ClearBuffers(0, 100, 100, 0, 100, 100);
    cell = {};
    Note(Codes::Hihat, 0);
    cell.hihat_openness[0] = kHihatOpen;
    Note(Codes::Crash, 0, 230); // accented
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    // Unmoved, the accent would sit at 0.3 hw. Following the crash beside the stem moves it by 2
    // hw.
    EXPECT_NEAR(Find(Codes::kAccent)->x, ticks[0] + 0.3f * hw + 2 * hw, 1e-5) << "the crash's accent over the crash";
    EXPECT_EQ(Count(Codes::kAccent), 1);
    EXPECT_NEAR(Find(Codes::kOpen)->x, ticks[0], 1e-5) << "the hi-hat's mark stays over the hi-hat";
}

TEST_F(Engraving, GhostWithFlamAndHihatMarks)
{
    // Volume 25 is a ghost, and the flam adds a scaled grace head, a slash and a slur.
    Note(Codes::Snare, 0, 25, NOTE_FLAM);
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    ASSERT_NE(Find(Codes::kGhostL), nullptr);
    EXPECT_NEAR(Find(Codes::kGhostL)->x, ticks[0] - 1.05f * hw - 0.8f, 1e-5);
    EXPECT_NEAR(Find(Codes::kGhostR)->x, ticks[0] + 1.14f * hw, 1e-5);
    EXPECT_EQ(Count(Codes::kNote), 2) << "the head and its grace head";
    EXPECT_EQ(Find(Codes::kNote, 1)->flags, Codes::kNote | Codes::kScaled);
    EXPECT_EQ(Count(Codes::kSlash), 1);
    EXPECT_EQ(Count(Codes::kSlur), 1);

    codes.ClearBuffers(0, 100, 100, 0, 100, 100);
    cell = {};
    Note(Codes::Hihat, 0);
    // Openness 255 draws kOpen, and 128 on tick 24 draws kHalfOpen. The default key asks for marks
    // on both.
    cell.hihat_openness[0] = 255;
    Note(Codes::Hihat, 6);
    cell.hihat_openness[6] = 128;
    codes.AddCodeWithSplitting(ticks, 0, cell, false);
    ASSERT_NE(Find(Codes::kOpen), nullptr);
    EXPECT_FLOAT_EQ(Find(Codes::kOpen)->x, ticks[0]);
    EXPECT_FLOAT_EQ(Find(Codes::kOpen)->y, 5.1f);
    ASSERT_NE(Find(Codes::kHalfOpen), nullptr);
    EXPECT_FLOAT_EQ(Find(Codes::kHalfOpen)->x, ticks[24]);
    // The default key's open and half-open glyphs are both kNoteX.
    EXPECT_EQ(Count(Codes::kNoteX), 2) << "both as cross heads";
}

TEST_F(Engraving, SpacingFollowsBlendAndDuration)
{
    Note(Codes::Snare, 0);
    Note(Codes::Snare, 6); // two eighths
    struct Case {
        float blend, duration, second, width;
    };
    // A logarithmic ideal for a 24-tick gap: (log2 24 / 2 + 1) × 1.5 ≈ 4.94, so a width of about
    // 9.88.
    const float log_ideal = (std::log2(24.0f) / 2 + 1) * 1.5f;
    // Duration 0 gives the minimum spacing of 2.5 whatever the blend. With duration 1, blend 0
    // takes the logarithmic value and blend 1 the linear 0.36 per tick, 8.64.
    const Case cases[] = {
        { 0, 0, 2.5f, 5.0f },
        { 0, 1, log_ideal, 2 * log_ideal },
        { 1, 1, 0.36f * 24, 2 * 0.36f * 24 },
        { 1, 0, 2.5f, 5.0f },
    };
    for (const Case& c : cases) {
        codes.ComputeCodeExtents(cell, c.blend, c.duration);
        EXPECT_NEAR(cell.subdiv_x[24], c.second, 1e-4) << c.blend << " " << c.duration;
        EXPECT_NEAR(cell.width, c.width, 1e-4) << c.blend << " " << c.duration;
        EXPECT_FLOAT_EQ(cell.min_width, 5.0f);
        EXPECT_FLOAT_EQ(cell.bottom_y, -5.0f);
        // The beam lifts the top above a lone head's 4.
        EXPECT_FLOAT_EQ(cell.top_y, 4.24f) << "beamed";
    }
}

TEST_F(Engraving, FlagsHangFromTheStemEnd)
{
    Note(Codes::Snare, 6); // tick 24 alone: an eighth rest, then a flagged eighth
    // Staff offset 2: flag y is 4 - 2 and the rest's middle-line y is -(2 + 2).
    codes.AddCodeWithSplitting(ticks, 2, cell, false);
    ASSERT_NE(Find(Codes::kFlag8), nullptr);
    EXPECT_NEAR(Find(Codes::kFlag8)->x, ticks[24] + hw, 1e-5);
    EXPECT_FLOAT_EQ(Find(Codes::kFlag8)->y, 4 - 2);
    ASSERT_NE(Find(Codes::kRest8), nullptr);
    EXPECT_FLOAT_EQ(Find(Codes::kRest8)->y, -(2 + 2)) << "on the middle line of a staff at y = 2";
}

TEST_F(Engraving, UpperExtents)
{
    Note(Codes::Snare, 0);
    EXPECT_FLOAT_EQ(codes.ComputeCodeMaxY(1, cell), 4.0f);
    // Rewrites the same slot with an accent, which raises the top from 4 to 6.35.
    Note(Codes::Snare, 0, 230);
    EXPECT_FLOAT_EQ(codes.ComputeCodeMaxY(1, cell), 6.35f);
    cell = {};
    Note(Codes::Hihat, 0);
    cell.hihat_openness[0] = 255;
    EXPECT_FLOAT_EQ(codes.ComputeCodeMaxY(1, cell), 5.6f);
    cell = {};
    Note(Codes::Snare, 0, 230);
    Note(Codes::Snare, 4); // eighth triplets with an accent
    // Passing CellMask(cell) instead of 1, the triplet's number above the accent lifts the top
    // further, to 7.75.
    EXPECT_FLOAT_EQ(codes.ComputeCodeMaxY(codes.CellMask(cell), cell), 7.75f);
}
