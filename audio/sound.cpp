// The drum sample bank: built-in and user sample sets, layer and hand choice, hi-hat choke, click and
// backing song. Loading runs on the sample-loader thread; strokes are played from the audio thread.
#include "audio/sound.h"

#include "platform/messages.h"
#include "score/fastlz.h"
#include "score/score.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <functional>

// The one sound bank of the program; its destructor runs CleanUp at exit, so the loader and song
// threads are joined before the sets are freed.
Sound sound;

// Keys 0 to 19 are the first ten drums with two hands each, 20 to 25 the hi-hat's closed,
// half-open and open pairs, and 26 onward the remaining drums; SetOfKey maps a key back to its set
// in the same order.
const char* const samples_keys[kNumSampleKeys]
    = { "KickA", "KickB", "Kick2A", "Kick2B", "SnareL", "SnareR", "RimshotL", "RimshotR", "CrossStickA", "CrossStickB",
          "VeryHighTomL", "VeryHighTomR", "HighTomL", "HighTomR", "MidTomL", "MidTomR", "FloorTomL", "FloorTomR",
          "FloorTom2L", "FloorTom2R", "HihatClosedL", "HihatClosedR", "HihatHalfOpenL", "HihatHalfOpenR", "HihatOpenL",
          "HihatOpenR", "HihatPedalA", "HihatPedalB", "HihatSplashA", "HihatSplashB", "CrashL", "CrashR", "Crash2L",
          "Crash2R", "Crash3L", "Crash3R", "SplashL", "SplashR", "Splash2L", "Splash2R", "RideL", "RideR", "RideBellL",
          "RideBellR", "ChinaL", "ChinaR", "CowbellL", "CowbellR", "TambourineL", "TambourineR" };

// Each drum's level, in DrumType order, is passed to PlayFromSet and scaled by samples_volume x
// 0.01; at volume 1, peak 1 and samples_volume 1, the kick's 80 becomes a gain of 0.8.
const float Sound::elem_vols[kNumDrums]
    = { 80, 80, 75, 75, 77, 57, 57, 57, 60, 60, 29, 34, 25, 25, 25, 28, 28, 15, 18, 31, 40, 21 };

