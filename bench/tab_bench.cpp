// Import costs: a 1 MB tab file of ordinary systems (short lines), one tab line of 10 MB, a MIDI file, a
// 1000-bar MusicXML file and a 500-bar Guitar Pro 5 file.
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "import/tab_parser.h"
#include "engrave/codes.h"
#include "engrave/musicxml_export.h"
#include "import/guitar_pro_import.h"
#include "import/midi_import.h"
#include "import/musicxml_import.h"
#include "score/midi_file.h"
#include "tests/common/gpif_writer.h"
#include "tests/common/guitar_pro_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Appends whole two-system blocks until the text reaches at least bytes, so it can overshoot by up
// to one block.
std::string OrdinaryTab(size_t bytes)
{
    const std::string system = "Tempo: 120\n\n   1 + 2 + 3 + 4 + |1 + 2 + 3 + 4 + |\n"
                               "C |x---------------|----------------|\nHH|--x-x-x-x-x-x-x-|x-x-x-x-x-x-x-o-|\n"
                               "S |----o-------o---|----o-------o-g-|\nB |o-------o-o-----|o-------o-o---o-|\n"
                               "   |----x2----------|1.              |2.              |\n"
                               "HH |x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|x-x-x-x-xxxxxxxx|\n"
                               "SD |----o-------o---|----o-------o---|----o---o-o-fodo|\n"
                               "BD |o-------o-------|o-------o-------|o-------o-------|\n\n";
    std::string text;
    while (text.size() < bytes)
        text += system;
    return text;
}

void BM_ImportOneMegabyteOfSystems(benchmark::State& state)
{
    SetDefaultPrefs();
    // 1 << 20 is 1 048 576 bytes.
    const std::string text = OrdinaryTab(1 << 20);
    int bars = 0;
    for (auto _ : state) {
        TabParser parser;
        SongInfo info;
        std::vector<::Bar> song;
        parser.ProcessText(text, info, song);
        // Keeps the bar count of the last parse for the counter.
        bars = static_cast<int>(song.size());
    }
    state.counters["bars"] = bars;
}
BENCHMARK(BM_ImportOneMegabyteOfSystems)->Unit(benchmark::kMillisecond);

