// Engraving one quarter-note cell: heads on the notation key's staff positions, stems, the beat's rests,
// dots, flags, triplet brackets and beams from the pattern table, accents, ghost parentheses, grace notes
// and hi-hat marks; the cell's spacing and extents; and the clef, time signatures and sticking letters.
#include "engrave/codes.h"

#include "engrave/beat_patterns.h"
#include "score/score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Stems, displaced heads, shared columns, dots and grace notes are all measured in this half
// width.
constexpr float kHeadHalfWidth = 0.658f; // every note head is 1.316 wide

} // namespace

// Draws two vertical strokes 0.45 wide, from 0.95 to 3.05 below y. Page y grows downward, so
// drawing y is its negative.
void Codes::AddClef(float x, float y)
{
    AddStroke(x + 0.225f, -(y + 0.95f), -(y + 3.05f), 0.45f);
    AddStroke(x + 1.125f, -(y + 0.95f), -(y + 3.05f), 0.45f);
}

void Codes::AddTimeSignature(float x, float y, int beats)
{
    // The lower figure is always 4; only the beat count on top varies.
    const int four = kTimeSig0 + 4;
    AddShape(x, -(y + 4.01f), four, false, false, false, false, false, 1);
    const int digits[2] = { beats / 10, beats % 10 };
    // A one-digit count skips the leading zero: beats 7 gives digits {0,7} and draws only the 7.
    // The top figure is centred over the 4 by half the difference of their widths.
    const int first = beats >= 10 ? 0 : 1;
    float width = 0;
    for (int i = first; i < 2; i++)
        width += glyphs[kTimeSig0 + digits[i]].x_max;
    float pen = x + (glyphs[four].x_max - width) / 2;
    for (int i = first; i < 2; i++) {
        AddShape(pen, -(y + 2.01f), kTimeSig0 + digits[i], false, false, false, false, false, 1);
        pen += glyphs[kTimeSig0 + digits[i]].x_max;
    }
}

// The hand letter is centred on x. A flam or drag adds half-size letters of the other hand to its
// left under a slur, two letters for a drag, at the same offsets AddCode uses for grace heads.
void Codes::AddSticking(float x, float y, float size, int note_bits)
{
    const bool left = (note_bits & NOTE_LEFT) != 0;
    const char* hand = left ? "L" : "R";
    const char* other = left ? "R" : "L";
    AddString(x - GetTextWidth(hand, size, -1) / 2, y, kFontUnit * size, hand);
    const bool drag = (note_bits & NOTE_DRAG) != 0;
    if (!drag && !(note_bits & NOTE_FLAM)) return;
    const float hw = kHeadHalfWidth, small = size / 2;
    AddShape(x - 1.3f * hw - hw - (drag ? 0.2f : 0), y + 1.1f, kSlur, false, false, false, false, true, 0.5f);
    AddString(x - 1.3f * hw - hw / 2 - GetTextWidth(other, small, -1) / 2, y, kFontUnit * small, other);
    if (drag) AddString(x - 1.3f * hw - 1.5f * hw - GetTextWidth(other, small, -1) / 2, y, kFontUnit * small, other);
}

void Codes::AddStickingLetters(const BaseQuarterNote& cell, const float* ticks, float top)
{
    for (int p = 0; p < kNumPositions; p++) {
        int k = 0;
        // ordered_tracks runs from the lowest line up, so walking it backwards stacks letters from
        // the highest written track down, each 1.5 below the last.
        for (int r = kNumTracks - 1; r >= 0; r--) {
            const int t = ordered_tracks[r].track;
            const uint8_t f = cell.note_flags[t][p];
            if (!IsTrackWritten(t) || !(f & NOTE_PRESENT) || !(f & (NOTE_LEFT | NOTE_RIGHT))) continue;
            AddSticking(ticks[subdivs[p]], top - 1.5f * static_cast<float>(k++), 1.5f, f);
        }
    }
}

// [SECTION] Cells

