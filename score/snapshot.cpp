// Serialising the score into snapshots and reading them back with full validation. Serialisation is one
// pass of memory copies into a buffer sized beforehand, so that it runs on the main thread right after an
// edit; compression is left to the undo history's worker.
#include "score/snapshot.h"
#include "platform/errors.h"

#include "score/bytes.h"
#include "score/road_map.h"
#include "score/fastlz.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Each cell is stored as the raw bytes of its BaseQuarterNote part only, so whatever QuarterNote
// adds beyond that base is never written or read.
constexpr size_t kCellBytes = sizeof(Cells::BaseQuarterNote);
// The bar record is the width (4 bytes), begin repeat, end repeat and line break (1 byte each),
// simile (4) and quarter count (4): 4 + 3 + 4 + 4 = 15. Version 0 records lack the line-break
// byte.
constexpr size_t kBarHeaderBytes = 15;
// The annotation header is x, y and height (4 bytes each), flags (1) and the line count (4): 12 +
// 1 + 4 = 17.
constexpr size_t kAnnotationHeaderBytes = 17;
// The four layout floats of 4 bytes each.
constexpr size_t kLayoutBytes = 16;
// The largest payload a snapshot may claim: far beyond any real score, small enough to allocate.
constexpr int64_t kMaxPayload = int64_t(1) << 30;

// A road-map entry is the bar index (4), repeat count (1), endings (2), marks (1), jump (1) and
// mark length (1): 10 bytes, followed by that many mark bytes.
constexpr size_t kRoadMapEntryBytes = 10; // and the section mark's bytes

// The fields are written in exactly the order ReadPayload reads them, and must total exactly
// PayloadSize's figure: the writer fills a buffer sized from that figure beforehand.
void WritePayload(ByteWriter& w, const std::vector<Bar>& score_bars, const std::vector<Annotation>& score_annotations,
    bool no_layout_values, int version)
{
    // The layout values come from the open document's settings, not from the arguments.
    if (!no_layout_values) {
        w.F32(doc_settings.strip_width);
        w.F32(doc_settings.ideal_staff_spacing);
        w.F32(doc_settings.blend_factor);
        w.F32(doc_settings.duration_factor);
    }
    w.I32(static_cast<int32_t>(score_bars.size()));
    for (const Bar& bar : score_bars) {
        w.F32(bar.width);
        w.U8(bar.begin_repeat);
        w.U8(bar.end_repeat);
        w.U8(bar.line_break);
        w.I32(bar.simile);
        // For a simile bar the reader keeps this count as repeat_quarters; otherwise it is the
        // number of cells that follow.
        w.I32(static_cast<int32_t>(QuarterCount(bar)));
        if (bar.simile == 0)
            for (const Cells::QuarterNote& cell : bar.notes)
                w.Bytes(static_cast<const Cells::BaseQuarterNote*>(&cell), kCellBytes);
    }
    w.I32(static_cast<int32_t>(score_annotations.size()));
    for (const Annotation& a : score_annotations) {
        w.F32(a.x);
        w.F32(a.y);
        w.F32(a.height_in_pnts);
        w.U8(a.flags);
        w.I32(static_cast<int32_t>(a.lines.size()));
        // Each line's size includes its final byte, which the reader requires to be a NUL.
        for (const std::vector<char>& line : a.lines) {
            w.I32(static_cast<int32_t>(line.size()));
            w.Bytes(line.data(), line.size());
        }
    }
    // Payloads below version 2 end here, and no road-map fields are saved for them.
    if (version < 2) return;
    // The road map: an entry for each bar that has one.
    int32_t marked = 0;
    for (const Bar& bar : score_bars)
        marked += HasRoadMap(bar);
    // The count goes first so that the reader can bound it before reading any entry.
    w.I32(marked);
    for (size_t i = 0; i < score_bars.size(); i++) {
        const Bar& bar = score_bars[i];
        if (!HasRoadMap(bar)) continue;
        w.I32(static_cast<int32_t>(i));
        w.U8(static_cast<uint8_t>(bar.repeat_count));
        w.U16(bar.endings);
        w.U8(bar.marks);
        w.U8(static_cast<uint8_t>(bar.jump));
        // The mark is cut to kMaxSectionMarkLength here, and PayloadSize applies the same min so
        // the two sizes agree.
        const size_t length = std::min(bar.section.size(), kMaxSectionMarkLength);
        w.U8(static_cast<uint8_t>(length));
        w.Bytes(bar.section.data(), length);
    }
}

