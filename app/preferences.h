// The preferences dialog: six pages ("General", "Audio", "Drum Samples", "Notation Key", "Page
// Formatting", "MIDI Input") chosen by tabs, and "Save", "Restore Saved", "Restore Defaults", "Close". Most
// fields edit the open document's settings at once (song information, audio, notation key, page
// formatting); the log options, the sample folders and the kit's input are preferences only. Drawn with the dialog
// widget set prefs_imgui.
#pragma once

#include "score/score.h"
#include "editing/settings_files.h"

#include <cstdint>
#include <string>
#include <vector>

// Widget ids of the dialog, a block per page: the keyboard focus and an edit in progress belong to an id.
enum PrefsWidgetId : int {
    kPrefsTabIds = 1, // one per page
    kPrefsSaveId = 6,
    kPrefsRestoreSavedId,
    kPrefsRestoreDefaultsId,
    kPrefsCloseId,
    // General
    kSongInfoBoxIds = 100, // one per song-information field
    kReformatAnnotationsId = 110,
    // Audio
    kSongFileBrowseId = 200,
    kSongFileBoxId,
    kSongStartOffsetBoxId,
    // Drum Samples
    kSampleCategoryIds = 400, // one per category
    kPreferenceRowIds = 500, // two per row of the table of preferences (app/settings.h)
    kSampleFolderBoxIds = 10000, // one per sample key
    kSampleFolderBrowseIds = 10100,
    // MIDI Input
    kMidiInputIds = 11000, // the port, the map, the settings
    kMidiKeyDrumIds = 11100, // one per drum a key can play
};

// The dialog's own state (main thread); it lives while the program runs (the page survives closing).
struct PrefsDialogState {
    int page = 0; // 0 General, 1 Audio, 2 Drum Samples, 3 Notation Key, 4 Page Formatting, 5 MIDI Input: the tabs
    int editbox_id = -1; // the widget that had the keyboard focus in the previous frame, -1 none
    char song_start_offset_str[16] = {}; // the start offset as typed; filled when the dialog opens
    // The key as last recorded: a change since is recorded as one edit when the page is left.
    uint8_t notation_key_grid_copy[kNumNotationKeyRows * kNotationKeyColumns] = {};
    int samples_category = 0; // the shown group of sample keys, 0..4
    // The sample folders as typed (one box per key); committed into samples_folder_names.
    char samples_folder_edits[kNumSampleKeys][1024] = {};
    char last_samples_folder_name[1024] = {}; // the focused folder box's text when it got the focus
    bool have_last_samples_folder_name = false;
    uint64_t popup_time = 0; // when the dialog started opening or closing: the toolbar's animation
    bool closing = false; // the dialog plays its closing animation
    // MIDI Input: the ports seen when the page was opened (listed again each time), the key being set.
    std::vector<std::string> midi_ports;
    bool midi_ports_listed = false;
    int midi_key = 36;
    bool learning = false; // waiting for a pad to be struck
};
extern PrefsDialogState prefs_dialog;

// Opens the dialog: fills the edit strings from the settings, remembers the preferences as they stand
// (what closing compares with) and starts the opening animation.
void DoPreferences();
// The dialog's widgets at full opacity (tabs, buttons, the current page), in a bottom-left projection.
void DrawPreferences(int w, int h);
// Commits the typed values of a page: on a page switch and when the dialog has closed.
void CommitPreferencesPage(int page);
// Fills the edit strings and folder boxes from the current values.
void FillPreferenceEditStrings();
// The text in a number row's box (Page Formatting), by the preference's key.
char* PrefsRowText(const char* key);

void UpdateAudioEditBoxes();
// The song information typed on the General page since the history's current entry, recorded as one edit
// ("edit title"): when its box loses the focus, on a page switch and when the dialog closes.
void CommitSongInfoEdit();
// The notation key as changed on its page, recorded as one edit ("change notation key").
void CommitNotationKey();
// Closing the dialog: when the preferences changed since they were last saved (or read), asks whether to
// save them for new work; false when the user cancelled (the dialog stays).
bool ConfirmPreferencesClose();
void UpdatePageFormattingEditBoxes();
// The folder chooser; false (folder cleared) when cancelled.
bool BrowseForFolder(char* folder, const char* prompt);

// Drum samples page.
void ReloadSamples(int key);
// One frame's focus tracking of the folder boxes: a folder typed into a box is loaded when the focus
// leaves it (unless only its letter case changed).
void TrackSampleFolderFocus(int focus_id);

// MIDI Input page (app/midi_input_page.cpp): the kit's port, its map and the recording settings.
void DoMidiInputPrefs(int x, int y);
// The page's widgets' look, shared by every page.
void PrefsHeading(int x, int y, const char* text);
void PrefsLabel(int x, int y, const char* text);

// Notation key page.
bool IsTrackRowValid(int row);
// Whether a cell of the grid reacts to the mouse.
bool NotationKeyCellReacts(int row, int column);
// A click on a reacting cell: set, clear, or explain; a track that loses its notation loses its notes
// after a question.
void ClickNotationKeyCell(int row, int column);
