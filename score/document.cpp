// Reading and writing .drx documents. A file is read whole and checked completely before anything of the
// open document changes; a file is written whole to a temporary file that then replaces the old one.
#include "score/document.h"
#include "platform/errors.h"
#include "score/text.h"
#include "platform/platform.h"

#include "platform/replacing_file.h"
#include "score/bytes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Files larger than 1 GiB (2^30 bytes) are refused by ReadWholeFile before parsing.
constexpr size_t kMaxFileSize = size_t(1) << 30;

// Written as a 32-bit length followed by the bytes, with no terminator; SerializeDrx counts strlen
// of each string when sizing the buffer, so the two must agree.
void WriteString(ByteWriter& w, const char* s)
{
    const size_t n = std::strlen(s);
    w.I32(static_cast<int32_t>(n));
    w.Bytes(s, n);
}

bool ReadString(ByteReader& r, char* out, size_t capacity, const char* what, std::string* error)
{
    int32_t n;
    if (!r.I32(n)) return Fail(error, std::string("the ") + what + " is cut off");
    // The length must leave room for the terminator: with a capacity of 64, at most 63 bytes are
    // accepted, and negative lengths are refused.
    if (n < 0 || static_cast<size_t>(n) >= capacity)
        return Fail(error,
            std::string("the ") + what + " is " + std::to_string(n) + " bytes long (at most "
                + std::to_string(capacity - 1) + ")");
    if (!r.Bytes(out, static_cast<size_t>(n))) return Fail(error, std::string("the ") + what + " is cut off");
    // Safe to index because n < capacity was checked above.
    out[n] = '\0';
    return true;
}

bool ReadBool(ByteReader& r, bool& out)
{
    uint8_t b;
    if (!r.U8(b)) return false;
    // Any non-zero byte reads as true.
    out = b != 0;
    return true;
}

int32_t ClampVolume(int32_t v)
{
    // Out-of-range volumes are clamped instead of being refused: -5 gives 0 and 1500 gives 1000.
    return v < 0 ? 0 : v > 1000 ? 1000 : v;
}

void AppendJsonString(std::string& out, const char* s)
{
    // UTF-8 passes through; a byte that starts no valid sequence is read as Windows-1252, so the output is
    // valid JSON whatever the string holds.
    out += '"';
    for (const char* p = s; *p;) {
        // NextCodepoint advances p past one sequence; start keeps where it began, so p - start is
        // the byte length of that sequence.
        const char* start = p;
        const uint32_t c = NextCodepoint(p);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else if (p - start > 1 || static_cast<uint8_t>(*start) < 0x80) {
                out.append(start, static_cast<size_t>(p - start)); // as it is
            } else {
                AppendUtf8(out, c);
            }
        }
    }
    out += '"';
}

std::string JsonFloat(float v)
{
    char buf[32];
    // %g keeps at most six significant digits and drops trailing zeros, so 0.5f gives "0.5".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

} // namespace

namespace {

std::vector<uint8_t> SerializeDrx(const DocumentSettings& s, const std::vector<uint8_t>& snapshot, int version)
{
    // Fixed part: 4 magic, 6 string length prefixes of 4 bytes, 2 display flags, 3 audio ints, the
    // click flag and its volume, the key grid, 3 numbering flags and 7 floats. It must match the
    // writes below exactly, because ByteWriter does no bounds checks.
    size_t header = 4 + 6 * 4 + 2 + 4 * 3 + 1 + 4 + sizeof s.notation_key_grid + 3 + 7 * 4;
    for (const char* str : { s.title, s.subtitle, s.composer, s.transcriber, s.tempo, s.song_file_name })
        header += std::strlen(str);
    std::vector<uint8_t> file(header + snapshot.size());
    ByteWriter w(file.data());
    // The version becomes the fourth magic byte, so version 1 gives "DRX1"; only 0..9 fit in one
    // digit.
    const char magic[4] = { 'D', 'R', 'X', static_cast<char>('0' + version) };
    w.Bytes(magic, 4);
    for (const char* str : { s.title, s.subtitle, s.composer, s.transcriber, s.tempo })
        WriteString(w, str);
    w.U8(s.draw_grid_lines);
    w.U8(s.number_editor_bars);
    WriteString(w, s.song_file_name);
    w.I32(s.song_start_offset);
    w.I32(s.song_volume);
    w.I32(s.samples_volume);
    w.U8(s.click_enabled);
    w.I32(s.click_volume);
    w.Bytes(s.notation_key_grid, sizeof s.notation_key_grid);
    w.U8(s.number_pages);
    w.U8(s.number_layout_bars);
    w.U8(s.number_once_per_strip);
    for (float f : { s.horz_margin, s.vert_margin, s.strip_width, s.min_staff_spacing, s.ideal_staff_spacing,
             s.blend_factor, s.duration_factor })
        w.F32(f);
    // The snapshot comes last, and ParseDrx hands every remaining byte to DecodeSnapshot.
    w.Bytes(snapshot.data(), snapshot.size());
    return file;
}

} // namespace