// Fills the road-map fields of bars that are already read. Entries must name strictly increasing
// bar indices, and the filled-in bars go through a final ValidRoadMap check.
bool ReadRoadMap(ByteReader& r, std::vector<Bar>& score_bars, std::string* error)
{
    int32_t marked;
    if (!r.I32(marked)) return Fail(error, "the road map is cut off");
    // An entry takes at least 10 bytes, so with 25 bytes left at most 2 entries can fit. A garbage
    // count fails here instead of driving the loop.
    if (marked < 0 || static_cast<size_t>(marked) > score_bars.size()
        || static_cast<size_t>(marked) > r.remaining() / kRoadMapEntryBytes)
        return Fail(error, "road map count " + std::to_string(marked) + " does not fit the snapshot");
    int32_t previous = -1;
    for (int32_t k = 0; k < marked; k++) {
        int32_t index;
        uint8_t count, marks, jump, length;
        uint16_t endings;
        if (!r.I32(index) || !r.U8(count) || !r.U16(endings) || !r.U8(marks) || !r.U8(jump) || !r.U8(length))
            return Fail(error, "the road map is cut off");
        // Because previous starts at -1, the first entry may name bar 0. An index no greater than
        // the last one refuses duplicates as well as disorder.
        if (index <= previous || index >= static_cast<int32_t>(score_bars.size()))
            return Fail(error, "the road map names bar " + std::to_string(index + 1) + " out of order");
        // The length is checked against both the limit and the bytes left before anything is
        // copied.
        if (length > kMaxSectionMarkLength || length > r.remaining())
            return Fail(error, "the road map's section mark of bar " + std::to_string(index + 1) + " does not fit");
        previous = index;
        Bar& bar = score_bars[static_cast<size_t>(index)];
        bar.repeat_count = count;
        bar.endings = endings;
        bar.marks = marks;
        bar.jump = static_cast<Jump>(jump);
        bar.section.assign(length, '\0');
        r.Bytes(bar.section.data(), length);
    }
    // Checks the whole score after all entries are in place.
    return ValidRoadMap(score_bars, error);
}

