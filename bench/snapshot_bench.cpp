// Snapshot of a 1000-bar score: serialisation (main thread, after every edit) against a plain memory copy
// of the same payload, and the compression the worker does.
#include "editing/settings.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "score/snapshot.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Hi-hat on two positions of each quarter, with kick and snare alternating on the first position.
// Their volume is 150 + (bar × 7 + quarter) mod 80, so it ranges over 150..229 (bar 3, quarter 1
// gives 172). Annotations are cleared.
void ThousandBarScore()
{
    SetDefaultPrefs();
    bars.assign(1000, MakeEmptyBar(4));
    for (size_t i = 0; i < bars.size(); i++) {
        for (int q = 0; q < 4; q++) {
            Cells::QuarterNote& cell = bars[i].notes[static_cast<size_t>(q)];
            for (int p : { 0, 6 }) {
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT;
                cell.note_volumes[Cells::Hihat][p] = p ? 190 : 230;
            }
            const int drum = q % 2 ? Cells::Snare : Cells::Kick;
            cell.note_flags[drum][0] = NOTE_PRESENT;
            cell.note_volumes[drum][0] = static_cast<uint8_t>(150 + (i * 7 + static_cast<size_t>(q)) % 80);
        }
    }
    annotations.clear();
}

void BM_SnapshotSerialize(benchmark::State& state)
{
    ThousandBarScore();
    std::vector<uint8_t> snapshot;
    // An untimed call fills snapshot before the loop, so its size is known for the counters even
    // before any timed run.
    SaveUndoData(snapshot, false, false);
    for (auto _ : state) {
        SaveUndoData(snapshot, false, false);
        benchmark::DoNotOptimize(snapshot.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * snapshot.size()));
    // The 8 bytes subtracted here are outside the payload, matching the + 8 in BM_PayloadMemcpy.
    state.counters["payload_bytes"] = static_cast<double>(snapshot.size() - 8);
}
BENCHMARK(BM_SnapshotSerialize);

void BM_PayloadMemcpy(benchmark::State& state)
{
    ThousandBarScore();
    // A buffer of 1s the size of a snapshot, giving a raw copy cost to set against serialisation.
    const std::vector<uint8_t> source(SnapshotPayloadSize(false) + 8, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the copied memory count as observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_PayloadMemcpy);

void BM_SnapshotCompress(benchmark::State& state)
{
    ThousandBarScore();
    std::vector<uint8_t> raw, compressed;
    SaveUndoData(raw, false, false);
    for (auto _ : state) {
        CompressSnapshot(raw, compressed);
        benchmark::DoNotOptimize(compressed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    // Computed from the last iteration's output size against the raw snapshot.
    state.counters["ratio_percent"] = 100.0 * static_cast<double>(compressed.size()) / static_cast<double>(raw.size());
}
BENCHMARK(BM_SnapshotCompress);

} // namespace
