// Guitar Pro import: the sample files of the alphaTab project (every percussion key; a whole song), and
// files of each version written here by a small writer of the format for what the samples lack: every
// mark, a 5:4 tuplet, two voices, a repeat played three times with endings, D.S. al Coda, a track without
// drums, and files that end early.
#include "import/guitar_pro_import.h"

#include "editing/settings.h"
#include "score/road_map.h"
#include "score/score.h"

#include "tests/common/guitar_pro_writer.h"
#include "tests/common/note_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

GpBeat Beat(int duration, std::vector<GpNote> notes, int tuplet = 0)
{
    GpBeat b;
    b.duration = duration, b.notes = std::move(notes), b.tuplet = tuplet;
    return b;
}

GpBeat Rest(int duration)
{
    GpBeat b;
    b.duration = duration, b.rest = true;
    return b;
}

GuitarProImportResult Import(const std::vector<uint8_t>& bytes, const std::string& track = "")
{
    return ImportGuitarProData(bytes.data(), bytes.size(), track);
}

// The strokes as "bar.quarter+48ths drum volume flags", in time order.
std::vector<std::string> Strokes(const std::vector<Bar>& song)
{
    return StrokeLines(song, false);
}

// A song of four 4/4 bars on a guitar track and a drum track: the marks in bar 1, a 5:4 tuplet and two
// voices in bar 2, bars 1-3 repeated (three times in all) with a first ending on bar 3, then bar 4.
GpSong MarksSong(int version)
{
    GpSong s;
    s.version = version;
    s.tracks = { { "Guitar", false }, { "Drums", true } };
    s.measures.resize(4);
    s.measures[0].numerator = 4, s.measures[0].denominator = 4, s.measures[0].repeat_start = true;
    s.measures[0].marker = "Verse";
    s.measures[2].repeat_end = version == 5 ? 3 : 2;
    s.measures[2].ending = 1;
    s.measures[3].ending = version == 5 ? 6 : 3; // GP3/4: the ending number 3 takes passes 2 and 3
    s.beats.assign(4, std::vector<std::array<std::vector<GpBeat>, 2>>(2));
    for (size_t m = 0; m < 4; m++)
        s.beats[m][0][0] = { Rest(-2) };
    GpNote accent { 38, 0x20 | 0x40 }, heavy { 38, 0x20 | 0x02 }, ghost { 38, 0x20 | 0x04 };
    GpNote quiet { 36, 0x20 | 0x10, 1, 1 }, tie { 36, 0x20, 2 }, dead { 42, 0x20, 3 };
    GpNote flam { 38 };
    flam.grace = true;
    s.beats[0][1][0] = { Beat(1, { accent, quiet }), Beat(1, { tie }), Beat(1, { heavy }), Beat(1, { ghost }),
        Beat(1, { dead }), Beat(1, { flam }), Beat(0, { GpNote { 46 } }) };
    s.beats[1][1][0] = { Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5),
        Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5), Beat(0, { GpNote { 42 } }), Rest(-1) };
    if (version == 5) s.beats[1][1][1] = { Beat(-1, { GpNote { 36 } }), Beat(-1, { GpNote { 36 } }) };
    s.beats[2][1][0] = { Beat(-2, { GpNote { 49 } }) };
    s.beats[3][1][0] = { Beat(-2, { GpNote { 57 } }) };
    return s;
}

} // namespace

