// Page layout: the page grid, the bars of each strip with the squeeze rule, the strips' vertical extents
// with sticking rows, text blockers, page breaks, justification and spacing. Reads bars, annotations, the
// notation key and the page settings; called after every change that moves music on the pages.
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "engrave/codes.h"

#include "engrave/editor_pane.h"
#include "engrave/road_map_marks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Only ApplyPageFormatting sets these; the page pitches and ComputeLayoutStrips read them.
float page_width, page_height, staves_height;
int num_pages_per_row = 1;
int strip_width_slider_val, ideal_staff_spacing_slider_val, blend_slider_val, duration_slider_val;

float PageWidthFor(float strip_width_value, float horz_margin_value)
{
    // The margin is a percent of half the strip width on each side. For example, width 400 and
    // margin 10 give 400 + 2·10·400/200 = 440.
    return strip_width_value + 2 * horz_margin_value * strip_width_value / 200;
}

void ApplyPageFormatting()
{
    // Each slider runs over 0..10000. The strip width maps from 50..500, so 275 becomes 5000;
    // spacing maps from 0..20, and the blend and duration factors from 0..1.
    strip_width_slider_val = static_cast<int>((doc_settings.strip_width - 50) / 450 * 10000);
    ideal_staff_spacing_slider_val = static_cast<int>(doc_settings.ideal_staff_spacing / 20 * 10000);
    blend_slider_val = static_cast<int>(doc_settings.blend_factor * 10000);
    duration_slider_val = static_cast<int>(doc_settings.duration_factor * 10000);
    page_width = PageWidthFor(doc_settings.strip_width, doc_settings.horz_margin);
    // The page height is the page width times 1.4142857, close to √2.
    page_height = page_width * 1.4142857f;
    // The top and bottom margins scale like the horizontal ones, as a percent of half the strip
    // width.
    staves_height = page_height - 2 * doc_settings.vert_margin * doc_settings.strip_width / 200;
}

std::vector<Strip> strips;
std::vector<TextBlocker> blockers;
bool multi_bar_rests = false;
std::vector<int> multi_rest_runs;

namespace {

// A bar can join a multi-bar rest only when it has no simile, at least one cell, no end repeat,
// ending, jump, To Coda or Fine, and QuartersEmpty holds over all its cells.
bool EmptyOrdinaryBar(const Bar& bar)
{
    const int n = static_cast<int>(bar.notes.size());
    return bar.simile == 0 && n > 0 && !bar.end_repeat && bar.endings == 0 && bar.jump == Jump::None
        && (bar.marks & (kToCoda | kFine)) == 0 && QuartersEmpty(bar, 0, n);
}

} // namespace

// Runs sit at their first bar, with -1 on covered bars. Example: five empty 4-cell bars with a
// line break on bar 2 give {3,-1,-1,2,-1}. The first bar's begin_repeat, marks and section are
// never checked, only those of the bars after it.
std::vector<int> MultiRestRuns(const std::vector<Bar>& song)
{
    const int count = static_cast<int>(song.size());
    std::vector<int> runs(song.size(), 0);
    for (int i = 0; i < count;) {
        const Bar& first = song[static_cast<size_t>(i)];
        int e = i;
        // A first bar with a line break ends its line by itself, so it stays a single bar.
        if (EmptyOrdinaryBar(first) && !first.line_break) {
            while (e + 1 < count) {
                const Bar& next = song[static_cast<size_t>(e) + 1];
                if (!EmptyOrdinaryBar(next) || next.begin_repeat || next.marks != 0 || !next.section.empty()
                    || next.notes.size() != first.notes.size())
                    break;
                e++;
                // The bar with the line break joins the run and then closes it.
                if (next.line_break) break;
            }
        }
        if (e > i) {
            runs[static_cast<size_t>(i)] = e - i + 1;
            for (int j = i + 1; j <= e; j++)
                runs[static_cast<size_t>(j)] = -1;
        }
        // Scanning resumes after the last bar taken, so runs never overlap.
        i = e + 1;
    }
    return runs;
}

int MultiRestRun(int bar)
{
    // Bars out of range read 0. When multi_bar_rests is off the vector is cleared, so every bar
    // reads 0.
    return bar >= 0 && bar < static_cast<int>(multi_rest_runs.size()) ? multi_rest_runs[static_cast<size_t>(bar)] : 0;
}

float PageColumnPitch()
{
    // The column gap is 1/110 of the page width and the row gap 4/110. Width 440 gives a column
    // pitch of 444 and a row gap of 16.
    return page_width + page_width * (1.0f / 110);
}