namespace {

// memcpy reads four bytes at any alignment, in the machine's byte order.
int32_t ReadI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The match ignores case, so "<Default>" and "<DEFAULTS>" both name the built-in samples.
bool IsDefaultName(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "<default>" || lower == "<defaults>";
}

// Only the characters of s are lowered, so the suffix must be given in lower case; "Kick.WAV"
// matches ".wav".
bool EndsWithIgnoringCase(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

} // namespace

Sound::Sound() = default;

Sound::~Sound()
{
    CleanUp();
}

// The click is loaded even when no stream opens, so it is there for rendering.
bool Sound::Init(int frames_per_buffer)
{
    const bool stream = Audio::Init(frames_per_buffer, true);
    LoadClick();
    return stream;
}

// The mixer is closed first so nothing plays while sets are freed; the sample loader is stopped
// early, not finished, and the song thread is joined before the song is freed.
void Sound::CleanUp()
{
    Audio::CleanUp();
    JoinLoader(false);
    if (song_thread_.joinable()) song_thread_.join();
    FreeSound(click_);
    for (SampleSet& set : drum_sets_)
        FreeSet(set);
    for (SampleSet& set : hihat_sets_)
        FreeSet(set);
    FreeSound(song_);
    song_name_.clear();
    song_name_set_.store(false);
}

// A container starts with two 32-bit sizes, stored and unpacked, followed by the stored bytes: a
// nonzero unpacked size means FastLZ-packed WAV data, zero means Ogg data.
bool Sound::LoadCompressedSample(Audio::Sound& s, const unsigned char* container)
{
    const int32_t stored = ReadI32(container), unpacked = ReadI32(container + 4);
    const unsigned char* bytes = container + 8;
    if (unpacked != 0) {
        // A negative unpacked size gives an empty buffer, and the unpacked > 0 test then fails the
        // load; the decompressed size must match exactly.
        std::vector<uint8_t> wav(static_cast<size_t>(std::max(unpacked, 0)));
        const bool ok = stored > 0 && unpacked > 0
            && FastlzDecompress(bytes, static_cast<size_t>(stored), wav.data(), wav.size()) == wav.size()
            && LoadWavFromMemory(s, wav.data(), wav.size(), 8);
        if (!ok) std::printf("%s\n", msg::kEmbeddedWavFailed);
        return ok;
    }
    const bool ok = stored > 0 && LoadOggFromMemory(s, bytes, static_cast<size_t>(stored), 8);
    if (!ok) std::printf("%s\n", msg::kEmbeddedOggFailed);
    return ok;
}

// A failed file still keeps its slot in the set; it stays unloaded, and ComputePeaks gives it a
// zero peak.
bool Sound::LoadSample(Audio::Sound& s, const std::string& path)
{
    if (LoadWav(s, path.c_str(), 8)) return true;
    std::printf(msg::kSampleLoadFailed, path.c_str());
    return false;
}

void Sound::FreeSet(SampleSet& set)
{
    for (auto& sample : set)
        FreeSound(*sample);
    set.clear();
}

// Example: key 26 (HihatPedalA) gives drum_sets_[20], key 22 gives hihat_sets_[2].
Sound::SampleSet& Sound::SetOfKey(int key)
{
    if (key < 20) return drum_sets_[key];
    if (key < 26) return hihat_sets_[key - 20];
    return drum_sets_[key - 6];
}

// An unreadable folder or one without .wav files leaves the set empty; a bare ".wav" name is
// skipped by the length test.
void Sound::LoadSamplesFromPath(const std::string& folder, SampleSet& set)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && EndsWithIgnoringCase(name, ".wav")) names.push_back(name);
        }
        closedir(dir);
    }
    // The sort keeps layer order the same from run to run before ComputePeaks reorders by
    // loudness.
    std::sort(names.begin(), names.end());
    set.clear();
    // All slots exist before any decoding, so a stop part-way leaves later samples present but
    // unloaded.
    for (size_t i = 0; i < names.size(); i++)
        set.push_back(std::make_unique<Sample>());
    for (size_t i = 0; i < names.size(); i++) {
        if (stop_loading_.load(std::memory_order_relaxed)) break;
        LoadSample(*set[i], folder + "/" + names[i]);
    }
}

void Sound::ComputePeaks(SampleSet& set)
{
    if (set.empty()) return;
    for (auto& sample : set) {
        // Both channels are counted: twice the frame count of values.
        const int n = 2 * sample->num_frames.load(std::memory_order_acquire);
        std::vector<int> mags(static_cast<size_t>(sample->samples ? n : 0));
        for (size_t i = 0; i < mags.size(); i++)
            mags[i] = std::abs(static_cast<int>(sample->samples[i]));
        // The peak is the mean of the ten largest magnitudes scaled by 1/32768, with missing
        // values counting as zero; ten magnitudes of 16384 give 0.5.
        const size_t k = std::min<size_t>(10, mags.size());
        std::partial_sort(mags.begin(), mags.begin() + static_cast<ptrdiff_t>(k), mags.end(), std::greater<int>());
        float sum = 0;
        for (size_t i = 0; i < 10; i++)
            sum += i < k ? static_cast<float>(mags[i]) / 32768.0f : 0.0f;
        sample->peak = sum / 10;
    }
    // ChooseLayer needs the set ordered from quietest to loudest; the stable sort keeps name order
    // among equal peaks.
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a->peak < b->peak; });
    const float loudest = set.back()->peak;
    // A set of silence keeps its zero peaks; it then never sounds (its gain would divide by zero).
    if (loudest > 0)
        for (auto& sample : set)
            sample->peak /= loudest;
}

