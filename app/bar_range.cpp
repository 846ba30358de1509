// The bar range and the presses and drags that make it.
#include "app/bar_range.h"

#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/panes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "app/shell.h"
#include "score/score.h"

#include <algorithm>

BarRange bar_range;

bool HasBarRange()
{
    // A range exists whenever first is 0 or more; ClearBarRange resets first to the value BarRange
    // {} gives it.
    return bar_range.first >= 0;
}

void ClearBarRange()
{
    bar_range = BarRange {};
}

void ClampBarRange()
{
    const int count = static_cast<int>(bars.size());
    if (!HasBarRange()) return;
    // Called after the bar count may have dropped. Example: with 10 bars, a range 8..12 becomes
    // 8..9, and a range 11..12 is cleared.
    if (bar_range.first >= count) {
        ClearBarRange();
        return;
    }
    bar_range.last = std::min(bar_range.last, count - 1);
    // The anchor is pulled into the trimmed range so that Shift extension keeps working.
    bar_range.anchor = std::clamp(bar_range.anchor, bar_range.first, bar_range.last);
}

void BarsToActOn(int bar, int& first, int& last)
{
    ClampBarRange();
    // A range, when there is one, takes precedence over the single bar passed in.
    if (HasBarRange()) {
        first = bar_range.first, last = bar_range.last;
    } else {
        first = last = bar;
    }
}

void SelectBars(int anchor, int to)
{
    bar_range.anchor = anchor;
    bar_range.first = std::min(anchor, to);
    bar_range.last = std::max(anchor, to);
}

namespace {

// The bar number under the mouse in the pane it is over, or -1.
int BarNumberAtMouse()
{
    if (MouseOverEditorPane()) return EditorBarNumberAt(MouseEditorWorldX(), MouseEditorWorldY());
    if (MouseOverLayoutPane()) {
        float x, y;
        ComputeLayoutMousePos(x, y);
        return LayoutBarNumberAt(x, y);
    }
    return -1;
}

} // namespace

bool PressForBarRange(bool shift)
{
    int bar = BarNumberAtMouse();
    // With Shift over the layout, a press outside any bar still extends an existing range, using
    // ComputeMouseBarIndex.
    if (bar < 0 && shift && MouseOverLayoutPane() && HasBarRange()) bar = ComputeMouseBarIndex();
    if (bar < 0) return false;
    ClampBarRange();
    // Shift extends from the kept anchor; a plain press starts a one-bar range.
    if (shift && HasBarRange())
        SelectBars(bar_range.anchor, bar);
    else
        SelectBars(bar, bar);
    mouse.drag = DragMode::BarRange;
    return true;
}

void DragBarRange()
{
    if (mouse.drag != DragMode::BarRange) return;
    const int bar = ComputeMouseBarIndex();
    // A negative anchor means there is no range to extend.
    if (bar < 0 || bar_range.anchor < 0) return;
    SelectBars(bar_range.anchor, bar);
}