bool SameDocumentSettings(const DocumentSettings& a, const DocumentSettings& b)
{
    // Both headers are serialised with no snapshot and the same version, so only the settings
    // bytes can differ. Strings compare up to their terminator, and floats compare by their bits,
    // so 0.0 and -0.0 count as different.
    return SerializeDrx(a, {}, 1) == SerializeDrx(b, {}, 1);
}

std::vector<uint8_t> SerializeDrx()
{
    std::vector<uint8_t> snapshot;
    // The same version goes into the snapshot and into the magic, so a reader decodes the snapshot
    // with the version it was written in.
    const int version = ScoreVersion(bars);
    SaveUndoData(snapshot, true, true, version);
    return SerializeDrx(doc_settings, snapshot, version);
}

std::vector<uint8_t> SerializeDrx(const Document& doc)
{
    std::vector<uint8_t> snapshot;
    const int version = ScoreVersion(doc.score.bars);
    SaveScoreSnapshot(snapshot, doc.score, version);
    return SerializeDrx(doc.settings, snapshot, version);
}

bool ParseDrx(const uint8_t* data, size_t size, Document& doc, std::string* error, bool* bad_magic)
{
    // Cleared first, so a value left from an earlier call cannot survive a failure of another
    // kind.
    if (bad_magic) *bad_magic = false;
    ByteReader r(data, size);
    char magic[4];
    // Fewer than four bytes, a wrong "DRX" prefix or a non-digit fourth byte all count as no
    // document at all.
    if (!r.Bytes(magic, 4) || std::memcmp(magic, "DRX", 3) != 0 || magic[3] < '0' || magic[3] > '9') {
        if (bad_magic) *bad_magic = true;
        return Fail(error, "not a Ludra document");
    }
    // A newer version fails without setting *bad_magic, so callers can tell a newer document from
    // a foreign file.
    if (magic[3] - '0' > kNewestScoreVersion) return Fail(error, "made by a newer version of Ludra");
    doc.version = magic[3] - '0';
    DocumentSettings& s = doc.settings;
    // From here on, a failure leaves doc partly filled, so callers use doc only after a true
    // result.
    s = DocumentSettings {};
    // Reading stops at the first failing string; ReadString has already set the message.
    if (!ReadString(r, s.title, sizeof s.title, "title", error)
        || !ReadString(r, s.subtitle, sizeof s.subtitle, "subtitle", error)
        || !ReadString(r, s.composer, sizeof s.composer, "composer", error)
        || !ReadString(r, s.transcriber, sizeof s.transcriber, "transcriber", error)
        || !ReadString(r, s.tempo, sizeof s.tempo, "tempo", error))
        return false;
    if (!ReadBool(r, s.draw_grid_lines) || !ReadBool(r, s.number_editor_bars))
        return Fail(error, "the display settings are cut off");
    if (!ReadString(r, s.song_file_name, sizeof s.song_file_name, "song file name", error)) return false;
    if (!r.I32(s.song_start_offset) || !r.I32(s.song_volume) || !r.I32(s.samples_volume)
        || !ReadBool(r, s.click_enabled) || !r.I32(s.click_volume))
        return Fail(error, "the audio settings are cut off");
    s.song_volume = ClampVolume(s.song_volume);
    s.samples_volume = ClampVolume(s.samples_volume);
    s.click_volume = ClampVolume(s.click_volume);
    if (!r.Bytes(s.notation_key_grid, sizeof s.notation_key_grid)) return Fail(error, "the notation key is cut off");
    if (!ReadBool(r, s.number_pages) || !ReadBool(r, s.number_layout_bars) || !ReadBool(r, s.number_once_per_strip))
        return Fail(error, "the page numbering settings are cut off");
    for (float* f : { &s.horz_margin, &s.vert_margin, &s.strip_width, &s.min_staff_spacing, &s.ideal_staff_spacing,
             &s.blend_factor, &s.duration_factor }) {
        if (!r.F32(*f)) return Fail(error, "the page formatting is cut off");
        // NaN and infinity are refused in all seven values, and only the staff width must also be
        // positive.
        if (!std::isfinite(*f)) return Fail(error, "the page formatting holds a value that is not a number");
    }
    if (s.strip_width <= 0) return Fail(error, "the staff width is not positive");
    doc.score = ScoreData {};
    std::string why;
    // Every byte after the header is the snapshot; why is prefixed so the message says which part
    // is damaged.
    if (!DecodeSnapshot(r.position(), r.remaining(), true, doc.version, doc.score, &why))
        return Fail(error, "the score is damaged: " + why);
    return true;
}