float PageRowPitch()
{
    return page_height + page_width * (4.0f / 110);
}

float PageColumnX(int page)
{
    // Pages fill the rows left to right. With 3 per row, page 4 is in column 1 of row 1.
    return static_cast<float>(page % num_pages_per_row) * PageColumnPitch();
}

float PageRowY(int page)
{
    return static_cast<float>(page / num_pages_per_row) * PageRowPitch();
}

int PageOfPoint(float x, float y, int n)
{
    // Adding the horizontal margin moves x from staff coordinates to the page's left edge.
    const float column
        = std::floor((doc_settings.horz_margin * doc_settings.strip_width / 200 + x) / PageColumnPitch());
    // Drawing y points up while rows run downward, so y is negated after the top margin is
    // removed.
    const float row = std::floor(-(y - doc_settings.strip_width / 200 * doc_settings.vert_margin) / PageRowPitch());
    // A NaN fails the comparisons and gives -1. The 1e6 cap keeps the float-to-int conversion in
    // range.
    if (!(column >= 0 && row >= 0 && column < static_cast<float>(n)) || row > 1e6f) return -1;
    return n * static_cast<int>(row) + static_cast<int>(column);
}

float LayoutContentWidth(const Bar& bar)
{
    // Simile bars take fixed widths of 17 and 34, whatever cells they hold.
    if (bar.simile == 1) return 17;
    if (bar.simile == 2) return 34;
    float w = 0;
    for (const Codes::QuarterNote& cell : bar.notes)
        w += cell.width;
    return w;
}

// A multi-bar rest takes its first bar's room and its last bar's trailing space; the bars it covers none.
float LayoutTrailingSpace(int i)
{
    const int run = MultiRestRun(i);
    // For bar 5 that starts a run of 3, the trailing space is bar 7's. For an ordinary bar (run 0)
    // std::max gives 1, so the bar uses its own.
    return run < 0 ? 0 : ComputeTrailingSpace(i + std::max(run, 1) - 1);
}

float LayoutNaturalWidth(int i)
{
    // Covered bars report zero width, so a strip absorbs them without using room.
    if (MultiRestRun(i) < 0) return 0;
    return ComputeLeadingSpace(i) + LayoutContentWidth(bars[i]) + LayoutTrailingSpace(i);
}

float LayoutMinimumWidth(int i)
{
    if (MultiRestRun(i) < 0) return 0;
    const Bar& bar = bars[i];
    float w = 0;
    // A simile bar cannot shrink, so its minimum width equals its content width.
    if (bar.simile != 0) {
        w = LayoutContentWidth(bar);
    } else {
        for (const Codes::QuarterNote& cell : bar.notes)
            w += cell.min_width;
    }
    return ComputeLeadingSpace(i) + w + LayoutTrailingSpace(i);
}

int StickingRows(const Codes::BaseQuarterNote& cell)
{
    // This runs for every cell after every edit, so the twelve positions of a track are counted at once:
    // eight in one 64-bit word and four in a 32-bit word, one byte each (bit 0 of a byte is set when the
    // note is present and bit 3 or 4, the hands, is set).
    static_assert(Codes::kNumPositions == 12, "8 + 4 positions per track");
    static_assert(NOTE_PRESENT == 1 && NOTE_LEFT == 8 && NOTE_RIGHT == 16, "the bits the words test");
    uint64_t low = 0;
    uint32_t high = 0;
    for (int t = 0; t < Codes::kNumTracks; t++) {
        if (!codes.IsTrackWritten(t)) continue;
        uint64_t a;
        uint32_t b;
        std::memcpy(&a, cell.note_flags[t], 8);
        std::memcpy(&b, cell.note_flags[t] + 8, 4);
        // Shifting right by 3 or 4 brings a hand bit down to bit 0 of its own byte. Masking with a
        // and 0x01 per byte leaves 1 for a present note with a hand, so 0x09 counts and 0x08 does
        // not. The sums stay per byte while each stays under 256.
        low += a & ((a >> 3) | (a >> 4)) & 0x0101010101010101ull;
        high += b & ((b >> 3) | (b >> 4)) & 0x01010101u;
    }
    int most = 0;
    // The largest of the 12 byte counts is the deepest stack of sticking letters at any one
    // position.
    for (int i = 0; i < 8; i++)
        most = std::max(most, static_cast<int>((low >> (8 * i)) & 0xff));
    for (int i = 0; i < 4; i++)
        most = std::max(most, static_cast<int>((high >> (8 * i)) & 0xff));
    return most;
}

