// Line analysis and conversion: systems, bars and bar blocks; time counts, widths, symbols, repeats and
// endings; drum mapping and song information.
#include "editing/settings.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "import/tab_parser.h"

#include <gtest/gtest.h>

namespace {

// A parser that has run over the text (in a fresh parser per call).
struct Parsed {
    // Kept after parsing so the tests can read its working state (bar_blocks, drum_tracks,
    // annotated_lines) and not only the song it produced.
    TabParser parser;
    SongInfo info;
    // The converted bars; the cases below show it is never empty, since text with no usable drum
    // lines still gives one empty 4/4 bar.
    std::vector<::Bar> song;
    explicit Parsed(const std::string& text)
    {
        // Resets the preferences before each parse so the result does not depend on what an
        // earlier test left behind.
        SetDefaultPrefs();
        parser.ProcessText(text, info, song);
    }
    // The log line of a line: its messages after the "// " column.
    std::string Messages(size_t line) const
    {
        // at() throws std::out_of_range when the line has no log entry, so a wrong index fails the
        // test instead of reading past the end.
        const std::string& l = parser.annotated_lines.at(line);
        return l.substr(l.find("// ") + 3);
    }
    // Positions 0..11 of a track holding notes in a cell, as a string of digits in hex.
    std::string Hits(size_t bar, size_t cell, int track) const
    {
        // Builds one character per position holding a note: a hit on the downbeat and one on the
        // off-beat eighth gives "06", and sixteenths give "0369".
        std::string s;
        for (int p = 0; p < Cells::kNumPositions; p++)
            if (song.at(bar).notes.at(cell).note_flags[track][p] & NOTE_PRESENT) s += "0123456789ab"[p];
        return s;
    }
};

} // namespace

TEST(TabLines, SystemsBarsAndTheirMessages)
{
    {
        // Two systems' worth of columns on two drum lines form one block of two bars, and each bar
        // keeps one staff text per drum line.
        Parsed t("HH|x-x-x-x-|x-x-x-x-|\nSD|----o---|----o---|\n");
        ASSERT_EQ(t.parser.bar_blocks.size(), 1u);
        EXPECT_EQ(t.parser.bar_blocks[0].bars.size(), 2u);
        EXPECT_EQ(t.parser.bar_blocks[0].bars[0].staff_text.size(), 2u);
        EXPECT_EQ(t.parser.bar_blocks[0].bars[0].timing, "");
    }
    {
        // A count directly above: a timing line only when it holds a "|" (or parentheses).
        Parsed plain("   1 + 2 + 3 + 4 +\nHH|x-x-x-x-|\n");
        EXPECT_EQ(plain.parser.bar_blocks[0].bars[0].timing_line, -1);
        Parsed piped("  |1+2+3+4+|\nHH|x-x-x-x-|\n");
        EXPECT_EQ(piped.parser.bar_blocks[0].bars[0].timing, "1+2+3+4+");
    }
    {
        // The indented label is not a known drum, and the second line has no closing '|'; each
        // line gets its own message.
        Parsed t("      HH|x-x-|\nBD|o---o---\n");
        EXPECT_EQ(t.Messages(0), "Possible staff line but drum unknown '      HH'. This could generate unwanted bars.");
        EXPECT_EQ(t.Messages(1), "Last '-' found after the last '|', please check the last bar ends with a '|'");
        EXPECT_EQ(t.song.size(), 1u) << "no bars: one empty 4/4 bar";
        EXPECT_EQ(t.song[0].notes.size(), 4u);
    }
    {
        // The SD line is one column longer than the HH line, so the block is reported on its first
        // and last line and no block is kept.
        Parsed t("HH|x-x-x-x-|\nSD|----o----|\n");
        EXPECT_EQ(t.Messages(0), "Misaligned block of staff lines start");
        EXPECT_EQ(t.Messages(1), "Misaligned block of staff lines end");
        EXPECT_TRUE(t.parser.bar_blocks.empty());
    }
    {
        // The "x4" sits over the first bar only, so the system splits into a block played four
        // times and a block played once.
        Parsed t("  |-x4-----|--------|\nHH|x-x-x-x-|x-x-x-x-|\nSD|----o---|----o---|\n");
        ASSERT_EQ(t.parser.bar_blocks.size(), 2u);
        EXPECT_EQ(t.parser.bar_blocks[0].play_count, 4);
        EXPECT_EQ(t.parser.bar_blocks[0].bars.size(), 1u);
        EXPECT_EQ(t.parser.bar_blocks[1].play_count, 1);
    }
    {
        Parsed t("  |1.      |2.      |\nHH|x-x-x-x-|x-x-x-x-|\n");
        ASSERT_EQ(t.parser.bar_blocks.size(), 2u);
        EXPECT_EQ(t.parser.bar_blocks[0].ending, 1);
        EXPECT_EQ(t.parser.bar_blocks[1].ending, 2);
    }
    {
        // The count line's first '|' pair spans 6 columns against the staff's 8, so the pipes do
        // not line up and the repeat is ignored.
        Parsed t("  |----x4|--------|\nHH|x-x-x-x-|x-x-x-x-|\n");
        EXPECT_EQ(t.Messages(0), "Repetition information not aligned with the staff lines, ignoring it");
        ASSERT_EQ(t.parser.bar_blocks.size(), 1u);
        EXPECT_EQ(t.parser.bar_blocks[0].bars.size(), 2u);
    }
    {
        // Spaces just inside the bar lines are trimmed from the staff text.
        Parsed t("HH| x-x- |\n");
        EXPECT_EQ(t.parser.bar_blocks[0].bars[0].staff_text.begin()->second, "x-x-");
    }
    {
        // The count is capped at 99, which gives the bar itself followed by 98 one-bar repeats.
        Parsed t("  |--x999--|\nHH|x-x-x-x-|\n");
        EXPECT_EQ(t.Messages(0), "Repeat count 999 is too large, playing it 99 times");
        EXPECT_EQ(t.song.size(), 99u) << "the bar and 98 one-bar repeats";
    }
}

