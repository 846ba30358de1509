// The undo history of whole-score snapshots, the document's saved/unsaved state and the window title that
// shows it. Snapshots are compressed on a worker thread so that editing stays responsive; every operation
// that touches the history joins that worker first.
#pragma once

#include "score/document.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The history keeps this many steps back (one entry more than steps), fewer when the compressed snapshots
// together pass kUndoBudgetBytes (the oldest go first), but never fewer than kMinUndoSteps.
constexpr int kMaxUndoSteps = 1000;
constexpr int kMinUndoSteps = 10;
constexpr size_t kUndoBudgetBytes = 64u << 20;

struct UndoEntry {
    char label[256]; // the change that produced this state ("insert bar"); empty for the oldest
    uint64_t id; // unique for the program's run: tells whether this state is the one last saved
    // The document's values in this state. Undo brings back the ones the edits outside the grid change
    // (song information, page margins and spacing, the notation key); the rest stay as they are.
    DocumentSettings settings;
    std::vector<uint8_t> snapshot; // compressed, with layout values
    int version = 1; // the snapshot's payload version (2 with a road map)
};

// Globals — main thread; the worker writes only undo_stack[undo_tip].snapshot and temp_undo_data while it
// runs, and the main thread joins it (WaitForSaveUndoDataThread) before touching either.
extern std::deque<UndoEntry> undo_stack; // entry 0 is the oldest state
extern int undo_head; // the entry that equals the current score
extern int undo_tip; // the newest entry; those above undo_head can be redone
extern std::vector<uint8_t> temp_undo_data; // the uncompressed snapshot handed to the worker
extern size_t undo_budget_bytes; // kUndoBudgetBytes; tests make it small
// False in a program that never undoes (ludra-convert): no entry keeps a snapshot of the score.
extern bool keep_undo_history;
// The document differs from its file (or was never saved while holding something worth keeping). Derived
// by RefreshUnsavedState from the undo position, the saved state's id and the document's settings; never
// set directly.
extern bool made_unsaved_changes;
extern char drx_file_name[1024]; // path of the open document, empty for a new one
extern uint64_t document_changes; // counts every change of the document or its saved state

// Records the current score as a new entry above undo_head (redo entries are dropped; the oldest go when
// the history is full).
void AddUndoState(const char* label);
// Step back or forward; callers check undo_head > 0 or undo_head < undo_tip. The score's own data (bars,
// annotations, layout values) and the entry's song information, margins, staff spacing and notation key
// are restored: the open document's owner recomputes what derives from them (DoUndo and DoRedo).
void Undo();
void Redo();
// The history holds only the current score. saved: it is the state of the document's file (open, new,
// save as); false for a document nobody saved yet that holds work (an import).
void ResetUndo(bool saved = true);
// After a successful save: the current state is the file's.
void UpdateUndoUponSave();
void SaveUndoDataMultithreaded();
void WaitForSaveUndoDataThread();
// Bytes held by the history's compressed snapshots.
size_t UndoHistoryBytes();
// "Undo insert bar" / "Redo insert bar" for the status line.
std::string UndoLabel();
std::string RedoLabel();

// "Ludra", "*Ludra", "%s - Ludra" or "*%s - Ludra" for a path and state.
std::string WindowTitle(const char* path, bool unsaved);
// Marks the score changed. With a label the change is recorded as an undo entry; without one the change
// continues (typing, dragging) and records its entry when it ends.
void MarkUnsavedChanges(const char* label);
// After a change of a document setting the history does not follow (volumes, the click, display options):
// the unsaved state is derived again.
void MarkSettingsChanged();
