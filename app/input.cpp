// Input callbacks of the main window.
#include "app/input.h"

#include "app/shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

float mouse_x = 0.5f, mouse_y = 0.5f;

void cursor_position_callback(GLFWwindow* window, double x, double y)
{
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    mouse_x = static_cast<float>(x / w);
    mouse_y = static_cast<float>(y / h);
}

void RegisterCallbacks(GLFWwindow* window)
{
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetCursorPosCallback(window, cursor_position_callback);
}
