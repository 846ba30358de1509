// Codec speed and ratio at both levels on the 923-bar benchmark score and on a dense variant of it.
#include "score/fastlz.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Decodes the stored level-2 block once, on first use, and keeps it for every benchmark. The
// buffer starts at 2096157 bytes and is trimmed to the length FastlzDecompress returns.
const std::vector<uint8_t>& BenchScore()
{
    static const std::vector<uint8_t> score = [] {
        std::ifstream f(
            std::string(LUDRA_SOURCE_DIR) + "/tests/score/fastlz-vectors/bench-score-923bars.l2.lz", std::ios::binary);
        const std::vector<uint8_t> block(std::istreambuf_iterator<char>(f), {});
        std::vector<uint8_t> raw(2096157);
        raw.resize(FastlzDecompress(block.data(), block.size(), raw.data(), raw.size()));
        return raw;
    }();
    return score;
}

// The same shape (layout values, bar headers, 564-byte cells) with 24 random notes per quarter note.
const std::vector<uint8_t>& DenseScore()
{
    static const std::vector<uint8_t> score = [] {
        std::vector<uint8_t> raw = BenchScore();
        std::mt19937 rng(7);
        // Skips 16 + 4 leading bytes to reach the first bar.
        size_t pos = 16 + 4;
        for (int bar = 0; bar < 923; bar++) {
            pos += 15; // width, repeats, line break, simile, count
            // Each 564-byte cell is zeroed, then given 24 random writes into its first 276 bytes,
            // each paired with a random byte at slot + 276. A repeated slot simply overwrites, so
            // a cell can end up with fewer than 24.
            for (int q = 0; q < 4; q++, pos += 564) {
                uint8_t* cell = raw.data() + pos;
                std::fill(cell, cell + 564, 0);
                for (int n = 0; n < 24; n++) {
                    const size_t slot = rng() % 276;
                    // Bit 0 is always set, with a random two-bit value in bits 3 and 4.
                    cell[slot] = static_cast<uint8_t>(1 | ((rng() % 4) << 3));
                    cell[276 + slot] = static_cast<uint8_t>(rng());
                }
            }
        }
        return raw;
    }();
    return score;
}

void Compress(benchmark::State& state, const std::vector<uint8_t>& raw)
{
    const int level = static_cast<int>(state.range(0));
    std::vector<uint8_t> out(FastlzBufferSize(raw.size()));
    size_t n = 0;
    for (auto _ : state) {
        n = FastlzCompressLevel(level, raw.data(), raw.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes processed count the uncompressed size, so compression and decompression rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    // Taken from the last iteration's output: 500 000 bytes from 2 000 000 gives 25.
    state.counters["ratio_percent"] = 100.0 * static_cast<double>(n) / static_cast<double>(raw.size());
}

void Decompress(benchmark::State& state, const std::vector<uint8_t>& raw)
{
    const int level = static_cast<int>(state.range(0));
    std::vector<uint8_t> block(FastlzBufferSize(raw.size()));
    // Compressed once before timing and trimmed to its real size, so the loop times only decoding.
    block.resize(FastlzCompressLevel(level, raw.data(), raw.size(), block.data()));
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        // Only the decoded length is checked against the input; the contents are not compared.
        if (FastlzDecompress(block.data(), block.size(), out.data(), out.size()) != raw.size())
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

void BM_CompressBenchScore(benchmark::State& state)
{
    Compress(state, BenchScore());
}
void BM_DecompressBenchScore(benchmark::State& state)
{
    Decompress(state, BenchScore());
}
void BM_CompressDenseScore(benchmark::State& state)
{
    Compress(state, DenseScore());
}
void BM_DecompressDenseScore(benchmark::State& state)
{
    Decompress(state, DenseScore());
}
// The argument is the level passed to FastlzCompressLevel, 1 or 2.
BENCHMARK(BM_CompressBenchScore)->Arg(1)->Arg(2);
BENCHMARK(BM_DecompressBenchScore)->Arg(1)->Arg(2);
BENCHMARK(BM_CompressDenseScore)->Arg(1)->Arg(2);
BENCHMARK(BM_DecompressDenseScore)->Arg(1)->Arg(2);

} // namespace
