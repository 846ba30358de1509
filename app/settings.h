// The preference values the program starts with, kept in one place. The settings files read over these
// defaults once they exist.
#pragma once

// Globals — preferences that are not part of the document (main thread).
extern char log_folder[1024]; // where the tab importer writes its annotated log
extern bool save_log_file;
extern bool auto_open_log_file;
extern bool humanise_exported_midi; // MIDI exported from the window varies its velocities as playback does
extern bool show_drum_names; // the label strip that names the drum of each line in the editor

// Sets every preference (song information, audio, notation key, page formatting, log options) to its
// default and recomputes what derives from them.
void SetDefaultPrefs();