TEST(TabConvert, TimeCountsAndWidths)
{
    {
        // 16 columns and no count give four cells, so each cell takes four columns and an 'x'
        // every other column lands on positions 0 and 6.
        Parsed t("HH|x-x-x-x-x-x-x-x-|\n"); // 16 columns, no count: sixteenths, hits on the eighths
        ASSERT_EQ(t.song.size(), 1u);
        ASSERT_EQ(t.song[0].notes.size(), 4u);
        EXPECT_FLOAT_EQ(t.song[0].width, 68);
        for (size_t c = 0; c < 4; c++)
            EXPECT_EQ(t.Hits(0, c, Cells::Hihat), "06");
    }
    {
        // With "1 e + a" each count symbol takes two columns, so the 32 columns still make four
        // cells and every 'x' falls on a sixteenth.
        Parsed t("  |1 e + a 2 e + a 3 e + a 4 e + a |\nHH|x-x-x-x-x-x-x-x-x-x-x-x-x-x-x-x-|\n");
        ASSERT_EQ(t.song[0].notes.size(), 4u);
        EXPECT_EQ(t.Hits(0, 0, Cells::Hihat), "0369") << "hits in every other column are sixteenths";
    }
    {
        // "1 + a" counts three eighths per beat, so the twelve columns make three cells of two
        // hits each.
        Parsed t("  |1 + a 2 + a |\nHH|x-x-x-x-x-x-|\n"); // compound: six eighths in 3 cells
        ASSERT_EQ(t.song[0].notes.size(), 3u);
        for (size_t c = 0; c < 3; c++)
            EXPECT_EQ(t.Hits(0, c, Cells::Hihat), "06");
    }
    {
        // The count mixes "+ a" and "e + a", so it is dropped and the bar is sized from its 16
        // columns as if no count were given.
        Parsed t("  |1 + a 2 e + a   |\nHH|x-x-x-x-x-x-x-x-|\n");
        EXPECT_EQ(t.Messages(0), "Bar #1: Cannot interpret the time count trying without it.");
        EXPECT_EQ(t.song[0].notes.size(), 4u) << "16 columns: sized by its width";
    }
    {
        // Ten columns match no known width, so the bar is discarded and an empty 4/4 bar stands in
        // for it.
        Parsed t("HH|x-x-x-x-x-|\n");
        EXPECT_EQ(t.Messages(0),
            "Bar #1: No time count and unexpected length (10), discarding the bar. Was there badly formed time couting "
            "information?");
        ASSERT_EQ(t.song.size(), 1u);
        EXPECT_EQ(t.Hits(0, 0, Cells::Hihat), "") << "an empty 4/4 bar in its place";
    }
    {
        // The full drum name is accepted as a label; the spaces become default hi-hat notes, so
        // the hits still fall on 0 and 6.
        Parsed t("Hi-Hat|xx x x x|\n"); // 8 columns: every space is a hit without a symbol
        EXPECT_NE(t.Messages(0).find("Unknown tab symbol ' ' for Hi-Hat, placing a default note for that drum"),
            std::string::npos);
        for (size_t c = 0; c < 4; c++)
            EXPECT_EQ(t.Hits(0, c, Cells::Hihat), "06");
    }
    {
        // Six widths from the table, and the beats they give.
        for (const auto& [text, beats] : { std::pair<const char*, size_t> { "SD|o-----|", 2 }, { "SD|o--------|", 3 },
                 { "SD|o-------------------|", 5 }, { "SD|o-----------------|", 6 }, { "SD|o-------------|", 7 },
                 { "SD|o---------------------------------------------------|", 13 } }) {
            // Each width maps to a beat count, for example 6 columns give 2 beats and 9 columns
            // give 3.
            Parsed t(text);
            EXPECT_EQ(t.song[0].notes.size(), beats) << text;
        }
    }
}

