// The sample bank: the embedded samples and their peaks, layer choice, hand fallback, the hi-hat choke,
// user folders and the backing song.
#include "audio/sound.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "tests/audio/wav_builder.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The built-in samples, loaded once for the whole executable.
class SampleBank : public ::testing::Test {
protected:
    // Runs once before the suite's first test: the click and every default folder's samples are
    // loaded, and the wait comes before any test checks SamplesReady or reads a set.
    static void SetUpTestSuite()
    {
        sound.LoadClick();
        sound.LoadAllSamples(DefaultSampleFolders());
        sound.WaitForSamplesToLoad(true);
    }
    // Each test starts at full samples volume with every voice stopped; the same StopAllSounds and
    // empty Mix pair is repeated before the kick count below. The openness test also calls this
    // directly to clear voices between its cases.
    void SetUp() override
    {
        sound.samples_volume = 1;
        sound.StopAllSounds();
        sound.Mix(nullptr, 0);
    }
    // Sums the voices over every layer of a set, so a test can check that a stroke landed in a set
    // without knowing which layer was chosen.
    static int Voices(const Sound::SampleSet& set)
    {
        int n = 0;
        for (const auto& s : set)
            n += sound.GetNumVoices(s.get());
        return n;
    }
};

// A failed ASSERT_TRUE here returns only from this helper, not from the calling test.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

TEST_F(SampleBank, EmbeddedPeaksAreWhatTheBankComputes)
{
    ASSERT_TRUE(sound.SamplesReady());
    EXPECT_TRUE(sound.Click().loaded.load());
    // 0.025 s × 44100 = 1102.5 frames, hence the tolerance of 1.
    EXPECT_NEAR(sound.Click().num_frames.load(), 1102, 1) << "25 ms";
    int sets = 0;
    for (int key = 0; key < kNumSampleKeys; key++) {
        SCOPED_TRACE(samples_keys[key]);
        // A key without a first layer must have -1 as its first peak and is not counted among the
        // sets.
        if (!default_wavs[key][0]) {
            EXPECT_EQ(default_wav_peaks[key][0], -1);
            continue;
        }
        Sound::SampleSet set;
        // The three layers are decoded into a set of the test's own, apart from the bank, so
        // ComputePeaks is checked against the stored peak table; the loop frees them at the end.
        for (int layer = 0; layer < 3; layer++) {
            set.push_back(std::make_unique<Sound::Sample>());
            ASSERT_TRUE(Sound::LoadCompressedSample(*set.back(), default_wavs[key][layer]));
        }
        const Audio::Sound* soft = set[0].get();
        Sound::ComputePeaks(set);
        EXPECT_EQ(set[0].get(), soft) << "the layers are stored soft to hard";
        for (int layer = 0; layer < 3; layer++)
            EXPECT_FLOAT_EQ(set[layer]->peak, default_wav_peaks[key][layer]);
        for (auto& s : set)
            Audio::FreeSound(*s);
        sets++;
    }
    EXPECT_EQ(sets, 32);
}

TEST_F(SampleBank, LayersFollowTheVolumeInEveryBuiltInSet)
{
    for (int key = 0; key < kNumSampleKeys; key++) {
        if (!default_wavs[key][0]) continue;
        SCOPED_TRACE(samples_keys[key]);
        // Keys 0–19 are two hands per drum (key / 2, hand key % 2), keys 20–25 the three hi-hat
        // sets, and keys from 26 map back to drums: key 21 gives HihatSet(0, 1), key 27 gives
        // DrumSet(10, 1).
        const Sound::SampleSet& set = key < 20 ? sound.DrumSet(static_cast<Sound::DrumType>(key / 2), key % 2)
            : key < 26                         ? sound.HihatSet((key - 20) / 2, key % 2)
                                               : sound.DrumSet(static_cast<Sound::DrumType>((key - 6) / 2), key % 2);
        ASSERT_EQ(set.size(), 3u);
        EXPECT_EQ(Sound::ChooseLayer(set, 0.1f), set[0].get()) << "ghost notes pick the soft layer";
        EXPECT_EQ(Sound::ChooseLayer(set, 0.5f), set[1].get());
        EXPECT_EQ(Sound::ChooseLayer(set, 0.9f), set[2].get());
    }
    // The gain makes the layer's peak meet the volume.
    sound.samples_volume = 0.7f;
    sound.PlaySample(Cells::Snare, 0.1f, Sound::Left, 0);
    const Sound::Sample* soft = sound.DrumSet(Cells::Snare, 0)[0].get();
    // With a layer peak of 0.5: 75 × 0.7 × 0.01 × 0.1 / 0.5 = 0.105.
    EXPECT_FLOAT_EQ(sound.GetPlayingVolume(soft), 75 * 0.7f * 0.01f * 0.1f / soft->peak);
}

