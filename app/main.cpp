// The process entry of the window program.
#include "app/shell.h"

#include <csignal>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails a write with a message instead of ending the program
    switch (StartUp(argc, argv)) {
    case StartUpResult::Quit:
        return 0;
    case StartUpResult::Failed:
        return -1;
    case StartUpResult::Started:
        break;
    }
    while (!glfwWindowShouldClose(glfw_window)) {
        main_loop();
        WaitForInputOrDeadline(); // an idle window runs no frames
    }
    ShutDown();
    return 0;
}
