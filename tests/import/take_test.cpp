// Takes recorded from a kit: the kit map presets, and a take's bars against the MIDI import of the same
// performance written as a file (real TD-11 playing, stamped in seconds after a count-in, with an input
// latency taken off); strokes in the count-in and keys the map does not play.
#include "import/take.h"

#include "editing/settings.h"
#include "score/midi_file.h"
#include "score/score.h"

#include "tests/common/note_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A take's strokes and an import's, as sorted lines (the quantiser's order within a place is its own).
std::vector<std::string> SortedLines(const std::vector<Bar>& bars_in)
{
    std::vector<std::string> lines = StrokeLines(bars_in, false);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(Takes, KitMapPresets)
{
    const KitMap* gm = KitMapPreset("general midi");
    const KitMap* td = KitMapPreset("Roland TD");
    ASSERT_TRUE(gm && td);
    const struct {
        const KitMap* map;
        int in, out;
    } kCases[] = {
        { gm, 42, 42 }, { gm, 22, 22 }, { gm, 55, 55 }, // a GM kit's keys are what they say
        { td, 36, 36 }, { td, 40, 40 }, { td, 22, 42 }, { td, 26, 46 }, { td, 44, 44 }, // hi-hat edges as bows
        { td, 50, 48 }, { td, 47, 45 }, { td, 58, 43 }, // tom rims as their heads
        { td, 55, 49 }, { td, 52, 57 }, { td, 59, 51 }, { td, 53, 53 }, // crash edges, not splash or china
        { td, 60, -1 }, // no pad sends it
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.map->key[static_cast<size_t>(c.in)], c.out) << c.map->name << " key " << c.in;
    EXPECT_EQ(KitMapPreset("no such kit"), nullptr);
}

// Three performances on a Roland TD-11: the take (the file's events in seconds, after a bar of count-in and
// 15 ms of input latency) gives the bars the MIDI import gives the same events, mapped, from a file, but for
// the pedal strokes the pedal opened wide right after: foot splashes (the 6/8 drummer plays some; the funk
// drummer's pedal opens before every chick, which is keeping time, not a splash).
TEST(Takes, ATakeIsTheImportOfTheSamePerformance)
{
    SetDefaultPrefs();
    const KitMap& td = *KitMapPreset("Roland TD");
    const struct {
        const char* file;
        double bpm;
        int quarters, foot_splashes;
    } kCases[] = { { "01-drummer1-eval-session-1_funk-groove1_138_beat_4-4.mid", 138, 4, 0 },
        { "06-drummer6-session1-1_rock_70_beat_6-8.mid", 70, 3, 4 },
        { "11-drummer7-session2-36_rock_75_fill_4-4.mid", 75, 4, 0 } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(LUDRA_SOURCE_DIR) + "/tests/data/ekit/" + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MidiFile file;
        ASSERT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), file, nullptr));
        Take take;
        take.seconds_per_quarter = 60 / c.bpm;
        take.quarters_per_bar = c.quarters;
        take.count_in_bars = 1;
        take.latency_ms = 15;
        const double downbeat = c.quarters * take.seconds_per_quarter;
        MidiFile mapped = file;
        for (MidiTrack& t : mapped.tracks) {
            std::vector<MidiEvent> kept;
            for (MidiEvent e : t.events) {
                const uint8_t kind = e.status & 0xF0;
                if (kind == 0x90 || kind == 0xB0) {
                    take.events.push_back({ downbeat + 0.015 + e.tick * take.seconds_per_quarter / file.division,
                        e.status, e.data1, e.data2 });
                }
                if ((kind == 0x90 || kind == 0x80) && td.key[e.data1] < 0) continue;
                if (kind == 0x90 || kind == 0x80) e.data1 = static_cast<uint8_t>(td.key[e.data1]);
                kept.push_back(e);
            }
            t.events = kept;
        }
        const std::vector<uint8_t> written = WriteMidiFile(mapped);
        const MidiImportResult imported = ImportMidiData(written.data(), written.size());
        const TakeResult recorded = QuantiseTake(take, td);
        ASSERT_TRUE(imported.read) << imported.error;
        ASSERT_TRUE(recorded.read) << recorded.error;
        EXPECT_GT(recorded.notes, 100);
        EXPECT_EQ(recorded.count_in_strokes, 0);
        EXPECT_EQ(recorded.foot_splashes, c.foot_splashes);
        std::vector<std::string> lines = SortedLines(recorded.document.score.bars);
        int splashes = 0;
        for (std::string& line : lines)
            if (const size_t at = line.find("Hi-hat splash"); at != std::string::npos) {
                line.replace(at, 13, "Hi-hat pedal");
                splashes++;
            }
        EXPECT_EQ(splashes, c.foot_splashes);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, SortedLines(imported.document.score.bars));
    }
}

