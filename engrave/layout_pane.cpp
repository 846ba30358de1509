// Filling the engraver's buffers with the pages: sheets, annotations, page numbers, staves, clef, time
// signatures, bar lines, bar numbers, simile signs, rests, cells and sticking letters, culled to the view;
// in PDF mode every page is written through the PDF writer as soon as it is complete. Reads the strips
// of the page layout, bars, annotations and the page settings.
#include "engrave/layout_pane.h"
#include "engrave/codes.h"

#include "engrave/annotations.h"
#include "platform/messages.h"
#include "engrave/editor_pane.h"
#include "platform/platform.h"
#include "engrave/page_layout.h"
#include "engrave/road_map_marks.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// State for one pass over the pages, shared by the page, strip and bar steps.
struct Walk {
    const LayoutView& view;
    bool pdf; // every page, nothing culled
    int pages; // pages in use
    float margin_x, margin_y; // the paper around the staff area

    // Whether a box in drawing coordinates may show in the view (always in PDF mode).
    bool Visible(float left, float right, float bottom, float top, float tolerance = 0) const
    {
        // tolerance widens the view on every side; StartPage passes 3.
        return pdf
            || (left <= view.right + tolerance && right >= view.left - tolerance && bottom <= view.top + tolerance
                && top >= view.visible_bottom - tolerance);
    }

    // The sheet of page p with its page number and, in PDF mode, the annotations on it. Returns whether
    // the page can show.
    bool StartPage(int p)
    {
        // The sheet starts a margin left of and above its column and row origin; since drawing y
        // is negated, it spans -(y + page_height) .. -y.
        const float x = PageColumnX(p) - margin_x, y = PageRowY(p) - margin_y;
        if (!Visible(x, x + page_width, -(y + page_height), -y, 3)) return false;
        codes.AddSheet(x, y, page_width, page_height);
        // In PDF mode each page takes only the annotations whose box overlaps it; on screen,
        // WalkPages adds all annotations once, culled.
        if (pdf) {
            for (const Annotation& a : annotations) {
                const TextBox box = AnnotationBox(a);
                if (box.left <= x + page_width && box.right >= x && box.bottom <= -y && box.top >= -(y + page_height))
                    AddAnnotation(a, true);
            }
        }
        if (doc_settings.number_pages) {
            char text[32];
            // Page numbers read "p/pages" counting from 1, e.g. "2/5", and sit 3 units tall, 6
            // units in from the bottom-right corner, where a unit is a 220th of the page width.
            std::snprintf(text, sizeof text, "%d/%d", p + 1, pages);
            const float u = page_width / 220, size = 3 * u;
            const float w = codes.GetTextWidth(text, size, -1);
            const float tx = x + page_width - 6 * u - w, ty = -(y + page_height) + 6 * u;
            if (Visible(tx, tx + w, ty + codes.GetTextDescent(size), ty + codes.GetTextAscent(size)))
                codes.AddText(tx, ty, size, text, false);
        }
        return true;
    }

    void AddAnnotation(const Annotation& a, bool all) const
    {
        const float s = a.height_in_pnts, advance = codes.GetTextAdvanceY(s);
        const bool tempo = (a.flags & Annotation::Tempo) != 0;
        for (size_t i = 0; i < a.lines.size(); i++) {
            const char* text = a.lines[i].data();
            if (a.lines[i].empty()) continue;
            // Lines step down by one text advance each from a.y; empty lines are skipped but keep
            // their place.
            const float baseline = a.y - static_cast<float>(i) * advance;
            const float w = codes.GetTextWidth(text, s, -1);
            // With all set, every line is added; otherwise only lines whose text box meets the
            // view.
            if (all
                || (codes.GetTextDescent(s) + baseline <= view.top
                    && view.visible_bottom <= codes.GetTextAscent(s) + baseline && a.x <= view.right
                    && view.left <= a.x + w))
                codes.AddText(a.x, baseline, s, text, tempo);
        }
    }

