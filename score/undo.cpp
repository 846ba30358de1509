// The undo history, the saved/unsaved state and the window title.
//
// After every edit the whole score is serialised on the main thread into temp_undo_data and a worker
// compresses it into the newest entry. Only one worker exists at a time, and the main thread joins it
// before any access to the history; the join is the only synchronisation.
#include "score/undo.h"

#include "score/snapshot.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <thread>

UndoEntry undo_stack[kUndoEntries];
int undo_head;
int undo_tip;
std::vector<uint8_t> temp_undo_data;
bool made_unsaved_changes;
char drx_file_name[1024];
void (*window_title_sink)(const char* title);

namespace {

// The worker; joined at the latest when the program's globals are destroyed.
struct SaveUndoDataThread {
    std::thread thread;
    ~SaveUndoDataThread()
    {
        if (thread.joinable()) thread.join();
    }
} save_undo_data_thread;

void SaveUndoDataThreadFunc(std::vector<uint8_t>* entry_snapshot)
{
    CompressSnapshot(temp_undo_data, *entry_snapshot);
    temp_undo_data.clear();
}

void RestoreEntry(int index)
{
    const bool restored = RestoreUndoData(undo_stack[index].snapshot, false, 1);
    assert(restored && "the history only holds snapshots it wrote itself");
    (void)restored;
    made_unsaved_changes = undo_stack[index].unsaved;
    UpdateWindowTitle();
}

} // namespace

void WaitForSaveUndoDataThread()
{
    if (save_undo_data_thread.thread.joinable()) save_undo_data_thread.thread.join();
}

void SaveUndoDataMultithreaded()
{
    WaitForSaveUndoDataThread();
    SaveUndoData(temp_undo_data, false, false);
    save_undo_data_thread.thread = std::thread(SaveUndoDataThreadFunc, &undo_stack[undo_tip].snapshot);
}

void AddUndoState(const char* label)
{
    WaitForSaveUndoDataThread();
    int index = undo_head + 1;
    if (index == kUndoEntries) {
        // The oldest state goes; its buffer is reused for the new top entry.
        std::vector<uint8_t> oldest = std::move(undo_stack[0].snapshot);
        for (int i = 1; i < kUndoEntries; i++) {
            std::memcpy(undo_stack[i - 1].label, undo_stack[i].label, sizeof undo_stack[i].label);
            undo_stack[i - 1].unsaved = undo_stack[i].unsaved;
            undo_stack[i - 1].snapshot = std::move(undo_stack[i].snapshot);
        }
        undo_stack[kUndoEntries - 1].snapshot = std::move(oldest);
        index = kUndoEntries - 1;
    }
    undo_tip = undo_head = index;
    std::snprintf(undo_stack[index].label, sizeof undo_stack[index].label, "%s", label ? label : "");
    undo_stack[index].unsaved = true;
    SaveUndoDataMultithreaded();
}

void Undo()
{
    WaitForSaveUndoDataThread();
    assert(undo_head > 0 && "nothing to undo");
    RestoreEntry(--undo_head);
}

void Redo()
{
    WaitForSaveUndoDataThread();
    assert(undo_head < undo_tip && "nothing to redo");
    RestoreEntry(++undo_head);
}

void ResetUndo()
{
    WaitForSaveUndoDataThread();
    undo_head = undo_tip = 0;
    undo_stack[0].label[0] = '\0';
    undo_stack[0].unsaved = false;
    SaveUndoDataMultithreaded();
}

void UpdateUndoUponSave()
{
    for (int i = 0; i <= undo_tip; i++)
        undo_stack[i].unsaved = true;
    undo_stack[undo_head].unsaved = false;
}

std::string UndoLabel()
{
    return std::string("Undo ") + undo_stack[undo_head].label;
}

std::string RedoLabel()
{
    return undo_head + 1 < kUndoEntries ? std::string("Redo ") + undo_stack[undo_head + 1].label : "Redo";
}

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

void MarkUnsavedChanges(const char* label)
{
    const bool changed = !made_unsaved_changes;
    made_unsaved_changes = true;
    if (changed) UpdateWindowTitle();
    if (label) AddUndoState(label);
}

void UnmarkUnsavedChanges()
{
    made_unsaved_changes = false;
    UpdateWindowTitle();
}
