// Playback and WAV export: the playing order, click and stroke timing, grace notes, hands, a mix without
// allocations, and exported strokes on their exact frames.
#include "audio/midi_input.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/song_stretch.h"
#include "score/undo.h"
#include "engrave/codes.h"
#include "audio/sound.h"
#include "audio/audio_export.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>

#include "tests/common/allocation_counter.h"
#include "tests/common/playback_fixture.h"

namespace {

// One bar for MakeBars: its simile count (0 for a written bar, 1 or 2 for the %1 and %2 bars of
// the cases below) and whether it opens or closes a repeat.
struct BarSpec {
    int simile;
    bool begin, end;
};

// Replaces every bar of the score, so each case starts from these bars alone; notes come
// afterwards with Put, and ComputePlaybackBarSequence must run again before playback sees any of
// them.
void MakeBars(const std::vector<BarSpec>& specs)
{
    bars.clear();
    for (const BarSpec& s : specs) {
        bars.push_back(MakeEmptyBar(4, s.simile));
        bars.back().begin_repeat = s.begin;
        bars.back().end_repeat = s.end;
    }
}

// TearDown clears the playing flag and the mix callback on the shared sound object, so one test's
// playback does not go on running inside the next test's mixes.
class Playback : public PlaybackFixture {
protected:
    void TearDown() override
    {
        playing = false;
        sound.SetMixCallback(nullptr);
    }
    // Sums the voices of every sample in the set, so a stroke counts whichever of the set's
    // samples it plays.
    static int Voices(const Sound::SampleSet& set)
    {
        int n = 0;
        for (const auto& s : set)
            n += sound.GetNumVoices(s.get());
        return n;
    }
    // Mixes until `frames` have passed, noting the hand of every new snare voice in order.
    static std::string SnareHands(int frames)
    {
        std::string hands;
        int left = 0, right = 0;
        float out[512];
        // Strokes are seen once per 256-frame block, so SnareHands(44100) mixes 173 blocks; two
        // strokes that start in the same block are written left before right, whatever their
        // order.
        for (int done = 0; done < frames; done += 256) {
            sound.Mix(out, 256);
            const int l = Voices(sound.DrumSet(Cells::Snare, 0)), r = Voices(sound.DrumSet(Cells::Snare, 1));
            // Only growth counts: a drop in voices, from strokes that ended, is clamped to zero
            // instead of being read as strokes.
            hands += std::string(static_cast<size_t>(std::max(0, l - left)), 'L');
            hands += std::string(static_cast<size_t>(std::max(0, r - right)), 'R');
            left = l, right = r;
        }
        return hands;
    }
};

} // namespace

TEST_F(Playback, RepeatsAndSimileBarsWriteOutThePlayingOrder)
{
    struct Case {
        const char* what;
        std::vector<BarSpec> bars;
        std::vector<int> sequence, simile;
        const char* says;
    };
    // o is a plain bar, b opens a repeat, e closes one.
    const BarSpec o { 0, false, false }, b { 0, true, false }, e { 0, false, true };
    // Example: "A B C :| D" has an end with no start, so the repeat goes back to bar 0: 0 1 2 0 1
    // 2 3. For "A B %2", the sequence indices 2 and 3 replay bars 0 and 1, and the simile map
    // gives both the simile bar 2, with -1 for written bars.
    const Case cases[] = {
        { "A |: B C :| D", { o, b, e, o }, { 0, 1, 2, 1, 2, 3 }, {}, "" },
        { "A B C :| D", { o, o, e, o }, { 0, 1, 2, 0, 1, 2, 3 }, {}, "" },
        { "|: A B", { b, o }, { 0, 1 }, {}, "" },
        { "A |: B C", { o, b, o }, { 0, 1, 2, 1, 2 }, {}, "" },
        { "A |: B |: C", { o, b, b }, { 0, 1, 2, 2 }, {}, "Warning: no corresponding end repeat bar found!\n" },
        { "A :| B :|", { e, e }, { 0, 0, 1 }, {}, "Warning: no corresponding start repeat bar found!\n" },
        { "A B %2", { o, o, { 2, false, false } }, { 0, 1, 0, 1 }, { -1, -1, 2, 2 }, "" },
        { "A %1 %2", { o, { 1, false, false }, { 2, false, false } }, { 0, 0, 0, 0 }, { -1, 1, 2, 2 }, "" },
        { "A B %2 %2", { o, o, { 2, false, false }, { 2, false, false } }, { 0, 1, 0, 1, 0, 1 }, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeBars(c.bars);
        // The unmatched-repeat warnings are printed to stdout, so capture must begin before the
        // sequence is computed.
        testing::internal::CaptureStdout();
        ComputePlaybackBarSequence();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.says);
        EXPECT_EQ(playback_bar_seq, c.sequence);
        if (!c.simile.empty()) {
            EXPECT_EQ(seq_idx_to_simile_bar_idx, c.simile);
        }
        // The bar-to-sequence map keeps one entry per bar, even for bars played more than once.
        EXPECT_EQ(bar_idx_to_seq_idx.size(), bars.size());
    }
}