void BM_ImportOneTenMegabyteLine(benchmark::State& state)
{
    SetDefaultPrefs();
    // 10 << 20 = 10 485 760 dashes with no newline. Because i stays a multiple of 7, i % 7 is
    // always 0, so every seventh character becomes '|'.
    std::string line(10 << 20, '-');
    for (size_t i = 0; i < line.size(); i += 7)
        line[i] = "|x1.S 9"[i % 7];
    for (auto _ : state) {
        TabParser parser;
        SongInfo info;
        std::vector<::Bar> song;
        parser.ProcessText(line, info, song);
        benchmark::DoNotOptimize(song.data());
    }
}
BENCHMARK(BM_ImportOneTenMegabyteLine)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// MIDI import: a 1000-bar groove (sixteenth hi-hats, kick and snare, a triplet fill every eighth bar,
// played slightly unevenly), and a file of about 10 MB of the same.
namespace {

std::vector<uint8_t> MidiGroove(int bar_count)
{
    MidiFile f;
    f.tracks.resize(2);
    // The first track holds only this tempo meta event; every note goes in the second track.
    f.tracks[0].events.push_back(MidiMetaEvent(0, 0x51, { 0x09, 0x27, 0xC0 }));
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> jitter(-6, 6);
    std::vector<MidiEvent>& ev = f.tracks[1].events;
    for (int b = 0; b < bar_count; b++)
        for (int q = 0; q < 4; q++) {
            // Each quarter spans 480 ticks here: bar 2, quarter 1 starts at (8 + 1) × 480 = 4320.
            const uint32_t base = static_cast<uint32_t>((b * 4 + q) * 480);
            // Only the last quarter of bars 7, 15, 23 and so on is a fill: three strokes at 0, 160
            // and 320 ticks instead of four at 120-tick steps.
            const bool fill = b % 8 == 7 && q == 3;
            for (int t : fill ? std::vector<int> { 0, 160, 320 } : std::vector<int> { 0, 120, 240, 360 }) {
                // Each stroke moves by -6..6 ticks, but the offset is clamped at 0, so no stroke
                // starts before its own quarter.
                const uint32_t at = base + static_cast<uint32_t>(std::max(0, t + jitter(rng)));
                // A note-on and a note-off 40 ticks later, on key 38 in fills and key 42
                // otherwise.
                ev.push_back(MidiChannelEvent(at, 0x99, fill ? 38 : 42, 90));
                ev.push_back(MidiChannelEvent(at + 40, 0x89, fill ? 38 : 42, 0));
            }
            // Outside fills, key 36 on even quarters and 38 on odd ones, exactly on the beat and
            // with no note-off.
            if (!fill) ev.push_back(MidiChannelEvent(base, 0x99, q % 2 ? 38 : 36, 100));
        }
    // Jitter and the unjittered beat notes leave events out of tick order. The stable sort orders
    // them by tick and keeps generation order among equal ticks.
    std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    return WriteMidiFile(f);
}

void BM_ImportMidiGroove1000Bars(benchmark::State& state)
{
    SetDefaultPrefs();
    const std::vector<uint8_t> bytes = MidiGroove(1000);
    for (auto _ : state) {
        MidiImportResult r = ImportMidiData(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.notes);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ImportMidiGroove1000Bars)->Unit(benchmark::kMillisecond);

void BM_ImportMidiTenMegabytes(benchmark::State& state)
{
    SetDefaultPrefs();
    const std::vector<uint8_t> bytes = MidiGroove(70000); // about 10 MB; the song stops at 10000 bars
    for (auto _ : state) {
        MidiImportResult r = ImportMidiData(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.notes);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ImportMidiTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// MusicXML import: a 1000-bar drum part as Ludra exports it (a groove of sixteenths with accents, ghost
// notes, a flam and sticking in every bar).
void BM_ImportThousandBarMusicXml(benchmark::State& state)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    bars.assign(1000, MakeEmptyBar(4));
    for (Bar& bar : bars)
        for (int q = 0; q < 4; q++) {
            Cells::QuarterNote& cell = bar.notes[static_cast<size_t>(q)];
            for (int p : { 0, 3, 6, 9 }) {
                // Positions 3 and 9 get NOTE_LEFT and 0 and 6 NOTE_RIGHT; only position 0 has
                // kAccentVolume.
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT | (p % 2 ? NOTE_LEFT : NOTE_RIGHT);
                cell.note_volumes[Cells::Hihat][p] = static_cast<uint8_t>(p == 0 ? kAccentVolume : kNormalVolume);
            }
            // Kick on even quarters and snare on odd ones, with NOTE_FLAM on the fourth quarter.
            // Position 9 adds a kGhostVolume snare to every quarter.
            cell.note_flags[q % 2 ? Cells::Snare : Cells::Kick][0] = NOTE_PRESENT | (q == 3 ? NOTE_FLAM : 0);
            cell.note_volumes[q % 2 ? Cells::Snare : Cells::Kick][0] = kNormalVolume;
            cell.note_flags[Cells::Snare][9] = NOTE_PRESENT;
            cell.note_volumes[Cells::Snare][9] = kGhostVolume;
        }
    ComputeAllCodeExtents();
    // Built once before timing from the filled bars, so the loop times only the import of that
    // string.
    const std::string xml = BuildMusicXml();
    int notes = 0;
    for (auto _ : state) {
        const MusicXmlImportResult r = ImportMusicXmlData(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
        notes = r.notes;
    }
    state.counters["notes"] = notes;
    state.counters["MB"] = static_cast<double>(xml.size()) / (1 << 20);
}
BENCHMARK(BM_ImportThousandBarMusicXml)->Unit(benchmark::kMillisecond);

// Guitar Pro import: a 500-bar drum track of sixteenths (hi-hat over kick and snare, accents and ghost
// notes), beside a guitar track of whole rests; as a GP5 file and as a Guitar Pro 7 file.
GpSong FiveHundredBarSong()
{
    GpSong song;
    song.tracks = { { "Guitar", false }, { "Drums", true } };
    song.measures.resize(500);
    // Only the first measure is given a time signature, 4/4.
    song.measures[0].numerator = song.measures[0].denominator = 4;
    // Each of the 500 measures holds two entries, indexed [track][list], each an array of two beat
    // lists; only the first list of each track is filled.
    song.beats.assign(500, std::vector<std::array<std::vector<GpBeat>, 2>>(2));
    for (auto& measure : song.beats) {
        GpBeat rest;
        // The guitar track's first list in every measure is this single rest.
        rest.duration = -2, rest.rest = true;
        measure[0][0] = { rest };
        for (int k = 0; k < 16; k++) {
            GpBeat beat;
            beat.duration = 2;
            // Every one of the 16 beats carries key 42 with 0x20, plus 0x40 on every fourth beat.
            // Key 36 is added on beats 0 and 8, 38 on 4 and 12, and 38 with 0x20 | 0x04 on 7 and
            // 15.
            beat.notes.push_back({ 42, static_cast<uint8_t>(0x20 | (k % 4 == 0 ? 0x40 : 0)) });
            if (k % 8 == 0) beat.notes.push_back({ 36 });
            if (k % 8 == 4) beat.notes.push_back({ 38 });
            if (k % 8 == 7) beat.notes.push_back({ 38, 0x20 | 0x04 });
            measure[1][0].push_back(beat);
        }
    }
    return song;
}

void BM_ImportFiveHundredBarGuitarPro(benchmark::State& state)
{
    SetDefaultPrefs();
    // Argument 5 selects the GP5 writer and any other value the Guitar Pro 7 writer. The bytes are
    // built once before timing.
    const std::vector<uint8_t> bytes
        = state.range(0) == 5 ? WriteGuitarPro(FiveHundredBarSong()) : WriteGuitarPro7(FiveHundredBarSong());
    int notes = 0;
    // The note count is kept from the last import.
    for (auto _ : state)
        notes = ImportGuitarProData(bytes.data(), bytes.size()).notes;
    state.counters["notes"] = notes;
    state.counters["KB"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(BM_ImportFiveHundredBarGuitarPro)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);
