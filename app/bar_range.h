// The bar range: bars chosen by their numbers, in the editor or on the pages. A click on a bar number
// selects that bar, a drag from it selects the bars it crosses, Shift+click extends the range from where
// it began (on the pages Shift+click works anywhere on a bar). The road-map keys and menu act on it.
#pragma once

// Globals — main thread. The mouse callbacks set it; Esc and a click into the notes clear it; the frame
// clamps it to the bars there are.
struct BarRange {
    int first = -1, last = -1; // the selected bars, first <= last; -1 none
    int anchor = -1; // the bar the range was begun from
};
extern BarRange bar_range;

bool HasBarRange();
void ClearBarRange();
// Drops bars that no longer exist (after an edit, undo, a new document).
void ClampBarRange();
// The bars an action on `bar` takes: the range when there is one, else bar alone (-1, -1 for none).
void BarsToActOn(int bar, int& first, int& last);

// A left press at the mouse: on a bar number (or, with shift, on a bar of the pages) the range takes it and
// its drag begins (DragMode::BarRange until the release); false when the press is not the range's.
bool PressForBarRange(bool shift);
// The mouse moved during the range's drag: the range reaches the bar under it.
void DragBarRange();
// Selects bars first..last (Shift+click and the drag use it; tests too).
void SelectBars(int anchor, int to);
