// The window library's input callbacks. Callbacks never draw: they act at once or set one-frame latches.
#pragma once

struct GLFWwindow;

// Registers the callbacks in their fixed order (the resize handler first). The window's close button
// sets the window library's close flag, which ends the run after the current frame.
void RegisterCallbacks(GLFWwindow* window);
