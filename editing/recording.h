// Recording from an electronic kit, without the window: the kit map the preferences choose (a preset with
// the keys changed by hand), a take being recorded (its events on playback's clock, previewed at their
// nearest 48th), and committing it into the open document from the bar recording began at as one edit
// "record" (undo removes the take whole). A take replaces the notes of the bars it covers, or merges into
// them (what was there stays; a place both struck keeps the document's stroke); bars are appended as needed.
#pragma once

#include "audio/midi_input.h"
#include "import/take.h"
#include "score/score.h"

#include <cstdint>
#include <string>
#include <vector>

// The kit map of the preferences: the preset user_prefs.kit_map names (General MIDI when none does), with
// the keys user_prefs.kit_keys changes ("40=38 60=-" : key 40 plays the snare, key 60 nothing).
KitMap ChosenKitMap();
// Key `key` of the chosen map plays General MIDI key gm (-1 nothing): kept in user_prefs.kit_keys as a change
// of the preset (none when the preset has it).
void SetKitKey(int key, int gm);
// The preset chosen by name: its keys as they stand (the changes by hand forgotten).
void ChooseKitMapPreset(const std::string& name);
// The drum each key of a map plays (as the quantiser chooses drums for the keys the map uses), -1 none.
void KitMapTracks(const KitMap& map, int tracks[128]);
// Monitoring plays the keys as this map does.
void SetMonitoredKitMap(const KitMap& map);

// False (nothing changed) when the take has no bars or start is not a bar of the song or the one after it.
bool CommitTake(int start, const std::vector<Bar>& take, bool replace);

// A take being recorded: where it goes, the clock at its first count-in click, what was played so far.
struct RecordingSession {
    int start_bar = 0;
    uint64_t origin_ns = 0; // the first count-in click, on playback's clock; 0 until playback knows it
    std::vector<MidiInputEvent> events; // as the input stamped them
    Take take; // tempo, meter, count-in and latency (its events are filled from `events` when needed)
    KitMap map;
};
// A new take at start_bar, at the song's tempo and the start bar's meter.
void BeginTake(RecordingSession& session, int start_bar, const KitMap& map, int count_in_bars, double latency_ms);
// Events from the input, stamped on playback's clock.
void AddTakeEvents(RecordingSession& session, const MidiInputEvent* events, size_t count);
// What the editor shows while recording: each stroke so far at its nearest 48th (not yet in the song).
struct PreviewStroke {
    int bar, quarter, at48, track;
};
// From the take's event `first` on (the drums chosen from all of them).
std::vector<PreviewStroke> PreviewStrokes(RecordingSession& session, size_t first = 0);
// What a finished take did: the status line's summary and the report's lines.
struct TakeSummary {
    bool committed = false;
    std::string text; // the status line's words
    std::vector<std::string> report; // the take report's lines
};
// Quantises the take and commits it (one edit "record"); what it did, or why nothing came in.
TakeSummary FinishTake(RecordingSession& session, bool replace);
// Writes the report into the report folder as "Ludra take DATE TIME.txt"; the path, or empty with the
// reason in *error.
std::string WriteTakeReport(const std::vector<std::string>& lines, std::string* error);