TEST_F(Playback, TheFirstClickDependsOnWhereInTheBeatPlaybackStarts)
{
    MakeBars({ { 0, false, false } });
    ComputePlaybackBarSequence();
    struct Case {
        int sub;
        float click_time, click_volume;
    };
    // The fixture plays 0.5 s a quarter and clicks on eighths: full volume on the beat, 0.35 on
    // the off-beat. Starting at sub 3 is 1.75 quarters, 0.875 s; the next beat at 1.0 s is 0.125 s
    // away at volume 1. Starting at sub 2 sits on the off-beat itself, so its click sounds at once
    // at 0.35.
    for (const Case& c : { Case { 0, 0, 1 }, Case { 1, 0.125f, 0.35f }, Case { 2, 0, 0.35f }, Case { 3, 0.125f, 1 } }) {
        StartPlaying(0, 1, c.sub, 4, false, false);
        EXPECT_FLOAT_EQ(next_click_time, c.click_time) << c.sub;
        EXPECT_FLOAT_EQ(next_click_vol, c.click_volume) << c.sub;
        // The start point in seconds, e.g. sub 2 is 1.5 quarters, 0.75 s.
        EXPECT_FLOAT_EQ(display_time_offset, (1 + c.sub / 4.0f) * 0.5f);
        StopPlaying();
    }
}

TEST_F(Playback, GraceNotesAreDroppedBeforeTheStartAndSqueezedBetweenStrokes)
{
    MakeBars({ { 0, false, false } });
    Put(0, 1, Cells::Snare, 0, NOTE_FLAM);
    ComputePlaybackBarSequence();
    secs_per_note = 0.08f;
    // The flam's grace stroke comes 0.03 s ahead of its main stroke, at -0.01 s here, before the
    // start point, so only the main stroke is kept.
    StartPlaying(0, 0, 3, 4, false, false); // the flam comes 0.02 s after the start point
    ASSERT_EQ(song_notes[Cells::Snare].size(), 1u);
    EXPECT_FLOAT_EQ(song_notes[Cells::Snare][0].time, 0.02f);
    StopPlaying();
    secs_per_note = 0.16f;
    StartPlaying(0, 0, 3, 4, false, false); // 0.04 s: the grace stroke fits at 0.01 s
    ASSERT_EQ(song_notes[Cells::Snare].size(), 2u);
    EXPECT_NEAR(song_notes[Cells::Snare][0].time, 0.01f, 1e-6);
    EXPECT_EQ(song_notes[Cells::Snare][0].is_grace, 1);
    EXPECT_NEAR(song_notes[Cells::Snare][0].volume, 0.5f * song_notes[Cells::Snare][1].volume, 1e-6);
    StopPlaying();

    // Two drags a sixteenth apart at 120 per minute, the first at 1.0 s.
    MakeBars({ { 0, false, false } });
    Put(0, 2, Cells::Snare, 0, NOTE_DRAG);
    Put(0, 2, Cells::Snare, 3, NOTE_DRAG);
    ComputePlaybackBarSequence();
    secs_per_note = 0.5f;
    StartPlaying(0, 0, 0, 4, false, false);
    const std::vector<SongNote>& n = song_notes[Cells::Snare];
    ASSERT_EQ(n.size(), 6u);
    // Drag graces come 0.12 and 0.06 s early, so the first drag's land at 0.88 and 0.94. The
    // second drag's would fall on or near the stroke at 1.0 s, so they are squeezed into the 0.125
    // s gap at its thirds, about 1.042 and 1.083.
    const float expected[6] = { 0.88f, 0.94f, 1.0f, 1.0f + 0.125f * 0.333f, 1.0f + 2 * 0.125f * 0.333f, 1.125f };
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(n[i].time, expected[i], 1e-5) << i;
        // Indices 2 and 5 are the two main strokes; the rest are graces.
        EXPECT_EQ(n[i].is_grace, i == 2 || i == 5 ? 0 : 1) << i;
    }
    StopPlaying();
}

