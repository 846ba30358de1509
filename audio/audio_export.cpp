// Audio export through the mixer, driven on the main thread with the output stream stopped. The mix is
// converted to 16-bit in blocks that a second thread writes (WAV) or encodes (FLAC, Ogg, MP3) while the
// next block mixes; the WAV header's sizes are completed at the end.
#include "audio/audio_export.h"
#include "platform/errors.h"

#include "audio/audio_encoder.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "platform/replacing_file.h"
#include "score/score.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

const AudioFileTypeName kAudioFileTypes[4]
    = { { "WAV", "wav" }, { "FLAC", "flac" }, { "Ogg Vorbis", "ogg" }, { "MP3", "mp3" } };

namespace {

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void NoProgress(int) { }

bool NeverAbort()
{
    return false;
}

// The mix (within -1..1) as 16-bit samples, in a loop the compiler vectorises.
void ToInt16(const float* in, int16_t* out, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const int s = static_cast<int>(in[i] * 32766.0f); // toward zero, as truncation
        out[i] = static_cast<int16_t>(std::min(std::max(s, -32768), 32767));
    }
}

// Blocks of 16-bit frames handed from the mixing thread to a thread that consumes them: while one block
// drains, the next one fills.
class BlockPipe {
public:
    static constexpr int kFrames = 1 << 16;
    using Consume = std::function<bool(const int16_t* samples, int64_t frames)>;

    explicit BlockPipe(Consume consume)
        : consume_(std::move(consume))
    {
        for (Block& b : blocks_) {
            b.mixed.resize(2 * kFrames);
            b.samples.resize(2 * kFrames);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~BlockPipe() { Finish(); }

    // The block to mix into next (stereo float frames, converted to int16 on the consuming thread); waits
    // while both are still draining.
    float* Free()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Block& b = blocks_[next_fill_];
        changed_.wait(lock, [&] { return b.frames == 0; });
        return b.mixed.data();
    }
    // Hands the block returned by Free over with its frames.
    void Filled(int64_t frames)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_[next_fill_].frames = frames;
            next_fill_ ^= 1;
        }
        changed_.notify_all();
    }
    // Waits until every block has been consumed; false when consuming failed.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return ok_;
    }

private:
    struct Block {
        std::vector<float> mixed;
        std::vector<int16_t> samples;
        int64_t frames = 0; // 0: free to fill
    };

    void Run()
    {
        int next = 0;
        for (;;) {
            Block& b = blocks_[next];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return b.frames > 0 || done_; });
                if (b.frames == 0) return; // done, and nothing left
            }
            if (ok_) { // after a failure the rest is dropped
                ToInt16(b.mixed.data(), b.samples.data(), 2 * static_cast<size_t>(b.frames));
                ok_ = consume_(b.samples.data(), b.frames);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b.frames = 0;
            }
            changed_.notify_all();
            next ^= 1;
        }
    }

    Consume consume_;
    Block blocks_[2];
    int next_fill_ = 0;
    bool done_ = false;
    bool ok_ = true; // written by the consuming thread only until it is joined
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

