// Playback: the flat playing order of the bars (repeats and simile bars written out), the strokes of the
// rest of the song precomputed at the start with humanised volumes and grace notes, and the mixer
// callback that plays them, the clicks and the song with frame accuracy.
#pragma once

#include "score/cells.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct SongNote {
    float time; // seconds after the playback start point
    float volume; // 0..1
    float openness; // 0..1, Hi-hat only
    uint8_t is_grace; // 1 for a grace stroke of a flam or drag
    uint8_t flags; // the note bits (0 for grace strokes)
    // Where the stroke belongs exactly, for exports that count ticks: its main stroke's position in 48ths
    // of a quarter note from the first cell, how many seconds it lies before that main stroke (graces),
    // and the cell's stored volume and openness.
    uint32_t at48 = 0;
    float lead = 0;
    uint8_t stored_volume = 0, stored_openness = 0;
};

// How far before its main stroke playback plays a flam's grace and a drag's two (seconds), when the
// stroke before leaves room.
constexpr float kFlamLead = 0.03f, kDragLead = 0.12f, kDragSpacing = 0.06f;

// The random source of the strokes' variation: a uniform value in [0, 1) from state; a null draw leaves
// every stroke at its class's level (no variation).
struct StrokeRandom {
    float (*draw)(void* state) = nullptr;
    void* state = nullptr;
};
// The level (0..1) playback gives a stroke of stored volume v before variation, and the spread of its
// variation.
float StrokeLevel(int volume);

// Appends the strokes of one cell from position `first` on, as playback plays them: the cell starts at t
// seconds (advanced by seconds_per_cell) and at cell48 48ths (advanced by 48); humanised volumes and
// openness from random; flams and drags as grace strokes before their main stroke (none before the time
// `earliest`).
void AddStrokes(const Cells::BaseQuarterNote& cell, float& t, uint32_t& cell48, int first, float seconds_per_cell,
    std::vector<SongNote> lists[Cells::kNumTracks], const StrokeRandom& random, float earliest = 0);

// Globals — the playing order, rebuilt by ComputePlaybackBarSequence on the main thread after every
// change of bars, repeats or simile bars.
extern std::vector<int> playback_bar_seq; // ordinary bar indices in playing order
extern std::vector<int> seq_idx_to_simile_bar_idx; // the simile bar each entry stands for, or -1
extern std::vector<int> bar_idx_to_seq_idx; // where each bar is first played

// Globals — the playback position, written by the audio thread (and StartPlaying before it starts),
// read by the main thread every frame.
extern std::atomic<bool> playing;
extern std::atomic<bool> autoscroll;
extern std::atomic<int> playback_seq_idx, playback_note_idx;
extern float next_note_time, next_click_time, next_click_vol; // audio thread
// The tempo playback runs at: secs_per_note copied by StartPlaying (main thread, before playing is set);
// read by the audio thread. A tempo edited while playing takes effect at the next start.
extern float playback_secs_per_note;
extern std::vector<SongNote> song_notes[Cells::kNumTracks]; // built by StartPlaying, then read by the audio thread only
extern int next_note_index[Cells::kNumTracks];
// When playback started, in nanoseconds of playback_clock (the shell sets it to the program's clock, so the
// playing time shown follows the same clock as the rest of a frame; by default a monotonic clock).
extern uint64_t playback_start_time;
extern uint64_t (*playback_clock)();
extern float display_time_offset;

// The views that follow playback: set by the shell once its cameras exist; null hooks do nothing.
struct PlaybackViewHooks {
    void (*save)(); // remember the views before following starts
    void (*restore)(); // return to them when following ends
    void (*follow)(int bar); // show the bar where playback starts (the frame loop follows from there)
};
extern PlaybackViewHooks playback_view_hooks;

void ComputePlaybackBarSequence();
// Starts at a quarter of a bar and a subdivision of it in units of quant (1, 2, 3, 4, 6 or 8), or, when
// `with` loops a passage, at the passage's start. With restart_stream the output stream is (re)started;
// audio export passes false and mixes itself. `with` is what practice adds (its speed, click and mixer are
// read while playing); the plain settings play the score as written.
struct Practice;
void StartPlaying(int bar, int quarter, int subdivision, int quant, bool follow, bool restart_stream);
void StartPlaying(
    int bar, int quarter, int subdivision, int quant, bool follow, bool restart_stream, const Practice& with);
// How long playing from the first bar with these settings lasts, in seconds (the trainer's passes at its
// slowest speed; an endless loop counted once).
double PlayingSeconds(const Practice& with);
// True while playback runs slower or faster than the song and the backing song is therefore silent (read
// by the main thread for its message).
extern std::atomic<bool> song_silenced_by_speed;
void StopPlaying();
// Recording: playback's clock when the first frame of this playback (its first count-in click) is heard,
// as the mixing thread finds it; 0 until that frame is mixed.
extern std::atomic<uint64_t> first_frame_heard_ns;
// Monitoring while nothing plays: the stream keeps running with playback's callback, which plays the
// monitored strokes (main thread, every frame while monitoring is on).
void KeepStreamForMonitoring();
// The views stop following playback (on the main thread: when playback ended by itself, the frame loop
// calls this).
void EndFollowing();
// Without an output device playback still runs, silently: the frame loop mixes the buffers that are due
// by the clock (ns) and discards them, so that the position and the markers move.
void MixWithoutDevice(uint64_t now_ns);
bool AudioCallback(float t0, float t1);
// Appends the strokes of one cell from position `first` on, for the quarter starting at t (seconds after
// the start point); advances t by a quarter.
void AddSongNotes(const Cells::BaseQuarterNote& cell, float& t, int first);