TEST_F(Playback, HandsAlternateWhenFastAndStickingWins)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> notes; // quarter, position
        uint8_t first_bits;
        const char* hands;
    };
    // At 0.5 s a quarter and twelve positions to it, positions 0, 3 and 6 are sixteenths 0.125 s
    // apart, and a quarter's position 0 to the next quarter's position 0 is 0.5 s.
    const Case cases[] = {
        { "sixteenths, 0.125 s apart", { { 0, 0 }, { 0, 3 }, { 0, 6 } }, 0, "RLR" },
        { "eighths, 0.25 s apart", { { 0, 0 }, { 0, 6 }, { 1, 0 } }, 0, "RRR" },
        { "the first marked left", { { 0, 0 }, { 0, 3 }, { 0, 6 } }, NOTE_LEFT, "LLR" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the fixture between cases, as a single test body runs them all.
        SetUp();
        MakeBars({ { 0, false, false } });
        for (size_t i = 0; i < c.notes.size(); i++)
            Put(0, c.notes[i].first, Cells::Snare, c.notes[i].second, i == 0 ? c.first_bits : 0);
        ComputePlaybackBarSequence();
        StartPlaying(0, 0, 0, 4, false, false);
        EXPECT_EQ(SnareHands(44100), c.hands);
        StopPlaying();
    }
}

namespace {

// Two bars of sixteenths, hi-hat then snare with a flam on every beat, the click on: what the mix tests play.
void SixteenthsWithFlams()
{
    // Bar 0 holds hi-hat sixteenths and bar 1 snare sixteenths, with a flam on the first sixteenth
    // of each beat.
    MakeBars({ { 0, false, false }, { 0, false, false } });
    for (int q = 0; q < 4; q++)
        for (int p : { 0, 3, 6, 9 }) {
            Put(0, q, Cells::Hihat, p);
            Put(1, q, Cells::Snare, p, p == 0 ? NOTE_FLAM : 0);
        }
    ComputePlaybackBarSequence();
    // The click is switched on so its voices are mixed too.
    doc_settings.click_enabled = true;
}

} // namespace

TEST_F(Playback, MixingAllocatesNothing)
{
    // The allocation counter cannot count while ThreadSanitizer supplies operator new.
    if (!kAllocationsCounted) GTEST_SKIP() << "ThreadSanitizer replaces operator new";
    SixteenthsWithFlams();
    StartPlaying(0, 0, 0, 4, false, false);
    float out[512];
    // Counting starts only after StartPlaying, so what starting allocates is not counted; 400
    // blocks of 256 frames are about 2.3 s.
    allocations = 0;
    count_allocations = true;
    for (int i = 0; i < 400; i++)
        sound.Mix(out, 256);
    count_allocations = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(sound.GetNumPlayingSounds(), 0) << "strokes were played";
    StopPlaying();
}

// Recording: playback with a count-in going on past the song's end, the first frame's clock found, the kit's
// strokes played through the built-in kit as they arrive (with the pedal's openness): nothing allocated on the
// mixing thread, and monitoring goes on once playback has stopped.
TEST_F(Playback, RecordingAndMonitoringAllocateNothing)
{
    if (!kAllocationsCounted) GTEST_SKIP() << "ThreadSanitizer replaces operator new";
    SixteenthsWithFlams();
    Practice take;
    // One bar of count-in, and an open end so playback runs past the score's last bar.
    take.count_in_bars = 1, take.open_end = true;
    // Every key is unmapped (-1) except 36 for the kick and 42 for the hi-hat.
    for (int k = 0; k < 128; k++)
        midi_monitor.track[k] = -1;
    midi_monitor.track[36] = Cells::Kick, midi_monitor.track[42] = Cells::Hihat;
    midi_monitor.on = true;
    StartPlaying(0, 0, 0, 4, false, false, take);
    float out[512];
    allocations = 0;
    count_allocations = true;
    int most = 0;
    for (int i = 0; i < 2000; i++) { // 11.6 s: the count-in, the two bars, bars beyond them
        // Every 20 blocks a pedal controller (CC 4 on channel 10) with a changing value, then a
        // note-on: key 36 when the block is a multiple of 40, key 42 on the blocks between.
        if (i % 20 == 0) {
            midi_monitor.queue.Push({ 0, 0xB9, 4, static_cast<uint8_t>(i % 128) });
            midi_monitor.queue.Push({ 0, 0x99, static_cast<uint8_t>(i % 40 ? 42 : 36), 100 });
        }
        sound.Mix(out, 256);
        most = std::max(most, sound.GetNumPlayingSounds());
    }
    count_allocations = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(first_frame_heard_ns.load(), 0u);
    EXPECT_TRUE(playing.load()) << "past the song's end, playback goes on while recording";
    StopPlaying();
    sound.StopAllSounds();
    // After playback stopped, monitoring alone keeps the callback asking for the stream to go on.
    EXPECT_TRUE(AudioCallback(0, 0.01f)) << "while monitoring, the stream stays";
    midi_monitor.queue.Push({ 0, 0x99, 36, 100 });
    sound.Mix(out, 256);
    EXPECT_GT(sound.GetNumPlayingSounds(), 0) << "a monitored stroke sounds";
    midi_monitor.on = false;
    sound.StopAllSounds();
    sound.Mix(out, 256);
    EXPECT_FALSE(AudioCallback(0, 0.01f)) << "nothing sounds, nothing monitored: the stream may end";
}

