// The layout pane's notation: the pages with their sheets, annotations, page numbers and the strips of
// the page layout; the same walk writes the PDF export page by page. Also the pane's hit-testing (the bar
// under the mouse) and the boxes that highlight a quarter note or a simile bar.
#pragma once

#include "engrave/page_layout.h"

#include <functional>
#include <string>

// Fills the engraver's buffers with what the view can show.
void FillLayoutMusicBuffers(const LayoutView& view);
// Adds every page in turn, nothing culled, calling emit_page once each page's records are complete (the
// caller sets the engraver's PDF flag for true line thicknesses); with only_page (from 0), that page alone,
// the walk stopping after it.
void FillLayoutPages(const std::function<void()>& emit_page, int only_page = -1);
// The number of pages the layout has.
int LayoutPageCount();
// Writes every page (nothing culled) to a PDF file without asking; false (the reason in *error) when the
// file could not be written. pages (when given) receives the number of pages written.
bool ExportPdf(const char* path, int* pages = nullptr, std::string* error = nullptr);

// Where bar b starts on the pages (x of its strip's column plus the widths before it), and its drawn
// width; the strip holding it, or -1.
int StripOfBar(int bar);
float LayoutBarStart(const Strip& s, int bar);
float LayoutBarWidth(const Strip& s, int bar);

// A box in drawing coordinates.
struct LayoutBox {
    float left, right, bottom, top;
};
// The bar whose number is at layout point (x, y) (drawn or not: over the staff at the bar's start line),
// or -1.
int LayoutBarNumberAt(float x, float y);
// The bar under the layout point (x, y), or -1; *box (when given) receives its highlight box.
int FindLayoutBar(const LayoutView& view, float x, float y, LayoutBox* box);
// The box over one cell of a bar, the height of its strip; false when the bar or cell does not exist.
bool LayoutQuarterNoteBox(int bar, int quarter, LayoutBox& box);
// The box over a simile bar's full width and the staff's height.
bool LayoutSimileBarBox(int bar, LayoutBox& box);
