// The dictionary query: separators, numbers of repeat and ending tokens, and the overlap rule.
#include "import/tab_parser.h"

#include <gtest/gtest.h>

namespace {

// One dictionary match in flat fields, so that whole result vectors compare with == and print
// readably in gtest failure messages.
struct Expected {
    Token token;
    uint64_t start, end;
    int number;
};

// Queries a freshly built parser's dictionary and keeps the matches in the order DictionaryQuery
// returns them; each match pairs its start column with a record holding the end column and the
// number read with it.
std::vector<Expected> Query(const std::string& line)
{
    TabParser parser;
    std::vector<Expected> out;
    for (const auto& [start, t] : DictionaryQuery(parser.dictionary, line))
        out.push_back({ t.token, start, t.end, t.number });
    return out;
}

bool operator==(const Expected& a, const Expected& b)
{
    return a.token == b.token && a.start == b.start && a.end == b.end && a.number == b.number;
}

std::ostream& operator<<(std::ostream& os, const Expected& e)
{
    return os << "{" << e.token << " " << e.start << ".." << e.end << " #" << e.number << "}";
}

} // namespace

// Sums the words over every token's list. Snare1's list starts with its long name and BassDrum1's
// ends with the short "k", so each list keeps its written order. Some tokens have no entry in one
// of the maps.
TEST(Vocabulary, DictionaryHoldsEveryKeywordInOrder)
{
    TabParser parser;
    size_t keywords = 0;
    for (const auto& [token, words] : parser.dictionary)
        keywords += words.size();
    EXPECT_EQ(keywords, 335u);
    EXPECT_EQ(parser.dictionary.count(HiHatSplash), 0u);
    EXPECT_EQ(parser.dictionary.at(Snare1).front(), "Snare Drum 1");
    EXPECT_EQ(parser.dictionary.at(BassDrum1).back(), "k");
    EXPECT_EQ(parser.drum_names.at(MidTom), "Medium Tom");
    EXPECT_EQ(parser.drum_names.count(RideBell), 0u);
}

TEST(Vocabulary, QueryFindsWordsBetweenSeparators)
{
    struct Case {
        const char* line;
        std::vector<Expected> tokens;
    };
    // End columns are exclusive, so "HH" is 0..2. Overlapping matches are all kept: "Floor Tom 1"
    // also yields Tom1 at 6..11. An ending starts at its bar line's column, and "1. intro" without
    // one yields nothing. A word followed directly by a tab or by digits is not matched.
    const Case cases[] = {
        { "HH|x-x-x-x-|", { { HiHat, 0, 2, 0 } } },
        { "Floor Tom 1|--o-|", { { FloorTom1, 0, 11, 0 }, { Tom1, 6, 11, 0 } } },
        { "Tom 2|--o-|", { { Tom1, 0, 3, 0 } } },
        { "Snare Drum 2|o|", { { Snare1, 0, 10, 0 } } },
        { "Snare|o|", { { Snare2, 0, 5, 0 } } },
        { "T2|o|", { { Tom2, 0, 2, 0 } } },
        { "SnD2|o|", { { Snare2, 0, 4, 0 } } },
        { "BD2|o|", { { BassDrum2, 0, 3, 0 } } },
        { "Cr2|x|", { { Crash2, 0, 3, 0 } } },
        { "RB|x|", { { RideBell, 0, 2, 0 } } },
        { "HHf|x|", { { HiHatFoot, 0, 3, 0 } } },
        { "Ride Bell|x|", { { Ride, 0, 4, 0 } } },
        { "Hi Hat Foot|x|", { { HiHat, 0, 6, 0 } } },
        { "HH\t|x-|", {} },
        { "      |1.   |2.   |", { { Ending, 6, 9, 1 }, { Ending, 12, 15, 2 } } },
        { "1. intro", {} },
        { "Repeat 3x", { { Repeat, 0, 9, 4 } } },
        { "Play 3", { { Repeat, 0, 5, 3 } } },
        { "Repeat twice", {} },
        { "|x 12 |", { { Repeat, 1, 5, 12 } } },
        { "|--4x--|", { { Repeat, 3, 5, 4 } } },
        { "Tempo: 120", { { Tempo, 0, 5, 0 } } },
        { "Tempo120", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Query(c.line), c.tokens) << c.line;
}

TEST(Vocabulary, NumbersAroundAPosition)
{
    // FindNumberAfter leaves pos on the first digit and sets end to the last digit's column, an
    // inclusive 3 for "12" at 2; with no digits it sets pos to kNoPosition. FindNumberJustBefore
    // moves pos back from the column after the digits to the first digit, and leaves it unchanged
    // when none precede.
    uint64_t pos = 2, end = 0;
    int number = 0;
    EXPECT_TRUE(FindNumberAfter("x 12", pos, end, number));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(end, 3u) << "a run reaching the line's end ends at its last column";
    pos = 0;
    EXPECT_FALSE(FindNumberAfter("no digits", pos, end, number));
    EXPECT_EQ(pos, kNoPosition);
    pos = 3;
    EXPECT_TRUE(FindNumberJustBefore("|12.", pos, number));
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(number, 12);
    pos = 1;
    EXPECT_FALSE(FindNumberJustBefore("|.", pos, number));
    EXPECT_EQ(pos, 1u);
    pos = 40;
    EXPECT_TRUE(FindNumberJustBefore("9999999999999999999999999999999999999999x", pos, number));
    EXPECT_EQ(number, INT32_MAX) << "an endless number saturates";
}
