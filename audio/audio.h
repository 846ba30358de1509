// Audio: the software mixer. One stereo float output stream through PortAudio, 64 voices each playing an
// in-memory 16-bit stereo sound at a volume with an optional linear fade, and a mix callback that the
// playback sequencer uses to start notes with sample accuracy. Also the loaders that bring WAV, Ogg
// Vorbis and the formats FFmpeg decodes (MP3, MP4, M4A, AAC, AIFF) to 44100 Hz interleaved stereo.
//
// Threads: the mixer runs on PortAudio's callback thread (or on the main thread during WAV export, with
// the stream stopped). The main thread starts, fades and stops voices while the stream runs; every voice
// field is an atomic word, and a voice is published by writing its sound last (release). Loader threads
// fill a sound and raise num_frames after the samples are written (release; the mixer reads acquire).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class Audio {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kNumVoices = 64;
    static constexpr int kMaxMixFrames = 4096; // the mix buffers' size; longer requests are mixed in parts

    // One playable sound: interleaved int16 stereo at 44100 Hz.
    struct Sound {
        int16_t* samples = nullptr; // owned; set before num_frames grows from 0
        std::atomic<int> num_frames { 0 }; // stereo frames; grows while an asynchronous load runs
        int max_voices = 8; // voices that may play this sound at once
        std::atomic<bool> loaded { false };
    };

    // Called once per mixed buffer, before its voices are mixed, with the buffer's start and end in
    // seconds since the callback was installed; false ends the stream.
    using MixCallback = bool (*)(float start, float end);

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the output stream (stereo float32, 44100 Hz); false without an output device, in which case
    // mixing still works for WAV export and nothing is heard.
    bool Init(int frames_per_buffer, bool start_paused);
    // Why there is no stream when the sound module is missing (empty otherwise).
    const std::string& SoundModuleMissing() const { return sound_why_; }
    void CleanUp();
    // Mixes frames stereo frames into out (interleaved, each value within -1..1). Returns 0 to continue,
    // 1 when the mix callback ended the stream. The stream's callback and WAV export call it.
    int Mix(float* out, unsigned long frames);
    void Pause();
    void Resume();
    bool HasStream() const { return stream_.load(std::memory_order_acquire) != nullptr; }
    // Inside the mix callback: how long from now until the buffer's first frame is heard (the device's
    // timing of this buffer, else its output latency; 0 without a device).
    uint64_t MixDelayNs() const { return mix_delay_ns_.load(std::memory_order_relaxed); }
    bool IsStreamActive() const;

    void StartSound(Sound* sound, float volume, float offset_seconds);
    void FadeSound(const Sound* sound, float seconds);
    void FadeAllSounds(float seconds);
    void StopSound(const Sound* sound);
    void StopAllSounds();
    int GetNumPlayingSounds() const;
    // How many voices play the sound, and the volume of the first of them (0 when none does).
    int GetNumVoices(const Sound* sound) const;
    float GetPlayingVolume(const Sound* sound) const;
    float GetPlayingTime(const Sound* sound) const;
    static float GetDuration(const Sound* sound);
    void SetMixCallback(MixCallback callback); // also restarts the count of frames mixed
    // Inside the mix callback (on the mixing thread): the buffer being mixed, as its first frame counted
    // from SetMixCallback and its length in frames.
    int64_t MixFirstFrame() const { return frames_mixed_.load(std::memory_order_relaxed); }
    int MixLength() const { return mix_length_; }
    // Called by StartSound with the sound, its volume and the frame it starts on (counted as above; right
    // only when started inside the mix callback); for tests that check where strokes land. Null: none.
    using StartObserver = void (*)(const Sound* sound, float volume, int64_t frame);
    // A source the mix adds after the voices (the stretched backing song): called on the mixing thread with
    // the buffer's first frame (counted as above) and its two channels.
    struct MixSource {
        virtual ~MixSource() = default;
        virtual void Add(int64_t first_frame, float* left, float* right, int frames) = 0;
    };
    void SetMixSource(MixSource* source) { mix_source_.store(source, std::memory_order_release); }
    void SetStartObserver(StartObserver observer) { start_observer_.store(observer, std::memory_order_release); }
    MixCallback GetMixCallback() const { return mix_callback_.load(std::memory_order_relaxed); }

    // Loaders. Each resets the sound first and sets loaded only on success.
    static bool LoadDataFromFile(const char* path, std::vector<uint8_t>& data);
    static bool LoadWav(Sound& sound, const char* path, int max_voices);
    static bool LoadWavFromMemory(Sound& sound, const uint8_t* bytes, size_t length, int max_voices);
    // Resamples (windowless sinc, eight taps) or copies to 44100 Hz stereo; returns the frames written,
    // ceil(frames * 44100 / rate) for other rates. channels is 1 or 2.
    static int ConvertTo44100HzStereo(const int16_t* source, int frames, int channels, int rate, int16_t* destination);
    static bool LoadOgg(Sound& sound, const char* path, int max_voices);
    static bool LoadOggFromMemory(Sound& sound, const uint8_t* bytes, size_t length, int max_voices);
    bool LoadOggAsync(Sound& sound, const char* path, int max_voices);
    // Decodes the bytes on the Ogg loader thread in pieces of 4096 frames; with thread_frees_data the
    // thread frees them (they must come from new[]).
    bool LoadOggFromMemoryAsync(
        Sound& sound, const uint8_t* bytes, size_t length, bool thread_frees_data, int max_voices);
    void WaitForLoadOggAsync(bool finish);
    void FreeOgg(Sound& sound);
    // The formats FFmpeg decodes (MP3, MP4, M4A, AAC, AIFF, ...): the whole file, without the codec's
    // priming frames, mono on both channels.
    static bool LoadMp3(Sound& sound, const char* path, int max_voices);
    bool LoadMp3Async(Sound& sound, const char* path, int max_voices);
    static bool LoadMp3FromMemory(Sound&, const uint8_t*, size_t, int) { return false; }
    static bool LoadMp3FromMemoryAsync(Sound&, const uint8_t*, size_t, bool, int) { return false; }
    void WaitForLoadMp3Async(bool finish);
    void FreeMp3(Sound& sound);
    static void FreeSound(Sound& sound);
    // Frees a sound that voices may still play: they are silenced and released first.
    void SafeFreeSound(Sound& sound);

