// Input callbacks of the main window.
#include "app/input.h"

#include "app/shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

void RegisterCallbacks(GLFWwindow* window)
{
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
}
