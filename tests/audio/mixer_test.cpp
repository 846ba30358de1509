// The mixer and the loaders: delayed starts, voice stealing, fades, clamping, the mix callback, the WAV
// reader table, resampling, Ogg (whole and on a thread), safe release, and FFmpeg decoding of files made
// with the ffmpeg tool at test time.
#include "audio/audio.h"
#include "audio/sound.h"
#include "platform/scripted.h"
#include "tests/audio/wav_builder.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <memory>
#include <numeric>

namespace {

// A sound of n frames with a constant value on both channels.
void Constant(Audio::Sound& s, int frames, int16_t value, int max_voices = 8)
{
    Audio::FreeSound(s);
    s.samples = new int16_t[2 * static_cast<size_t>(frames)];
    std::fill(s.samples, s.samples + 2 * frames, value);
    s.num_frames = frames;
    s.max_voices = max_voices;
    s.loaded = true;
}

std::vector<float> MixFrames(Audio& a, int frames)
{
    std::vector<float> out(2 * static_cast<size_t>(frames));
    a.Mix(out.data(), static_cast<unsigned long>(frames));
    return out;
}

} // namespace

TEST(Mixer, DelayedAndOffsetStarts)
{
    auto a = std::make_unique<Audio>();
    Audio::Sound s;
    Constant(s, 44100, 16384);
    a->StartSound(&s, 1.0f, -0.01f);
    std::vector<float> out = MixFrames(*a, 512);
    EXPECT_EQ(out[2 * 440], 0.0f) << "441 frames of waiting";
    EXPECT_EQ(out[2 * 441], 0.5f);
    EXPECT_EQ(out[2 * 441 + 1], 0.5f);

    // A positive offset starts inside the sound: a ramp shows where.
    Audio::Sound ramp;
    Constant(ramp, 44100, 0);
    for (int i = 0; i < 44100; i++)
        ramp.samples[2 * i] = static_cast<int16_t>(i % 30000);
    a->StopAllSounds();
    MixFrames(*a, 0);
    ASSERT_EQ(a->GetNumPlayingSounds(), 0);
    a->StartSound(&ramp, 1.0f, 0.5f);
    EXPECT_NEAR(a->GetPlayingTime(&ramp), 0.5f, 1e-6);
    out = MixFrames(*a, 4);
    EXPECT_EQ(out[0], static_cast<float>(22050 % 30000) / 32768);
    Audio::FreeSound(s);
    Audio::FreeSound(ramp);
}

TEST(Mixer, VoiceLimitsStealingFadesAndClamping)
{
    auto a = std::make_unique<Audio>();
    Audio::Sound song;
    Constant(song, 100000, 1000, 1);
    a->StartSound(&song, 1, 0);
    MixFrames(*a, 256);
    a->StartSound(&song, 1, 0);
    EXPECT_EQ(a->GetNumPlayingSounds(), 1) << "one voice at most: restarted";
    EXPECT_EQ(a->GetPlayingTime(&song), 0.0f);

    // All 64 voices busy: the one furthest into its sound is taken.
    std::vector<std::unique_ptr<Audio::Sound>> sounds(64);
    for (int i = 0; i < 63; i++) {
        sounds[i] = std::make_unique<Audio::Sound>();
        Constant(*sounds[i], 100000, 10);
        a->StartSound(sounds[i].get(), 0.01f, 0.1f + 0.01f * static_cast<float>(i == 20 ? 50 : 0));
    }
    ASSERT_EQ(a->GetNumPlayingSounds(), 64);
    Audio::Sound newcomer;
    Constant(newcomer, 1000, 10);
    a->StartSound(&newcomer, 1, 0);
    EXPECT_EQ(a->GetNumPlayingSounds(), 64);
    EXPECT_EQ(a->GetPlayingTime(sounds[20].get()), -1.0f) << "the voice with the greatest position";
    EXPECT_GE(a->GetPlayingTime(sounds[21].get()), 0.0f);

    // A fade of 0.1 s: 4410 frames to silence, then the voice is released.
    a->StopAllSounds();
    MixFrames(*a, 0);
    Audio::Sound tone;
    Constant(tone, 44100, 32767);
    a->StartSound(&tone, 1, 0);
    a->FadeSound(&tone, 0.1f);
    std::vector<float> out = MixFrames(*a, 4400);
    EXPECT_NEAR(out[2 * 2205], 0.5f, 1e-3) << "halfway";
    EXPECT_EQ(a->GetNumVoices(&tone), 1);
    out = MixFrames(*a, 256);
    EXPECT_GT(out[2 * 8], 0.0f);
    EXPECT_LT(out[2 * 10], 1e-4f) << "silent from frame 4410 on (give or take the rounding of the steps)";
    EXPECT_EQ(out[2 * 12], 0.0f);
    EXPECT_EQ(a->GetNumVoices(&tone), 0);

    // Eight loud voices never drive the output past full scale.
    for (int i = 0; i < 8; i++)
        a->StartSound(sounds[i].get(), 1000, 0);
    out = MixFrames(*a, 64);
    for (float v : out) {
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, -1.0f);
    }
    EXPECT_EQ(out[0], 1.0f);
    for (auto& s : sounds)
        if (s) Audio::FreeSound(*s);
    for (Audio::Sound* s : { &song, &newcomer, &tone })
        Audio::FreeSound(*s);
}

