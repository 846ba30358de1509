// Loading sounds: whole files, the WAV reader, the resampler, Ogg Vorbis through stb_vorbis (whole or in
// pieces on a thread) and the formats FFmpeg decodes. Every reader checks each length against the bytes it
// holds: a damaged file is refused, never read past its end.
#include "audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Reads a little-endian 16-bit value from two bytes; the shift promotes to int before the cast, so
// p[1] = 0xff, p[0] = 0x01 gives 0xff01.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads a little-endian 32-bit value, widening each byte to uint32_t first so the shift by 24
// cannot overflow a signed int.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

// For a 22050 Hz stream one piece of 4096 source frames becomes up to 8192 output frames.
constexpr int kPiece = 4096; // frames decoded per step on a loader thread

} // namespace

// Clears the sound to an empty, unloaded state before a load; the buffer pointer is dropped here,
// not deleted.
void Audio::ResetSound(Sound& sound, int max_voices)
{
    sound.samples = nullptr;
    sound.num_frames.store(0, std::memory_order_release);
    sound.loaded.store(false, std::memory_order_release);
    sound.max_voices = max_voices;
}

// Does nothing for a sound that never finished loading; otherwise the frame count and loaded flag
// are cleared before the buffer is deleted.
void Audio::FreeSound(Sound& sound)
{
    if (!sound.loaded.load(std::memory_order_acquire)) return;
    sound.loaded.store(false, std::memory_order_release);
    sound.num_frames.store(0, std::memory_order_release);
    delete[] sound.samples;
    sound.samples = nullptr;
}

// Takes the size from seeking to the end, then reads it all in one call; any failure leaves data
// empty and returns false. An empty file succeeds with empty data, which callers must refuse
// themselves.
bool Audio::LoadDataFromFile(const char* path, std::vector<uint8_t>& data)
{
    data.clear();
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        data.resize(static_cast<size_t>(size));
        ok = std::fread(data.data(), 1, data.size(), f) == data.size();
    }
    std::fclose(f);
    if (!ok) data.clear();
    return ok;
}

bool Audio::LoadWav(Sound& sound, const char* path, int max_voices)
{
    ResetSound(sound, max_voices);
    std::vector<uint8_t> data;
    return LoadDataFromFile(path, data) && LoadWavFromMemory(sound, data.data(), data.size(), max_voices);
}

