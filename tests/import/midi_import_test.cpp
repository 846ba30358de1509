// MIDI import: the export's fixture comes back as it went out (humanised or not), a humanised groove of
// sixteenths and triplets stays on its grid, a triplet fill among sixteenths becomes triplets, and a table
// of small files for the reading rules.
#include "import/midi_import.h"

#include "audio/midi_export.h"
#include "engrave/codes.h"
#include "score/gm_drums.h"
#include "score/midi_file.h"
#include "score/score.h"

#include "tests/common/marks_fixture.h"
#include "tests/common/note_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Goes through real bytes, WriteMidiFile then ImportMidiData, so the file reader is exercised as
// well as the note placement.
MidiImportResult Import(const MidiFile& file)
{
    const std::vector<uint8_t> bytes = WriteMidiFile(file);
    return ImportMidiData(bytes.data(), bytes.size());
}

std::vector<std::string> Notes(const std::vector<Bar>& song)
{
    // Keeps only the flam and drag flags in each line, so lines compare by position, track,
    // volume, openness and grace.
    return NoteLines(song, NOTE_FLAM | NOTE_DRAG);
}

// The fixture as playback plays it, in ordinary bars: 0 1 0 1 1 3 4 5 4 5.
std::vector<Bar> Played()
{
    std::vector<Bar> out;
    // Expands the fixture's repeats into plain bars by indexing the global bars in playback order.
    for (int b : { 0, 1, 0, 1, 1, 3, 4, 5, 4, 5 }) {
        Bar bar = bars[static_cast<size_t>(b)];
        // Clears every flag bit except present, flam and drag, so only those three take part in
        // the comparison.
        for (Cells::QuarterNote& cell : bar.notes)
            for (auto& track : cell.note_flags)
                for (uint8_t& f : track)
                    f &= NOTE_PRESENT | NOTE_FLAM | NOTE_DRAG;
        out.push_back(bar);
    }
    return out;
}

MidiFile Groove(int quarters, double jitter_ms, uint32_t seed, bool triplet_fill)
{
    MidiFile f;
    f.tracks.resize(2);
    f.tracks[0].events.push_back(MidiMetaEvent(0, 0x51, { 0x09, 0x27, 0xC0 })); // 100 a minute
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-jitter_ms, jitter_ms);
    // The groove treats a quarter as 480 ticks, which is 600 ms at 100 a minute, so 0.8 ticks per
    // ms; a 12 ms jitter moves a stroke by up to 9.6 ticks.
    const double ticks_per_ms = 480 / 600.0;
    std::vector<MidiEvent> ev;
    for (int q = 0; q < quarters; q++) {
        // With a fill only every fourth quarter is triplets (quarters 3 and 7); otherwise every
        // odd quarter alternates with sixteenths.
        const bool triplets = triplet_fill ? q % 4 == 3 : q % 2 == 1;
        // Triplets split 480 ticks into thirds of 160, sixteenths into quarters of 120.
        const std::vector<int> at = triplets ? std::vector<int> { 0, 160, 320 } : std::vector<int> { 0, 120, 240, 360 };
        for (int t : at) {
            const double tick = q * 480 + t + shift(rng) * ticks_per_ms;
            // A negative jitter on the very first stroke would give a negative tick, so it is
            // clamped to 0 before the unsigned cast; for example -3.2 becomes 0.
            const uint32_t on = static_cast<uint32_t>(std::max(0.0, std::round(tick)));
            // 0x99 is a note-on on channel 10; triplets use key 38 and sixteenths key 42, so each
            // kind lands on its own drum.
            ev.push_back(MidiChannelEvent(on, 0x99, triplets ? 38 : 42, 95));
            // A note-off (0x89) 30 ticks later ends each stroke.
            ev.push_back(MidiChannelEvent(on + 30, 0x89, triplets ? 38 : 42, 0));
        }
    }
    // Jitter can put strokes out of order, and a track's events must run in tick order; the stable
    // sort keeps the written order of events on the same tick.
    std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    f.tracks[1].events = ev;
    return f;
}

} // namespace

