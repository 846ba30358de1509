// Desktop services of the window program on Linux: GTK 3 choosers and message boxes (modal, transient
// for the program's window), XDG folders, keyboard state from X11 and xdg-open for opening targets.
#include "platform/platform.h"
#include "platform/open_results.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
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

GLFWwindow* main_window;
void (*after_dialog_fn)();

bool EnsureGtk()
{
    static int state = 0; // 0 untried, 1 ready, -1 unavailable
    if (state == 0) {
        // Keep the "C" locale: files are written with printf and read with our own number parsing.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    return state == 1;
}

void FlushGtk()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

void MakeTransient(GtkWidget* dialog)
{
    gtk_widget_realize(dialog);
    if (!main_window) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    const Window xid = glfwGetX11Window(main_window);
    if (!xid) return;
    if (GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, xid)) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
        g_object_unref(parent);
    }
}

void AfterDialog()
{
    FlushGtk();
    if (after_dialog_fn) after_dialog_fn();
}

// A plain extension list as one file type, named by its patterns.
std::vector<FileType> OneType(const std::vector<std::string>& extensions)
{
    if (extensions.empty()) return {};
    return { FileType { "", extensions } };
}

// "*.[dD][rR][xX]": GTK's patterns are case sensitive.
std::string CaseFreePattern(const std::string& ext)
{
    std::string p = "*.";
    for (char c : ext) {
        const char lo = static_cast<char>(g_ascii_tolower(c)), up = static_cast<char>(g_ascii_toupper(c));
        if (lo == up) {
            p += c;
        } else {
            p += '[';
            p += lo;
            p += up;
            p += ']';
        }
    }
    return p;
}

int AskYesNo(GtkWidget* parent, const char* text)
{
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(parent), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", text);
    const int r = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return r == GTK_RESPONSE_YES;
}

bool RunChooser(GtkFileChooserAction action, const char* accept, const char* title, const char* message,
    const std::vector<FileType>& types, bool music, std::string& path, int* chosen_type,
    const char* option_label = nullptr, bool* option = nullptr)
{
    if (!EnsureGtk()) return false;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (message && message[0]) gtk_file_chooser_set_extra_widget(chooser, gtk_label_new(message));
    std::vector<GtkFileFilter*> filters;
    for (const FileType& type : types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string patterns;
        for (const std::string& e : type.extensions) {
            gtk_file_filter_add_pattern(filter, CaseFreePattern(e).c_str());
            patterns += (patterns.empty() ? "*." : ", *.") + e;
        }
        const std::string name = type.name.empty() ? patterns : type.name + " (" + patterns + ")";
        gtk_file_filter_set_name(filter, name.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    std::string start;
    if (music)
        MacGetMusicDirectory(start);
    else
        MacGetDocumentDirectory(start);
    const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    // A suggested file: its folder, and for saving its name.
    const size_t slash = path.find_last_of('/');
    struct stat folder;
    if (slash != std::string::npos && slash > 0 && stat(path.substr(0, slash).c_str(), &folder) == 0
        && S_ISDIR(folder.st_mode))
        start = path.substr(0, slash);
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
    if (saving && !path.empty()) gtk_file_chooser_set_current_name(chooser, path.substr(slash + 1).c_str());
    if (saving) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
    }
    if (option_label && option) {
        gtk_file_chooser_add_choice(chooser, "option", option_label, nullptr, nullptr);
        gtk_file_chooser_set_choice(chooser, "option", *option ? "true" : "false");
    }
    MakeTransient(dialog);

    bool confirmed = false;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        if (!chosen) continue;
        std::string result = chosen;
        g_free(chosen);
        int type = FileTypeOfPath(result, types);
        if (saving && !types.empty() && type < 0) {
            // The name was typed without a known extension: add the selected type's, and ask before
            // replacing a file that the chooser's own check did not see.
            type = 0;
            for (size_t f = 0; f < filters.size(); f++)
                if (gtk_file_chooser_get_filter(chooser) == filters[f]) type = static_cast<int>(f);
            result += "." + types[static_cast<size_t>(type)].extensions[0];
            struct stat st;
            if (stat(result.c_str(), &st) == 0) {
                const std::string q = "A file named \"" + result + "\" already exists. Do you want to replace it?";
                if (!AskYesNo(dialog, q.c_str())) continue;
            }
        }
        path = result;
        if (chosen_type) *chosen_type = type < 0 ? 0 : type;
        confirmed = true;
        break;
    }
    gtk_widget_destroy(dialog);
    AfterDialog();
    return confirmed;
}

int RunMessageBox(
    const char* text, bool question, const char* yes = "_Yes", const char* no = "_No", bool with_cancel = true)
{
    if (!EnsureGtk()) {
        std::fprintf(stderr, "%s\n", text);
        return kAnswerCancel;
    }
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), "Ludra");
    if (question) {
        if (with_cancel) gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_buttons(GTK_DIALOG(box), no, GTK_RESPONSE_NO, yes, GTK_RESPONSE_YES, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(box), "_OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    }
    MakeTransient(box);
    const int r = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    AfterDialog();
    if (r == GTK_RESPONSE_YES) return kAnswerYes;
    if (r == GTK_RESPONSE_NO) return kAnswerNo;
    return kAnswerCancel; // Cancel, Escape, the close button
}

Display* KeyDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

bool IsKeyDown(const char keys[32], Display* display, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace

bool MacOpenFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return RunChooser(GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", title, message, OneType(extensions), start_in_music_folder,
        path, nullptr);
}

bool MacSaveFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return RunChooser(GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", title, message, OneType(extensions), start_in_music_folder,
        path, nullptr);
}

bool MacOpenFileDialogWithTypes(
    const char* title, const char* message, const std::vector<FileType>& types, std::string& path)
{
    return RunChooser(GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", title, message, types, false, path, nullptr);
}

bool MacSaveFileDialogWithTypes(const char* title, const char* message, const std::vector<FileType>& types,
    std::string& path, int& type, const char* option_label, bool* option)
{
    return RunChooser(
        GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", title, message, types, false, path, &type, option_label, option);
}

bool MacOpenDirectoryDialog(const char* title, const char* message, std::string& path)
{
    return RunChooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", title, message, {}, false, path, nullptr);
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
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        QueueOpenResult(path, opened, done);
        glfwPostEmptyEvent(); // wake the frame loop to hear the answer
    }).detach();
}

void MacSetClipboardText(const std::string& text)
{
    if (main_window) glfwSetClipboardString(main_window, text.c_str());
}

std::string MacGetClipboardText()
{
    const char* text = main_window ? glfwGetClipboardString(main_window) : nullptr;
    return text ? text : "";
}

void MacSetMainWindow(GLFWwindow* window, void (*after_dialog)())
{
    main_window = window;
    after_dialog_fn = after_dialog;
}
