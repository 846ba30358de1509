// Takes recorded from a kit: the kit map presets, and a take's bars against the MIDI import of the same
// performance written as a file (real TD-11 playing, stamped in seconds after a count-in, with an input
// latency taken off); strokes in the count-in and keys the map does not play.
#include "import/take.h"

#include "editing/settings.h"
#include "score/midi_file.h"
#include "score/score.h"

#include "tests/common/note_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
// 15 ms of input latency) gives the bars the MIDI import gives the same events, mapped, from a file.
TEST(Takes, ATakeIsTheImportOfTheSamePerformance)
{
    SetDefaultPrefs();
    const KitMap& td = *KitMapPreset("Roland TD");
    const struct {
        const char* file;
        double bpm;
        int quarters;
    } kCases[] = { { "01-drummer1-eval-session-1_funk-groove1_138_beat_4-4.mid", 138, 4 },
        { "06-drummer6-session1-1_rock_70_beat_6-8.mid", 70, 3 },
        { "11-drummer7-session2-36_rock_75_fill_4-4.mid", 75, 4 } };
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
        EXPECT_EQ(StrokeLines(recorded.document.score.bars, false), StrokeLines(imported.document.score.bars, false));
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
