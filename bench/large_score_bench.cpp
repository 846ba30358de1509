// Exports of a very large score: 10 000 bars of 32nd notes on nine drums (2.56 million notes), to MusicXML
// (plain and .mxl) and to MIDI files, timed with the peak of resident memory they reach (as a counter, in MB).
#include "audio/midi_export.h"
#include "engrave/codes.h"
#include "engrave/musicxml_export.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "editing/settings.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

namespace {

// Every quarter gets eight positions on each of the nine drums, all at kNormalVolume, so each bar
// is identical.
void ThirtySecondsOnNineDrums()
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    bars.assign(10000, MakeEmptyBar(4));
    const int drums[] = { Cells::Kick, Cells::Snare, Cells::HighTom, Cells::MidTom, Cells::FloorTom, Cells::Hihat,
        Cells::Crash, Cells::Ride, Cells::CrossStick };
    for (Bar& bar : bars)
        for (auto& cell : bar.notes)
            for (int t : drums)
                for (int p : { 0, 1, 3, 5, 6, 7, 9, 11 }) {
                    cell.note_flags[t][p] = NOTE_PRESENT;
                    cell.note_volumes[t][p] = kNormalVolume;
                }
}

double PeakMegabytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes, so dividing by 1024 gives megabytes. It is a peak for the
    // whole process, so each later benchmark reports at least the highest value any earlier one
    // reached.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_MusicXml10000BarsOf32nds(benchmark::State& state, const char* extension)
{
    ThirtySecondsOnNineDrums();
    const std::string path = scripted::TempHome() + "/large" + extension;
    // The two captured cases differ only in the file's extension; each runs one iteration, so the
    // time is a single export.
    for (auto _ : state)
        if (!ExportMusicXml(path.c_str(), nullptr)) state.SkipWithError("export failed");
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK_CAPTURE(BM_MusicXml10000BarsOf32nds, plain, ".musicxml")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_MusicXml10000BarsOf32nds, mxl, ".mxl")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Midi10000BarsOf32nds(benchmark::State& state)
{
    ThirtySecondsOnNineDrums();
    const std::string path = scripted::TempHome() + "/large.mid";
    for (auto _ : state)
        if (!ExportMidi(path.c_str(), { false, 1 }, nullptr)) state.SkipWithError("export failed");
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_Midi10000BarsOf32nds)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
