// The backing song at another speed than the song's: its samples fed through Rubber Band's real-time
// stretcher (in the stretch module, sound_module.h) (the pitch kept) and mixed into the mixer's buffers. Where in the
// song each output frame lies is asked of playback (loops and speed changes included), so that the stretched song stays
// with the strokes; a jump of the song's position (a loop's seam) is followed at once.
//
// Threads: Prepare and the destructor on the main thread with playback stopped; SetSpeed and the mixing
// (Add) on the mixing thread. Nothing on the mixing thread allocates.
#pragma once

#include "audio/audio.h"

#include <cstdint>
#include <memory>
#include <vector>

class TimeStretcher;

class SongStretch : public Audio::MixSource {
public:
    // The song's second that the output frame plays (may lie outside the song: silence there).
    using Position = double (*)(int64_t frame);

    SongStretch();
    ~SongStretch() override;
    SongStretch(const SongStretch&) = delete;
    SongStretch& operator=(const SongStretch&) = delete;

    // Main thread: the song to stretch and where its positions come from; makes the stretcher the first
    // time (false when it cannot be made: the stretch module is missing). Starts silent.
    bool Prepare(const Audio::Sound* song, const std::atomic<float>* volume, Position position);
    // Mixing thread: stretching from the next buffer on at percent of the song's speed; 100 (or any speed
    // while the song is not prepared) silences it.
    void SetSpeed(int percent);
    void Add(int64_t first_frame, float* left, float* right, int frames) override;

private:
    void Feed(int64_t output_frame);

    std::unique_ptr<TimeStretcher> stretcher_; // from the stretch module
    const Audio::Sound* song_ = nullptr;
    const std::atomic<float>* volume_ = nullptr;
    Position position_ = nullptr;
    int percent_ = 100;
    double read_at_ = 0; // the next song frame fed
    size_t delay_ = 0; // output frames between a frame fed and its sound
    std::vector<float> in_[2], out_[2]; // a chunk of input, the output waiting to be mixed (a ring)
    size_t out_read_ = 0, out_count_ = 0;
};