static void ComputeBlockers()
{
    blockers.clear();
    // Annotations that are not blockers still get an entry with page -1. They sort first, and the
    // strip loop skips them.
    for (const Annotation& a : annotations) {
        const float h = a.height_in_pnts;
        const int lines = std::max(1, static_cast<int>(a.lines.size()));
        const int tempo_line = (a.flags & Annotation::Tempo) ? 1 : 0;
        TextBlocker b;
        b.bottom
            = a.y - codes.GetTextAdvanceY(h) * static_cast<float>(lines - 1 + tempo_line) + codes.GetTextDescent(h);
        b.top = a.y + codes.GetTextAscent(h);
        b.page = (a.flags & Annotation::Blocker) ? PageOfPoint(a.x, a.y, num_pages_per_row) : -1;
        blockers.push_back(b);
    }
    // Sorting by page and then by top, highest first, lets ComputeLayoutStrips take each blocker
    // once in a single forward pass.
    std::stable_sort(blockers.begin(), blockers.end());
}

// Needs ApplyPageFormatting to have run for staves_height, and reads num_pages_per_row through
// PageOfPoint and PageRowY. Bars are taken greedily while their natural widths fit. A bar that
// doesn't fit but has its minimum width and at least 80% of its natural width left is squeezed in
// and ends the strip: room 60 takes a bar with natural 70 and minimum 50.
int ComputeLayoutStrips()
{
    if (multi_bar_rests)
        multi_rest_runs = MultiRestRuns(bars);
    else
        multi_rest_runs.clear();
    ComputeBlockers();
    strips.clear();
    const float w = doc_settings.strip_width;
    const int count = static_cast<int>(bars.size());
    int page = 0;
    // Cursor is stored as a positive downward page y, so the matching drawing y is -cursor.
    float cursor = 0; // page y where the next strip's upper extent begins
    float used = 0; // height used on the current page
    size_t next_blocker = 0;

    for (int s = 0; s < count;) {
        // The bars of the strip.
        float natural = LayoutNaturalWidth(s);
        float fixed = ComputeLeadingSpace(s) + LayoutTrailingSpace(s);
        float room = w - natural;
        bool squeezed = false;
        int e = s;
        if (!bars[s].line_break) {
            for (int j = s + 1; j < count; j++) {
                if (MultiRestRun(j) < 0) { // covered by the multi-bar rest before it
                    e = j;
                    if (bars[j].line_break) break;
                    continue;
                }
                const float nj = LayoutNaturalWidth(j);
                if (nj <= room) {
                    room -= nj;
                } else if (room >= LayoutMinimumWidth(j) && room >= 0.8f * nj) {
                    squeezed = true;
                } else {
                    break;
                }
                e = j;
                natural += nj;
                fixed += ComputeLeadingSpace(j) + LayoutTrailingSpace(j);
                if (squeezed || bars[j].line_break) break;
            }
        }
        // Covered bars after the end are pulled in, so a multi-bar rest is never split across
        // strips.
        while (e + 1 < count && MultiRestRun(e + 1) < 0) // a multi-bar rest stays whole
            e++;

        // Vertical extent.
        float upper = 4.0f, lower0 = -5.0f;
        int rows = 0;
        for (int b = s; b <= e; b++) {
            if (bars[b].simile != 0) continue;
            for (const Codes::QuarterNote& cell : bars[b].notes) {
                upper = std::max(upper, cell.top_y);
                lower0 = std::min(lower0, cell.bottom_y);
                rows = std::max(rows, StickingRows(cell));
            }
        }
        lower0 -= 0.1f;
        const float lower = lower0 - 1.5f * static_cast<float>(rows);
        // Room for the road map above the notes, only where a mark is.
        float marks_base = 0;
        if (const float marks = RoadMarksHeight(bars, s, e); marks > 0) {
            marks_base = upper + 0.3f;
            upper = marks_base + marks;
        }

        // Keep clear of the blockers of the page, and go to the next page when the strip does not fit. A
        // strip alone at the top of an empty page stays there even when it is taller than the page.
        for (;;) {
            const float before = cursor;
            while (next_blocker < blockers.size()) {
                const TextBlocker& b = blockers[next_blocker];
                if (b.page < page) { // not a blocker, or one of a page already done
                    next_blocker++;
                    continue;
                }
                // A blocker whose top lies below the strip's bottom edge ends the scan for this
                // strip. Later blockers on the page sit no higher, so later strips handle them.
                if (b.page > page || b.top <= -(cursor + upper - lower)) break;
                // A blocker that overlaps the strip pushes the cursor down to its bottom.
                if (b.bottom < -cursor) cursor = -b.bottom;
                next_blocker++;
            }
            const float added = (cursor - before) + (upper - lower);
            // A strip moves to the next page only when something already sits on this page or a
            // blocker pushed it down.
            if (used + added > staves_height && !(used == 0 && cursor == before)) {
                page++;
                // Blockers of the pages already done are skipped on the next pass because their
                // page is lower.
                cursor = PageRowY(page);
                used = 0;
                continue;
            }
            used += added;
            break;
        }

        // Justification.
        const bool ends_line = bars[e].line_break || e == count - 1;
        // The last strip of a line keeps its natural width, unless it was squeezed or is a single
        // bar wider than the strip.
        const bool keep_natural = !squeezed && ends_line && !(s == e && natural > w);
        Strip strip;
        strip.staff_y = cursor + upper;
        strip.lower = lower;
        strip.upper = upper;
        strip.width = keep_natural ? natural : w;
        // Only the stretchable part is scaled. With w 400, natural 350 and fixed 50, the factor is
        // 350/300 ≈ 1.17. A squeezed strip gets a factor below 1.
        strip.stretch = keep_natural || natural <= fixed ? 1.0f : (w - fixed) / (natural - fixed);
        strip.page = page;
        strip.first_bar = s;
        strip.last_bar = e;
        strip.lower_without_sticking = lower0;
        strip.marks_base = marks_base;
        strips.push_back(strip);

        // The gap is the larger of the ideal spacing and the minimum spacing plus the strip's
        // depth below its top line, since lower is negative.
        const float gap = std::max(doc_settings.ideal_staff_spacing, doc_settings.min_staff_spacing - lower);
        cursor = strip.staff_y + gap;
        // Adding gap + lower makes used advance by exactly as much as cursor.
        used += gap + lower;
        s = e + 1;
    }
    return count;
}

