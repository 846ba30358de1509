// A real-time stream: the mixer on an output device, here JACK's dummy driver reached through ALSA, so
// that no sound hardware is needed. The test starts the server itself.
#include "audio/audio.h"
#include "platform/scripted.h"

#include <gtest/gtest.h>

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

TEST(AudioDevice, AStreamRunsThroughJacksDummyDriver)
{
    // ALSA's default device becomes the JACK server's playback ports.
    const std::string config = scripted::TempHome() + "/asound.conf";
    std::ofstream(config) << "pcm.!default { type plug slave.pcm \"j\" }\n"
                             "pcm.j { type jack playback_ports { 0 system:playback_1 1 system:playback_2 } }\n"
                             "ctl.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("jackd", "jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256", nullptr);
        _exit(127);
    }
    ASSERT_EQ(std::system("jack_wait -w -t 10 > /dev/null 2>&1"), 0) << "the JACK server did not start";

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

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}