TEST(TabConvert, SymbolsDrumsAndSongInformation)
{
    // The title is taken from after " - " on the first line, the bare "Title:" line does not clear
    // it, and "96 bpm" reads as 96.
    Parsed t("Song Title - Intro: Part 2\nTempo: 96 bpm\nTitle:\nSD|Ogfdbr--|\nHH|oxXO----|\nCC|o-S-----|\n"
             "R |c-B-----|\n");
    EXPECT_EQ(t.info.title, "Intro: Part 2");
    EXPECT_EQ(t.info.tempo, 96);
    ASSERT_EQ(t.song.size(), 1u);
    // The SD line's cells hold the pairs "Og", "fd" and "br", so positions 0 and 6 of cells 0 to 2
    // check one symbol each.
    EXPECT_EQ(t.song[0].notes[0].note_volumes[Cells::Snare][0], 230) << "O: accent";
    EXPECT_EQ(t.song[0].notes[0].note_volumes[Cells::Snare][6], 25) << "g: ghost";
    EXPECT_EQ(t.song[0].notes[1].note_flags[Cells::Snare][0], NOTE_PRESENT | NOTE_FLAM);
    EXPECT_EQ(t.song[0].notes[1].note_flags[Cells::Snare][6], NOTE_PRESENT | NOTE_DRAG);
    EXPECT_EQ(t.song[0].notes[2].note_flags[Cells::Snare][0], NOTE_PRESENT | NOTE_DRAG);
    EXPECT_EQ(t.song[0].notes[2].note_flags[Cells::Snare][6], NOTE_PRESENT | NOTE_DRAG);
    // On the hi-hat, 'o' is fully open (255) and 'x' is closed (0); the 'O' at cell 1 position 6
    // is an accented stroke at 230.
    EXPECT_EQ(t.song[0].notes[0].hihat_openness[0], 255) << "o on the hi-hat is open";
    EXPECT_EQ(t.song[0].notes[0].hihat_openness[6], 0);
    EXPECT_EQ(t.song[0].notes[1].note_volumes[Cells::Hihat][6], 230);
    // Index 5 is the CC line, the sixth line of the text, where 'o' has no meaning for a crash.
    EXPECT_EQ(t.Messages(5), "Unknown tab symbol 'o' for Crash Cymbal, placing a default note for that drum");
    EXPECT_EQ(t.song[0].notes[1].note_volumes[Cells::Splash][0], 230) << "S on a crash line";
    // The ride line's 'c' goes to the China track and 'B' to the ride bell.
    EXPECT_TRUE(t.song[0].notes[0].note_flags[Cells::China][0] & NOTE_PRESENT) << "c on the ride";
    EXPECT_TRUE(t.song[0].notes[1].note_flags[Cells::RideBell][0] & NOTE_PRESENT);
}

