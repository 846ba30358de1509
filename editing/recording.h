// Committing a take: its bars into the open document from the bar recording began at, as one edit "record"
// (undo removes the take whole). A take replaces the notes of the bars it covers, or merges into them
// (what was there stays; a place both struck keeps the document's stroke); bars are appended as needed.
#pragma once

#include "score/score.h"

#include <vector>

// False (nothing changed) when the take has no bars or start is not a bar of the song or the one after it.
bool CommitTake(int start, const std::vector<Bar>& take, bool replace);
