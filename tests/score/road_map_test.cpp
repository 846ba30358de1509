// The road map: its playing order (repeat counts, endings, D.S. and D.C. with their codas and Fine), its
// place in documents and the undo history, and the road maps that cannot be played.
#include "score/road_map.h"

#include "document_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bar written as in a chart: "|:" begins a repeat, ":|" or ":|xN" ends one, "1." or "1-3." names its
// endings, "S" segno, "C" coda, "TC" To Coda, "F" Fine, "DS", "DSC", "DSF", "DC", "DCC", "DCF" the jumps
// (plain, al Coda, al Fine), "%" a one-bar repeat sign; words are separated by blanks.
Bar MakeBar(const std::string& chart)
{
    // Every chart bar starts as an empty bar of four quarters; each word then adds to it.
    Bar bar = MakeEmptyBar(4);
    size_t from = 0;
    while (from < chart.size()) {
        size_t to = chart.find(' ', from);
        if (to == std::string::npos) to = chart.size();
        const std::string w = chart.substr(from, to - from);
        // Words are split at single blanks. An empty word, from a doubled or trailing blank,
        // matches none of the tests below.
        from = to + 1;
        if (w == "|:") bar.begin_repeat = true;
        if (w.rfind(":|", 0) == 0) {
            bar.end_repeat = true;
            // ":|x3" yields substr(3) == "3". A bare ":|" leaves repeat_count at what MakeEmptyBar
            // set.
            if (w.size() > 3) bar.repeat_count = std::stoi(w.substr(3));
        }
        if (!w.empty() && w.back() == '.') {
            const size_t dash = w.find('-');
            // stoi stops at the first non-digit. For "1-3." first = 1 and last = stoi("3.") = 3,
            // which sets bits 0 to 2 (endings == 7); "2-3." gives 6.
            const int first = std::stoi(w), last = dash == std::string::npos ? first : std::stoi(w.substr(dash + 1));
            for (int p = first; p <= last; p++)
                bar.endings |= static_cast<uint16_t>(1u << (p - 1));
        }
        if (w == "S") bar.marks |= kSegno;
        if (w == "C") bar.marks |= kCoda;
        if (w == "TC") bar.marks |= kToCoda;
        if (w == "F") bar.marks |= kFine;
        const std::pair<const char*, Jump> jumps[]
            = { { "DC", Jump::DaCapo }, { "DCC", Jump::DaCapoAlCoda }, { "DCF", Jump::DaCapoAlFine },
                  { "DS", Jump::DalSegno }, { "DSC", Jump::DalSegnoAlCoda }, { "DSF", Jump::DalSegnoAlFine } };
        // Only exact matches count, so "DS" does not also catch "DSC".
        for (const auto& [name, jump] : jumps)
            if (w == name) bar.jump = jump;
        // "%" replaces the whole bar with a one-bar repeat sign and drops what earlier words set.
        // In "% :|x3" it works only because "%" comes first.
        if (w == "%") bar = MakeEmptyBar(4, 1);
    }
    return bar;
}

std::vector<Bar> Song(const std::vector<std::string>& charts)
{
    std::vector<Bar> song;
    for (const std::string& s : charts)
        song.push_back(MakeBar(s));
    return song;
}

// Returns the bar index of each played bar in order. When first is given, it also receives the
// order's first_entry.
std::vector<int> Order(const std::vector<std::string>& charts, std::vector<int>* first = nullptr)
{
    const std::vector<Bar> song = Song(charts);
    const PlayingOrder order = MakePlayingOrder(song);
    std::vector<int> played;
    for (const PlayedBar& p : order.bars)
        played.push_back(p.bar);
    if (first) *first = order.first_entry;
    return played;
}

} // namespace

