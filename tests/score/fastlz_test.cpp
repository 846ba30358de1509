// The FastLZ codec against the reference vectors: byte-identical blocks at both levels and the automatic
// level, exact decoding, strict capacity, and the damaged blocks of corrupt.tsv.
#include "score/fastlz.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Paths are built from the compile-time source directory, so the vectors are found whatever the
// working directory of the test run.
const std::string kDir = std::string(LUDRA_SOURCE_DIR) + "/tests/score/fastlz-vectors/";

// Reads the whole file as raw bytes. A missing file fails the expectation but still returns an
// empty vector, so the comparisons that follow fail too, each tagged with the file name.
std::vector<uint8_t> Load(const std::string& name)
{
    std::ifstream f(kDir + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Rows of a tab-separated table, header skipped.
std::vector<std::vector<std::string>> Table(const std::string& name)
{
    std::ifstream f(kDir + name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // The first getline discards the header row; every later line becomes one row of tab-separated
    // cells.
    std::getline(f, line);
    while (std::getline(f, line)) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        std::string cell;
        while (std::getline(in, cell, '\t'))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Level 0 selects FastlzCompress, which picks its level itself; 1 and 2 force that level. The
// output is first sized by FastlzBufferSize as the worst case, then shrunk to the byte count the
// compressor returns.
std::vector<uint8_t> Compress(int level, const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out(FastlzBufferSize(raw.size()));
    const size_t n = level ? FastlzCompressLevel(level, raw.data(), raw.size(), out.data())
                           : FastlzCompress(raw.data(), raw.size(), out.data());
    out.resize(n);
    return out;
}

} // namespace

TEST(Fastlz, CompressesExactlyAsTheReferenceAndDecodesBack)
{
    const auto rows = Table("vectors.tsv");
    // A lower bound on the row count keeps a truncated or empty table from passing with nothing
    // checked.
    ASSERT_GE(rows.size(), 17u);
    for (const auto& row : rows) {
        const std::string& name = row[0];
        // rfind with position 0 is a prefix test: only names that start with "hand-" are skipped.
        if (name.rfind("hand-", 0) == 0) continue; // decoder-only blocks, below
        const std::vector<uint8_t> raw = Load(name + ".raw");
        // The size column confirms that the raw file was loaded whole before it is compressed.
        ASSERT_EQ(raw.size(), std::stoul(row[1])) << name;
        const struct {
            int level;
            const char* suffix;
        } forms[] = { { 0, ".lz" }, { 1, ".l1.lz" }, { 2, ".l2.lz" } };
        for (const auto& form : forms) {
            const std::vector<uint8_t> expected = Load(name + form.suffix);
            EXPECT_EQ(Compress(form.level, raw), expected) << name << form.suffix;

            std::vector<uint8_t> decoded(raw.size());
            EXPECT_EQ(FastlzDecompress(expected.data(), expected.size(), decoded.data(), decoded.size()), raw.size())
                << name << form.suffix;
            EXPECT_EQ(decoded, raw) << name << form.suffix;
            // Strict capacity: with one byte less room than the decoded size, the decoder must
            // return 0 rather than a partial length.
            EXPECT_EQ(FastlzDecompress(expected.data(), expected.size(), decoded.data(), decoded.size() - 1), 0u)
                << name << form.suffix << ": one byte too little room";
        }
    }
}

TEST(Fastlz, DecodesHandMadeBlocksTheCompressorNeverWrites)
{
    // These blocks hold back-references that the compressor does not produce itself, so only
    // decoding is checked.
    for (const char* name : { "hand-l1-dist8192", "hand-l2-dist8191", "hand-l2-dist73727", "hand-l2-far8192" }) {
        const std::vector<uint8_t> block = Load(std::string(name) + ".lz"), raw = Load(std::string(name) + ".raw");
        std::vector<uint8_t> decoded(raw.size());
        EXPECT_EQ(FastlzDecompress(block.data(), block.size(), decoded.data(), decoded.size()), raw.size()) << name;
        EXPECT_EQ(decoded, raw) << name;
    }
}

TEST(Fastlz, DamagedBlocksGiveTheSafeResults)
{
    const auto rows = Table("corrupt.tsv");
    // An exact count, so a lost or added row in corrupt.tsv is noticed.
    ASSERT_EQ(rows.size(), 20u);
    for (const auto& row : rows) {
        const std::string file = row[0] + ".lz";
        // The block is copied into a buffer of exactly its size so that AddressSanitizer sees any over-read.
        const std::vector<uint8_t> loaded = Load(file);
        // A one-byte allocation stands in for an empty block, while the length passed on stays 0.
        const std::unique_ptr<uint8_t[]> block(new uint8_t[loaded.size() ? loaded.size() : 1]);
        std::copy(loaded.begin(), loaded.end(), block.get());
        // Column 2 gives the output capacity and column 4 the result the decoder must return for
        // that damaged block.
        const size_t capacity = std::stoul(row[2]);
        const std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
        EXPECT_EQ(FastlzDecompress(block.get(), loaded.size(), out.get(), capacity), std::stoul(row[4])) << row[0];
    }
}

TEST(Fastlz, BenchmarkScoreDecodesAtBothLevels)
{
    for (const char* name : { "bench-score-923bars.l1.lz", "bench-score-923bars.l2.lz" }) {
        const std::vector<uint8_t> block = Load(name);
        std::vector<uint8_t> decoded(2096157);
        // ASSERT stops at a failed decode, because the recompression check below would then
        // compare garbage.
        ASSERT_EQ(FastlzDecompress(block.data(), block.size(), decoded.data(), decoded.size()), decoded.size()) << name;
        // Compressing the decoded score again gives the reference's blocks.
        EXPECT_EQ(Compress(name[21] == '1' ? 1 : 2, decoded), block) << name;
    }
}

TEST(Fastlz, WorstCaseFitsTheDocumentedBuffer)
{
    // Incompressible input grows by at most one opcode per 32 bytes (a few chance matches save a little).
    std::vector<uint8_t> noise(100000);
    // A fixed-seed xorshift generator makes the noise the same on every run; each byte is taken
    // from the top 8 bits of the state.
    uint64_t x = 88172645463325252ull;
    for (uint8_t& b : noise) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        b = static_cast<uint8_t>(x >> 56);
    }
    for (int level : { 1, 2 }) {
        const std::vector<uint8_t> block = Compress(level, noise);
        // For 100000 bytes the bound is 100000 + (100031 / 32) = 100000 + 3125 = 103125.
        EXPECT_LE(block.size(), noise.size() + (noise.size() + 31) / 32);
        EXPECT_LE(block.size(), FastlzBufferSize(noise.size()));
    }
    uint8_t out[66];
    // Empty input compresses to zero bytes.
    EXPECT_EQ(FastlzCompress(noise.data(), 0, out), 0u);
}
