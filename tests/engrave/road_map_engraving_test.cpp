// The road map on the pages and in the editor: each mark where a chart puts it, an ending's bracket
// continued across a line break, room above the staff only where a mark is, and multi-bar rests. The
// golden dumps prove only that the records did not change; the checks beside them prove what they hold.
// To write the dumps again after a deliberate change: LUDRA_UPDATE_GOLDEN=1, then read the diff.
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"
#include "tests/common/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Groove(Bar& bar)
{
    for (Codes::QuarterNote& cell : bar.notes) {
        cell.note_flags[Codes::Hihat][0] = NOTE_PRESENT;
        cell.note_volumes[Codes::Hihat][0] = 190;
    }
}

// A song with every mark: |: Intro :|x4, segno at A, endings 1. (across a line break) and 2., To Coda,
// D.S. al Coda, Fine-less coda.
void RoadMapSong()
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    annotations.clear();
    num_pages_per_row = 1;
    bars.assign(12, MakeEmptyBar(4));
    for (Bar& bar : bars)
        Groove(bar);
    bars[0].section = "Intro";
    bars[0].begin_repeat = true;
    bars[1].end_repeat = true;
    bars[1].repeat_count = 4;
    bars[2].section = "A";
    bars[2].marks = kSegno;
    bars[2].begin_repeat = true;
    bars[4].endings = bars[5].endings = 1;
    bars[4].line_break = true;
    bars[5].end_repeat = true;
    bars[6].endings = bars[7].endings = 2;
    bars[7].marks = kToCoda;
    bars[9].jump = Jump::DalSegnoAlCoda;
    bars[9].line_break = true;
    bars[10].marks = kCoda;
    bars[11].marks = kFine; // drawn even though no "al Fine" reaches it
}

std::vector<std::string> Texts()
{
    std::vector<std::string> t;
    for (const auto& r : codes.texts)
        t.push_back(r.text);
    return t;
}

int CountText(const std::string& text)
{
    const std::vector<std::string> t = Texts();
    return static_cast<int>(std::count(t.begin(), t.end(), text));
}

int CountGlyph(int glyph)
{
    return static_cast<int>(std::count_if(codes.shapes.begin(), codes.shapes.end(),
        [&](const Codes::Shape& s) { return static_cast<int>(s.flags & Codes::kGlyphMask) == glyph; }));
}

std::string Read(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void ExpectGolden(const std::string& dump, const char* name)
{
    const std::string path = std::string(LUDRA_SOURCE_DIR) + "/tests/engrave/golden/" + name + ".txt";
    if (std::getenv("LUDRA_UPDATE_GOLDEN")) std::ofstream(path) << dump;
    EXPECT_EQ(dump, Read(path)) << name << ": compare with " << path;
}

} // namespace

TEST(RoadMapEngraving, PagesAndEditorShowEveryMark)
{
    RoadMapSong();
    LayOutPages();
    ASSERT_EQ(strips.size(), 3u);
    ASSERT_EQ(strips[0].last_bar, 4) << "the first ending runs over the line break";
    FillAllPages();
    for (const char* text : { "Intro", "A", "\u00d74", "To Coda", "D.S. al Coda", "Fine", "1.", "2." })
        EXPECT_EQ(CountText(text), 1) << text;
    EXPECT_EQ(CountGlyph(Codes::kSegnoSign), 1);
    EXPECT_EQ(CountGlyph(Codes::kCodaSign), 2) << "at the coda and after To Coda";

    // The first ending's bracket: one piece per staff line, the hook and passes only where it begins, the
    // closing hook at its end repeat; the second ending stays open.
    const float line_y0 = -(strips[0].staff_y - strips[0].marks_base - 2.0f);
    const float line_y1 = -(strips[1].staff_y - strips[1].marks_base - 2.0f);
    int pieces0 = 0, pieces1 = 0;
    for (const auto& q : codes.black_quads) {
        const float mid = (q.y0 + q.y1) / 2, height = std::abs(q.y0 - q.y1);
        if (height > 0.11f && height < 0.13f && std::abs(mid - line_y0) < 1e-3f) pieces0++;
        if (height > 0.11f && height < 0.13f && std::abs(mid - line_y1) < 1e-3f) pieces1++;
    }
    EXPECT_EQ(pieces0, 1) << "the first ending's first piece";
    EXPECT_EQ(pieces1, 2) << "its second piece and the second ending";

    ExpectGolden(DumpPages(), "road-map-pages");
    ExpectGolden(DumpEditor(), "road-map-editor");
}

