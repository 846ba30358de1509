// Desktop services: file and folder choosers, message boxes, per-user folders, keyboard state and opening
// a file or address with the desktop's default application. Every call is synchronous and made on the
// main thread; while a chooser or message box is open no frame runs.
//
// Three implementations link against this header: platform/desktop_linux.cpp (GTK 3, XDG folders, X11;
// the window program), platform/console.cpp (ludra-convert: messages to stderr, nothing asked) and
// platform/scripted.cpp (tests: queued answers, temporary folders). The first two take the per-user
// folders from platform/xdg_folders.cpp; the helpers at the end serve all three (platform/folders.cpp).
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

// Choosers. extensions are without the dot; an empty list allows every file. On entry a non-empty path is
// a suggestion: the chooser starts in its folder (when that exists), and a save chooser proposes its name.
// The path is set to the choice only when the user confirmed, and the result is then true.
bool MacOpenFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path);
bool MacSaveFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path);
bool MacOpenDirectoryDialog(const char* title, const char* message, std::string& path);
// A save chooser offering several file types, the first selected. A name typed with the extension of one
// of the types is of that type; a name without one gets the selected type's first extension. type
// receives the index of the chosen file's type. With option_label the chooser also shows a check box of
// that label, set from and returned in *option.
struct FileType {
    std::string name; // "MusicXML"
    std::vector<std::string> extensions; // without the dot: { "musicxml", "mxl" }
};
bool MacOpenFileDialogWithTypes(
    const char* title, const char* message, const std::vector<FileType>& types, std::string& path);
bool MacSaveFileDialogWithTypes(const char* title, const char* message, const std::vector<FileType>& types,
    std::string& path, int& type, const char* option_label = nullptr, bool* option = nullptr);

// Message boxes: "OK"; and "Yes" (0), "No" (1), "Cancel" (2) where closing the box also counts as Cancel.
void MacMessageBox(const char* text);
enum YesNoCancel { kAnswerYes = 0, kAnswerNo = 1, kAnswerCancel = 2 };
int MacMessageBoxYesNoCancel(const char* text);
// A question whose first two answers have their own names ("_Save", "Do_n't save"); they answer kAnswerYes
// and kAnswerNo. with_cancel adds "Cancel"; without it the box has two buttons, and closing it still
// answers kAnswerCancel.
int MacMessageBoxChoice(const char* text, const char* yes_label, const char* no_label, bool with_cancel);

// Per-user folders (absolute paths, no trailing slash).
void MacGetApplicationSupportDirectory(std::string& path);
void MacGetDocumentDirectory(std::string& path);
void MacGetMusicDirectory(std::string& path);
// Where the program keeps state that is neither settings nor documents (the recovery copy).
void MacGetStateDirectory(std::string& path);

// Keyboard state read directly from the display, not from queued events (Command = Control or Super).
bool MacIsCmdPressed();
bool MacIsEscPressed();

// Opens a file or address with the default application (xdg-open) without waiting for it. done (when
// given) learns on the main thread, from MacPollOpenResults, whether the desktop opened it: xdg-open
// missing, failing to start or exiting non-zero is a failure.
void MacOpenWithDefaultApp(const char* target, void (*done)(const std::string& target, bool opened) = nullptr);
// Main thread, every frame: the done calls of the opens that have finished (platform/open_results.cpp).
void MacPollOpenResults();

// The window that dialogs belong to; after every chooser and message box after_dialog runs (the shell
// gives the window the focus back and drops the input that queued up meanwhile).
void MacSetMainWindow(GLFWwindow* window, void (*after_dialog)());
// The desktop's clipboard (UTF-8 text): what other programs paste, and what they copied.
void MacSetClipboardText(const std::string& text);
std::string MacGetClipboardText();

// [SECTION] Shared helpers (platform/folders.cpp)

// The settings folder "<application support>/Ludra v1.0/" followed by file_name; with create set, the
// folder (and its parents) is made first with mode 0777. Creation errors are ignored: a later write fails.
std::string MacGetLudraPath(const char* file_name, bool create);

std::string HomeDirectory();
// Reads a whole file, refusing a folder, something that is not a file, and a file larger than limit
// before reading any of it. False with the reason ("it is a folder", "larger than N MB", the system's).
bool ReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out, std::string* error);
// The index of the type whose extensions include path's (any case), or -1.
int FileTypeOfPath(const std::string& path, const std::vector<FileType>& types);
// A file named on the command line as the desktop may hand it over: a path stays as it is; a file:// URI
// (with an empty host or localhost) becomes its percent-decoded path. Other URIs stay as they are (they then
// fail to open as a file).
std::string PathFromArgument(const std::string& argument);
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string XdgConfigHome();
// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
std::string XdgStateHome();
// The value of XDG_<name>_DIR (name "DOCUMENTS", "MUSIC", ...) in the text of a user-dirs.dirs file,
// with "$HOME" expanded; empty when the file does not set it usably.
std::string ParseUserDirs(const std::string& text, const char* name, const std::string& home);
// The XDG user folder of that name if it exists, else the home folder.
std::string XdgUserDirectory(const char* name);
// Makes a folder and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path, unsigned mode);
