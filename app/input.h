// The window library's input callbacks. Callbacks never draw: they act at once or set one-frame latches.
#pragma once

#include <cstdint>

struct GLFWwindow;

// Registers the callbacks in their fixed order (the resize handler first). The window's close button
// sets the window library's close flag, which ends the run after the current frame.
void RegisterCallbacks(GLFWwindow* window);

// Globals — main thread; written by the cursor callback. The mouse as fractions of the framebuffer,
// x from the left and y from the top, and its previous position (for drags).
extern float mouse_x, mouse_y;
extern uint32_t mouse_button_events; // presses and releases so far (the frame loop runs on after them)
extern float old_mouse_x, old_mouse_y;
// A left press in the note area that becomes a click, or a selection drag when the mouse moves 4 pixels.
extern bool sel_prepped;
extern float sel_prepped_x, sel_prepped_y; // pixels from the top-left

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
