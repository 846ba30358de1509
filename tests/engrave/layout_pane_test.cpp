// The layout pane's pages: bar lines at strip starts, bar numbers, rests, sticking letters, culling, and
// the hit-testing of bars between strips.
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "tests/common/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class LayoutPane : public ::testing::Test {
protected:
    // Each test starts from the default preferences, the loaded glyphs, six empty 4/4 bars, no
    // annotations and one page per row.
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        bars.assign(6, MakeEmptyBar(4));
        annotations.clear();
        num_pages_per_row = 1;
    }
    // Clears the selection box after every test, because one test sets a box that spans everything
    // and this state is global.
    void TearDown() override { codes.SetSelectionBox(0, 0, 0, 0); }
    static void Layout() { LayOutPages(); }
    static void FillAll() { FillAllPages(); }
    // The strings of the text records, in the order the fill added them.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& r : codes.texts)
            t.push_back(r.text);
        return t;
    }
    // Counts the shapes whose glyph, taken from the bits under kGlyphMask, equals the given one.
    int Count(int glyph) const
    {
        return static_cast<int>(std::count_if(codes.shapes.begin(), codes.shapes.end(),
            [&](const Codes::Shape& s) { return static_cast<int>(s.flags & Codes::kGlyphMask) == glyph; }));
    }
    // Black quads of the given height, by their centre x.
    std::vector<float> QuadsOfHeight(float height) const
    {
        std::vector<float> xs;
        for (const auto& q : codes.black_quads)
            if (std::fabs(std::fabs(q.y1 - q.y0) - height) < 1e-3f) xs.push_back((q.x0 + q.x1) / 2);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
};

// A linear search, enough for the few texts a page holds.
bool Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST_F(LayoutPane, BarNumbersAtStripStartsExceptTheFirst)
{
    // With breaks after bars 1 and 3 the strips are bars 0–1, 2–3 and 4–5.
    bars[1].line_break = bars[3].line_break = true; // strips start at bars 0, 2 and 4
    // Bar 4 now takes the numbers 5 and 6, so bar 5 becomes 7.
    bars[4] = MakeEmptyBar(4, 2); // a two-bar simile counts twice
    Layout();
    ASSERT_EQ(strips.size(), 3u);
    FillAll();
    std::vector<std::string> t = Texts();
    // The first text is "1/1"; after it only the first bars of the second and third strips are
    // numbered, as 3 and 5.
    EXPECT_EQ(t, (std::vector<std::string> { "1/1", "3", "5" }));

    // With numbering on every bar, each bar shows its own number, and 6 never appears because the
    // simile bar takes both 5 and 6.
    doc_settings.number_once_per_strip = false;
    FillAll();
    t = Texts();
    for (const char* n : { "1", "2", "3", "4", "5", "7" })
        EXPECT_TRUE(Has(t, n)) << n;
    EXPECT_FALSE(Has(t, "6")) << "the simile bar numbered 5 is followed by 7";

    // With bar numbers and page numbers both switched off, the fill adds no text at all.
    doc_settings.number_layout_bars = false;
    doc_settings.number_pages = false;
    FillAll();
    EXPECT_TRUE(codes.texts.empty());
}

TEST_F(LayoutPane, AStripAfterAnEndRepeatStartsWithoutARepeatSign)
{
    bars[0].begin_repeat = true;
    bars[1].end_repeat = bars[1].line_break = true;
    Layout();
    FillAll();
    // Each repeat sign draws two dots, so the begin repeat and the end repeat give four; the
    // second strip adds none of its own.
    EXPECT_EQ(Count(Codes::kDot), 4) << "the begin repeat and the end repeat closing the first strip";
    // The strip's right end carries the end repeat's thick line; the second strip starts with a thin line.
    const std::vector<float> thick = QuadsOfHeight(4.1f);
    // The strip's right end is its width, the strips starting at x 0.
    const float end_x = strips[0].width;
    EXPECT_TRUE(
        std::any_of(thick.begin(), thick.end(), [&](float x) { return std::fabs(x - (end_x - 0.205f)) < 0.05f; }));

    // A begin repeat on the first bar of the second strip adds its own two dots, giving six.
    bars[2].begin_repeat = true; // its own begin repeat is drawn
    Layout();
    FillAll();
    EXPECT_EQ(Count(Codes::kDot), 6);

    // The new bar replaces bar 2, which drops its begin repeat.
    bars[2] = MakeEmptyBar(3); // a new time signature: a double bar line, 0.34 right of the staff's start
    Layout();
    FillAll();
    // Page y runs opposite to staff_y, so the strip's staff line sits at the negated value.
    const float x_c = 0, y = -strips[1].staff_y;
    int thin_pair = 0;
    // Counts the quads whose centre x lies 0.34 − 0.245 from the strip's start and whose top lies
    // 0.05 above the staff line; exactly one must match.
    for (const auto& q : codes.black_quads)
        if (std::fabs((q.x0 + q.x1) / 2 - (x_c + 0.34f - 0.245f)) < 0.01f
            && std::fabs(std::max(q.y0, q.y1) - (y + 0.05f)) < 0.01f)
            thin_pair++;
    EXPECT_EQ(thin_pair, 1);
}

