// Playback in the window: starting it from the keys and the mouse, the markers in both panes, and the
// views that follow the music and come back afterwards.
#pragma once

#include <cstdint>

// Installs the view hooks of playback (at start-up).
void InitPlaybackViews();
// P (follow false) and S (follow true): stop while playing, else start at the mouse.
void TogglePlaybackByKey(bool follow);
// A left click in the editor while playing without following restarts there.
void RestartPlaybackAtMouse();
// Every frame: silent mixing without a device, following the bar being played, ending the following.
void UpdatePlayback(uint64_t now_ns);
// Where the playback markers stand: the bar and cell being played (the last cell once playback has passed
// its last bar), or the simile bar whose pattern is being repeated (-1 none). False when not playing.
struct PlaybackMark {
    int bar, note, simile;
    bool ended;
};
bool GetPlaybackMark(PlaybackMark& mark);
