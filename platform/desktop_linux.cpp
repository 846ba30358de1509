// Desktop services of the window program on Linux: GTK 3 choosers and message boxes (modal, transient
// for the program's window; GTK is loaded with the first of them, gtk_module.h), XDG folders, keyboard state from X11
// and xdg-open for opening targets.
#include "platform/platform.h"
#include "platform/gtk_module.h"
#include "platform/modules.h"
#include "platform/open_results.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Both are set only by MacSetMainWindow; until then dialogs have no parent window, no callback
// runs after them, and the clipboard calls do nothing.
GLFWwindow* main_window;
void (*after_dialog_fn)();

// The GTK module's calls, or null having said on stderr why there are none.
const GtkCalls* Gtk()
{
    // Every chooser and message box goes through this; when the module cannot be had it prints the
    // reason and returns null, and the callers fall back: a chooser reports false, a message box
    // prints its text and answers Cancel.
    static constexpr ModuleInfo kInfo { "libludra-gtk.so", "ludra_gtk_calls", "dialogs", "the package libgtk-3-0" };
    std::string why;
    const GtkCalls* gtk = ModuleCalls<GtkCalls>(kInfo, &why);
    if (!gtk) std::fprintf(stderr, "Ludra: %s\n", why.c_str());
    return gtk;
}

unsigned long ParentWindow()
{
    // 0 stands for no parent; the module then leaves its dialog without a transient parent.
    return main_window ? glfwGetX11Window(main_window) : 0;
}

void AfterDialog()
{
    // Called only after a dialog the module actually ran, so the program can recover from the time
    // it spent blocked in it.
    if (after_dialog_fn) after_dialog_fn();
}

// A plain extension list as one file type, named by its patterns.
std::vector<FileType> OneType(const std::vector<std::string>& extensions)
{
    // An empty list gives no types, so the chooser shows no filter and a saved name keeps exactly
    // what was typed.
    if (extensions.empty()) return {};
    return { FileType { "", extensions } };
}

bool RunChooser(GtkChooser::Action action, const char* accept, const char* title, const char* message,
    const std::vector<FileType>& types, bool music, std::string& path, int* chosen_type,
    const char* option_label = nullptr, bool* option = nullptr)
{
    const GtkCalls* gtk = Gtk();
    if (!gtk) return false;
    std::string start;
    if (music)
        MacGetMusicDirectory(start);
    else
        MacGetDocumentDirectory(start);
    // FileTypeOfPath is handed over so that the module matches a chosen name's extension by the
    // same case-insensitive rule as the rest of the program.
    const GtkChooser chooser { action, accept, title, message, &types, start, option_label, ParentWindow(),
        FileTypeOfPath };
    // The module may replace start with the folder of a file already named in path.
    const bool confirmed = gtk->choose(chooser, path, chosen_type, option);
    AfterDialog();
    return confirmed;
}

int RunMessageBox(
    const char* text, bool question, const char* yes = "_Yes", const char* no = "_No", bool with_cancel = true)
{
    const GtkCalls* gtk = Gtk();
    const int answer = gtk ? gtk->message_box(text, question, yes, no, with_cancel, ParentWindow()) : -1;
    // The module itself returns -1 when GTK cannot start, so both failures end here, printing the
    // text and answering Cancel so that a question is never taken as Yes.
    if (answer < 0) { // no GTK, or no display it can open
        std::fprintf(stderr, "%s\n", text);
        return kAnswerCancel;
    }
    AfterDialog();
    return answer;
}

Display* KeyDisplay()
{
    // Opened once, on the first key query, and kept for the program's life; when there is no X
    // display it stays null and every key query reports false.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

bool IsKeyDown(const char keys[32], Display* display, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    // XQueryKeymap fills 32 bytes, one bit per keycode; keycode 37 is bit 5 of byte 4. A code of 0
    // means the keysym has no key on this keyboard.
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace

bool MacOpenFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return RunChooser(
        GtkChooser::Open, "_Open", title, message, OneType(extensions), start_in_music_folder, path, nullptr);
}

bool MacSaveFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return RunChooser(
        GtkChooser::Save, "_Save", title, message, OneType(extensions), start_in_music_folder, path, nullptr);
}

bool MacOpenFileDialogWithTypes(
    const char* title, const char* message, const std::vector<FileType>& types, std::string& path)
{
    return RunChooser(GtkChooser::Open, "_Open", title, message, types, false, path, nullptr);
}

bool MacSaveFileDialogWithTypes(const char* title, const char* message, const std::vector<FileType>& types,
    std::string& path, int& type, const char* option_label, bool* option)
{
    return RunChooser(GtkChooser::Save, "_Save", title, message, types, false, path, &type, option_label, option);
}

bool MacOpenDirectoryDialog(const char* title, const char* message, std::string& path)
{
    return RunChooser(GtkChooser::Folder, "_Select", title, message, {}, false, path, nullptr);
}

void MacMessageBox(const char* text)
{
    RunMessageBox(text, false);
}
int MacMessageBoxYesNoCancel(const char* text)
{
    return RunMessageBox(text, true);
}
int MacMessageBoxChoice(const char* text, const char* yes_label, const char* no_label, bool with_cancel)
{
    return RunMessageBox(text, true, yes_label, no_label, with_cancel);
}

bool MacIsCmdPressed()
{
    Display* display = KeyDisplay();
    if (!display) return false;
    char keys[32];
    XQueryKeymap(display, keys);
    // Either Control or either Super key counts.
    return IsKeyDown(keys, display, XK_Control_L) || IsKeyDown(keys, display, XK_Control_R)
        || IsKeyDown(keys, display, XK_Super_L) || IsKeyDown(keys, display, XK_Super_R);
}

bool MacIsEscPressed()
{
    Display* display = KeyDisplay();
    if (!display) return false;
    char keys[32];
    XQueryKeymap(display, keys);
    return IsKeyDown(keys, display, XK_Escape);
}

void MacOpenWithDefaultApp(const char* target, void (*done)(const std::string& target, bool opened))
{
    // xdg-open runs without a shell (the target is never parsed as a command), in a session of its own;
    // a detached thread waits for it and reports its exit status to the main thread.
    std::thread([path = std::string(target), done] {
        pid_t pid = 0;
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        char* const argv[] = { const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr };
        bool opened = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ) == 0;
        posix_spawnattr_destroy(&attr);
        if (opened) {
            int status = 0;
            // Retries a wait interrupted by a signal, so the exit status is not lost.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            // Only a normal exit with status 0 counts as opened; a failure to start xdg-open has
            // already set opened false.
            opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        QueueOpenResult(path, opened, done);
        glfwPostEmptyEvent(); // wake the frame loop to hear the answer
    }).detach();
}

void MacSetClipboardText(const std::string& text)
{
    // Without a window the text is dropped, and reading below gives an empty string.
    if (main_window) glfwSetClipboardString(main_window, text.c_str());
}

std::string MacGetClipboardText()
{
    const char* text = main_window ? glfwGetClipboardString(main_window) : nullptr;
    return text ? text : "";
}

void MacSetMainWindow(GLFWwindow* window, void (*after_dialog)())
{
    // To be called once the window exists; dialogs opened before it have no parent and no
    // after-dialog call.
    main_window = window;
    after_dialog_fn = after_dialog;
}