bool ReadDrxFile(const char* path, Document& doc, std::string* error, bool* bad_magic)
{
    if (bad_magic) *bad_magic = false;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, kMaxFileSize, data, error)) {
        // Only this exact message from ReadWholeFile is reworded; any other error passes through
        // unchanged.
        if (error && *error == "it is a folder, not a file") *error = "it is a folder, not a document";
        return false;
    }
    return ParseDrx(data.data(), data.size(), doc, error, bad_magic);
}

namespace {

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes, std::string* error)
{
    return WriteFileReplacing(path, bytes.data(), bytes.size(), error);
}

} // namespace

bool WriteDrxFile(const char* path, std::string* error)
{
    // Serialises the open document, from the global bars and doc_settings, rather than a Document
    // value.
    return WriteBytes(path, SerializeDrx(), error);
}

bool WriteDrxFile(const Document& doc, const char* path, std::string* error)
{
    return WriteBytes(path, SerializeDrx(doc), error);
}

namespace {

// Per drum with notes (ordinary bars only): accents, ghost notes, flams, drags, sticking, and the hi-hat's
// openness.
std::string MarksJson(const std::vector<Bar>& bars)
{
    // One set of counts per track; openness is indexed by the ClassifyOpenness result, whose 0, 1
    // and 2 are printed as closed, half_open and open.
    struct Counts {
        int notes = 0, accents = 0, ghosts = 0, flams = 0, drags = 0, left = 0, right = 0;
        int openness[3] = {};
    };
    Counts counts[Cells::kNumTracks];
    for (const Bar& bar : bars) {
        // Bars with a non-zero simile value are skipped, so their cells add nothing to any count.
        if (bar.simile != 0) continue;
        for (const Cells::QuarterNote& cell : bar.notes)
            for (int t = 0; t < Cells::kNumTracks; t++)
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    const uint8_t f = cell.note_flags[t][p];
                    if (!(f & NOTE_PRESENT)) continue;
                    Counts& c = counts[t];
                    c.notes++;
                    const VolumeClass v = ClassifyVolume(cell.note_volumes[t][p]);
                    // Each comparison adds 0 or 1.
                    c.accents += v == VolumeClass::Accent;
                    c.ghosts += v == VolumeClass::Ghost;
                    c.flams += (f & NOTE_FLAM) != 0;
                    c.drags += (f & NOTE_DRAG) != 0;
                    c.left += (f & NOTE_LEFT) != 0;
                    c.right += (f & NOTE_RIGHT) != 0;
                    if (t == Cells::Hihat) c.openness[static_cast<int>(ClassifyOpenness(cell.hihat_openness[p]))]++;
                }
    }
    std::string j = "{";
    bool first = true;
    for (int t = 0; t < Cells::kNumTracks; t++) {
        const Counts& c = counts[t];
        // Tracks without notes are left out, so an empty score gives "{}".
        if (!c.notes) continue;
        j += first ? "\n    " : ",\n    ";
        first = false;
        AppendJsonString(j, track_names[t]);
        j += ": {\"accents\": " + std::to_string(c.accents) + ", \"ghosts\": " + std::to_string(c.ghosts)
            + ", \"flams\": " + std::to_string(c.flams) + ", \"drags\": " + std::to_string(c.drags)
            + ", \"left\": " + std::to_string(c.left) + ", \"right\": " + std::to_string(c.right);
        if (t == Cells::Hihat)
            j += ", \"closed\": " + std::to_string(c.openness[0]) + ", \"half_open\": " + std::to_string(c.openness[1])
                + ", \"open\": " + std::to_string(c.openness[2]);
        j += "}";
    }
    // The closing brace is indented to sit under the "marks" key in DocumentInfoJson.
    return j + (first ? "}" : "\n  }");
}

} // namespace

