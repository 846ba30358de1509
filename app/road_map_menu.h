// The road-map menu: every mark of the bar range (or of one bar) in a small dialog, opened from the bar
// buttons or with F3: the play count of the last bar's end repeat, the endings the bars belong to, segno
// and coda (at the first bar), "To Coda" and Fine (at the last), the jump (at the last) and the section
// mark's text (at the first). Each change is one edit; one the road map could not play is refused with
// the reason on the status line. Drawn with the dialog widget set prefs_imgui.
#pragma once

#include "score/road_map.h"

// shell.dialog_icon while the menu is shown (it has no picture).
constexpr int kRoadMapDialog = -2;

// Globals — main thread. The bars the open menu acts on, and the section mark being typed.
struct RoadMapMenu {
    int first = -1, last = -1;
    char section[kMaxSectionMarkLength + 1] = {};
};
extern RoadMapMenu road_map_menu;

// Widget ids of the menu.
enum RoadMapMenuId : int {
    kRoadMapCountDownId = 20000,
    kRoadMapCountUpId,
    kRoadMapEndingIds, // one per pass, 1..16
    kRoadMapMarkIds = kRoadMapEndingIds + 16, // segno, coda, To Coda, Fine
    kRoadMapJumpIds = kRoadMapMarkIds + 4, // one per jump, none first
    kRoadMapSectionBoxId = kRoadMapJumpIds + 7,
    kRoadMapSectionSetId,
    kRoadMapCloseId,
};

// Opens the menu over bars first..last.
void OpenRoadMapMenu(int first, int last);
// One frame of the menu in a virtual window of w by h pixels (y up).
void DrawRoadMapMenu(int w, int h);
// Where the menu's panel lies in that window (left, bottom, right, top).
void RoadMapMenuPanel(int w, int h, int& left, int& bottom, int& right, int& top);
