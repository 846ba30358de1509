// Note entry in the editor pane: the mouse becomes a hot cell (bar, quarter note, subdivision, staff row,
// entry track), a preview copy of the hot bar shows what a click would do, and the frame applies the
// latched clicks, keys and buttons: adding, removing, cycling the track of a line, volume, grace notes and
// sticking, each with one undo state.
#pragma once

#include "score/score.h"
#include "engrave/codes.h"

#include <cstdint>
#include <string>
#include <vector>

// The hot cell under the mouse.
struct HotCell {
    int bar = -1;
    int subdivision = -1; // index in the bar, 0 .. quarters x quant - 1
    int quarter = -1, sub = -1;
    int position = -1; // 0..11 in the cell
    int row = -1; // the representative track of the staff row
    int track = -1; // the entry track of the row
};

// The mouse in editor world coordinates.
float MouseEditorWorldX();
float MouseEditorWorldY();
int ComputeSubdivIndexForBar(int bar, float& content_start, float world_x);
// The bar under the mouse in either pane, or -1.
int ComputeMouseBarIndex();
HotCell ComputeHotCell();
// Refreshes the guides (a movement, press or key inside the note area).
void RefreshGuides();
// Out of bounds and the fading of the guides, every frame.
void UpdateGuides(uint64_t now);
// Whether edits at the hot cell may happen now.
bool EditingAllowed();
// The frame's editing step: the preview copy and the latched edits. The preview replaces bars
// preview_start.. in the editor drawing.
void EditorFrameStep();

// Globals — main thread. The editor's entry state and this frame's hot cell with its preview.
struct EditorState {
    int quant = 4; // subdivisions of a quarter note for entry: 1, 2, 3, 4, 6 or 8
    bool out_of_bounds = true; // the mouse is outside the editor's note area
    float guides_alpha = 0; // opacity of the hot-cell guides and grid lines
    bool half_open_hihat_active = false, open_hihat_active = false; // the Hi-hat entry mode (closed when both false)
    bool paste_mode = false; // the clipboard's notes are previewed at the mouse this frame
    // The preview replaces bars editor_preview_start.. in the editor drawing.
    std::vector<Bar> editor_preview;
    int editor_preview_start = -1;
    HotCell hot_cell; // this frame's hot cell
};
extern EditorState editor;

// Cycles the hot line's entry track (X forward, Z backward).
void AdvanceTrack(bool backward);
// One click of a run on a cell (the table at the top of editor_interaction.cpp): whether it steps to the
// line's next drum (otherwise it adds or removes the current one), with k the clicks so far, which it
// counts on; c is the line's number of entry choices.
bool ClickAdvances(bool from_empty, int c, int& k);
// The drum a place holds after each of `clicks` clicks (0 the line's current drum, 1 the next, ...; -1
// none), starting empty or on a note of the current drum.
std::vector<int> ClickCycle(bool on_note, int choices, int clicks);
// The status line's description of the hot cell, or empty.
std::string EditorHoverText();
// The note at the hot position on the hot staff line ("Accented snare", "Half-open hi-hat"), or "N/A".
std::string HotNoteDescription();
// Whether the Hi-hat note at p has the openness of the current Hi-hat mode.
bool HasNoteForEntry(const Cells::BaseQuarterNote& cell, int track, int position);
