// Snapshots: payload layout and size, round trips, version-0 bars, and refusal of damaged payloads.
#include "document_fixture.h"
#include "engrave/codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file in binary mode; if it cannot be opened, the stream fails and the iterators
// meet at once, so the result is an empty vector and the comparisons fail instead of crashing.
std::vector<uint8_t> LoadVector(const std::string& name)
{
    std::ifstream f(std::string(LUDRA_SOURCE_DIR) + "/tests/score/fastlz-vectors/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Compares two bar lists field by field; ASSERT_EQ returns only from this helper, so a size
// mismatch ends the comparison before any index runs past the shorter list.
void ExpectSameScore(const std::vector<Bar>& a, const std::vector<Bar>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].width, b[i].width) << i;
        EXPECT_EQ(a[i].begin_repeat, b[i].begin_repeat) << i;
        EXPECT_EQ(a[i].end_repeat, b[i].end_repeat) << i;
        EXPECT_EQ(a[i].line_break, b[i].line_break) << i;
        EXPECT_EQ(a[i].simile, b[i].simile) << i;
        ASSERT_EQ(a[i].notes.size(), b[i].notes.size()) << i;
        // A simile bar is checked only for its note count; its note contents are not compared.
        if (a[i].simile) continue;
        // Notes are compared as raw bytes over the size of Cells::BaseQuarterNote, so any
        // differing byte in a note fails, padding included.
        for (size_t k = 0; k < a[i].notes.size(); k++)
            EXPECT_EQ(std::memcmp(&a[i].notes[k], &b[i].notes[k], sizeof(Cells::BaseQuarterNote)), 0) << i << " " << k;
    }
}

} // namespace

TEST(Snapshot, EmptyBarPayloadIsTheKnownBytes)
{
    NewScore();
    EXPECT_EQ(SnapshotPayloadSize(true), 2279u);
    EXPECT_EQ(SnapshotPayloadSize(false), 2279u + 16);

    std::vector<uint8_t> raw;
    // The second argument selects compression, as the loop in RoundTripsCompressedAndRaw shows;
    // here the payload is written uncompressed behind an 8-byte header.
    SaveUndoData(raw, false, true);
    const std::vector<uint8_t> expected = LoadVector("snapshot-empty-2279.raw");
    ASSERT_EQ(raw.size(), 8 + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 8, raw.end()), expected);
    // A raw snapshot's header holds 0 where a compressed one holds the block size, followed by the
    // payload length.
    EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 8), (std::vector<uint8_t> { 0, 0, 0, 0, 0xE7, 8, 0, 0 }));

    std::vector<uint8_t> compressed;
    SaveUndoData(compressed, true, true);
    const std::vector<uint8_t> block = LoadVector("snapshot-empty-2279.lz");
    EXPECT_EQ(std::vector<uint8_t>(compressed.begin() + 8, compressed.end()), block);
    int32_t header[2];
    // memcpy reads the header as two host-order int32 values without alignment concerns, so the
    // little-endian header bytes expected for the raw case match only on a little-endian host.
    std::memcpy(header, compressed.data(), 8);
    // The first value is the compressed block's length and the second is the uncompressed payload
    // length, 2279 here as in the raw case.
    EXPECT_EQ(header[0], static_cast<int32_t>(block.size()));
    EXPECT_EQ(header[1], 2279);
}

TEST(Snapshot, SizesOfSimileBarsAndAnnotationLines)
{
    NewScore();
    bars.push_back(MakeEmptyBar(3, 1)); // a count, no notes
    annotations.push_back(MakeAnnotation(0, { "abc" }));
    // Adding one bar and one annotation with a single line grows the empty score's 2279 bytes by
    // 40.
    EXPECT_EQ(SnapshotPayloadSize(true), 2279u + 15 + 17 + 4 + 4);
    std::vector<uint8_t> raw;
    SaveUndoData(raw, false, true);
    // A line is stored as a 32-bit length that counts the terminating zero (4 for "abc"), then the
    // bytes and that zero; it is the payload's last record, so it is compared against the tail.
    const uint8_t line[] = { 4, 0, 0, 0, 'a', 'b', 'c', 0 };
    EXPECT_EQ(std::memcmp(raw.data() + raw.size() - sizeof line, line, sizeof line), 0);
}

TEST(Snapshot, RoundTripsCompressedAndRaw)
{
    NewScore();
    VariedScore();
    doc_settings.strip_width = 222;
    // A copy of the bars from before saving, compared against after each restore.
    const std::vector<Bar> before = bars;
    for (bool compress : { true, false }) {
        std::vector<uint8_t> snapshot;
        SaveUndoData(snapshot, compress, false);
        // Each pass overwrites the bars, annotations and strip width with other values, so the
        // checks pass only if the restore puts every one back.
        bars.assign(1, MakeEmptyBar(1));
        annotations.clear();
        doc_settings.strip_width = 150;
        bool layout_values = false;
        // layout_values is filled in by RestoreUndoData and passed on to ScoreReplaced.
        ASSERT_TRUE(RestoreUndoData(snapshot, false, 1, &layout_values)) << compress;
        ScoreReplaced(layout_values);
        ExpectSameScore(bars, before);
        EXPECT_EQ(QuarterCount(bars[3]), 7);
        ASSERT_EQ(annotations.size(), 2u);
        EXPECT_EQ(annotations[1].lines.size(), 3u);
        EXPECT_STREQ(annotations[1].lines[2].data(), "third");
        EXPECT_EQ(annotations[0].flags, Annotation::Title | Annotation::Blocker | Annotation::AutoPlaced);
        EXPECT_FLOAT_EQ(doc_settings.strip_width, 222);
        // The page width is derived from the restored strip width: 222 + 2 × 15 × 222 / 200 = 222
        // + 33.3 = 255.3.
        EXPECT_FLOAT_EQ(page_width, 222 + 2 * 15 * 222 / 200.0f) << "the page follows the staff width";
    }
}

