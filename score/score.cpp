// The score model's globals, tables and the small operations on bars and cells that every editor of the
// score shares.
#include "score/score.h"
#include "score/text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <charconv>
#include <cstring>

// The open document and its derived seconds per quarter note, 0.6 s (a tempo of 100) until
// ComputeSecsPerNote reads the tempo.
std::vector<Bar> bars;
std::vector<Annotation> annotations;
DocumentSettings doc_settings;
float secs_per_note = 0.6f;

namespace {

// Byte-wise hash: each byte is xored into h, then h is multiplied. Value hashes an object's bytes;
// Text hashes a string with its NUL, so "ab" then "c" differs from "a" then "bc".
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* p, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    }
    template <typename T> void Value(T v) { Bytes(&v, sizeof v); }
    void Text(const char* s) { Bytes(s, std::strlen(s) + 1); }
};

} // namespace

// Cells are hashed through their BaseQuarterNote part only; the cell count and each line's length
// follow their bytes, so moving content between bars or lines changes the result.
uint64_t ScoreFingerprint()
{
    Fnv f;
    for (const Bar& bar : bars) {
        for (const Cells::QuarterNote& cell : bar.notes)
            f.Bytes(static_cast<const Cells::BaseQuarterNote*>(&cell), sizeof(Cells::BaseQuarterNote));
        f.Value(bar.notes.size()), f.Value(bar.repeat_quarters), f.Value(bar.width), f.Value(bar.simile);
        f.Value(bar.begin_repeat), f.Value(bar.end_repeat), f.Value(bar.line_break);
        f.Value(bar.repeat_count), f.Value(bar.endings), f.Value(bar.marks), f.Value(bar.jump),
            f.Text(bar.section.c_str());
    }
    for (const Annotation& a : annotations) {
        f.Value(a.x), f.Value(a.y), f.Value(a.height_in_pnts), f.Value(a.flags);
        for (const std::vector<char>& line : a.lines)
            f.Bytes(line.data(), line.size()), f.Value(line.size());
    }
    const DocumentSettings& s = doc_settings;
    // Text fields are hashed up to their NUL, so bytes after it in the fixed arrays do not count,
    // while notation_key_grid is hashed whole.
    for (const char* text : { s.title, s.subtitle, s.composer, s.transcriber, s.tempo, s.song_file_name })
        f.Text(text);
    for (bool b : { s.draw_grid_lines, s.number_editor_bars, s.click_enabled, s.number_pages, s.number_layout_bars,
             s.number_once_per_strip })
        f.Value(b);
    for (int32_t v : { s.song_start_offset, s.song_volume, s.samples_volume, s.click_volume })
        f.Value(v);
    f.Bytes(s.notation_key_grid, sizeof s.notation_key_grid);
    for (float v : { s.horz_margin, s.vert_margin, s.strip_width, s.min_staff_spacing, s.ideal_staff_spacing,
             s.blend_factor, s.duration_factor })
        f.Value(v);
    return f.h;
}

// The two tables invert each other: subdivs[2] is 8 and subdiv_indices[8] is 2; an offset no
// position has maps to -1.
const int subdivs[Cells::kNumPositions] = { 0, 6, 8, 12, 16, 18, 24, 30, 32, 36, 40, 42 };

const int subdiv_indices[48] = {
    0,
    -1,
    -1,
    -1,
    -1,
    -1,
    1,
    -1,
    2,
    -1,
    -1,
    -1,
    3,
    -1,
    -1,
    -1,
    4,
    -1,
    5,
    -1,
    -1,
    -1,
    -1,
    -1,
    6,
    -1,
    -1,
    -1,
    -1,
    -1,
    7,
    -1,
    8,
    -1,
    -1,
    -1,
    9,
    -1,
    -1,
    -1,
    10,
    -1,
    11,
    -1,
    -1,
    -1,
    -1,
    -1,
};

