// The editor pane's staff: spacing of bars, rests of empty bars, time signatures, bar-line choices and
// bar numbers.
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class EditorPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        bars.clear();
    }
    void Fill()
    {
        codes.pdf_open = true;
        FillEditorMusicBuffers({ -1e5f, 1e5f, 100, -100, 1000, 1000 }, ComputeEditorTotalWidth(), {}, 0);
        codes.pdf_open = false;
    }
    int Count(int glyph) const
    {
        return static_cast<int>(std::count_if(codes.shapes.begin(), codes.shapes.end(),
            [&](const Codes::Shape& s) { return static_cast<int>(s.flags & Codes::kGlyphMask) == glyph; }));
    }
    // Centres of the black quads that are bar-line strokes (4.1 tall).
    std::vector<float> Strokes() const
    {
        std::vector<float> xs;
        for (const auto& q : codes.black_quads)
            if (std::fabs(std::fabs(q.y1 - q.y0) - 4.1f) < 1e-3f) xs.push_back((q.x0 + q.x1) / 2);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& r : codes.texts)
            t.push_back(r.text);
        return t;
    }
};

} // namespace

TEST_F(EditorPane, EmptyBarsShowWholeRests)
{
    bars.push_back(MakeEmptyBar(4));
    Fill();
    // One whole rest centred in the bar (0 .. 9 + 68 + 1), nothing else but the time signature.
    ASSERT_EQ(codes.grey_quads.size() + codes.horizontal_lines.size(), 0u);
    const auto rest = std::find_if(codes.black_quads.begin(), codes.black_quads.end(),
        [](const auto& q) { return std::fabs(std::fabs(q.x1 - q.x0) - 1.501362f) < 1e-3f; });
    ASSERT_NE(rest, codes.black_quads.end());
    EXPECT_NEAR((rest->x0 + rest->x1) / 2, 39, 1e-4);
    EXPECT_EQ(Count(Codes::kRest1), 0);
    EXPECT_EQ(Count(Codes::kTimeSig0 + 4), 2);

    // Any length: an empty 5/4 bar is one centred whole-bar rest too; with a stroke on beat 1, beat 5 is a
    // quarter rest, not part of a half rest (the last quarter rest drawn).
    bars.assign(1, MakeEmptyBar(5));
    Fill();
    EXPECT_EQ(Count(Codes::kRest1), 0);
    const auto whole = std::find_if(codes.black_quads.begin(), codes.black_quads.end(),
        [](const auto& q) { return std::fabs(std::fabs(q.x1 - q.x0) - 1.501362f) < 1e-3f; });
    ASSERT_NE(whole, codes.black_quads.end());
    EXPECT_NEAR((whole->x0 + whole->x1) / 2, (9 + 85 + 1) / 2.0f, 1e-4);
    bars[0].notes[0].note_flags[Codes::Kick][0] = NOTE_PRESENT;
    Fill();
    EXPECT_EQ(Count(Codes::kRest1), 2) << "beats 2 and 5 (3 and 4 a half rest)";
    const Codes::Shape* quarter = nullptr;
    for (const auto& s : codes.shapes)
        if ((s.flags & Codes::kGlyphMask) == Codes::kRest1) quarter = &s;
    ASSERT_TRUE(quarter);
    const float q = 85.0f / 5;
    const auto& g = codes.glyphs[Codes::kRest1];
    EXPECT_NEAR(quarter->x, 9 + 4 * q - (g.x_max - g.x_min) / 2, 1e-4);
}

TEST_F(EditorPane, SpacingTimeSignaturesAndBarLines)
{
    bars.assign(2, MakeEmptyBar(3));
    EXPECT_FLOAT_EQ(ComputeLeadingSpace(0), 9);
    EXPECT_FLOAT_EQ(ComputeLeadingSpace(1), 2.3f);
    EXPECT_FLOAT_EQ(ComputeTrailingSpace(0), 0.5f);
    EXPECT_FLOAT_EQ(ComputeTrailingSpace(1), 1.0f);
    Fill();
    EXPECT_EQ(Count(Codes::kTimeSig0 + 3), 1) << "one signature for both bars";
    const float second = 9 + 51 + 0.5f;
    EXPECT_EQ(Strokes().size(), 1u + 1 + 2) << "first bar line, plain bar line, end bar line";

    bars[1] = MakeEmptyBar(4);
    EXPECT_FLOAT_EQ(ComputeLeadingSpace(1), 5.5f);
    Fill();
    EXPECT_EQ(Count(Codes::kTimeSig0 + 4), 1 + 2) << "3/4, then 4/4 for the second bar";
    const auto strokes = Strokes();
    EXPECT_NEAR(strokes[1], second - 0.245f, 1e-4) << "a double bar line before the new signature";
    EXPECT_NEAR(strokes[2], second + 0.245f, 1e-4);

    EXPECT_FLOAT_EQ(ComputeBif(0), 0);
    EXPECT_NEAR(ComputeBif(second + ComputeFullBarWidth(1) / 2), 1.5f, 1e-5);
    EXPECT_FLOAT_EQ(ComputeBif(1e4f), 2);
}

