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
// The playback markers over the editor pane (editor camera) and the pages (layout camera).
void DrawEditorPlaybackMarker(int w, int h);
void DrawLayoutPlaybackMarker();
