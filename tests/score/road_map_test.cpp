// The road map's playing order: repeat counts, endings, D.S. and D.C. with their codas and Fine.
#include "score/road_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bar written as in a chart: "|:" begins a repeat, ":|" or ":|xN" ends one, "1." or "1-3." names its
// endings, "S" segno, "C" coda, "TC" To Coda, "F" Fine, "DS", "DSC", "DSF", "DC", "DCC", "DCF" the jumps
// (plain, al Coda, al Fine), "%" a one-bar repeat sign; words are separated by blanks.
Bar MakeBar(const std::string& spec)
{
    Bar bar = MakeEmptyBar(4);
    size_t from = 0;
    while (from < spec.size()) {
        size_t to = spec.find(' ', from);
        if (to == std::string::npos) to = spec.size();
        const std::string w = spec.substr(from, to - from);
        from = to + 1;
        if (w == "|:") bar.begin_repeat = true;
        if (w.rfind(":|", 0) == 0) {
            bar.end_repeat = true;
            if (w.size() > 3) bar.repeat_count = std::stoi(w.substr(3));
        }
        if (!w.empty() && w.back() == '.') {
            const size_t dash = w.find('-');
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
        for (const auto& [name, jump] : jumps)
            if (w == name) bar.jump = jump;
        if (w == "%") bar = MakeEmptyBar(4, 1);
    }
    return bar;
}

std::vector<int> Order(const std::vector<std::string>& specs, std::vector<int>* first = nullptr)
{
    std::vector<Bar> song;
    for (const std::string& s : specs)
        song.push_back(MakeBar(s));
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
    Order({ "|:", "1. :|", "2.", "" }, &first); // plays 0 1 0 2 3
    EXPECT_EQ(first, (std::vector<int> { 0, 1, 3, 4 }));
    Order({ "F", "", "DCF", "never" }, &first); // plays 0 1 2 0: the last bar is never reached
    EXPECT_EQ(first, (std::vector<int> { 0, 1, 2, 4 }));
}

TEST(RoadMap, OnlyMarksBeyondTheRepeatSignsCount)
{
    EXPECT_FALSE(HasRoadMap(MakeBar("|: :|")));
    for (const char* spec : { ":|x3", "1.", "S", "C", "TC", "F", "DS", "DCF" })
        EXPECT_TRUE(HasRoadMap(MakeBar(spec))) << spec;
    Bar bar = MakeEmptyBar(4);
    bar.section = "Verse";
    EXPECT_TRUE(HasRoadMap(bar));
}
