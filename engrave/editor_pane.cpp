// Filling the engraver's buffers with the editor pane's endless staff: time signatures, bar lines and
// repeat signs, bar numbers, simile bars, whole and half rests and the engraved quarter notes, culled to
// what the view can show.
#include "engrave/editor_pane.h"

#include "engrave/codes.h"
#include "engrave/road_map_marks.h"

#include <algorithm>
#include <cstdio>

bool color_sticks;
bool editor_sticking_letters = true;

namespace {

const Bar& BarAt(int i, const std::vector<Bar>& preview, int preview_start)
{
    // Bar i comes from the preview when i falls in preview_start .. preview_start + preview.size()
    // - 1, and otherwise from the stored bars; e.g. preview_start 5 with 2 preview bars covers
    // bars 5 and 6.
    const int k = i - preview_start;
    return k >= 0 && k < static_cast<int>(preview.size()) ? preview[k] : bars[i];
}

// The road map above the endless staff, smaller than on the pages and level above the count labels (their
// baseline 10.5 above the top line), so that the editor's usual view shows it whole.
void AddEditorRoadMarks()
{
    const int count = static_cast<int>(bars.size());
    // Nothing is added when there are no bars or when the road marks need no height.
    if (count == 0 || RoadMarksHeight(bars, 0, count - 1) == 0) return;
    // starts ends up with count + 1 boundaries: every bar's start from 0, followed by the last
    // bar's end.
    std::vector<float> starts { 0 };
    for (int i = 0; i < count; i++)
        starts.push_back(starts.back() + ComputeFullBarWidth(i));
    AddRoadMarks(bars, 0, count - 1, starts, 0, 11.2f, 0.7f);
}

} // namespace

// A bar number's box around its bar line: numbers are centred on the line, one staff space high above the
// top line.
constexpr float kNumberLeft = -1.6f, kNumberRight = 1.8f, kNumberBottom = -0.2f, kNumberTop = 1.6f;

int EditorBarNumberAt(float x, float y)
{
    // Bar starts are walked from 0 and tested against the number box, and the walk stops once the
    // next box begins right of x, since starts only grow. E.g. with bar 0 12 wide, x = 13 hits bar
    // 1, whose box spans 10.4 .. 13.8.
    if (y < kNumberBottom || y > kNumberTop) return -1;
    float start = 0;
    for (int i = 0; i < static_cast<int>(bars.size()); i++) {
        if (x >= start + kNumberLeft && x <= start + kNumberRight) return i;
        start += ComputeFullBarWidth(i);
        if (start + kNumberLeft > x) break;
    }
    return -1;
}

bool QuartersEmpty(const Bar& bar, int first, int count)
{
    // Tracks that are not written are ignored, so quarters whose notes lie only on those tracks
    // count as empty; first + count must not exceed bar.notes.size().
    for (int k = first; k < first + count; k++)
        for (int t = 0; t < Codes::kNumTracks; t++) {
            if (!codes.IsTrackWritten(t)) continue;
            for (int p = 0; p < Codes::kNumPositions; p++)
                if (bar.notes[k].note_flags[t][p] & NOTE_PRESENT) return false;
        }
    return true;
}

float AddBarStartLines(const BarStart& b, float x, float y)
{
    // At a strip's start, the previous bar's end repeat does not count.
    const bool end = b.previous_end_repeat && !b.strip_start;
    const float double_x = b.strip_start ? x + 0.34f : x;
    // The cases are tested in order: begin and end repeat together, begin only, end only, plain.
    // The returned shift moves the bar number 0.5 right past a begin repeat at the line and 0.5
    // left before an end repeat.
    if (b.begin_repeat && end) {
        if (b.same_count) {
            codes.AddBeginAndEndRepeatBarLine(x, y);
        } else {
            // When the count changes, the begin repeat stands after the time signature, 3.5 before
            // the end of the leading space.
            codes.AddBeginRepeatBarLine(x + b.leading - 3.5f, y);
            codes.AddEndRepeatBarLine(x, y);
        }
        return 0;
    }
    if (b.begin_repeat) {
        float offset = 0;
        if (b.same_count) {
            codes.AddBeginRepeatBarLine(x, y);
            offset = 0.5f;
        } else {
            codes.AddBeginRepeatBarLine(x + b.leading - 3.5f, y);
        }
        if (b.signature_shown)
            codes.AddDoubleBarLine(double_x, y);
        else if (b.first_of_song)
            codes.AddBarLine(x, y, 4);
        return offset;
    }
    if (end) {
        codes.AddEndRepeatBarLine(x, y);
        return -0.5f;
    }
    if (b.signature_shown)
        codes.AddDoubleBarLine(double_x, y);
    else
        codes.AddBarLine(x, y, 4);
    return 0;
}

