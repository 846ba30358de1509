// The notation key applied to the engraver: written tracks, hi-hat marks, the ordered tracks and the
// track a click on a shared staff position edits.
#include "engrave/notation_key.h"
#include "engrave/codes.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class NotationKey : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultPrefs(); } // the default key, applied
    static void Set(int row, int column, bool on = true)
    {
        doc_settings.notation_key_grid[row * kNotationKeyColumns + column] = on;
    }
};

} // namespace

TEST_F(NotationKey, DefaultKeyWritesTheUsualKit)
{
    struct Case {
        Codes::TrackType track;
        float line;
        int glyph;
    };
    const Case written[] = {
        { Codes::Kick, 1.0f, Codes::kNote },
        { Codes::Snare, 3.0f, Codes::kNote },
        { Codes::CrossStick, 3.0f, Codes::kNoteX },
        { Codes::HighTom, 4.0f, Codes::kNote },
        { Codes::MidTom, 3.5f, Codes::kNote },
        { Codes::FloorTom, 2.0f, Codes::kNote },
        { Codes::Hihat, 5.0f, Codes::kNoteX },
        { Codes::HihatPedal, 0.0f, Codes::kNoteX },
        { Codes::Crash, 5.0f, Codes::kNoteXC },
        { Codes::Ride, 4.0f, Codes::kNoteX },
        { Codes::RideBell, 4.0f, Codes::kNoteXC },
    };
    int count = 0;
    for (const Case& c : written) {
        EXPECT_FLOAT_EQ(codes.tracks[c.track].line, c.line) << codes.tracks[c.track].name;
        EXPECT_EQ(codes.tracks[c.track].glyph, c.glyph) << codes.tracks[c.track].name;
    }
    for (int t = 0; t < Codes::kNumTracks; t++)
        count += codes.IsTrackWritten(t);
    EXPECT_EQ(count, 11);
    EXPECT_FLOAT_EQ(codes.tracks[Codes::China].line, -1);
    EXPECT_STREQ(codes.tracks[Codes::CrossStick].name, "Cross stick");
    EXPECT_STREQ(codes.tracks[Codes::VeryHighTom].name, "Very high tom");
    EXPECT_STREQ(codes.tracks[Codes::HihatSplash].name, "Hi-hat splash");
    EXPECT_STREQ(codes.tracks[Codes::Kick2].name, "Kick 2");
    EXPECT_TRUE(codes.open_hihat_mark);
    EXPECT_EQ(codes.open_hihat_glyph, Codes::kNoteX);
    EXPECT_TRUE(codes.half_open_hihat_mark);
    EXPECT_EQ(codes.half_open_hihat_glyph, Codes::kNoteX);
}

TEST_F(NotationKey, ClicksOnSharedPositionsEditTheTrackThatComesFirst)
{
    EXPECT_EQ(track_remap[Codes::CrossStick], Codes::Snare);
    EXPECT_EQ(track_remap[Codes::Snare], Codes::Snare);
    EXPECT_EQ(track_remap[Codes::Ride], Codes::HighTom);
    EXPECT_EQ(track_remap[Codes::RideBell], Codes::HighTom);
    EXPECT_EQ(track_remap[Codes::Crash], Codes::Hihat);
    EXPECT_EQ(track_remap[Codes::Hihat], Codes::Hihat);
    EXPECT_EQ(track_remap[Codes::China], Codes::China) << "unwritten tracks keep themselves";
}

TEST_F(NotationKey, OrderedTracksSortByLineWithRanks)
{
    for (int k = 1; k < Codes::kNumTracks; k++)
        EXPECT_LE(codes.ordered_tracks[k - 1].line, codes.ordered_tracks[k].line);
    EXPECT_FLOAT_EQ(codes.ordered_tracks[0].line, -1) << "unwritten tracks first";
    // Rank is the sorted position: entry rank(t) holds track t.
    for (int t = 0; t < Codes::kNumTracks; t++)
        EXPECT_EQ(codes.ordered_tracks[codes.ordered_tracks[t].rank].track, t);
    EXPECT_EQ(codes.ordered_tracks[Codes::kNumTracks - 1].line, 5.0f);
}

TEST_F(NotationKey, IncompleteRowsAndHihatMarks)
{
    Set(1, 7); // Kick 2: a line but no head
    Set(19, 14); // Splash: a head but no line
    Set(12, 11); // Open Hi-hat: a filled head ticked too, but the mark column wins
    Set(11, 21, false); // Half Open HH: no mark, a hollow head instead
    Set(11, 12);
    Set(22, 5); // China on the middle line with a diamond
    Set(22, 18);
    Set(23, 5); // Cowbell the same: both drawn alike
    Set(23, 18);
    UpdateTracksFromNotationKey(false);
    EXPECT_FALSE(codes.IsTrackWritten(Codes::Kick2));
    EXPECT_FALSE(codes.IsTrackWritten(Codes::Splash));
    EXPECT_FLOAT_EQ(codes.tracks[Codes::Kick2].line, -1);
    EXPECT_FALSE(codes.open_hihat_mark) << "the first set head column counts: 11 comes before 20";
    EXPECT_EQ(codes.open_hihat_glyph, Codes::kNote);
    EXPECT_FALSE(codes.half_open_hihat_mark);
    EXPECT_EQ(codes.half_open_hihat_glyph, Codes::kNoteH);
    EXPECT_FLOAT_EQ(codes.tracks[Codes::China].line, 2.5f);
    EXPECT_EQ(codes.tracks[Codes::China].glyph, codes.tracks[Codes::Cowbell].glyph);
    EXPECT_EQ(track_remap[Codes::Cowbell], Codes::China) << "China's priority 18 beats Cowbell's 21";

    Set(12, 11, false);
    UpdateTracksFromNotationKey(false);
    EXPECT_TRUE(codes.open_hihat_mark);
    EXPECT_EQ(codes.open_hihat_glyph, Codes::kNoteX);
}