// Changing every control while the mix runs allocates nothing on the mixing thread.
TEST_F(Playback, ChangingThePracticeControlsWhilePlayingAllocatesNothing)
{
    if (!kAllocationsCounted) GTEST_SKIP() << "ThreadSanitizer replaces operator new";
    SixteenthsWithFlams();
    // A loop whose last bar is bar 1, with a count-in bar before every pass.
    practice.loop = true, practice.loop_last = 1, practice.count_in_bars = 1, practice.count_in_every_pass = true;
    StartPlaying(0, 0, 0, 4, false, false);
    float out[512];
    allocations = 0;
    int most = 0;
    count_allocations = true;
    for (int i = 0; i < 2000; i++) {
        // Each control changes once in every 400 blocks, at its own offset, so over 2000 blocks
        // every one changes five times while voices play.
        switch (i % 400) {
        case 50:
            practice.speed_percent = 60 + i % 7;
            break;
        case 100:
            practice.click_beat = (i / 400) % 4;
            break;
        case 150:
            practice.accent_downbeat = !practice.accent_downbeat;
            break;
        case 200:
            practice.muted[Cells::Snare] = !practice.muted[Cells::Snare];
            break;
        case 250:
            practice.soloed[Cells::Hihat] = !practice.soloed[Cells::Hihat];
            break;
        case 300:
            practice.level[Cells::Hihat] = 30 + i % 50;
            break;
        case 350:
            practice.trainer = !practice.trainer;
            break;
        default:
            break;
        }
        sound.Mix(out, 256);
        most = std::max(most, sound.GetNumPlayingSounds());
    }
    count_allocations = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(most, 2) << "strokes were played";
    StopPlaying();
    // The practice settings are shared, so they are reset for the tests after this one.
    practice.Reset();
}

TEST_F(Playback, ATempoEditedWhilePlayingTakesEffectAtTheNextStart)
{
    MakeBars({ { 0, false, false }, { 0, false, false } });
    Put(0, 0, Cells::Kick, 0);
    ComputePlaybackBarSequence();
    CopyString(doc_settings.tempo, sizeof doc_settings.tempo, "120");
    // "120" gives 0.5 s a quarter, the tempo this start plays.
    ComputeSecsPerNote();
    StartPlaying(0, 0, 0, 4, false, false);
    // The tempo changes once before the mix starts, so that what playback reads is certain, and once
    // while the mix runs on a thread of its own, as the audio device's callback does (the tempo text
    // block's path): the ThreadSanitizer build checks that the two share nothing unsynchronised.
    CopyString(doc_settings.tempo, sizeof doc_settings.tempo, "60");
    ComputeSecsPerNote();
    // 200 blocks of 256 frames are about 1.16 s.
    std::thread audio_thread([] {
        float out[512];
        for (int i = 0; i < 200; i++) // 1.16 s
            sound.Mix(out, 256);
    });
    CopyString(doc_settings.tempo, sizeof doc_settings.tempo, "60");
    ComputeSecsPerNote();
    audio_thread.join();
    EXPECT_FLOAT_EQ(secs_per_note, 1.0f);
    EXPECT_FLOAT_EQ(playback_secs_per_note, 0.5f) << "playback keeps the tempo it started with";
    // After 1.16 s at 0.5 s a quarter the notes at 0, 0.5 and 1.0 s are reached, so the next is at
    // 1.5 s; the new 1 s tempo would have put it at 2.0 s.
    EXPECT_FLOAT_EQ(next_note_time, 1.5f) << "quarters 0.5 s apart";
    EXPECT_EQ(playback_note_idx.load(), 2);
    StopPlaying();
    StartPlaying(0, 0, 0, 4, false, false);
    EXPECT_FLOAT_EQ(playback_secs_per_note, 1.0f) << "the next start plays the new tempo";
    // The note at 0 s is taken at the start, so the next comes one new quarter later.
    EXPECT_FLOAT_EQ(next_note_time, 1.0f);
    StopPlaying();
}