namespace {
Audio* callback_audio;
Audio::Sound* callback_sound;
std::vector<std::pair<float, float>> callback_times;
bool StartInCallback(float t0, float t1)
{
    callback_times.push_back({ t0, t1 });
    if (callback_times.size() == 2) callback_audio->StartSound(callback_sound, 1, -0.001f);
    return callback_times.size() < 3;
}
} // namespace

TEST(Mixer, TheCallbackRunsBeforeTheBufferIsMixed)
{
    auto a = std::make_unique<Audio>();
    Audio::Sound s;
    Constant(s, 1000, 16384);
    callback_audio = a.get();
    callback_sound = &s;
    callback_times.clear();
    a->SetMixCallback(StartInCallback);
    float out[512];
    EXPECT_EQ(a->Mix(out, 256), 0);
    EXPECT_EQ(a->Mix(out, 256), 0);
    EXPECT_EQ(out[2 * 44], 0.5f) << "started in the callback, 44 frames into this very buffer";
    EXPECT_EQ(out[2 * 43], 0.0f);
    EXPECT_EQ(a->Mix(out, 256), 1) << "the callback ends the stream";
    ASSERT_EQ(callback_times.size(), 3u);
    EXPECT_FLOAT_EQ(callback_times[1].first, 256.0f / 44100);
    EXPECT_FLOAT_EQ(callback_times[1].second, 512.0f / 44100);
    a->SetMixCallback(nullptr);
    Audio::FreeSound(s);
}