TEST_F(SampleBank, MissingHandsFallBackAndSomeDrumsStaySilent)
{
    sound.PlaySample(Cells::Rimshot, 0.5f, Sound::Right, 0);
    EXPECT_EQ(sound.GetNumPlayingSounds(), 0) << "no built-in rimshot";
    sound.PlaySample(Cells::Crash, 0.5f, Sound::Left, 0);
    // The left crash has no set of its own, so its voice comes from the right hand's set.
    EXPECT_EQ(Voices(sound.DrumSet(Cells::Crash, 1)), 1) << "CrashL plays the CrashR set";
    // The kick alternates its two variants, B first.
    sound.StopAllSounds();
    sound.Mix(nullptr, 0);
    int b = 0, a = 0;
    for (int i = 0; i < 4; i++) {
        // Counting before and after each stroke gives the one voice that stroke added, whichever
        // variant it used.
        const int before_b = Voices(sound.DrumSet(Cells::Kick, 1)), before_a = Voices(sound.DrumSet(Cells::Kick, 0));
        sound.PlaySample(Cells::Kick, 0.5f, Sound::Alternate, 0);
        b += Voices(sound.DrumSet(Cells::Kick, 1)) - before_b;
        a += Voices(sound.DrumSet(Cells::Kick, 0)) - before_a;
        EXPECT_EQ(b + a, i + 1);
    }
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

TEST_F(SampleBank, OpennessPicksTheSetAndClosingChokesOpenHihats)
{
    struct Case {
        float openness;
        int level;
    };
    // Openness 0.33 still picks set 0, while 0.34 picks set 1, and 0.67 and 1.0 both pick set 2.
    for (const Case& c : { Case { 0.33f, 0 }, Case { 0.34f, 1 }, Case { 0.67f, 2 }, Case { 1.0f, 2 } }) {
        SetUp();
        sound.PlayHihatSample(0.5f, Sound::Right, c.openness, 0);
        EXPECT_EQ(Voices(sound.HihatSet(c.level, 1)), 1) << c.openness;
    }
    // A pedal stroke and a nearly closed hi-hat fade open ones out over 0.08 s; openness 0.2 does not.
    for (const auto& [what, choke] :
        { std::pair<const char*, bool> { "pedal", true }, { "0.19", true }, { "0.2", false } }) {
        SetUp();
        sound.PlayHihatSample(0.5f, Sound::Right, 1.0f, 0);
        if (std::string(what) == "pedal")
            sound.PlaySample(Cells::HihatPedal, 0.5f, Sound::Alternate, 0);
        else
            sound.PlayHihatSample(0.5f, Sound::Right, std::stof(what), 0);
        // 3600 frames is about 0.082 s at 44100 Hz, just past the 0.08 s fade; the buffer holds
        // two floats per frame.
        std::vector<float> out(2 * 3600);
        sound.Mix(out.data(), 3600);
        EXPECT_EQ(Voices(sound.HihatSet(2, 1)), choke ? 0 : 1) << what;
    }
}

TEST_F(SampleBank, UserFoldersLoadTheirWavFilesSortedByPeak)
{
    const std::string folder = scripted::TempHome() + "/snare-samples";
    mkdir(folder.c_str(), 0755);
    // Both files hold 64 constant samples. The peaks, 0.5 and 1.0, are 8000 and 16000 relative to
    // the loudest file, not to full scale. The upper-case .WAV is loaded, while notes.txt is not.
    WriteFile(folder + "/b.WAV", MakeWav({}, Int16Bytes(std::vector<int16_t>(64, 8000))));
    WriteFile(folder + "/a.wav", MakeWav({}, Int16Bytes(std::vector<int16_t>(64, 16000))));
    WriteFile(folder + "/notes.txt", { 'h', 'i' });
    sound.ReloadSamples(Cells::Snare, 0, folder);
    sound.WaitForSamplesToLoad(true);
    const Sound::SampleSet& set = sound.DrumSet(Cells::Snare, 0);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_FLOAT_EQ(set[0]->peak, 0.5f) << "b.WAV, the softer one, first";
    EXPECT_FLOAT_EQ(set[1]->peak, 1.0f);
    // The stored samples keep their raw values; only the peak is scaled.
    EXPECT_EQ(set[1]->samples[0], 16000);

    // An empty name leaves the set empty, and "<DEFAULT>" restores the three built-in layers. Key
    // 4 is this set's row in the peak table, by the mapping above.
    sound.ReloadSamples(Cells::Snare, 0, "");
    sound.WaitForSamplesToLoad(true);
    EXPECT_TRUE(sound.DrumSet(Cells::Snare, 0).empty()) << "an empty name is silence";
    sound.ReloadSamples(Cells::Snare, 0, "<DEFAULT>");
    sound.WaitForSamplesToLoad(true);
    EXPECT_EQ(sound.DrumSet(Cells::Snare, 0).size(), 3u);
    EXPECT_FLOAT_EQ(sound.DrumSet(Cells::Snare, 0)[0]->peak, default_wav_peaks[4][0]);
}

TEST_F(SampleBank, SongsLoadByExtension)
{
    const std::string dir = scripted::TempHome();
    // This writes a half-second 330 Hz sine with an upper-case .MP3 extension, which the loader
    // must accept.
    ASSERT_EQ(RunCommand("ffmpeg -y -hide_banner -loglevel error -f lavfi -i sine=f=330:d=0.5 -c:a libmp3lame '" + dir
                  + "/Song.MP3'")
                  .status,
        0);
    sound.LoadSong((dir + "/Song.MP3").c_str());
    sound.WaitForSong();
    EXPECT_TRUE(sound.HasSong());
    EXPECT_NEAR(sound.SongDuration(), 0.5f, 0.01f);
    EXPECT_EQ(sound.SongName(), dir + "/Song.MP3");

    // No song.wav is written, so the load fails: a message on stdout, no song and an empty name.
    testing::internal::CaptureStdout();
    sound.LoadSong((dir + "/song.wav").c_str());
    sound.WaitForSong();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Audio error: can't load song \"" + dir + "/song.wav\"\n");
    EXPECT_FALSE(sound.HasSong());
    EXPECT_EQ(sound.SongName(), "");

    // An Ogg song whose setup header is damaged (it made stb_vorbis write outside its memory) is refused,
    // and an intact one loads.
    testing::internal::CaptureStdout();
    // The refusal's output is captured and dropped. AudioDataLoading must be false afterwards, so
    // the failure leaves nothing pending.
    sound.LoadSong(LUDRA_SOURCE_DIR "/tests/audio/data/damaged-setup.ogg");
    sound.WaitForSong();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(sound.HasSong());
    EXPECT_FALSE(sound.AudioDataLoading());
    ASSERT_EQ(RunCommand("ffmpeg -y -hide_banner -loglevel error -f lavfi -i sine=f=330:d=0.5 -c:a libvorbis '" + dir
                  + "/song.ogg'")
                  .status,
        0);
    sound.LoadSong((dir + "/song.ogg").c_str());
    sound.WaitForSong();
    EXPECT_TRUE(sound.HasSong());
    EXPECT_NEAR(sound.SongDuration(), 0.5f, 0.01f);
}
