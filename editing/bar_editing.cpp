// Bar operations with their guards and undo labels.
#include "editing/bar_editing.h"
#include "engrave/codes.h"

#include "editing/edit.h"
#include "audio/playback.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

Bar sel_layout_bar;

namespace {

bool Valid(int i)
{
    return i >= 0 && i < static_cast<int>(bars.size());
}

Bar EmptyLike(int quarters, int simile)
{
    Bar bar = MakeEmptyBar(quarters, simile);
    for (Cells::QuarterNote& cell : bar.notes)
        codes.ComputeCodeExtents(cell, doc_settings.blend_factor, doc_settings.duration_factor);
    return bar;
}

} // namespace

bool CanDuplicateBar(int i)
{
    return Valid(i) && bars[i].simile != 2;
}

bool CanRemoveBar(int i)
{
    const int n = static_cast<int>(bars.size());
    if (!Valid(i) || n <= 1) return false;
    if ((i == 0 || i == 1) && n > 2 && bars[2].simile == 2) return false;
    if (i == 0 && bars[1].simile == 1) return false;
    return true;
}

bool CanRepeatBar(int i)
{
    return Valid(i) && bars[i].simile != 2;
}

bool CanRepeatTwoBars(int i)
{
    if (!Valid(i) || i == 0) return false;
    return !(bars[i].simile != 2 && bars[i - 1].simile == 2);
}

bool CanChangeNotesInBar(int i)
{
    return Valid(i) && bars[i].simile == 0;
}

void InsertBar(int i, bool duplicate)
{
    if (!Valid(i)) return;
    const Bar& source = bars[i];
    Bar bar;
    if (duplicate && source.simile == 1) {
        bar = EmptyLike(QuarterCount(source), 1);
        bar.width = source.width;
        bar.begin_repeat = source.begin_repeat;
        bar.end_repeat = source.end_repeat;
        bar.line_break = source.line_break;
    } else if (duplicate) {
        bar = source;
    } else {
        bar = EmptyLike(QuarterCount(source), 0);
    }
    ScopedEdit e(EditScope::Bars, "insert bar");
    bars.insert(bars.begin() + i + 1, std::move(bar));
}

void RemoveBar(int i)
{
    if (!Valid(i) || bars.size() <= 1) return;
    ScopedEdit e(EditScope::Bars, "remove bar");
    bars.erase(bars.begin() + i);
}

namespace {

// Turns one of a bar's flags over, as one edit.
void ToggleBarFlag(int i, bool Bar::*flag, EditScope scope, const char* label)
{
    if (!Valid(i)) return;
    ScopedEdit e(scope, label);
    bars[i].*flag = !(bars[i].*flag);
}

} // namespace

void ToggleBeginRepeat(int i)
{
    ToggleBarFlag(i, &Bar::begin_repeat, EditScope::Bars, "toggle begin repeat");
}

void ToggleEndRepeat(int i)
{
    ToggleBarFlag(i, &Bar::end_repeat, EditScope::Bars, "toggle end repeat");
}

void ToggleLineBreak(int i)
{
    ToggleBarFlag(i, &Bar::line_break, EditScope::LineBreak, "toggle line break");
}

void IncreaseNotesInBar(int i)
{
    if (!CanChangeNotesInBar(i)) return;
    Bar& bar = bars[i];
    const float n = static_cast<float>(bar.notes.size());
    if (bar.notes.size() >= static_cast<size_t>(kMaxQuarterNotesPerBar)) return; // nothing changes: no undo state
    ScopedEdit e(EditScope::Bars, "increase notes");
    bar.notes.push_back(EmptyLike(1, 0).notes[0]);
    bar.width = bar.width / n * (n + 1);
}

void DecreaseNotesInBar(int i)
{
    if (!CanChangeNotesInBar(i)) return;
    Bar& bar = bars[i];
    const float n = static_cast<float>(bar.notes.size());
    if (bar.notes.size() <= 1) return;
    ScopedEdit e(EditScope::Bars, "decrease notes");
    bar.notes.pop_back();
    bar.width = bar.width / n * (n - 1);
}

void RepeatBar(int i)
{
    if (!Valid(i)) return;
    Bar bar = EmptyLike(QuarterCount(bars[i]), 1);
    bar.width = 34;
    ScopedEdit e(EditScope::Bars, "insert single repeat");
    bars.insert(bars.begin() + i + 1, std::move(bar));
}

void RepeatTwoBars(int i)
{
    if (!Valid(i)) return;
    // After bar i + 1 (the bar under the mouse), unless bar i is itself a two-bar repeat.
    const int after = bars[i].simile == 2 ? i : i + 1;
    if (!Valid(after)) return;
    Bar bar = EmptyLike(QuarterCount(bars[after]), 2);
    bar.width = 68;
    ScopedEdit e(EditScope::Bars, "insert double repeat");
    bars.insert(bars.begin() + after + 1, std::move(bar));
}

bool CopyBar(int i)
{
    if (!Valid(i) || bars[i].simile != 0) return false;
    sel_layout_bar = bars[i];
    sel_layout_bar.begin_repeat = sel_layout_bar.end_repeat = sel_layout_bar.line_break = false;
    sel_layout_bar.simile = 0;
    return true;
}

bool CutBar(int i)
{
    if (!CopyBar(i)) return false;
    ScopedEdit e(EditScope::Bars, "cut bar");
    Bar& bar = bars[i];
    for (Cells::QuarterNote& cell : bar.notes) {
        static_cast<Cells::BaseQuarterNote&>(cell) = Cells::BaseQuarterNote {};
        codes.ComputeCodeExtents(cell, doc_settings.blend_factor, doc_settings.duration_factor);
    }
    bar.width = kEditorUnitsPerQuarterNote * static_cast<float>(bar.notes.size());
    return true;
}

bool PasteBar(int i)
{
    if (!Valid(i) || sel_layout_bar.notes.empty()) return false;
    ScopedEdit e(EditScope::Bars, "paste bar");
    bars.insert(bars.begin() + i + 1, sel_layout_bar);
    const int quarters = QuarterCount(sel_layout_bar);
    for (size_t k = static_cast<size_t>(i) + 2; k < bars.size() && bars[k].simile != 0; k++)
        SetQuarterCount(bars[k], quarters); // the repeat signs after it repeat its length
    return true;
}

void ResetBarSize(int i)
{
    if (!Valid(i)) return;
    ScopedEdit e(EditScope::BarWidth, "reset bar size");
    bars[i].width = DefaultBarWidth(bars[i]);
}