// Rows hold positions, not offsets: row 4 gives positions 0, 3, 6, 9, whose subdivs are 0, 12, 24,
// 36, four equal parts of 48. Rows 0, 5 and 7 begin with -1.
const int subdiv_remap[9][8] = {
    { -1, -1, -1, -1, -1, -1, -1, -1 },
    { 0, -1, -1, -1, -1, -1, -1, -1 },
    { 0, 6, -1, -1, -1, -1, -1, -1 },
    { 0, 4, 8, -1, -1, -1, -1, -1 },
    { 0, 3, 6, 9, -1, -1, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1 },
    { 0, 2, 4, 6, 8, 10, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1 },
    { 0, 1, 3, 5, 6, 7, 9, 11 },
};

// Copies row k up to its first -1, at most eight entries: k = 3 returns 3 with out holding 0, 4,
// 8; rows 0, 5 and 7 return 0.
int SubdivisionPositions(int k, int out[8])
{
    if (k < 1 || k > 8 || subdiv_remap[k][0] < 0) return 0;
    int n = 0;
    while (n < 8 && subdiv_remap[k][n] >= 0) {
        out[n] = subdiv_remap[k][n];
        n++;
    }
    return n;
}

const char* const track_names[Cells::kNumTracks] = {
    "Kick",
    "Kick 2",
    "Snare",
    "Rimshot",
    "Cross Stick",
    "Very High Tom",
    "High Tom",
    "Mid Tom",
    "Floor Tom",
    "Floor Tom 2",
    "Hi-hat Pedal",
    "Hi-hat Splash",
    "Crash",
    "Crash 2",
    "Crash 3",
    "Splash",
    "Splash 2",
    "Ride",
    "Ride Bell",
    "China",
    "Cowbell",
    "Tambourine",
    "Hi-hat",
};

const char* const notation_key_track_names[kNumNotationKeyRows] = {
    "Kick",
    "Kick 2",
    "Snare",
    "Rimshot",
    "Cross stick",
    "Very high tom",
    "High tom",
    "Mid tom",
    "Floor tom",
    "Floor tom 2",
    "Closed hi-hat",
    "Half-open hi-hat",
    "Open hi-hat",
    "Hi-hat pedal",
    "Hi-hat splash",
    "Crash",
    "Crash 2",
    "Crash 3",
    "Splash",
    "Splash 2",
    "Ride",
    "Ride bell",
    "China",
    "Cowbell",
    "Tambourine",
};

const char* const notation_key_row_keys[kNumNotationKeyRows]
    = { "Kick", "Kick2", "Snare", "Rimshot", "CrossStick", "VHighTom", "HighTom", "MidTom", "FloorTom", "FloorTom2",
          "ClosedHihat", "HalfOpenHH", "OpenHihat", "HihatPedal", "HihatSplash", "Crash", "Crash2", "Crash3", "Splash",
          "Splash2", "Ride", "RideBell", "China", "Cowbell", "Tambourine" };

// Tracks up to FloorTom2 keep their number as their row, later tracks sit three rows further, past
// the hi-hat's three, and Hi-hat takes the closed row. TrackOfNotationKeyRow undoes this: rows 10
// to 12 give Hi-hat, row 13 gives track 10.
int NotationKeyRowOfTrack(int track)
{
    if (track == Cells::Hihat) return kClosedHihatRow;
    return track <= Cells::FloorTom2 ? track : track + 3;
}

int TrackOfNotationKeyRow(int row)
{
    if (row < kClosedHihatRow) return row;
    if (row <= kOpenHihatRow) return Cells::Hihat;
    return row - 3;
}

// The Hi-hat track is named as a whole rather than by its closed row.
const char* DrumName(int track)
{
    return track == Cells::Hihat ? "Hi-hat" : notation_key_track_names[NotationKeyRowOfTrack(track)];
}

// open wins when both flags are set.
const char* HihatRowName(bool half_open, bool open)
{
    return notation_key_track_names[open ? kOpenHihatRow : half_open ? kHalfOpenHihatRow : kClosedHihatRow];
}

bool IsFootTrack(int track)
{
    return track == Cells::Kick || track == Cells::Kick2 || track == Cells::HihatPedal || track == Cells::HihatSplash;
}

