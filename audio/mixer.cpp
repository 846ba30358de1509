// The mixer: the PortAudio stream, the voice table and the mix of one buffer. The mix touches only the
// voices, the two mix buffers and the sounds' samples: no allocation, no lock, no system call.
#include "audio/audio.h"
#include "audio/sound_module.h"

#include "platform/modules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// The stream's callback, with the device's delay of the buffer in seconds (negative: not known).
int StreamCallbackOf(Audio& audio, float* output, unsigned long frames, double dac_delay);

namespace {

// A voice at or below this volume counts as finished and is released.
constexpr float kSilent = 0.00001f;

int StreamCallback(void* user, float* output, unsigned long frames, double dac_delay)
{
    return StreamCallbackOf(*static_cast<Audio*>(user), output, frames, dac_delay);
}

// Adds frames stereo frames of a sound at a steady volume into the two mix buffers.
void MixSteady(const int16_t* samples, float volume, float* left, float* right, int frames)
{
    // Uses the same scaling by volume/32768 as the per-frame path in Mix.
    for (int i = 0; i < frames; i++) {
        left[i] += static_cast<float>(samples[2 * i]) * volume / 32768.0f;
        right[i] += static_cast<float>(samples[2 * i + 1]) * volume / 32768.0f;
    }
}

} // namespace

const SoundCalls* SoundModule(std::string* why)
{
    static constexpr ModuleInfo kInfo { "libludra-sound.so", "ludra_sound_calls", "sound",
        "the packages libportaudio2, librtmidi6, libasound2 and libjack-jackd2-0" };
    return ModuleCalls<SoundCalls>(kInfo, why);
}

const StretchCalls* StretchModule(std::string* why)
{
    static constexpr ModuleInfo kInfo { "libludra-stretch.so", "ludra_stretch_calls", "time-stretching",
        "the package librubberband2" };
    return ModuleCalls<StretchCalls>(kInfo, why);
}

// A reported delay between 0 and 1 second is taken as this buffer's delay. Otherwise the latency
// reported when the stream was opened is used. A nonzero Mix result becomes 1.
int StreamCallbackOf(Audio& audio, float* output, unsigned long frames, double dac_delay)
{
    const bool timed = dac_delay > 0 && dac_delay < 1;
    audio.mix_delay_ns_.store(
        timed ? static_cast<uint64_t>(dac_delay * 1e9) : audio.output_latency_ns_, std::memory_order_relaxed);
    return audio.Mix(output, frames) == 0 ? 0 : 1;
}

Audio::Audio() = default;

Audio::~Audio()
{
    CleanUp();
}

// Voices are cleared before the stream opens, so the first callback finds none. The stream is
// published with release after output_latency_ns_ is set, so a reader that acquires it also sees
// the latency.
bool Audio::Init(int frames_per_buffer, bool start_paused)
{
    for (Voice& v : voices_)
        v.sound.store(nullptr, std::memory_order_relaxed);
    const SoundCalls* sound = SoundModule(&sound_why_);
    if (!sound) return false;
    double latency = 0;
    void* stream = sound->open_output(kSampleRate, frames_per_buffer, start_paused, StreamCallback, this, &latency);
    if (!stream) return false;
    output_latency_ns_ = static_cast<uint64_t>(std::max(0.0, latency) * 1e9);
    stream_.store(stream, std::memory_order_release);
    return true;
}

void Audio::CleanUp()
{
    JoinOgg(false);
    JoinMp3(false);
    // The exchange closes the stream only once, even when CleanUp runs again from the destructor.
    if (void* stream = stream_.exchange(nullptr)) SoundModule(nullptr)->close_output(stream);
}

bool Audio::IsStreamActive() const
{
    void* stream = stream_.load(std::memory_order_acquire);
    return stream && SoundModule(nullptr)->is_active(stream);
}

void Audio::Pause()
{
    if (void* stream = stream_.load(std::memory_order_acquire)) SoundModule(nullptr)->pause(stream);
}

void Audio::Resume()
{
    if (void* stream = stream_.load(std::memory_order_acquire)) SoundModule(nullptr)->resume(stream);
}

// Resets the frame count first, so the new callback's times start at 0 with the next buffer.
void Audio::SetMixCallback(MixCallback callback)
{
    frames_mixed_.store(0, std::memory_order_relaxed);
    mix_callback_.store(callback, std::memory_order_release);
}