// An empty folder leaves the set empty, so the other hand's set plays instead.
void Sound::LoadKey(int key, const std::string& folder, SampleSet& set)
{
    if (folder.empty()) return;
    if (IsDefaultName(folder)) {
        // Built-in layers take their peaks from the table instead of measuring them, and a key
        // without built-in data gets no samples.
        if (!default_wavs[key][0]) return;
        for (int layer = 0; layer < 3; layer++) {
            auto sample = std::make_unique<Sample>();
            if (decode_on_first_play)
                sample->deferred = default_wavs[key][layer];
            else
                LoadCompressedSample(*sample, default_wavs[key][layer]);
            sample->peak = default_wav_peaks[key][layer];
            set.push_back(std::move(sample));
        }
        return;
    }
    LoadSamplesFromPath(folder, set);
    // A stopped load leaves zero peaks, so its samples never sound.
    if (!stop_loading_.load(std::memory_order_relaxed)) ComputePeaks(set);
}

void Sound::HoldSampleLoading()
{
    std::lock_guard<std::mutex> lock(hold_mutex_);
    hold_ = true;
}

void Sound::LetSampleLoadingGo()
{
    {
        std::lock_guard<std::mutex> lock(hold_mutex_);
        hold_ = false;
    }
    // Waiters are woken after the lock is released.
    hold_changed_.notify_all();
}

// The hold is let go first; otherwise the join would wait on a loader blocked before decoding.
// With finish false, stop_loading_ cuts the key loop and folder loading short, and it is cleared
// after the join so the next load runs.
void Sound::JoinLoader(bool finish)
{
    if (!loader_.joinable()) return;
    LetSampleLoadingGo();
    if (!finish) stop_loading_.store(true);
    loader_.join();
    stop_loading_.store(false);
}

void Sound::WaitForSamplesToLoad(bool finish)
{
    JoinLoader(finish);
}

// The previous load is finished, not stopped. samples_ready stays false until this thread and its
// helpers are done, which keeps playback off the sets being freed and filled.
void Sound::LoadAllSamples(const std::array<std::string, kNumSampleKeys>& folders, int threads)
{
    JoinLoader(true);
    samples_ready.store(false, std::memory_order_release);
    loader_ = std::thread([this, folders, threads] {
        {
            std::unique_lock<std::mutex> lock(hold_mutex_);
            hold_changed_.wait(lock, [this] { return !hold_; });
        }
        for (SampleSet& set : drum_sets_)
            FreeSet(set);
        for (SampleSet& set : hihat_sets_)
            FreeSet(set);
        // Each key fills a set of its own: threads take the next key until none is left.
        std::atomic<int> next_key { 0 };
        // next_key++ is atomic, so each key is loaded by exactly one thread; with threads at 1 or
        // less, only this thread loads.
        const auto load = [&] {
            for (int key = next_key++; key < kNumSampleKeys && !stop_loading_.load(std::memory_order_relaxed);
                 key = next_key++)
                LoadKey(key, folders[static_cast<size_t>(key)], SetOfKey(key));
        };
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; i++)
            helpers.emplace_back(load);
        load();
        for (std::thread& helper : helpers)
            helper.join();
        samples_ready.store(true, std::memory_order_release);
    });
}

void Sound::ReloadSamples(DrumType drum, int hand, const std::string& folder)
{
    // The set index skips the six hi-hat keys from 20 on: drum 10, hand 1 gives set 21 and key 27
    // (HihatPedalB), which SetOfKey turns back into drum_sets_[21].
    const int set = 2 * drum + hand;
    const int key = set < 20 ? set : set + 6;
    JoinLoader(true);
    samples_ready.store(false, std::memory_order_release);
    loader_ = std::thread([this, key, folder] {
        SampleSet& target = SetOfKey(key);
        FreeSet(target);
        LoadKey(key, folder, target);
        samples_ready.store(true, std::memory_order_release);
    });
}

