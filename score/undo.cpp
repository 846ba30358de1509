// The undo history, the saved/unsaved state and the window title.
//
// After every edit the whole score is serialised on the main thread into temp_undo_data and a worker
// compresses it into the newest entry. Only one worker exists at a time, and the main thread joins it
// before any access to the history; the join is the only synchronisation.
//
// The unsaved state is derived, never kept by hand: the document is unsaved while a change is still being
// made (typing, dragging), while the current entry is not the one that was saved, or while a setting the
// history does not follow differs from the saved file's.
#include "score/undo.h"

#include "score/snapshot.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <thread>

std::deque<UndoEntry> undo_stack;
int undo_head;
int undo_tip;
std::vector<uint8_t> temp_undo_data;
size_t undo_budget_bytes = kUndoBudgetBytes;
bool keep_undo_history = true;
bool made_unsaved_changes;
char drx_file_name[1024];
uint64_t document_changes;

namespace {

// The compressor's output room: the worker's alone. Defined before the worker so that it outlives the
// worker's join at exit.
std::vector<uint8_t> compress_scratch;

// The worker; joined at the latest when the program's globals are destroyed.
struct SaveUndoDataThread {
    std::thread thread;
    ~SaveUndoDataThread()
    {
        if (thread.joinable()) thread.join();
    }
} save_undo_data_thread;

uint64_t next_entry_id = 1;
uint64_t saved_entry_id; // the entry whose state is the file's; 0 when none is
DocumentSettings saved_settings; // the file's settings
bool change_in_progress; // the score differs from undo_head's entry until the change records its entry

// Derives made_unsaved_changes and updates the title when it changed.
void RefreshUnsavedState();

void SaveUndoDataThreadFunc(std::vector<uint8_t>* entry_snapshot)
{
    // The compressor needs room for more than the raw payload; the entry keeps only what it wrote, so that
    // a thousand entries hold their compressed bytes and nothing more.
    CompressSnapshot(temp_undo_data, compress_scratch);
    entry_snapshot->assign(compress_scratch.begin(), compress_scratch.end());
    temp_undo_data.clear();
}

// The values edits outside the grid change and undo brings back; the snapshot carries the others.
void RestoreFollowedSettings(const DocumentSettings& s)
{
    for (auto [from, to] : { std::pair { s.title, doc_settings.title }, { s.subtitle, doc_settings.subtitle },
             { s.composer, doc_settings.composer }, { s.transcriber, doc_settings.transcriber },
             { s.tempo, doc_settings.tempo } })
        std::memcpy(to, from, 64);
    doc_settings.horz_margin = s.horz_margin;
    doc_settings.vert_margin = s.vert_margin;
    doc_settings.min_staff_spacing = s.min_staff_spacing;
    std::memcpy(doc_settings.notation_key_grid, s.notation_key_grid, sizeof doc_settings.notation_key_grid);
}

void RestoreEntry(int index)
{
    const UndoEntry& entry = undo_stack[static_cast<size_t>(index)];
    const bool restored = RestoreUndoData(entry.snapshot, false, entry.version);
    assert(restored && "the history only holds snapshots it wrote itself");
    (void)restored;
    RestoreFollowedSettings(entry.settings);
    change_in_progress = false;
    RefreshUnsavedState();
}

void Fill(UndoEntry& entry, const char* label)
{
    std::snprintf(entry.label, sizeof entry.label, "%s", label ? label : "");
    entry.id = next_entry_id++;
    entry.settings = doc_settings;
}

// Drops the oldest entries beyond the step limit, and beyond the memory budget while more than the minimum
// remain. The newest entry's snapshot is not written yet; the others are complete (the worker was joined).
void TrimHistory()
{
    size_t bytes = UndoHistoryBytes();
    while (
        undo_stack.size() > 1 + kMinUndoSteps && (undo_stack.size() > 1 + kMaxUndoSteps || bytes > undo_budget_bytes)) {
        bytes -= undo_stack.front().snapshot.size();
        undo_stack.pop_front();
        undo_head--;
        undo_tip--;
    }
}

} // namespace

void WaitForSaveUndoDataThread()
{
    if (save_undo_data_thread.thread.joinable()) save_undo_data_thread.thread.join();
}

void SaveUndoDataMultithreaded()
{
    WaitForSaveUndoDataThread();
    if (!keep_undo_history) return;
    const int version = ScoreVersion(bars);
    undo_stack[static_cast<size_t>(undo_tip)].version = version;
    SaveUndoData(temp_undo_data, false, false, version);
    save_undo_data_thread.thread
        = std::thread(SaveUndoDataThreadFunc, &undo_stack[static_cast<size_t>(undo_tip)].snapshot);
}

void AddUndoState(const char* label)
{
    WaitForSaveUndoDataThread();
    if (undo_stack.empty()) undo_stack.resize(1);
    undo_stack.resize(static_cast<size_t>(undo_head) + 1); // the redo entries go
    undo_stack.emplace_back();
    undo_tip = undo_head = undo_head + 1;
    Fill(undo_stack.back(), label);
    TrimHistory();
    change_in_progress = false;
    SaveUndoDataMultithreaded();
    RefreshUnsavedState();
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

void ResetUndo(bool saved)
{
    WaitForSaveUndoDataThread();
    undo_stack.resize(1);
    undo_head = undo_tip = 0;
    Fill(undo_stack[0], "");
    change_in_progress = false;
    saved_entry_id = saved ? undo_stack[0].id : 0;
    saved_settings = undo_stack[0].settings;
    SaveUndoDataMultithreaded();
    RefreshUnsavedState();
}

void UpdateUndoUponSave()
{
    // A change still in progress is in the file but not in the history: no entry is the saved state then.
    saved_entry_id = change_in_progress || undo_stack.empty() ? 0 : undo_stack[static_cast<size_t>(undo_head)].id;
    saved_settings = doc_settings;
    change_in_progress = false;
    RefreshUnsavedState();
}

size_t UndoHistoryBytes()
{
    size_t bytes = 0;
    for (const UndoEntry& e : undo_stack)
        bytes += e.snapshot.size();
    return bytes;
}

std::string UndoLabel()
{
    return std::string("Undo ") + (undo_stack.empty() ? "" : undo_stack[static_cast<size_t>(undo_head)].label);
}

std::string RedoLabel()
{
    return undo_head < undo_tip ? std::string("Redo ") + undo_stack[static_cast<size_t>(undo_head) + 1].label : "Redo";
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

namespace {

void RefreshUnsavedState()
{
    document_changes++;
    const bool at_saved_entry = !undo_stack.empty() && undo_stack[static_cast<size_t>(undo_head)].id == saved_entry_id;
    const bool unsaved = change_in_progress || !at_saved_entry || !SameDocumentSettings(doc_settings, saved_settings);
    if (unsaved == made_unsaved_changes) return;
    made_unsaved_changes = unsaved;
}

} // namespace

void MarkUnsavedChanges(const char* label)
{
    if (label) {
        AddUndoState(label);
        return;
    }
    change_in_progress = true;
    RefreshUnsavedState();
}

void MarkSettingsChanged()
{
    RefreshUnsavedState();
}
