// Playback sequencing: the playing order, the strokes of a playback with humanised volumes, grace notes
// and hands, and the mixer callback that starts them inside each buffer. StartPlaying builds everything
// on the main thread before it installs the callback; from then on the audio thread owns the strokes.
#include "audio/playback.h"
#include "engrave/codes.h"

#include "platform/messages.h"
#include "audio/sound.h"
#include "score/road_map.h"
#include "score/score.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

std::vector<int> playback_bar_seq;
std::vector<int> seq_idx_to_simile_bar_idx;
std::vector<int> bar_idx_to_seq_idx;
std::atomic<bool> playing { false };
std::atomic<bool> autoscroll { false };
std::atomic<int> playback_seq_idx { 0 }, playback_note_idx { 0 };
float next_note_time, next_click_time, next_click_vol;
float playback_secs_per_note = 0.6f;
std::vector<SongNote> song_notes[Cells::kNumTracks];
int next_note_index[Cells::kNumTracks];
uint64_t playback_start_time;
static uint64_t SteadyNow()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
uint64_t (*playback_clock)() = SteadyNow;
float display_time_offset;
PlaybackViewHooks playback_view_hooks;

namespace {

struct PrevNote {
    int hand; // 3: alternate variants (the sample bank toggles), else the last hand
    float time;
};
PrevNote prev_note[Cells::kNumTracks];

float GlobalRandom(void*)
{
    return static_cast<float>(std::rand()) / 2147483648.0f;
}

// Playback's variation: the global generator.
const StrokeRandom kPlaybackRandom { GlobalRandom, nullptr };

float Humanise(float base, float spread, const StrokeRandom& r)
{
    if (!r.draw) return base;
    return base + ((r.draw(r.state) + r.draw(r.state) + r.draw(r.state)) / 3 - 0.5f) * spread;
}

// Volume classes: their level and the spread of its variation.
void LevelOf(int v, float& base, float& spread)
{
    if (v > 203)
        base = 0.9f, spread = 0.1f;
    else if (v < 51)
        base = 0.1f, spread = 0.02f;
    else
        base = 0.5f, spread = 0.05f;
}

} // namespace

void ComputePlaybackBarSequence()
{
    const PlayingOrder order = MakePlayingOrder(bars);
    playback_bar_seq.clear();
    seq_idx_to_simile_bar_idx.clear();
    for (const PlayedBar& p : order.bars) {
        playback_bar_seq.push_back(p.bar);
        seq_idx_to_simile_bar_idx.push_back(p.simile_bar);
    }
    bar_idx_to_seq_idx = order.first_entry;
}

float StrokeLevel(int volume)
{
    float base, spread;
    LevelOf(volume, base, spread);
    return base;
}

void AddSongNotes(const Cells::BaseQuarterNote& cell, float& t, int first)
{
    uint32_t cell48 = 0;
    AddStrokes(cell, t, cell48, first, playback_secs_per_note, song_notes, kPlaybackRandom);
}

void AddStrokes(const Cells::BaseQuarterNote& cell, float& t, uint32_t& cell48, int first, float seconds_per_cell,
    std::vector<SongNote> lists[Cells::kNumTracks], const StrokeRandom& random)
{
    struct Grace {
        float lead, factor, min_gap, fraction;
    };
    static const Grace kFlam { kFlamLead, 0.5f, 0.03f, 0.5f }, kDrag { kDragLead, 0.4f, kDragSpacing, 0.333f };
    for (int p = std::max(first, 0); p < Cells::kNumPositions; p++) {
        for (int k = 0; k < Cells::kNumTracks; k++) {
            const uint8_t bits = cell.note_flags[k][p];
            if (!codes.IsTrackWritten(k) || !(bits & NOTE_PRESENT)) continue;
            const float time = t + static_cast<float>(subdivs[p]) * seconds_per_cell / 48;
            const int v = cell.note_volumes[k][p];
            float base, spread;
            LevelOf(v, base, spread);
            const float volume = std::clamp(Humanise(base, spread, random), 0.0f, 1.0f);
            float openness = 0;
            if (k == Cells::Hihat)
                openness = std::clamp(
                    static_cast<float>(cell.hihat_openness[p]) / 255 + Humanise(0, 0.1f, random), 0.0f, 1.0f);
            const uint32_t at48 = cell48 + static_cast<uint32_t>(subdivs[p]);
            const uint8_t stored_openness = k == Cells::Hihat ? cell.hihat_openness[p] : 0;
            std::vector<SongNote>& list = lists[k];
            if (bits & (NOTE_FLAM | NOTE_DRAG)) {
                const Grace& g = (bits & NOTE_FLAM) ? kFlam : kDrag;
                float at = time - g.lead;
                if (at >= 0) {
                    // The last stroke already listed that is not later than this one.
                    size_t after = list.size();
                    while (after > 0 && list[after - 1].time > time)
                        after--;
                    float spacing = 0.06f;
                    if (after > 0 && at - list[after - 1].time < g.min_gap) {
                        const float prev = list[after - 1].time;
                        at = prev + (time - prev) * g.fraction;
                        spacing = (time - prev) * g.fraction;
                    }
                    const SongNote grace { at, g.factor * volume, openness, 1, 0, at48, time - at,
                        static_cast<uint8_t>(v), stored_openness };
                    list.insert(list.begin() + static_cast<ptrdiff_t>(after), grace);
                    if (bits & NOTE_DRAG) {
                        SongNote second = grace;
                        second.time = at + spacing;
                        second.lead = time - second.time;
                        list.insert(list.begin() + static_cast<ptrdiff_t>(after) + 1, second);
                    }
                }
            }
            list.push_back({ time, volume, openness, 0, bits, at48, 0, static_cast<uint8_t>(v), stored_openness });
        }
    }
    t += seconds_per_cell;
    cell48 += 48;
}