TEST(RoadMap, PlayingOrders)
{
    struct Case {
        const char* what;
        std::vector<std::string> bars;
        std::vector<int> order;
    };
    // Bars are 0-based indices in the order column, and each chart string is one bar.
    const Case cases[] = {
        { "no marks", { "", "", "" }, { 0, 1, 2 } },
        { "twice, as before", { "|:", ":|", "" }, { 0, 1, 0, 1, 2 } },
        { "three times", { "|:", ":|x3", "" }, { 0, 1, 0, 1, 0, 1, 2 } },
        { "four times from the start", { "", ":|x4" }, { 0, 1, 0, 1, 0, 1, 0, 1 } },
        { "a counted section after another", { "|:", ":|", "|:", ":|x3" }, { 0, 1, 0, 1, 2, 3, 2, 3, 2, 3 } },
        { "endings 1. and 2.", { "|:", "1. :|", "2.", "" }, { 0, 1, 0, 2, 3 } },
        { "endings 1.-3. and 4.", { "|:", "1-3. :|x4", "4." }, { 0, 1, 0, 1, 0, 1, 0, 2 } },
        { "three endings", { "|:", "1. :|x3", "2. :|x3", "3." }, { 0, 1, 0, 2, 0, 3 } },
        { "a two-bar first ending", { "|:", "1.", "1. :|", "2." }, { 0, 1, 2, 0, 3 } },
        { "D.S. al Coda", { "", "S", "TC", "DSC", "C", "" }, { 0, 1, 2, 3, 1, 2, 4, 5 } },
        { "To Coda is passed the first time", { "S", "TC", "DSC", "C" }, { 0, 1, 2, 0, 1, 3 } },
        { "D.C. al Fine", { "", "F", "DCF", "" }, { 0, 1, 2, 0, 1 } },
        { "Fine is passed the first time", { "F", "", "DCF" }, { 0, 1, 2, 0 } },
        { "D.C.", { "", "DC", "" }, { 0, 1, 0, 1, 2 } },
        { "repeats inside a D.S. section are played once", { "", "S |:", ":|", "DS", "" },
            { 0, 1, 2, 1, 2, 3, 1, 2, 3, 4 } },
        { "endings after a jump take their last pass", { "|:", "1. :|", "2.", "DC" }, { 0, 1, 0, 2, 3, 0, 2, 3 } },
        { "a jump is taken once", { "DC", "DC" }, { 0, 0, 1 } },
        { "a simile bar in a counted section", { "|:", "% :|x3" }, { 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.bars), c.order) << c.what;
}

TEST(RoadMap, EachBarIsFoundWhereItIsFirstPlayed)
{
    std::vector<int> first;
    // first_entry gives, for each bar, the position in the played order where it first sounds. For
    // 0 1 0 2 3, bar 2 first plays at position 3 and bar 3 at position 4.
    Order({ "|:", "1. :|", "2.", "" }, &first); // plays 0 1 0 2 3
    EXPECT_EQ(first, (std::vector<int> { 0, 1, 3, 4 }));
    // The order has four bars (0 1 2 0), and the bar that is never reached gets 4, the length of
    // the order.
    Order({ "F", "", "DCF", "never" }, &first); // plays 0 1 2 0: the last bar is never reached
    EXPECT_EQ(first, (std::vector<int> { 0, 1, 2, 4 }));
}

TEST(RoadMap, TheOrderStopsAtItsLimit)
{
    // Ten thousand sections of two one-bar repeat signs, each played 99 times: two million bars.
    std::vector<Bar> song(20001, MakeEmptyBar(4, 1));
    // Bar 0 is an ordinary bar; bars 1 to 20000 stay one-bar repeat signs.
    song[0] = MakeEmptyBar(4);
    // The pairs are (1,2), (3,4) up to (19999,20000), so i + 1 never passes the last index, 20000.
    for (size_t i = 1; i < song.size(); i += 2) {
        song[i].begin_repeat = true;
        song[i + 1].end_repeat = true;
        song[i + 1].repeat_count = kMaxRepeatCount;
    }
    // The order is cut at kMaxPlayedBars instead of growing to the full count of repeated bars.
    EXPECT_EQ(MakePlayingOrder(song).bars.size(), kMaxPlayedBars);
}

TEST(RoadMap, OnlyMarksBeyondTheRepeatSignsCount)
{
    // A begin and end repeat with the default count is not a road map; ":|x3" is.
    EXPECT_FALSE(HasRoadMap(MakeBar("|: :|")));
    for (const char* chart : { ":|x3", "1.", "S", "C", "TC", "F", "DS", "DCF" })
        EXPECT_TRUE(HasRoadMap(MakeBar(chart))) << chart;
    Bar bar = MakeEmptyBar(4);
    bar.section = "Verse";
    EXPECT_TRUE(HasRoadMap(bar));
}

TEST(RoadMap, RoadMapsThatCannotBePlayedAreRefusedWithTheReason)
{
    struct Case {
        std::vector<std::string> bars;
        const char* reason;
    };
    // Reasons number bars from 1: in the first case the offending bar at index 2 is reported as
    // "bar 3".
    const Case cases[] = {
        { { "|:", "1-2. :|", "2." }, "bar 3: endings that repeat passes of the ones before" },
        { { "|:", "1. :|", "3." }, "bar 2: an ending for pass 3 of a section played 2 times" },
        { { "|:", ":|", "1." }, "bar 3: endings outside a repeated section" },
        { { "|:", "1.", "", ":|" }, "bar 2: endings without an end repeat" },
        { { "|:", "1.", "2. :|" }, "bar 2: an ending that another follows needs an end repeat" },
        { { "|:", "1. :|x3", "2. :|", "3." }, "bar 3: the end repeats of these endings differ in their counts" },
        { { "|:", "1. :| ", "|: 2." }, "bar 3: a begin repeat inside the endings" },
        { { "", "DS" }, "a D.S. without a segno" },
        { { "S", "TC", "DS" }, "\"To Coda\" without a coda" },
        { { "S", "DSC", "C" }, "al Coda without \"To Coda\"" },
        { { "", "DCF" }, "al Fine without Fine" },
        { { "DC", "DC" }, "more than one D.S. or D.C." },
        { { "|:", "2. :|" }, nullptr }, // a second ending alone: the first pass goes on past it
        { { "S", "TC", "DSC", "C" }, nullptr },
    };
    for (const Case& c : cases) {
        std::string error;
        // A null reason marks a road map that must be accepted.
        EXPECT_EQ(ValidRoadMap(Song(c.bars), &error), c.reason == nullptr) << c.bars.size() << " " << error;
        if (c.reason) {
            EXPECT_EQ(error, c.reason);
        }
    }
    std::vector<Bar> song = Song({ "|:", ":|" });
    // Counts just outside the range on each side, 1 and 100, are both refused.
    for (int count : { 1, 100 }) {
        song[1].repeat_count = count;
        std::string error;
        EXPECT_FALSE(ValidRoadMap(song, &error));
        EXPECT_EQ(error, "bar 2: played " + std::to_string(count) + " times (2 to 99 are possible)");
    }
    song[0].repeat_count = 3;
    // Bar 1 gets a valid count back, so the only fault left is the count on bar 0, which has no
    // end repeat.
    song[1].repeat_count = 2;
    std::string error;
    EXPECT_FALSE(ValidRoadMap(song, &error));
    EXPECT_EQ(error, "bar 1: a repeat count without an end repeat");
    song[0].repeat_count = 2;
    song[0].section = "Verse\n";
    // The repeat count on bar 0 is made valid again, so the newline in the section name is the one
    // error left.
    EXPECT_FALSE(ValidRoadMap(song, &error)) << "a control character would make the MusicXML invalid";
    EXPECT_EQ(error, "bar 1: a section mark with a control character");
}

// A document without road-map marks is written as it always was (version 1); one with them as version 2,
// which keeps every mark; a damaged road map is refused like any damaged score; undo keeps the marks.
TEST(RoadMap, DocumentsAndTheHistoryKeepIt)
{
    // NewScore, bars, SerializeDrx and the undo calls work on the fixture's global document, not
    // on a local one.
    NewScore();
    std::vector<uint8_t> file = SerializeDrx();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DRX1");
    bars = Song({ "|: S", "1. :|x3", "2-3.", "TC", "DSC", "C" });
    bars[0].section = "Verse";
    // Records an undo step under this name; the undo checks below go back to it.
    MarkUnsavedChanges("road map");
    file = SerializeDrx();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DRX2");
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseDrx(file.data(), file.size(), doc, &error)) << error;
    ASSERT_EQ(doc.score.bars.size(), 6u);
    const Bar& first = doc.score.bars[0];
    EXPECT_EQ(first.section, "Verse");
    // The begin repeat lives in its own field, so marks holds exactly the segno.
    EXPECT_EQ(first.marks, kSegno);
    EXPECT_EQ(doc.score.bars[1].repeat_count, 3);
    // "2-3." sets the bits for passes 2 and 3, which is 6.
    EXPECT_EQ(doc.score.bars[2].endings, 6);
    EXPECT_EQ(doc.score.bars[4].jump, Jump::DalSegnoAlCoda);
    // Saving the parsed document again reproduces the file byte for byte.
    EXPECT_EQ(SerializeDrx(doc), file) << "saved again: the same bytes";

    // The coda removed by hand: "To Coda" is left without one.
    bars[5].marks = 0;
    file = SerializeDrx();
    EXPECT_FALSE(ParseDrx(file.data(), file.size(), doc, &error));
    EXPECT_EQ(error, "the score is damaged: \"To Coda\" without a coda");
    bars[5].marks = kCoda;

    bars[1].repeat_count = 4;
    MarkUnsavedChanges("play four times");
    Undo();
    // Waits for the undo data thread before the state is checked.
    WaitForSaveUndoDataThread();
    EXPECT_EQ(bars[1].repeat_count, 3);
    EXPECT_EQ(bars[0].section, "Verse");
    Redo();
    EXPECT_EQ(bars[1].repeat_count, 4);
    Undo();
    // The first Undo drops "play four times" again after the Redo; the second goes back before the
    // "road map" step.
    Undo(); // before the road map: version 1 again
    EXPECT_FALSE(HasRoadMap(bars[0]));
    Redo();
    EXPECT_EQ(bars[4].jump, Jump::DalSegnoAlCoda);
}