// Accepts only PCM (format tag 1) in 8, 16 or 24 bits, and more than two channels only at 24 bits.
// The sound is reset first, so every false return leaves it unloaded.
bool Audio::LoadWavFromMemory(Sound& sound, const uint8_t* bytes, size_t length, int max_voices)
{
    ResetSound(sound, max_voices);
    if (!bytes || length < 44 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0
        || U16(bytes + 20) != 1)
        return false;
    const int channels = U16(bytes + 22);
    const int rate = static_cast<int>(U32(bytes + 24));
    const int bits = U16(bytes + 34);
    const uint32_t fmt_size = U32(bytes + 16);
    if (bits != 8 && bits != 16 && bits != 24) return false;
    // Rates outside 1 kHz .. 1 MHz are no audio anyone records; refusing them also bounds the resampled size.
    if (channels == 0 || (channels > 2 && bits != 24) || rate < 1000 || rate > 1000000) return false;

    // Walk the chunks after "fmt " to "data".
    size_t at = 20 + static_cast<size_t>(fmt_size);
    // fmt_size counts from offset 20, so a canonical header with fmt_size 16 starts the walk at
    // 36, where "data" sits.
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    // at is checked against length before subtracting, so an fmt_size larger than the file ends
    // the loop instead of wrapping around.
    while (at <= length && length - at >= 8) {
        const uint32_t size = U32(bytes + at + 4);
        if (std::memcmp(bytes + at, "data", 4) == 0) {
            data = bytes + at + 8;
            data_size = std::min<size_t>(size, length - at - 8); // a cut-off file keeps what it holds
            break;
        }
        // A chunk claiming more bytes than remain is refused rather than skipped past the end.
        if (size > length - at - 8) return false;
        at += 8 + static_cast<size_t>(size);
    }
    if (!data) return false;

    const int bytes_per_sample = bits / 8;
    // With more than two channels only two are kept per frame: 6 channels of 24-bit in 1800 bytes
    // are 600 samples, 100 frames, 200 kept samples.
    size_t count = data_size / static_cast<size_t>(bytes_per_sample);
    if (channels > 2) count = count / static_cast<size_t>(channels) * 2;
    // Caps the decoded samples at 2^30 before allocating, so a huge data size cannot force a huge
    // buffer.
    if (count > static_cast<size_t>(1) << 30) return false;
    std::vector<int16_t> pcm(count);
    // 8-bit samples are unsigned around 128; scaling by 256 maps 0 to -32768 and 255 to 32512.
    if (bits == 8) {
        for (size_t i = 0; i < count; i++)
            pcm[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
    } else if (bits == 16) {
        for (size_t i = 0; i < count; i++)
            pcm[i] = static_cast<int16_t>(U16(data + 2 * i));
    } else {
        // Each kept sample is read from its frame's stride over all channels, keeping channels 0
        // and 1 of each frame.
        const size_t kept = std::min(channels, 2), stride = static_cast<size_t>(channels);
        for (size_t i = 0; i < count; i++) {
            const size_t frame = i / kept, channel = i % kept;
            const uint8_t* p = data + 3 * (frame * stride + channel);
            // The three bytes go into the top of a 32-bit word and the arithmetic shift
            // sign-extends them: bytes 00 00 80 give -8388608, which /256 makes -32768.
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                  | static_cast<uint32_t>(p[2]) << 24)
                >> 8;
            pcm[i] = static_cast<int16_t>(std::clamp(v / 256, -32768, 32767));
        }
    }

    const int kept_channels = std::min(channels, 2);
    const int frames = static_cast<int>(count / static_cast<size_t>(kept_channels));
    int16_t* samples;
    int out_frames;
    // Stereo at 44100 Hz is copied as it is; everything else is resampled and turned into stereo.
    if (kept_channels == 2 && rate == kSampleRate) {
        samples = new int16_t[2 * static_cast<size_t>(frames) + 2];
        std::copy(pcm.begin(), pcm.begin() + 2 * static_cast<ptrdiff_t>(frames), samples);
        out_frames = frames;
    } else {
        // The output length is bounded at 2^27 frames before allocating; the rate check above
        // already keeps the ratio within 44.1 and 0.0441.
        const double n = std::ceil(static_cast<double>(frames) * kSampleRate / rate);
        if (n > (1 << 27)) return false;
        samples = new int16_t[2 * static_cast<size_t>(n) + 2];
        out_frames = ConvertTo44100HzStereo(pcm.data(), frames, kept_channels, rate, samples);
    }
    sound.samples = samples;
    sound.num_frames.store(out_frames, std::memory_order_release);
    sound.loaded.store(true, std::memory_order_release);
    return true;
}

// Fills destination with 44100 Hz stereo and returns its frame count; destination must hold the
// ceiling of frames * 44100 / rate frames. Left comes from channel 0 and right from the last
// channel, so mono is duplicated.
int Audio::ConvertTo44100HzStereo(const int16_t* source, int frames, int channels, int rate, int16_t* destination)
{
    if (frames <= 0) return 0;
    if (rate == kSampleRate) {
        for (int i = 0; i < frames; i++) {
            destination[2 * i] = source[channels * i];
            destination[2 * i + 1] = source[channels * i + channels - 1];
        }
        return frames;
    }
    const double ratio = static_cast<double>(rate) / kSampleRate;
    // For 22050 Hz the ratio is 0.5 and n is twice frames.
    const int n = static_cast<int>(std::ceil(frames / ratio));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < n; i++) {
        const double d = i * ratio;
        // Sums sinc-weighted source frames within four frames of position d; for output i = 3 at
        // ratio 0.5, d = 1.5 and frames 0..6 contribute.
        const int first = std::max(0, static_cast<int>(d - 4 + 0.5));
        const int last = std::min(static_cast<int>(d + 4 + 0.5), frames - 1);
        // Dividing by the summed weights keeps the level where the window is cut off at the start
        // and end of the source.
        double sum[2] = { 0, 0 }, weights = 0;
        for (int k = first; k <= last; k++) {
            const double x = k - d;
            const double w = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
            weights += w;
            for (int c = 0; c < channels; c++)
                sum[c] += w * source[channels * k + c];
        }
        for (int c = 0; c < 2; c++) {
            double v = sum[channels == 1 ? 0 : c];
            if (weights != 0) v /= weights;
            // Rounds half up before clamping to the int16 range.
            const double r = std::trunc(v + 0.5);
            destination[2 * i + c] = static_cast<int16_t>(r <= -32768 ? -32768 : r > 32767 ? 32767 : r);
        }
    }
    return n;
}

