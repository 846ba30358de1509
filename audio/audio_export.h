// Audio export: the whole score from its first bar, with the click and the backing song as playback would
// sound, rendered through the mixer as fast as the machine allows into a 44100 Hz stereo file: WAV (16-bit),
// FLAC (16-bit, lossless), Ogg Vorbis (quality 6) or MP3 (192 kbit/s CBR), the last three through FFmpeg
// with the song's title and composer as tags.
#pragma once

#include <cstdint>
#include <string>

enum class AudioFileType { Wav, Flac, Ogg, Mp3 };

// The types as the export chooser offers them, in the order of AudioFileType.
struct AudioFileTypeName {
    const char* name; // "FLAC"
    const char* extension; // "flac"
};
extern const AudioFileTypeName kAudioFileTypes[4];

// What a render takes: progress receives 0..100 whenever it changes (null: nobody); should_abort is polled
// at most every 20 ms of wall time (null: the render runs to the end).
// practice: what practice adds to the score (speed, loop, count-in, click, mixer), "as heard"; null
// writes the score as written. A loop to be rendered needs its count of passes.
struct Practice;
struct ExportCallbacks {
    void (*progress)(int percent) = nullptr;
    bool (*should_abort)() = nullptr;
    const Practice* practice = nullptr;
};

// Renders to path through a temporary file that replaces path only when complete; false (with the reason
// in *error when given) when the file cannot be written or would be too long for its type; an aborted
// export still leaves a valid, shorter file. seconds (when given) receives the length written.
bool ExportAudio(const char* path, AudioFileType type, ExportCallbacks callbacks, double* seconds = nullptr,
    std::string* error = nullptr);
// The same as a WAV file, whatever the name says.
bool ExportWav(const char* path, void (*progress)(int percent) = nullptr, bool (*should_abort)() = nullptr,
    double* seconds = nullptr);

// The longest WAV file of 16-bit stereo at 44100 Hz that its 32-bit size fields can describe, in frames.
constexpr int64_t kMaxWavFrames = (0xffffffffLL - 36) / 4;