TEST(MidiImport, TheExportedFixtureComesBack)
{
    MarksFixture();
    const std::vector<std::string> expected = Notes(Played());
    for (const bool humanise : { false, true }) {
        SCOPED_TRACE(humanise ? "humanised" : "plain");
        // Rebuilt for each run so the export starts from the same fixture both times.
        MarksFixture();
        const MidiImportResult r = Import(BuildMidiExport({ humanise, 11 }));
        ASSERT_TRUE(r.read) << r.error;
        // Ten bars, as in the expanded playback order, with no repeats left in the imported score.
        ASSERT_EQ(r.document.score.bars.size(), 10u);
        EXPECT_EQ(r.document.score.bars[5].notes.size(), 3u) << "the 3/4 bar";
        const std::vector<std::string> got = Notes(r.document.score.bars);
        if (!humanise) {
            EXPECT_EQ(got, expected);
            continue;
        }
        // Humanised: the same strokes, grace notes and openness, each in its volume class.
        ASSERT_EQ(got.size(), expected.size());
        // Position and flags must match exactly, while volume and openness only have to fall in
        // the same class as the original.
        for (size_t i = 0; i < got.size(); i++) {
            char a_where[32], a_track[32], b_where[32], b_track[32];
            int av, ao, af, bv, bo, bf;
            // Each line splits into its position, its track name, then volume, openness and flags.
            std::sscanf(got[i].c_str(), "%31s %31s %d %d %d", a_where, a_track, &av, &ao, &af);
            std::sscanf(expected[i].c_str(), "%31s %31s %d %d %d", b_where, b_track, &bv, &bo, &bf);
            EXPECT_STREQ(a_where, b_where) << got[i];
            EXPECT_EQ(ClassifyVolume(av), ClassifyVolume(bv)) << got[i] << " / " << expected[i];
            EXPECT_EQ(ClassifyOpenness(ao), ClassifyOpenness(bo)) << got[i];
            EXPECT_EQ(af, bf) << got[i];
        }
    }
}

TEST(MidiImport, AHumanisedGrooveStaysOnItsGrid)
{
    SetDefaultPrefs();
    // 1200 quarters alternating sixteenths and eighth-note triplets, every stroke shifted by up to 12 ms.
    const MidiFile jittered = Groove(1200, 12, 5, false), exact = Groove(1200, 0, 5, false);
    const std::vector<std::string> a = Notes(Import(jittered).document.score.bars);
    const std::vector<std::string> b = Notes(Import(exact).document.score.bars);
    // 1200 quarters average 3.5 strokes each, about 4200 lines.
    ASSERT_GT(b.size(), 4000u);
    size_t elsewhere = 0;
    for (size_t i = 0; i < b.size(); i++)
        elsewhere += i >= a.size() || a[i].substr(0, a[i].find(' ')) != b[i].substr(0, b[i].find(' '));
    // At most 1% of the strokes may land on another position.
    EXPECT_LE(elsewhere * 100, b.size()) << elsewhere << " of " << b.size() << " strokes landed elsewhere";
}

TEST(MidiImport, ATripletFillAmongSixteenthsBecomesTriplets)
{
    SetDefaultPrefs();
    // Eight quarters make two 4/4 bars, with the triplet fill in quarters 3 and 7.
    const MidiImportResult r = Import(Groove(8, 8, 3, true));
    const std::vector<Bar>& song = r.document.score.bars;
    ASSERT_EQ(song.size(), 2u);
    for (int q = 0; q < 4; q++) {
        const Cells::QuarterNote& cell = song[0].notes[static_cast<size_t>(q)];
        if (q == 3) {
            for (int p : { 0, 4, 8 }) // 0, 16, 32 in 48ths
                EXPECT_TRUE(cell.note_flags[Cells::Snare][p] & NOTE_PRESENT) << p;
        } else {
            for (int p : { 0, 3, 6, 9 }) // 0, 12, 24, 36
                EXPECT_TRUE(cell.note_flags[Cells::Hihat][p] & NOTE_PRESENT) << q << " " << p;
        }
    }
}

