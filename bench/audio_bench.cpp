// Sound costs: one 256-frame mix with all 64 voices busy (the buffer lasts 5.8 ms), a 1000-bar groove
// rendered to memory (the export's mixing and conversion without the file), and exported to WAV, FLAC, Ogg
// and MP3 files (bench/measure-export times the whole program and Hydrogen side by side).
#include "audio/playback.h"
#include "engrave/codes.h"
#include "audio/sound.h"
#include "audio/audio_export.h"
#include "audio/midi_export.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

void LoadBank()
{
    static bool loaded = false;
    if (loaded) return;
    SetDefaultPrefs();
    sound.LoadClick();
    sound.LoadAllSamples(DefaultSampleFolders());
    sound.WaitForSamplesToLoad(true);
    loaded = true;
}

void BM_Mix64Voices(benchmark::State& state)
{
    LoadBank();
    sound.SetMixCallback(nullptr);
    const Sound::SampleSet& crash = sound.DrumSet(Cells::Crash, 1); // long samples: the voices stay busy
    float out[512];
    for (auto _ : state) {
        state.PauseTiming();
        sound.StopAllSounds();
        sound.Mix(out, 0);
        for (int i = 0; i < 64; i++)
            sound.StartSound(const_cast<Sound::Sample*>(crash[static_cast<size_t>(i % 3)].get()), 0.01f,
                0.001f * static_cast<float>(i));
        state.ResumeTiming();
        sound.Mix(out, 256);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_Mix64Voices)->Unit(benchmark::kMicrosecond);

// A 1000-bar groove: hi-hat eighths, kick and snare, some sixteenths, a crash every eight bars.
void Groove1000()
{
    LoadBank();
    bars.assign(1000, MakeEmptyBar(4));
    std::mt19937 rng(5);
    for (size_t b = 0; b < bars.size(); b++)
        for (int q = 0; q < 4; q++) {
            auto& cell = bars[b].notes[q];
            for (int p : { 0, 6 }) {
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT;
                cell.note_volumes[Cells::Hihat][p] = p ? 190 : 230;
            }
            const int drum = q % 2 ? Cells::Snare : Cells::Kick;
            cell.note_flags[drum][0] = NOTE_PRESENT;
            cell.note_volumes[drum][0] = 190;
            if (rng() % 4 == 0) {
                cell.note_flags[Cells::Snare][9] = NOTE_PRESENT;
                cell.note_volumes[Cells::Snare][9] = 25;
            }
            if (q == 0 && b % 8 == 0) {
                cell.note_flags[Cells::Crash][0] = NOTE_PRESENT;
                cell.note_volumes[Cells::Crash][0] = 230;
            }
        }
    ComputeAllCodeExtents();
    ComputePlaybackBarSequence();
}

void BM_RenderGroove1000ToMemory(benchmark::State& state)
{
    Groove1000();
    doc_settings.click_enabled = true;
    std::vector<int16_t> out(2 * 256);
    double seconds = 0;
    for (auto _ : state) {
        StartPlaying(0, 0, 0, 1, false, false);
        float mixed[512];
        int64_t frames = 0;
        for (;;) {
            const int done = sound.Mix(mixed, 256);
            for (int i = 0; i < 512; i++)
                out[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int>(mixed[i] * 32766.0f)); // as export
            benchmark::DoNotOptimize(out.data());
            frames += 256;
            if (done) break;
        }
        playing = false;
        sound.StopAllSounds();
        sound.SetMixCallback(nullptr);
        sound.Mix(mixed, 0);
        seconds = static_cast<double>(frames) / 44100;
    }
    state.counters["audio_seconds"] = seconds;
    state.counters["x_real_time"]
        = benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderGroove1000ToMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 1000-bar groove exported to a file of each type (0 WAV, 1 FLAC, 2 Ogg Vorbis, 3 MP3), fsync included.
void BM_ExportGroove1000ToFile(benchmark::State& state)
{
    Groove1000();
    doc_settings.click_enabled = true;
    const AudioFileType type = static_cast<AudioFileType>(state.range(0));
    const std::string path
        = scripted::TempHome() + "/bench." + kAudioFileTypes[static_cast<int>(state.range(0))].extension;
    ExportCallbacks callbacks;
    callbacks.progress = [](int) {};
    callbacks.should_abort = [] { return false; };
    for (auto _ : state)
        if (!ExportAudio(path.c_str(), type, callbacks)) state.SkipWithError("export failed");
    state.SetLabel(kAudioFileTypes[static_cast<int>(state.range(0))].name);
    state.counters["x_real_time"] = benchmark::Counter(
        2400.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate); // 4000 quarters at 0.6 s
}
BENCHMARK(BM_ExportGroove1000ToFile)->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(3);
BENCHMARK(BM_ExportGroove1000ToFile)->Unit(benchmark::kMillisecond)->DenseRange(1, 3)->Iterations(1);

// MIDI export of the 1000-bar groove, humanised, into memory; the file's size as a counter.
void BM_ExportGroove1000ToMidi(benchmark::State& state)
{
    Groove1000();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = WriteMidiFile(BuildMidiExport({ true, 1 }));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ExportGroove1000ToMidi)->Unit(benchmark::kMillisecond);

} // namespace