void Sound::ReloadHihatSamples(int level, int hand, const std::string& folder)
{
    // Levels 0, 1 and 2 are closed, half-open and open; level 1, hand 0 gives key 22.
    const int key = 20 + 2 * level + hand;
    JoinLoader(true);
    samples_ready.store(false, std::memory_order_release);
    loader_ = std::thread([this, key, folder] {
        SampleSet& target = SetOfKey(key);
        FreeSet(target);
        LoadKey(key, folder, target);
        samples_ready.store(true, std::memory_order_release);
    });
}

// [SECTION] Strokes

const Sound::Sample* Sound::ChooseLayer(const SampleSet& set, float volume)
{
    // The set must not be empty. With peaks 0.2, 0.6 and 1.0 the bounds are 0.4 and 0.8: volume
    // 0.3 picks 0.2, 0.5 picks 0.6, and 0.9 picks 1.0. The n == 1 test keeps set[1] from being
    // read.
    const size_t n = set.size();
    if (n == 1 || volume <= (set[0]->peak + set[1]->peak) / 2) return set[0].get();
    if (volume >= (set[n - 2]->peak + set[n - 1]->peak) / 2) return set[n - 1].get();
    for (size_t i = 1; i + 1 < n; i++)
        if ((set[i - 1]->peak + set[i]->peak) / 2 <= volume && volume <= (set[i]->peak + set[i + 1]->peak) / 2)
            return set[i].get();
    return set[n - 1].get();
}

void Sound::PlayFromSet(
    int set_index, int other_index, bool hihat, float level, float volume, float offset, float mix_gain)
{
    const SampleSet* set = hihat ? &hihat_sets_[set_index] : &drum_sets_[set_index];
    // An empty set borrows the other hand's set, and the stroke is dropped if both are empty.
    if (set->empty()) set = hihat ? &hihat_sets_[other_index] : &drum_sets_[other_index];
    if (set->empty()) return;
    const Sample* layer = ChooseLayer(*set, volume);
    // The negated test also drops a NaN peak along with zero.
    if (!(layer->peak > 0)) return;
    if (layer->deferred) { // decoded now, on the thread that mixes (decode_on_first_play)
        Sample& sample = const_cast<Sample&>(*layer);
        LoadCompressedSample(sample, sample.deferred);
        sample.deferred = nullptr;
    }
    // Dividing by the layer's peak makes a quieter layer play louder, so loudness follows volume.
    // With level 80, samples_volume 1, volume 0.5, peak 0.6 and mix_gain 1, this gives 80 x 0.01 x
    // 0.5 / 0.6 ≈ 0.667.
    const float gain = level * samples_volume.load(std::memory_order_relaxed) * 0.01f * volume / layer->peak * mix_gain;
    if (gain < 0.0001f || !layer->loaded.load(std::memory_order_acquire)) return;
    StartSound(const_cast<Sample*>(layer), gain, offset);
}

void Sound::PlaySample(DrumType drum, float volume, int hand, float offset, float gain)
{
    // The choke runs before the pedal stroke starts.
    if (drum < 0 || drum >= kNumDrums) return;
    if (drum == Cells::HihatPedal) FadeOutOpenHihats();
    // The first Alternate stroke on a drum plays the right hand, and later ones flip between
    // hands.
    if (hand == Alternate) {
        toggles_[drum] = !toggles_[drum];
        hand = toggles_[drum] ? 1 : 0;
    }
    // Any nonzero hand, such as 2, counts as the right hand.
    hand = hand ? 1 : 0;
    PlayFromSet(2 * drum + hand, 2 * drum + (1 - hand), false, elem_vols[drum], volume, offset, gain);
}

void Sound::PlayHihatSample(float volume, int hand, float openness, float offset, float gain)
{
    if (openness < 0.2f) FadeOutOpenHihats();
    // Openness 0.3 gives level 0, 0.5 gives level 1, and 0.7 or 1.0 give level 2.
    const int level = std::clamp(static_cast<int>(openness * 3), 0, 2);
    hand = hand ? 1 : 0;
    PlayFromSet(2 * level + hand, 2 * level + (1 - hand), true, kHandHihatLevel, volume, offset, gain);
}

