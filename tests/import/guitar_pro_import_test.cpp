// Guitar Pro import: the sample files of the alphaTab project (every percussion key; a whole song), and
// files of each version written here by a small writer of the format for what the samples lack: every
// mark, a 5:4 tuplet, two voices, a repeat played three times with endings, D.S. al Coda, a track without
// drums, and files that end early.
#include "import/guitar_pro_import.h"

#include "editing/settings.h"
#include "score/road_map.h"
#include "score/score.h"

#include "tests/common/gpif_writer.h"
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
// voices in bar 2, bars 1-3 repeated (three times in all) with a first ending on bar 3, then bar 4 with a
// dotted note and a triplet feel.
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
    flam.graces = 1;
    s.beats[0][1][0] = { Beat(1, { accent, quiet }), Beat(1, { tie }), Beat(1, { heavy }), Beat(1, { ghost }),
        Beat(1, { dead }), Beat(1, { flam }), Beat(0, { GpNote { 46 } }) };
    s.beats[1][1][0] = { Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5),
        Beat(2, { GpNote { 38 } }, 5), Beat(2, { GpNote { 38 } }, 5), Beat(0, { GpNote { 42 } }), Rest(-1) };
    if (version == 5) s.beats[1][1][1] = { Beat(-1, { GpNote { 36 } }), Beat(-1, { GpNote { 36 } }) };
    s.beats[2][1][0] = { Beat(-2, { GpNote { 49 } }) };
    GpBeat dotted = Beat(0, { GpNote { 36 } });
    dotted.dotted = true;
    s.beats[3][1][0] = { dotted, Beat(1, { GpNote { 38 } }), Beat(-1, { GpNote { 57 } }) };
    s.measures[3].triplet_feel = 1;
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
            "2.2+0 Hi-hat 190 0", "3.1+0 Crash 190 0", "4.1+0 Kick 190 0", "4.2+24 Snare 190 0", "4.3+0 Crash 190 0" };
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
        EXPECT_NE(std::find(r.annotated_lines.begin(), r.annotated_lines.end(),
                      "a triplet feel (shuffle) is played by the file's own player: the notes are kept straight"),
            r.annotated_lines.end());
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