// Strokes during the count-in: more than a 32nd early, dropped and counted; less, on the first downbeat. A key
// the map does not play is listed.
TEST(Takes, CountInStrokesAndUnmappedKeys)
{
    SetDefaultPrefs();
    Take take;
    take.seconds_per_quarter = 0.5, take.quarters_per_bar = 4, take.count_in_bars = 1; // the downbeat at 2 s
    take.events = { { 1.0, 0x99, 38, 100 }, { 1.99, 0x99, 36, 100 }, { 2.5, 0x99, 38, 100 }, { 2.5, 0x99, 60, 100 } };
    const TakeResult r = QuantiseTake(take, *KitMapPreset("Roland TD"));
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.count_in_strokes, 1);
    EXPECT_EQ(r.unmapped_keys, std::vector<int> { 60 });
    EXPECT_EQ(StrokeLines(r.document.score.bars, false),
        (std::vector<std::string> { "1.1+0 Kick 190 0", "1.2+0 Snare 190 0" }));
}

namespace {

// A performance played against the click: strokes at quarter positions with a drummer's spread, hi-hat pedal
// values before hi-hat strokes.
struct Stroke {
    double quarter; // from the first downbeat
    int key, velocity;
    int pedal = -1; // controller 4 sent just before, -1 none
};

// The same strokes as a MIDI file a sequencer would have written (the meter and tempo of the take, ticks of
// the exact played times, keys through the General MIDI map).
std::vector<uint8_t> PlayedAsFile(const std::vector<Stroke>& strokes, double spq, int quarters, const double* offsets)
{
    MidiFile file;
    file.format = 0, file.division = 960;
    file.tracks.resize(1);
    std::vector<MidiEvent>& events = file.tracks[0].events;
    const uint32_t micros = static_cast<uint32_t>(std::lround(spq * 1e6));
    events.push_back(MidiMetaEvent(0, kMidiTempo,
        { static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros) }));
    events.push_back(MidiMetaEvent(0, kMidiTimeSignature, { static_cast<uint8_t>(quarters), 2, 24, 8 }));
    for (size_t i = 0; i < strokes.size(); i++) {
        // A file begins at its first downbeat: a stroke played a little early stands on it.
        const uint32_t tick
            = static_cast<uint32_t>(std::max(0L, std::lround((strokes[i].quarter + offsets[i] / spq) * 960)));
        if (strokes[i].pedal >= 0)
            events.push_back(MidiChannelEvent(tick, 0xB9, 4, static_cast<uint8_t>(strokes[i].pedal)));
        events.push_back(MidiChannelEvent(
            tick, 0x99, static_cast<uint8_t>(strokes[i].key), static_cast<uint8_t>(strokes[i].velocity)));
    }
    std::stable_sort(
        events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    return WriteMidiFile(file);
}

} // namespace

