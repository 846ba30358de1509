// Commands of the shell that ask the user: unsaved changes, saving under a new name, importing a tab.
#pragma once

#include <string>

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
void DoExportAudioCommand();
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