private:
    struct Voice {
        std::atomic<Sound*> sound { nullptr };
        std::atomic<int> position { 0 }; // next left sample (2 x frame); negative while waiting to start
        std::atomic<float> volume { 0 };
        std::atomic<float> volume_step { 0 }; // added per frame once started; negative while fading out
    };
    struct AsyncLoad {
        std::thread thread;
        std::atomic<bool> cancel { false };
        Sound* target = nullptr;
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        bool thread_frees_data = false;
        std::string path;
    };
    static bool SameSound(const Sound* a, const Sound* b)
    {
        return a == b || (a && b && a->samples && a->samples == b->samples);
    }
    static void ResetSound(Sound& sound, int max_voices);
    void JoinOgg(bool finish);
    void JoinMp3(bool finish);

    std::atomic<void*> stream_ { nullptr }; // the sound module's output stream (opened on a thread at start)
    std::string sound_why_; // why the sound module could not be loaded
    uint64_t output_latency_ns_ = 0;
    std::atomic<uint64_t> mix_delay_ns_ { 0 };
    friend int StreamCallbackOf(Audio&, float*, unsigned long, double dac_delay);
    Voice voices_[kNumVoices];
    float mix_left_[kMaxMixFrames], mix_right_[kMaxMixFrames];
    std::atomic<MixCallback> mix_callback_ { nullptr };
    std::atomic<int64_t> frames_mixed_ { 0 };
    int mix_length_ = 0; // the mixing thread's
    std::atomic<StartObserver> start_observer_ { nullptr };
    std::atomic<MixSource*> mix_source_ { nullptr };
    AsyncLoad ogg_load_, mp3_load_;
};

// Decodes a whole audio file with FFmpeg to 44100 Hz interleaved int16 stereo; false when it cannot.
// Stops early (keeping what was decoded) when *cancel becomes true.
bool DecodeAudioFile(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel);
