// The process entry of the window program.
#include "app/shell.h"
#include "audio/midi_input.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails a write with a message instead of ending the program
    // Probing the sound devices must not start a JACK server (unless the user's environment says so); set
    // before any thread runs.
    setenv("JACK_NO_START_SERVER", "1", 0);
    if (argc == 2 && std::strcmp(argv[1], "--list-midi-inputs") == 0) { // the kits one could record from
        std::string why;
        const std::vector<std::string> ports = ListMidiInputs(&why);
        for (const std::string& port : ports)
            std::printf("%s\n", port.c_str());
        if (ports.empty()) std::fprintf(stderr, "ludra: no MIDI inputs\n%s", why.c_str());
        return 0;
    }
    switch (StartUp(argc, argv)) {
    case StartUpResult::Quit:
        return 0;
    case StartUpResult::Failed:
        return -1;
    case StartUpResult::Started:
        break;
    }
    while (!glfwWindowShouldClose(shell.window)) {
        main_loop();
        WaitForInputOrDeadline(); // an idle window runs no frames
    }
    ShutDown();
    return 0;
}