    void AddBarNumber(int number, float x, float staff_y) const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        // The number is centred on x, with its baseline 0.3 above the top line at -staff_y.
        const float w = codes.GetTextWidth(text, 1, -1), tx = x - w / 2, ty = 0.3f - staff_y;
        if (Visible(tx, tx + w, ty + codes.GetTextDescent(1), ty + codes.GetTextAscent(1)))
            codes.AddText(tx, ty, 1, text, false);
    }

    void AddOrdinaryBar(const Bar& bar, const Strip& s, float x, float lead, float full) const
    {
        const int n = static_cast<int>(bar.notes.size());
        // The n > 0 test means a bar without quarters draws nothing.
        if (n > 0 && QuartersEmpty(bar, 0, n)) { // an empty bar: one whole-bar rest, centred
            codes.AddWholeNoteRest(x + full / 2, s.staff_y);
            return;
        }
        float cx = x + lead;
        int k = 0;
        while (k < n) {
            const Codes::QuarterNote& cell = bar.notes[k];
            const float first_tick = cx + cell.subdiv_x[0] * s.stretch;
            // Every quarter advances cx, drawn or not, so later quarters keep their place; a
            // quarter whose first tick lies up to 2.6 past the right edge is still drawn.
            const bool visible = pdf || (cx + cell.width * s.stretch > view.left && first_tick <= view.right + 2.6f);
            // Rests are chosen only for visible quarters; an invisible quarter just advances by
            // its own width.
            if (visible && k % 4 == 0 && k + 3 < n && QuartersEmpty(bar, k, 4)) {
                codes.AddWholeNoteRest(first_tick, s.staff_y);
                for (int j = 0; j < 4; j++)
                    cx += bar.notes[k + j].width * s.stretch;
                k += 4;
                continue;
            }
            if (visible && k % 2 == 0 && k + 1 < n && QuartersEmpty(bar, k, 2)) {
                codes.AddHalfNoteRest(first_tick, s.staff_y);
                cx += (cell.width + bar.notes[k + 1].width) * s.stretch;
                k += 2;
                continue;
            }
            if (visible) {
                float ticks[48];
                // The first kNumOffsets ticks come from the cell's own subdivision positions, and
                // the rest lie at t/48 of its stretched width.
                for (int t = 0; t < Codes::kNumOffsets; t++)
                    ticks[t] = cx + cell.subdiv_x[t] * s.stretch;
                for (int t = Codes::kNumOffsets; t < 48; t++)
                    ticks[t] = cx + cell.width * s.stretch * static_cast<float>(t) / 48;
                codes.AddCodeWithSplitting(ticks, s.staff_y, cell, false);
                // The letters sit 1.5 below the strip's lower edge without sticking, measured from
                // the staff.
                codes.AddStickingLetters(cell, ticks, s.lower_without_sticking - s.staff_y - 1.5f);
            }
            cx += cell.width * s.stretch;
            k++;
        }
    }

    // number is the bar number of the strip's first bar.
    void AddStrip(const Strip& s, int number) const
    {
        const float x_c = PageColumnX(s.page);
        codes.AddStaff(x_c, s.staff_y, s.width);
        const float four_width = codes.glyphs[Codes::kTimeSig0 + 4].x_max;
        float x = x_c;
        // starts takes each bar's x and finally the strip's end; bars inside a multi-bar rest add
        // an entry at the same x as the next bar, since they take no width.
        std::vector<float> starts;
        for (int b = s.first_bar; b <= s.last_bar; b++) {
            starts.push_back(x);
            const Bar& bar = bars[b];
            const int rest_run = MultiRestRun(b);
            if (rest_run < 0) { // drawn with the multi-bar rest before it
                number++;
                continue;
            }
            const int n = QuarterCount(bar);
            const int previous_n = b > 0 ? QuarterCount(bars[b - 1]) : -1;
            // Leading space matches the editor's, while the content width is stretched to fill the
            // strip.
            const float lead = ComputeLeadingSpace(b), trail = LayoutTrailingSpace(b);
            const float full = lead + LayoutContentWidth(bar) * s.stretch + trail;
            const float c = n > 9 ? 2.05f : 1.45f;
            // The song's first bar gets the clef and a signature 3.1 further right; other bars get
            // one 0.25 past their line when the count changes.
            if (b == 0) {
                codes.AddClef(x + 1.325f, s.staff_y);
                codes.AddTimeSignature(x + 3.1f + c - four_width / 2, s.staff_y, n);
            } else if (n != previous_n) {
                codes.AddTimeSignature(x + 0.25f + c - four_width / 2, s.staff_y, n);
            }
            BarStart start;
            start.leading = lead;
            start.begin_repeat = bar.begin_repeat;
            start.previous_end_repeat = b > 0 && bars[b - 1].end_repeat;
            start.same_count = b > 0 && n == previous_n;
            start.signature_shown = b > 0 && n != previous_n;
            start.first_of_song = b == 0;
            start.strip_start = b == s.first_bar;
            const float offset = AddBarStartLines(start, x, s.staff_y);

            // Numbers go on every bar or, with number_once_per_strip, only on each strip's first
            // bar, and never on the song's first bar.
            if (doc_settings.number_layout_bars
                && (!doc_settings.number_once_per_strip || (b == s.first_bar && b != 0)))
                AddBarNumber(number, x + offset, s.staff_y);
            number += bar.simile == 2 ? 2 : 1;

            if (bar.simile != 0) {
                const float m = x + full / 2;
                if (bar.simile == 1) {
                    codes.AddSingleBarRepeat(m, s.staff_y);
                } else {
                    codes.AddBarLine(m, s.staff_y, 4);
                    codes.AddDoubleBarRepeat(m, s.staff_y);
                }
            } else if (rest_run > 0) {
                // The rest spans the content, 0.8 in from the leading and trailing space.
                AddMultiBarRest(x + lead + 0.8f, x + full - trail - 0.8f, s.staff_y, rest_run);
            } else {
                AddOrdinaryBar(bar, s, x, lead, full);
            }
            x += full;
        }
        starts.push_back(x);
        if (s.marks_base > 0) AddRoadMarks(bars, s.first_bar, s.last_bar, starts, s.staff_y, s.marks_base);
        // The strip ends with an end repeat, a final line after the song's last bar, or otherwise
        // a plain line.
        if (bars[s.last_bar].end_repeat)
            codes.AddEndRepeatBarLine(x, s.staff_y);
        else if (s.last_bar + 1 == static_cast<int>(bars.size()))
            codes.AddEndBarLine(x, s.staff_y);
        else
            codes.AddBarLine(x, s.staff_y, 4);
    }
};