TEST(RoadMapEngraving, RoomAboveTheStaffOnlyWhereAMarkIs)
{
    RoadMapSong();
    for (Bar& bar : bars)
        bar.section.clear(), bar.marks = 0, bar.jump = Jump::None, bar.endings = 0, bar.repeat_count = 2;
    LayOutPages();
    const std::vector<Strip> plain = strips;
    for (const Strip& s : plain)
        EXPECT_EQ(s.marks_base, 0);

    bars[10].section = "Coda"; // on the last line only
    LayOutPages();
    ASSERT_EQ(strips.size(), plain.size());
    for (size_t i = 0; i + 1 < strips.size(); i++) {
        EXPECT_EQ(strips[i].upper, plain[i].upper) << "strip " << i;
        EXPECT_EQ(strips[i].staff_y, plain[i].staff_y) << "strip " << i;
    }
    const Strip& last = strips.back();
    EXPECT_GE(last.marks_base, plain.back().upper) << "above the notes";
    EXPECT_GT(last.upper, plain.back().upper);
    EXPECT_GT(last.staff_y, plain.back().staff_y) << "the line moves down to make room";

    bars[1].repeat_count = 3; // a count without an end repeat is not drawn
    bars[1].end_repeat = false;
    bars[10].section.clear();
    LayOutPages();
    for (const Strip& s : strips)
        EXPECT_EQ(s.marks_base, 0);
}

TEST(RoadMapEngraving, MultiBarRestRuns)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    struct Case {
        const char* what;
        void (*change)(std::vector<Bar>& song); // on eight empty 4/4 bars, bar 0 holding notes
        std::vector<int> runs;
    };
    const Case cases[] = {
        { "one run", [](std::vector<Bar>&) {}, { 0, 7, -1, -1, -1, -1, -1, -1 } },
        { "a line break ends a run", [](std::vector<Bar>& s) { s[3].line_break = true; },
            { 0, 3, -1, -1, 4, -1, -1, -1 } },
        { "a meter change", [](std::vector<Bar>& s) { s[4] = MakeEmptyBar(3), s[5] = MakeEmptyBar(3); },
            { 0, 3, -1, -1, 2, -1, 2, -1 } },
        { "a begin repeat starts a run, an end repeat stands alone",
            [](std::vector<Bar>& s) { s[3].begin_repeat = true, s[5].end_repeat = true; },
            { 0, 2, -1, 2, -1, 0, 2, -1 } },
        { "an ending, a jump, Fine and To Coda stand alone",
            [](std::vector<Bar>& s) { s[2].endings = 1, s[4].jump = Jump::DaCapo, s[6].marks = kFine; },
            { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a section mark, segno or coda starts a run",
            [](std::vector<Bar>& s) { s[3].section = "B", s[6].marks = kCoda; }, { 0, 2, -1, 3, -1, -1, 2, -1 } },
        { "a simile bar is no rest", [](std::vector<Bar>& s) { s[3] = MakeEmptyBar(4, 1); },
            { 0, 2, -1, 0, 4, -1, -1, -1 } },
        { "a note ends it", [](std::vector<Bar>& s) { Groove(s[5]); }, { 0, 4, -1, -1, -1, 0, 2, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bar> song(8, MakeEmptyBar(4));
        Groove(song[0]);
        c.change(song);
        EXPECT_EQ(MultiRestRuns(song), c.runs);
    }
}

TEST(RoadMapEngraving, MultiBarRestsOnThePagesOnly)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    annotations.clear();
    num_pages_per_row = 1;
    bars.assign(10, MakeEmptyBar(4));
    Groove(bars[0]);
    Groove(bars[9]);
    bars[9].line_break = true;
    LayOutPages();
    const size_t separate = strips.size();
    FillAllPages();
    const int whole_rests_off = static_cast<int>(codes.black_quads.size());

    multi_bar_rests = true;
    LayOutPages();
    FillAllPages();
    EXPECT_LE(strips.size(), separate);
    ASSERT_EQ(MultiRestRun(1), 8);
    // The count in time-signature digits over the H-bar, the bars it covers without width.
    EXPECT_EQ(CountGlyph(Codes::kTimeSig0 + 8), 1);
    for (int b = 2; b <= 8; b++)
        EXPECT_EQ(LayoutBarWidth(strips[static_cast<size_t>(StripOfBar(b))], b), 0) << b;
    EXPECT_LT(static_cast<int>(codes.black_quads.size()), whole_rests_off) << "no whole rests for the eight bars";
    // The bar after it is numbered as the tenth.
    doc_settings.number_once_per_strip = false;
    FillAllPages();
    EXPECT_EQ(CountText("10"), 1);
    EXPECT_EQ(CountText("3"), 0) << "covered bars have no number";

    const std::string editor = DumpEditor();
    multi_bar_rests = false;
    LayOutPages();
    EXPECT_EQ(editor, DumpEditor()) << "the editor keeps every bar";
}