TEST(TabConvert, GenericTomsTakeTheFreeTomTracks)
{
    struct Case {
        const char* names;
        std::vector<std::pair<Token, int>> tracks;
    };
    const Case cases[] = {
        { "T1 T2 FT", { { Tom1, Cells::HighTom }, { Tom2, Cells::MidTom } } },
        { "T1 T2 T3", { { Tom1, Cells::HighTom }, { Tom2, Cells::MidTom }, { Tom3, Cells::FloorTom } } },
        { "T4",
            { { Tom1, Cells::HighTom }, { Tom2, Cells::MidTom }, { Tom3, Cells::FloorTom },
                { Tom4, Cells::FloorTom2 } } },
        { "HT MT FT FT2 VHT T1", { { Tom1, Cells::HighTom } } },
        { "T1 T5", { { Tom1, Cells::VeryHighTom }, { Tom5, Cells::FloorTom2 } } },
    };
    // Each case writes one staff line "<name>|o---|" per space-separated name, then checks which
    // track each generic tom token was given.
    for (const Case& c : cases) {
        std::string text;
        std::string name;
        for (const char* p = c.names;; p++) {
            // A space or the terminator ends a name; the terminator also ends the loop once the
            // last line is written.
            if (*p == ' ' || *p == '\0') {
                text += name + "|o---|\n";
                name.clear();
                if (!*p) break;
            } else {
                name += *p;
            }
        }
        // at() throws when a token got no track, which fails the case.
        Parsed t(text);
        for (const auto& [token, track] : c.tracks)
            EXPECT_EQ(t.parser.drum_tracks.at(token), track) << c.names << " " << token;
    }
}

TEST(TabConvert, RepeatsEndingsAndPlayCounts)
{
    {
        // Each system plays its first bar four times: the bar, three one-bar repeats, then the
        // second bar, which makes 5 bars a system and 10 in all.
        Parsed t("  |----x4----------|----------------|\nHH|x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n"
                 "  |----x4----------|----------------|\nHH|x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n");
        ASSERT_EQ(t.song.size(), 10u) << "bar, three one-bar repeats, bar; twice";
        EXPECT_EQ(t.song[1].simile, 1);
        // A one-bar repeat is drawn at 34, half the 68 of a full 16-column bar.
        EXPECT_FLOAT_EQ(t.song[1].width, 34);
        EXPECT_EQ(t.song[3].simile, 1);
        EXPECT_EQ(t.song[4].simile, 0);
    }
    {
        // The count line's 33 columns span both bars and the '|' between them, so the whole
        // two-bar block repeats: two bars and three two-bar repeats.
        Parsed t("  |--x4" + std::string(29, '-') + "|\nHH|x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n");
        ASSERT_EQ(t.song.size(), 5u) << "two bars and three two-bar repeats";
        EXPECT_EQ(t.song[2].simile, 2);
        EXPECT_FLOAT_EQ(t.song[2].width, 68);
    }
    {
        // "Repeat 1 time" means the bar plays twice, which is written as repeat signs on one bar
        // rather than as a copy.
        Parsed t("  |Repeat 1 time   |\nHH|x-x-x-x-x-x-x-x-|\n");
        ASSERT_EQ(t.song.size(), 1u);
        EXPECT_TRUE(t.song[0].begin_repeat && t.song[0].end_repeat) << "played twice: repeat signs";
    }
    {
        // The HH block played zero times is dropped, leaving only the SD system's bar.
        Parsed t("  |-x0-|\nHH|x-x-|\n\nSD|o---|\n");
        EXPECT_EQ(t.song.size(), 1u) << "a block played 0 times gives nothing; the other system one bar";
        EXPECT_EQ(t.Hits(0, 0, Cells::Snare), "0");
        Parsed zero("  |-x0-|\nHH|x-x-|\n");
        EXPECT_EQ(zero.song.size(), 1u) << "nothing at all to play still gives a song of one empty bar";
    }
    {
        // A (no ending), B (ending 1), C (ending 2): A B A C.
        Parsed t("  |                |1.              |2.              |\n"
                 "HH|x---------------|-x--------------|--x-------------|\n");
        ASSERT_EQ(t.song.size(), 4u);
        EXPECT_EQ(t.Hits(0, 0, Cells::Hihat), "0");
        EXPECT_EQ(t.Hits(1, 0, Cells::Hihat), "3");
        EXPECT_EQ(t.Hits(2, 0, Cells::Hihat), "0");
        EXPECT_EQ(t.Hits(3, 0, Cells::Hihat), "6");
    }
    {
        // No line is a drum line, so the song is a single empty 4/4 bar.
        Parsed t("Just some words\nno drums here\n");
        ASSERT_EQ(t.song.size(), 1u);
        EXPECT_EQ(t.song[0].notes.size(), 4u);
    }
}