namespace {

// Bits are the twelve positions of a beat. The duple mask is the duple-only positions plus 0 and
// 6, which the duple and triplet feels share.
constexpr int kDupleMask = 0xAEB; // positions 0, 1, 3, 5, 6, 7, 9, 11
constexpr int kTripletOnlyMask = 0x514; // positions 2, 4, 8, 10
constexpr int kDupleOnlyMask = 0xAAA; // positions 1, 3, 5, 7, 9, 11

// Drawing-y offsets from the head centre where stems attach, by head glyph 10..18.
const float kUpAttach[9] = { 0.1878f, 0.3f, 0.4253f, 0.07f, 0.07f, -0.45f, -0.45f, 0.025f, 0.025f };
const float kDownAttach[9] = { -0.1878f, -0.3f, -0.4253f, -0.07f, -0.07f, -0.45f, -0.45f, -0.025f, -0.025f };
const float kGraceAttach[9] = { 0.0939f, 0.15f, 0.21265f, 0.035f, 0.035f, 0.275f, 0.275f, 0.0125f, 0.0125f };

// Glyphs outside 10..18 attach at the head's centre.
float Attach(const float table[9], int glyph)
{
    return glyph >= 10 && glyph <= 18 ? table[glyph - 10] : 0;
}

struct Voice {
    bool up;
    float stem_end; // drawing y
    float rest_y; // drawing y of rests and their dots
};

Voice VoiceOf(float y, bool split, bool lower)
{
    // Only the lower voice of a split cell stems down, ending 8.24 below y. The upper voice, or an
    // unsplit cell, stems up to drawing y 4.24-y. Its rests rise when the cell is split, to make
    // room for the lower voice.
    if (split && lower) return { false, -(y + 8.24f), -(y + 6) };
    return { true, 4.24f - y, split ? -(y - 1) : -(y + 2) };
}

// The half beats a triplet group with middle tick c covers: bit 0 first half, bit 1 second.
int BracketHalves(int c)
{
    // Middle tick 16 is a whole-beat triplet over both halves, and 8 covers the first half. Any
    // other middle counts as the second half.
    return c == 16 ? 3 : c == 8 ? 1 : 2;
}
int HalfOf(int position)
{
    // Positions 0..5 form the first half beat and 6..11 the second.
    return position < 6 ? 0 : 1;
}

} // namespace

int Codes::CellMask(const BaseQuarterNote& cell) const
{
    // Only written tracks count, so notes on tracks absent from the key affect neither drawing nor
    // spacing.
    int mask = 0;
    for (int t = 0; t < kNumTracks; t++) {
        if (!IsTrackWritten(t)) continue;
        for (int p = 0; p < kNumPositions; p++)
            if (cell.note_flags[t][p] & NOTE_PRESENT) mask |= 1 << p;
    }
    return mask;
}

bool Codes::HasNote(const BaseQuarterNote& cell, int t, int p) const
{
    return IsTrackWritten(t) && (cell.note_flags[t][p] & NOTE_PRESENT);
}

int Codes::HeadGlyph(const BaseQuarterNote& cell, int t, int p) const
{
    if (t == Hihat) {
        // Open and half-open override the hi-hat's head only when the key set a glyph for them.
        // With -1, the track's own head is used.
        const OpennessClass o = ClassifyOpenness(cell.hihat_openness[p]);
        if (o == OpennessClass::Open && open_hihat_glyph != -1) return open_hihat_glyph;
        if (o == OpennessClass::HalfOpen && half_open_hihat_glyph != -1) return half_open_hihat_glyph;
    }
    return tracks[t].glyph;
}

int Codes::HihatMark(const BaseQuarterNote& cell, int p) const
{
    if (!HasNote(cell, Hihat, p)) return -1;
    const OpennessClass o = ClassifyOpenness(cell.hihat_openness[p]);
    if (o == OpennessClass::Open && open_hihat_mark) return kOpen;
    if (o == OpennessClass::HalfOpen && half_open_hihat_mark) return kHalfOpen;
    return -1;
}

