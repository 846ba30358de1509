// Page layout: page geometry, bars per strip with the squeeze rule, justification, vertical extents with
// sticking rows, text blockers, page breaks (also for a strip taller than a page) and the page grid.
#include "engrave/annotations.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PageLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        bars.clear();
        annotations.clear();
        num_pages_per_row = 1;
    }
    void TearDown() override { num_pages_per_row = 1; }

    // Bars of one quarter each whose natural widths are the given ones (the cell widths are set directly;
    // the minimum width is half the content).
    void BarsOfNaturalWidths(const std::vector<float>& widths)
    {
        bars.assign(widths.size(), MakeEmptyBar(1));
        ComputeAllCodeExtents();
        for (size_t i = 0; i < widths.size(); i++) {
            const int b = static_cast<int>(i);
            const float content = widths[i] - ComputeLeadingSpace(b) - ComputeTrailingSpace(b);
            bars[i].notes[0].width = content;
            bars[i].notes[0].min_width = content / 2;
        }
    }
    // Many empty 4/4 bars, each ending its strip: one strip per bar.
    void StripPerBar(int count)
    {
        bars.assign(static_cast<size_t>(count), MakeEmptyBar(4));
        for (Bar& bar : bars)
            bar.line_break = true;
        ComputeAllCodeExtents();
    }
    static Annotation Block(float x, float y, uint8_t flags)
    {
        Annotation a;
        a.x = x, a.y = y, a.height_in_pnts = 3, a.flags = flags;
        a.lines.push_back({ 'H', 'e', 'a', 'd', '\0' });
        return a;
    }
};

} // namespace

TEST_F(PageLayout, GeometryFollowsTheStaffWidthAndMargins)
{
    EXPECT_FLOAT_EQ(page_width, 172.5f);
    EXPECT_NEAR(page_height, 243.96428, 1e-3);
    EXPECT_NEAR(staves_height, 206.46428, 1e-3);
    num_pages_per_row = 3;
    EXPECT_FLOAT_EQ(PageColumnX(4), page_width * (1 + 1.0f / 110));
    EXPECT_FLOAT_EQ(PageRowY(4), page_height + page_width * 4 / 110);
    // Annotations find their page from the paper around the staff area.
    EXPECT_EQ(PageOfPoint(-10, 15, 3), 0) << "in the left margin, in the top margin";
    EXPECT_EQ(PageOfPoint(PageColumnX(2) + 5, -PageRowY(3) - 5, 3), 5);
    EXPECT_EQ(PageOfPoint(3 * PageColumnX(1), -5, 3), -1) << "right of the last column";
    EXPECT_EQ(PageOfPoint(5, 20, 3), -1) << "above the first row's paper";
}

TEST_F(PageLayout, BarsPerStripSqueezeAndJustification)
{
    struct Case {
        const char* what;
        std::vector<float> widths;
        std::vector<int> first_bars;
        std::vector<float> stretch; // per strip; 1 = natural width
        float last_width; // the last strip's natural width
    };
    const float w = 150;
    const Case cases[] = {
        { "a bar wider than the staff fills a strip alone, compressed", { 40, 180, 40 }, { 0, 1, 2 },
            { (w - 9.5f) / (40 - 9.5f), (w - 2.8f) / (180 - 2.8f), 1 }, 40 },
        { "the next bar fits at 80 % of its natural width: squeezed in", { 100, 62.4f, 30, 30 }, { 0, 2 },
            { (w - 12.3f) / (162.4f - 12.3f), 1 }, 60 },
        { "at 79 % it starts the next strip", { 100, 63.3f, 30, 30 }, { 0, 1 }, { (w - 9.5f) / (100 - 9.5f), 1 },
            123.3f },
        { "bars that fit at natural width share a strip; the last strip stays natural", { 50, 50, 49, 30 }, { 0, 3 },
            { (w - 15.1f) / (149 - 15.1f), 1 }, 30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarsOfNaturalWidths(c.widths);
        EXPECT_EQ(ComputeLayoutStrips(), static_cast<int>(c.widths.size()));
        ASSERT_EQ(strips.size(), c.first_bars.size());
        for (size_t i = 0; i < strips.size(); i++) {
            EXPECT_EQ(strips[i].first_bar, c.first_bars[i]);
            EXPECT_NEAR(strips[i].stretch, c.stretch[i], 1e-4);
            EXPECT_EQ(strips[i].last_bar, i + 1 < strips.size() ? c.first_bars[i + 1] - 1 : bars.size() - 1);
        }
        EXPECT_FLOAT_EQ(strips.back().width, c.last_width) << "the last strip keeps its natural width";
        EXPECT_FLOAT_EQ(strips.front().width, w);
    }

    // A squeezed last strip is justified; a line break keeps a strip natural.
    BarsOfNaturalWidths({ 100, 62.4f });
    ComputeLayoutStrips();
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_FLOAT_EQ(strips[0].width, w);
    BarsOfNaturalWidths({ 40, 40, 40 });
    bars[0].line_break = true;
    ComputeLayoutStrips();
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].width, 40);
    EXPECT_FLOAT_EQ(strips[0].stretch, 1);
}

