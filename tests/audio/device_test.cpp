// Real-time devices without hardware: the mixer on JACK's dummy driver reached through ALSA, a kit's MIDI
// through JACK into the input, and a take recorded through both. The suite starts the server itself.
#include "audio/audio.h"
#include "audio/midi_input.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "editing/recording.h"
#include "editing/settings.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "score/undo.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> buffers { 0 };
bool CountBuffers(float, float)
{
    buffers++;
    return true;
}

} // namespace

// The JACK server with its dummy driver, started for the suite; ALSA's default device becomes its playback ports.
class AudioDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string config = scripted::TempHome() + "/asound.conf";
        std::ofstream(config) << "pcm.!default { type plug slave.pcm \"j\" }\n"
                                 "pcm.j { type jack playback_ports { 0 system:playback_1 1 system:playback_2 } }\n"
                                 "ctl.!default { type null }\n";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        server = fork();
        if (server == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execlp("jackd", "jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256", nullptr);
            _exit(127);
        }
        started = server > 0 && std::system("jack_wait -w -t 10 > /dev/null 2>&1") == 0;
    }
    static void TearDownTestSuite()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    void SetUp() override { ASSERT_TRUE(started) << "the JACK server did not start"; }
    static pid_t server;
    static bool started;
};
pid_t AudioDevice::server = -1;
bool AudioDevice::started = false;

TEST_F(AudioDevice, AStreamRunsThroughJacksDummyDriver)
{
    auto audio = std::make_unique<Audio>();
    ASSERT_TRUE(audio->Init(256, true)) << "no output device";
    audio->SetMixCallback(CountBuffers);
    audio->Resume();
    const auto start = std::chrono::steady_clock::now();
    while (buffers.load() < 40 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(buffers.load(), 40) << "the stream calls the mixer about every 5.8 ms";
    EXPECT_TRUE(audio->IsStreamActive());
    audio->CleanUp();
}

namespace {

std::atomic<int> notes_to_send { 0 };

// A kit on JACK: every cycle with notes left to send puts one note-on at the cycle's start.
int SendNotes(jack_nframes_t frames, void* port)
{
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(port), frames);
    jack_midi_clear_buffer(buffer);
    if (notes_to_send.load() > 0) {
        if (jack_midi_data_t* m = jack_midi_event_reserve(buffer, 0, 3)) {
            m[0] = 0x99, m[1] = static_cast<jack_midi_data_t>(35 + notes_to_send.load()), m[2] = 100;
            notes_to_send--;
        }
    }
    return 0;
}

} // namespace

// A kit's notes through JACK reach the input opened on its port, in order, stamped by playback's clock.
TEST_F(AudioDevice, AKitsNotesArriveThroughJack)
{
    jack_client_t* kit = jack_client_open("kit", JackNoStartServer, nullptr);
    ASSERT_NE(kit, nullptr);
    jack_port_t* out = jack_port_register(kit, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(out, nullptr);
    jack_set_process_callback(kit, SendNotes, out);
    ASSERT_EQ(jack_activate(kit), 0);
    const std::vector<std::string> ports = ListMidiInputs();
    ASSERT_NE(std::find(ports.begin(), ports.end(), "JACK: kit:out"), ports.end());
    MidiInput input;
    std::string why;
    ASSERT_TRUE(input.Open("JACK: kit:out", &why)) << why;
    const uint64_t before = playback_clock();
    notes_to_send = 3;
    std::vector<MidiInputEvent> got;
    MidiInputEvent events[8];
    const auto start = std::chrono::steady_clock::now();
    while (got.size() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        const size_t n = input.Take(events, 8);
        got.insert(got.end(), events, events + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].status, 0x99);
        EXPECT_EQ(got[i].data1, 38 - i) << "in the order sent";
        EXPECT_GE(got[i].ns, i ? got[i - 1].ns : before);
    }
    EXPECT_LE(got.back().ns, playback_clock());
    EXPECT_FALSE(input.Open("JACK: no such port", &why));
    EXPECT_EQ(why, "no MIDI input \"JACK: no such port\"");
    input.Close();
    jack_client_close(kit);
}