TEST_F(EditorPane, RepeatSignsAndNumbers)
{
    bars.assign(2, MakeEmptyBar(4));
    bars[0].end_repeat = true;
    bars[1].begin_repeat = true;
    Fill();
    const float x = ComputeFullBarWidth(0);
    const auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 1u + 3 + 2);
    EXPECT_NEAR(strokes[2], x, 1e-4) << "one combined repeat bar line, thick stroke at the boundary";

    bars.assign(1, MakeEmptyBar(4));
    bars[0].begin_repeat = true;
    EXPECT_FLOAT_EQ(ComputeLeadingSpace(0), 12);
    Fill();
    EXPECT_NEAR(Strokes()[1], 8.5f + 0.205f, 1e-4) << "the repeat sign after the time signature";

    bars.assign(6, MakeEmptyBar(4));
    bars[4] = MakeEmptyBar(4, 2);
    Fill();
    EXPECT_EQ(Texts(), (std::vector<std::string> { "1", "2", "3", "4", "5", "7" }));
    EXPECT_EQ(codes.simile_slashes.size(), 2u);
}

TEST_F(EditorPane, DumpOfARockGroove)
{
    bars.assign(1, MakeEmptyBar(4));
    for (int q = 0; q < 4; q++) {
        auto& cell = bars[0].notes[q];
        for (int p : { 0, 6 })
            cell.note_flags[Codes::Hihat][p] = NOTE_PRESENT, cell.note_volumes[Codes::Hihat][p] = 190;
        const int drum = q % 2 ? Codes::Snare : Codes::Kick;
        cell.note_flags[drum][0] = NOTE_PRESENT;
        cell.note_volumes[drum][0] = q == 1 ? 230 : 190;
    }
    const std::string dump = DumpEditor();
    // Quarter 0 starts at 9 with 17 units per quarter: its first stem (Kick at line 1.0, head centre
    // y = 1.0 - 4.5 = -3.5, filled head attaching 0.1878 higher) stands at 9 + 0.658 - 0.065, from -3.3122
    // to the stem end 4.24; the beam at level 1 lies at y = 4 between the two stems' centres.
    EXPECT_NE(dump.find("black 9.658 -3.312 9.528 4.240"), std::string::npos) << dump;
    EXPECT_NE(dump.find("black 9.593 4.240 18.093 3.760"), std::string::npos) << dump;
    EXPECT_NE(dump.find("shape 21 "), std::string::npos) << "the accent on beat 2";
}

// Sticking reads as letters under the notes, as on the pages, unless the preference keeps the colours alone.
TEST_F(EditorPane, StickingLettersUnderTheNotes)
{
    bars.assign(1, MakeEmptyBar(4));
    for (auto [p, hand] : { std::pair { 0, NOTE_RIGHT }, std::pair { 6, NOTE_LEFT } }) {
        bars[0].notes[0].note_flags[Codes::Snare][p] = static_cast<uint8_t>(NOTE_PRESENT | hand);
        bars[0].notes[0].note_volumes[Codes::Snare][p] = kNormalVolume;
    }
    ComputeAllCodeExtents();
    Fill();
    EXPECT_EQ(Texts(), (std::vector<std::string> { "1", "R", "L" })) << "the bar number, then the letters";
    for (size_t i = 1; i < codes.texts.size(); i++) {
        EXPECT_LT(codes.texts[i].y, -5.7f) << "below the staff's entry area";
    }
    editor_sticking_letters = false;
    Fill();
    EXPECT_EQ(Texts(), (std::vector<std::string> { "1" }));
    editor_sticking_letters = true;
}