float ComputeLeadingSpace(int i)
{
    const Bar& bar = bars[i];
    const int n = QuarterCount(bar);
    // The first bar takes 9, or 10 for a two-digit count; an unchanged count takes 2.3; a shown
    // signature takes 5.5 or 6.5; a begin repeat adds 3. E.g. 12 quarters after 4, with a begin
    // repeat: 3 + 6.5 = 9.5.
    float a;
    if (i == 0)
        a = n > 9 ? 10 : 9;
    else if (n == QuarterCount(bars[i - 1]))
        a = 2.3f;
    else
        a = n > 9 ? 6.5f : 5.5f;
    return (bar.begin_repeat ? 3 : 0) + a;
}

float ComputeTrailingSpace(int i)
{
    if (bars[i].end_repeat) return 1.3f;
    // 1.3 after an end repeat, 1 after the last bar, and 0.5 otherwise.
    return i + 1 == static_cast<int>(bars.size()) ? 1.0f : 0.5f;
}

float ComputeFullBarWidth(int i)
{
    return ComputeLeadingSpace(i) + bars[i].width + ComputeTrailingSpace(i);
}

float ComputeEditorTotalWidth()
{
    float total = 0;
    for (int i = 0; i < static_cast<int>(bars.size()); i++)
        total += ComputeFullBarWidth(i);
    return total;
}

float ComputeBif(float x)
{
    float start = 0;
    for (int i = 0; i < static_cast<int>(bars.size()); i++) {
        const float full = ComputeFullBarWidth(i), end = start + full;
        // Exact boundaries resolve to the earlier bar's end; e.g. bars 10 and 20 wide: x = 10
        // gives 1.0, and x = 15 gives 1 + 5/20 = 1.25. An x below 0 gives a negative fraction in
        // bar 0.
        if (end >= x) return static_cast<float>(i) + (x - start) / full;
        start = end;
    }
    return static_cast<float>(bars.size());
}

