// Practice: what playback plays besides the score as written. A passage looped, the speed as a percentage
// of the song's tempo (and a trainer that raises it every few passes), a count-in, a click of quarters,
// eighths, sixteenths or triplets with an accented downbeat, and a mixer of the kit's drums (mute, solo,
// level). The audio export writes it when asked ("export as heard", ludra-convert's practice options).
//
// Threads: the main thread sets every field. The audio thread reads the speed, the click, the mixer and
// the trainer while playing (atomics; a change is heard from the next buffer); the loop and the count-in
// are read only by StartPlaying (a change takes effect at the next start). The audio thread writes
// heard_speed_percent, the speed it plays now (the trainer raises it).
#pragma once

#include "score/cells.h"

#include <atomic>
#include <string>
#include <vector>

enum class ClickBeat : int { Quarter, Eighth, Sixteenth, Triplet };

constexpr int kMinSpeedPercent = 25, kMaxSpeedPercent = 200;
constexpr int kMaxCountInBars = 2;
// How often an audio export as heard writes a loop that plays until stopped (without the trainer).
constexpr int kLoopPassesExported = 4;

struct Practice {
    std::atomic<int> speed_percent { 100 }; // 25..200
    std::atomic<int> click_beat { static_cast<int>(ClickBeat::Eighth) };
    std::atomic<bool> accent_downbeat { false };
    // The mixer, per drum: muted, soloed (when any drum is soloed only soloed drums sound), level in
    // percent (0..100).
    std::atomic<bool> muted[Cells::kNumTracks] {}, soloed[Cells::kNumTracks] {};
    std::atomic<int> level[Cells::kNumTracks];
    // The speed trainer: while looping, from start_percent up by step_percent every `every` passes, until
    // target_percent, where it stays.
    std::atomic<bool> trainer { false };
    std::atomic<int> trainer_start { 70 }, trainer_step { 5 }, trainer_every { 2 }, trainer_target { 100 };
    // Read at the start of playback: the loop (the bars first..last, indices of `bars`; passes 0 loop
    // until stopped) and the count-in (bars of the first bar's meter; also before every pass).
    bool loop = false;
    int loop_first = 0, loop_last = 0, loop_passes = 0;
    static constexpr int kMaxLoopPasses = 999;
    int count_in_bars = 0;
    bool count_in_every_pass = false;
    // Recording: after the song's last bar playback goes on counting bars of its meter (the click, when
    // on) until stopped, at most kOpenEndBars of them.
    bool open_end = false;
    static constexpr int kOpenEndBars = 999;

    mutable std::atomic<int> heard_speed_percent { 100 }; // audio thread

    Practice();
    // Everything back to playing the score as written.
    void Reset();
    // True when nothing differs from playing the score as written (the plain playback of before).
    bool Plain() const;
    // The gain each drum's strokes get from the mixer (0: not heard), read by the mixing thread each buffer.
    void Gains(float gains[Cells::kNumTracks]) const;
};

// Globals — the practice settings of playback (main thread; the audio thread reads as above).
extern Practice practice;
// The settings that play the score as written.
const Practice& AsWritten();

// The groups of drums that "mute my drum" and the command line name.
struct DrumGroup {
    const char* name; // on the command line: "hihat"
    const char* label; // in the dialog: "hi-hat"
    std::vector<int> tracks;
};
const std::vector<DrumGroup>& DrumGroups();

// The drums of a comma list of drum names (as --info names them, any case, spaces and hyphens ignored) and
// groups: kick, snare, hihat, toms, cymbals, all. False for an unknown name, with *error naming the valid
// ones.
bool ParseDrumList(const std::string& text, std::vector<int>& tracks, std::string* error);
// The click's beats, by name ("quarter", "eighth", "sixteenth", "triplet"); false for another name.
bool ParseClickBeat(const std::string& text, ClickBeat& beat);