int BarsIn(const Strip& s)
{
    // Counts the bar numbers a strip uses, with a two-bar simile counting 2; e.g. bars with simile
    // 0, 2, 0 give 4.
    int n = 0;
    for (int b = s.first_bar; b <= s.last_bar; b++)
        n += bars[b].simile == 2 ? 2 : 1;
    return n;
}

} // namespace

namespace {

// The walk over the strips. Without emit_page only what the view can show is added; with it nothing is
// culled and emit_page takes each page's records once the page is complete.
void WalkPages(const LayoutView& view, const std::function<void()>* emit_page, int only_page = -1)
{
    // Glyph boxes are loaded if the table is still empty, since the measuring below reads them.
    if (codes.glyphs.empty()) codes.LoadGlyphs();
    // The selection colours the editor's notes only: notes on the pages are never shown selected.
    float box[4];
    // The box is saved, cleared for the walk and restored at the end.
    codes.GetSelectionBox(box[0], box[1], box[2], box[3]);
    codes.SetSelectionBox(0, 0, 0, 0);
    const bool all = emit_page != nullptr;
    // In page mode the buffers get a fixed unit rectangle, and Visible culls nothing.
    if (all)
        codes.ClearBuffers(0, 1, 0, 1, view.width_px, view.height_px);
    else
        codes.ClearBuffers(view.left, view.right, view.top, view.bottom, view.width_px, view.height_px);
    // The margins scale with the strip width; e.g. horz_margin 20 with strip_width 180 gives 18.
    Walk walk { view, all, LayoutPageCount(), doc_settings.horz_margin * doc_settings.strip_width / 200,
        doc_settings.vert_margin * doc_settings.strip_width / 200 };
    if (!all)
        for (const Annotation& a : annotations)
            walk.AddAnnotation(a, false);

    // An only_page below 0 takes every page.
    const auto wanted = [&](int p) { return only_page < 0 || p == only_page; };
    int number = 1;
    int page = -1; // the last page started
    bool page_shown = false;
    for (const Strip& s : strips) {
        if (all && only_page >= 0 && s.page > only_page) break; // the one page wanted is done
        // Start the pages up to this strip's (a page taken up by text blocks alone gets its sheet too).
        while (page < s.page) {
            page++;
            // In page mode, starting page p first hands the finished page p − 1 to emit_page when
            // it is wanted, then clears the buffers, so each call sees one page only; unwanted
            // pages are filled and then dropped.
            if (all && page > 0) {
                if (wanted(page - 1)) (*emit_page)();
                codes.ClearBuffers(0, 1, 0, 1, view.width_px, view.height_px);
            }
            page_shown = walk.StartPage(page);
        }
        const float x_c = PageColumnX(s.page);
        // On screen, a strip is drawn when its page shows and its vertical extent and column
        // overlap the view.
        const bool drawn = page_shown
            && (all ? wanted(s.page)
                    : (s.upper - s.staff_y >= view.visible_bottom && s.lower - s.staff_y <= view.top
                        && x_c <= view.right && x_c + doc_settings.strip_width >= view.left));
        if (drawn) walk.AddStrip(s, number);
        // Numbering advances for every strip, drawn or not.
        number += BarsIn(s);
        // With one page per row, pages only go down, so once a shown strip lies wholly below the
        // view, no later strip can show.
        if (!all && num_pages_per_row == 1 && page_shown && s.upper - s.staff_y < view.visible_bottom) break;
    }
    // Without strips, page 0's sheet is still started.
    if (strips.empty()) walk.StartPage(0), page = 0;
    // The last page started is handed over here, since no later strip triggers it.
    if (all && wanted(page)) {
        (*emit_page)();
        codes.ClearBuffers(0, 1, 0, 1, view.width_px, view.height_px);
    }
    codes.SetSelectionBox(box[0], box[1], box[2], box[3]);
}

} // namespace

