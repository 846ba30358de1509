// Recording in the window: the Record button and key, a take while it plays (the count-in, the song from
// the bar recording began at, the strokes shown in the editor as they come) and its end; the kit's input,
// open while recording, while monitoring and while the MIDI Input page is shown (its last key, Learn).
#pragma once

#include "audio/midi_input.h"
#include "audio/practice.h"
#include "editing/recording.h"

#include <string>
#include <vector>

// The recorder's state (main thread). recording: from ToggleRecording until the take is committed.
struct RecorderState {
    bool recording = false;
    RecordingSession session;
    Practice heard; // what playback plays while recording: the song at its tempo, the count-in, the click
    MidiInput input;
    std::string open_port; // the port `input` is open on, empty none
    std::string failed_port; // the port that would not open (not tried again until the preferences change)
    bool page_wants_input = false; // the MIDI Input page is shown this frame
    int last_key = -1; // the last key struck on the kit (the page shows it; Learn takes it)
    std::vector<Bar> preview; // the covered bars as the take so far would make them
    std::vector<PreviewStroke> beyond; // strokes past the song's last bar
    size_t previewed_events = 0; // the take's events the preview shows
    uint64_t previewed_origin = 0;
    std::string monitored_map; // the preset and changed keys monitoring plays, as last set
};
extern RecorderState recorder;

// F6 and the Record button (bar: the bar under the mouse, -1 none): starts a take at the bar range's first
// bar, else at that bar, else at the editor's bar; while recording, stops and commits the take.
void ToggleRecording(int bar);
// Every frame after the editor's step: the input's events, the take's preview in the editor, a take that
// ended because playback was stopped (P, S, Esc), the input kept open for monitoring.
void RecorderFrameStep();
// Over the drawn panes: the strokes past the song's last bar as marks after it, and the strokes that came in
// while the panes were drawn as marks where they go (engraved in the next frame).
void DrawRecordingMarks(int w, int h);
// After the frame's buffers were swapped: with LUDRA_RECORD_PROBE=1 the recorder notes when each stroke was
// first shown, and at the take's end prints the time from each stroke's arrival (its stamp) to that frame.
void RecorderFrameShown();
