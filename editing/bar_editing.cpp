// Bar operations with their guards and undo labels.
#include "editing/bar_editing.h"
#include "engrave/codes.h"

#include "editing/commands.h"
#include "editing/edit.h"
#include "audio/playback.h"
#include "platform/messages.h"
#include "score/road_map.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#include <algorithm>

Bar sel_layout_bar;

namespace {

bool Valid(int i)
{
    return i >= 0 && i < static_cast<int>(bars.size());
}

// A bar operation on a song with a road map keeps it playable: the change is undone, and says why, when it
// would not be.
class RoadMapGuard {
public:
    // always: the change may add a road map (the bars are kept whether the song has one or not).
    explicit RoadMapGuard(bool always = false)
    {
        if (always) {
            before_ = bars;
            active_ = true;
            return;
        }
        for (const Bar& bar : bars)
            if (HasRoadMap(bar)) {
                before_ = bars;
                active_ = true;
                return;
            }
    }
    // After the change, inside its edit: false (the bars as they were, the edit cancelled) when refused.
    bool Keep(ScopedEdit& edit)
    {
        std::string why;
        if (!active_ || ValidRoadMap(bars, &why)) return true;
        bars = std::move(before_);
        edit.Cancel();
        if (window_hooks.status_message) {
            char text[512];
            std::snprintf(text, sizeof text, msg::kRoadMapWouldBreak, why.c_str());
            window_hooks.status_message(text);
        }
        return false;
    }

private:
    std::vector<Bar> before_;
    bool active_ = false;
};

// A bar inserted after bar i takes no marks (they stand once in a song); inside a run of bars with the
// same endings it joins the run (a copy of a bar keeps the endings of the bar it copies).
// A bar without any road map.
void ClearRoadMap(Bar& bar)
{
    bar.repeat_count = kDefaultRepeatCount;
    bar.endings = 0;
    bar.marks = 0;
    bar.jump = Jump::None;
    bar.section.clear();
}

void PlaceInRoadMap(Bar& bar, int i)
{
    const int count = bar.repeat_count;
    const uint16_t endings = bar.endings;
    ClearRoadMap(bar);
    if (bar.end_repeat) bar.repeat_count = count;
    const Bar& before = bars[static_cast<size_t>(i)];
    const bool inside_run = i + 1 < static_cast<int>(bars.size()) && before.endings != 0
        && bars[static_cast<size_t>(i) + 1].endings == before.endings;
    bar.endings = inside_run ? before.endings : endings;
}

// Inserts bar after bar i as one edit, placed in the road map; then (inside the same edit) runs on. False,
// and nothing changed, when the road map could no longer be played.
template <typename Then> bool InsertAfter(int i, Bar bar, const char* label, Then then)
{
    PlaceInRoadMap(bar, i);
    RoadMapGuard guard;
    ScopedEdit e(EditScope::Bars, label);
    bars.insert(bars.begin() + i + 1, std::move(bar));
    then();
    return guard.Keep(e);
}

bool InsertAfter(int i, Bar bar, const char* label)
{
    return InsertAfter(i, std::move(bar), label, [] {});
}

// A change of the road map as one edit, undone with the reason when it could not be played.
template <typename Change> void EditRoadMap(const char* label, Change change)
{
    RoadMapGuard guard(true);
    ScopedEdit e(EditScope::Bars, label);
    change();
    guard.Keep(e);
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
    InsertAfter(i, std::move(bar), "insert bar");
}

void RemoveBar(int i)
{
    if (!Valid(i) || bars.size() <= 1) return;
    RoadMapGuard guard;
    ScopedEdit e(EditScope::Bars, "remove bar");
    bars.erase(bars.begin() + i);
    guard.Keep(e);
}

namespace {

// Turns one of a bar's flags over, as one edit.
void ToggleBarFlag(int i, bool Bar::*flag, EditScope scope, const char* label)
{
    if (!Valid(i)) return;
    RoadMapGuard guard;
    ScopedEdit e(scope, label);
    bars[i].*flag = !(bars[i].*flag);
    if (!(bars[i].end_repeat)) bars[i].repeat_count = kDefaultRepeatCount; // a count belongs to an end repeat
    guard.Keep(e);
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
    InsertAfter(i, std::move(bar), "insert single repeat");
}

void RepeatTwoBars(int i)
{
    if (!Valid(i)) return;
    // After bar i + 1 (the bar under the mouse), unless bar i is itself a two-bar repeat.
    const int after = bars[i].simile == 2 ? i : i + 1;
    if (!Valid(after)) return;
    Bar bar = EmptyLike(QuarterCount(bars[after]), 2);
    bar.width = 68;
    InsertAfter(after, std::move(bar), "insert double repeat");
}

bool CopyBar(int i)
{
    if (!Valid(i) || bars[i].simile != 0) return false;
    sel_layout_bar = bars[i];
    sel_layout_bar.begin_repeat = sel_layout_bar.end_repeat = sel_layout_bar.line_break = false;
    sel_layout_bar.simile = 0;
    ClearRoadMap(sel_layout_bar); // the road map stays with the song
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
    const int quarters = QuarterCount(sel_layout_bar);
    return InsertAfter(i, sel_layout_bar, "paste bar", [&] {
        for (size_t k = static_cast<size_t>(i) + 2; k < bars.size() && bars[k].simile != 0; k++)
            SetQuarterCount(bars[k], quarters); // the repeat signs after it repeat its length
    });
}

void ResetBarSize(int i)
{
    if (!Valid(i)) return;
    ScopedEdit e(EditScope::BarWidth, "reset bar size");
    bars[i].width = DefaultBarWidth(bars[i]);
}

void SetRepeatCount(int i, int count)
{
    if (!Valid(i) || !bars[i].end_repeat || bars[i].repeat_count == count) return;
    EditRoadMap("change repeat count", [&] { bars[i].repeat_count = count; });
}

void SetEndings(int first, int last, uint16_t passes)
{
    if (!Valid(first) || !Valid(last) || first > last) return;
    EditRoadMap(passes ? "set ending" : "remove ending", [&] {
        for (int i = first; i <= last; i++)
            bars[i].endings = passes;
    });
}

void ToggleRoadMark(int i, RoadMark mark)
{
    if (!Valid(i)) return;
    const bool set = !(bars[i].marks & mark);
    EditRoadMap(set ? "add road mark" : "remove road mark", [&] {
        if (set && (mark == kSegno || mark == kCoda))
            for (Bar& bar : bars)
                bar.marks = static_cast<uint8_t>(bar.marks & ~mark);
        bars[i].marks = static_cast<uint8_t>(set ? bars[i].marks | mark : bars[i].marks & ~mark);
    });
}

void SetJump(int i, Jump jump)
{
    if (!Valid(i) || bars[i].jump == jump) return;
    EditRoadMap(jump == Jump::None ? "remove jump" : "set jump", [&] {
        for (Bar& bar : bars)
            bar.jump = Jump::None;
        bars[i].jump = jump;
    });
}

void SetSectionMark(int i, const std::string& text)
{
    std::string mark;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && mark.size() < kMaxSectionMarkLength) mark += c;
    if (!Valid(i) || bars[i].section == mark) return;
    ScopedEdit e(EditScope::Bars, mark.empty() ? "remove section mark" : "set section mark");
    bars[i].section = mark;
}

namespace {

// The song's bars without their cells: enough to ask whether a road map can be played.
std::vector<Bar> RoadMapSkeleton()
{
    std::vector<Bar> skeleton(bars.size());
    for (size_t i = 0; i < bars.size(); i++) {
        Bar& b = skeleton[i];
        const Bar& from = bars[i];
        b.repeat_quarters = QuarterCount(from);
        b.begin_repeat = from.begin_repeat, b.end_repeat = from.end_repeat, b.line_break = from.line_break;
        b.simile = from.simile, b.repeat_count = from.repeat_count, b.endings = from.endings;
        b.marks = from.marks, b.jump = from.jump, b.section = from.section;
    }
    return skeleton;
}

} // namespace

void StepRepeatCount(int i, int step)
{
    if (!Valid(i) || !bars[i].end_repeat) return;
    SetRepeatCount(i, std::clamp(bars[i].repeat_count + step, kDefaultRepeatCount, kMaxRepeatCount));
}

void CycleEndings(int first, int last)
{
    if (!Valid(first) || !Valid(last) || first > last) return;
    std::vector<Bar> song = RoadMapSkeleton();
    const int current = HighestPass(bars[first].endings);
    for (int k = 1; k <= kMaxPasses; k++) {
        const int pass = current + k; // the passes after the present one, then none
        if (pass > kMaxPasses) break;
        const auto passes = static_cast<uint16_t>(1u << (pass - 1));
        for (int i = first; i <= last; i++)
            song[static_cast<size_t>(i)].endings = passes;
        if (ValidRoadMap(song, nullptr)) {
            SetEndings(first, last, passes);
            return;
        }
    }
    if (current == 0) { // no ending fits here: the status line says why the first one does not
        SetEndings(first, last, 1);
        return;
    }
    SetEndings(first, last, 0);
}

void CycleJump(int i)
{
    if (!Valid(i)) return;
    static const Jump kOrder[] = { Jump::None, Jump::DalSegnoAlCoda, Jump::DalSegnoAlFine, Jump::DalSegno,
        Jump::DaCapoAlCoda, Jump::DaCapoAlFine, Jump::DaCapo };
    constexpr int n = sizeof kOrder / sizeof kOrder[0];
    int at = 0;
    while (at < n && kOrder[at] != bars[i].jump)
        at++;
    std::vector<Bar> song = RoadMapSkeleton();
    for (Bar& bar : song)
        bar.jump = Jump::None;
    for (int k = 1; k < n; k++) {
        const Jump next = kOrder[(at + k) % n];
        song[static_cast<size_t>(i)].jump = next;
        if (next == Jump::None || ValidRoadMap(song, nullptr)) {
            SetJump(i, next);
            return;
        }
    }
    SetJump(i, Jump::None);
}

void ToggleRehearsalLetter(int i)
{
    if (!Valid(i)) return;
    if (!bars[i].section.empty()) {
        SetSectionMark(i, "");
        return;
    }
    char letter = 'A';
    for (const Bar& bar : bars)
        if (bar.section.size() == 1 && bar.section[0] >= letter && bar.section[0] < 'Z') letter = bar.section[0] + 1;
    SetSectionMark(i, std::string(1, letter));
}
