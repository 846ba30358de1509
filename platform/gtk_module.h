// GTK 3 lives in the module libludra-gtk.so (platform/modules.h): its libraries are loaded with the first
// chooser or message box, not at the window program's start.
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

struct GtkChooser {
    enum Action { Open, Save, Folder } action;
    const char* accept; // the button's label, "_Open"
    const char* title;
    const char* message; // shown in the chooser; may be empty
    const std::vector<FileType>* types; // one filter each
    std::string start_folder; // where it opens unless path names a folder that exists
    const char* option_label; // a check box (with option), or null
    unsigned long parent; // the X window the chooser is transient for (0: none)
    int (*type_of_path)(const std::string& path, const std::vector<FileType>& types);
};

struct GtkCalls {
    static constexpr int kAbi = 1;
    int abi;
    // A chooser: true with the path (and its type, and the option) when one was chosen.
    bool (*choose)(const GtkChooser& chooser, std::string& path, int* chosen_type, bool* option);
    // A message box: kAnswerYes, kAnswerNo or kAnswerCancel; -1 when GTK cannot open the display.
    int (*message_box)(
        const char* text, bool question, const char* yes, const char* no, bool with_cancel, unsigned long parent);
};
