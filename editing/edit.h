// The open document's owner: every change of the score goes through here. An edit names what it changed
// (its scope) and CommitEdit takes the steps that follow from it; a whole new score (new document, open,
// import, undo, redo) comes in through OpenDocument or ScoreReplaced. Main thread only.
#pragma once

#include "score/document.h"

// What an edit changed. The steps each scope takes:
//
//   scope            stops    measures  relayout  unsaved +   playing  clears     redraws
//                    playback cells               undo state  order    selection
//   Notes            yes      -         yes       yes         -        -          both panes
//   Bars             yes      -         yes       yes         yes      yes        both panes
//   LineBreak        -        -         yes       yes         -        yes        layout pane
//   BarWidth         -        -         -         undo only   -        yes        editor pane
//   Annotations      -        -         yes       yes         -        -          layout pane
//   AnnotationText   -        -         -         yes         -        -          layout pane
//   PageFormatting   -        all       yes       yes         -        -          both panes
//   StaffLayout      -        -         yes       yes         -        -          layout pane
//   Settings         -        -         -         unsaved     -        -          -
//
// Cells whose notes changed are measured by the edit itself (it knows which ones), before it ends.
// "Stops playback" is done when the edit begins, before the change: the audio thread reads the bars and
// their playing order while it plays.
// AnnotationText: typing in a text block that the music does not avoid (nothing moves).
// StaffLayout: the staff width and spacing, which move the music on the pages only.
// Settings: document settings that neither the pages nor the history follow (audio, display); the unsaved
// state compares them with the file's.
enum class EditScope {
    Notes,
    Bars,
    LineBreak,
    BarWidth,
    Annotations,
    AnnotationText,
    PageFormatting,
    StaffLayout,
    Settings
};

// The one way to change bars, annotations or doc_settings: begins in the constructor (stops playback when
// the scope touches what the audio thread reads), commits in the destructor. A label records an undo
// state under it ("insert bar"); without one the document is only marked changed (edits that go on over
// several frames, such as typing or dragging, record their entry at the end with RecordEdit).
//
//     ScopedEdit e(EditScope::Notes, "cut");
//     ... change the cells, measure them ...
class ScopedEdit {
public:
    explicit ScopedEdit(EditScope scope, const char* label = nullptr);
    ~ScopedEdit();
    ScopedEdit(const ScopedEdit&) = delete;
    ScopedEdit& operator=(const ScopedEdit&) = delete;
    // The label once the change knows it (the editor's click decides what it did).
    void SetLabel(const char* label) { label_ = label; }
    // Nothing changed after all: no steps, no undo state.
    void Cancel() { cancelled_ = true; }

private:
    EditScope scope_;
    const char* label_;
    bool cancelled_ = false;
};

// The end of an edit that went on over several frames (typing in a text block, dragging a text block or
// a bar's width, a slider): its one undo entry, under label.
void RecordEdit(const char* label);

// Debug builds, once per frame: fails loudly when bars, annotations or doc_settings changed since the last
// edit, document or history step committed them (a change that bypassed the protocol).
void CheckScoreCommitted();

// After the score was replaced as a whole (SetScoreData, Undo, Redo): recomputes everything derived from
// it (measured cells, pages, playing order, selection, both panes). layout_values: the score brought the
// four layout values, so the page geometry follows them. Undo and redo use this alone; they keep the
// path, the settings and the history.
void ScoreReplaced(bool layout_values);
// Makes doc the open document under path ("" for a new, unnamed one, which also starts with one page per
// row): its settings, tempo, audio settings, notation key, page formatting and score; saved state and a
// fresh undo history. New, open, tab import and the tests all come through here. A document without a
// path carries the open document's settings (NewDocument, ImportTabText): its song and page formatting
// are not applied again (a song still loading is not waited for).
// origin Import or Recovered: the document holds work nobody saved yet, so it starts unsaved.
enum class DocumentOrigin { File, New, Import, Recovered };
void OpenDocument(Document&& doc, const char* path, DocumentOrigin origin = DocumentOrigin::File);
// Undo (back) or redo one step, with everything that derives from the restored entry. The caller checks
// that there is a step.
void StepHistory(bool back);
// Called after an undo or redo step; the preferences dialog points it at a refresh of its boxes.
extern void (*history_step_sink)();
// What "New" opens: the open document's settings without its backing song, the song information for new
// songs (placeholders for the title and subtitle), one empty 4/4 bar and the song-information blocks.
Document NewDocument();

// The file commands' document steps: message boxes "File save failed" / "File open failed" with the
// reason on failure (not a Ludra document, damaged and how, a folder, made by a newer version), the saved
// state and the undo history updated on success.
bool SaveDrxFile(const char* path);
bool OpenDrxFile(const char* path);