bool ReadPayload(ByteReader& r, bool no_layout_values, int version, ScoreData& out, std::string* error)
{
    if (!no_layout_values) {
        out.has_layout_values = true;
        if (!r.F32(out.strip_width) || !r.F32(out.ideal_staff_spacing) || !r.F32(out.blend_factor)
            || !r.F32(out.duration_factor))
            return Fail(error, "the layout values are cut off");
    }
    // This header size serves both the bar-count bound and the conditional line-break read below.
    const size_t bar_header = version > 0 ? kBarHeaderBytes : kBarHeaderBytes - 1;
    int32_t bar_count;
    if (!r.I32(bar_count)) return Fail(error, "the bar count is cut off");
    // A score needs at least one bar, and the count is bounded before the resize so that a huge
    // claim never allocates. For example, 100 bytes left in version 1 allow at most 6 bars.
    if (bar_count < 1 || static_cast<size_t>(bar_count) > r.remaining() / bar_header)
        return Fail(error, "bar count " + std::to_string(bar_count) + " does not fit the snapshot");
    out.bars.resize(static_cast<size_t>(bar_count));
    for (size_t i = 0; i < out.bars.size(); i++) {
        Bar& bar = out.bars[i];
        const std::string where = "bar " + std::to_string(i + 1);
        uint8_t begin = 0, end = 0, line_break = 0;
        int32_t simile, count;
        // In version 0 the short-circuit skips the line-break read, so line_break stays 0.
        if (!r.F32(bar.width) || !r.U8(begin) || !r.U8(end) || (version > 0 && !r.U8(line_break)) || !r.I32(simile)
            || !r.I32(count))
            return Fail(error, where + " is cut off");
        // std::isfinite also refuses a NaN width.
        if (!std::isfinite(bar.width) || bar.width <= 0) return Fail(error, where + " has no usable width");
        if (simile < 0 || simile > 2) return Fail(error, where + " has an unknown repeat sign");
        // The 0-based bar i has i bars before it. The first bar can never be a simile, and the
        // second can repeat only one bar.
        if (static_cast<size_t>(simile) > i) return Fail(error, where + " repeats bars that do not exist");
        // The count is checked before any use, so multiplying it by kCellBytes below stays small.
        if (count < 1 || count > kMaxQuarterNotesPerBar)
            return Fail(error, where + " has " + std::to_string(count) + " quarter notes");
        bar.begin_repeat = begin != 0;
        bar.end_repeat = end != 0;
        bar.line_break = line_break != 0;
        bar.simile = simile;
        if (simile != 0) { // a repeat sign: its count, no cells (15 bytes never allocate a bar of cells)
            bar.repeat_quarters = count;
            continue;
        }
        // The check comes before the allocation, so a truncated payload never allocates its
        // claimed cells.
        if (static_cast<size_t>(count) * kCellBytes > r.remaining()) return Fail(error, where + " is cut off");
        // The cells are value-initialised and then their base parts are overwritten from the
        // payload.
        bar.notes.assign(static_cast<size_t>(count), Cells::QuarterNote {});
        for (Cells::QuarterNote& cell : bar.notes) {
            r.Bytes(static_cast<Cells::BaseQuarterNote*>(&cell), kCellBytes);
            // Only that one bit is masked out of each flag byte of each track; the other bits stay
            // as read.
            for (auto& track : cell.note_flags)
                for (uint8_t& flags : track)
                    flags &= static_cast<uint8_t>(~NOTE_CANDIDATE); // a preview mark never belongs in the score
        }
    }
    int32_t annotation_count;
    if (!r.I32(annotation_count)) return Fail(error, "the annotation count is cut off");
    // Zero annotations is allowed. Each annotation takes at least its 17 header bytes.
    if (annotation_count < 0 || static_cast<size_t>(annotation_count) > r.remaining() / kAnnotationHeaderBytes)
        return Fail(error, "annotation count " + std::to_string(annotation_count) + " does not fit the snapshot");
    out.annotations.resize(static_cast<size_t>(annotation_count));
    for (size_t i = 0; i < out.annotations.size(); i++) {
        Annotation& a = out.annotations[i];
        const std::string where = "annotation " + std::to_string(i + 1);
        int32_t line_count;
        if (!r.F32(a.x) || !r.F32(a.y) || !r.F32(a.height_in_pnts) || !r.U8(a.flags) || !r.I32(line_count))
            return Fail(error, where + " is cut off");
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.height_in_pnts))
            return Fail(error, where + " has no usable position or size");
        // Each line needs at least its 4-byte length, hence the bound of remaining / 4.
        if (line_count < 0 || static_cast<size_t>(line_count) > r.remaining() / 4)
            return Fail(error, where + " has a line count that does not fit");
        a.lines.resize(static_cast<size_t>(line_count));
        for (std::vector<char>& line : a.lines) {
            int32_t n;
            // A line of length 0 is refused, since it could not hold its terminating NUL.
            if (!r.I32(n) || n < 1 || static_cast<size_t>(n) > r.remaining())
                return Fail(error, where + " has a line that does not fit");
            line.resize(static_cast<size_t>(n));
            r.Bytes(line.data(), line.size());
            // Only the last byte is checked, so NULs earlier in the line pass.
            if (line.back() != '\0') return Fail(error, where + " has a line without its end");
        }
    }
    // Before version 2 the bars keep the road-map fields a default Bar has.
    if (version >= 2 && !ReadRoadMap(r, out.bars, error)) return false;
    // The length must match exactly: any trailing byte refuses the whole snapshot.
    if (r.remaining() != 0) return Fail(error, std::to_string(r.remaining()) + " bytes follow the score");
    return true;
}

