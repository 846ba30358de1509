// Practice playback, rendered through the mixer into memory: where every stroke and click starts (the
// mixer's start observer), for loops over straight, triplet and repeated passages, speeds, the trainer,
// count-ins, the click's beats and the drum mixer. (The mix allocates nothing while they change: see
// playback_test.cpp.)
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "editing/settings.h"
#include "score/score.h"

#include "tests/common/playback_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Start {
    std::string what; // "click", a drum's name, "grace <drum>"
    float volume;
    int64_t frame;
};
std::vector<Start> starts;

// The drum a sample belongs to, or "click".
std::string NameOf(const Audio::Sound* s)
{
    if (s == &sound.Click()) return "click";
    for (int k = 0; k < Cells::kNumTracks; k++)
        for (int hand = 0; hand < 2; hand++) {
            const Sound::SampleSet& set
                = k == Cells::Hihat ? sound.HihatSet(0, hand) : sound.DrumSet(static_cast<Sound::DrumType>(k), hand);
            for (const auto& sample : set)
                if (sample.get() == s) return DrumName(k);
        }
    return "?";
}

void Observe(const Audio::Sound* s, float volume, int64_t frame)
{
    starts.push_back({ NameOf(s), volume, frame });
}

class Practising : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        sound.click_volume = 1;
        practice.Reset();
        starts.clear();
        starts.reserve(4096);
    }
    void TearDown() override
    {
        sound.SetStartObserver(nullptr);
        StopPlaying();
        sound.SetMixCallback(nullptr);
        sound.StopAllSounds();
        practice.Reset();
    }
    // Plays from the first bar for `seconds`, in the stream's buffers, and returns the starts of `what`.
    static std::vector<int64_t> Render(double seconds, const std::string& what)
    {
        ComputePlaybackBarSequence();
        starts.clear();
        sound.SetStartObserver(Observe);
        std::srand(1); // the same variation of the strokes' volumes every time
        StartPlaying(0, 0, 0, 4, false, false);
        float out[512];
        for (int64_t done = 0; done < static_cast<int64_t>(seconds * Audio::kSampleRate); done += 256)
            sound.Mix(out, 256);
        sound.SetStartObserver(nullptr);
        return Frames(what);
    }
    static std::vector<int64_t> Frames(const std::string& what)
    {
        std::vector<int64_t> frames;
        for (const Start& s : starts)
            if (s.what == what) frames.push_back(s.frame);
        return frames;
    }
    static std::vector<float> Volumes(const std::string& what)
    {
        std::vector<float> volumes;
        for (const Start& s : starts)
            if (s.what == what) volumes.push_back(s.volume);
        return volumes;
    }
};

void Bars(int count, int quarters)
{
    bars.clear();
    for (int i = 0; i < count; i++)
        bars.push_back(MakeEmptyBar(quarters));
}

int64_t At(double seconds)
{
    return std::llround(seconds * Audio::kSampleRate);
}

} // namespace

