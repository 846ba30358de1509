// The status line at the bottom of the window: one message per frame, written by whoever first describes
// what is under the mouse, drawn and cleared by the frame loop.
#pragma once

#include "ui/icons.h"

#include <cstdint>
#include <string>

// This frame's line (main thread): whoever describes what is under the mouse writes it; DrawStatusLine
// clears it after every frame unless preserve is set.
// Key caps without an image of their own: F1's cap with "F3", "F4" or "F5" on it.
constexpr int kKeyCapF3 = kNumIcons + 1, kKeyCapF4 = kNumIcons + 2, kKeyCapF5 = kNumIcons + 3,
              kKeyCapF6 = kNumIcons + 4;

struct StatusLine {
    char text[256] = {}; // this frame's message; empty draws "Ready"
    bool preserve = false; // keep this frame's text (and refuse new writers) for the next frame; reset after
                           // every status line
    int shortcut_icon = 0; // key-cap hint after the text (an icon, or kKeyCapF3), 0 none
    char shortcut_key = 0; // character cap after the hint, 0 none
    bool shortcut_shift = false; // a Shift cap between the icon's cap and the character's
    bool disabled = false; // the described control is disabled: drawn at half opacity
};
extern StatusLine status_line;

// The first writer of a frame wins: writes only while status_line.text is empty and not preserved.
// Returns whether the text was taken.
bool SetStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A command's result ("Exported song.pdf (2 pages)"), shown for 3 seconds over the hints of whatever is
// under the mouse (only a drag's text covers it).
void ShowStatusMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message shown at now (the frame clock, ns), or null once it has expired.
const char* CurrentStatusMessage(uint64_t now);
// When the message shown now ends (0: none shown).
uint64_t StatusMessageEnd(uint64_t now);
// Drag texts replace whatever the frame wrote.
void OverwriteStatusText(const char* text);
// What the status line shows at now: a drag's text, else the message, else the frame's text, else "Ready".
const char* StatusLineText(uint64_t now);
// Draws the bar, its rules and the text in a bottom-left pixel projection, then clears the text unless
// it is preserved.
void DrawStatusLine(int w, int h);

// The bar number the indicator shows: index + 1, plus one for every two-bar repeat before the bar
// (it stands for two bars).
int DisplayedBarNumber(int bar);
// "Bar 3  Note 2  Subdiv 1/4"; a negative bar gives dashes for all three, a negative quarter for the
// note and subdivision.
std::string BarIndicatorText(int bar, int quarter, int subdivision, int quant);
// The indicator at the right of the status line: the note's description and the bar text.
void DrawStatusIndicator(int w, const std::string& bar_text, const std::string& note_text);