void Codes::ComputeDisplaced(int mask, const BaseQuarterNote& cell, uint16_t out[kNumTracks]) const
{
    // out is cleared first. Bit p of out[t] marks track t's head at position p as moved to the
    // other side of the stem.
    std::memset(out, 0, sizeof(uint16_t) * kNumTracks);
    for (int p = 0; p < kNumPositions; p++) {
        if (!(mask & (1 << p))) continue;
        // Ascending line order lets each inner scan stop as soon as the line gap grows too large.
        for (int k = 0; k < kNumTracks; k++) { // lowest line first
            const int a = ordered_tracks[k].track;
            if (!HasNote(cell, a, p)) continue;
            const float line = tracks[a].line;
            bool second = false, blocked = false;
            for (int j = k - 1; j >= 0; j--) {
                const int b = ordered_tracks[j].track;
                if (!IsTrackWritten(b)) continue;
                const float d = line - tracks[b].line;
                if (d > 0.6f) break;
                if (d > 0.4f && HasNote(cell, b, p)) second = true;
            }
            for (int j = k - 1; j >= 0 && second; j--) {
                const int c = ordered_tracks[j].track;
                if (!IsTrackWritten(c)) continue;
                const float d = line - tracks[c].line;
                if (d > 1.1f) break;
                if (d > 0.9f && HasNote(cell, c, p) && !(out[c] & (1 << p))) blocked = true;
            }
            if (second && !blocked) out[a] |= static_cast<uint16_t>(1 << p);
        }
    }
}

int Codes::SharedColumn(const BaseQuarterNote& cell, int t, int p) const
{
    // Heads on the same line at the same position take columns by notation key row: the earliest
    // row gets 0, the next 1, and so on.
    int column = 0;
    for (int u = 0; u < kNumTracks; u++)
        if (u != t && HasNote(cell, u, p) && std::fabs(tracks[u].line - tracks[t].line) < 0.01f
            && NotationKeyRowOfTrack(u) < NotationKeyRowOfTrack(t))
            column++;
    return column;
}

int Codes::VoiceMasks(const BaseQuarterNote& cell, int masks[2]) const
{
    const int mask = CellMask(cell);
    // A cell splits only when the table has no pattern for the whole mask and the mask holds both
    // a duple-only and a triplet-only position; mask 0 or the lone downbeat never splits. Example:
    // positions 3 and 4 give mask 0x18, upper 0x8 and lower 0x10. ComputeCodeExtents repeats this
    // test and must stay in step with it.
    if (mask > 1 && BeatPatternOffsets()[mask] < 0 && (mask & kDupleOnlyMask) && (mask & kTripletOnlyMask)) {
        masks[0] = mask & kDupleMask;
        masks[1] = mask & kTripletOnlyMask;
        return 2;
    }
    masks[0] = mask;
    masks[1] = 0;
    return 1;
}

void Codes::AddCodeWithSplitting(const float* ticks, float y, const BaseQuarterNote& cell, bool color_sticks)
{
    int masks[2];
    // The upper voice is drawn first. Both calls share the member displaced, which each call
    // recomputes for its own mask.
    if (VoiceMasks(cell, masks) == 2) {
        AddCode(ticks, y, masks[0], cell, true, false, color_sticks);
        AddCode(ticks, y, masks[1], cell, true, true, color_sticks);
    } else {
        AddCode(ticks, y, masks[0], cell, false, false, color_sticks);
    }
}