void StartPlaying(int bar, int quarter, int subdivision, int quant, bool follow, bool restart_stream)
{
    playback_secs_per_note = secs_per_note; // the audio thread reads this copy, never the editable tempo
    if (bars.empty() || playback_bar_seq.empty()) return;
    bar = std::clamp(bar, 0, static_cast<int>(bars.size()) - 1);
    const int seq_start = std::min(bar_idx_to_seq_idx[bar], static_cast<int>(playback_bar_seq.size()) - 1);
    const int first_bar = playback_bar_seq[seq_start];
    quarter = std::clamp(quarter, 0, static_cast<int>(bars[first_bar].notes.size()) - 1);
    if (quant <= 0) quant = 1;
    subdivision = std::clamp(subdivision, 0, quant - 1);
    playback_seq_idx.store(seq_start, std::memory_order_relaxed);
    playback_note_idx.store(quarter, std::memory_order_relaxed);
    if (follow) {
        if (playback_view_hooks.save) playback_view_hooks.save();
        autoscroll.store(true, std::memory_order_relaxed);
        if (playback_view_hooks.follow) playback_view_hooks.follow(first_bar);
    }

    int q = quarter;
    for (int k = 0; k < seq_start; k++)
        q += static_cast<int>(bars[playback_bar_seq[k]].notes.size());
    const float f = static_cast<float>(subdivision) / static_cast<float>(quant);
    const float start = (static_cast<float>(q) + f) * playback_secs_per_note;
    next_note_time = (1 - f) * playback_secs_per_note;
    next_click_time = -f * playback_secs_per_note;
    next_click_vol = 1.0f;
    if (subdivision > 0) {
        if (f < 0.501f) {
            next_click_time = (0.5f - f) * playback_secs_per_note;
            next_click_vol = 0.35f;
        } else {
            next_click_time = next_note_time;
        }
    }
    for (int k = 0; k < Cells::kNumTracks; k++) {
        next_note_index[k] = 0;
        song_notes[k].clear();
    }
    float t = -f * playback_secs_per_note;
    display_time_offset = start;
    const Bar& first = bars[first_bar];
    AddSongNotes(first.notes[quarter], t, subdiv_indices[subdivision * 48 / quant]);
    for (int k = quarter + 1; k < static_cast<int>(first.notes.size()); k++)
        AddSongNotes(first.notes[k], t, 0);
    for (size_t s = static_cast<size_t>(seq_start) + 1; s < playback_bar_seq.size(); s++)
        for (const Cells::QuarterNote& cell : bars[playback_bar_seq[s]].notes)
            AddSongNotes(cell, t, 0);

    for (int k = 0; k < Cells::kNumTracks; k++) {
        const bool variants = k == Cells::Kick || k == Cells::Kick2 || k == Cells::CrossStick || k == Cells::HihatPedal
            || k == Cells::HihatSplash;
        prev_note[k] = { variants ? 3 : 1, -1000 };
    }
    if (sound.HasSong()) sound.PlaySong(1.0f, start + static_cast<float>(doc_settings.song_start_offset) * 0.001f);

    playing.store(true, std::memory_order_release);
    sound.SetMixCallback(AudioCallback);
    if (restart_stream) sound.Resume();
    playback_start_time = playback_clock();
}

void EndFollowing()
{
    if (!autoscroll.load(std::memory_order_relaxed)) return;
    if (playback_view_hooks.restore) playback_view_hooks.restore();
    autoscroll.store(false, std::memory_order_relaxed);
}