// Guitar Pro 7 files written here: the same songs as GP5 files come in the same; what only the score XML
// holds (drags, rim shots, half-open hi-hats, chokes, articulations named in the file) is read from it.
TEST(GuitarProImport, GuitarPro7FilesWrittenHere)
{
    SetDefaultPrefs();
    GpSong directions = MarksSong(5);
    directions.directions[2] = 1, directions.directions[17] = 3, directions.directions[10] = 3;
    directions.directions[0] = 4;
    directions.measures[2].repeat_end = 0, directions.measures[2].ending = 0, directions.measures[3].ending = 0;
    for (const GpSong& song : { MarksSong(5), directions }) {
        const GuitarProImportResult gp5 = Import(WriteGuitarPro(song)), gp7 = Import(WriteGuitarPro7(song));
        ASSERT_TRUE(gp5.read) << gp5.error;
        ASSERT_TRUE(gp7.read) << gp7.error;
        const std::vector<Bar>&a = gp5.document.score.bars, &b = gp7.document.score.bars;
        EXPECT_EQ(Strokes(b), Strokes(a));
        // Without the track's own list, its notes' ids name Guitar Pro's built-in kit: the same drums.
        EXPECT_EQ(Strokes(Import(WriteGuitarPro7(song, false)).document.score.bars), Strokes(a));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); i++) {
            SCOPED_TRACE("bar " + std::to_string(i + 1));
            EXPECT_EQ(b[i].begin_repeat, a[i].begin_repeat);
            EXPECT_EQ(b[i].end_repeat, a[i].end_repeat);
            EXPECT_EQ(b[i].repeat_count, a[i].repeat_count);
            EXPECT_EQ(b[i].endings, a[i].endings);
            EXPECT_EQ(b[i].marks, a[i].marks);
            EXPECT_EQ(b[i].jump, a[i].jump);
            EXPECT_EQ(b[i].section, a[i].section);
        }
        EXPECT_STREQ(gp7.document.settings.title, "Song");
        EXPECT_STREQ(gp7.document.settings.transcriber, "Tabber");
        EXPECT_STREQ(gp7.document.settings.tempo, "96");
    }

    GpSong s;
    s.tracks = { { "Kit", true } };
    s.measures.resize(1);
    s.beats.assign(1, std::vector<std::array<std::vector<GpBeat>, 2>>(1));
    GpNote drag { 38 };
    drag.graces = 2;
    s.beats[0][0][0] = { Beat(0, { drag }), Beat(0, { GpNote { 91 } }), Beat(0, { GpNote { 92 } }),
        Beat(0, { GpNote { 97 }, GpNote { 58 } }) };
    const GuitarProImportResult r = Import(WriteGuitarPro7(s));
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(Strokes(r.document.score.bars), // the rim shot written on the snare's line (the report says so)
        (std::vector<std::string> {
            "1.1+0 Snare 190 4", "1.2+0 Snare 190 0", "1.3+0 Hi-hat 190 0", "1.4+0 Crash 190 0" }));
    EXPECT_EQ(r.document.score.bars[0].notes[2].hihat_openness[0], kHihatHalfOpen);
    const GuitarProImportResult kit = Import(WriteGuitarPro7(s, false));
    EXPECT_EQ(Strokes(kit.document.score.bars), Strokes(r.document.score.bars)) << "the built-in kit's ids";
    EXPECT_EQ(kit.document.score.bars[0].notes[2].hihat_openness[0], kHihatHalfOpen);
    for (const char* line :
        { "key 38 \u2192 Rimshot: 1 note", "Crash: 1 choke played as plain strokes (the score has no choke mark)",
            "key 58 (\"Vibraslap (hit)\"): 1 note dropped (no drum of the kit plays it)",
            "1 stroke with grace notes: flams and drags" })
        EXPECT_NE(std::find(r.annotated_lines.begin(), r.annotated_lines.end(), line), r.annotated_lines.end()) << line;

    // A score that refers to one bar of many beats of many notes from thousands of bars: read as far as a
    // score of its size could hold, not for hours.
    std::string beats, notes, master_bars;
    for (int i = 0; i < 4096; i++)
        beats += "0 ";
    for (int i = 0; i < 16; i++)
        notes += "0 ";
    for (int i = 0; i < 10000; i++)
        master_bars += "<MasterBar><Bars>0</Bars></MasterBar>";
    const std::string hostile = "<GPIF><MasterTrack><Tracks>0</Tracks></MasterTrack><Tracks><Track id=\"0\">"
                                "<InstrumentSet><Type>drumKit</Type></InstrumentSet></Track></Tracks><MasterBars>"
        + master_bars
        + "</MasterBars><Bars><Bar id=\"0\"><Voices>0</Voices></Bar></Bars><Voices><Voice id=\"0\"><Beats>" + beats
        + "</Beats></Voice></Voices><Beats><Beat id=\"0\"><Notes>" + notes
        + "</Notes></Beat></Beats><Notes><Note id=\"0\"><Properties><Property name=\"Midi\"><Number>38</Number>"
          "</Property></Properties></Note></Notes></GPIF>";
    const GuitarProImportResult cut = ImportGuitarProScore(hostile);
    ASSERT_TRUE(cut.read) << cut.error;
    EXPECT_LT(cut.document.score.bars.size(), 20u);
    EXPECT_NE(cut.annotated_lines[1].find("the bars after bar"), std::string::npos) << cut.annotated_lines[1];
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
    // The same strokes with the same volumes, but one: Guitar Pro 6's kit has no tambourine, so its file lacks
    // the GP5 file's 124 soft tambourine strokes, and the one high tom stroke (a drum too rare for a median
    // of its own) is judged against a louder median of all drums: an accent in the GP5 file, not in the GPX.
    std::vector<std::string> a = Strokes(gp5.document.score.bars), b = Strokes(gpx.document.score.bars);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] != b[i]) {
            EXPECT_EQ(a[i] + " | " + b[i], "61.1+24 High tom 230 0 | 61.1+24 High tom 190 0");
        }
    }
    const std::string damaged = std::string("BCFZ\xff\xff\x00\x00", 8) + std::string(64, '\x55');
    const GuitarProImportResult r
        = ImportGuitarProData(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
    EXPECT_EQ(r.error, "a damaged Guitar Pro 6 file (.gpx)");
}
// A few bars of each sample file, as Guitar Pro shows them (and MuseScore reads the GP5 file): the strokes
// on their drums of the default notation key, the volumes as the file's dynamics give them.
TEST(GuitarProImport, TheSampleFilesBarByBar)
{
    SetDefaultPrefs();
    const std::vector<std::string> full_song = { "21.4+24 Kick 190 0", "21.4+24 Hi-hat 190 0", "22.1+0 Kick 190 0",
        "22.1+0 Hi-hat 190 0", "22.1+16 Hi-hat 25 0", // a 32nd after the beat, moved to the triplet's place
        "22.2+0 Hi-hat pedal 230 0", "22.3+0 Hi-hat 190 0", "22.4+0 Kick 190 0", "22.4+0 Hi-hat pedal 230 0",
        "22.4+24 Kick 190 0", "23.1+0 Hi-hat 190 0", "23.2+0 Hi-hat pedal 230 0", "23.3+0 Mid tom 230 0",
        "23.3+0 Hi-hat 190 0", "23.3+24 Floor tom 190 0", "23.4+0 Hi-hat pedal 230 0" };
    std::vector<std::string> sextuplets; // bar 9 of 19-faulty.gp: ghosted crash sextuplets over the pedal
    for (int beat = 1; beat <= 4; beat++) {
        sextuplets.push_back(std::to_string(9) + "." + std::to_string(beat) + "+0 Hi-hat pedal 190 0");
        for (int at = 0; at < 48; at += 8)
            sextuplets.push_back("9." + std::to_string(beat) + "+" + std::to_string(at) + " Crash 25 0");
    }
    sextuplets.insert(sextuplets.end(),
        { "10.1+0 Crash 25 0", "13.3+24 Ride 25 0", "13.4+0 Ride 25 0", "13.4+24 Ride 25 0", "14.1+0 Ride 25 0",
            "14.2+0 Hi-hat pedal 25 0" });
    const struct {
        const char* file;
        int from, to;
        std::vector<std::string> strokes;
    } kCases[] = {
        { "09-full-song.gp5", 21, 23, full_song },
        { "12-full-song.gpx", 21, 23, full_song },
        { "19-faulty.gp", 9, 14, sextuplets },
        // The track's own articulations: ride choke (plays 59), reverse cymbal (49), side stick (40, the
        // electric snare), metronome (37, 38), the two kicks, clap, low floor tom; every one its output key.
        { "14-articulations.gp", 1, 4,
            { "1.1+0 Ride 190 0", "1.2+0 Crash 190 0", "1.3+0 Snare 190 0", "1.4+0 Cross stick 190 0",
                "2.1+0 Snare 190 0", "2.2+0 Kick 190 0", "2.3+0 Kick 190 0", "2.4+0 Cross stick 190 0",
                "3.1+0 Snare 190 0", "3.2+0 Snare 190 0", "3.3+0 Snare 190 0", "3.4+0 Floor tom 190 0",
                "4.1+0 Hi-hat 190 0", "4.2+0 Floor tom 190 0", "4.3+0 Hi-hat pedal 190 0", "4.4+0 Mid tom 190 0" } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const GuitarProImportResult r
            = ImportGuitarPro((std::string(LUDRA_SOURCE_DIR) + "/tests/data/guitar-pro/" + c.file).c_str());
        ASSERT_TRUE(r.read) << r.error;
        std::vector<std::string> shown;
        for (const std::string& line : Strokes(r.document.score.bars))
            if (std::stoi(line) >= c.from && std::stoi(line) <= c.to) shown.push_back(line);
        EXPECT_EQ(shown, c.strokes);
    }
}
