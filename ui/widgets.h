// The main window's immediate-mode widgets: icon buttons, the side panel's buttons and the thin layout
// sliders. Every frame the shell calls a widget with an id, a rectangle and its value; the widget draws
// itself, follows the mouse and says whether it was clicked or changed. While the mouse is over a widget
// it writes its hint (text and key cap) into the status line's variables.
//
// Press and click, as one table (hot = under the mouse this frame, active = the press began here):
//   button up, mouse over          -> hot; highlight
//   press while over, nothing active -> active; pressed highlight
//   release while hot and active   -> the call returns true (a click)
//   press on empty space           -> active = -1 until release: no widget reacts to that drag
#pragma once

#include "ui/icons.h"

#include <cstdint>

namespace imgui {

// Globals — main thread. The mouse fields are written by the input callbacks (pixels, top-left origin,
// y down); hot_id is rebuilt every frame; active_id carries a press across frames until End sees the
// button up (0 none, -1 a press that began outside every widget).
extern int mouse_x, mouse_y;
extern bool mouse_button; // the left button is held
extern int hot_id;
extern int active_id;

// The left button from the input callback. A press and release that arrive between two frames still
// make a click: the release waits until a frame has seen the press.
void MouseButtonEvent(bool down);

// How widgets reach the screen: null members draw nothing (tests), the icon code installs GL ones.
struct Painter {
    // A filled rectangle, texturing off for it (the previous texturing state is restored afterwards).
    void (*rect)(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // An icon's texture from (x0, y0) to (x1, y1), white modulated by alpha, with the texture coordinates
    // running from 0 to extent; texturing stays on.
    void (*icon)(Icon icon, float x0, float y0, float x1, float y1, float alpha, float extent);
};
extern Painter painter;

// Slot i (0..15) of the side panel in a framebuffer h pixels high (top-left pixels): 42 pixels apart with
// 32-pixel icons while all sixteen fit above the status line, else closer with smaller icons, so that
// every command stays reachable down to 480 pixels.
constexpr int kSidePanelSlots = 17;
struct SlotBox {
    int left, top, right, bottom;
    bool shown; // wholly above the status line
};
SlotBox SidePanelSlot(int index, int framebuffer_height);

// Top-left pixel projection over the framebuffer, hot_id = 0.
void Begin(int framebuffer_width, int framebuffer_height);
// With the button up active_id becomes 0; with it held and nothing active, -1.
void End();

bool DoButton(int id, int x, int y, int w, int h, Icon icon, int pad_x, int pad_y, bool disabled);
// A 32-pixel button of the left side panel in slot index (from the top, 42 pixels apart).
bool DoSidePanelButton(int id, int index, Icon icon, bool disabled);
// value runs from 0 to max over the width; true when it has just changed. Callers pass max >= 1, w >= 2.
bool DoSlider(int id, int x, int y, int w, int h, int& value, int max, const char* hint, bool disabled);

// What a hovered widget says: the app installs its hint writers (the texts belong to the commands, see
// app/hints.cpp); null members say nothing.
struct Hints {
    void (*button)(Icon icon, bool disabled);
    void (*side_panel)(Icon icon, bool disabled);
    void (*text)(const char* text, bool disabled); // a slider's own hint
};
extern Hints hints;

} // namespace imgui
