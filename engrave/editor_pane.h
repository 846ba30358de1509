// The editor pane's notation: all bars side by side on one endless staff, each as wide as its stored
// editor width with equally wide quarter notes. The same horizontal layout serves hit-testing and the
// editor camera.
#pragma once

#include "score/score.h"

#include <vector>

// Globals — main thread: colour note heads by sticking in the editor pane (set once sticking is entered);
// and the preference that writes the sticking letters under the notes too, as the pages do.
extern bool color_sticks;
extern bool editor_sticking_letters;

// Space before and after bar i's quarter notes.
float ComputeLeadingSpace(int i);
float ComputeTrailingSpace(int i);
// Leading space + width + trailing space of bar i.
float ComputeFullBarWidth(int i);
// The sum of all full widths.
float ComputeEditorTotalWidth();
// The fractional bar index at editor x: i + the fraction into bar i; the bar count beyond the last bar.
float ComputeBif(float x);

// The bar whose number is at editor point (x, y) (over the staff at the bar's start line), or -1.
int EditorBarNumberAt(float x, float y);

// No note in quarters first .. first + count - 1 on any track the notation key writes.
bool QuartersEmpty(const Bar& bar, int first, int count);

// The bar lines and repeat signs at a bar's start, shared by both panes. At the start of a strip on the
// pages the previous bar's end repeat is not drawn (the strip before ends with it) and a double bar line
// stands a little to the right of the staff's end.
struct BarStart {
    float leading = 0;
    bool begin_repeat = false, previous_end_repeat = false;
    bool same_count = false; // not the first bar, and as many quarters as the previous bar
    bool signature_shown = false; // not the first bar, and a time signature is shown
    bool first_of_song = false;
    bool strip_start = false;
};
// Adds them at x on the staff whose top line is at page y; returns the bar number's x offset.
float AddBarStartLines(const BarStart& b, float x, float y);

// The visible world rectangle and the pixels it covers.
struct EditorView {
    float left, right, top, bottom;
    int width_px, height_px;
};
// Fills the engraver's buffers with the notation visible in `view`. Bars preview_start onwards are taken
// from `preview` (a display copy with candidate notes) as far as it reaches.
void FillEditorMusicBuffers(
    const EditorView& view, float total_width, const std::vector<Bar>& preview, int preview_start);
