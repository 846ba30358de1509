// The stretched backing song: input chunks taken where playback says the song will be when they sound,
// Rubber Band's output kept in a ring until the mixer takes it.
#include "audio/song_stretch.h"

#include "audio/practice.h"

#include "audio/sound_module.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kChunk = 1024; // the most input fed at once
constexpr size_t kRing = 1 << 15; // output frames kept
constexpr double kRate = Audio::kSampleRate;

} // namespace

SongStretch::SongStretch() = default;
SongStretch::~SongStretch() = default;

bool SongStretch::Prepare(const Audio::Sound* song, const std::atomic<float>* volume, Position position)
{
    song_ = song, volume_ = volume, position_ = position;
    percent_ = 100;
    out_read_ = out_count_ = 0;
    if (!stretcher_) {
        const StretchCalls* stretch = StretchModule(nullptr);
        if (!stretch) return false;
        stretcher_.reset(stretch->make(Audio::kSampleRate));
        stretcher_->SetMaxProcessSize(kChunk);
        for (int c = 0; c < 2; c++) {
            in_[c].assign(kChunk, 0.0f);
            out_[c].assign(kRing, 0.0f);
        }
        // The stretcher sizes its buffers for the ratios it meets: it meets the slowest and the fastest
        // speed here, so that a change while mixing never allocates.
        const float* silence[2] = { in_[0].data(), in_[1].data() };
        for (const double ratio : { 100.0 / kMinSpeedPercent, 2.0, 1.0, 100.0 / kMaxSpeedPercent }) {
            stretcher_->SetTimeRatio(ratio);
            stretcher_->Process(silence, kChunk);
        }
    }
    stretcher_->Reset();
    stretcher_->SetTimeRatio(1.0);
    delay_ = stretcher_->StartDelay();
    return true;
}

void SongStretch::SetSpeed(int percent)
{
    if (percent == percent_ || !stretcher_) return;
    if (percent_ == 100) out_read_ = out_count_ = 0; // what it made before is of another place
    percent_ = percent;
    if (percent != 100) stretcher_->SetTimeRatio(100.0 / percent);
}

void SongStretch::Feed(int64_t output_frame)
{
    // Where the song will be when this input sounds; a jump of more than 10 ms is followed.
    const double want = position_ ? position_(output_frame + static_cast<int64_t>(delay_)) * kRate : read_at_;
    if (std::abs(want - read_at_) > 0.01 * kRate) read_at_ = want;
    const size_t n = std::clamp<size_t>(stretcher_->SamplesRequired(), 64, kChunk);
    const int frames = song_->num_frames.load(std::memory_order_acquire);
    const int16_t* samples = song_->samples;
    const int64_t first = static_cast<int64_t>(std::floor(read_at_));
    for (size_t i = 0; i < n; i++) {
        const int64_t f = first + static_cast<int64_t>(i);
        const bool inside = samples && f >= 0 && f < frames;
        in_[0][i] = inside ? samples[2 * f] / 32768.0f : 0.0f;
        in_[1][i] = inside ? samples[2 * f + 1] / 32768.0f : 0.0f;
    }
    read_at_ += static_cast<double>(n);
    const float* input[2] = { in_[0].data(), in_[1].data() };
    stretcher_->Process(input, n);
    // Into the ring, behind what waits there.
    for (int available = stretcher_->Available(); available > 0 && out_count_ < kRing;) {
        const size_t at = (out_read_ + out_count_) % kRing;
        const size_t take = std::min({ static_cast<size_t>(available), kRing - out_count_, kRing - at });
        float* output[2] = { out_[0].data() + at, out_[1].data() + at };
        const size_t got = stretcher_->Retrieve(output, take);
        if (got == 0) break;
        out_count_ += got;
        available -= static_cast<int>(got);
    }
}

void SongStretch::Add(int64_t first_frame, float* left, float* right, int frames)
{
    if (percent_ == 100 || !stretcher_ || !song_) return;
    const size_t n = static_cast<size_t>(frames);
    for (int tries = 0; out_count_ < n && tries < 64; tries++)
        Feed(first_frame + static_cast<int64_t>(out_count_));
    const float gain = volume_ ? volume_->load(std::memory_order_relaxed) : 1.0f;
    for (size_t i = 0; i < n && out_count_ > 0; i++) {
        left[i] += out_[0][out_read_] * gain;
        right[i] += out_[1][out_read_] * gain;
        out_read_ = (out_read_ + 1) % kRing;
        out_count_--;
    }
}
