// The drum names at the editor pane's left edge, like the row labels of a step sequencer: a strip right
// of the side panel, fixed while the music scrolls. A row with notes in view is named by the drum they use;
// the row under the mouse, and rows without notes, by the drum a click enters (the notation key's drum for
// the line, or the one chosen with X / Z / the wheel). Where rows lie closer than the names can be read,
// only the row under the mouse and the rows with notes in view are named, names that would cover each
// other moved apart with a leader to their row. The strip takes no clicks for notes; the editor's
// leftmost view starts bar 1 right of it. Never drawn on the pages or in the PDF.
#pragma once

#include <string>
#include <vector>

// The strip's width in pixels: 0 while the names are off (the preference) or the editor pane is hidden.
int DrumNameStripWidth();

struct DrumNameLabel {
    int row; // the row's representative track (the first track on its line)
    std::string text;
    float y; // the name's centre, window pixels from the bottom
    float row_y; // the row's centre (the name is moved from it where names would cover each other)
    bool hot; // the row under the mouse
};
// The labels shown for a w by h window now, top row first.
std::vector<DrumNameLabel> DrumNameLabels(int w, int h);
// The name of the drum a click on the row of track row enters now.
std::string EntryName(int row);

// Whether the mouse is over the strip (inside the editor pane).
bool MouseOverDrumNames();
// The status line's hint while the mouse is over the strip.
void WriteDrumNamesHint();
void DrawDrumNames(int w, int h);
