// The status line at the bottom of the window: one message per frame, written by whoever first describes
// what is under the mouse, drawn and cleared by the frame loop.
#pragma once

// Globals — main thread. Cleared after every frame unless preserve_status_text is set.
extern char status_text[256]; // this frame's message; empty draws "Ready"
extern bool preserve_status_text; // keep this frame's text (and refuse new writers) for the next frame
extern int shortcut_icon; // key-cap hint after the text, 0 none
extern char shortcut_key; // character cap after the hint, 0 none
extern bool status_disabled; // the described control is disabled: drawn at half opacity

// The first writer of a frame wins: writes only while status_text is empty and not preserved.
// Returns whether the text was taken.
bool SetStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Drag texts replace whatever the frame wrote.
void OverwriteStatusText(const char* text);
// Draws the bar, its rules and the text in a bottom-left pixel projection, then clears the text unless
// it is preserved.
void DrawStatusLine(int w, int h);
