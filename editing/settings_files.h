// The preferences file prefs.ini in the per-user settings folder: written by SavePrefs in a fixed layout,
// read at start-up and by "Restore Saved" / "Restore Defaults". Values that are missing or unreadable
// keep what the program has; nothing in the file can put a value outside its range.
#pragma once

#include "data/sample_data.h"

#include <array>
#include <string>

// The file's text for the current preferences, and writing it (through a temporary file).
std::string PrefsText();
bool SavePrefs();
// Reads prefs.ini (or, with defaults or without the file, the defaults) into the preferences. With apply,
// the song information blocks, the song, the samples and the pages follow at once.
void RestorePrefs(bool defaults, bool apply);
// The same from text (tests).
void RestorePrefsFromText(const std::string& text, bool apply);
// Only the reading, without applying anything (the fuzz target).
void ReadPrefsText(const std::string& text);