void Codes::AddCode(
    const float* ticks, float y, int mask, const BaseQuarterNote& cell, bool split, bool lower_voice, bool color_sticks)
{
    const Voice voice = VoiceOf(y, split, lower_voice);
    const float hw = kHeadHalfWidth;
    // Fills the member displaced for this voice's mask; is_displaced reads it below.
    ComputeDisplaced(mask, cell, displaced);
    auto centre_y = [&](int t) { return tracks[t].line - 4.5f - y; }; // drawing y of a head's centre
    auto is_displaced = [&](int t, int p) { return (displaced[t] >> p) & 1; };
    // A head that shares its staff position with an earlier one at the same time stands beside it, beyond
    // the stem: right of an up stem, left of a down stem.
    auto beside = [&](int t, int p) { return SharedColumn(cell, t, p) * (voice.up ? 2 : -2) * hw; };

    // Stems.
    for (int p = 0; p < kNumPositions; p++) {
        if (!(mask & (1 << p))) continue;
        int base = -1;
        // An up stem starts at the lowest sounding head, and a down stem at the highest head that
        // is not displaced, so the stem spans the whole chord.
        if (voice.up) {
            for (int k = 0; k < kNumTracks && base < 0; k++)
                if (HasNote(cell, ordered_tracks[k].track, p)) base = ordered_tracks[k].track;
        } else {
            for (int k = kNumTracks - 1; k >= 0 && base < 0; k--) {
                const int t = ordered_tracks[k].track;
                if (HasNote(cell, t, p) && !is_displaced(t, p)) base = t;
            }
        }
        if (base < 0) continue;
        const int glyph = HeadGlyph(cell, base, p);
        const float tx = ticks[subdivs[p]];
        const float attach = centre_y(base) + Attach(voice.up ? kUpAttach : kDownAttach, glyph);
        // Stems are 0.13 wide and sit just inside the head's right edge when up, or its left edge
        // when down. tx is the head's centre.
        AddStroke(voice.up ? tx + hw - 0.065f : tx - hw + 0.065f, attach, voice.stem_end, 0.13f);
    }

    // Heads and the marks of each note.
    for (int p = 0; p < kNumPositions; p++) {
        if (!(mask & (1 << p))) continue;
        for (int t = 0; t < kNumTracks; t++) {
            if (!HasNote(cell, t, p)) continue;
            const uint8_t bits = cell.note_flags[t][p];
            // A displaced head moves a full head width right of its tick.
            const float x_stem_side = ticks[subdivs[p]] + (is_displaced(t, p) ? 2 * hw : 0);
            const float x = x_stem_side + beside(t, p);
            const float page_y = y + 4.5f - tracks[t].line, cy = -page_y;
            const float* box = selection_box;
            // selection_box holds an x range, then a page y range. An empty or inverted x range
            // means nothing is selected.
            const bool selected = box[1] > box[0] && x >= box[0] && x <= box[1] && page_y >= box[2] && page_y <= box[3];
            const bool candidate = bits & NOTE_CANDIDATE, left = bits & NOTE_LEFT, right = bits & NOTE_RIGHT;
            const int glyph = HeadGlyph(cell, t, p);
            if (t == Hihat) {
                const int mark = HihatMark(cell, p);
                // The hi-hat mark sits at a fixed height above the staff, or lower when the head
                // belongs to a split cell's lower voice.
                if (mark >= 0)
                    AddShape(x, (lower_voice ? 1.9f : 5.1f) - y, mark, false, candidate, color_sticks && left,
                        color_sticks && right, false, 1);
            }
            AddShape(x - hw, cy, glyph, selected, candidate, color_sticks && left, color_sticks && right, false, 1);
            const bool flam = bits & NOTE_FLAM, drag = bits & NOTE_DRAG;
            // Volumes below 51 are ghost notes drawn in parentheses. The left parenthesis moves
            // further out to clear a flam's or drag's grace heads.
            if (cell.note_volumes[t][p] < 51) {
                AddShape(x + 1.14f * hw, cy, kGhostR, false, false, false, false, false, 1);
                AddShape(x - 1.05f * hw
                        - (flam        ? 0.8f
                                : drag ? 1.5f
                                       : 0),
                    cy, kGhostL, false, false, false, false, false, 1);
            }
            if (!flam && !drag) continue;
            // Grace notes hang left of the head, measured from the stem-side x so a displaced head
            // carries them along, and are drawn at half scale.
            const float g = x_stem_side - 1.3f * hw;
            AddShape(g - hw - (drag ? 0.2f : 0), cy + 0.6f, kSlur, false, false, false, false, true, 0.5f);
            const float grace_attach = cy + Attach(kGraceAttach, glyph);
            AddStroke(g - 0.0325f, grace_attach, cy + 1.89f, 0.065f);
            // Grace heads take the other hand's colour.
            const bool g_green = color_sticks && right, g_orange = color_sticks && left;
            if (flam) {
                AddShape(g - hw, cy, glyph, selected, candidate, g_green, g_orange, true, 0.5f);
                AddShape(g, cy + 1.77f, kFlag8, false, false, false, false, true, 0.5f);
                AddShape(g, cy + 1.77f, kSlash, false, false, false, false, true, 0.5f);
            } else {
                AddStroke(g - 0.0325f - hw, grace_attach, cy + 1.89f, 0.065f);
                AddHorizontalLine(g - 0.0325f - hw, g - 0.0325f, cy + 1.77f, 0.24f, false);
                AddHorizontalLine(g - 0.0325f - hw, g - 0.0325f, cy + 1.77f - 0.405f, 0.24f, false);
                AddShape(g - hw, cy, glyph, selected, candidate, g_green, g_orange, true, 0.5f);
                AddShape(g - 2 * hw, cy, glyph, selected, candidate, g_green, g_orange, true, 0.5f);
            }
        }
    }

    // The beat's notation from the pattern table.
    BeatPattern pattern;
    int bracket_halves = 0;
    // The lone downbeat needs no rests, flags, beams or brackets, so mask 1 skips the table, and
    // bracket_halves stays 0.
    if (mask != 1 && GetBeatPattern(mask, pattern)) {
        for (const auto& r : pattern.rests) {
            const Glyph& rg = glyphs[r.kind];
            AddShape(
                ticks[r.tick] - (rg.x_max - rg.x_min) / 2, voice.rest_y, r.kind, false, false, false, false, false, 1);
        }
        for (int tick : pattern.dots) {
            const int p = subdiv_indices[tick];
            // A dotted tick with no note in this voice dots a rest, at rest height.
            if (p < 0 || !(mask & (1 << p))) {
                AddShape(ticks[tick] + 0.8f, voice.rest_y, kDot, false, false, false, false, false, 1);
                continue;
            }
            for (int t = 0; t < kNumTracks; t++) {
                if (!HasNote(cell, t, p)) continue;
                float o = (is_displaced(t, p) ? 2 * hw : 0) + beside(t, p);
                // An undisplaced head with a neighbour a second away gives up its dot. Displaced
                // heads keep their dot, shifted with the head.
                if (!is_displaced(t, p)) {
                    bool neighbour = false; // a second above or below takes the dot's place
                    for (int u = 0; u < kNumTracks; u++) {
                        const float d = std::fabs(tracks[u].line - tracks[t].line);
                        if (u != t && HasNote(cell, u, p) && d >= 0.4f && d <= 0.6f) neighbour = true;
                    }
                    if (neighbour) continue;
                }
                // A ghost note's dot moves right to clear its parenthesis.
                if (cell.note_volumes[t][p] < 51) o += 0.4f;
                AddShape(ticks[tick] + 0.8f + o, tracks[t].line - 4.5f - y, kDot, false, false, false, false, false, 1);
            }
        }
        for (const auto& f : pattern.flags) {
            if (voice.up)
                AddShape(ticks[f.tick] + hw, 4 - y, kRest32 + f.kind, false, false, false, false, false, 1);
            else
                AddShape(ticks[f.tick] + 0.13f - hw, -(y + 8), kFlag32 + f.kind, false, false, false, false, false, 1);
        }
        for (int c : pattern.triplets) {
            // c is the middle tick: 16 spans ticks 0..32, 8 spans 0..16, and 32 spans 24..40.
            const int s = c == 16 ? 16 : 8;
            bracket_halves |= BracketHalves(c);
            bool mark_in_range = false;
            for (int tick = c - s; tick <= c + s; tick++) {
                const int p = subdiv_indices[tick];
                if (p >= 0 && (mask & (1 << p)) && HihatMark(cell, p) >= 0) mark_in_range = true;
            }
            const Glyph& digit = glyphs[kThree];
            const float dw = digit.x_max - digit.x_min, dh = digit.y_max - digit.y_min;
            const float stem_x = voice.up ? ticks[c] + hw : ticks[c] - hw;
            // Over an up voice the 3 rises from 5 to 6 when a hi-hat mark lies under the bracket.
            // A down voice's bracket sits 10 below y.
            const float base = voice.up ? (mark_in_range ? 6 : 5) - y : -(y + 10);
            AddShape(stem_x - (digit.x_min + digit.x_max) / 2, base, kThree, false, false, false, false, false, 1);
            // Each line half stops 0.75 digit widths from the stem, leaving a gap for the 3. The
            // hooks turn toward the notes, 0.6 of the digit's height long.
            const float line_y = base + dh / 2, hook = (voice.up ? -0.6f : 0.6f) * dh;
            const float outer_left = voice.up ? ticks[c - s] + hw - 0.13f : ticks[c - s] - hw;
            const float outer_right = voice.up ? ticks[c + s] + hw : ticks[c + s] - hw + 0.13f;
            AddHorizontalLine(stem_x - 0.75f * dw, outer_left, line_y, 0.16f, false);
            AddStroke(outer_left + 0.08f, line_y, line_y + hook, 0.16f);
            AddHorizontalLine(stem_x + 0.75f * dw, outer_right, line_y, 0.16f, false);
            AddStroke(outer_right - 0.08f, line_y, line_y + hook, 0.16f);
        }
        for (const auto& b : pattern.beams) {
            // Level 1 lies at the stem end, and each further beam lies 0.81 closer to the heads.
            const float level_y = voice.up ? 4 - y - 0.81f * (b.level - 1) : -(y + 8) + 0.81f * (b.level - 1);
            auto has_note = [&](int tick) {
                const int p = subdiv_indices[tick];
                return p >= 0 && (mask & (1 << p));
            };
            float x0, x1;
            if (voice.up) {
                // A beam end on a tick where this voice has no note is a stub. It reaches the stem
                // line at the x that ComputeCodeExtents set for that tick.
                x0 = has_note(b.start) ? ticks[b.start] + hw - 0.065f : ticks[b.start] + hw - 0.13f;
                x1 = has_note(b.end) ? ticks[b.end] + hw - 0.065f : ticks[b.end] + hw;
            } else {
                x0 = has_note(b.start) ? ticks[b.start] - hw + 0.065f : ticks[b.start] - hw;
                x1 = has_note(b.end) ? ticks[b.end] - hw + 0.065f : ticks[b.end] + 0.13f - hw;
            }
            AddHorizontalLine(x0, x1, level_y, 0.48f, true);
        }
    }

    // Accents: one over each column of heads that has an accented stroke.
    for (int p = 0; p < kNumPositions; p++) {
        if (!(mask & (1 << p))) continue;
        unsigned columns = 0;
        // Accents on heads in the same shared column merge into one. Columns past 31 fold into 31
        // so the shift stays within the 32-bit set.
        for (int t = 0; t < kNumTracks; t++)
            if (HasNote(cell, t, p) && cell.note_volumes[t][p] >= 204)
                columns |= 1u << std::min(SharedColumn(cell, t, p), 31);
        for (int column = 0; column < 32; column++) {
            if (!((columns >> column) & 1)) continue;
            const bool bracket = (bracket_halves >> HalfOf(p)) & 1;
            const float x = ticks[subdivs[p]] + (voice.up ? 0.3f : -0.3f) * hw + column * (voice.up ? 2 : -2) * hw;
            float ay;
            if (voice.up) {
                bool mark = false;
                // Under a bracket, the accent clears the bracket plus one step if any hi-hat mark
                // lies in the bracketed halves. Otherwise only a mark at this position lifts it.
                if (bracket) {
                    for (int q = 0; q < kNumPositions; q++)
                        if ((mask & (1 << q)) && ((bracket_halves >> HalfOf(q)) & 1) && HihatMark(cell, q) >= 0)
                            mark = true;
                } else {
                    mark = HihatMark(cell, p) >= 0;
                }
                ay = (bracket ? 7.2f : 5.8f) - y + (mark ? 1 : 0);
            } else {
                // Down-voice accents go below the stems, lower still under a bracket.
                ay = bracket ? -y - 11.0f : -y - 9.6f;
            }
            AddShape(x, ay, kAccent, false, false, false, false, false, 1);
        }
    }
}