TEST(MidiImport, ReadingRules)
{
    SetDefaultPrefs();
    // Builds a file with the given format and division; each inner vector becomes one track.
    const auto file = [](int format, int division, std::vector<std::vector<MidiEvent>> tracks) {
        MidiFile f;
        f.format = format;
        f.division = division;
        for (auto& t : tracks)
            f.tracks.push_back({ std::move(t) });
        return f;
    };
    // The channel is zero-based here, so 9 is MIDI channel 10; no note-offs are written in these
    // cases.
    const auto on = [](uint32_t tick, int channel, int key, int velocity = 95) {
        return MidiChannelEvent(
            tick, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
    };
    struct Case {
        const char* name;
        MidiFile midi;
        bool read;
        size_t bars;
        int quarters; // of the first bar
        std::vector<std::string> notes; // the first ones
        const char* report; // a line that must be in the report
    };
    // With division 96, tick 48 is an eighth, so position 6; in 6/8, 1440 ticks is three quarters,
    // so the second kick opens bar 1; in 7/8, 1680 ticks is three and a half quarters, rounded up
    // to four.
    const Case cases[] = {
        { "type 0, one track", file(0, 96, { { on(0, 9, 36), on(48, 9, 38) } }), true, 1, 4,
            { "0.0.0 Kick 190 0 0", "0.0.6 Snare 190 0 0" }, "drums: channel 10" },
        { "type 1, tempo in the first track",
            file(1, 480, { { MidiMetaEvent(0, 0x51, { 0x07, 0xA1, 0x20 }) }, { on(480, 9, 42) } }), true, 1, 4,
            { "0.1.0 Hi-hat 190 0 0" }, "tempo 120" },
        { "no channel 10: the drum-like channel", file(0, 480, { { on(0, 3, 36), on(480, 3, 38) } }), true, 1, 4,
            { "0.0.0 Kick 190 0 0" }, "channel 4 was taken as the drums" },
        { "6/8: three quarter notes",
            file(0, 480, { { MidiMetaEvent(0, 0x58, { 6, 3, 24, 8 }), on(0, 9, 36), on(1440, 9, 36) } }), true, 2, 3,
            { "0.0.0 Kick 190 0 0", "1.0.0 Kick 190 0 0" }, "tempo 120" },
        { "7/8: rounded up, each MIDI bar starts a bar",
            file(0, 480, { { MidiMetaEvent(0, 0x58, { 7, 3, 24, 8 }), on(0, 9, 36), on(1680, 9, 36) } }), true, 2, 4,
            { "0.0.0 Kick 190 0 0", "1.0.0 Kick 190 0 0" }, "7/8 has no whole number of quarter notes" },
        { "a later tempo change",
            file(0, 480,
                { { MidiMetaEvent(0, 0x51, { 0x09, 0x27, 0xC0 }), on(0, 9, 36),
                    MidiMetaEvent(1920, 0x51, { 0x07, 0xA1, 0x20 }), on(1920, 9, 36) } }),
            true, 2, 4, { "0.0.0 Kick 190 0 0" }, "is not followed" },
        { "empty bars at the start left out", file(0, 480, { { on(3840, 9, 36) } }), true, 1, 4,
            { "0.0.0 Kick 190 0 0" }, "2 empty bars at the start left out" },
        { "keys no drum plays are dropped and counted",
            file(0, 480, { { on(0, 9, 36), on(0, 9, 90), on(480, 9, 90) } }), true, 1, 4, { "0.0.0 Kick 190 0 0" },
            "key 90: 2 notes dropped" },
        { "SMPTE division is refused", file(0, -0x18D8, { { on(0, 9, 36) } }), false, 0, 0, {}, nullptr },
    };
    // The later cases: 3840 ticks are two empty 4/4 bars, which are left out; key 90 plays no
    // drum, so its two notes are dropped; a negative division is SMPTE timing and is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiImportResult r = Import(c.midi);
        // ASSERT stops a case whose read result is wrong, so the bars of a failed read are never
        // indexed.
        ASSERT_EQ(r.read, c.read) << r.error;
        if (!c.read) {
            EXPECT_NE(r.error.find("SMPTE"), std::string::npos) << r.error;
            continue;
        }
        EXPECT_EQ(r.document.score.bars.size(), c.bars);
        EXPECT_EQ(static_cast<int>(r.document.score.bars[0].notes.size()), c.quarters);
        const std::vector<std::string> got = Notes(r.document.score.bars);
        for (size_t i = 0; i < c.notes.size(); i++) {
            ASSERT_LT(i, got.size());
            EXPECT_EQ(got[i], c.notes[i]);
        }
        bool found = false;
        for (const std::string& line : r.annotated_lines)
            found = found || line.find(c.report) != std::string::npos;
        EXPECT_TRUE(found) << c.report;
    }
    // A sequence name that is not UTF-8 reads as Windows-1252.
    MidiFile named = file(0, 480, { { on(0, 9, 36) } });
    // 0x03 is a text meta event here used as the sequence name; a lone 0xE9 is not valid UTF-8, so
    // it is read as Windows-1252 é and stored as UTF-8 C3 A9.
    named.tracks[0].events.insert(named.tracks[0].events.begin(), MidiMetaEvent(0, 0x03, { 'C', 'a', 'f', 0xE9 }));
    EXPECT_STREQ(Import(named).document.settings.title, "Caf\xc3\xa9");

    // Not MIDI at all.
    const uint8_t text[] = "Title: not a MIDI file";
    // sizeof counts the terminating NUL too, so the reader sees every byte of the array.
    const MidiImportResult r = ImportMidiData(text, sizeof text);
    EXPECT_FALSE(r.read);
    EXPECT_FALSE(r.error.empty());
}