// A looped passage starts pass n at round(n x its length) frames, with no drift: a straight bar, a bar of
// triplets at a tempo whose bar is no whole number of frames, and a passage through a repeat.
TEST_F(Practising, LoopPassesStartOnTheirFrames)
{
    struct Case {
        const char* what;
        int tempo_bars, quarters;
        float spn;
        int first, last;
        bool repeat; // bars 0-1 repeated
        double pass; // seconds
        std::vector<double> in_pass; // the kicks of a pass (seconds after its start)
    };
    const float t137 = 60.0f / 137;
    const Case cases[] = {
        { "straight", 1, 4, 0.5f, 0, 0, false, 2.0, { 0, 0.5, 1.0, 1.5 } },
        { "triplets at 137 a minute, 3/4", 1, 3, t137, 0, 0, false, 3 * 60.0 / 137,
            { 0, 60.0 / 137 / 3, 2 * 60.0 / 137 / 3 } },
        { "through a repeat: |: A B :| C, looping A-C plays A B A B C", 3, 4, 0.5f, 0, 2, true, 10.0,
            { 0, 2, 4, 6, 8 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bars(c.tempo_bars, c.quarters);
        secs_per_note = c.spn;
        if (c.quarters == 3) {
            Put(0, 0, Cells::Kick, 0);
            Put(0, 0, Cells::Kick, 4); // 16/48
            Put(0, 0, Cells::Kick, 8); // 32/48
        } else {
            for (size_t b = 0; b < bars.size(); b++)
                for (int q = 0; q < 4; q++)
                    if (c.repeat ? q == 0 : true) Put(static_cast<int>(b), q, Cells::Kick, 0);
        }
        if (c.repeat) bars[0].begin_repeat = true, bars[1].end_repeat = true;
        practice.loop = true, practice.loop_first = c.first, practice.loop_last = c.last;
        const std::vector<int64_t> kicks = Render(c.pass * 4.2, "Kick");
        ASSERT_GE(kicks.size(), 4 * c.in_pass.size());
        for (size_t n = 0; n < 4; n++) {
            const int64_t pass_start = At(static_cast<double>(n) * c.pass);
            EXPECT_EQ(kicks[n * c.in_pass.size()], pass_start) << "pass " << n;
            for (size_t j = 1; j < c.in_pass.size(); j++)
                EXPECT_NEAR(kicks[n * c.in_pass.size() + j], At(n * c.pass + c.in_pass[j]), 1)
                    << "pass " << n << ", stroke " << j;
        }
        StopPlaying();
    }
}

// A flam on the passage's first stroke sounds before the seam, as before any bar (but not before playback's
// start); its lead stays 30 ms at any speed.
TEST_F(Practising, AFlamOnThePassagesFirstStrokeLeadsIntoTheSeam)
{
    Bars(1, 4);
    Put(0, 0, Cells::Snare, 0, NOTE_FLAM);
    practice.loop = true;
    for (const int percent : { 100, 50, 200 }) {
        SCOPED_TRACE(percent);
        practice.speed_percent = percent;
        Render(2.0 * 100 / percent * 2.5, "Snare");
        const double pass = 2.0 * 100 / percent;
        std::vector<int64_t> expected
            = { 0, At(pass) - At(kFlamLead), At(pass), At(2 * pass) - At(kFlamLead), At(2 * pass) };
        EXPECT_EQ(Frames("Snare"), expected);
        StopPlaying();
    }
}

// The speed as a percentage: strokes at the frames of the slower or faster song; a change while playing
// is heard from the next buffer, the strokes after it at the new speed.
TEST_F(Practising, SpeedMovesTheStrokes)
{
    Bars(2, 4);
    for (int b = 0; b < 2; b++)
        for (int q = 0; q < 4; q++)
            Put(b, q, Cells::Kick, 0);
    struct Case {
        int percent;
        double spacing; // seconds between kicks
    };
    for (const Case& c :
        { Case { 100, 0.5 }, Case { 50, 1.0 }, Case { 200, 0.25 }, Case { 25, 2.0 }, Case { 125, 0.4 } }) {
        SCOPED_TRACE(c.percent);
        practice.speed_percent = c.percent;
        const std::vector<int64_t> kicks = Render(8 * c.spacing, "Kick");
        ASSERT_EQ(kicks.size(), 8u);
        for (size_t k = 0; k < kicks.size(); k++)
            EXPECT_NEAR(kicks[k], At(k * c.spacing), 1) << k;
        EXPECT_EQ(practice.heard_speed_percent.load(), c.percent);
        StopPlaying();
    }

    // 100 % for the first 256 x 100 frames, then 50 %: kicks at 0, 0.5 s; the change at 0.58 s (song time
    // 0.58 s) puts the next kick (song 1.0 s) 0.84 s later.
    practice.speed_percent = 100;
    ComputePlaybackBarSequence();
    starts.clear();
    sound.SetStartObserver(Observe);
    StartPlaying(0, 0, 0, 4, false, false);
    float out[512];
    for (int i = 0; i < 100; i++)
        sound.Mix(out, 256);
    practice.speed_percent = 50;
    for (int i = 0; i < 400; i++)
        sound.Mix(out, 256);
    sound.SetStartObserver(nullptr);
    const std::vector<int64_t> kicks = Frames("Kick");
    ASSERT_GE(kicks.size(), 3u);
    EXPECT_EQ(kicks[1], At(0.5));
    EXPECT_NEAR(kicks[2], 25600 + At((1.0 - 25600.0 / 44100) * 2), 1);
}

// The trainer: from 50 % up by 25 every two passes to 100 %, where it stays; each pass at its own speed.
TEST_F(Practising, TheTrainerRaisesTheSpeedEveryFewPasses)
{
    Bars(1, 4);
    Put(0, 0, Cells::Kick, 0);
    practice.loop = true;
    practice.trainer = true;
    practice.trainer_start = 50, practice.trainer_step = 25, practice.trainer_every = 2, practice.trainer_target = 100;
    const std::vector<int64_t> kicks = Render(19, "Kick");
    std::vector<int64_t> expected;
    double at = 0;
    for (const int percent : { 50, 50, 75, 75, 100, 100, 100 }) {
        expected.push_back(At(at));
        at += 2.0 * 100 / percent;
    }
    ASSERT_GE(kicks.size(), expected.size());
    for (size_t n = 0; n < expected.size(); n++)
        EXPECT_NEAR(kicks[n], expected[n], 1) << "pass " << n;
    EXPECT_EQ(practice.heard_speed_percent.load(), 100);
}

// A count-in of one or two bars in the first bar's meter: quarters, each bar's first louder, whether the
// click is on or not; the music after it. Looping, it can come before every pass.
TEST_F(Practising, TheCountInClicksTheFirstBarsMeter)
{
    for (const int quarters : { 3, 4 })
        for (const int count_in : { 1, 2 }) {
            SCOPED_TRACE(std::to_string(count_in) + " bars of " + std::to_string(quarters));
            Bars(1, quarters);
            Put(0, 0, Cells::Kick, 0);
            practice.count_in_bars = count_in;
            const std::vector<int64_t> clicks = Render(count_in * quarters * 0.5 + 0.1, "click");
            ASSERT_EQ(clicks.size(), static_cast<size_t>(count_in * quarters));
            const std::vector<float> volumes = Volumes("click");
            for (size_t j = 0; j < clicks.size(); j++) {
                EXPECT_EQ(clicks[j], At(j * 0.5)) << j;
                EXPECT_FLOAT_EQ(volumes[j], j % quarters == 0 ? 1.0f : 0.6f) << j;
            }
            ASSERT_EQ(Frames("Kick").size(), 1u);
            EXPECT_EQ(Frames("Kick")[0], At(count_in * quarters * 0.5));
            StopPlaying();
        }
    Bars(1, 4);
    Put(0, 0, Cells::Kick, 0);
    practice.count_in_bars = 1;
    practice.loop = true, practice.count_in_every_pass = true;
    const std::vector<int64_t> kicks = Render(7.9, "Kick");
    EXPECT_EQ(kicks, (std::vector<int64_t> { At(2), At(6) })) << "a bar of count-in before each pass";
    EXPECT_EQ(Frames("click").size(), 8u);
}

// The click's beats: quarters, eighths (as always), sixteenths or triplets, the beats loud and the
// subdivisions soft; an accented downbeat makes the other beats softer than the bar's first.
TEST_F(Practising, TheClickPlaysItsBeatsWithTheDownbeatAccented)
{
    Bars(1, 4);
    doc_settings.click_enabled = true;
    struct Case {
        ClickBeat beat;
        bool accent;
        int per_quarter;
    };
    for (const Case& c : { Case { ClickBeat::Quarter, false, 1 }, Case { ClickBeat::Eighth, true, 2 },
             Case { ClickBeat::Sixteenth, false, 4 }, Case { ClickBeat::Triplet, true, 3 } }) {
        SCOPED_TRACE(static_cast<int>(c.beat));
        practice.click_beat = static_cast<int>(c.beat);
        practice.accent_downbeat = c.accent;
        const std::vector<int64_t> clicks = Render(1.99, "click");
        const std::vector<float> volumes = Volumes("click");
        ASSERT_EQ(clicks.size(), static_cast<size_t>(4 * c.per_quarter));
        for (size_t j = 0; j < clicks.size(); j++) {
            EXPECT_NEAR(clicks[j], At(0.5 * j / c.per_quarter), 1) << j;
            const float beat = j == 0 || !c.accent ? 1.0f : 0.6f;
            EXPECT_FLOAT_EQ(volumes[j], j % c.per_quarter == 0 ? beat : 0.35f) << j;
        }
        StopPlaying();
    }
}

// The mixer: a muted drum is not heard, a soloed one alone, a level scales the drum's loudness without
// choosing another layer.
TEST_F(Practising, TheMixerMutesSolosAndScalesDrums)
{
    Bars(1, 4);
    Put(0, 0, Cells::Kick, 0);
    Put(0, 1, Cells::Snare, 0);
    practice.speed_percent = 100;
    Render(1.9, "Snare");
    const float snare = Volumes("Snare").at(0);
    struct Case {
        const char* what;
        void (*set)();
        size_t kicks, snares;
        float snare_volume;
    };
    const Case cases[] = {
        { "kick muted", [] { practice.muted[Cells::Kick] = true; }, 0, 1, 1 },
        { "snare soloed", [] { practice.soloed[Cells::Snare] = true; }, 0, 1, 1 },
        { "snare and kick soloed", [] { practice.soloed[Cells::Snare] = practice.soloed[Cells::Kick] = true; }, 1, 1,
            1 },
        { "snare soloed and muted", [] { practice.soloed[Cells::Snare] = practice.muted[Cells::Snare] = true; }, 0, 0,
            0 },
        { "snare at 50 %", [] { practice.level[Cells::Snare] = 50; }, 1, 1, 0.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        practice.Reset();
        c.set();
        Render(1.9, "Snare");
        EXPECT_EQ(Frames("Kick").size(), c.kicks);
        ASSERT_EQ(Frames("Snare").size(), c.snares);
        if (c.snares) {
            EXPECT_FLOAT_EQ(Volumes("Snare")[0], snare * c.snare_volume);
        }
        StopPlaying();
    }
}