// Positions count int16 samples, two per frame; a negative position is a delay before the sound
// starts. The result is nonzero when the mix callback returned false.
int Audio::Mix(float* out, unsigned long frames)
{
    int result = 0;
    // Requests longer than the mix buffers are mixed in parts, each a buffer of its own.
    while (frames > static_cast<unsigned long>(kMaxMixFrames)) {
        // Each part calls the mix callback with its own time range and advances frames_mixed_.
        result |= Mix(out, kMaxMixFrames);
        out += 2 * kMaxMixFrames;
        frames -= kMaxMixFrames;
    }
    const int n = static_cast<int>(frames);
    std::fill(mix_left_, mix_left_ + n, 0.0f);
    std::fill(mix_right_, mix_right_ + n, 0.0f);

    const int64_t mixed = frames_mixed_.load(std::memory_order_relaxed);
    mix_length_ = n;
    if (MixCallback callback = mix_callback_.load(std::memory_order_acquire)) {
        // The seconds since SetMixCallback. For example, mixed 44100 and n 512 give t0 1.0 and t1
        // about 1.0116.
        const float t0 = static_cast<float>(static_cast<double>(mixed) / kSampleRate);
        const float t1 = static_cast<float>(static_cast<double>(mixed + n) / kSampleRate);
        if (!callback(t0, t1)) result = 1;
    }
    frames_mixed_.store(mixed + n, std::memory_order_relaxed);

    for (Voice& v : voices_) {
        Sound* sound = v.sound.load(std::memory_order_acquire);
        if (!sound) continue;
        const int start_position = v.position.load(std::memory_order_relaxed);
        const float start_volume = v.volume.load(std::memory_order_relaxed);
        const float step = v.volume_step.load(std::memory_order_relaxed);
        const int end = 2 * sound->num_frames.load(std::memory_order_acquire);
        const int16_t* samples = sound->samples;
        int position = start_position;
        float volume = start_volume;
        int j = 0;
        if (position < 0) { // waiting to start: only the position moves
            // Position -6 waits (1+6)/2 = 3 frames and reaches 0, so mixing begins at frame 3.
            // Position -2000 with n 512 waits the whole buffer and ends at -976.
            const int waiting = std::min(n, (1 - position) / 2);
            position += 2 * waiting;
            j = waiting;
        }
        if (step == 0 && volume > kSilent) {
            // A steady volume (most voices): the frames left in the sound, then past its end only the
            // position moves. The same arithmetic per frame as below, in a loop the compiler vectorises.
            const int sounding = position < end ? std::min(n - j, (end - position + 1) / 2) : 0;
            if (sounding > 0) MixSteady(samples + position, volume, mix_left_ + j, mix_right_ + j, sounding);
            position += 2 * (n - j);
            j = n;
        }
        // The fade stops as soon as the volume is silent, without moving the position.
        for (; j < n; j++) { // a fade, or a volume already silent
            if (position < end) {
                mix_left_[j] += static_cast<float>(samples[position]) * volume / 32768.0f;
                mix_right_[j] += static_cast<float>(samples[position + 1]) * volume / 32768.0f;
            }
            volume += step;
            if (volume <= kSilent) break;
            position += 2;
        }
        // Write back unless the main thread restarted the voice meanwhile (its start wins); a stop or a
        // fade the main thread set during the mix is kept.
        int expected_position = start_position;
        // A failed exchange means StartSound rewrote the voice during the mix, so nothing is
        // written back.
        if (!v.position.compare_exchange_strong(expected_position, position, std::memory_order_relaxed)) continue;
        float expected_volume = start_volume;
        // Only a changed volume is written back. A stop storing 0 during the mix makes this
        // exchange fail and keeps the 0.
        if (volume != start_volume)
            v.volume.compare_exchange_strong(expected_volume, volume, std::memory_order_relaxed);
        // Releases the voice at the end of the sound, after a fade, or after a stop. The exchange
        // on sound leaves alone a voice that now holds another sound.
        if (position >= end || volume <= kSilent || v.volume.load(std::memory_order_relaxed) <= kSilent) {
            Sound* expected = sound;
            v.sound.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
        }
    }

    // The mix source sees the unclamped mix and the index of the buffer's first frame.
    if (MixSource* source = mix_source_.load(std::memory_order_acquire)) source->Add(mixed, mix_left_, mix_right_, n);
    for (int j = 0; j < n; j++) {
        out[2 * j] = std::clamp(mix_left_[j], -1.0f, 1.0f);
        out[2 * j + 1] = std::clamp(mix_right_[j], -1.0f, 1.0f);
    }
    return result;
}