TEST_F(PageLayout, VerticalPlacementSpacingAndStickingRows)
{
    StripPerBar(3);
    // Three written tracks with sticking at one position of the middle bar.
    for (int t : { Codes::Snare, Codes::HighTom, Codes::Hihat }) {
        bars[1].notes[2].note_flags[t][6] = NOTE_PRESENT | NOTE_RIGHT;
        bars[1].notes[2].note_volumes[t][6] = 190;
    }
    bars[1].notes[1].note_flags[Codes::Snare][0] = NOTE_PRESENT | NOTE_LEFT;
    bars[1].notes[1].note_volumes[Codes::Snare][0] = 190;
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ASSERT_EQ(strips.size(), 3u);
    const Strip &a = strips[0], &b = strips[1];
    EXPECT_FLOAT_EQ(a.upper, 4) << "an empty bar reaches no higher than the staff";
    EXPECT_FLOAT_EQ(a.staff_y, a.upper);
    EXPECT_FLOAT_EQ(a.lower, a.lower_without_sticking);
    EXPECT_NEAR(b.lower, b.lower_without_sticking - 4.5f, 1e-5) << "three sticking rows, 1.5 each";
    // The gap to the next strip: the ideal spacing from the top line, unless the lower extent needs more.
    EXPECT_FLOAT_EQ(b.staff_y,
        a.staff_y + std::max(doc_settings.ideal_staff_spacing, doc_settings.min_staff_spacing - a.lower) + b.upper);
    EXPECT_FLOAT_EQ(strips[2].staff_y,
        b.staff_y + std::max(doc_settings.ideal_staff_spacing, doc_settings.min_staff_spacing - b.lower) + 4);
}

TEST_F(PageLayout, PageBreaksAndBlockers)
{
    StripPerBar(40);
    ComputeLayoutStrips();
    // Strips of 17.5 units: 12 fit on the 206.46 units of a page (the 12th ends at 11 × 17.5 + 9.1).
    ASSERT_GT(strips.size(), 12u);
    EXPECT_EQ(strips[11].page, 0);
    EXPECT_EQ(strips[12].page, 1);
    EXPECT_FLOAT_EQ(strips[12].staff_y, PageRowY(1) + 4) << "the first strip of a page starts at its top";

    // A blocker at the top of page 0 pushes the first strip below it; one that is not flagged does not.
    annotations = { Block(10, -1, Annotation::Blocker) };
    ComputeLayoutStrips();
    const float bottom = blockers[0].bottom;
    EXPECT_FLOAT_EQ(blockers[0].bottom, -1 + codes.GetTextDescent(3));
    EXPECT_FLOAT_EQ(blockers[0].top, -1 + codes.GetTextAscent(3));
    EXPECT_FLOAT_EQ(strips[0].staff_y, -bottom + 4);
    annotations[0].flags = 0;
    ComputeLayoutStrips();
    EXPECT_EQ(blockers[0].page, -1);
    EXPECT_FLOAT_EQ(strips[0].staff_y, 4);

    // A footer in page 0's bottom margin is never reached by a strip; a header on page 1 still counts.
    annotations
        = { Block(10, -(staves_height + 17), Annotation::Blocker), Block(10, -PageRowY(1) - 1, Annotation::Blocker) };
    ComputeLayoutStrips();
    ASSERT_EQ(blockers[0].page, 0);
    ASSERT_EQ(blockers[1].page, 1);
    EXPECT_EQ(strips[12].page, 1);
    EXPECT_FLOAT_EQ(strips[12].staff_y, -blockers[1].bottom + 4);
}