// [SECTION] Spacing and extents

float Codes::ComputeCodeMaxY(int mask, const BaseQuarterNote& cell) const
{
    auto accented = [&](int p) {
        for (int t = 0; t < kNumTracks; t++)
            if (HasNote(cell, t, p) && cell.note_volumes[t][p] >= 204) return true;
        return false;
    };
    // For the lone downbeat, an accent tops out at 6.35, or 7.35 with a hi-hat mark above it.
    // Without an accent the top is 5.6 with a mark or 4.0 without.
    if (mask == 1) {
        if (accented(0)) return HihatMark(cell, 0) >= 0 ? 7.35f : 6.35f;
        return HihatMark(cell, 0) >= 0 ? 5.6f : 4.0f;
    }
    BeatPattern pattern;
    const bool has_record = GetBeatPattern(mask, pattern);
    int brackets = 0;
    bool whole_bracket = false; // counts for both halves, with every mark under it
    // A beat-long triplet (middle 16) covers both halves, so each half then considers every
    // position.
    for (int c : pattern.triplets)
        brackets |= BracketHalves(c), whole_bracket |= c == 16;
    float result = 0;
    for (int h = 0; h < 2; h++) {
        const bool bracket = (brackets >> h) & 1;
        bool accent = false, mark = false, accent_with_mark = false;
        for (int p = 0; p < kNumPositions; p++) {
            if (!(mask & (1 << p))) continue;
            const bool in_half = HalfOf(p) == h || whole_bracket;
            if (!in_half) continue;
            const bool m = HihatMark(cell, p) >= 0;
            mark |= m;
            if (accented(p)) {
                accent = true;
                if (m && cell.note_volumes[Hihat][p] >= 204) accent_with_mark = true;
            }
        }
        // The tallest item in each half sets that half's top. For example, an accent under a
        // bracket with a mark reaches 8.75, a beamed beat 4.24, and a bare beat 4.0. The cell's
        // top is the taller of the two halves.
        float height;
        if (accent && bracket)
            height = mark ? 8.75f : 7.75f;
        else if (accent)
            height = accent_with_mark ? 7.35f : 6.35f;
        else if (bracket)
            height = mark ? 7.3f : 6.3f;
        else if (mark)
            height = 5.6f;
        else
            height = has_record && !pattern.beams.empty() ? 4.24f : 4.0f;
        result = std::max(result, height);
    }
    return result;
}