TEST_F(LayoutPane, EmptyBarsShowWholeAndHalfRests)
{
    // Empty bars of four and six quarters: one whole-bar rest each, centred; a 6/4 bar with a stroke on
    // beat 6: a whole rest on beat 1 (and a quarter rest on beat 5); a 4/4 bar with a stroke on beat 1: a
    // half rest on beat 3.
    bars = { MakeEmptyBar(4), MakeEmptyBar(6), MakeEmptyBar(6), MakeEmptyBar(4) };
    // Bar 2, a 6/4 bar, gets a kick on quarter 5, its sixth beat, and bar 3, a 4/4 bar, gets one
    // on quarter 0.
    for (auto [bar, quarter] : { std::pair { 2, 5 }, std::pair { 3, 0 } }) {
        bars[bar].notes[quarter].note_flags[Codes::Kick][0] = NOTE_PRESENT;
        bars[bar].notes[quarter].note_volumes[Codes::Kick][0] = kNormalVolume;
    }
    // The extents are computed first, so the layout sees the kicks just added.
    ComputeAllCodeExtents();
    Layout();
    FillAll();
    const Strip& s = strips[0];
    ASSERT_GE(s.last_bar, 3);
    std::vector<std::pair<float, float>> rests; // centre x, centre y of rest blocks
    // The rests are told apart from every other quad by a width of 1.501362; the quarter rest in
    // bar 2 has another shape and is not among them.
    for (const auto& q : codes.black_quads)
        if (std::fabs(std::fabs(q.x1 - q.x0) - 1.501362f) < 1e-3f)
            rests.push_back({ (q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2 });
    // The four rests are taken in the order they were added, which is the order of the bars.
    ASSERT_EQ(rests.size(), 4u);
    for (int i : { 0, 1 }) {
        // In both empty bars the rest sits in the middle of the bar.
        EXPECT_NEAR(rests[i].first, LayoutBarStart(s, i) + LayoutBarWidth(s, i) / 2, 1e-3) << "centred, bar " << i;
        EXPECT_NEAR(rests[i].second, -(s.staff_y + 1.3135257f), 1e-4);
    }
    // Beat 1 lies at the bar's start plus its leading space plus the first cell's first
    // subdivision scaled by the strip's stretch.
    const float beat1 = LayoutBarStart(s, 2) + ComputeLeadingSpace(2);
    EXPECT_NEAR(rests[2].first, beat1 + bars[2].notes[0].subdiv_x[0] * s.stretch, 1e-3) << "a whole rest on beat 1";
    // Beat 3 lies after the two first cells, each scaled by the stretch.
    float beat3 = LayoutBarStart(s, 3) + ComputeLeadingSpace(3);
    for (int k = 0; k < 2; k++)
        beat3 += bars[3].notes[k].width * s.stretch;
    EXPECT_NEAR(rests[3].first, beat3 + bars[3].notes[2].subdiv_x[0] * s.stretch, 1e-3) << "a half rest on beat 3";
    EXPECT_NEAR(rests[3].second, -(s.staff_y + 1.6883716f), 1e-4);
}

TEST_F(LayoutPane, JustifiedBarsStartWhereTheFormulasSay)
{
    // Hi-hat on ticks 0 and 6 of every cell of all six bars, so that every cell has content to
    // justify.
    for (Bar& bar : bars)
        for (auto& cell : bar.notes) {
            cell.note_flags[Codes::Hihat][0] = cell.note_flags[Codes::Hihat][6] = NOTE_PRESENT;
            cell.note_volumes[Codes::Hihat][0] = cell.note_volumes[Codes::Hihat][6] = 190;
        }
    Layout();
    const Strip& s = strips[0];
    ASSERT_GE(s.last_bar, 2);
    // The strip must be stretched by less than 1.5 for the layout this test describes.
    ASSERT_LT(s.stretch, 1.5f);
    // Bar 1 starts after bar 0's leading space, its stretched cells and its trailing space.
    float content = 0;
    for (const auto& cell : bars[0].notes)
        content += cell.width;
    // Following the test's own description, 9 is bar 0's leading space and 0.5 its trailing space,
    // with its cells in between, stretched.
    const float bar1 = 9 + content * s.stretch + 0.5f;
    EXPECT_NEAR(LayoutBarStart(s, 1), bar1, 1e-4);
    FillAll();
    const std::vector<float> thin = QuadsOfHeight(4.1f);
    // A bar line of height 4.1 is drawn at that same x.
    EXPECT_TRUE(std::any_of(thin.begin(), thin.end(), [&](float x) { return std::fabs(x - bar1) < 1e-3f; }));
    // staff_y equals upper, so the strip has nothing above its staff.
    EXPECT_FLOAT_EQ(s.staff_y, s.upper);

    // Cells and sticking are engraved at the stretched tick positions.
    LayoutBox box;
    // The box of bar 1's third cell: its left and right lie one unit to the left of the cell's
    // stretched edges, and its top lies one unit above the strip's upper edge.
    ASSERT_TRUE(LayoutQuarterNoteBox(1, 2, box));
    const float cell2 = bar1 + ComputeLeadingSpace(1) + (bars[1].notes[0].width + bars[1].notes[1].width) * s.stretch;
    EXPECT_NEAR(box.left, cell2 - 1, 1e-4);
    EXPECT_NEAR(box.right, cell2 + bars[1].notes[2].width * s.stretch - 1, 1e-4);
    EXPECT_NEAR(box.top, s.upper - s.staff_y + 1, 1e-4);
    // A 4/4 bar has no cell 4, and bar 1 is no simile bar, so both lookups fail.
    EXPECT_FALSE(LayoutQuarterNoteBox(1, 4, box));
    EXPECT_FALSE(LayoutSimileBarBox(1, box));
}

TEST_F(LayoutPane, StickingLettersStackBelowTheStaff)
{
    bars.assign(1, MakeEmptyBar(4));
    auto& cell = bars[0].notes[0];
    // Two strokes on the same tick, the higher drum with R and the snare with L.
    cell.note_flags[Codes::HighTom][0] = NOTE_PRESENT | NOTE_RIGHT;
    cell.note_flags[Codes::Snare][0] = NOTE_PRESENT | NOTE_LEFT;
    cell.note_volumes[Codes::HighTom][0] = cell.note_volumes[Codes::Snare][0] = 190;
    Layout();
    // Page numbers are switched off after the layout and before the fill, so only the two letters
    // remain; the first strip carries no bar number.
    doc_settings.number_pages = false;
    FillAll();
    const Strip& s = strips[0];
    ASSERT_EQ(codes.texts.size(), 2u);
    const float base = s.lower_without_sticking - s.staff_y;
    EXPECT_STREQ(codes.texts[0].text, "R") << "the higher drum's letter comes first, nearer the staff";
    // The letters stack downwards in rows of 1.5 from the lowest edge the strip would have without
    // sticking.
    EXPECT_NEAR(codes.texts[0].y, base - 1.5f, 1e-4);
    EXPECT_STREQ(codes.texts[1].text, "L");
    EXPECT_NEAR(codes.texts[1].y, base - 3.0f, 1e-4);
    // Two rows of letters lower the strip's bottom edge by 3.0.
    EXPECT_NEAR(s.lower, s.lower_without_sticking - 3.0f, 1e-5);
}

TEST_F(LayoutPane, SelectionNeverColoursThePages)
{
    for (auto& cell : bars[0].notes) {
        cell.note_flags[Codes::Snare][0] = NOTE_PRESENT | NOTE_RIGHT;
        cell.note_volumes[Codes::Snare][0] = 190;
    }
    Layout();
    // A selection box large enough to cover every page.
    codes.SetSelectionBox(-1e4f, 1e4f, -1e4f, 1e4f);
    const std::string pages = DumpPages();
    EXPECT_NE(pages.find("page 1\n"), std::string::npos);
    EXPECT_NE(pages.find(" none\n"), std::string::npos);
    // The dump of the pages mentions none of the selection colours.
    for (const char* colour : { " blue\n", " brown\n", " green\n", " orange\n" })
        EXPECT_EQ(pages.find(colour), std::string::npos) << colour;
    float box[4];
    codes.GetSelectionBox(box[0], box[1], box[2], box[3]);
    EXPECT_EQ(box[1], 1e4f) << "the editor's selection is kept";
}

TEST_F(LayoutPane, OnlyWhatTheViewShowsIsAdded)
{
    // Forty bars, each ending its strip, so the layout runs to page 3.
    bars.assign(40, MakeEmptyBar(4));
    for (Bar& bar : bars)
        bar.line_break = true;
    Layout();
    ASSERT_EQ(strips.back().page, 3);
    // With two pages per row, PageColumnX(1) is the x of the right-hand column.
    ChangeNumPagesPerRow(2);
    // A view of the right-hand page of the first row, its upper half only.
    const float x = PageColumnX(1);
    // The view is 150 wide starting at that column and reaches from 0 down to −100.
    FillLayoutMusicBuffers({ x, x + 150, 0, -100, -100, 1000, 1000 });
    ASSERT_EQ(codes.sheets.size(), 1u);
    // Only the one sheet in view is added; its x lies left of the column by horz_margin ×
    // strip_width / 200.
    EXPECT_FLOAT_EQ(codes.sheets[0].x, x - doc_settings.horz_margin * doc_settings.strip_width / 200);
    for (const auto& l : codes.horizontal_lines)
        EXPECT_GE(l.x0, x);
    for (const auto& q : codes.black_quads)
        EXPECT_GE(std::max(q.y0, q.y1), -110.0f) << "no strip far below the view";
}

TEST_F(LayoutPane, HitTestingSplitsTheGapBetweenStrips)
{
    bars.assign(3, MakeEmptyBar(4));
    bars[0].line_break = true;
    Layout();
    ASSERT_EQ(strips.size(), 2u);
    const Strip &a = strips[0], &b = strips[1];
    // The view spans both strips, so only the y of each probe decides between them.
    const LayoutView view { -20, 200, 20, -300, -300, 1000, 1000 };
    // y decreases downwards, so a_low is strip a's bottom edge and b_high strip b's top edge;
    // middle splits the gap between them.
    const float a_low = a.lower - a.staff_y, b_high = b.upper - b.staff_y, middle = (a_low + b_high) / 2;
    LayoutBox box;
    // A point 0.2 below a's bottom edge still lies in a's half of the gap and finds bar 0; the
    // band's box ends one unit below the middle.
    EXPECT_EQ(FindLayoutBar(view, 5, a_low - 0.2f, &box), 0);
    EXPECT_FLOAT_EQ(box.bottom, middle - 1);
    // A point 0.2 below the middle is in b's half and finds bar 1, the first bar of strip b.
    EXPECT_EQ(FindLayoutBar(view, 5, middle - 0.2f, nullptr), 1);
    // One unit right of bar 2's start inside strip b finds bar 2.
    EXPECT_EQ(FindLayoutBar(view, LayoutBarStart(b, 2) + 1, b_high - 1, nullptr), 2);
    EXPECT_EQ(FindLayoutBar(view, b.width + 5, b_high - 1, nullptr), -1) << "right of the strip";

    // A text block between the strips: each band ends at its own edge.
    Annotation text;
    // A one-line blocker annotation placed at the middle of the gap.
    text.x = 10, text.y = middle, text.flags = Annotation::Blocker;
    text.height_in_pnts = 0.5f;
    text.lines.push_back({ 'x', '\0' });
    annotations = { text };
    // The strips are recomputed around the annotation and taken again as a2 and b2, since the
    // earlier references may no longer refer to the new strips.
    ComputeLayoutStrips();
    const Strip &a2 = strips[0], &b2 = strips[1];
    // With the blocker in the gap, a's band ends at a's own bottom edge, and the box's bottom lies
    // one unit below that edge.
    EXPECT_EQ(FindLayoutBar(view, 5, a2.lower - a2.staff_y + 0.1f, &box), 0);
    EXPECT_FLOAT_EQ(box.bottom, a2.lower - a2.staff_y - 1);
    // Points just below a's bottom edge or just above b's top edge now lie in no band and give −1.
    EXPECT_EQ(FindLayoutBar(view, 5, a2.lower - a2.staff_y - 0.2f, nullptr), -1);
    EXPECT_EQ(FindLayoutBar(view, 5, b2.upper - b2.staff_y + 0.2f, nullptr), -1);
}