LayoutView MakeLayoutView(float pan_x, float pan_y, float zoom, int w, int h, int splitter_y)
{
    const float a = PaneAspect(w, h), half = zoom / 2;
    LayoutView v;
    v.left = (pan_x - half) * a;
    v.right = (pan_x + half) * a;
    v.top = pan_y + half;
    v.bottom = pan_y - half;
    // The editor covers the bottom splitter_y of the h pixels. With h 800, splitter 200 and a view
    // 10 units tall, visible_bottom sits 2.5 above the bottom.
    v.visible_bottom = v.bottom + static_cast<float>(splitter_y) / static_cast<float>(h) * (v.top - v.bottom);
    v.width_px = PaneWidth(w);
    v.height_px = h;
    return v;
}

// Each column offers its first strip whose top line plus 6 lies below the view's top. The strip
// that overlaps the view most horizontally wins, and the earlier column wins a tie. With no
// candidate the result is the last strip, or -1 when there are no strips.
int GetLayoutScrollLineIndex(const LayoutView& view)
{
    const int n = num_pages_per_row;
    int best = -1;
    float best_overlap = 0;
    for (int column = 0; column < n; column++) {
        for (int i = 0; i < static_cast<int>(strips.size()); i++) {
            const Strip& s = strips[i];
            if (s.page % n != column || !(view.top > 6 - s.staff_y)) continue;
            const float x = static_cast<float>(column) * PageColumnPitch();
            const float overlap = std::min(x + doc_settings.strip_width, view.right) - std::max(x, view.left);
            if (best == -1 || overlap > best_overlap) best = i, best_overlap = overlap;
            break;
        }
    }
    return best != -1 ? best : static_cast<int>(strips.size()) - 1;
}

bool ChangeNumPagesPerRow(int n)
{
    const int pages = strips.empty() ? 1 : strips.back().page + 1;
    // A grid wider than the pages in use is capped, and at most 8 columns are allowed.
    n = std::clamp(n, 1, std::min(8, pages));
    const int old_n = num_pages_per_row;
    if (n == old_n) return false;
    // The pitches do not depend on n, so taking them before the change is enough.
    const float column_pitch = PageColumnPitch(), row_pitch = PageRowPitch();
    for (Annotation& a : annotations) {
        const int page = PageOfPoint(a.x, a.y, old_n);
        if (page < 0) continue;
        // Each annotation moves with its page. Going from 1 to 2 columns, page 3 shifts right one
        // column and up two rows. Annotations outside the grid stay where they are.
        a.x += static_cast<float>(page % n - page % old_n) * column_pitch;
        a.y -= static_cast<float>(page / n - page / old_n) * row_pitch;
    }
    num_pages_per_row = n;
    // Blocker pages depend on the grid, so the layout is rebuilt before the redraw.
    ComputeLayoutStrips();
    RequestRedraw(kLayoutPane);
    return true;
}