// Thresholds lie between the written volumes: 204 to 255 accent, 51 to 203 normal, below 51 ghost,
// so 230, 190 and 25 each land in their own class.
VolumeClass ClassifyVolume(int volume)
{
    if (volume > 203) return VolumeClass::Accent;
    if (volume < 51) return VolumeClass::Ghost;
    return VolumeClass::Normal;
}

// Classifies first, so a volume between the written ones moves on from its class: 150 is normal
// and becomes 230.
uint8_t NextVolume(int volume)
{
    switch (ClassifyVolume(volume)) {
    case VolumeClass::Normal:
        return kAccentVolume;
    case VolumeClass::Accent:
        return kGhostVolume;
    case VolumeClass::Ghost:
        break;
    }
    return kNormalVolume;
}

// Below 85 closed, 85 to 169 half open, above that open; 0, 128 and 255 each fall in their own
// class.
OpennessClass ClassifyOpenness(int openness)
{
    if (openness < 85) return OpennessClass::Closed;
    if (openness <= 169) return OpennessClass::HalfOpen;
    return OpennessClass::Open;
}

// simile is set before SetQuarterCount so a simile bar stores the count and no cells; the width
// comes last, as it depends on both.
Bar MakeEmptyBar(int count, int simile)
{
    assert(count >= 1 && count <= kMaxQuarterNotesPerBar && "a bar holds 1 to 99 quarter notes");
    Bar bar;
    bar.simile = simile;
    SetQuarterCount(bar, count);
    bar.width = DefaultBarWidth(bar);
    return bar;
}

// Simile bars have fixed widths whatever their count; an ordinary bar of 4 quarters gets 17 × 4 =
// 68.
float DefaultBarWidth(const Bar& bar)
{
    if (bar.simile == 1) return 34.0f;
    if (bar.simile == 2) return 68.0f;
    return kEditorUnitsPerQuarterNote * static_cast<float>(QuarterCount(bar));
}

// Turning an existing bar into a simile bar drops its cells.
void SetQuarterCount(Bar& bar, int count)
{
    if (bar.simile != 0) {
        bar.notes.clear();
        bar.repeat_quarters = count;
    } else {
        bar.notes.resize(static_cast<size_t>(count));
        bar.repeat_quarters = 0;
    }
}

// The width keeps its size per quarter: 68 for 4 quarters becomes 85 for 5. A count below 1 (a
// simile bar without a count) is refused, which also keeps the division off zero.
bool AddQuarterNote(Bar& bar)
{
    const int count = QuarterCount(bar);
    if (count >= kMaxQuarterNotesPerBar || count < 1) return false;
    SetQuarterCount(bar, count + 1);
    bar.width = bar.width / static_cast<float>(count) * static_cast<float>(count + 1);
    return true;
}

// Past the check the count is at least 2, so the bar keeps at least one quarter and the division
// is never by zero.
bool RemoveQuarterNote(Bar& bar)
{
    const int count = QuarterCount(bar);
    if (count <= 1) return false;
    SetQuarterCount(bar, count - 1);
    bar.width = bar.width / static_cast<float>(count) * static_cast<float>(count - 1);
    return true;
}

void RemoveNote(Cells::BaseQuarterNote& cell, int track, int position)
{
    cell.note_flags[track][position] = 0;
    cell.note_volumes[track][position] = 0;
    if (track == Cells::Hihat) cell.hihat_openness[position] = 0;
}

// Both grace bits are cleared first, so a flam asked for on a drag replaces it, and asking again
// for the kind already set removes it.
void ToggleGraceNote(Cells::BaseQuarterNote& cell, int track, int position, uint8_t flam_or_drag)
{
    assert((flam_or_drag == NOTE_FLAM || flam_or_drag == NOTE_DRAG) && "a grace note is a flam or a drag");
    uint8_t& flags = cell.note_flags[track][position];
    const bool had = (flags & flam_or_drag) != 0;
    flags &= static_cast<uint8_t>(~(NOTE_FLAM | NOTE_DRAG));
    if (!had) flags |= flam_or_drag;
}

