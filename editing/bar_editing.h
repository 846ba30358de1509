// Editing the score bar by bar: inserting, duplicating and removing bars, the number of quarter notes,
// one- and two-bar repeat signs, repeat bar lines and line breaks, the bar clipboard and the editor width
// of a bar. Each operation acts on a bar index and ends with the edit protocol (layout, undo state,
// playing order, redraw); the guards that keep the score valid are separate so that keys and buttons
// share them.
#pragma once

#include "score/score.h"

#include <cstdint>
#include <string>

// Globals — main thread. The bar clipboard (empty: no quarter notes); it survives New and Open.
extern Bar sel_layout_bar;

void InsertBar(int i, bool duplicate);
void RemoveBar(int i);
void ToggleBeginRepeat(int i);
void ToggleEndRepeat(int i);
void ToggleLineBreak(int i);
void IncreaseNotesInBar(int i);
void DecreaseNotesInBar(int i);
void RepeatBar(int i);
void RepeatTwoBars(int i);
// The clipboard: copying and cutting take a bar that is not a simile bar; pasting inserts after bar i and
// gives the simile bars that follow it as many quarter notes. False when refused.
bool CopyBar(int i);
bool CutBar(int i);
bool PasteBar(int i);
void ResetBarSize(int i);

// The road map, each change one edit. A change that would leave the road map unplayable is not done and
// the status line says why (a D.S. needs its segno first, "To Coda" its coda).
void SetRepeatCount(int i, int count); // on an end repeat: how often its section is played, 2..99
void SetEndings(int first, int last, uint16_t passes); // bars first..last as one ending (bit n - 1: pass n)
void ToggleRoadMark(int i, RoadMark mark); // a segno or coda moves here from where it stood
void SetJump(int i, Jump jump); // the song's one jump moves here (Jump::None removes it)
void SetSectionMark(int i, const std::string& text); // at most kMaxSectionMarkLength bytes, no control characters
// The keys' steps, each one edit: the play count of an end repeat by step (within 2..99); the endings of
// bars first..last to the next single pass the road map can play (1., 2., ... then none); the jump at bar i
// to the next one it can play (none, D.S. al Coda, D.S. al Fine, D.S., D.C. al Coda, D.C. al Fine, D.C.);
// and a rehearsal letter at bar i (the one after the last letter used, "A" first) or its removal.
void StepRepeatCount(int i, int step);
void CycleEndings(int first, int last);
void CycleJump(int i);
void ToggleRehearsalLetter(int i);

// Guards: whether the operation may act on bar i.
bool CanDuplicateBar(int i); // not a two-bar repeat
bool CanRemoveBar(int i);
bool CanRepeatBar(int i);
bool CanRepeatTwoBars(int i); // i is the bar under the mouse
bool CanChangeNotesInBar(int i);