TEST_F(Playback, ExportedStrokesStartOnTheirFrames)
{
    MakeBars({ { 0, false, false } });
    Put(0, 1, Cells::Snare, 0); // 0.5 s: frame 22050
    ComputePlaybackBarSequence();
    const std::string path = scripted::TempHome() + "/snare.wav";
    ASSERT_TRUE(ExportWav(
        path.c_str(), [](int) {}, [] { return false; }));
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 44u);
    // A 44-byte header: the RIFF size at byte 4 counts everything after its own eight bytes, the
    // data size at byte 40 the PCM that follows.
    uint32_t riff, data;
    std::memcpy(&riff, file.data() + 4, 4);
    std::memcpy(&data, file.data() + 40, 4);
    EXPECT_EQ(data, file.size() - 44);
    EXPECT_EQ(riff, data + 36);
    // Four bytes a frame, 16-bit stereo; the render writes whole 256-frame blocks.
    const int frames = static_cast<int>(data / 4);
    EXPECT_EQ(frames % 256, 0);
    EXPECT_GE(frames, 88200) << "at least the bar's two seconds";
    const int16_t* pcm = reinterpret_cast<const int16_t*>(file.data() + 44);
    // The frame just before the stroke is silent on both channels.
    EXPECT_EQ(pcm[2 * 22049], 0);
    EXPECT_EQ(pcm[2 * 22049 + 1], 0);

    // The right hand's medium layer, scaled: find the scale at its loudest sample, then compare.
    const Sound::Sample& layer = *sound.DrumSet(Cells::Snare, 1)[1];
    // The layer's loudest left sample in its first 4000 frames gives the gain with the least
    // rounding error.
    int loudest = 0;
    for (int k = 0; k < 4000; k++)
        if (std::abs(layer.samples[2 * k]) > std::abs(layer.samples[2 * loudest])) loudest = k;
    const double g = static_cast<double>(pcm[2 * (22050 + loudest)]) / layer.samples[2 * loudest];
    // A gain this far above zero shows the stroke really sounds at frame 22050 plus that offset.
    ASSERT_GT(g, 0.05);
    int worst = 0;
    for (int k = 0; k < 4000; k++)
        for (int c = 0; c < 2; c++)
            worst
                = std::max(worst, std::abs(pcm[2 * (22050 + k) + c] - static_cast<int>(g * layer.samples[2 * k + c])));
    // A difference of 2 allows for the rounding of scaled 16-bit samples.
    EXPECT_LE(worst, 2) << "the stroke is the layer from frame 22050 on";
}