// Picks a voice in this order. If the sound already has max_voices playing, its last such voice is
// cut. Otherwise the first free voice is used. Otherwise the voice with the greatest position, on
// ties the later one, is taken.
void Audio::StartSound(Sound* sound, float volume, float offset_seconds)
{
    if (!sound) return;
    int same = 0, last_same = -1, free_voice = -1, furthest = 0;
    for (int i = 0; i < kNumVoices; i++) {
        const Sound* s = voices_[i].sound.load(std::memory_order_acquire);
        if (!s) {
            if (free_voice < 0) free_voice = i;
            continue;
        }
        if (SameSound(s, sound)) same++, last_same = i;
        if (voices_[i].position.load(std::memory_order_relaxed)
            >= voices_[furthest].position.load(std::memory_order_relaxed))
            furthest = i;
    }
    int i;
    if (same >= sound->max_voices && last_same >= 0)
        i = last_same;
    else if (free_voice >= 0)
        i = free_voice;
    else
        i = furthest;
    Voice& v = voices_[i];
    // A negative offset delays the start: -0.01 s gives 2 × -441 = -882.
    const int position = 2 * static_cast<int>(offset_seconds * kSampleRate);
    v.volume.store(volume, std::memory_order_relaxed);
    v.volume_step.store(0, std::memory_order_relaxed);
    v.position.store(position, std::memory_order_relaxed);
    // sound is stored last with release, so a mixer that acquires it also sees the new volume,
    // step and position.
    v.sound.store(sound, std::memory_order_release);
    if (StartObserver observer = start_observer_.load(std::memory_order_acquire))
        observer(sound, volume, frames_mixed_.load(std::memory_order_relaxed) + std::max(0, -position / 2));
}

void Audio::FadeSound(const Sound* sound, float seconds)
{
    for (Voice& v : voices_) {
        const Sound* s = v.sound.load(std::memory_order_acquire);
        // The step fades the volume linearly to 0 over the given seconds. Volume 0.8 over 0.5 s
        // gives about -3.6e-5 per frame.
        if (s && SameSound(s, sound))
            v.volume_step.store(
                -v.volume.load(std::memory_order_relaxed) / (seconds * kSampleRate), std::memory_order_relaxed);
    }
}

void Audio::FadeAllSounds(float seconds)
{
    for (Voice& v : voices_)
        v.volume_step.store(
            -v.volume.load(std::memory_order_relaxed) / (seconds * kSampleRate), std::memory_order_relaxed);
}

void Audio::StopSound(const Sound* sound)
{
    for (Voice& v : voices_) {
        const Sound* s = v.sound.load(std::memory_order_acquire);
        // Only the volume is zeroed; the mixer releases the voice at the end of its next buffer.
        if (s && SameSound(s, sound)) v.volume.store(0, std::memory_order_relaxed);
    }
}

void Audio::StopAllSounds()
{
    for (Voice& v : voices_)
        v.volume.store(0, std::memory_order_relaxed);
}

int Audio::GetNumPlayingSounds() const
{
    int n = 0;
    for (const Voice& v : voices_)
        n += v.sound.load(std::memory_order_acquire) != nullptr;
    return n;
}

int Audio::GetNumVoices(const Sound* sound) const
{
    int n = 0;
    for (const Voice& v : voices_)
        n += SameSound(v.sound.load(std::memory_order_acquire), sound);
    return n;
}

float Audio::GetPlayingVolume(const Sound* sound) const
{
    for (const Voice& v : voices_) {
        const Sound* s = v.sound.load(std::memory_order_acquire);
        // Reports the first matching voice; 0 when none plays.
        if (s && SameSound(s, sound)) return v.volume.load(std::memory_order_relaxed);
    }
    return 0;
}

float Audio::GetPlayingTime(const Sound* sound) const
{
    for (const Voice& v : voices_) {
        const Sound* s = v.sound.load(std::memory_order_acquire);
        if (s && SameSound(s, sound))
            return static_cast<float>(v.position.load(std::memory_order_relaxed)) / (2.0f * kSampleRate);
    }
    return -1;
}

float Audio::GetDuration(const Sound* sound)
{
    return static_cast<float>(sound->num_frames.load(std::memory_order_acquire)) / kSampleRate;
}

void Audio::SafeFreeSound(Sound& sound)
{
    // While the stream runs, the voices are silenced and the mixer is given up to 2000 waits of 1
    // ms to release them.
    if (IsStreamActive()) {
        StopSound(&sound);
        // The mixer releases silenced voices at the end of its next buffer.
        for (int tries = 0; tries < 2000; tries++) {
            bool playing = false;
            for (const Voice& v : voices_)
                playing |= SameSound(v.sound.load(std::memory_order_acquire), &sound);
            if (!playing) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Clears any voice still holding the sound, whether the stream was stopped or the wait ran
    // out, before its samples are freed.
    for (Voice& v : voices_) {
        Sound* s = v.sound.load(std::memory_order_acquire);
        if (s && SameSound(s, &sound)) v.sound.compare_exchange_strong(s, nullptr);
    }
    FreeSound(sound);
}