// [SECTION] Ogg Vorbis

namespace {

// Decodes the whole stream as interleaved stereo (stb_vorbis mixes other channel counts down or up),
// resampled to 44100 Hz; false unless it delivers the stream's full length.
bool DecodeOgg(const uint8_t* bytes, size_t length, Audio::Sound& sound, const std::atomic<bool>* cancel, bool pieces)
{
    // Lengths above INT_MAX are refused because stb_vorbis takes the length as int.
    if (!bytes || length == 0 || length > 0x7fffffff) return false;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes, static_cast<int>(length), &error, nullptr);
    if (!v) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned total = stb_vorbis_stream_length_in_samples(v);
    const int rate = static_cast<int>(info.sample_rate);
    // A stream of unknown length, over 2^27 frames, or with an implausible rate is refused before
    // anything is allocated.
    if (total == 0 || total > (1u << 27) || rate <= 0 || rate > 1000000) {
        stb_vorbis_close(v);
        return false;
    }
    const bool direct = rate == Audio::kSampleRate;
    const size_t pieces_count = (total + kPiece - 1) / kPiece;
    const size_t piece_out = static_cast<size_t>(std::ceil(static_cast<double>(kPiece) * Audio::kSampleRate / rate));
    // Resampling in pieces gets one output piece's worth of room per source piece, plus one frame.
    const size_t capacity = direct ? total : pieces_count * piece_out + 1;
    int16_t* samples = new int16_t[2 * capacity];
    // The buffer is attached before decoding so that, in pieces, playback can use the frames
    // counted so far through num_frames.
    sound.samples = samples;
    std::vector<int16_t> piece(2 * static_cast<size_t>(kPiece));
    size_t decoded = 0, written = 0;
    bool stopped = false;
    if (direct && !pieces) {
        decoded
            = static_cast<size_t>(stb_vorbis_get_samples_short_interleaved(v, 2, samples, static_cast<int>(2 * total)));
        written = decoded;
    } else if (!pieces) {
        std::vector<int16_t> all(2 * static_cast<size_t>(total));
        decoded = static_cast<size_t>(
            stb_vorbis_get_samples_short_interleaved(v, 2, all.data(), static_cast<int>(all.size())));
        const size_t n = static_cast<size_t>(std::ceil(static_cast<double>(decoded) * Audio::kSampleRate / rate));
        // The whole-stream path grows the buffer when the decoded length rounds up past the
        // capacity.
        if (n > capacity) {
            delete[] samples;
            samples = new int16_t[2 * n + 2];
            sound.samples = samples;
        }
        written = static_cast<size_t>(
            Audio::ConvertTo44100HzStereo(all.data(), static_cast<int>(decoded), 2, rate, samples));
    } else {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            int16_t* target = direct ? samples + 2 * written : piece.data();
            // Direct pieces never write past the capacity of total frames.
            const size_t room = direct ? std::min<size_t>(kPiece, capacity - written) : kPiece;
            if (room == 0) break;
            const int got = stb_vorbis_get_samples_short_interleaved(v, 2, target, static_cast<int>(2 * room));
            if (got <= 0) break;
            decoded += static_cast<size_t>(got);
            if (direct)
                written += static_cast<size_t>(got);
            else
                written += static_cast<size_t>(
                    Audio::ConvertTo44100HzStereo(piece.data(), got, 2, rate, samples + 2 * written));
            // Each piece is published with a release store once its frames are written.
            sound.num_frames.store(static_cast<int>(written), std::memory_order_release);
        }
    }
    stb_vorbis_close(v);
    // A stream that decodes short of its stated length is refused; a cancelled load keeps what it
    // decoded and counts as loaded.
    if (!stopped && decoded != total) {
        sound.num_frames.store(0, std::memory_order_release);
        sound.samples = nullptr;
        delete[] samples;
        return false;
    }
    sound.num_frames.store(static_cast<int>(written), std::memory_order_release);
    sound.loaded.store(true, std::memory_order_release);
    return true;
}

} // namespace

bool Audio::LoadOgg(Sound& sound, const char* path, int max_voices)
{
    ResetSound(sound, max_voices);
    std::vector<uint8_t> data;
    return LoadDataFromFile(path, data) && LoadOggFromMemory(sound, data.data(), data.size(), max_voices);
}