TEST(GuitarProImport, EveryVersionReadsTheMarksRhythmAndRoadMap)
{
    SetDefaultPrefs();
    for (const int version : { 3, 4, 5 }) {
        SCOPED_TRACE("Guitar Pro " + std::to_string(version));
        const GuitarProImportResult r = Import(WriteGuitarPro(MarksSong(version)));
        ASSERT_TRUE(r.read) << r.error;
        const std::vector<Bar>& song = r.document.score.bars;
        ASSERT_EQ(song.size(), 4u);
        std::vector<std::string> expected = { "1.1+0 Kick 25 0", "1.1+0 Snare 230 0", "1.2+0 Snare 230 0",
            "1.2+24 Snare 25 0", "1.3+0 Hi-hat 190 0", "1.3+24 Snare 190 2", "1.4+0 Hi-hat 190 0",
            // The 5:4 tuplet's strokes on the nearest places (0, 9.6, 19.2, 28.8, 38.4 48ths).
            "2.1+0 Snare 190 0", "2.1+12 Snare 190 0", "2.1+18 Snare 190 0", "2.1+30 Snare 190 0", "2.1+36 Snare 190 0",
            "2.2+0 Hi-hat 190 0", "3.1+0 Crash 190 0", "4.1+0 Crash 190 0" };
        if (version == 5) { // the second voice's kicks on beats 1 and 3
            expected.insert(expected.begin() + 7, "2.1+0 Kick 190 0");
            expected.insert(expected.begin() + 14, "2.3+0 Kick 190 0");
        }
        EXPECT_EQ(Strokes(song), expected);
        EXPECT_EQ(r.moved, 4);
        EXPECT_TRUE(song[0].begin_repeat);
        EXPECT_EQ(song[0].section, "Verse");
        EXPECT_TRUE(song[2].end_repeat);
        EXPECT_EQ(song[2].repeat_count, 3);
        EXPECT_EQ(song[2].endings, 1);
        EXPECT_EQ(song[3].endings, 6);
        EXPECT_STREQ(r.document.settings.title, "Song");
        EXPECT_STREQ(r.document.settings.composer, "The Band");
        EXPECT_STREQ(r.document.settings.transcriber, "Tabber");
        EXPECT_STREQ(r.document.settings.tempo, "96");
    }
}

TEST(GuitarProImport, TracksDirectionsAndDamagedFiles)
{
    SetDefaultPrefs();
    GpSong s = MarksSong(5);
    s.directions[2] = 1; // segno at bar 1
    s.directions[17] = 3; // Da Coda: To Coda at bar 3
    s.directions[10] = 3; // D.S. al Coda at bar 3
    s.directions[0] = 4; // the coda at bar 4
    s.measures[2].repeat_end = 0, s.measures[2].ending = 0, s.measures[3].ending = 0;
    GuitarProImportResult r = Import(WriteGuitarPro(s));
    ASSERT_TRUE(r.read) << r.error;
    const std::vector<Bar>& song = r.document.score.bars;
    EXPECT_EQ(song[0].marks, kSegno);
    EXPECT_EQ(song[2].marks, kToCoda);
    EXPECT_EQ(song[2].jump, Jump::DalSegnoAlCoda);
    EXPECT_EQ(song[3].marks, kCoda);

    r = Import(WriteGuitarPro(s), "Guitar");
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.notes, 0) << "the guitar track chosen: its rests";
    r = Import(WriteGuitarPro(s), "Bass");
    EXPECT_EQ(r.error, "no track \"Bass\" (its tracks: Guitar, Drums)");
    s.tracks[1].drums = false;
    r = Import(WriteGuitarPro(s));
    EXPECT_EQ(r.error, "no drum track in this file (its tracks: Guitar, Drums)");

    // A file cut in its bars keeps the bars before the cut; cut in its head it is refused.
    const std::vector<uint8_t> whole = WriteGuitarPro(MarksSong(5));
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 5);
    r = Import(cut);
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 3u);
    cut.resize(200);
    EXPECT_FALSE(Import(cut).read);
    const std::string html = "<html><body>not a tab</body></html>";
    r = ImportGuitarProData(reinterpret_cast<const uint8_t*>(html.data()), html.size());
    EXPECT_EQ(r.error, "not a Guitar Pro file");
}

