// Tab import costs: a 1 MB file of ordinary systems (short lines), and one line of 10 MB.
#include "app/settings.h"
#include "engrave/page_layout.h"
#include "tabimport/tab_parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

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
    const std::string text = OrdinaryTab(1 << 20);
    int bars = 0;
    for (auto _ : state) {
        TabParser parser;
        SongInfo info;
        std::vector<::Bar> song;
        parser.ProcessText(text, info, song);
        bars = static_cast<int>(song.size());
    }
    state.counters["bars"] = bars;
}
BENCHMARK(BM_ImportOneMegabyteOfSystems)->Unit(benchmark::kMillisecond);

void BM_ImportOneTenMegabyteLine(benchmark::State& state)
{
    SetDefaultPrefs();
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
