// The road-map menu's rows, top down: title, play count, endings, marks, jump, section mark, Close.
#include "app/road_map_menu.h"

#include "app/shell.h"
#include "app/toolbar.h"
#include "editing/bar_editing.h"
#include "score/score.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"

#include <cstdio>
#include <cstring>

RoadMapMenu road_map_menu;

namespace {

// The panel is 540 by 470 pixels. Each row's label is drawn 120 pixels in from the panel's left
// edge, and its widgets start 130 pixels in.
constexpr int kPanelWidth = 540, kPanelHeight = 470, kLabelRight = 120, kWidgets = 130;

} // namespace

// Centres the panel in the window, with y up. For a 1000 by 800 window this gives left 230, right
// 770, bottom 165 and top 635. Odd sizes round down through integer division.
void RoadMapMenuPanel(int w, int h, int& left, int& bottom, int& right, int& top)
{
    left = w / 2 - kPanelWidth / 2, right = left + kPanelWidth;
    bottom = h / 2 - kPanelHeight / 2, top = bottom + kPanelHeight;
}

void OpenRoadMapMenu(int first, int last)
{
    // An empty or reversed range, or one reaching past the song's last bar, leaves the menu closed
    // and does nothing else.
    if (first < 0 || last < first || last >= static_cast<int>(bars.size())) return;
    road_map_menu.first = first, road_map_menu.last = last;
    // Starts the edit box with the first bar's section text, cut to the buffer's size.
    std::snprintf(road_map_menu.section, sizeof road_map_menu.section, "%s", bars[first].section.c_str());
    ActivateDialog(kRoadMapDialog);
}

void DrawRoadMapMenu(int w, int h)
{
    Imgui& g = prefs_imgui;
    const int count = static_cast<int>(bars.size());
    // Checking last is enough here, because opening ensured 0 <= first <= last.
    if (road_map_menu.last >= count) { // the bars went (undo): the menu has nothing to show
        CloseDialog();
        return;
    }
    const int first = road_map_menu.first, last = road_map_menu.last;
    int left, bottom, right, top;
    RoadMapMenuPanel(w, h, left, bottom, right, top);
    const int x = left + kWidgets, lx = left + kLabelRight;
    g.SetFramebufferSize(w, h);
    g.Begin(false);
    if (first == last)
        g.DoBoldText(left + 20, top - 20, "Road map of bar %d", first + 1);
    else
        g.DoBoldText(left + 20, top - 20, "Road map of bars %d-%d", first + 1, last + 1);

    // The play count of the last bar's end repeat.
    int y = top - 60;
    prefs_imgui.DoLabel(lx, y - 2, "Play count:");
    const Bar& end = bars[static_cast<size_t>(last)];
    // The count buttons exist only when the last bar closes a repeat; otherwise the row just says
    // so.
    if (end.end_repeat) {
        if (g.DoButton(kRoadMapCountDownId, x, y, 27, 23, "-")) StepRepeatCount(last, -1);
        g.DoText(x + 36, y - 2, "%d times", bars[static_cast<size_t>(last)].repeat_count);
        if (g.DoButton(kRoadMapCountUpId, x + 100, y, 27, 23, "+")) StepRepeatCount(last, 1);
    } else {
        g.DoText(x, y - 2, "(bar %d has no end repeat)", last + 1);
    }

    // The endings: the passes the bars are played on.
    y -= 40;
    prefs_imgui.DoLabel(lx, y - 2, "Endings:");
    // The shown endings are the first bar's. A click flips one pass's bit and sets the result on
    // the whole range. For example, 0b101 labels the buttons "[1]", "2", "[3]", and clicking 2
    // sets 0b111.
    const uint16_t endings = bars[static_cast<size_t>(first)].endings;
    for (int p = 1; p <= kMaxPasses; p++) {
        // Eight passes per row: pass 9 starts a second row 30 pixels lower.
        const int col = (p - 1) % 8, row = (p - 1) / 8;
        char label[8];
        std::snprintf(label, sizeof label, "%s%d", endings & (1u << (p - 1)) ? "[" : "", p);
        if (endings & (1u << (p - 1))) std::strcat(label, "]");
        if (g.DoButton(kRoadMapEndingIds + p - 1, x + col * 40, y - row * 30, 36, 25, label))
            SetEndings(first, last, static_cast<uint16_t>(endings ^ (1u << (p - 1))));
    }

    // The marks.
    y -= 80;
    prefs_imgui.DoLabel(lx, y - 2, "Marks:");
    struct MarkRow {
        RoadMark mark;
        const char* label;
    };
    static const MarkRow kMarks[4]
        = { { kSegno, "Segno" }, { kCoda, "Coda" }, { kToCoda, "To Coda" }, { kFine, "Fine" } };
    for (int k = 0; k < 4; k++) {
        // Segno and coda belong to the first bar, "To Coda" and Fine to the last. The four toggles
        // are laid out two per row.
        const int bar = k < 2 ? first : last;
        const bool on = (bars[static_cast<size_t>(bar)].marks & kMarks[k].mark) != 0;
        if (prefs_imgui.DoToggle(kRoadMapMarkIds + k, x + (k % 2) * 160, y - (k / 2) * 30, on, kMarks[k].label))
            ToggleRoadMark(bar, kMarks[k].mark);
    }

    // The jump at the last bar.
    y -= 70;
    prefs_imgui.DoLabel(lx, y - 2, "Jump:");
    static const Jump kJumps[7] = { Jump::None, Jump::DalSegno, Jump::DalSegnoAlCoda, Jump::DalSegnoAlFine,
        Jump::DaCapo, Jump::DaCapoAlCoda, Jump::DaCapoAlFine };
    for (int k = 0; k < 7; k++) {
        // "none" sits alone on the first row, and the six jumps fill two rows of three below it.
        // For example, k 4 gives column 0, row 2.
        const int col = k == 0 ? 0 : (k - 1) % 3, row = k == 0 ? 0 : 1 + (k - 1) / 3;
        const bool on = bars[static_cast<size_t>(last)].jump == kJumps[k];
        if (prefs_imgui.DoToggle(
                kRoadMapJumpIds + k, x + col * 130, y - row * 30, on, k == 0 ? "none" : JumpName(kJumps[k])))
            SetJump(last, kJumps[k]);
    }

    // The section mark at the first bar: set by Enter or the button.
    y -= 110;
    prefs_imgui.DoLabel(lx, y - 2, "Section mark:");
    g.DoEditBox(kRoadMapSectionBoxId, x, y, 200, 27, road_map_menu.section, kMaxSectionMarkLength);
    // Either the Set button or a commit of the box (Enter) applies the typed text to the first
    // bar.
    if (g.DoButton(kRoadMapSectionSetId, x + 210, y, 60, 27, "Set") || g.committed_id == kRoadMapSectionBoxId)
        SetSectionMark(first, road_map_menu.section);

    // Close sits at the panel's bottom-right corner.
    if (g.DoButton(kRoadMapCloseId, right - 96, bottom + 40, 80, 27, "Close")) CloseDialog();
    g.End();
}