TEST_F(Playback, AWavTooLongForItsSizeFieldsIsRefusedBeforeRendering)
{
    MakeBars({ { 0, false, false } });
    secs_per_note = 7000; // four quarter notes: 7 h 47 min, more than the 6 h 45 min a WAV file can hold
    const std::string path = scripted::TempHome() + "/long.wav";
    // Static, so the capture-less lambda can count into it; set to zero here because a static
    // outlives a single run.
    static int progress_calls;
    progress_calls = 0;
    ExportCallbacks callbacks;
    callbacks.progress = [](int) { progress_calls++; };
    callbacks.should_abort = [] { return false; };
    std::string error;
    EXPECT_FALSE(ExportAudio(path.c_str(), AudioFileType::Wav, callbacks, nullptr, &error));
    EXPECT_NE(error.find("too long for a WAV file"), std::string::npos) << error;
    // 2^32 bytes at 176400 bytes a second (44100 frames of four bytes) last about 24348 s, about
    // 6:45:47, so the message is matched only down to the tens of seconds.
    EXPECT_NE(error.find("6:45:4"), std::string::npos) << error;
    EXPECT_EQ(progress_calls, 0) << "refused before rendering";
    // No file may be created.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

TEST_F(Playback, AnAbortedExportIsValidAndAFailedOneLeavesNothing)
{
    MakeBars({ { 0, false, false }, { 0, false, false } });
    Put(0, 0, Cells::Kick, 0);
    ComputePlaybackBarSequence();
    const std::string path = scripted::TempHome() + "/aborted.wav";
    static int polls;
    polls = 0;
    ASSERT_TRUE(ExportWav(
        path.c_str(), [](int) {}, [] { return ++polls > 0; }));
    EXPECT_EQ(polls, 1) << "the first poll that says so ends the render";
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t data;
    std::memcpy(&data, file.data() + 40, 4);
    EXPECT_EQ(data, file.size() - 44);
    // Two bars of 2 s make 4 s, so a render cut off at once is shorter.
    EXPECT_LT(data / 4, 4 * 44100u) << "shorter than the score";
    EXPECT_FALSE(playing.load());

    const std::string missing = scripted::TempHome() + "/no-such-folder/out.wav";
    // A missing folder makes the export fail, and no file may appear.
    EXPECT_FALSE(ExportWav(
        missing.c_str(), [](int) {}, [] { return false; }));
    EXPECT_EQ(std::fopen(missing.c_str(), "rb"), nullptr);
}

// The backing song at another speed: stretched in time, its pitch kept, following the position playback
// gives it; made once on the main thread, it allocates nothing while it mixes or changes speed.
TEST_F(Playback, TheBackingSongIsStretchedInTimeNotPitch)
{
    // One second of 440 Hz, then one of 880 Hz.
    constexpr int kFrames = 2 * Audio::kSampleRate;
    // Both channels carry the same sample.
    std::vector<int16_t> samples(2 * kFrames);
    for (int f = 0; f < kFrames; f++) {
        const double hz = f < Audio::kSampleRate ? 440 : 880;
        const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * f / Audio::kSampleRate));
        samples[2 * f] = samples[2 * f + 1] = v;
    }
    Audio::Sound song;
    song.samples = samples.data();
    song.num_frames = kFrames;
    // Static, so the capture-less lambda can read it; at 0.5, output frame 88200 maps to second
    // 1.0 of the song.
    static double speed = 0.5;
    const std::atomic<float> volume { 1.0f };
    SongStretch stretch;
    // Prepared before allocation counting starts, since preparing is the part done on the main
    // thread.
    ASSERT_TRUE(stretch.Prepare(&song, &volume, [](int64_t frame) { return frame * speed / Audio::kSampleRate; }));
    // The frequency heard between two seconds of the output, from its rising zero crossings.
    std::vector<float> left(4 * Audio::kSampleRate), right(left.size());
    // Reads the left channel only; from must be above zero, since each step looks one sample back.
    const auto frequency = [&](double from, double to) {
        int crossings = 0;
        for (auto i = static_cast<size_t>(from * Audio::kSampleRate); i < to * Audio::kSampleRate; i++)
            crossings += left[i - 1] < 0 && left[i] >= 0;
        return crossings / (to - from);
    };
    std::vector<float> scratch(512);
    allocations = 0;
    count_allocations = kAllocationsCounted;
    // One block at each speed, written to scratch, checks that changing speed allocates nothing.
    for (const int percent : { 25, 200, 75, 100 }) { // every speed the controls reach, then the song's own
        stretch.SetSpeed(percent);
        stretch.Add(0, scratch.data(), scratch.data() + 256, 256);
    }
    // At half speed, output seconds 0 to 2 cover the song's first second and 2 to 4 its second.
    stretch.SetSpeed(50);
    for (size_t at = 0; at + 256 <= left.size(); at += 256)
        stretch.Add(static_cast<int64_t>(at), left.data() + at, right.data() + at, 256);
    count_allocations = false;
    EXPECT_EQ(allocations.load(), 0);
    // Windows kept clear of the 2 s boundary and the start; half speed still gives 440 Hz, so the
    // pitch is kept.
    EXPECT_NEAR(frequency(0.4, 1.6), 440, 10) << "the first second, over two at half speed";
    EXPECT_NEAR(frequency(2.4, 3.6), 880, 20) << "the second one after it";
    // Back at the song's speed the stretcher is silent: the song's own voice plays.
    stretch.SetSpeed(100);
    std::fill(left.begin(), left.end(), 0.0f);
    stretch.Add(0, left.data(), right.data(), 256);
    EXPECT_EQ(*std::max_element(left.begin(), left.begin() + 256), 0.0f);
}
