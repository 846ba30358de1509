// WAV export through the mixer, driven on the main thread with the output stream stopped. The samples go
// to a temporary file in large writes; the header's sizes are completed at the end.
#include "audio/wav_export.h"

#include "platform/messages.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/score.h"
#include "score/undo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Cleared at the start of each ExportWav and set only when should_abort ends the render loop.
bool export_wav_cancelled;

namespace {

// Little-endian, lowest byte first, as the RIFF fields need: 16 is stored as 10 00 00 00.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void ShowProgressInTitle(int percent)
{
    if (!window_title_sink) return;
    char title[96];
    std::snprintf(title, sizeof title, msg::kExportingWav, percent);
    window_title_sink(title);
}

bool EscapePressed()
{
    return MacIsEscPressed();
}

// Scales by 32766, truncates toward zero, then clamps: 0.5 gives 16383, 1.2 gives 39319 and is
// clamped to 32767, and -2 gives -32768.
int16_t ToInt16(float v)
{
    const float s = std::trunc(v * 32766.0f);
    return static_cast<int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}

} // namespace

bool ExportWav(const char* path, void (*progress)(int percent), bool (*should_abort)(), double* seconds)
{
    if (!progress) progress = ShowProgressInTitle;
    if (!should_abort) should_abort = EscapePressed;
    ReplacingFile file;
    if (!file.Begin(path, nullptr)) return false;
    // A 44-byte PCM header with format 1, two channels and 16 bits. Byte rate is rate × 4 and
    // block align 4 because each frame holds two 2-byte samples. The sizes at offsets 4 and 40
    // stay zero until the render ends.
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, 2);
    PutU32(header + 24, Audio::kSampleRate);
    PutU32(header + 28, Audio::kSampleRate * 4);
    PutU16(header + 32, 4);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    file.Write(header, sizeof header);

    export_wav_cancelled = false;
    sound.Pause(); // the stream must not mix at the same time
    sound.StopAllSounds();
    // A zero-frame mix after the stop lets the mixer drop the silenced voices before rendering
    // starts.
    sound.Mix(nullptr, 0); // releases the silenced voices
    ComputePlaybackBarSequence();
    // The expected length is used only for progress: one secs_per_note for each entry in the notes
    // of every bar played, or the backing song's duration when that is longer.
    int quarters = 0;
    for (int b : playback_bar_seq)
        quarters += static_cast<int>(bars[b].notes.size());
    double expected = quarters * static_cast<double>(secs_per_note);
    if (sound.HasSong()) expected = std::max(expected, static_cast<double>(sound.SongDuration()));

    StartPlaying(0, 0, 0, 1, false, false);
    constexpr int kFrames = 256, kBuffersPerWrite = 64;
    float mixed[2 * kFrames];
    std::vector<int16_t> out;
    out.reserve(2 * kFrames * kBuffersPerWrite);
    int64_t frames = 0;
    int shown = -1;
    auto last_poll = std::chrono::steady_clock::now() - std::chrono::milliseconds(20); // poll at once
    for (;;) {
        const int done = sound.Mix(mixed, kFrames);
        for (float v : mixed)
            out.push_back(ToInt16(v));
        frames += kFrames;
        // Flushes once the reserved capacity fills (at least 64 mixes of 256 stereo frames) or on
        // the last mix.
        if (out.size() >= out.capacity() || done) {
            file.Write(out.data(), out.size() * sizeof(int16_t));
            out.clear();
        }
        if (done) break;
        // Rendered frames over expected frames, plus 0.5 to round, then clamped to 0..100. For
        // example, 22050 frames of an expected 1 s at 44100 Hz gives 50.5, which becomes 50. When
        // nothing is expected, it reads 100.
        const double p = expected > 0 ? static_cast<double>(frames) / (expected * Audio::kSampleRate) * 100 + 0.5 : 100;
        const int percent = static_cast<int>(std::min(std::max(p, 0.0), 100.0));
        if (percent != shown) progress(shown = percent);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_poll >= std::chrono::milliseconds(20)) {
            last_poll = now;
            if (should_abort()) {
                export_wav_cancelled = true;
                break;
            }
        }
    }
    if (!out.empty()) file.Write(out.data(), out.size() * sizeof(int16_t));
    // Teardown in the same order as the preparation: stop playback, silence the voices, drop the
    // mix callback, then mix zero frames to release them.
    playing.store(false);
    sound.StopAllSounds();
    sound.SetMixCallback(nullptr);
    sound.Mix(nullptr, 0);
    // Restores the normal title only when the title was showing progress.
    if (window_title_sink && progress == ShowProgressInTitle)
        window_title_sink(WindowTitle(drx_file_name, made_unsaved_changes).c_str());

    // Four bytes per frame, capped so that data_bytes + 36 still fits the 32-bit RIFF size at
    // offset 4.
    const uint32_t data_bytes = static_cast<uint32_t>(std::min<int64_t>(frames * 4, 0xffffffffLL - 36));
    uint8_t size[4];
    PutU32(size, data_bytes + 36);
    file.WriteAt(4, size, 4);
    PutU32(size, data_bytes);
    file.WriteAt(40, size, 4);
    if (!file.Commit(nullptr)) return false;
    // Counts every frame mixed, including the whole of the last 256-frame buffer.
    if (seconds) *seconds = static_cast<double>(frames) / Audio::kSampleRate;
    return true;
}

bool DoExportWav(std::string* written, double* seconds)
{
    if (playing.load()) StopPlaying();
    std::string path;
    if (!MacSaveFileDialog("Save", "Choose a WAV file (*.wav)", { "wav" }, false, path)) return false;
    if (!ExportWav(path.c_str(), nullptr, nullptr, seconds)) {
        MacMessageBox(msg::kFileExportFailed);
        return false;
    }
    if (written) *written = path;
    return true;
}