// Foot tracks are refused with the flags untouched; otherwise the two hands toggle as the grace
// notes do.
bool ToggleSticking(Cells::BaseQuarterNote& cell, int track, int position, uint8_t hand)
{
    assert((hand == NOTE_LEFT || hand == NOTE_RIGHT) && "sticking is left or right");
    if (IsFootTrack(track)) return false;
    uint8_t& flags = cell.note_flags[track][position];
    const bool had = (flags & hand) != 0;
    flags &= static_cast<uint8_t>(~(NOTE_LEFT | NOTE_RIGHT));
    if (!had) flags |= hand;
    return true;
}

float SecsPerNoteFromTempo(const char* tempo_text)
{
    // Read the leading decimal number the way the C library does in the "C" locale, but independent of
    // whatever locale the desktop toolkit may have set: blanks, an optional sign, digits, a fraction.
    const char* p = tempo_text;
    // std::from_chars accepts neither leading blanks nor a '+', so both are consumed here and the
    // sign is applied after parsing.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    double value = 0.0;
    const char* end = p + std::strlen(p);
    // "120" gives 60 / 120 = 0.5 s; "" or "abc" fails, reads 0, is raised to 10 and gives 6 s; an
    // out-of-range number reads as 1e30 and is cut to 1000, giving 0.06 s; NaN becomes 0.
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) value = 0.0;
    if (result.ec == std::errc::result_out_of_range) value = 1e30;
    if (negative) value = -value;
    if (std::isnan(value)) value = 0.0;
    if (value < 10.0) value = 10.0;
    if (value > 1000.0) value = 1000.0;
    return static_cast<float>(60.0 / value);
}

ExportSongInfo ExportedSongInfo()
{
    // A field equal to its placeholder exports as empty; the transcriber has none and passes
    // nullptr, so it is copied as typed.
    const auto given = [](const char* text, const char* placeholder) {
        return std::string(placeholder && std::strcmp(text, placeholder) == 0 ? "" : text);
    };
    return { given(doc_settings.title, kTitlePlaceholder), given(doc_settings.subtitle, kSubtitlePlaceholder),
        given(doc_settings.composer, kComposerPlaceholder), given(doc_settings.transcriber, nullptr) };
}

void ComputeSecsPerNote()
{
    secs_per_note = SecsPerNoteFromTempo(doc_settings.tempo);
}

// A size of 0 or less writes nothing; n is at most dst_size - 1, leaving room for the NUL, and
// memmove lets text overlap dst.
void CopyString(char* dst, int dst_size, const char* text)
{
    if (dst_size <= 0) return;
    const size_t n = FitUtf8(text, static_cast<size_t>(dst_size - 1)); // never inside a character
    std::memmove(dst, text, n);
    dst[n] = '\0';
}

// An ordinary bar shifts the last two ordinary bars along and clears the one-bar-repeat flag.
int SimileSources::Next(const Bar& bar, int i, int out[2])
{
    if (bar.simile == 0) {
        before_last_ = last_;
        last_ = i;
        one_bar_repeat_since_ = false;
        return 0;
    }
    // out[0] is written even when it is -1, but the count is then 0.
    if (bar.simile == 1) {
        one_bar_repeat_since_ = true;
        out[0] = last_;
        return last_ >= 0 ? 1 : 0;
    }
    // No ordinary bar has come yet, so a two-bar repeat has nothing to play.
    if (last_ < 0) return 0;
    // After a one-bar repeat the two bars sound as the last ordinary bar twice; otherwise as the two
    // ordinary bars before the sign (the last alone when there is no bar before it).
    const int first = one_bar_repeat_since_ ? last_ : before_last_;
    // Bars 0 and 1 ordinary, then a two-bar repeat: 0 and 1. Bar 0, a one-bar repeat, then a
    // two-bar repeat: 0 and 0. A two-bar repeat after bar 0 alone: before_last_ is -1, so also 0
    // and 0.
    out[0] = first >= 0 ? first : last_;
    out[1] = last_;
    return 2;
}
