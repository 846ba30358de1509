// Notes copied, cut, deleted and pasted through the selection rectangle (dragged over the editor grid,
// app/selection_drag.h, or a whole bar with Control+A) and the note clipboard. While Control is held, the
// clipboard is previewed at the mouse; a click or Control+V pastes it.
#pragma once

#include "score/score.h"
#include "engrave/codes.h"

#include <vector>

// The note clipboard (main thread; it survives New and Open).
struct NoteClipboard {
    std::vector<Cells::QuarterNote> sel_notes; // copied cells: copy and cut
    int offset_subdiv = 0; // position of the earliest copied note in the first clipboard cell
    std::vector<float> paste_markers; // world x of copied notes that fall between the positions: the preview
};
extern NoteClipboard note_clipboard;

// Whether there is a selection rectangle (area of at least 0.001).
bool HasSelection();
void ClearSelection();
// Control+A: the bar under the mouse.
void SelectBar(int bar);
// Copies and/or removes the notes inside the rectangle; true when it removed anything.
bool ProcessSelection(bool copy, bool remove);
// Control+X and Delete: ProcessSelection with the edit protocol ("cut", "delete").
void CutSelection();
void DeleteSelection();
// The paste at the hot cell into the preview and, when committing, into the score; returns whether it
// committed a change. Called by the editing step in paste mode.
bool PasteNotes(int bar, int quarter, int position, bool commit, std::vector<Bar>& preview);
