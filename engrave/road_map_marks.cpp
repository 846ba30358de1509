// The road map's marks above the staff. Two rows: the endings' brackets just above the notes, the texts
// and glyphs above them (each row only where the staff line has something for it).
#include "engrave/road_map_marks.h"

#include "engrave/codes.h"
#include "score/road_map.h"

#include <string>

namespace {

// The endings' row, 2.2 staff spaces tall before scaling by k. With both rows present, the marks
// take 2.2 + 2.6 = 4.8 staff spaces at k = 1.
constexpr float kBracketRow = 2.2f; // the endings' row: bracket line 2.0 above its foot
constexpr float kTextRow = 2.6f; // texts and glyphs
constexpr float kTextSize = 1.3f, kPassesSize = 1.1f, kGlyphScale = 0.75f;
constexpr float kBracketLine = 0.12f, kBoxLine = 0.1f;

// This must agree with what AddStartMarks and AddEndMarks draw. If it said false for a bar that
// has marks, those marks would be drawn with no room kept for them; if it said true for a bar
// without marks, room would be kept for nothing.
bool HasBarMarks(const Bar& bar)
{
    return bar.marks != 0 || bar.jump != Jump::None || !bar.section.empty()
        || (bar.end_repeat && bar.repeat_count != kDefaultRepeatCount);
}

struct Rows {
    bool brackets = false, texts = false;
};

// Scans first..last inclusive, so both must be valid indices into song. If first > last, both rows
// stay false.
Rows RowsOf(const std::vector<Bar>& song, int first, int last)
{
    Rows r;
    for (int b = first; b <= last; b++) {
        r.brackets |= song[static_cast<size_t>(b)].endings != 0;
        r.texts |= HasBarMarks(song[static_cast<size_t>(b)]);
    }
    return r;
}

// Whether bars a and b (a + 1 == b) stand under one ending bracket.
bool SameEnding(const std::vector<Bar>& song, int a, int b)
{
    // Out-of-range neighbours count as a different ending, so a bracket opens at the first bar of
    // the song and stops at its last.
    if (a < 0 || b >= static_cast<int>(song.size())) return false;
    const Bar& x = song[static_cast<size_t>(a)];
    // An end repeat closes the bracket even if the next bar has the same endings. Two brackets in
    // a row with equal passes therefore stay separate.
    return x.endings != 0 && x.endings == song[static_cast<size_t>(b)].endings && !x.end_repeat;
}

void Glyph(int glyph, float x_left, float baseline, float k)
{
    const Codes::Glyph& g = codes.glyphs[glyph];
    // Shifted by x_min, the glyph's ink starts exactly at x_left. Shifted by y_min, its lowest
    // point lands 0.2·k below the baseline, since y grows upward here.
    codes.AddShape(x_left - g.x_min * kGlyphScale * k, baseline - (g.y_min * kGlyphScale + 0.2f) * k, glyph, false,
        false, false, false, true, kGlyphScale * k);
}

float GlyphWidth(int glyph, float k)
{
    return (codes.glyphs[glyph].x_max - codes.glyphs[glyph].x_min) * kGlyphScale * k;
}

// The marks at a bar's start, left to right from x, k times their size on the pages.
void AddStartMarks(const Bar& bar, float x, float baseline, float k)
{
    if (!bar.section.empty()) {
        const char* text = bar.section.c_str();
        // pad surrounds the text. For example, with w = 2 and k = 1 the box spans x..x+2.6, the
        // text starts at x+0.3, and the next mark starts at x+3.1.
        const float size = kTextSize * k, w = codes.GetTextWidth(text, size, -1), pad = 0.3f * k;
        const float left = x, right = x + w + 2 * pad;
        const float bottom = baseline + codes.GetTextDescent(size) - 0.05f * k;
        const float top = baseline + codes.GetTextAscent(size) + pad;
        codes.AddHorizontalLine(left, right, bottom, kBoxLine, false);
        codes.AddHorizontalLine(left, right, top, kBoxLine, false);
        // The vertical sides reach half a line width past each horizontal line, so the corners
        // close.
        codes.AddVerticalLine(left, bottom - kBoxLine / 2, top + kBoxLine / 2, kBoxLine);
        codes.AddVerticalLine(right, bottom - kBoxLine / 2, top + kBoxLine / 2, kBoxLine);
        codes.AddText(x + pad, baseline, size, text, false);
        x = right + 0.5f * k;
    }
    if (bar.marks & kSegno) {
        Glyph(Codes::kSegnoSign, x, baseline, k);
        x += GlyphWidth(Codes::kSegnoSign, k) + 0.4f * k;
    }
    // The coda is the last mark at a bar's start, so x is not advanced after it.
    if (bar.marks & kCoda) Glyph(Codes::kCodaSign, x, baseline, k);
}

// The marks at a bar's end, right to left from x: the play count, the jump, Fine, "To Coda" with its glyph.
void AddEndMarks(const Bar& bar, float x, float baseline, float k)
{
    // Each text is right-aligned to the current x, then leaves a 0.8·k gap. Because of the call
    // order, the play count ends up rightmost, with the jump, Fine and "To Coda" each further
    // left.
    const auto text = [&](const char* t) {
        x -= codes.GetTextWidth(t, kTextSize * k, -1);
        codes.AddText(x, baseline, kTextSize * k, t, false);
        x -= 0.8f * k;
    };
    if (bar.end_repeat && bar.repeat_count != kDefaultRepeatCount)
        text(("\u00d7" + std::to_string(bar.repeat_count)).c_str());
    if (bar.jump != Jump::None) text(JumpName(bar.jump));
    if (bar.marks & kFine) text("Fine");
    if (bar.marks & kToCoda) {
        // The coda glyph sits just right of "To Coda", 0.3·k from the text.
        x -= GlyphWidth(Codes::kCodaSign, k);
        Glyph(Codes::kCodaSign, x, baseline, k);
        x -= 0.3f * k;
        text("To Coda");
    }
}

} // namespace

