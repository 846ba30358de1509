// The document's saved/unsaved state and the window title that shows it.
#include "score/undo.h"

bool made_unsaved_changes;
char drx_file_name[1024];
void (*window_title_sink)(const char* title);

std::string WindowTitle(const char* path, bool unsaved)
{
    std::string t = unsaved ? "*" : "";
    if (path && path[0]) {
        t += path;
        t += " - Ludra";
    } else {
        t += "Ludra";
    }
    return t;
}

void UpdateWindowTitle()
{
    if (window_title_sink) window_title_sink(WindowTitle(drx_file_name, made_unsaved_changes).c_str());
}

void MarkUnsavedChanges()
{
    const bool changed = !made_unsaved_changes;
    made_unsaved_changes = true;
    if (changed) UpdateWindowTitle();
}

void UnmarkUnsavedChanges()
{
    made_unsaved_changes = false;
    UpdateWindowTitle();
}
