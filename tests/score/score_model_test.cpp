// The score model: tempo, bars and cells, note bits, volume and openness classes, default settings.
#include "score/score.h"
#include "engrave/codes.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Tempo, SecondsPerQuarterNoteFromTheTempoText)
{
    struct Case {
        const char* text;
        float secs;
    };
    // Seconds per quarter are 60 divided by the bpm, with the bpm clamped to 10 to 1000: 60 / 10 =
    // 6 and 60 / 1000 = 0.06.
    const Case cases[] = {
        { "120", 0.5f },
        { "abc", 6.0f }, // not a number reads as 0, clamped to 10 bpm
        { "", 6.0f },
        { "2000", 0.06f }, // clamped to 1000 bpm
        { "5", 6.0f },
        { "-120", 6.0f },
        { "  90 bpm", 60.0f / 90 }, // leading blanks and trailing text, as the C library reads numbers
        { "+60", 1.0f },
        { "99.5", 60.0f / 99.5f }, // a fraction, whatever the locale
        { "1e3", 0.06f },
        { "1e999", 0.06f }, // out of range reads as huge, clamped
        { "nan", 6.0f },
        { "inf", 0.06f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SecsPerNoteFromTempo(c.text), c.secs) << '"' << c.text << '"';
}

TEST(Bars, QuarterNoteCountStaysBetweenOneAnd99AndWidthFollows)
{
    Bar bar = MakeEmptyBar(98);
    // 17 units per quarter: 98 * 17 = 1666. One more quarter reaches 99, and a further one is
    // refused.
    EXPECT_FLOAT_EQ(bar.width, 17.0f * 98);
    EXPECT_TRUE(AddQuarterNote(bar));
    EXPECT_EQ(bar.notes.size(), 99u);
    EXPECT_FALSE(AddQuarterNote(bar));
    EXPECT_EQ(bar.notes.size(), 99u);

    Bar narrow = MakeEmptyBar(2);
    narrow.width = 50; // a resized bar scales proportionally
    EXPECT_TRUE(RemoveQuarterNote(narrow));
    // The width scales with the count: going from 2 quarters to 1 turns 50 into 50 * 1 / 2 = 25. A
    // one-quarter bar refuses to shrink further.
    EXPECT_FLOAT_EQ(narrow.width, 25);
    EXPECT_FALSE(RemoveQuarterNote(narrow));
    EXPECT_EQ(narrow.notes.size(), 1u);
}

TEST(Bars, DefaultWidthsByKind)
{
    // 4 * 17 = 68 and 3 * 17 = 51. The repeat-sign bars below get 34 and 68 whatever their quarter
    // count.
    EXPECT_FLOAT_EQ(MakeEmptyBar(4).width, 68);
    EXPECT_FLOAT_EQ(MakeEmptyBar(3).width, 51);
    const Bar one_bar_repeat = MakeEmptyBar(3, 1); // after a three-beat bar
    EXPECT_EQ(QuarterCount(one_bar_repeat), 3);
    EXPECT_TRUE(one_bar_repeat.notes.empty()) << "a repeat sign holds no cells of its own";
    EXPECT_FLOAT_EQ(one_bar_repeat.width, 34);
    EXPECT_FLOAT_EQ(MakeEmptyBar(8, 2).width, 68);
}

TEST(Notes, RemovingClearsOpennessOnlyOnTheHihatTrack)
{
    // Zero-initialized, so only the fields set below hold anything.
    Cells::BaseQuarterNote cell {};
    cell.hihat_openness[3] = 255;
    cell.note_flags[Cells::Snare][3] = NOTE_PRESENT | NOTE_FLAM;
    cell.note_volumes[Cells::Snare][3] = 190;
    RemoveNote(cell, Cells::Snare, 3);
    EXPECT_EQ(cell.note_flags[Cells::Snare][3], 0);
    EXPECT_EQ(cell.note_volumes[Cells::Snare][3], 0);
    // Removing a snare note leaves the hi-hat openness of that position alone.
    EXPECT_EQ(cell.hihat_openness[3], 255);

    cell.note_flags[Cells::Hihat][3] = NOTE_PRESENT;
    cell.note_volumes[Cells::Hihat][3] = 230;
    RemoveNote(cell, Cells::Hihat, 3);
    EXPECT_EQ(cell.note_flags[Cells::Hihat][3], 0);
    EXPECT_EQ(cell.note_volumes[Cells::Hihat][3], 0);
    EXPECT_EQ(cell.hihat_openness[3], 0);
}

TEST(Notes, GraceNotesAndStickingReplaceTheirCounterpart)
{
    Cells::BaseQuarterNote cell {};
    uint8_t& f = cell.note_flags[Cells::Snare][0];
    f = NOTE_PRESENT | NOTE_DRAG | NOTE_RIGHT;
    ToggleGraceNote(cell, Cells::Snare, 0, NOTE_FLAM);
    // A flam replaces a drag already there, and a second toggle removes the flam. Sticking flags
    // pass through untouched.
    EXPECT_EQ(f, NOTE_PRESENT | NOTE_FLAM | NOTE_RIGHT);
    ToggleGraceNote(cell, Cells::Snare, 0, NOTE_FLAM);
    EXPECT_EQ(f, NOTE_PRESENT | NOTE_RIGHT);
    EXPECT_TRUE(ToggleSticking(cell, Cells::Snare, 0, NOTE_LEFT));
    EXPECT_EQ(f, NOTE_PRESENT | NOTE_LEFT);
    EXPECT_TRUE(ToggleSticking(cell, Cells::Snare, 0, NOTE_LEFT));
    EXPECT_EQ(f, NOTE_PRESENT);

    // On these tracks ToggleSticking returns false and leaves the flags as they were.
    for (int track : { Cells::Kick, Cells::Kick2, Cells::HihatPedal, Cells::HihatSplash }) {
        cell.note_flags[track][0] = NOTE_PRESENT;
        EXPECT_FALSE(ToggleSticking(cell, track, 0, NOTE_RIGHT)) << track_names[track];
        EXPECT_EQ(cell.note_flags[track][0], NOTE_PRESENT);
    }
}

TEST(Notes, VolumeAndOpennessThresholds)
{
    // Accent starts at 204 and ghost ends at 50. NextVolume cycles normal to accent to ghost to
    // normal.
    EXPECT_EQ(ClassifyVolume(203), VolumeClass::Normal);
    EXPECT_EQ(ClassifyVolume(204), VolumeClass::Accent);
    EXPECT_EQ(ClassifyVolume(51), VolumeClass::Normal);
    EXPECT_EQ(ClassifyVolume(50), VolumeClass::Ghost);
    EXPECT_EQ(NextVolume(190), kAccentVolume);
    EXPECT_EQ(NextVolume(230), kGhostVolume);
    EXPECT_EQ(NextVolume(25), kNormalVolume);
    EXPECT_EQ(NextVolume(0), kNormalVolume); // an imported silent note counts as a ghost

    // The openness boundaries sit at 85 (half open) and 170 (open).
    EXPECT_EQ(ClassifyOpenness(84), OpennessClass::Closed);
    EXPECT_EQ(ClassifyOpenness(85), OpennessClass::HalfOpen);
    EXPECT_EQ(ClassifyOpenness(169), OpennessClass::HalfOpen);
    EXPECT_EQ(ClassifyOpenness(170), OpennessClass::Open);
}

TEST(Positions, TablesAreInversesAndSubdivisionsUseTheirGrids)
{
    // subdiv_indices maps each of the 48 offsets in a quarter to a position index, or to a
    // negative value where there is none; subdivs maps back.
    for (int offset = 0; offset < 48; offset++) {
        const int p = subdiv_indices[offset];
        if (p >= 0) {
            EXPECT_EQ(subdivs[p], offset);
        }
    }
    for (int p = 0; p < Cells::kNumPositions; p++)
        EXPECT_EQ(subdiv_indices[subdivs[p]], p);

    int out[8];
    for (int k : { 1, 2, 3, 4, 6, 8 }) {
        // Positions are evenly spaced at 48 * i / k: k = 3 gives offsets 0, 16 and 32, while k = 5
        // yields no positions.
        ASSERT_EQ(SubdivisionPositions(k, out), k);
        for (int i = 0; i < k; i++)
            EXPECT_EQ(subdivs[out[i]], 48 * i / k) << "k " << k << " index " << i; // evenly spaced
    }
    EXPECT_EQ(SubdivisionPositions(5, out), 0);
}

TEST(Settings, DefaultsOfANewInstallation)
{
    // SetDefaultPrefs fills the global doc_settings and the globals derived from it, such as
    // secs_per_note and page_width.
    SetDefaultPrefs();
    EXPECT_STREQ(doc_settings.title, "Title");
    EXPECT_STREQ(doc_settings.subtitle, "Subtitle");
    EXPECT_STREQ(doc_settings.composer, "Composer");
    EXPECT_STREQ(doc_settings.transcriber, "");
    EXPECT_STREQ(doc_settings.tempo, "100");
    // 60 / 100 bpm, from the default tempo "100".
    EXPECT_FLOAT_EQ(secs_per_note, 0.6f);
    EXPECT_EQ(doc_settings.song_volume, 250);
    EXPECT_EQ(doc_settings.samples_volume, 700);
    EXPECT_EQ(doc_settings.click_volume, 400);
    // 150 + 2 * 15 * 150 / 200 = 150 + 22.5 = 172.5.
    EXPECT_FLOAT_EQ(page_width, 150 + 2 * 15 * 150 / 200.0f);
    EXPECT_EQ(strip_width_slider_val, 2222);

    // Rows with a line and a glyph, and the open hi-hat rows with a glyph only.
    auto set
        = [](int row, int column) { return doc_settings.notation_key_grid[row * kNotationKeyColumns + column] != 0; };
    EXPECT_TRUE(set(0, 8) && set(0, 11)); // Kick
    EXPECT_TRUE(set(10, 0) && set(10, 13)); // Closed Hi-hat
    EXPECT_TRUE(set(12, 20)); // Open Hi-hat
    int total = 0;
    for (uint8_t b : doc_settings.notation_key_grid)
        total += b != 0;
    // 11 rows with two entries and 2 with one, 24 set entries in all.
    EXPECT_EQ(total, 11 * 2 + 2); // 11 rows with both, 2 with a glyph only
    for (int column = 0; column < kNotationKeyColumns; column++)
        EXPECT_FALSE(set(1, column)) << "Kick 2 has neither";
}
