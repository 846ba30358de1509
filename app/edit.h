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
//   PageFormatting   -        all       yes       yes         -        -          both panes
//   StaffLayout      -        -         yes       yes         -        -          layout pane
//
// Cells whose notes changed are measured by the edit itself (it knows which ones), before CommitEdit.
// "Stops playback" is done by BeginEdit, before the change: the audio thread reads the bars and their
// playing order while it plays.
// StaffLayout: the staff width and spacing, which move the music on the pages only.
enum class EditScope { Notes, Bars, LineBreak, BarWidth, Annotations, PageFormatting, StaffLayout };

// Call before changing the score: stops playback when the scope touches what the audio thread reads.
void BeginEdit(EditScope scope);
// Call after the change. A label records an undo state under it ("insert bar"); without one the document
// is only marked changed (edits that continue, such as typing or dragging, record their state at the end).
void CommitEdit(EditScope scope, const char* label);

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
