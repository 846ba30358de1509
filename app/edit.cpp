// The edit protocol and the open document's owner (see edit.h for the steps of each scope).
#include "app/edit.h"
#include "engrave/codes.h"

#include "audio/playback.h"
#include "app/recovery.h"
#include "app/settings.h"
#include "audio/sound.h"
#include "engrave/annotations.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "score/undo.h"

#include <cassert>
#include <cstring>

void (*history_step_sink)();

namespace {

// The steps of each scope, in EditScope's order (the table in edit.h).
struct ScopeSteps {
    bool stop_playback, measure_all, relayout, mark_unsaved, undo_only, sequence, clear_selection;
    int panes;
};
constexpr ScopeSteps kSteps[] = {
    // stop_playback, measure_all, relayout, mark_unsaved, undo_only, sequence, clear_selection, panes
    { true, false, true, true, false, false, false, kBothPanes }, // Notes
    { true, false, true, true, false, true, true, kBothPanes }, // Bars
    { false, false, true, true, false, false, true, kLayoutPane }, // LineBreak
    { false, false, false, false, true, false, true, kEditorPane }, // BarWidth
    { false, false, true, true, false, false, false, kLayoutPane }, // Annotations
    { false, true, true, true, false, false, false, kBothPanes }, // PageFormatting
    { false, false, true, true, false, false, false, kLayoutPane }, // StaffLayout
};
static_assert(sizeof kSteps / sizeof kSteps[0] == static_cast<size_t>(EditScope::StaffLayout) + 1,
    "a row of steps for every scope");

const ScopeSteps& StepsOf(EditScope scope)
{
    return kSteps[static_cast<int>(scope)];
}

} // namespace

void BeginEdit(EditScope scope)
{
    AssertMainThread();
    if (StepsOf(scope).stop_playback && playing.load()) StopPlaying();
}

void CommitEdit(EditScope scope, const char* label)
{
    AssertMainThread();
    const ScopeSteps& steps = StepsOf(scope);
    assert(!(steps.stop_playback && playing.load()) && "BeginEdit stops playback before such a change");
    if (steps.measure_all) ComputeAllCodeExtents();
    if (steps.relayout) ComputeLayoutStrips();
    if (steps.mark_unsaved) MarkUnsavedChanges(label);
    if (steps.undo_only) AddUndoState(label);
    if (steps.sequence) ComputePlaybackBarSequence();
    if (steps.clear_selection) codes.SetSelectionBox(0, 0, 0, 0);
    RequestRedraw(steps.panes);
}

void ScoreReplaced(bool layout_values)
{
    AssertMainThread();
    if (layout_values) ApplyPageFormatting();
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ComputePlaybackBarSequence();
    codes.SetSelectionBox(0, 0, 0, 0);
    RequestRedraw(kBothPanes);
}

void OpenDocument(Document&& doc, const char* path, DocumentOrigin origin)
{
    BeginEdit(EditScope::Bars);
    WaitForSaveUndoDataThread();
    const bool new_key = std::memcmp(doc.settings.notation_key_grid, doc_settings.notation_key_grid,
                             sizeof doc_settings.notation_key_grid)
        != 0;
    // A file brings its own settings; a new document or an import carries the open one's (NewDocument,
    // ImportTabText), whose song and pages need no second application (a loading song is not waited for).
    const bool from_file = path[0] != '\0' || origin == DocumentOrigin::Recovered;
    doc_settings = doc.settings;
    ComputeSecsPerNote();
    if (from_file || origin == DocumentOrigin::New) ApplyAudioSettings(); // a new song has no backing song
    if (new_key) UpdateTracksFromNotationKey(false); // the tracks are rebuilt only for a different key
    if (from_file)
        ApplyPageFormatting();
    else
        num_pages_per_row = 1;
    ScoreReplaced(SetScoreData(std::move(doc.score)));

    CopyString(drx_file_name, sizeof drx_file_name, path);
    UpdateWindowTitle();
    ResetUndo(origin == DocumentOrigin::File || origin == DocumentOrigin::New);
    DeleteRecoveryCopy(); // the work it kept was saved or given up
}

void StepHistory(bool back)
{
    BeginEdit(EditScope::Bars);
    const DocumentSettings before = doc_settings;
    if (back)
        Undo();
    else
        Redo();
    // The entry brings back the song information, margins and notation key with the score.
    ComputeSecsPerNote();
    if (std::memcmp(before.notation_key_grid, doc_settings.notation_key_grid, sizeof doc_settings.notation_key_grid)
        != 0)
        UpdateTracksFromNotationKey(false);
    ScoreReplaced(true);
    if (history_step_sink) history_step_sink();
}

Document NewDocument()
{
    Document doc;
    doc.settings = doc_settings;
    SetNewSongInfo(doc.settings);
    doc.settings.song_file_name[0] = '\0'; // the open song's backing song is its own
    doc.settings.song_start_offset = 0;
    doc.score.bars.assign(1, MakeEmptyBar(4));
    AddSongInfoAnnotations(doc.score.annotations, doc.settings);
    return doc;
}

bool SaveDrxFile(const char* path)
{
    std::string error;
    if (!WriteDrxFile(path, &error)) {
        MacMessageBox(msg::WithReason(msg::kFileSaveFailed, error).c_str());
        return false;
    }
    if (std::strcmp(path, drx_file_name) != 0) {
        CopyString(drx_file_name, sizeof drx_file_name, path);
        UpdateWindowTitle();
    }
    UpdateUndoUponSave();
    DeleteRecoveryCopy();
    return true;
}

bool OpenDrxFile(const char* path)
{
    Document doc;
    std::string error;
    if (!ReadDrxFile(path, doc, &error)) {
        MacMessageBox(msg::WithReason(msg::kFileOpenFailed, error).c_str());
        return false;
    }
    OpenDocument(std::move(doc), path);
    return true;
}
