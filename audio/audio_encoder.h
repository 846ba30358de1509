// Compressed audio files through FFmpeg's libraries: 16-bit stereo 44100 Hz in, FLAC (lossless), Ogg Vorbis
// (quality 6) or MP3 (192 kbit/s CBR) out, with title and composer tags, written into a ReplacingFile.
#pragma once

#include "audio/audio_export.h"

#include <cstdint>
#include <memory>
#include <string>

class ReplacingFile;

class AudioEncoder {
public:
    AudioEncoder();
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // Sets up the encoder and writes the file's header; type is not Wav.
    bool Open(AudioFileType type, ReplacingFile& file, const std::string& title, const std::string& composer,
        std::string* error);
    // Encodes interleaved frames (any number; they are gathered into the codec's frames).
    bool Write(const int16_t* samples, int64_t frames, std::string* error);
    // Encodes what is left, drains the encoder and writes the file's trailer.
    bool Finish(std::string* error);

private:
    struct State;
    std::unique_ptr<State> state_;
};
