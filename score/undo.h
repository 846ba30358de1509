// The document's saved/unsaved state and the window title that shows it. The undo history of snapshots
// joins this file with the document format.
#pragma once

#include <string>

// Globals — written by opening, saving, New and every edit (main thread); read by the title and the
// unsaved-changes question.
extern bool made_unsaved_changes; // the document differs from its file
extern char drx_file_name[1024]; // path of the open document, empty for a new one
// Where the title goes: the shell points this at the window; null (no window) drops it.
extern void (*window_title_sink)(const char* title);

// "Ludra", "*Ludra", "%s - Ludra" or "*%s - Ludra" for the current path and state.
std::string WindowTitle(const char* path, bool unsaved);
void UpdateWindowTitle();
// Marks the document changed (the title gains its asterisk).
void MarkUnsavedChanges();
// Marks the document as saved (the asterisk goes).
void UnmarkUnsavedChanges();