// The base figure is the optional layout block plus the bar count (4) and the annotation count
// (4). For example, with no layout values, version 1, one ordinary bar of 4 quarters and no
// annotations, the size is 8 + 15 + 4 × kCellBytes.
size_t PayloadSize(const std::vector<Bar>& score_bars, const std::vector<Annotation>& score_annotations,
    bool no_layout_values, int version)
{
    size_t size = (no_layout_values ? 0 : kLayoutBytes) + 4 + 4;
    // The 4 here is the marked-bar count.
    if (version >= 2) {
        size += 4;
        for (const Bar& bar : score_bars)
            if (HasRoadMap(bar)) size += kRoadMapEntryBytes + std::min(bar.section.size(), kMaxSectionMarkLength);
    }
    for (const Bar& bar : score_bars)
        size += kBarHeaderBytes + (bar.simile == 0 ? bar.notes.size() * kCellBytes : 0);
    for (const Annotation& a : score_annotations) {
        size += kAnnotationHeaderBytes;
        for (const std::vector<char>& line : a.lines)
            size += 4 + line.size();
    }
    return size;
}

void WriteSnapshot(std::vector<uint8_t>& out, const std::vector<Bar>& score_bars,
    const std::vector<Annotation>& score_annotations, bool compress, bool no_layout_values, int version)
{
    const size_t payload = PayloadSize(score_bars, score_annotations, no_layout_values, version);
    // ByteWriter writes through a raw pointer, so the buffer must be exactly the header plus
    // PayloadSize before writing starts.
    out.resize(kSnapshotHeaderSize + payload);
    ByteWriter w(out.data());
    // A first header field of 0 marks the snapshot as uncompressed.
    w.I32(0);
    w.I32(static_cast<int32_t>(payload));
    WritePayload(w, score_bars, score_annotations, no_layout_values, version);
    // The undo path passes false here and compresses on its worker, so this branch runs the
    // compressor on the calling thread.
    if (compress) {
        std::vector<uint8_t> compressed;
        CompressSnapshot(out, compressed);
        out.swap(compressed);
    }
}

} // namespace

// Returns 2 as soon as one bar has a road map, otherwise 1. Version 0 is never written; it is only
// read.
int ScoreVersion(const std::vector<Bar>& score_bars)
{
    for (const Bar& bar : score_bars)
        if (HasRoadMap(bar)) return 2;
    return 1;
}

size_t SnapshotPayloadSize(bool no_layout_values, int version)
{
    // A negative version stands for the open score's own version.
    return PayloadSize(bars, annotations, no_layout_values, version < 0 ? ScoreVersion(bars) : version);
}

void SaveUndoData(std::vector<uint8_t>& out, bool compress, bool no_layout_values, int version)
{
    WriteSnapshot(out, bars, annotations, compress, no_layout_values, version < 0 ? ScoreVersion(bars) : version);
}

void SaveScoreSnapshot(std::vector<uint8_t>& out, const ScoreData& score, int version)
{
    // The snapshot is always compressed and never carries layout values.
    WriteSnapshot(out, score.bars, score.annotations, true, true, version);
}