void FillEditorMusicBuffers(
    const EditorView& view, float total_width, const std::vector<Bar>& preview, int preview_start)
{
    // The buffers are cleared for this view first; everything below is queued into them.
    codes.ClearBuffers(view.left, view.right, view.top, view.bottom, view.width_px, view.height_px);
    codes.AddStaff(0, 0, total_width);
    // Half of glyph kTimeSig0 + 4's x_max is taken off each signature's centre x.
    const float four_width = codes.glyphs[Codes::kTimeSig0 + 4].x_max;
    float x = 0;
    // number is the next printed bar number; a two-bar simile advances it by 2.
    int number = 1;
    const int count = static_cast<int>(bars.size());
    AddEditorRoadMarks();
    for (int i = 0; i < count; i++) {
        const Bar& bar = BarAt(i, preview, preview_start);
        const int n = QuarterCount(bar);
        const int previous_n = i > 0 ? QuarterCount(bars[i - 1]) : -1;
        const float lead = ComputeLeadingSpace(i), trail = ComputeTrailingSpace(i);

        // Time signature.
        const bool new_count = i == 0 || n != previous_n;
        // s shifts the signature right after an earlier bar's line, w is the span that is culled
        // against the view's left edge, and c is the centre; two-digit counts need more room.
        const float s = i > 0 ? 0.25f : 0, w = n > 9 ? 4.5f : 3.1f, c = n > 9 ? 2.05f : 1.45f;
        if (new_count && view.left < x + s + w) codes.AddTimeSignature(x + s + c - four_width / 2, 0, n);
        const bool signature_shown = i > 0 && n != previous_n;

        // Bar line.
        BarStart start;
        start.leading = lead;
        start.begin_repeat = bar.begin_repeat;
        start.previous_end_repeat = i > 0 && BarAt(i - 1, preview, preview_start).end_repeat;
        start.same_count = i > 0 && n == previous_n;
        start.signature_shown = signature_shown;
        start.first_of_song = i == 0;
        const float number_offset = AddBarStartLines(start, x, 0);

        // Bar number.
        if (doc_settings.number_editor_bars) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", number);
            const float half = codes.GetTextWidth(text, 1, -1) / 2;
            // Numbers are culled only at the left edge.
            if (x + number_offset + half >= view.left) codes.AddText(x + number_offset - half, 0.3f, 1, text, false);
        }
        number += bar.simile == 2 ? 2 : 1;

        if (bar.simile != 0) {
            // Simile signs stand in the middle of the full bar width, and the bar's own notes are
            // not drawn.
            const float m = x + (lead + bar.width + trail) / 2;
            if (bar.simile == 1) {
                codes.AddSingleBarRepeat(m, 0);
            } else {
                codes.AddBarLine(m, 0, 4);
                codes.AddDoubleBarRepeat(m, 0);
            }
            x += lead + bar.width + trail;
            continue;
        }

        // q is one quarter's width; for n = 0 it stays 0 and the loop is skipped.
        const float q = n > 0 ? bar.width / static_cast<float>(n) : 0;
        int k = 0;
        while (k < n) {
            const float xk = x + lead + static_cast<float>(k) * q;
            // Quarters only move right, so this return also leaves out later bars and the closing
            // line further right.
            if (xk - 2.6f > view.right) return; // nothing further can be visible
            if (k == 0 && QuartersEmpty(bar, 0, n)) { // an empty bar: one whole-bar rest, centred
                codes.AddWholeNoteRest(x + (lead + bar.width + trail) / 2, 0);
                break;
            }
            // Quarters wholly left of the view are skipped one at a time, so a rest is only chosen
            // when its first quarter is still in view.
            if (xk + q <= view.left) {
                k++;
                continue;
            }
            // Four empty quarters starting at a multiple of 4 become a whole rest, and two
            // starting at an even quarter a half rest. E.g. n = 6 with only quarter 5 written: 0–3
            // get a whole rest, and 4 gets no half rest because 5 is written, so 4 is drawn as a
            // cell.
            if (k % 4 == 0 && k + 3 < n && QuartersEmpty(bar, k, 4)) {
                codes.AddWholeNoteRest(xk, 0);
                k += 4;
                continue;
            }
            if (xk + q > view.left) {
                if (k % 2 == 0 && k + 1 < n && QuartersEmpty(bar, k, 2)) {
                    codes.AddHalfNoteRest(xk, 0);
                    k += 2;
                    continue;
                }
                float ticks[48];
                // 48 evenly spaced ticks across the quarter, one for each 48th.
                for (int j = 0; j < 48; j++)
                    ticks[j] = xk + static_cast<float>(j) * q / 48;
                codes.AddCodeWithSplitting(ticks, 0, bar.notes[k], color_sticks);
                if (editor_sticking_letters) // under the staff, or under a second voice's stems
                    codes.AddStickingLetters(bar.notes[k], ticks, std::min(-7.5f, bar.notes[k].bottom_y - 1.2f));
            }
            k++;
        }
        x += lead + bar.width + trail;
    }
    // The closing line is an end repeat when the last stored bar has one.
    if (count > 0 && bars.back().end_repeat)
        codes.AddEndRepeatBarLine(x, 0);
    else
        codes.AddEndBarLine(x, 0);
}
