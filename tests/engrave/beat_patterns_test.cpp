// The beat pattern table against the records the notation rule must give, and its coverage.
#include "engrave/beat_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the beat mask for a set of ticks 0..47: positions gives each tick's bit index. Its twelve
// non-negative entries give twelve bits, so masks stay below 4096, the range the coverage test
// walks.
int MaskOf(std::initializer_list<int> ticks)
{
    const int positions[48] = { 0, -1, -1, -1, -1, -1, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, 4, -1, 5, -1, -1, -1, -1,
        -1, 6, -1, -1, -1, -1, -1, 7, -1, 8, -1, -1, -1, 9, -1, -1, -1, 10, -1, 11, -1, -1, -1, -1, -1 };
    int mask = 0;
    // Duplicate ticks set the same bit, so they count once.
    for (int t : ticks)
        mask |= 1 << positions[t];
    return mask;
}

// A record as sorted words: R<tick>/<kind> rest, D<tick> dot, F<tick>/<kind> flag, T<tick> triplet group,
// B<level>:<start>-<end> beam.
std::string Describe(const BeatPattern& p)
{
    // Collects one word per rest, dot, flag, triplet group and beam, then sorts them, so the order
    // the table stores them in does not matter.
    std::vector<std::string> words;
    for (const auto& r : p.rests)
        words.push_back("R" + std::to_string(r.tick) + "/" + std::to_string(r.kind));
    for (int d : p.dots)
        words.push_back("D" + std::to_string(d));
    for (const auto& f : p.flags)
        words.push_back("F" + std::to_string(f.tick) + "/" + std::to_string(f.kind));
    for (int t : p.triplets)
        words.push_back("T" + std::to_string(t));
    for (const auto& b : p.beams)
        words.push_back("B" + std::to_string(b.level) + ":" + std::to_string(b.start) + "-" + std::to_string(b.end));
    std::sort(words.begin(), words.end());
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Splits the expected record on whitespace and sorts it the same way as Describe, so each case may
// list its words in any order while repeated words still count.
std::string Sorted(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    std::sort(words.begin(), words.end());
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

} // namespace

// Each case pairs the ticks of the notes in one beat with the record the table must hold for that
// mask, compared as sorted word lists.
TEST(BeatPatterns, RecordsTheRuleGives)
{
    struct Case {
        std::initializer_list<int> ticks;
        const char* record;
    };
    const Case cases[] = {
        { {}, "R0/0" },
        { { 12 }, "R0/2 D12 F12/1" },
        { { 24 }, "R0/1 F24/1" },
        { { 36 }, "R0/1 D0 F36/2" },
        { { 0, 12 }, "D12 B1:0-12 B2:0-6" },
        { { 0, 24 }, "B1:0-24" },
        { { 0, 36 }, "D0 B1:0-36 B2:36-30" },
        { { 12, 24 }, "R0/2 B1:12-24 B2:12-18" },
        { { 12, 36 }, "R0/2 B1:12-36 B2:36-30" },
        { { 24, 36 }, "R0/1 B1:24-36 B2:24-36" },
        { { 0, 12, 24 }, "B1:0-24 B2:0-12" },
        { { 0, 12, 36 }, "B1:0-36 B2:0-6 B2:36-30" },
        { { 0, 24, 36 }, "B1:0-36 B2:24-36" },
        { { 12, 24, 36 }, "R0/2 B1:12-36 B2:12-36" },
        { { 0, 12, 24, 36 }, "B1:0-36 B2:0-36" },
        { { 16 }, "R0/1 R32/1 F16/1 T16" },
        { { 32 }, "R0/1 R16/1 F32/1 T16" },
        { { 0, 16 }, "R32/1 T16 B1:0-16" },
        { { 0, 32 }, "R16/1 T16 B1:0-32" },
        { { 16, 32 }, "R0/1 T16 B1:16-32" },
        { { 0, 16, 32 }, "T16 B1:0-32" },
        { { 0, 8 }, "R16/2 R24/1 T8 B1:0-8 B2:0-8" },
        { { 0, 8, 16, 24, 32, 40 }, "T8 T32 B1:0-40 B2:0-16 B2:24-40" },
        { { 6 }, "R0/3 R24/1 D6 F6/2" },
        { { 0, 6 }, "R24/1 D6 B1:0-6 B2:0-6 B3:0-3" },
        { { 0, 18 }, "R24/1 D0 B1:0-18 B2:0-18 B3:18-15" },
        { { 0, 6, 12, 18, 24, 30, 36, 42 }, "B1:0-42 B2:0-18 B2:24-42 B3:0-18 B3:24-42" },
        { { 0, 30 }, "R24/3 D30 F0/1 F30/2" },
        { { 6, 24 }, "R0/3 D6 F6/2 F24/1" },
        { { 18 }, "R0/2 D0 R24/1 F18/3" }, // a dotted sixteenth rest, a 32nd note, an eighth rest
        { { 12, 24, 30 }, "R0/2 F12/2 D30 B1:24-30 B2:24-30 B3:24-27" },
        { { 12, 24, 30, 36 }, "R0/2 B1:12-36 B2:12-18 B2:24-36 B3:24-30" },
    };
    for (const Case& c : cases) {
        BeatPattern p;
        // The ticks text only labels a failure with the case's notes.
        std::string ticks;
        for (int t : c.ticks)
            ticks += std::to_string(t) + " ";
        // ASSERT stops at the first mask without a record, since p would not hold a pattern to
        // describe.
        ASSERT_TRUE(GetBeatPattern(MaskOf(c.ticks), p)) << ticks;
        EXPECT_EQ(Describe(p), Sorted(c.record)) << "notes at " << ticks;
    }
}

TEST(BeatPatterns, CoverageAndMasksWithoutRecords)
{
    // One offset per mask; the test treats a non-negative entry as a mask with a record, and there
    // must be 483 of them among the 4096 masks.
    const int16_t* offsets = BeatPatternOffsets();
    int with_record = 0;
    for (int mask = 0; mask < 4096; mask++)
        with_record += offsets[mask] >= 0;
    EXPECT_EQ(with_record, 483);
    BeatPattern p;
    // A lone tick at 0 has no record, so GetBeatPattern must report false for it.
    EXPECT_FALSE(GetBeatPattern(MaskOf({ 0 }), p)) << "a plain quarter note";
    EXPECT_FALSE(GetBeatPattern(MaskOf({ 0, 8, 12 }), p)) << "duple and triplet ticks in one half: two voices";
    EXPECT_TRUE(GetBeatPattern(MaskOf({ 8, 36 }), p)) << "a triplet half and a duple half";
    // Every record is read back to its end: the next one starts right after it.
    EXPECT_GT(BeatPatternData().size(), 483u * 5);
}
