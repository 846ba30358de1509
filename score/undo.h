// The undo history of whole-score snapshots, the document's saved/unsaved state and the window title that
// shows it. Snapshots are compressed on a worker thread so that editing stays responsive; every operation
// that touches the history joins that worker first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kUndoEntries = 10;

struct UndoEntry {
    char label[256]; // the change that produced this state ("insert bar"); empty for entry 0
    bool unsaved; // the state differs from the document file
    std::vector<uint8_t> snapshot; // compressed, with layout values
};

// Globals — main thread; the worker writes only undo_stack[undo_tip].snapshot and temp_undo_data while it
// runs, and the main thread joins it (WaitForSaveUndoDataThread) before touching either.
extern UndoEntry undo_stack[kUndoEntries]; // entry 0 is the oldest state
extern int undo_head; // the entry that equals the current score
extern int undo_tip; // the newest entry; those above undo_head can be redone
extern std::vector<uint8_t> temp_undo_data; // the uncompressed snapshot handed to the worker
extern bool made_unsaved_changes; // the document differs from its file
extern char drx_file_name[1024]; // path of the open document, empty for a new one
// Where the title goes: the shell points this at the window; null (no window) drops it.
extern void (*window_title_sink)(const char* title);

// Records the current score as a new entry above undo_head (redo entries are dropped; when all ten are
// used the oldest goes).
void AddUndoState(const char* label);
// Step back or forward; callers check undo_head > 0 or undo_head < undo_tip. Only the score's own data
// (bars, annotations, layout values) is restored: the open document's owner recomputes what derives from
// it (DoUndo and DoRedo call ScoreReplaced).
void Undo();
void Redo();
// The history holds only the current score, marked saved.
void ResetUndo();
// After a successful save: every entry unsaved, then the one at undo_head saved.
void UpdateUndoUponSave();
void SaveUndoDataMultithreaded();
void WaitForSaveUndoDataThread();
// "Undo insert bar" / "Redo insert bar" for the status line.
std::string UndoLabel();
std::string RedoLabel();

// "Ludra", "*Ludra", "%s - Ludra" or "*%s - Ludra" for a path and state.
std::string WindowTitle(const char* path, bool unsaved);
void UpdateWindowTitle();
// Marks the document changed (the title gains its asterisk) and, with a label, records an undo entry.
void MarkUnsavedChanges(const char* label);
// Marks the document as saved (the asterisk goes).
void UnmarkUnsavedChanges();