TEST(Snapshot, VersionZeroBarsHaveNoLineBreakByte)
{
    // The payload is built by hand: a bar count of 2, two bars, then an annotation count of 0.
    PayloadBuilder p;
    p.I32(2);
    p.Bar(68, 0, 4, -1);
    // The second argument of Bar becomes the bar's simile value, 1 here, which the decode reports
    // in data.bars[1].simile.
    p.Bar(34, 1, 4, -1);
    p.I32(0);
    ScoreData data;
    std::string error;
    const std::vector<uint8_t> wrapped = p.Wrapped();
    // The fifth argument of DecodeSnapshot is the version; version 0 reads bars without a
    // line-break byte, so line_break comes back false.
    ASSERT_TRUE(DecodeSnapshot(wrapped.data(), wrapped.size(), true, 0, data, &error)) << error;
    ASSERT_EQ(data.bars.size(), 2u);
    EXPECT_FALSE(data.bars[0].line_break);
    EXPECT_EQ(data.bars[1].simile, 1);
    // The same bytes decoded as version 1 are refused, because that version reads a line-break
    // byte per bar that this payload lacks.
    EXPECT_FALSE(DecodeSnapshot(wrapped.data(), wrapped.size(), true, 1, data, &error)) << "not a version-1 payload";
}

TEST(Snapshot, DamagedPayloadsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> snapshot;
    };
    // Runs a builder function on a fresh PayloadBuilder and returns its bytes wrapped in the
    // snapshot header.
    auto payload = [](auto build) {
        PayloadBuilder p;
        build(p);
        return p.Wrapped();
    };
    std::vector<Case> cases = {
        { "no bars", payload([](PayloadBuilder& p) { p.I32(0), p.I32(0); }) },
        { "negative bar count", payload([](PayloadBuilder& p) { p.I32(-1), p.I32(0); }) },
        { "bar count past the end", payload([](PayloadBuilder& p) { p.I32(1000000), p.Bar(68, 0, 4), p.I32(0); }) },
        { "no quarter notes", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 0), p.I32(0); }) },
        { "100 quarter notes", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 100), p.I32(0); }) },
        { "notes cut off",
            payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 4), p.bytes.resize(p.bytes.size() - 1); }) },
        { "repeat sign in the first bar", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(34, 1, 4), p.I32(0); }) },
        { "two-bar repeat in the second bar",
            payload([](PayloadBuilder& p) { p.I32(2), p.Bar(68, 0, 4), p.Bar(68, 2, 4), p.I32(0); }) },
        { "unknown repeat sign",
            payload([](PayloadBuilder& p) { p.I32(2), p.Bar(68, 0, 4), p.Bar(68, 3, 4), p.I32(0); }) },
        { "width not a number", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(NAN, 0, 4), p.I32(0); }) },
        { "annotations missing", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 4); }) },
        { "annotation count past the end", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 4), p.I32(5); }) },
        { "line without its end", payload([](PayloadBuilder& p) {
             // One bar, then one annotation with three floats, a byte and a line count of 1, then
             // a line length of 3 followed by only "abc" with no terminating zero.
             p.I32(1), p.Bar(68, 0, 4), p.I32(1), p.F32(0), p.F32(0), p.F32(3), p.U8(0), p.I32(1), p.I32(3);
             p.Raw("abc", 3);
         }) },
        { "empty line record", payload([](PayloadBuilder& p) {
             // A line length of 0 is refused, since a stored length counts the terminating zero.
             p.I32(1), p.Bar(68, 0, 4), p.I32(1), p.F32(0), p.F32(0), p.F32(3), p.U8(0), p.I32(1), p.I32(0);
         }) },
        { "bytes after the score", payload([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 4), p.I32(0), p.U8(0); }) },
        { "header only", std::vector<uint8_t> { 0, 0, 0, 0 } },
        { "raw length does not match", std::vector<uint8_t> { 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0 } },
        { "compressed length does not match", std::vector<uint8_t> { 5, 0, 0, 0, 9, 0, 0, 0, 0, 1, 0, 0 } },
        { "impossible raw length", std::vector<uint8_t> { 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0 } },
        { "compressed body does not decode", std::vector<uint8_t> { 2, 0, 0, 0, 4, 0, 0, 0, 0xE0, 0 } },
    };
    // A compressed body that decodes to fewer bytes than it claims.
    NewScore();
    // A real compressed snapshot of the empty score, whose header claims 2279 raw bytes.
    std::vector<uint8_t> short_body;
    SaveUndoData(short_body, true, true);
    // Byte 4 is the low byte of the claimed raw length, so the claim becomes 2280 while the block
    // still decodes to 2279 bytes.
    short_body[4] += 1;
    cases.push_back({ "compressed body shorter than claimed", short_body });

    // Every case is decoded as version 1, and a refusal must also fill in the error text.
    for (const Case& c : cases) {
        ScoreData data;
        std::string error;
        EXPECT_FALSE(DecodeSnapshot(c.snapshot.data(), c.snapshot.size(), true, 1, data, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
