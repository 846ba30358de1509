// The window library's input callbacks. Callbacks never draw: they act at once or set one-frame latches.
#pragma once

struct GLFWwindow;

// Registers the callbacks in their fixed order (the resize handler first). The window's close button
// sets the window library's close flag, which ends the run after the current frame.
void RegisterCallbacks(GLFWwindow* window);

// Globals — main thread; written by the cursor callback. The mouse as fractions of the framebuffer,
// x from the left and y from the top.
extern float mouse_x, mouse_y;
// The cursor callback: records the position (nothing else yet).
void cursor_position_callback(GLFWwindow* window, double x, double y);