TEST_F(PageLayout, AStripTallerThanAPageGoesAloneToTheTopOfTheNext)
{
    StripPerBar(4);
    ComputeAllCodeExtents();
    bars[1].notes[0].bottom_y = -(staves_height + 50); // taller than any page
    ComputeLayoutStrips();
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_EQ(strips[0].page, 0);
    EXPECT_EQ(strips[1].page, 1);
    EXPECT_FLOAT_EQ(strips[1].staff_y, PageRowY(1) + 4);
    EXPECT_EQ(strips[2].page, 2) << "nothing fits beside it";
    EXPECT_EQ(strips[3].page, 2);
}

TEST_F(PageLayout, PagesPerRowAreLimitedAndAnnotationsMoveWithTheirPages)
{
    StripPerBar(20); // two pages
    UpdateAllSongInfoAnnotations();
    annotations.push_back(Block(20, -PageRowY(1) - 10, 0)); // on page 1, not a blocker
    ComputeLayoutStrips();
    ASSERT_EQ(strips.back().page, 1);
    const Annotation first = annotations[0], on_second = annotations.back();

    EXPECT_TRUE(ChangeNumPagesPerRow(5));
    EXPECT_EQ(num_pages_per_row, 2) << "no more columns than pages";
    EXPECT_FLOAT_EQ(annotations[0].x, first.x);
    EXPECT_FLOAT_EQ(annotations[0].y, first.y);
    EXPECT_NEAR(annotations.back().x, on_second.x + PageColumnPitch(), 1e-3);
    EXPECT_NEAR(annotations.back().y, on_second.y + PageRowPitch(), 1e-3);
    EXPECT_EQ(PageOfPoint(annotations.back().x, annotations.back().y, 2), 1);
    const auto first_on_second = std::find_if(strips.begin(), strips.end(), [](const Strip& s) { return s.page == 1; });
    ASSERT_NE(first_on_second, strips.end());
    EXPECT_FLOAT_EQ(first_on_second->staff_y, 4) << "page 1 now stands beside page 0";
    EXPECT_FALSE(ChangeNumPagesPerRow(2));
    EXPECT_TRUE(ChangeNumPagesPerRow(0));
    EXPECT_EQ(num_pages_per_row, 1);
    EXPECT_NEAR(annotations.back().x, on_second.x, 1e-3);
    EXPECT_NEAR(annotations.back().y, on_second.y, 1e-3);
}

TEST_F(PageLayout, ScrollLineIsTheFirstStripBelowTheViewTopInTheMostVisibleColumn)
{
    StripPerBar(30);
    ComputeLayoutStrips();
    ChangeNumPagesPerRow(3);
    // A view over the middle column from just above the first strip.
    const float x = PageColumnX(1);
    LayoutView view { x - 10, x + 160, -strips[0].staff_y + 7, -200, -200, 1000, 1000 };
    const int i = GetLayoutScrollLineIndex(view);
    ASSERT_GE(i, 0);
    EXPECT_EQ(strips[i].page, 1);
    EXPECT_EQ(i, 12) << "the first strip of page 1";
    view.top = -strips[13].staff_y + 6.5f;
    EXPECT_EQ(GetLayoutScrollLineIndex(view), 13);
    view.top = -1e6f;
    EXPECT_EQ(GetLayoutScrollLineIndex(view), static_cast<int>(strips.size()) - 1);
}