void StopPlaying()
{
    playing.store(false, std::memory_order_release);
    sound.FadeOut();
    EndFollowing();
}

namespace {

// Mixing by the clock while no device stream runs (the mix is thrown away; the position advances).
struct DevicelessMixing {
    uint64_t start_ns = 0, mixed_frames = 0; // the clock at the start of the count, and the frames mixed since
    uint64_t started_at = 0; // the playback_start_time the count belongs to
    Audio::MixCallback running = nullptr; // the callback being run, null none
} deviceless;

} // namespace

void MixWithoutDevice(uint64_t now_ns)
{
    if (sound.HasStream() || !sound.GetMixCallback()) {
        deviceless.running = nullptr;
        return;
    }
    // A new playback (or a clock that went back) starts the count again.
    if (deviceless.running == nullptr || now_ns < deviceless.start_ns || deviceless.started_at != playback_start_time) {
        deviceless.running = sound.GetMixCallback();
        deviceless.start_ns = now_ns;
        deviceless.started_at = playback_start_time;
        deviceless.mixed_frames = 0;
    }
    const uint64_t due = (now_ns - deviceless.start_ns) * Audio::kSampleRate / 1000000000u;
    float out[512];
    int buffers = 0;
    while (deviceless.mixed_frames + 256 <= due && buffers++ < 4096) {
        deviceless.mixed_frames += 256;
        if (sound.Mix(out, 256)) {
            sound.SetMixCallback(nullptr);
            deviceless.running = nullptr;
            break;
        }
    }
}

bool AudioCallback(float t0, float t1)
{
    if (!playing.load(std::memory_order_acquire)) return sound.GetNumPlayingSounds() > 0;

    // Position.
    const int seq_length = static_cast<int>(playback_bar_seq.size());
    int seq = playback_seq_idx.load(std::memory_order_relaxed);
    int note = playback_note_idx.load(std::memory_order_relaxed);
    while (seq < seq_length && t0 <= next_note_time && next_note_time < t1) {
        next_note_time += playback_secs_per_note;
        if (++note >= static_cast<int>(bars[playback_bar_seq[seq]].notes.size())) {
            note = 0;
            seq++;
        }
    }
    playback_seq_idx.store(seq, std::memory_order_relaxed);
    playback_note_idx.store(note, std::memory_order_relaxed);

    // The end of the sequence, unless the song still plays.
    if (seq >= seq_length) {
        const bool song_plays = sound.HasSong() && sound.GetPlayingTime(&sound.Song()) >= 0;
        if (!song_plays) playing.store(false, std::memory_order_release); // the main thread ends following
    }

    // Strokes.
    for (int k = 0; k < Cells::kNumTracks; k++) {
        const std::vector<SongNote>& list = song_notes[k];
        int& i = next_note_index[k];
        while (i < static_cast<int>(list.size()) && list[i].time < t1) {
            const SongNote& n = list[i];
            if (n.time < t0) { // before the start point (cannot happen for listed strokes)
                i++;
                continue;
            }
            PrevNote& prev = prev_note[k];
            int hand;
            if (prev.hand == 3) {
                hand = 3;
                prev.time = n.time;
            } else if (!n.is_grace) {
                hand = prev.hand == 1 && n.time - prev.time < 0.249f ? 0 : 1;
                prev.hand = hand;
                prev.time = n.time;
            } else {
                float main_time = n.time;
                for (size_t j = static_cast<size_t>(i) + 1; j < list.size(); j++)
                    if (!list[j].is_grace) {
                        main_time = list[j].time;
                        break;
                    }
                hand = prev.hand == 1 && main_time - prev.time < 0.249f ? 1 : 0;
            }
            if (n.flags & NOTE_LEFT) hand = 0;
            if (n.flags & NOTE_RIGHT) hand = 1;
            const float offset = -(n.time - t0);
            if (k == Cells::Hihat)
                sound.PlayHihatSample(n.volume, hand, n.openness, offset);
            else
                sound.PlaySample(static_cast<Sound::DrumType>(k), n.volume, hand, offset);
            i++;
        }
    }

    // Clicks.
    if (playing.load(std::memory_order_relaxed)) {
        while (t0 <= next_click_time && next_click_time < t1) {
            if (doc_settings.click_enabled) sound.PlayClick(next_click_vol, -(next_click_time - t0));
            next_click_time += 0.5f * playback_secs_per_note;
            next_click_vol = next_click_vol > 0.5f ? 0.35f : 1.0f;
        }
    }
    return true;
}
