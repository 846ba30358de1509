// Recording in the window, without one: F6 starts a take after the count-in at the bar the editor points
// at, a kit's strokes (injected with their stamps) show in the editor's preview as they come, Esc commits
// them as one edit; stopping playback any other way ends the take too.
#include "app/recorder.h"

#include "app/bindings.h"
#include "app/editor_interaction.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "editing/commands.h"
#include "editing/settings.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "score/undo.h"
#include "tests/app/windowless_shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

uint64_t fake_now = 0;
uint64_t FakeNow()
{
    return fake_now;
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpWindowlessShell();
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        bars.assign(2, MakeEmptyBar(4));
        ComputeAllCodeExtents();
        ComputePlaybackBarSequence();
        ResetUndo();
        secs_per_note = 0.5f;
        sound.samples_ready = true;
        sound.SetMixCallback(nullptr);
        fake_now = 5000000000u;
        now_source = FakeNow;
        playback_clock = FakeNow;
        std::snprintf(user_prefs.midi_input_port, sizeof user_prefs.midi_input_port, "kit");
        recorder.input.OpenInjected();
        recorder.open_port = "kit";
        editor.hot_cell.bar = 1; // the editor points at the second bar
    }
    void TearDown() override
    {
        if (playing.load()) StopPlaying();
        recorder.recording = false;
        recorder.input.Close();
        recorder.open_port.clear();
        now_source = nullptr;
        sound.SetMixCallback(nullptr);
    }
    // The first buffers are mixed (without a device: by the clock), and the frame takes what came in.
    static void Frame()
    {
        MixWithoutDevice(fake_now);
        fake_now += 20000000u;
        MixWithoutDevice(fake_now);
        RecorderFrameStep();
    }
    static void Strike(double seconds_after_first_click, uint8_t key)
    {
        recorder.input.Receive(
            { first_frame_heard_ns.load() + static_cast<uint64_t>(seconds_after_first_click * 1e9), 0x99, key, 100 });
    }
};

} // namespace

TEST_F(Recorder, F6CountsInShowsTheStrokesAndEscCommitsTheTake)
{
    ASSERT_TRUE(DispatchKey(GLFW_KEY_F6, 0));
    ASSERT_TRUE(recorder.recording);
    EXPECT_TRUE(playing.load());
    Frame();
    ASSERT_NE(first_frame_heard_ns.load(), 0u) << "the first count-in click found its time";
    EXPECT_EQ(recorder.session.origin_ns, first_frame_heard_ns.load());
    // A bar of count-in at 0.5 s a quarter: the take's first downbeat is 2 s after the first click.
    Strike(1.0, 38); // in the count-in
    Strike(2.003, 36);
    Strike(2.5, 38);
    Strike(4.0, 36); // past the song's last bar
    Frame();
    ASSERT_EQ(editor.editor_preview_start, 1);
    ASSERT_EQ(editor.editor_preview.size(), 1u);
    EXPECT_TRUE(editor.editor_preview[0].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
    EXPECT_TRUE(editor.editor_preview[0].notes[1].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    EXPECT_EQ(recorder.beyond.size(), 1u) << "shown as a mark after the last bar";
    EXPECT_EQ(bars.size(), 2u) << "nothing in the song before the take ends";
    EXPECT_FALSE(made_unsaved_changes);

    ASSERT_TRUE(DispatchKey(GLFW_KEY_ESCAPE, 0));
    EXPECT_FALSE(recorder.recording);
    EXPECT_FALSE(playing.load());
    ASSERT_EQ(bars.size(), 3u) << "a bar appended";
    EXPECT_TRUE(bars[1].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
    EXPECT_TRUE(bars[2].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
    EXPECT_STREQ(undo_stack[undo_tip].label, "record");
    EXPECT_TRUE(made_unsaved_changes);
    // The summary, and the report written where the import reports go.
    const std::string said = CurrentStatusMessage(fake_now);
    const size_t report = said.find("; report: ");
    EXPECT_EQ(said.substr(0, report),
        "Recorded 2 bars from bar 2: 3 strokes (0 moved more than a 64th); 1 played in the count-in dropped");
    ASSERT_NE(report, std::string::npos);
    std::ifstream written(said.substr(report + 10));
    std::string first;
    std::getline(written, first);
    EXPECT_EQ(first, "Take recorded into bars 2 to 3 (replaced)");
    DoUndo();
    EXPECT_EQ(bars.size(), 2u) << "one undo takes the take out whole";
}

TEST_F(Recorder, StoppingPlaybackEndsTheTakeAndAMissingInputIsSaid)
{
    ASSERT_TRUE(DispatchKey(GLFW_KEY_F6, 0));
    Frame();
    Strike(2.0, 38);
    StopPlaying(); // P, S or the end of what playback plays
    RecorderFrameStep();
    EXPECT_FALSE(recorder.recording);
    EXPECT_TRUE(bars[1].notes[0].note_flags[Cells::Snare][0] & NOTE_PRESENT);

    recorder.input.Close();
    recorder.open_port.clear();
    user_prefs.midi_input_port[0] = 0;
    ASSERT_TRUE(DispatchKey(GLFW_KEY_F6, 0));
    EXPECT_FALSE(recorder.recording);
    EXPECT_FALSE(playing.load());
    EXPECT_STREQ(CurrentStatusMessage(fake_now),
        "No MIDI input is chosen: choose your kit on the MIDI Input page of the preferences");
}
