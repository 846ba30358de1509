// The edit protocol and the open document's owner (see edit.h for the steps of each scope).
#include "app/edit.h"
#include "engrave/codes.h"

#include "audio/playback.h"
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

namespace {

struct ScopeSteps {
    bool stop_playback, relayout, mark_unsaved, undo_only, sequence, clear_selection, measure_all;
    int panes;
};

ScopeSteps StepsOf(EditScope scope)
{
    switch (scope) {
    case EditScope::Notes:
        return { true, true, true, false, false, false, false, kBothPanes };
    case EditScope::Bars:
        return { true, true, true, false, true, true, false, kBothPanes };
    case EditScope::LineBreak:
        return { false, true, true, false, false, true, false, kLayoutPane };
    case EditScope::BarWidth:
        return { false, false, false, true, false, true, false, kEditorPane };
    case EditScope::Annotations:
        return { false, true, true, false, false, false, false, kLayoutPane };
    case EditScope::PageFormatting:
        return { false, true, true, false, false, false, true, kBothPanes };
    }
    return {};
}

bool SamePageFormatting(const DocumentSettings& s)
{
    return s.horz_margin == horz_margin && s.vert_margin == vert_margin && s.strip_width == strip_width
        && s.min_staff_spacing == min_staff_spacing && s.ideal_staff_spacing == ideal_staff_spacing
        && s.blend_factor == blend_factor && s.duration_factor == duration_factor;
}

bool SameAudioSettings(const DocumentSettings& s)
{
    return s.song_volume == song_volume_slider_val && s.samples_volume == samples_volume_slider_val
        && s.click_volume == click_volume_slider_val && std::strcmp(s.song_file_name, song_file_name) == 0;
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
    const ScopeSteps steps = StepsOf(scope);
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

void OpenDocument(Document&& doc, const char* path)
{
    AssertMainThread();
    if (playing.load()) StopPlaying();
    WaitForSaveUndoDataThread();
    const DocumentSettings& s = doc.settings;
    const bool new_key = std::memcmp(s.notation_key_grid, notation_key_grid, sizeof notation_key_grid) != 0;
    // A file brings its own settings; a new document or an import carries the open one's, which need no
    // second application (a song still loading is not waited for).
    const bool from_file = path[0] != '\0';
    const bool new_audio = from_file || !SameAudioSettings(s);
    const bool new_pages = from_file || !SamePageFormatting(s);
    ExchangeSettings(doc.settings, true);
    ComputeSecsPerNote();
    if (new_audio) ApplyAudioSettings();
    if (new_key) UpdateTracksFromNotationKey(false); // the tracks are rebuilt only for a different key
    if (new_pages) ApplyPageFormatting();
    if (!from_file) num_pages_per_row = 1;
    ScoreReplaced(SetScoreData(std::move(doc.score)));

    CopyString(drx_file_name, sizeof drx_file_name, path);
    UnmarkUnsavedChanges();
    ResetUndo();
}

Document NewDocument()
{
    Document doc;
    doc.settings = CaptureDocumentSettings();
    doc.score.bars.assign(1, MakeEmptyBar(4));
    AddSongInfoAnnotations(doc.score.annotations, doc.settings);
    return doc;
}

bool SaveDrxFile(const char* path)
{
    if (!WriteDrxFile(path, nullptr)) {
        MacMessageBox(msg::kFileSaveFailed);
        return false;
    }
    if (made_unsaved_changes) {
        made_unsaved_changes = false;
        if (window_title_sink) window_title_sink(WindowTitle(path, false).c_str());
    }
    UpdateUndoUponSave();
    return true;
}

bool OpenDrxFile(const char* path)
{
    Document doc;
    bool bad_magic = false;
    if (!ReadDrxFile(path, doc, nullptr, &bad_magic)) {
        if (!bad_magic) MacMessageBox(msg::kFileOpenFailed);
        return false;
    }
    OpenDocument(std::move(doc), path);
    return true;
}
