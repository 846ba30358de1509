// The notation key: which tracks are written, on which staff position and with which note head, and which
// track a click on a shared staff position edits.
#pragma once

#include "engrave/codes.h"

// Globals — main thread; rebuilt by UpdateTracksFromNotationKey.
extern int track_remap[Codes::kNumTracks]; // the track that a click on this track's staff position edits
// Lower wins when tracks share a staff position.
extern const int track_priority[Codes::kNumTracks];

// Applies notation_key_grid to the engraver's track table, the ordered tracks and track_remap. With
// recompute, the cells are measured again and both panes redrawn.
void UpdateTracksFromNotationKey(bool recompute);