namespace {

// A performance for the kit to play: seconds after the first count-in click, keys.
struct Timed {
    double seconds;
    uint8_t key;
};
std::vector<Timed> performance;
std::atomic<size_t> performance_sent { 0 };
std::atomic<uint64_t> performance_origin { 0 };

// Every cycle, the strokes that are due by playback's clock, at the cycle's start.
int PlayPerformance(jack_nframes_t frames, void* port)
{
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(port), frames);
    jack_midi_clear_buffer(buffer);
    const uint64_t origin = performance_origin.load();
    if (origin == 0) return 0;
    size_t i = performance_sent.load();
    while (i < performance.size() && origin + static_cast<uint64_t>(performance[i].seconds * 1e9) <= playback_clock()) {
        if (jack_midi_data_t* m = jack_midi_event_reserve(buffer, 0, 3)) {
            m[0] = 0x99, m[1] = performance[i].key, m[2] = 100;
            i++;
        } else {
            break;
        }
    }
    performance_sent = i;
    return 0;
}

} // namespace

// A take from start to end through real devices: playback on JACK's dummy driver counts in at 200 bpm, a
// kit on JACK plays two bars against it into the input, and the take goes into the song as one edit.
TEST_F(AudioDevice, ATakeRecordedThroughJackGoesIntoTheSong)
{
    SetDefaultPrefs();
    ResetUndo();
    bars.assign(1, MakeEmptyBar(4));
    secs_per_note = 0.3f;
    ComputePlaybackBarSequence();
    ASSERT_TRUE(sound.Init(256)) << "no output device";
    jack_client_t* kit = jack_client_open("td11", JackNoStartServer, nullptr);
    ASSERT_NE(kit, nullptr);
    jack_port_t* out = jack_port_register(kit, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(out, nullptr);
    performance.clear();
    for (int e = 0; e < 16; e++) { // after the bar of count-in: eighths on the hi-hat, kick and snare
        const double at = 1.2 + e * 0.15;
        performance.push_back({ at, 42 });
        if (e % 4 == 0) performance.push_back({ at, 36 });
        if (e % 4 == 2) performance.push_back({ at, 38 });
    }
    jack_set_process_callback(kit, PlayPerformance, out);
    ASSERT_EQ(jack_activate(kit), 0);
    MidiInput input;
    std::string why;
    ASSERT_TRUE(input.Open("JACK: td11:out", &why)) << why;

    RecordingSession session;
    BeginTake(session, 0, *KitMapPreset("General MIDI"), 1, 0);
    Practice heard;
    heard.count_in_bars = 1, heard.open_end = true;
    StartPlaying(0, 0, 0, 1, false, true, heard);
    const auto waited = [](const auto& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    ASSERT_TRUE(waited([] { return first_frame_heard_ns.load() != 0; })) << "the first count-in click was mixed";
    session.origin_ns = first_frame_heard_ns.load();
    performance_origin = session.origin_ns;
    MidiInputEvent events[64];
    ASSERT_TRUE(waited([&] {
        const size_t n = input.Take(events, 64);
        AddTakeEvents(session, events, n);
        return session.events.size() >= performance.size();
    })) << "the kit's strokes arrived";
    EXPECT_TRUE(playing.load()) << "playback goes on past the song's one bar";
    StopPlaying();
    input.Close();
    jack_client_close(kit);
    sound.CleanUp();

    const TakeSummary summary = FinishTake(session, true);
    ASSERT_TRUE(summary.committed) << summary.text;
    EXPECT_STREQ(undo_stack[undo_tip].label, "record");
    ASSERT_EQ(bars.size(), 2u) << "a bar appended";
    int strokes[Cells::kNumTracks] = {};
    for (const Bar& bar : bars)
        for (const Cells::QuarterNote& cell : bar.notes)
            for (int k = 0; k < Cells::kNumTracks; k++)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    strokes[k] += (cell.note_flags[k][p] & NOTE_PRESENT) ? 1 : 0;
    EXPECT_EQ(strokes[Cells::Hihat], 16);
    EXPECT_EQ(strokes[Cells::Kick], 4);
    EXPECT_EQ(strokes[Cells::Snare], 4);
}