std::string TooLongForWav()
{
    const int64_t seconds = kMaxWavFrames / Audio::kSampleRate;
    char text[160];
    std::snprintf(text, sizeof text,
        "the song is too long for a WAV file, which holds at most %d:%02d:%02d of CD-quality stereo; export "
        "FLAC, Ogg or MP3 instead",
        static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// Mixes the score from its first bar into the pipe until it ends or is aborted; returns the frames mixed.
// frame_limit stops it early (returning more than the limit).
int64_t Render(BlockPipe& pipe, double expected_seconds, int64_t frame_limit, const ExportCallbacks& callbacks)
{
    StartPlaying(0, 0, 0, 1, false, false, callbacks.practice ? *callbacks.practice : AsWritten());
    constexpr int kMixFrames = 256; // the stream's buffer: the notes fall on the same frames as in playback
    int64_t frames = 0;
    int in_block = 0, shown = -1;
    float* block = pipe.Free();
    auto last_poll = std::chrono::steady_clock::now() - std::chrono::milliseconds(20); // poll at once
    for (;;) {
        const int done = sound.Mix(block + 2 * in_block, kMixFrames);
        in_block += kMixFrames;
        frames += kMixFrames;
        const bool stop = done || frames > frame_limit;
        if (in_block == BlockPipe::kFrames || stop) {
            pipe.Filled(in_block);
            in_block = 0;
            if (!stop) block = pipe.Free();
        }
        if (stop) break;
        const double p = expected_seconds > 0
            ? static_cast<double>(frames) / (expected_seconds * Audio::kSampleRate) * 100 + 0.5
            : 100;
        const int percent = static_cast<int>(std::min(std::max(p, 0.0), 100.0));
        if (percent != shown) callbacks.progress(shown = percent);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_poll >= std::chrono::milliseconds(20)) {
            last_poll = now;
            if (callbacks.should_abort()) {
                if (in_block > 0) pipe.Filled(in_block);
                break;
            }
        }
    }
    playing.store(false);
    sound.StopAllSounds();
    sound.SetMixCallback(nullptr);
    sound.Mix(nullptr, 0);
    return frames;
}

} // namespace

bool ExportAudio(const char* path, AudioFileType type, ExportCallbacks callbacks, double* seconds, std::string* error)
{
    if (!callbacks.progress) callbacks.progress = NoProgress;
    if (!callbacks.should_abort) callbacks.should_abort = NeverAbort;
    sound.Pause(); // the stream must not mix at the same time
    sound.StopAllSounds();
    sound.Mix(nullptr, 0); // releases the silenced voices
    ComputePlaybackBarSequence();
    double expected = PlayingSeconds(callbacks.practice ? *callbacks.practice : AsWritten());
    if (sound.HasSong()) expected = std::max(expected, static_cast<double>(sound.SongDuration()));
    const bool wav = type == AudioFileType::Wav;
    if (wav && expected * Audio::kSampleRate > static_cast<double>(kMaxWavFrames)) {
        SetError(error, TooLongForWav());
        return false;
    }

    ReplacingFile file;
    if (!file.Begin(path, error)) return false;
    AudioEncoder encoder;
    std::string encoder_error;
    if (wav) {
        uint8_t header[44] = {};
        std::memcpy(header, "RIFF", 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutU32(header + 16, 16);
        PutU16(header + 20, 1);
        PutU16(header + 22, 2);
        PutU32(header + 24, Audio::kSampleRate);
        PutU32(header + 28, Audio::kSampleRate * 4);
        PutU16(header + 32, 4);
        PutU16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        file.Write(header, sizeof header);
    } else if (const ExportSongInfo song = ExportedSongInfo();
               !encoder.Open(type, file, song.title, song.composer, &encoder_error)) {
        SetError(error, encoder_error);
        return false;
    }

    BlockPipe pipe([&](const int16_t* samples, int64_t frames) {
        if (wav) return file.Write(samples, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
        return encoder.Write(samples, frames, &encoder_error);
    });
    const int64_t frames = Render(pipe, expected, wav ? kMaxWavFrames : INT64_MAX, callbacks);
    bool ok = pipe.Finish();
    if (wav && frames > kMaxWavFrames) {
        SetError(error, TooLongForWav());
        return false; // the temporary file goes with `file`
    }
    if (ok && !wav) ok = encoder.Finish(&encoder_error);
    if (wav) {
        const uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
        uint8_t size[4];
        PutU32(size, data_bytes + 36);
        file.WriteAt(4, size, 4);
        PutU32(size, data_bytes);
        file.WriteAt(40, size, 4);
    }
    if (!ok && !file.FailedWith()) { // the encoder's own failure; a failed write says why below
        SetError(error, encoder_error);
        return false;
    }
    if (!file.Commit(error)) return false;
    if (seconds) *seconds = static_cast<double>(frames) / Audio::kSampleRate;
    return true;
}

bool ExportWav(const char* path, void (*progress)(int percent), bool (*should_abort)(), double* seconds)
{
    ExportCallbacks callbacks;
    callbacks.progress = progress;
    callbacks.should_abort = should_abort;
    return ExportAudio(path, AudioFileType::Wav, callbacks, seconds);
}