static float IdealAdvance(float d, float blend)
{
    // d is the tick distance. Blend 0 gives a logarithmic advance and blend 1 a linear one. For
    // d=12 that is 1.5*(log2 12/2+1)≈4.19 against 0.36*12=4.32; for d=48 it is ≈5.69 against
    // 17.28.
    return (std::log2(d) / 2 + 1) * 1.5f * (1 - blend) + 0.36f * d * blend;
}

void Codes::ComputeCodeExtents(QuarterNote& cell, float blend, float duration) const
{
    // subdiv_x is indexed by tick; ticks without an event stay 0.
    std::fill(std::begin(cell.subdiv_x), std::end(cell.subdiv_x), 0.0f);
    const int mask = CellMask(cell);
    // This is the same split test as VoiceMasks; otherwise spacing would measure different voices
    // from the ones drawn.
    const bool split
        = mask > 1 && BeatPatternOffsets()[mask] < 0 && (mask & kDupleOnlyMask) && (mask & kTripletOnlyMask);
    const int upper = split ? mask & kDupleMask : mask, lower = split ? mask & kTripletOnlyMask : 0;
    BeatPattern up_pattern, low_pattern;
    if (upper != 1) GetBeatPattern(upper, up_pattern);
    const bool low_record = split && GetBeatPattern(lower, low_pattern);

    // Rests take room like notes, so the positions of both voices' rests join the events.
    int events = mask;
    for (const auto& r : up_pattern.rests)
        events |= 1 << subdiv_indices[r.tick];
    for (const auto& r : low_pattern.rests)
        events |= 1 << subdiv_indices[r.tick];
    uint16_t shifted[kNumTracks];
    ComputeDisplaced(mask, cell, shifted);
    auto any = [&](int p, auto pred) {
        for (int t = 0; t < kNumTracks; t++)
            if (HasNote(cell, t, p) && pred(t)) return true;
        return false;
    };
    auto ghost = [&](int p) { return any(p, [&](int t) { return cell.note_volumes[t][p] < 51; }); };
    auto has_bit
        = [&](int p, uint8_t bit) { return any(p, [&](int t) { return (cell.note_flags[t][p] & bit) != 0; }); };
    auto displaced_at = [&](int p) { return any(p, [&](int t) { return ((shifted[t] >> p) & 1) != 0; }); };
    auto columns_beside = [&](int p) { // the heads standing beside others, as wide as they are
        int most = 0;
        for (int t = 0; t < kNumTracks; t++)
            if (HasNote(cell, t, p)) most = std::max(most, SharedColumn(cell, t, p));
        return static_cast<float>(most) * 2 * kHeadHalfWidth;
    };
    auto grace = [&](int p) { return has_bit(p, NOTE_DRAG) ? 1.5f : has_bit(p, NOTE_FLAM) ? 1.0f : 0.0f; };

    float x = 0, x_min = 0;
    // The first event leaves room on its left for a ghost's parenthesis and for grace notes.
    if (events & 1) x = x_min = (ghost(0) ? 0.25f : 0) + grace(0);
    float running_min[kNumPositions] = {};
    for (int p = 0; p < kNumPositions; p++) {
        if (!(events & (1 << p))) continue;
        cell.subdiv_x[subdivs[p]] = x;
        running_min[p] = x_min;
        int next = p + 1;
        while (next < kNumPositions && !(events & (1 << next)))
            next++;
        // The last event measures its distance to tick 48, the end of the beat.
        const int t = subdivs[p], t2 = next < kNumPositions ? subdivs[next] : 48;
        float gap = 2.5f;
        // The minimum gap is 2.5, widened for the next event's left parenthesis or grace notes and
        // for this event's right parenthesis, displaced heads and shared columns.
        if (next < kNumPositions) gap = (ghost(next) ? 2.75f : 2.5f) + grace(next);
        gap += (ghost(p) ? 0.25f : 0) + (displaced_at(p) ? 1.0f : 0) + columns_beside(p);
        const float ideal = IdealAdvance(static_cast<float>(t2 - t), blend);
        // duration pulls the advance from the minimum gap toward the ideal. With gap 2.5, ideal
        // 4.19 and duration 0.5, the advance is about 3.35. An ideal below the gap never shrinks
        // it. x_min sums bare gaps only, the narrowest the cell can be.
        x += gap + std::max(0.0f, (ideal - gap) * duration);
        x_min += gap;
    }
    cell.width = x;
    cell.min_width = x_min;

    for (const BeatPattern* pattern : { &up_pattern, &low_pattern }) {
        const int voice_mask = pattern == &up_pattern ? upper : lower;
        for (const auto& b : pattern->beams) {
            const int end_p = subdiv_indices[b.end];
            // Only a beam ending where this voice has no note is a stub, and it gets an x position
            // of its own.
            if (end_p >= 0 && (voice_mask & (1 << end_p))) continue; // not a stub
            const float d = static_cast<float>(std::abs(b.end - b.start));
            // A stub reaches at least 1.25, growing toward half the ideal advance for its span as
            // duration rises.
            const float reach = 1.25f + std::max(0.0f, (IdealAdvance(d, blend) / 2 - 1.25f) * duration);
            cell.subdiv_x[b.end] = cell.subdiv_x[b.start] + (b.end > b.start ? reach : -reach);
        }
    }

    if (split && low_record) {
        // Even out the lower voice's triplets, unless that crowds an upper-voice note that is not well below.
        for (int c : low_pattern.triplets) {
            // These are the first and last ticks the triplet spans, as in AddCode's bracket
            // ranges.
            const int first = c == 16 ? 0 : c == 8 ? 0 : 24, last = c == 16 ? 32 : c == 8 ? 16 : 40;
            const float m = (cell.subdiv_x[first] + cell.subdiv_x[last]) / 2;
            const int cp = subdiv_indices[c];
            float line2 = -1;
            for (int t = 0; t < kNumTracks; t++)
                if (HasNote(cell, t, cp)) line2 = std::max(line2, tracks[t].line);
            bool crowded = false;
            for (int q = 0; q < kNumPositions; q++) {
                // Only events outside the lower voice are checked, and the middle position itself
                // is skipped.
                if (!((events & ~lower) & (1 << q)) || q == cp) continue;
                const float distance = std::fabs(cell.subdiv_x[subdivs[q]] - m);
                const float min_apart = std::fabs(running_min[q] - running_min[cp]);
                float lowest = 4.0f;
                bool any_note = false;
                for (int t = 0; t < kNumTracks; t++)
                    if (HasNote(cell, t, q))
                        lowest = any_note ? std::min(lowest, tracks[t].line) : tracks[t].line, any_note = true;
                if (distance < min_apart && lowest < line2 + 0.9f) crowded = true;
            }
            if (!crowded) cell.subdiv_x[c] = m;
        }
    }

    // An unsplit cell's bottom is fixed at -5. A split cell reserves room below for down stems,
    // and more for lower-voice accents.
    if (!split) {
        cell.bottom_y = -5.0f;
        cell.top_y = ComputeCodeMaxY(mask, cell);
    } else {
        cell.top_y = ComputeCodeMaxY(upper, cell);
        bool lower_accent = false;
        for (int p = 0; p < kNumPositions; p++)
            if ((lower & (1 << p)) && any(p, [&](int t) { return cell.note_volumes[t][p] >= 204; }))
                lower_accent = true;
        cell.bottom_y = lower_accent ? -11.5f : -10.1f;
    }
}

void ComputeAllCodeExtents()
{
    // Only bars with simile 0 are measured. The others keep the extents their cells already hold.
    for (Bar& bar : bars)
        if (bar.simile == 0)
            for (Codes::QuarterNote& cell : bar.notes)
                codes.ComputeCodeExtents(cell, doc_settings.blend_factor, doc_settings.duration_factor);
}
