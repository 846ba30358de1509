// The preference values the program starts with, kept in one place. The settings files read over these
// defaults once they exist.
#pragma once

#include "score/document.h"

// Globals — preferences that are not part of the document (main thread).
// What a new song starts with ("For new songs" on the General page); its title and subtitle are always
// the placeholders. Empty composer: the placeholder; empty tempo: 100.
extern char new_song_composer[64], new_song_transcriber[64], new_song_tempo[64];
extern char log_folder[1024]; // where an import's report goes when the imported file's folder cannot be written
extern bool save_log_file; // an import writes its report (beside the imported file)
extern bool humanise_exported_midi; // MIDI exported from the window varies its velocities as playback does
extern bool show_drum_names; // the label strip that names the drum of each line in the editor

// Sets every preference (the new songs' information, audio, notation key, page formatting, log options) to its
// default and recomputes what derives from them ("Restore Defaults"; the open song's information stays).
void SetDefaultPreferenceValues();
// The program's state before any document: the default preferences and a new song's information.
void SetDefaultPrefs();
// The song information of a new song: placeholders for title and subtitle, the "For new songs" values.
void SetNewSongInfo(DocumentSettings& s);