void CompressSnapshot(const std::vector<uint8_t>& raw_snapshot, std::vector<uint8_t>& out)
{
    // Leaves the input's 8-byte header aside and compresses only the payload behind it.
    const size_t payload = raw_snapshot.size() - kSnapshotHeaderSize;
    // FastlzBufferSize gives room beyond the payload size. The result is shrunk to the bytes
    // actually written at the end.
    out.resize(kSnapshotHeaderSize + FastlzBufferSize(payload));
    const size_t n
        = FastlzCompress(raw_snapshot.data() + kSnapshotHeaderSize, payload, out.data() + kSnapshotHeaderSize);
    ByteWriter w(out.data());
    // The header is written after compression, once the compressed length n is known; the raw
    // length follows it.
    w.I32(static_cast<int32_t>(n));
    w.I32(static_cast<int32_t>(payload));
    out.resize(kSnapshotHeaderSize + n);
}

bool DecodeSnapshot(
    const uint8_t* data, size_t size, bool no_layout_values, int version, ScoreData& out, std::string* error)
{
    ByteReader header(data, size);
    int32_t compressed, raw;
    if (!header.I32(compressed) || !header.I32(raw)) return Fail(error, "the score's header is cut off");
    // A negative raw length, or one past the 1 GiB ceiling, is refused before any allocation.
    if (raw < 0 || raw > kMaxPayload) return Fail(error, "the score claims an impossible size");
    const size_t body = header.remaining();
    // A compressed length below 1 means the body is the payload itself, which must be exactly raw
    // bytes long.
    if (compressed < 1) {
        if (static_cast<size_t>(raw) != body)
            return Fail(error, "the score holds " + std::to_string(body) + " bytes, not " + std::to_string(raw));
        ByteReader r(header.position(), body);
        return ReadPayload(r, no_layout_values, version, out, error);
    }
    // A compressed body must be exactly as long as its header claims.
    if (static_cast<size_t>(compressed) != body)
        return Fail(
            error, "the compressed score holds " + std::to_string(body) + " bytes, not " + std::to_string(compressed));
    // A block expands at most 255 times; a larger claim is damage, not a score to allocate for.
    if (raw > int64_t(compressed) * 256) return Fail(error, "the score claims an impossible size");
    // Not cleared first: the decompression writes every byte or the score is refused.
    const size_t payload_size = static_cast<size_t>(raw);
    // The buffer is only allocated after the claim has passed both size bounds.
    const std::unique_ptr<uint8_t[]> payload(new uint8_t[payload_size]);
    // A compressed snapshot may not claim an empty payload, and the decompressor must produce
    // exactly raw bytes.
    if (raw == 0 || FastlzDecompress(header.position(), body, payload.get(), payload_size) != payload_size)
        return Fail(error, "the compressed score is damaged");
    ByteReader r(payload.get(), payload_size);
    return ReadPayload(r, no_layout_values, version, out, error);
}

// The bars and annotations are replaced even when this returns false. False only means that no
// layout values were applied.
bool SetScoreData(ScoreData&& data)
{
    bars = std::move(data.bars);
    annotations = std::move(data.annotations);
    if (!data.has_layout_values) return false;
    doc_settings.strip_width = data.strip_width;
    doc_settings.ideal_staff_spacing = data.ideal_staff_spacing;
    doc_settings.blend_factor = data.blend_factor;
    doc_settings.duration_factor = data.duration_factor;
    return true;
}

// Decodes into a temporary first so that a damaged snapshot leaves the open score untouched. The
// error text is discarded, since nullptr is passed for it.
bool RestoreUndoData(const std::vector<uint8_t>& snapshot, bool no_layout_values, int version, bool* layout_values)
{
    ScoreData data;
    if (!DecodeSnapshot(snapshot.data(), snapshot.size(), no_layout_values, version, data, nullptr)) return false;
    const bool applied = SetScoreData(std::move(data));
    // When the snapshot has no layout values, the flag comes back false even though the score was
    // still restored.
    if (layout_values) *layout_values = applied;
    return true;
}