void FillLayoutMusicBuffers(const LayoutView& view)
{
    WalkPages(view, nullptr);
}

void FillLayoutPages(const std::function<void()>& emit_page, int only_page)
{
    // Nothing is culled in page mode, so only the pixel size passed on matters here.
    const LayoutView view { 0, 1, 1, 0, 0, 1000, 1000 };
    WalkPages(view, &emit_page, only_page);
}

int LayoutPageCount()
{
    // Without strips there is still one page.
    return strips.empty() ? 1 : strips.back().page + 1;
}

int StripOfBar(int bar)
{
    // Binary search over strips kept in bar order: the first strip ending at or after bar, taken
    // only if it also starts at or before it; e.g. strips 0–3 and 4–7 give 1 for bar 5.
    const auto it
        = std::lower_bound(strips.begin(), strips.end(), bar, [](const Strip& s, int b) { return s.last_bar < b; });
    if (it == strips.end() || it->first_bar > bar) return -1;
    return static_cast<int>(it - strips.begin());
}

float LayoutBarWidth(const Strip& s, int bar)
{
    // Bars drawn within a multi-bar rest take no width.
    if (MultiRestRun(bar) < 0) return 0;
    return ComputeLeadingSpace(bar) + LayoutContentWidth(bars[bar]) * s.stretch + LayoutTrailingSpace(bar);
}

float LayoutBarStart(const Strip& s, int bar)
{
    float x = PageColumnX(s.page);
    for (int b = s.first_bar; b < bar; b++)
        x += LayoutBarWidth(s, b);
    return x;
}

