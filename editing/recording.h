// Committing a take: its bars into the open document from the bar recording began at, as one edit "record"
// (undo removes the take whole). A take replaces the notes of the bars it covers, or merges into them
// (what was there stays; a place both struck keeps the document's stroke); bars are appended as needed.
#pragma once

#include "audio/midi_input.h"
#include "import/take.h"
#include "score/score.h"

#include <cstdint>
#include <string>
#include <vector>

// False (nothing changed) when the take has no bars or start is not a bar of the song or the one after it.
bool CommitTake(int start, const std::vector<Bar>& take, bool replace);

// A take being recorded: where it goes, the clock at its first count-in click, what was played so far.
struct RecordingSession {
    int start_bar = 0;
    uint64_t origin_ns = 0; // the first count-in click, on playback's clock
    Take take;
    KitMap map;
};
// A new take at start_bar, timed from origin_ns, at the song's tempo and the start bar's meter.
void BeginTake(RecordingSession& session, int start_bar, uint64_t origin_ns, const KitMap& map, int count_in_bars,
    double latency_ms);
// Events from the input, stamped on playback's clock.
void AddTakeEvents(RecordingSession& session, const MidiInputEvent* events, size_t count);
// What the editor shows while recording: each stroke so far at its nearest 48th (not yet in the song).
struct PreviewStroke {
    int bar, quarter, at48, track;
};
std::vector<PreviewStroke> PreviewStrokes(const RecordingSession& session);
// Quantises the take and commits it (one edit "record"); the status line's summary, or why nothing came in.
std::string FinishTake(RecordingSession& session, bool replace);
