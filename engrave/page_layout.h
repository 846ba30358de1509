// The page layout: the page geometry, the division of the bars into staff lines (strips), their stretch,
// vertical placement and pages, and the text blocks the music keeps clear of. Rebuilt by
// ComputeLayoutStrips after every change of the score, the notation key, the annotations or the page
// settings; the layout pane, its hit-testing and PDF export read the result.
#pragma once

#include "score/score.h"
#include "engrave/codes.h"

#include <vector>

// One staff line of the engraved pages.
struct Strip {
    float staff_y; // page y (downward) of the top staff line
    float lower; // drawing-y extent below the top line, sticking rows included (negative)
    float upper; // extent above the top line, at least 4
    float width; // drawn width: the natural width, or the staff width when justified
    float stretch; // factor on the stretchable part of the bars (1 when not justified)
    int page;
    int first_bar, last_bar;
    float lower_without_sticking;
    float marks_base = 0; // where the road map's marks start above the top line (0: the strip has none)
};

// The vertical span of an annotation that the music avoids.
struct TextBlocker {
    float bottom, top; // drawing y of the block's lowest and highest points
    int page; // -1 when the annotation is no blocker or lies outside the page grid
    bool operator<(const TextBlocker& o) const { return page != o.page ? page < o.page : top > o.top; }
};

// Globals — main thread. Rebuilt by ComputeLayoutStrips; read by the layout pane, hit-testing, PDF export
// and the layout camera.
extern std::vector<Strip> strips;
extern std::vector<TextBlocker> blockers;

// Globals — main thread. The page geometry derived from the document's page formatting, and the layout
// sliders' positions; recomputed by ApplyPageFormatting. num_pages_per_row (1..8) is the layout pane's grid.
extern float page_width, page_height, staves_height;
extern int num_pages_per_row;
extern int strip_width_slider_val, ideal_staff_spacing_slider_val, blend_slider_val, duration_slider_val;

// Globals — main thread. The Page Formatting preference that draws a run of empty bars as one multi-bar
// rest; and, rebuilt by ComputeLayoutStrips, per bar the bars of the multi-bar rest it starts (0 none) or
// -1 for a bar that one before it covers.
extern bool multi_bar_rests;
extern std::vector<int> multi_rest_runs;

// The multi-bar rests of a song, as multi_rest_runs holds them: a run of two or more empty ordinary bars
// of one meter, ended by a line break, a meter change, a repeat sign, an ending or any mark (its first bar
// may carry the marks written at a bar's start: a begin repeat, a section mark, segno or coda).
std::vector<int> MultiRestRuns(const std::vector<Bar>& song);
// multi_rest_runs[bar] (0 outside it).
int MultiRestRun(int bar);

// The page width for a staff width and a horizontal margin (percent of half the staff width).
float PageWidthFor(float strip_width, float horz_margin);
// Page size from the staff width and margins, and the slider positions from the page-formatting values.
void ApplyPageFormatting();

// Distances between neighbouring pages' staff areas.
float PageColumnPitch();
float PageRowPitch();
// Where page p's staff area starts: x of its column, page y of its row.
float PageColumnX(int page);
float PageRowY(int page);
// The page an annotation at (x, y) lies on in a grid of n columns, or -1 outside the grid.
int PageOfPoint(float x, float y, int n);

// A bar's width on the pages before stretching: leading + content + trailing, with the cells' natural
// or minimum widths.
float LayoutContentWidth(const Bar& bar);
float LayoutNaturalWidth(int i);
// The space after bar i on the pages: a multi-bar rest's last bar's, none for the bars it covers.
float LayoutTrailingSpace(int i);
float LayoutMinimumWidth(int i);
// The most notes with a sticking letter at one position of the cell, on written tracks.
int StickingRows(const Codes::BaseQuarterNote& cell);

// Rebuilds blockers and strips; returns the number of bars handled.
int ComputeLayoutStrips();

// The layout camera's visible rectangle in drawing coordinates (y up), and the pixels it covers.
struct LayoutView {
    float left, right, top, bottom;
    float visible_bottom; // bottom edge of the part the editor pane does not cover
    int width_px, height_px;
};
// The layout camera's view for a window of w by h pixels with the splitter at splitter_y.
LayoutView MakeLayoutView(float pan_x, float pan_y, float zoom, int w, int h, int splitter_y);

// The strip from which keyboard navigation in the layout starts.
int GetLayoutScrollLineIndex(const LayoutView& view);

// Changes the page grid to n columns (1 to 8, and no more than the pages in use), moving every annotation
// with its page; returns whether it changed. The camera follows in the shell.
bool ChangeNumPagesPerRow(int n);
