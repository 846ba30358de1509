// The window library's input callbacks. Callbacks never draw: they act at once or set one-frame latches.
#pragma once

#include "app/shell.h"

#include <cstdint>

struct GLFWwindow;

// Registers the callbacks in their fixed order (the resize handler first). The window's close button
// sets the window library's close flag, which ends the run after the current frame.
void RegisterCallbacks(GLFWwindow* window);

// The mouse and the drag it makes (main thread; the input callbacks write it, the frame loop reads it).
// Positions are fractions of the framebuffer, x from the left and y from the top.
struct MouseState {
    float x = 0.5f, y = 0.5f; // the cursor callback
    float old_x = 0.5f, old_y = 0.5f; // the position a drag step started from: the cursor callback
    uint32_t button_events = 0; // presses and releases so far (the frame loop runs on after them)
    DragMode drag = DragMode::None; // set by a press, back to None on the release
    // A left press in the note area that becomes a click, or a selection drag when the mouse moves 4
    // pixels: armed by the press, disarmed by the release or the drag.
    bool sel_prepped = false;
    float sel_prepped_x = 0, sel_prepped_y = 0; // pixels from the top-left
    int resize_bar_idx = -1; // the bar whose width a Q drag changes, -1 none: the Q key, the release
    float initial_editor_width = 0; // that bar's width when the drag began (an unchanged width records nothing)
};
extern MouseState mouse;

// Whether the mouse is over the editor pane or the pages (not the side panel, not the band).
bool MouseOverEditorPane();
bool MouseOverLayoutPane();

void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);
void mouse_button_callback(GLFWwindow* window, int button, int action, int mods);
void cursor_position_callback(GLFWwindow* window, double x, double y);
void drop_callback(GLFWwindow* window, int count, const char** paths);
void scroll_callback(GLFWwindow* window, double dx, double dy);
void char_callback(GLFWwindow* window, unsigned int codepoint);
void window_close_callback(GLFWwindow* window);
