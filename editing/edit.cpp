// The edit protocol and the open document's owner (see edit.h for the steps of each scope).
#include "editing/edit.h"
#include "engrave/codes.h"

#include "audio/playback.h"
#include "editing/recovery.h"
#include "editing/settings.h"
#include "audio/sound.h"
#include "engrave/annotations.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "score/undo.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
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
    { false, false, false, true, false, false, false, kLayoutPane }, // AnnotationText
    { false, true, true, true, false, false, false, kBothPanes }, // PageFormatting
    { false, false, true, true, false, false, false, kLayoutPane }, // StaffLayout
    { false, false, false, false, false, false, false, 0 }, // Settings
};
static_assert(
    sizeof kSteps / sizeof kSteps[0] == static_cast<size_t>(EditScope::Settings) + 1, "a row of steps for every scope");

const ScopeSteps& StepsOf(EditScope scope)
{
    return kSteps[static_cast<int>(scope)];
}

#ifndef NDEBUG
uint64_t committed_fingerprint; // the score as the last edit, document or history step left it
#endif

// Every way into the score ends here: the fingerprint the frame check compares with.
void Committed()
{
#ifndef NDEBUG
    committed_fingerprint = ScoreFingerprint();
#endif
}

} // namespace

ScopedEdit::ScopedEdit(EditScope scope, const char* label)
    : scope_(scope)
    , label_(label)
{
    AssertMainThread();
    if (StepsOf(scope).stop_playback && playing.load()) StopPlaying();
}

ScopedEdit::~ScopedEdit()
{
    if (cancelled_) return;
    const ScopeSteps& steps = StepsOf(scope_);
    assert(!(steps.stop_playback && playing.load()) && "nothing starts playback during an edit");
    if (steps.measure_all) ComputeAllCodeExtents();
    if (steps.relayout) ComputeLayoutStrips();
    if (steps.mark_unsaved) MarkUnsavedChanges(label_);
    if (steps.undo_only && label_) AddUndoState(label_);
    if (scope_ == EditScope::Settings) MarkSettingsChanged();
    if (steps.sequence) ComputePlaybackBarSequence();
    if (steps.clear_selection) codes.SetSelectionBox(0, 0, 0, 0);
    if (steps.panes) RequestRedraw(steps.panes);
    Committed();
}

void RecordEdit(const char* label)
{
    AssertMainThread();
    MarkUnsavedChanges(label);
}

void CheckScoreCommitted()
{
#ifndef NDEBUG
    if (ScoreFingerprint() == committed_fingerprint) return;
    std::fprintf(stderr, "The score changed outside an edit: every change goes through a ScopedEdit (app/edit.h).\n");
    std::abort();
#endif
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
    Committed();
}

void OpenDocument(Document&& doc, const char* path, DocumentOrigin origin)
{
    AssertMainThread();
    if (playing.load()) StopPlaying();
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
    ResetUndo(origin == DocumentOrigin::File || origin == DocumentOrigin::New);
    DeleteRecoveryCopy(); // the work it kept was saved or given up
}

void StepHistory(bool back)
{
    AssertMainThread();
    if (playing.load()) StopPlaying();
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
    if (std::strcmp(path, drx_file_name) != 0) CopyString(drx_file_name, sizeof drx_file_name, path);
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