std::string DocumentInfoJson(const Document& doc)
{
    const DocumentSettings& s = doc.settings;
    std::string j = "{\n  \"version\": " + std::to_string(doc.version) + ",\n";
    const std::pair<const char*, const char*> strings[]
        = { { "title", s.title }, { "subtitle", s.subtitle }, { "composer", s.composer },
              { "transcriber", s.transcriber }, { "tempo", s.tempo }, { "song_file", s.song_file_name } };
    for (const auto& [key, value] : strings) {
        j += "  \"" + std::string(key) + "\": ";
        AppendJsonString(j, value);
        j += ",\n";
    }
    j += "  \"seconds_per_quarter_note\": " + JsonFloat(SecsPerNoteFromTempo(s.tempo)) + ",\n";
    // flag returns a C string; the first one is wrapped in std::string so that the + chain below
    // builds a string.
    auto flag = [](bool b) { return b ? "true" : "false"; };
    j += "  \"settings\": {\"grid_lines\": " + std::string(flag(s.draw_grid_lines)) + ", \"editor_bar_numbers\": "
        + flag(s.number_editor_bars) + ", \"song_start_offset_ms\": " + std::to_string(s.song_start_offset)
        + ", \"song_volume\": " + std::to_string(s.song_volume)
        + ", \"samples_volume\": " + std::to_string(s.samples_volume) + ", \"click\": " + flag(s.click_enabled)
        + ", \"click_volume\": " + std::to_string(s.click_volume) + ", \"page_numbers\": " + flag(s.number_pages)
        + ", \"layout_bar_numbers\": " + flag(s.number_layout_bars) + ", \"number_first_bar_of_staff_only\": "
        + flag(s.number_once_per_strip) + ", \"horizontal_margin\": " + JsonFloat(s.horz_margin)
        + ", \"vertical_margin\": " + JsonFloat(s.vert_margin) + ", \"staff_width\": " + JsonFloat(s.strip_width)
        + ", \"min_staff_spacing\": " + JsonFloat(s.min_staff_spacing) + ", \"ideal_staff_spacing\": "
        + JsonFloat(s.ideal_staff_spacing) + ", \"blend_factor\": " + JsonFloat(s.blend_factor)
        + ", \"duration_factor\": " + JsonFloat(s.duration_factor) + "},\n";
    j += "  \"bar_count\": " + std::to_string(doc.score.bars.size()) + ",\n  \"bars\": [";
    for (size_t i = 0; i < doc.score.bars.size(); i++) {
        const Bar& bar = doc.score.bars[i];
        // Separators come before every bar except the first, so no trailing comma is written.
        j += i ? ",\n    " : "\n    ";
        j += "{\"beats\": " + std::to_string(QuarterCount(bar)) + ", \"width\": " + JsonFloat(bar.width)
            + ", \"begin_repeat\": " + flag(bar.begin_repeat) + ", \"end_repeat\": " + flag(bar.end_repeat)
            + ", \"line_break\": " + flag(bar.line_break) + ", \"simile\": " + std::to_string(bar.simile)
            + ", \"notes\": {";
        bool first = true;
        // Simile bars get an empty notes object.
        if (bar.simile == 0) {
            for (int t = 0; t < Cells::kNumTracks; t++) {
                int count = 0;
                for (const Cells::QuarterNote& cell : bar.notes)
                    for (uint8_t f : cell.note_flags[t])
                        count += (f & NOTE_PRESENT) != 0;
                if (!count) continue;
                j += first ? "" : ", ";
                AppendJsonString(j, track_names[t]);
                j += ": " + std::to_string(count);
                first = false;
            }
        }
        j += "}}";
    }
    // With no bars the array closes on the same line, as "[]".
    j += doc.score.bars.empty() ? "],\n" : "\n  ],\n";
    j += "  \"marks\": " + MarksJson(doc.score.bars) + ",\n";
    j += "  \"annotations\": [";
    static const std::pair<uint8_t, const char*> kinds[]
        = { { Annotation::Title, "title" }, { Annotation::Subtitle, "subtitle" }, { Annotation::Composer, "composer" },
              { Annotation::Transcriber, "transcriber" }, { Annotation::Tempo, "tempo" } };
    for (size_t i = 0; i < doc.score.annotations.size(); i++) {
        const Annotation& a = doc.score.annotations[i];
        const char* kind = "text";
        // The last matching kind in the list wins, so flags with both the Title and Tempo bits
        // give "tempo"; with no bits set the kind stays "text".
        for (const auto& [bit, name] : kinds)
            if (a.flags & bit) kind = name;
        j += i ? ",\n    " : "\n    ";
        j += "{\"kind\": \"" + std::string(kind) + "\", \"lines\": [";
        for (size_t k = 0; k < a.lines.size(); k++) {
            j += k ? ", " : "";
            AppendJsonString(j, a.lines[k].data());
        }
        j += "]}";
    }
    // With no annotations the array closes on the same line, before the closing brace of the
    // object.
    j += doc.score.annotations.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return j;
}
