// FFmpeg (decoding backing songs, encoding FLAC, Ogg Vorbis and MP3) lives in a module of its own,
// libludra-ffmpeg.so (platform/modules.h), so that a program that never decodes or encodes compressed audio
// never loads FFmpeg's libraries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the encoder writes: a file written from its start, where the muxer may go back to complete a header.
struct ByteSink {
    virtual ~ByteSink() = default;
    virtual uint64_t Size() const = 0;
    virtual bool Write(const void* data, size_t size) = 0;
    virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
};

struct FfmpegCalls {
    static constexpr int kAbi = 1;
    int abi; // kAbi of the module's build
    // A whole audio file as 44100 Hz interleaved int16 stereo (see DecodeAudioFile in audio.h).
    bool (*decode)(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel);
    // An encoder of type (AudioFileType) into sink, its header written; null with the reason.
    void* (*open_encoder)(
        int type, ByteSink& sink, const std::string& title, const std::string& composer, std::string* error);
    bool (*write)(void* encoder, const int16_t* samples, int64_t frames, std::string* error);
    bool (*finish)(void* encoder, std::string* error);
    void (*close)(void* encoder);
};

// The module's calls, loaded once (any thread); null when it cannot be loaded, with the reason in *why (the
// module and the Debian packages it needs).
const FfmpegCalls* FfmpegModule(std::string* why);

// The calls as the module implements them (defined only inside the module).
bool FfmpegDecode(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel);
void* FfmpegOpenEncoder(
    int type, ByteSink& sink, const std::string& title, const std::string& composer, std::string* error);
bool FfmpegWrite(void* encoder, const int16_t* samples, int64_t frames, std::string* error);
bool FfmpegFinish(void* encoder, std::string* error);
void FfmpegCloseEncoder(void* encoder);