// Performances fed to the recorder as a kit sends them (stamped in seconds, after the count-in, through an
// input latency): the recorded bars equal the MIDI import of the same strokes written as a file.
TEST(Takes, RecordedPerformancesAreTheirImport)
{
    SetDefaultPrefs();
    const auto groove = [](int bars_played, int quarters) {
        std::vector<Stroke> s;
        for (int q = 0; q < bars_played * quarters; q++) {
            s.push_back({ q + 0.0, 42, 80, 127 });
            s.push_back({ q + 0.5, 42, 60, 127 });
            s.push_back({ q + 0.0, q % 2 ? 38 : 36, 100 });
        }
        return s;
    };
    std::vector<Stroke> triplets = groove(1, 4);
    for (int i = 0; i < 12; i++)
        triplets.push_back({ 4 + i / 3.0, i < 6 ? 48 : 43, 90 });
    const std::vector<Stroke> hihat
        = { { 0, 42, 90, 127 }, { 0.5, 42, 90, 60 }, { 1, 46, 90, 0 }, { 1.5, 42, 90, 127 }, { 2, 36, 100 } };
    const std::vector<Stroke> flams = { { 0, 36, 100 }, { 1 - 0.06, 38, 40 }, { 1, 38, 110 }, { 2, 38, 100 },
        { 3 - 0.06, 38, 40 }, { 3, 38, 110 } };
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        double bpm;
        int quarters;
        double spread_ms, latency_ms;
    } kCases[] = {
        { "humanised groove in 4/4", groove(4, 4), 96, 4, 12, 0 },
        { "humanised groove in 6/8", groove(4, 3), 70, 3, 12, 0 },
        { "triplet fill", triplets, 110, 4, 8, 0 },
        { "hi-hat closed, half open, open", hihat, 100, 4, 5, 0 },
        { "flams", flams, 90, 4, 4, 0 },
        { "through 25 ms of input latency", groove(2, 4), 120, 4, 10, 25 },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const double spq = 60 / c.bpm;
        std::vector<double> offsets;
        uint32_t seed = 12345;
        for (size_t i = 0; i < c.strokes.size(); i++) {
            seed = seed * 1664525u + 1013904223u;
            offsets.push_back((static_cast<double>(seed >> 8) / 16777216.0 * 2 - 1) * c.spread_ms / 1000);
        }
        Take take;
        take.seconds_per_quarter = spq, take.quarters_per_bar = c.quarters, take.count_in_bars = 1;
        take.latency_ms = c.latency_ms;
        const double downbeat = c.quarters * spq + c.latency_ms / 1000;
        for (size_t i = 0; i < c.strokes.size(); i++) {
            const Stroke& s = c.strokes[i];
            const double at = downbeat + s.quarter * spq + offsets[i];
            if (s.pedal >= 0) take.events.push_back({ at - 0.002, 0xB9, 4, static_cast<uint8_t>(s.pedal) });
            take.events.push_back({ at, 0x99, static_cast<uint8_t>(s.key), static_cast<uint8_t>(s.velocity) });
            take.events.push_back({ at + 0.05, 0x89, static_cast<uint8_t>(s.key), 0 });
        }
        const std::vector<uint8_t> file = PlayedAsFile(c.strokes, spq, c.quarters, offsets.data());
        const MidiImportResult imported = ImportMidiData(file.data(), file.size());
        const TakeResult recorded = QuantiseTake(take, *KitMapPreset("General MIDI"));
        ASSERT_TRUE(imported.read && recorded.read);
        EXPECT_GT(recorded.notes, 0);
        EXPECT_EQ(recorded.notes, imported.notes);
        EXPECT_EQ(SortedLines(recorded.document.score.bars), SortedLines(imported.document.score.bars));
    }
}

// A pedal stroke the pedal opens wide right after is a foot splash; one it opened before (keeping time) is not.
TEST(Takes, FootSplashes)
{
    SetDefaultPrefs();
    Take take;
    take.seconds_per_quarter = 0.5, take.quarters_per_bar = 4, take.count_in_bars = 1; // the downbeat at 2 s
    take.events = { { 2.40, 0xB9, 4, 0 }, { 2.49, 0xB9, 4, 90 }, { 2.5, 0x99, 44, 90 }, // a chick
        { 3.0, 0x99, 44, 90 }, { 3.05, 0xB9, 4, 10 }, // a splash
        { 3.5, 0x99, 44, 90 }, { 3.65, 0xB9, 4, 10 } }; // opened too late for one
    const TakeResult r = QuantiseTake(take, *KitMapPreset("General MIDI"));
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.foot_splashes, 1);
    EXPECT_EQ(StrokeLines(r.document.score.bars, false),
        (std::vector<std::string> {
            "1.2+0 Hi-hat pedal 190 0", "1.3+0 Hi-hat splash 190 0", "1.4+0 Hi-hat pedal 190 0" }));
}
