// WAV export: the whole score from its first bar, with the click and the backing song as playback would
// sound, rendered through the mixer as fast as the machine allows into a 16-bit stereo 44100 Hz file.
#pragma once

#include <atomic>
#include <string>

// Globals — main thread. Set when Escape aborted the last export.
extern bool export_wav_cancelled;

// Renders to path through a temporary file that replaces path only when complete; false when the file
// cannot be written (an aborted export still leaves a valid, shorter file). progress receives 0..100
// whenever it changes (null: the window title shows it); should_abort is polled at most every 20 ms of
// wall time (null: the Escape key).
// seconds (when given) receives the length written.
bool ExportWav(const char* path, void (*progress)(int percent) = nullptr, bool (*should_abort)() = nullptr,
    double* seconds = nullptr);
// The command: asks for the file and says so when the export failed; on success the path written (when
// asked for) and its length.
bool DoExportWav(std::string* written = nullptr, double* seconds = nullptr);