TEST(GuitarProImport, TheSampleFiles)
{
    SetDefaultPrefs();
    const std::string folder = std::string(LUDRA_SOURCE_DIR) + "/tests/data/guitar-pro/";
    // One stroke per percussion key 27-87: the General MIDI drums placed, the others dropped and counted.
    GuitarProImportResult r = ImportGuitarPro((folder + "04-percussion-all.gp5").c_str());
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 16u);
    EXPECT_EQ(r.notes + r.dropped, 61);
    const auto said = [&](const std::string& line) {
        return std::find(r.annotated_lines.begin(), r.annotated_lines.end(), line) != r.annotated_lines.end();
    };
    EXPECT_TRUE(said("key 35 \u2192 Kick 2: 1 note")) << "35 beside 36: the second kick";
    EXPECT_TRUE(said("key 46 \u2192 Hi-hat: 1 note"));
    EXPECT_TRUE(said("key 27: 1 note dropped (no drum of the kit plays it)"));
    // A whole song: its drum track among eleven others, read to its end.
    r = ImportGuitarPro((folder + "09-full-song.gp5").c_str());
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 96u);
    EXPECT_EQ(r.annotated_lines[0], "track 11 \"Jukka\": 1106 notes");
    for (const std::string& line : r.annotated_lines)
        EXPECT_EQ(line.find("ends early"), std::string::npos) << line;
}

// Guitar Pro 7 and 8 (.gp): the score XML in its zip, each note's articulation looked up in its own track's
// list of articulations.
TEST(GuitarProImport, GuitarPro7And8Files)
{
    SetDefaultPrefs();
    const std::string folder = std::string(LUDRA_SOURCE_DIR) + "/tests/data/guitar-pro/";
    // Every articulation of the kit: the rim shot (id 91, playing key 38) on its own drum (the notation key then writes
    // it with the snare, and says so), the half-open hi-hat half open.
    GuitarProImportResult r = ImportGuitarPro((folder + "14-articulations.gp").c_str());
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 24u);
    EXPECT_EQ(r.notes + r.dropped, 94);
    int half_open = 0;
    ForEachStroke(r.document.score.bars, [&](size_t, size_t, int p, int t, const Cells::QuarterNote& c) {
        half_open += t == Cells::Hihat && c.hihat_openness[p] == kHihatHalfOpen;
    });
    EXPECT_GT(half_open, 0);
    EXPECT_NE(std::find(r.annotated_lines.begin(), r.annotated_lines.end(), "key 38 \u2192 Rimshot: 1 note"),
        r.annotated_lines.end());
    // A whole drum track of Guitar Pro 8: its ghost notes and triplets.
    r = ImportGuitarPro((folder + "19-faulty.gp").c_str());
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 98u);
    EXPECT_EQ(r.moved, 0) << "triplets on the grid";
    int ghosts = 0;
    ForEachStroke(r.document.score.bars, [&](size_t, size_t, int p, int t, const Cells::QuarterNote& c) {
        ghosts += c.note_volumes[t][p] == kGhostVolume;
    });
    EXPECT_EQ(ghosts, 135);
    const std::string broken = "PK\x03\x04 not really a zip";
    r = ImportGuitarProData(reinterpret_cast<const uint8_t*>(broken.data()), broken.size());
    EXPECT_EQ(r.error, "a damaged Guitar Pro 7 or 8 file (.gp)");
}

// Guitar Pro 6 (.gpx): the compressed file system's score, its notes' elements and variations through Guitar
// Pro 6's kit. The same song as a GP5 file gives the same strokes on the same drums.
TEST(GuitarProImport, GuitarPro6AgreesWithGuitarPro5)
{
    SetDefaultPrefs();
    const std::string folder = std::string(LUDRA_SOURCE_DIR) + "/tests/data/guitar-pro/";
    const GuitarProImportResult gp5 = ImportGuitarPro((folder + "09-full-song.gp5").c_str());
    const GuitarProImportResult gpx = ImportGuitarPro((folder + "12-full-song.gpx").c_str());
    ASSERT_TRUE(gp5.read) << gp5.error;
    ASSERT_TRUE(gpx.read) << gpx.error;
    const auto places = [](const std::vector<Bar>& song) {
        std::vector<std::string> out;
        for (const std::string& line : StrokeLines(song, true)) // without the volume and flags
            out.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)) + line.substr(line.rfind(' ')));
        return out;
    };
    EXPECT_EQ(places(gpx.document.score.bars), places(gp5.document.score.bars));
    const std::string damaged = std::string("BCFZ\xff\xff\x00\x00", 8) + std::string(64, '\x55');
    const GuitarProImportResult r
        = ImportGuitarProData(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
    EXPECT_EQ(r.error, "a damaged Guitar Pro 6 file (.gpx)");
}