int FindLayoutBar(const LayoutView& view, float x, float y, LayoutBox* box)
{
    const float margin_y = doc_settings.vert_margin * doc_settings.strip_width / 200;
    for (size_t i = 0; i < strips.size(); i++) {
        const Strip& s = strips[i];
        const float x_c = PageColumnX(s.page), row_top = PageRowY(s.page);
        // Strips are skipped when their page's row or column lies outside the view.
        if (-row_top < view.visible_bottom || x_c > view.right || x_c + doc_settings.strip_width < view.left
            || -(row_top - margin_y + page_height) > view.top)
            continue;
        if (x < x_c || x > x_c + s.width) continue;
        // The band reaches halfway into the gaps to the neighbouring strips of the page unless a text
        // block stands in the gap.
        const auto free_gap = [&](float high, float low) {
            for (const TextBlocker& b : blockers)
                if (b.page == s.page && ((b.bottom > low && b.bottom < high) || (b.top > low && b.top < high)))
                    return false;
            return true;
        };
        // low and high are the strip's lower and upper edges relative to its staff; e.g. with low
        // -10 and a free gap to the next strip's upper -16, low becomes -13.
        float low = s.lower - s.staff_y, high = s.upper - s.staff_y;
        if (i + 1 < strips.size() && strips[i + 1].page == s.page) {
            const float next_upper = strips[i + 1].upper - strips[i + 1].staff_y;
            if (free_gap(low, next_upper)) low = (low + next_upper) / 2;
        }
        if (i > 0 && strips[i - 1].page == s.page) {
            const float previous_lower = strips[i - 1].lower - strips[i - 1].staff_y;
            if (free_gap(previous_lower, high)) high = (high + previous_lower) / 2;
        }
        if (y < low || y > high) continue;
        float start = x_c;
        for (int b = s.first_bar; b <= s.last_bar; b++) {
            const float end = start + LayoutBarWidth(s, b);
            if (x >= start && x <= end) {
                // The box found is the bar grown by 1 on each side.
                if (box) *box = { start - 1, end + 1, low - 1, high + 1 };
                return b;
            }
            start = end;
        }
    }
    return -1;
}

int LayoutBarNumberAt(float x, float y)
{
    for (const Strip& s : strips) {
        const float top_line = -s.staff_y;
        // The number box is the editor's: -0.2 .. 1.6 about the top line and -1.6 .. 1.8 around
        // each bar's start.
        if (y < top_line - 0.2f || y > top_line + 1.6f) continue;
        float start = PageColumnX(s.page);
        if (x < start - 1.6f || x > start + s.width + 1.8f) continue;
        for (int b = s.first_bar; b <= s.last_bar; b++) {
            // Bars inside a multi-bar rest have no number box.
            if (MultiRestRun(b) >= 0 && x >= start - 1.6f && x <= start + 1.8f) return b;
            start += LayoutBarWidth(s, b);
        }
    }
    return -1;
}

bool LayoutQuarterNoteBox(int bar, int quarter, LayoutBox& box)
{
    const int i = StripOfBar(bar);
    // Fails for bars in no strip, simile bars and out-of-range quarters.
    if (i < 0 || bars[bar].simile != 0 || quarter < 0 || quarter >= static_cast<int>(bars[bar].notes.size()))
        return false;
    const Strip& s = strips[i];
    float x = LayoutBarStart(s, bar) + ComputeLeadingSpace(bar);
    for (int k = 0; k < quarter; k++)
        x += bars[bar].notes[k].width * s.stretch;
    box = { x - 1, x + bars[bar].notes[quarter].width * s.stretch - 1, s.lower - s.staff_y - 1,
        s.upper - s.staff_y + 1 };
    return true;
}

bool LayoutSimileBarBox(int bar, LayoutBox& box)
{
    const int i = StripOfBar(bar);
    if (i < 0 || bars[bar].simile == 0) return false;
    const Strip& s = strips[i];
    const float x = LayoutBarStart(s, bar);
    // The box spans the bar across the staff's height, from the top line down 4.
    box = { x, x + LayoutBarWidth(s, bar), -strips[i].staff_y - 4, -strips[i].staff_y };
    return true;
}

bool ExportPdf(const char* path, int* pages, std::string* error)
{
    int count = 0;
    bool done = codes.OpenPdf(path, error);
    if (done) {
        // Each finished page is written through DrawBuffersPdf and counted; pages reports 0 when
        // export fails.
        const std::function<void()> emit = [&count] {
            codes.DrawBuffersPdf();
            count++;
        };
        FillLayoutPages(emit);
        done = codes.ClosePdf(error);
    }
    RequestRedraw(kLayoutPane); // the pane's buffers were used for the pages
    if (pages) *pages = done ? count : 0;
    return done;
}