TEST(WavReader, FormatsChunksAndRefusals)
{
    Audio::Sound s;
    // 8-bit mono: 0x80 is silence, 0xFF is 127 x 256; both channels.
    ASSERT_TRUE(Audio::LoadWavFromMemory(s, MakeWav({ 1, 44100, 8, {}, true }, { 0x80, 0xFF, 0x00 }).data(),
        MakeWav({ 1, 44100, 8, {}, true }, { 0x80, 0xFF, 0x00 }).size(), 8));
    ASSERT_EQ(s.num_frames.load(), 3);
    EXPECT_EQ(s.samples[0], 0);
    EXPECT_EQ(s.samples[2], 127 * 256);
    EXPECT_EQ(s.samples[3], 127 * 256);
    EXPECT_EQ(s.samples[4], -32768);
    Audio::FreeSound(s);

    // 16-bit mono at half the rate: 100 frames become 200.
    std::vector<int16_t> mono(100, 1000);
    std::vector<uint8_t> file = MakeWav({ 1, 22050, 16, {}, true }, Int16Bytes(mono));
    ASSERT_TRUE(Audio::LoadWavFromMemory(s, file.data(), file.size(), 8));
    EXPECT_EQ(s.num_frames.load(), 200);
    EXPECT_EQ(s.samples[2 * 50], 1000) << "a constant stays constant";
    EXPECT_EQ(s.samples[2 * 50 + 1], 1000);
    Audio::FreeSound(s);

    // 24-bit, four channels: the first two are kept.
    std::vector<uint8_t> quad;
    for (int frame = 0; frame < 3; frame++)
        for (int c = 0; c < 4; c++)
            PutLE(quad, static_cast<uint32_t>((c + 1) * 256 * 100) & 0xFFFFFF, 3);
    file = MakeWav({ 4, 44100, 24, {}, true }, quad);
    ASSERT_TRUE(Audio::LoadWavFromMemory(s, file.data(), file.size(), 8));
    ASSERT_EQ(s.num_frames.load(), 3);
    EXPECT_EQ(s.samples[0], 100);
    EXPECT_EQ(s.samples[1], 200);
    EXPECT_EQ(s.samples[4], 100);
    Audio::FreeSound(s);

    // An extra chunk before the data loads; a click-like file with a LIST chunk.
    file = MakeWav({ 2, 44100, 16, { 'I', 'N', 'F', 'O' }, true }, Int16Bytes({ 5, -5 }));
    ASSERT_TRUE(Audio::LoadWavFromMemory(s, file.data(), file.size(), 8));
    EXPECT_EQ(s.samples[1], -5);
    Audio::FreeSound(s);

    struct Refused {
        const char* why;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> no_data = MakeWav({ 2, 44100, 16, {}, false }, Int16Bytes({ 1, 2 }));
    std::vector<uint8_t> not_pcm = MakeWav({ 2, 44100, 16, {}, true }, Int16Bytes({ 1, 2 }));
    not_pcm[20] = 3;
    std::vector<uint8_t> runs_past = MakeWav({ 2, 44100, 16, { 1, 2, 3, 4 }, true }, Int16Bytes({ 1, 2 }));
    runs_past[40] = 0xFF; // the LIST chunk claims more bytes than the file has
    const Refused refused[] = {
        { "three 16-bit channels", MakeWav({ 3, 44100, 16, {}, true }, Int16Bytes({ 1, 2, 3 })) },
        { "12 bits", MakeWav({ 2, 44100, 12, {}, true }, Int16Bytes({ 1, 2 })) },
        { "no data chunk", no_data },
        { "not integer PCM", not_pcm },
        { "a chunk running past the end", runs_past },
        { "shorter than a header", std::vector<uint8_t>(no_data.begin(), no_data.begin() + 40) },
        { "not RIFF", std::vector<uint8_t>(64, 'x') },
    };
    for (const Refused& r : refused) {
        // Each file in a buffer of exactly its size (the sanitizer build catches any over-read).
        std::vector<uint8_t> exact(r.bytes);
        EXPECT_FALSE(Audio::LoadWavFromMemory(s, exact.data(), exact.size(), 8)) << r.why;
        EXPECT_FALSE(s.loaded.load()) << r.why;
    }

    // A file cut off inside its data keeps the whole frames it holds.
    file = MakeWav({ 2, 44100, 16, {}, true }, Int16Bytes(std::vector<int16_t>(100, 7)));
    file.resize(file.size() - 101);
    ASSERT_TRUE(Audio::LoadWavFromMemory(s, file.data(), file.size(), 8));
    EXPECT_EQ(s.num_frames.load(), 24);
    Audio::FreeSound(s);
}

TEST(OggLoader, WholeAndInPiecesOnAThreadAndSafeRelease)
{
    // The hard kick layer: 60858 frames of 44100 Hz stereo.
    const unsigned char* container = default_wavs[0][2];
    int32_t stored;
    std::memcpy(&stored, container, 4);
    Audio::Sound whole, pieces;
    ASSERT_TRUE(Audio::LoadOggFromMemory(whole, container + 8, static_cast<size_t>(stored), 8));
    EXPECT_EQ(whole.num_frames.load(), 60858);
    auto a = std::make_unique<Audio>();
    ASSERT_TRUE(a->LoadOggFromMemoryAsync(pieces, container + 8, static_cast<size_t>(stored), false, 8));
    a->WaitForLoadOggAsync(true);
    ASSERT_TRUE(pieces.loaded.load());
    ASSERT_EQ(pieces.num_frames.load(), 60858);
    EXPECT_TRUE(std::equal(whole.samples, whole.samples + 2 * 60858, pieces.samples));
    Audio::FreeSound(whole);
    EXPECT_FALSE(Audio::LoadOggFromMemory(whole, container + 9, static_cast<size_t>(stored) - 1, 8)) << "damaged";

    // Freeing a sound that voices play: they are released first.
    a->StartSound(&pieces, 1, 0);
    a->StartSound(&pieces, 1, -0.1f);
    a->SafeFreeSound(pieces);
    EXPECT_EQ(a->GetNumPlayingSounds(), 0);
    EXPECT_FALSE(pieces.loaded.load());
    float out[64];
    a->Mix(out, 32); // nothing left to read freed samples
}

TEST(AudioFiles, FfmpegDecodesAlignedWithoutPrimingOrPadding)
{
    // A source of 1.5 s: noise on the left (its correlation with itself peaks sharply at lag 0), a tone on
    // the right.
    const int frames = 66150;
    std::vector<int16_t> source(2 * frames);
    uint32_t seed = 12345;
    for (int i = 0; i < frames; i++) {
        seed = seed * 1664525u + 1013904223u;
        source[2 * i] = static_cast<int16_t>(static_cast<int>(seed >> 17) % 16000 - 8000);
        source[2 * i + 1] = static_cast<int16_t>(6000 * std::sin(2 * 3.14159265358979 * 220 * i / 44100.0));
    }
    const std::string dir = scripted::TempHome();
    const std::string wav = dir + "/source.wav", mono_wav = dir + "/mono.wav";
    std::vector<uint8_t> bytes = MakeWav({}, Int16Bytes(source));
    FILE* f = std::fopen(wav.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    struct Case {
        const char* name;
        const char* ffmpeg_args;
        int max_lag, length_slack;
    };
    const Case cases[] = {
        { "song.aiff", "", 0, 0 }, { "song.mp3", "-c:a libmp3lame -b:a 192k", 0, 0 },
        { "song.m4a", "-c:a aac -b:a 192k", 0, 0 },
        { "song.ogg", "-c:a libvorbis -q:a 5", 0, 0 }, // backing songs in Ogg are decoded here too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir + "/" + c.name;
        const CommandRun made
            = RunCommand("ffmpeg -y -hide_banner -loglevel error -i '" + wav + "' " + c.ffmpeg_args + " '" + out + "'");
        ASSERT_EQ(made.status, 0) << made.output;
        std::vector<int16_t> decoded;
        ASSERT_TRUE(DecodeAudioFile(out.c_str(), decoded, nullptr));
        const int n = static_cast<int>(decoded.size() / 2);
        EXPECT_LE(std::abs(n - frames), c.length_slack) << "no priming frames and no padding after the end";
        // The lag that best lines the left channel up with the source.
        int best_lag = 0;
        double best = -1e300;
        for (int lag = -1500; lag <= 1500; lag++) {
            double sum = 0;
            for (int i = 4000; i < 20000; i++)
                sum += static_cast<double>(source[2 * i]) * decoded[2 * std::clamp(i + lag, 0, n - 1)];
            if (sum > best) best = sum, best_lag = lag;
        }
        EXPECT_LE(std::abs(best_lag), c.max_lag);
    }

    // A mono file sounds at full level on both channels.
    const std::string mono = dir + "/mono.aiff";
    // ffmpeg's sine source has an amplitude of 1/8 of full scale: 4096.
    ASSERT_EQ(
        RunCommand("ffmpeg -y -hide_banner -loglevel error -f lavfi -i sine=f=440:d=0.5 '" + mono + "'").status, 0);
    std::vector<int16_t> decoded;
    ASSERT_TRUE(DecodeAudioFile(mono.c_str(), decoded, nullptr));
    int peak_l = 0;
    for (size_t i = 0; i < decoded.size(); i += 2) {
        EXPECT_EQ(decoded[i], decoded[i + 1]);
        peak_l = std::max(peak_l, std::abs(static_cast<int>(decoded[i])));
    }
    EXPECT_NEAR(peak_l, 4096, 40) << "at full level, not 3 dB less";

    // What FFmpeg cannot decode fails cleanly.
    f = std::fopen((dir + "/noise.mp3").c_str(), "wb");
    std::fputs("this is not audio at all", f);
    std::fclose(f);
    EXPECT_FALSE(DecodeAudioFile((dir + "/noise.mp3").c_str(), decoded, nullptr));
    EXPECT_FALSE(DecodeAudioFile((dir + "/missing.mp3").c_str(), decoded, nullptr));
    // An AIFF header that claims an absurd sample rate (it made the resampler ask for gigabytes).
    static const unsigned char kAbsurdRate[] = { 0x46, 0x4f, 0x52, 0x4d, 0x0, 0x0, 0x22, 0xa2, 0x41, 0x49, 0x46, 0x46,
        0x43, 0x4f, 0x4d, 0x4d, 0x0, 0x0, 0x0, 0x12, 0x0, 0x1, 0x0, 0x0, 0x11, 0x3a, 0x0, 0x10, 0x40, 0x4d, 0xac, 0xff,
        0xac, 0xff, 0xf1, 0x5c, 0x97, 0x20, 0xbf, 0xfc, 0x16, 0x7, 0xe3, 0x8, 0xfe, 0x0 };
    f = std::fopen((dir + "/absurd.aiff").c_str(), "wb");
    std::fwrite(kAbsurdRate, 1, sizeof kAbsurdRate, f);
    std::fclose(f);
    EXPECT_FALSE(DecodeAudioFile((dir + "/absurd.aiff").c_str(), decoded, nullptr));
    Audio::Sound song;
    EXPECT_TRUE(Audio::LoadMp3(song, (dir + "/song.m4a").c_str(), 1));
    EXPECT_EQ(song.num_frames.load(), frames);
    Audio::FreeSound(song);
}

// Opening the device where there may be no sound card or server prints nothing: ALSA's and JACK's
// complaints (about a hundred lines) are silenced; the program itself says once that it has no sound.
TEST(Mixer, OpeningTheDeviceIsQuiet)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // The system's sound libraries (ALSA's PulseAudio plugin starts threads) are not built for the thread
    // sanitizer, whose false reports would land in the captured stream: the other builds check it.
    GTEST_SKIP() << "uninstrumented sound libraries under ThreadSanitizer";
#endif
#endif
    const std::string path = scripted::TempHome() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    {
        Audio audio;
        audio.Init(256, true);
        audio.CleanUp();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(path);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "");
}