float RoadMarksHeight(const std::vector<Bar>& song, int first, int last, float k)
{
    const Rows r = RowsOf(song, first, last);
    return ((r.brackets ? kBracketRow : 0) + (r.texts ? kTextRow : 0)) * k;
}

void AddRoadMarks(const std::vector<Bar>& song, int first, int last, const std::vector<float>& starts, float staff_y,
    float base, float k)
{
    const Rows rows = RowsOf(song, first, last);
    // Nothing is drawn here, matching the height of 0 that RoadMarksHeight gives.
    if (!rows.brackets && !rows.texts) return;
    const float foot = base - staff_y; // drawing y of the lowest row
    // The texts' baseline sits 0.45·k above the top of the endings' row, or above the foot when
    // there is no endings' row.
    const float line_y = foot + 2.0f * k, baseline = foot + ((rows.brackets ? kBracketRow : 0) + 0.45f) * k;
    for (int b = first; b <= last; b++) {
        const Bar& bar = song[static_cast<size_t>(b)];
        // starts must hold last − first + 2 entries, one more than the number of bars.
        const float x0 = starts[static_cast<size_t>(b - first)], x1 = starts[static_cast<size_t>(b - first + 1)];
        if (rows.texts) {
            AddStartMarks(bar, x0 + 0.3f, baseline, k);
            AddEndMarks(bar, x1 - 0.3f, baseline, k);
        }
        if (bar.endings == 0) continue;
        // An ending's bracket, one piece per staff line.
        const bool begins = !SameEnding(song, b - 1, b);
        // A bracket is drawn once per run on a staff line: at its first bar, or at this line's
        // first bar when it continues from the line before. For example, with ending 1 on bars 4–6
        // and first = 5, the bracket is drawn from bar 5 with no hook or passes on the left.
        if (b != first && !begins) continue;
        int e = b;
        // Moves e to the run's last bar on this line.
        while (e < last && SameEnding(song, e, e + 1))
            e++;
        const bool runs_on = SameEnding(song, e, e + 1); // past this staff line
        const float left = x0 + (begins ? 0.35f * k : 0);
        const float end_x = starts[static_cast<size_t>(e - first + 1)];
        const bool closed = song[static_cast<size_t>(e)].end_repeat;
        // For example, with end_x = 40 and k = 1, a closed end stops at 39.5 with a hook, and an
        // open end stops at 38.5 without one. A bracket that runs on reaches the bar line.
        const float right = runs_on ? end_x : end_x - (closed ? 0.5f : 1.5f) * k;
        codes.AddHorizontalLine(left, right, line_y, kBracketLine, false);
        if (begins) {
            // The hook drops 1.4·k from the line toward the notes, and the passes are written
            // inside it.
            codes.AddVerticalLine(left, line_y + kBracketLine / 2, line_y - 1.4f * k, kBracketLine);
            codes.AddText(
                left + 0.35f * k, line_y - 1.25f * k, kPassesSize * k, EndingText(bar.endings).c_str(), false);
        }
        if (closed && !runs_on)
            codes.AddVerticalLine(right, line_y + kBracketLine / 2, line_y - 1.4f * k, kBracketLine);
    }
}

void AddMultiBarRest(float x0, float x1, float staff_y, int count)
{
    // The staff's top line is at drawing y −staff_y, so the middle line is 2 staff spaces below
    // it.
    const float middle = -(staff_y + 2);
    codes.AddHorizontalLine(x0, x1, middle, 0.6f, false);
    codes.AddVerticalLine(x0, middle + 1, middle - 1, 0.19f);
    codes.AddVerticalLine(x1, middle + 1, middle - 1, 0.19f);
    const std::string digits = std::to_string(count);
    float width = 0;
    // The widths of the digits' advances are summed so the number can be centred between x0 and
    // x1.
    for (char d : digits)
        width += codes.glyphs[Codes::kTimeSig0 + (d - '0')].x_max;
    float pen = (x0 + x1 - width) / 2;
    for (char d : digits) {
        const int glyph = Codes::kTimeSig0 + (d - '0');
        codes.AddShape(pen, -staff_y + 0.7f, glyph, false, false, false, false, false, 1);
        pen += codes.glyphs[glyph].x_max;
    }
}
