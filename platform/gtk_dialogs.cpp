// Inside the GTK module: the choosers and message boxes of the window program, modal and transient for its
// window (see gtk_module.h).
#include "platform/gtk_module.h"

#include "platform/modules.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

bool EnsureGtk()
{
    // The result of the first try is kept, so a failed init is not repeated and every later call
    // returns false at once.
    static int state = 0; // 0 untried, 1 ready, -1 unavailable
    if (state == 0) {
        // Keep the "C" locale: files are written with printf and read with our own number parsing.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    return state == 1;
}

// Handles pending events without blocking, so that a destroyed dialog is actually taken off the
// screen before control returns to the program, since GTK handles events otherwise only inside
// gtk_dialog_run.
void FlushGtk()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// The program's window, transient for which dialogs open (0: none).
unsigned long parent_window;

// Realizing first gives the dialog the window to mark; on a display that is not X11, or with no
// parent, the dialog opens without a transient parent.
void MakeTransient(GtkWidget* dialog)
{
    gtk_widget_realize(dialog);
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    const Window xid = parent_window;
    if (!xid) return;
    if (GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, xid)) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
        g_object_unref(parent);
    }
}

// "*.[dD][rR][xX]": GTK's patterns are case sensitive.
std::string CaseFreePattern(const std::string& ext)
{
    std::string p = "*.";
    for (char c : ext) {
        // Characters without case, such as digits, pass as they are: "mp3" gives "*.[mM][pP]3".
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
    // Modal over the chooser itself; only an explicit Yes counts, so closing the box answers No.
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(parent), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", text);
    const int r = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return r == GTK_RESPONSE_YES;
}

bool RunChooser(const GtkChooser& c, std::string& path, int* chosen_type, bool* option)
{
    if (!EnsureGtk()) return false;
    parent_window = c.parent;
    const GtkFileChooserAction action = c.action == GtkChooser::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
        : c.action == GtkChooser::Folder                             ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char *accept = c.accept, *title = c.title, *message = c.message, *option_label = c.option_label;
    const std::vector<FileType>& types = *c.types;
    // No GTK parent is given: the program's window is not a GTK window, and MakeTransient links
    // the two through X11.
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
        // A type with no name is labelled by its patterns alone, such as "*.mid, *.midi".
        const std::string name = type.name.empty() ? patterns : type.name + " (" + patterns + ")";
        gtk_file_filter_set_name(filter, name.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    std::string start = c.start_folder;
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
    // The loop keeps the chooser open after an accept without a file name, or when the user
    // declines to replace a file.
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        if (!chosen) continue;
        std::string result = chosen;
        g_free(chosen);
        int type = c.type_of_path(result, types);
        // A typed name without a known extension gets the first extension of the filter that is
        // selected, or of the first type when the selection matches none of them.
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
        // An opened file whose extension is not among the types reports type 0.
        if (chosen_type) *chosen_type = type < 0 ? 0 : type;
        if (option_label && option) { // the box as the user left it
            const char* ticked = gtk_file_chooser_get_choice(chooser, "option");
            *option = ticked && std::string(ticked) == "true";
        }
        confirmed = true;
        break;
    }
    gtk_widget_destroy(dialog);
    FlushGtk();
    return confirmed;
}

int RunMessageBox(
    const char* text, bool question, const char* yes, const char* no, bool with_cancel, unsigned long parent)
{
    if (!EnsureGtk()) return -1;
    parent_window = parent;
    // Buttons are added below because a question may carry its own labels; the box is made
    // transient through X11 below, as the chooser is.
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
    FlushGtk();
    // -1 is returned only when GTK cannot start, which the caller treats as having no dialog at
    // all.
    if (r == GTK_RESPONSE_YES) return kAnswerYes;
    if (r == GTK_RESPONSE_NO) return kAnswerNo;
    return kAnswerCancel; // Cancel, Escape, the close button
}

} // namespace

LUDRA_MODULE_ENTRY const void* ludra_gtk_calls()
{
    // Static, so the address handed out stays valid while the module is loaded; kAbi lets the
    // loader check that both sides agree on the table.
    static const GtkCalls calls = { GtkCalls::kAbi, RunChooser, RunMessageBox };
    return &calls;
}
