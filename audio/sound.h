// Sound: the drum sample bank on top of the mixer. Sample sets of velocity layers per drum and hand
// (built-in or from user folders of .wav files), the choice of layer and hand for every stroke, the hi-hat
// choke, the metronome click and the backing song.
//
// Threads: the sample loader fills the sets while samples_ready is false (no playback then); the audio
// thread plays strokes and clicks (it only reads the sets and volumes, and flips the alternation
// toggles); the main thread sets the volumes and the song. The song loader thread fills the song.
#pragma once

#include "audio/audio.h"
#include "data/sample_data.h"
#include "score/cells.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The sample folder keys, in the order of the settings.
extern const char* const samples_keys[kNumSampleKeys];

class Sound : public Audio {
public:
    // The drums are the stored tracks before the Hi-hat, in their order (the Hi-hat has its own sets).
    using DrumType = Cells::TrackType;
    static constexpr int kNumDrums = Cells::Hihat;
    enum Hand : int { Left = 0, Right = 1, Alternate = 3 };

    struct Sample : Audio::Sound {
        float peak = 0; // loudness relative to the loudest sample of its set
        // A built-in sample not decoded yet: its compressed data, decoded when it first plays (only while
        // decode_on_first_play is set).
        const unsigned char* deferred = nullptr;
    };
    // A set owns its samples; they are never moved while the set exists (held by pointer).
    using SampleSet = std::vector<std::unique_ptr<Sample>>;

    static const float elem_vols[kNumDrums];
    static constexpr float kHandHihatLevel = 30;

    Sound();
    ~Sound();

    // Opens the output stream (false without a device: the program is then silent) and loads the click.
    bool Init(int frames_per_buffer);
    // The click alone, for rendering without an output stream (ludra-convert).
    void LoadClick() { LoadCompressedSample(click_, ludra_click_container); }
    void CleanUp();

    // Loads every key's set on a thread of its own, decoding on `threads` threads (the window keeps to one
    // so that its first frames have the other core; a render waits for all of them).
    void LoadAllSamples(const std::array<std::string, kNumSampleKeys>& folders, int threads = 1);
    // A render on the thread that mixes (ludra-convert) sets this before LoadAllSamples: the built-in samples
    // are then decoded when they first play, so that a render decodes only the ones its song plays. Never
    // set while an output stream mixes on another thread.
    bool decode_on_first_play = false;
    void ReloadSamples(DrumType drum, int hand, const std::string& folder);
    void ReloadHihatSamples(int level, int hand, const std::string& folder);
    void WaitForSamplesToLoad(bool finish);
    // The window holds the decoding back until its first frame is on the screen (the decoding would take a
    // core from it) and lets it go then; waiting for the samples lets it go too.
    void HoldSampleLoading();
    void LetSampleLoadingGo();
    bool SamplesReady() const { return samples_ready.load(std::memory_order_acquire); }
    // Playback and WAV export wait while the drum samples load, or while a backing song loads of which
    // less than 15 seconds are there yet.
    bool AudioDataLoading() const
    {
        return !SamplesReady() || (song_loading_.load(std::memory_order_acquire) && GetDuration(&song_) < 15);
    }

    // Unpacks an embedded container into a sound (max_voices 8); prints a message on failure.
    static bool LoadCompressedSample(Audio::Sound& sound, const unsigned char* container);
    void LoadSamplesFromPath(const std::string& folder, SampleSet& set);
    static void ComputePeaks(SampleSet& set);
    static bool LoadSample(Audio::Sound& sound, const std::string& path);

    // Strokes (the audio thread calls these through playback).
    // gain: the practice mixer's level of the drum (it does not choose the layer).
    void PlaySample(DrumType drum, float volume, int hand, float offset, float gain = 1.0f);
    void PlayHihatSample(float volume, int hand, float openness, float offset, float gain = 1.0f);
    void PlaySample(Audio::Sound* sound, float volume, float offset) { StartSound(sound, volume, offset); }
    void FadeOutOpenHihats();
    void PlayClick(float volume, float offset);
    void FadeOut() { FadeAllSounds(0.1f); }

    void LoadSong(const char* path);
    // Waits until a song load has finished.
    void WaitForSong()
    {
        if (song_thread_.joinable()) song_thread_.join();
    }
    void PlaySong(float volume, float offset);
    void StopSong();
    // The song's name, and whether it is loaded with a positive duration.
    std::string SongName() const;
    bool HasSong() const { return song_.loaded.load(std::memory_order_acquire) && GetDuration(&song_) > 0; }
    float SongDuration() const { return GetDuration(&song_); }
    const Audio::Sound& Song() const { return song_; }
    const Audio::Sound& Click() const { return click_; }
    const SampleSet& DrumSet(DrumType drum, int hand) const { return drum_sets_[2 * drum + hand]; }
    const SampleSet& HihatSet(int level, int hand) const { return hihat_sets_[2 * level + hand]; }

    // Volumes (slider value x 0.001), set by the document and the preferences.
    std::atomic<float> samples_volume { 1 }, song_volume { 1 }, click_volume { 1 };
    std::atomic<bool> samples_ready { true };

    // The layer whose peak lies nearest to the volume (boundaries halfway between neighbouring peaks).
    static const Sample* ChooseLayer(const SampleSet& set, float volume);

private:
    void PlayFromSet(int set_index_a, int set_index_b, bool hihat, float level, float volume, float offset, float gain);
    void LoadKey(int key, const std::string& folder, SampleSet& set);
    SampleSet& SetOfKey(int key);
    static void FreeSet(SampleSet& set);
    void JoinLoader(bool finish);

    SampleSet drum_sets_[2 * kNumDrums];
    SampleSet hihat_sets_[6];
    bool toggles_[kNumDrums] = {};
    Audio::Sound click_;
    Audio::Sound song_;
    std::string song_name_;
    std::atomic<bool> song_name_set_ { false };
    std::thread song_thread_;
    std::atomic<bool> song_loading_ { false }; // the song thread runs
    std::thread loader_;
    std::atomic<bool> stop_loading_ { false };
    // HoldSampleLoading: a load waits, before it decodes, until the hold is let go.
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool hold_ = false;
};

// Globals — the program's single sound object (main thread; the audio thread plays through it).
extern Sound sound;

// The document's audio settings into the sound bank: the three volumes (slider value x 0.001), and the
// song, loaded when its name differs (ignoring case) from the song loaded now.
void ApplyAudioSettings();
// Every sample key's folder as "<default>": the built-in samples wherever they exist.
std::array<std::string, kNumSampleKeys> DefaultSampleFolders();