namespace {

MidiEvent Hit(uint32_t tick, int key, int velocity)
{
    // A note-on on channel 10 with no matching note-off.
    return MidiChannelEvent(tick, 0x99, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
}

MidiFile OneTrack(std::vector<MidiEvent> events)
{
    MidiFile f;
    f.tracks.resize(1);
    // Callers may add events in any order, so they are sorted by tick before being written.
    std::stable_sort(
        events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    f.tracks[0].events = std::move(events);
    return f;
}

bool ReportHas(const MidiImportResult& r, const std::string& text)
{
    for (const std::string& line : r.annotated_lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// A stroke played a few ticks before the end of the last bar (a humanised crash on the next downbeat)
// extends the song; a stroke that cannot be placed is counted and named.
TEST(MidiImport, EveryStrokeIsPlacedOrCounted)
{
    SetDefaultPrefs();
    std::vector<MidiEvent> groove;
    // Eighths on the closed hi-hat through 3840 ticks, which is two 4/4 bars.
    for (uint32_t t = 0; t < 3840; t += 240)
        groove.push_back(Hit(t, 42, 95));
    groove.push_back(Hit(3840 - 5, 49, 115)); // the final crash, 5 ticks early
    MidiImportResult r = Import(OneTrack(groove));
    // The crash 5 ticks before 3840 rounds onto the next downbeat, so a third bar is added for it
    // rather than the stroke being lost.
    ASSERT_EQ(r.document.score.bars.size(), 3u);
    EXPECT_TRUE(r.document.score.bars[2].notes[0].note_flags[Cells::Crash][0] & NOTE_PRESENT);
    EXPECT_EQ(r.dropped, 0);

    // Exactly the most bars a song may have: nothing is cut, and nothing said about it; one stroke more is.
    MidiImportResult full = Import(OneTrack({ Hit(0, 36, 95), Hit(9999u * 1920, 36, 95) }));
    EXPECT_EQ(full.document.score.bars.size(), 10000u);
    EXPECT_FALSE(ReportHas(full, "is cut"));
    // One bar further needs bar 10001, so the song is cut and that stroke is counted as dropped.
    full = Import(OneTrack({ Hit(0, 36, 95), Hit(10000u * 1920, 36, 95) }));
    EXPECT_TRUE(ReportHas(full, "the song is cut after 10000 bars"));
    EXPECT_EQ(full.dropped, 1) << "the stroke after the cut is counted";

    // Ticks 485 and 480 both fall on the first position of the second quarter, so one of the two
    // snares cannot be placed; the report numbers bars from 1.
    groove.push_back(Hit(485, 38, 95)); // two snares on one sixteenth
    groove.push_back(Hit(480, 38, 95));
    r = Import(OneTrack(groove));
    EXPECT_EQ(r.dropped, 1);
    EXPECT_TRUE(ReportHas(r, "bar 1: a Snare stroke dropped")) << r.annotated_lines.size();
}

// Velocities are read against the file: a constant velocity is a normal stroke whatever its value, per drum
// the median is normal, clearly louder an accent, clearly softer a ghost; our own export's three
// velocities come back as written.
TEST(MidiImport, VolumesAreReadAgainstTheFile)
{
    SetDefaultPrefs();
    // Per call: 16 hi-hat eighths, 8 snares on the beats (accented on quarters 1 and 5), and 4
    // ghost snares at tick 360 of each even quarter, which is position 9.
    const auto bar_of = [](int hihat, int snare_normal, int snare_accent, int snare_ghost) {
        std::vector<MidiEvent> ev;
        for (uint32_t q = 0; q < 8; q++) {
            ev.push_back(Hit(q * 480, 42, hihat));
            ev.push_back(Hit(q * 480 + 240, 42, hihat));
            ev.push_back(Hit(q * 480, 38, q % 4 == 1 ? snare_accent : snare_normal));
            if (q % 2 == 0) ev.push_back(Hit(q * 480 + 360, 38, snare_ghost));
        }
        ev.push_back(Hit(0, 36, hihat)); // a kick: too few strokes for a median of its own
        return OneTrack(ev);
    };
    struct Case {
        const char* name;
        MidiFile midi;
        int hihat, snare_normal, snare_accent, snare_ghost; // the volumes expected
        const char* rule;
    };
    // In the programmed case the snare velocities sort as four at 35, six at 90 and two at 120, so
    // the median is 90; 120 reads as an accent and 35 as a ghost.
    const Case cases[] = {
        { "constant 102", bar_of(102, 102, 102, 102), kNormalVolume, kNormalVolume, kNormalVolume, kNormalVolume,
            "Hi-hat: 16 strokes, U = 102" },
        { "constant 127", bar_of(127, 127, 127, 127), kNormalVolume, kNormalVolume, kNormalVolume, kNormalVolume,
            "read against the file" },
        { "ghost, normal and accent programmed", bar_of(100, 90, 120, 35), kNormalVolume, kNormalVolume, kAccentVolume,
            kGhostVolume, "Snare: 12 strokes, U = 90" },
        { "our export's velocities", bar_of(95, 95, 115, 12), kNormalVolume, kNormalVolume, kAccentVolume, kGhostVolume,
            "as Ludra exports" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiImportResult r = Import(c.midi);
        ASSERT_EQ(r.document.score.bars.size(), 2u);
        // Quarter 0 holds the hi-hat, a normal snare on the beat and a ghost at position 9;
        // quarter 1 holds the accented snare.
        const Cells::QuarterNote& q0 = r.document.score.bars[0].notes[0];
        const Cells::QuarterNote& q1 = r.document.score.bars[0].notes[1];
        EXPECT_EQ(q0.note_volumes[Cells::Hihat][0], c.hihat);
        EXPECT_EQ(q0.note_volumes[Cells::Snare][0], c.snare_normal);
        EXPECT_EQ(q1.note_volumes[Cells::Snare][0], c.snare_accent);
        EXPECT_EQ(q0.note_volumes[Cells::Snare][9], c.snare_ghost);
        EXPECT_TRUE(ReportHas(r, c.rule)) << c.rule;
        EXPECT_EQ(q0.note_flags[Cells::Snare][9] & (NOTE_FLAM | NOTE_DRAG), 0) << "a ghost note is not a grace";
    }
}

// Our export comes back exactly at any tempo: every mark of the fixture, and 32nd runs into an accent
// whose strokes lie where a drag's (125 a minute) or a flam's (250) graces would.
TEST(MidiImport, OurExportComesBackAtAnyTempo)
{
    for (const char* bpm : { "60", "100", "125", "180", "250" }) {
        SCOPED_TRACE(bpm);
        MarksFixture();
        std::vector<Bar> played = Played();
        // An empty four-quarter bar is appended and filled below; the code then uses it as
        // bars[7].
        Bar runs = MakeEmptyBar(4);
        bars.push_back(runs);
        const int run[] = { 0, 1, 3, 5, 6, 7, 9, 11 };
        // Normal 32nds on the snare in quarter 0 and ghost 32nds on the high tom in quarter 2,
        // each running into an accent on the next quarter's downbeat.
        for (int p : run) {
            PutMark(7, 0, Cells::Snare, p); // normal 32nds
            PutMark(7, 2, Cells::HighTom, p, 0, kGhostVolume); // ghost 32nds
        }
        PutMark(7, 1, Cells::Snare, 0, 0, kAccentVolume);
        PutMark(7, 3, Cells::HighTom, 0, 0, kAccentVolume);
        // Copied only after the marks are placed, so the expected song holds the runs.
        played.push_back(bars[7]);
        CopyString(doc_settings.tempo, sizeof doc_settings.tempo, bpm);
        // Recomputed after the tempo string changes so the export uses the new tempo.
        ComputeSecsPerNote();
        const MidiImportResult r = Import(BuildMidiExport({ false, 1 }));
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(Notes(r.document.score.bars), Notes(played));
        EXPECT_EQ(r.dropped, 0);
    }
    // Restores the defaults so later tests do not inherit this tempo or the added bar.
    SetDefaultPrefs();
}
