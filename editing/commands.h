// The document commands: new, open, save, import, export, undo and redo, with their questions, choosers
// and messages. No window: what the window adds goes through window_hooks.
#pragma once

#include <string>

// What the window does for the commands. The window sets these when it starts (app/shell.cpp); null
// without a window (ludra-convert, tests of the editing side alone).
struct WindowHooks {
    void (*show_document)() = nullptr; // another document is shown: the cameras go to its beginning
    void (*status_message)(const char* text) = nullptr; // a command's result for the status line
    void (*finish_text_edit)() = nullptr; // the text typed into a text block ends (before undo and redo)
    void (*close_window)() = nullptr; // the window closes after this frame
    void (*show_title)(const char* title) = nullptr; // the window's title (an export's progress)
};
extern WindowHooks window_hooks;

// Resets to a new empty document; false when the user cancelled at the unsaved-changes question.
bool DoNewFile();

// Asks whether to save unsaved changes; true means that the calling command is to be cancelled.
bool HandleUnsavedChanges();
// Saves under a path chosen in the save chooser; false when the chooser was cancelled.
bool DoSaveAsFile();
// Imports a file chosen in the open chooser ("All supported files" first) as a new document.
void DoImportTab();
// Imports a file as a new document by its extension (any other is read as a tab), then one message: what
// the import did and where its report was written (beside the file, else in the report folder), with a
// button to open it.
void ImportFile(const std::string& path);
// A file given to the window (dropped on it): an import by its extension, else opened as a document.
void OpenOrImportFile(const std::string& path);

// Where a chooser for this document's files starts: the document's folder and name with the extension
// given (a new document: the documents folder and the song's title, or "Untitled").
std::string SuggestedPath(const char* extension);
// The export commands: ask for the file (suggested as above), write it and say in the status line what
// was written.
void DoExportPdfCommand();
// The PDF chooser and export alone: the path written and its pages; false when cancelled or failed.
bool DoExportPdf(std::string* written = nullptr, int* pages = nullptr, const std::string& suggested = "");
// Audio: the progress in the window's title; Escape ends the render early (the file is kept, shorter).
void DoExportAudioCommand();
// Whether Escape ended the last audio export, once: that press must not also close the window.
bool TakeExportEscape();
// MusicXML (.musicxml, .mxl) or MIDI (.mid), by the type chosen; MIDI humanised as the preference says.
void DoExportScoreCommand();

// The file and history commands.
void DoOpenFile();
void DoSave(); // to the document's path, or through the chooser without one
void DoUndo();
void DoRedo();
void DoExit();
// A new document with a random score of up to 500 bars (for trying things out).
void DoRandomScore();