bool Audio::LoadOggFromMemory(Sound& sound, const uint8_t* bytes, size_t length, int max_voices)
{
    ResetSound(sound, max_voices);
    return DecodeOgg(bytes, length, sound, nullptr, false);
}

bool Audio::LoadOggAsync(Sound& sound, const char* path, int max_voices)
{
    std::vector<uint8_t> data;
    ResetSound(sound, max_voices);
    if (!LoadDataFromFile(path, data) || data.empty()) return false;
    // The loader thread owns this copy and deletes it when done.
    uint8_t* copy = new uint8_t[data.size()];
    std::copy(data.begin(), data.end(), copy);
    return LoadOggFromMemoryAsync(sound, copy, data.size(), true, max_voices);
}

// Returns true as soon as the thread starts; a failed decode shows only as the sound staying
// unloaded. Waiting for the previous load first keeps two threads off the shared load state.
bool Audio::LoadOggFromMemoryAsync(
    Sound& sound, const uint8_t* bytes, size_t length, bool thread_frees_data, int max_voices)
{
    JoinOgg(true);
    ResetSound(sound, max_voices);
    AsyncLoad& a = ogg_load_;
    a.cancel.store(false);
    a.target = &sound;
    a.bytes = bytes;
    a.length = length;
    a.thread_frees_data = thread_frees_data;
    a.thread = std::thread([&a] {
        DecodeOgg(a.bytes, a.length, *a.target, &a.cancel, true);
        if (a.thread_frees_data) delete[] a.bytes;
        a.bytes = nullptr;
    });
    return true;
}

// With finish false the loader is cancelled and stops at its next piece, keeping a partial sound;
// with true it runs to the end.
void Audio::JoinOgg(bool finish)
{
    if (!ogg_load_.thread.joinable()) return;
    if (!finish) ogg_load_.cancel.store(true);
    ogg_load_.thread.join();
}

void Audio::WaitForLoadOggAsync(bool finish)
{
    JoinOgg(finish);
}

// A load still writing into this sound is cancelled and joined before its buffer is deleted.
void Audio::FreeOgg(Sound& sound)
{
    if (ogg_load_.target == &sound) JoinOgg(false);
    FreeSound(sound);
}

// [SECTION] Files FFmpeg decodes

namespace {

// Copies the decoded stereo into a buffer of its own and marks the sound loaded; an odd trailing
// sample is dropped, and more than 2^28 frames is refused.
bool PublishDecoded(Audio::Sound& sound, const std::vector<int16_t>& pcm)
{
    const size_t frames = pcm.size() / 2;
    if (frames == 0 || frames > (1u << 28)) return false;
    int16_t* samples = new int16_t[2 * frames];
    std::copy(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(2 * frames), samples);
    sound.samples = samples;
    sound.num_frames.store(static_cast<int>(frames), std::memory_order_release);
    sound.loaded.store(true, std::memory_order_release);
    return true;
}

} // namespace

bool Audio::LoadMp3(Sound& sound, const char* path, int max_voices)
{
    ResetSound(sound, max_voices);
    std::vector<int16_t> pcm;
    return DecodeAudioFile(path, pcm, nullptr) && PublishDecoded(sound, pcm);
}

bool Audio::LoadMp3Async(Sound& sound, const char* path, int max_voices)
{
    JoinMp3(true);
    ResetSound(sound, max_voices);
    AsyncLoad& a = mp3_load_;
    a.cancel.store(false);
    a.target = &sound;
    // The path is copied into the load state, so the caller's string need not outlive the thread.
    a.path = path;
    a.thread = std::thread([&a] {
        std::vector<int16_t> pcm;
        if (DecodeAudioFile(a.path.c_str(), pcm, &a.cancel)) PublishDecoded(*a.target, pcm);
    });
    return true;
}

// Joins the MP3 loader, cancelling it first unless finish is true.
void Audio::JoinMp3(bool finish)
{
    if (!mp3_load_.thread.joinable()) return;
    if (!finish) mp3_load_.cancel.store(true);
    mp3_load_.thread.join();
}

void Audio::WaitForLoadMp3Async(bool finish)
{
    JoinMp3(finish);
}

// A load still targeting this sound is cancelled and joined before the sound is freed.
void Audio::FreeMp3(Sound& sound)
{
    if (mp3_load_.target == &sound) JoinMp3(false);
    FreeSound(sound);
}
