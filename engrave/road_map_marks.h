// The road map engraved above a staff, on the pages and in the editor alike: section marks in a box, segno
// and coda at a bar's start; "To Coda", Fine, the jump and an end repeat's play count ("×3") at its end;
// and the endings' brackets with their passes, continued across line breaks. Nothing is added, and no room
// is taken, for bars without these marks.
#pragma once

#include "score/score.h"

#include <vector>

// The height (staff spaces) the marks of bars first..last take above their notes at k times their size on
// the pages; 0 when they have none.
float RoadMarksHeight(const std::vector<Bar>& song, int first, int last, float k = 1);

// Adds the marks of bars first..last on the staff whose top line is at page y `staff_y`: bar b spans
// starts[b - first] .. starts[b - first + 1]; the marks' lowest row is `base` staff spaces above the top
// line, k times their size on the pages. An ending that runs on from the bar before `first` or past `last`
// is drawn open on that side, its passes written only where it begins.
void AddRoadMarks(const std::vector<Bar>& song, int first, int last, const std::vector<float>& starts, float staff_y,
    float base, float k = 1);

// A multi-bar rest: the H-bar between x0 and x1 across the middle of the staff whose top line is at page y
// `staff_y`, with the number of bars above the staff.
void AddMultiBarRest(float x0, float x1, float staff_y, int count);