void Sound::FadeOutOpenHihats()
{
    // Sets 2 to 5 are the half-open and open hi-hat; both splash sets are choked too.
    for (const SampleSet* set : { &hihat_sets_[2], &hihat_sets_[3], &hihat_sets_[4], &hihat_sets_[5],
             &drum_sets_[2 * Cells::HihatSplash], &drum_sets_[2 * Cells::HihatSplash + 1] })
        for (const auto& sample : *set)
            FadeSound(sample.get(), 0.08f);
}

void Sound::PlayClick(float volume, float offset)
{
    if (click_.loaded.load(std::memory_order_acquire))
        StartSound(&click_, volume * click_volume.load(std::memory_order_relaxed), offset);
}

// [SECTION] Backing song

std::string Sound::SongName() const
{
    // A failed load clears the flag, so the song then reads as unnamed.
    return song_name_set_.load(std::memory_order_acquire) ? song_name_ : std::string();
}

void Sound::LoadSong(const char* path)
{
    // A previous load still running is waited for before its song is freed.
    if (song_thread_.joinable()) song_thread_.join();
    // The earlier thread is joined first, so the song is freed only after it is no longer written.
    SafeFreeSound(song_);
    song_name_.clear();
    song_name_set_.store(false, std::memory_order_release);
    if (!path || !path[0]) return;
    song_name_ = path;
    song_name_set_.store(true, std::memory_order_release);
    // The flag is set before the thread starts, so AudioDataLoading sees the load at once.
    song_loading_.store(true, std::memory_order_release);
    song_thread_ = std::thread([this] {
        const std::string name = song_name_;
        const size_t dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool ok = false;
        // Songs are the user's files: Ogg goes through FFmpeg too, which copes with damaged streams that
        // make stb_vorbis write outside its memory. stb_vorbis decodes only the embedded samples.
        for (const char* e : { ".mp3", ".mp4", ".m4a", ".aac", ".aiff", ".ogg" })
            if (ext.rfind(e, 0) == 0) ok = LoadMp3(song_, name.c_str(), 1);
        if (!ok) {
            std::printf(msg::kSongLoadFailed, name.c_str());
            song_name_set_.store(false, std::memory_order_release);
        }
        song_loading_.store(false, std::memory_order_release);
    });
}

void Sound::PlaySong(float volume, float offset)
{
    if (!HasSong()) return;
    // A song that is playing (time 0 or more) is stopped first, so replaying restarts it.
    if (GetPlayingTime(&song_) >= 0) StopSound(&song_);
    StartSound(&song_, volume * song_volume.load(std::memory_order_relaxed), offset);
}

void Sound::StopSong()
{
    if (GetPlayingTime(&song_) >= 0 || GetNumPlayingSounds() > 0) StopSound(&song_);
}

void ApplyAudioSettings()
{
    // Slider values are scaled by 0.001: 1000 gives 1.0.
    sound.samples_volume.store(static_cast<float>(doc_settings.samples_volume) * 0.001f);
    sound.song_volume.store(static_cast<float>(doc_settings.song_volume) * 0.001f);
    sound.click_volume.store(static_cast<float>(doc_settings.click_volume) * 0.001f);
    // Waiting first lets SongName show the finished load; a failed song reads as empty and is
    // loaded again on the next call.
    sound.WaitForSong();
    if (strcasecmp(doc_settings.song_file_name, sound.SongName().c_str()) != 0)
        sound.LoadSong(doc_settings.song_file_name);
}

std::array<std::string, kNumSampleKeys> DefaultSampleFolders()
{
    std::array<std::string, kNumSampleKeys> folders;
    folders.fill("<default>");
    return folders;
}
