// Playback sequencing: the playing order, the strokes of a playback with humanised volumes, grace notes
// and hands, and the mixer callback that starts them inside each buffer. StartPlaying builds everything
// on the main thread before it installs the callback; from then on the audio thread owns the strokes.
#include "audio/playback.h"

#include "audio/midi_input.h"
#include "engrave/codes.h"

#include "platform/messages.h"
#include "audio/practice.h"
#include "audio/song_stretch.h"
#include "audio/sound.h"
#include "score/road_map.h"
#include "score/score.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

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
std::atomic<bool> song_silenced_by_speed { false };
std::atomic<uint64_t> first_frame_heard_ns { 0 };

namespace {

struct PrevNote {
    int hand; // 3: alternate variants (the sample bank toggles), else the last hand
    float time;
};
PrevNote prev_note[Cells::kNumTracks];

// What practice playback plays, built by StartPlaying before playing is set, then read by the audio thread.
// Times are seconds of the song at its own tempo ("local" times: from the start of a pass's music).
struct QuarterMark {
    float time; // its start, local
    int seq, note; // where it stands in the playing order
};
struct Timeline {
    bool general = false; // false: the plain playback (the score as written, from the start point)
    bool loop = false;
    double body = 0; // the music of a pass: the passage, or the rest of the song
    double lead_first = 0, lead_each = 0; // count-in before the first pass, before every later one
    int passes = 1; // 0: until stopped
    int count_in_meter = 4; // quarters of a count-in bar
    std::vector<QuarterMark> quarters;
    double song_at = 0; // the backing song's second at local time 0
    int seq_end = 0; // the playing order's index after the last bar played
} timeline;

// Where practice playback is (audio thread; StartPlaying sets it first). Frames map to "unrolled" seconds
// through an anchor: the anchor frame is local time anchor_v of pass anchor_pass, and from there song time
// passes `speed` times as fast as real time. A new speed sets a new anchor.
struct Transport {
    int64_t anchor_frame = 0;
    int anchor_pass = 0;
    double anchor_v = 0;
    double speed = 1;
    int speed_percent = 100;
    int seam_pass = 0; // the last pass whose start was handled
} transport;

// The practice settings playback plays with (StartPlaying sets it before playing is set).
const Practice* heard = &practice;

// The backing song at another speed (its position from the transport, on the mixing thread).
SongStretch song_stretch;
bool song_stretchable = false; // StartPlaying made the stretcher for the song
double SongSecondAt(int64_t frame);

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
    std::vector<SongNote> lists[Cells::kNumTracks], const StrokeRandom& random, float earliest)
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
                if (at >= earliest) {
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

namespace {

// The entry of the playing order stands for this bar of `bars` (a simile bar, or the bar itself).
int StandsFor(size_t seq)
{
    const int simile = seq < seq_idx_to_simile_bar_idx.size() ? seq_idx_to_simile_bar_idx[seq] : -1;
    return simile >= 0 ? simile : playback_bar_seq[seq];
}

int ClampedPercent(int percent)
{
    return std::clamp(percent, kMinSpeedPercent, kMaxSpeedPercent);
}

// The trainer's speed on pass k.
int TrainerPercent(const Practice& p, int k)
{
    const int start = p.trainer_start.load(std::memory_order_relaxed);
    const int step = p.trainer_step.load(std::memory_order_relaxed);
    const int every = std::max(1, p.trainer_every.load(std::memory_order_relaxed));
    const int target = p.trainer_target.load(std::memory_order_relaxed);
    const int percent = start + step * (k / every);
    return ClampedPercent(step >= 0 ? std::min(percent, std::max(start, target)) : std::max(percent, target));
}

// The entries of the playing order played: the passage looped, or the song from seq_start.
std::vector<int> PlayedEntries(const Practice& with, int seq_start)
{
    const int seq_length = static_cast<int>(playback_bar_seq.size());
    std::vector<int> entries;
    if (!with.loop || bars.empty()) {
        for (int s = std::max(seq_start, 0); s < seq_length; s++)
            entries.push_back(s);
        return entries;
    }
    const int last_bar = static_cast<int>(bars.size()) - 1;
    int first = std::clamp(with.loop_first, 0, last_bar), last = std::clamp(with.loop_last, 0, last_bar);
    if (first > last) std::swap(first, last);
    seq_start = std::clamp(bar_idx_to_seq_idx[static_cast<size_t>(first)], 0, seq_length - 1);
    int end = seq_length - 1;
    for (int s = seq_start; s < seq_length; s++)
        if (StandsFor(static_cast<size_t>(s)) == last) {
            end = s;
            break;
        }
    // The play order from the first bar to the last, without what a jump out of the passage plays.
    for (int s = seq_start; s <= end; s++)
        if (StandsFor(static_cast<size_t>(s)) >= first && StandsFor(static_cast<size_t>(s)) <= last)
            entries.push_back(s);
    return entries;
}

// The timeline of practice playback: the strokes and quarters of the passage (looping) or of the song from
// the start point, the count-in and where the backing song stands. Main thread, before playing is set.
// With strokes false the strokes listed already (by the plain playback, from the same start) are kept.
void BuildTimeline(const Practice& with, int seq_start, int quarter, int subdivision, int quant, bool strokes)
{
    Timeline& tl = timeline;
    const float spn = playback_secs_per_note;
    const int seq_length = static_cast<int>(playback_bar_seq.size());
    const std::vector<int> entries = PlayedEntries(with, seq_start);
    if (with.loop) quarter = 0, subdivision = 0;
    if (strokes)
        for (int k = 0; k < Cells::kNumTracks; k++) {
            next_note_index[k] = 0;
            song_notes[k].clear();
        }
    tl.quarters.clear();
    const float f = static_cast<float>(subdivision) / static_cast<float>(quant);
    float t = -f * spn;
    for (size_t e = 0; e < entries.size(); e++) {
        const Bar& b = bars[playback_bar_seq[entries[e]]];
        for (int n = e == 0 ? quarter : 0; n < static_cast<int>(b.notes.size()); n++) {
            tl.quarters.push_back({ t, entries[e], n });
            if (!strokes) {
                t += spn;
                continue;
            }
            uint32_t cell48 = 0;
            const int first = e == 0 && n == quarter ? subdiv_indices[subdivision * 48 / quant] : 0;
            AddStrokes(b.notes[n], t, cell48, first, spn, song_notes, kPlaybackRandom,
                -std::numeric_limits<float>::infinity());
        }
    }
    // Recording past the song's end: bars of the last meter, counted on (quarters beyond the playing order).
    if (with.open_end && !with.loop && !entries.empty()) {
        const int meter = static_cast<int>(bars[playback_bar_seq[entries.back()]].notes.size());
        for (int b = 0; b < Practice::kOpenEndBars; b++)
            for (int n = 0; n < meter; n++, t += spn)
                tl.quarters.push_back({ t, seq_length, n });
    }
    tl.general = strokes;
    tl.loop = with.loop;
    tl.body = t;
    tl.seq_end = entries.empty() ? seq_length : entries.back() + 1;
    tl.passes = with.loop ? std::max(0, with.loop_passes) : 1;
    tl.count_in_meter = entries.empty() ? 4 : static_cast<int>(bars[playback_bar_seq[entries[0]]].notes.size());
    tl.lead_first = std::clamp(with.count_in_bars, 0, kMaxCountInBars) * tl.count_in_meter * static_cast<double>(spn);
    tl.lead_each = with.loop && with.count_in_every_pass ? tl.lead_first : 0;
    int q = quarter;
    for (int s = 0; s < (entries.empty() ? 0 : entries[0]); s++)
        q += static_cast<int>(bars[playback_bar_seq[s]].notes.size());
    tl.song_at = (q + static_cast<double>(f)) * spn + doc_settings.song_start_offset * 0.001;

    const int percent = ClampedPercent(
        with.trainer.load(std::memory_order_relaxed) ? TrainerPercent(with, 0) : with.speed_percent.load());
    transport = Transport();
    transport.anchor_v = -tl.lead_first;
    transport.speed_percent = percent;
    transport.speed = percent / 100.0;
    with.heard_speed_percent.store(percent, std::memory_order_relaxed);
}

} // namespace

void StartPlaying(int bar, int quarter, int subdivision, int quant, bool follow, bool restart_stream)
{
    StartPlaying(bar, quarter, subdivision, quant, follow, restart_stream, practice);
}

double PlayingSeconds(const Practice& with)
{
    double quarters = 0;
    for (int s : PlayedEntries(with, 0))
        quarters
            += static_cast<double>(bars[static_cast<size_t>(playback_bar_seq[static_cast<size_t>(s)])].notes.size());
    const int meter
        = playback_bar_seq.empty() ? 4 : static_cast<int>(bars[static_cast<size_t>(playback_bar_seq[0])].notes.size());
    const double count_in = std::clamp(with.count_in_bars, 0, kMaxCountInBars) * meter;
    const int passes = with.loop ? std::max(1, with.loop_passes) : 1;
    quarters = count_in + passes * quarters + (with.loop && with.count_in_every_pass ? (passes - 1) * count_in : 0);
    const int percent = with.trainer.load() ? std::min(with.trainer_start.load(), with.trainer_target.load())
                                            : with.speed_percent.load();
    return quarters * static_cast<double>(secs_per_note) * 100 / ClampedPercent(percent);
}

void StartPlaying(
    int bar, int quarter, int subdivision, int quant, bool follow, bool restart_stream, const Practice& with)
{
    // A playback started over a running one (a loop switched on, a restart at the mouse): the stream stops
    // first, so that the audio thread is out of the strokes and the timeline before they are rebuilt.
    if (restart_stream) sound.Pause();
    playback_secs_per_note = secs_per_note; // the audio thread reads this copy, never the editable tempo
    first_frame_heard_ns.store(0, std::memory_order_relaxed);
    if (bars.empty() || playback_bar_seq.empty()) return;
    heard = &with;
    timeline.general = false;
    song_silenced_by_speed.store(false, std::memory_order_relaxed);
    if (with.loop) bar = std::clamp(std::min(with.loop_first, with.loop_last), 0, static_cast<int>(bars.size()) - 1);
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
    if (with.Plain()) { // practice playback lists its own strokes (BuildTimeline)
        AddSongNotes(first.notes[quarter], t, subdiv_indices[subdivision * 48 / quant]);
        for (int k = quarter + 1; k < static_cast<int>(first.notes.size()); k++)
            AddSongNotes(first.notes[k], t, 0);
        for (size_t s = static_cast<size_t>(seq_start) + 1; s < playback_bar_seq.size(); s++)
            for (const Cells::QuarterNote& cell : bars[playback_bar_seq[s]].notes)
                AddSongNotes(cell, t, 0);
    }

    for (int k = 0; k < Cells::kNumTracks; k++) {
        const bool variants = k == Cells::Kick || k == Cells::Kick2 || k == Cells::CrossStick || k == Cells::HihatPedal
            || k == Cells::HihatSplash;
        prev_note[k] = { variants ? 3 : 1, -1000 };
    }
    // The plain playback keeps a timeline beside it, for a speed or click chosen while it plays.
    BuildTimeline(with, seq_start, quarter, subdivision, quant, !with.Plain());
    song_stretchable = sound.HasSong() && song_stretch.Prepare(&sound.Song(), &sound.song_volume, SongSecondAt);
    sound.SetMixSource(song_stretchable ? &song_stretch : nullptr);
    if (timeline.general) {
        if (sound.HasSong() && transport.speed_percent == 100)
            sound.PlaySong(1.0f, static_cast<float>(timeline.song_at - timeline.lead_first));
        else if (song_stretchable)
            song_stretch.SetSpeed(transport.speed_percent);
        else if (sound.HasSong())
            song_silenced_by_speed.store(true, std::memory_order_relaxed);
    } else if (sound.HasSong()) {
        sound.PlaySong(1.0f, start + static_cast<float>(doc_settings.song_start_offset) * 0.001f);
    }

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
    sound.SetMixSource(nullptr);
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

namespace {

// The hand of a stroke at `time` (seconds), of a grace stroke's main stroke at main_time, from the last
// strokes of its drum; the sticking written wins.
int StrokeHand(int k, const SongNote& n, float time, float main_time)
{
    PrevNote& prev = prev_note[k];
    int hand;
    if (prev.hand == 3) {
        hand = 3;
        prev.time = time;
    } else if (!n.is_grace) {
        hand = prev.hand == 1 && time - prev.time < 0.249f ? 0 : 1;
        prev.hand = hand;
        prev.time = time;
    } else {
        hand = prev.hand == 1 && main_time - prev.time < 0.249f ? 1 : 0;
    }
    if (n.flags & NOTE_LEFT) hand = 0;
    if (n.flags & NOTE_RIGHT) hand = 1;
    return hand;
}

// The mixer's gain of every drum for this buffer.
void MixerGains(float gains[Cells::kNumTracks])
{
    heard->Gains(gains);
}

void PlayStroke(int k, const SongNote& n, int hand, float offset, float gain)
{
    if (!(gain > 0)) return;
    if (k == Cells::Hihat)
        sound.PlayHihatSample(n.volume, hand, n.openness, offset, gain);
    else
        sound.PlaySample(static_cast<Sound::DrumType>(k), n.volume, hand, offset, gain);
}

// [SECTION] Practice playback: loops, speed, count-in, the click's beats

constexpr double kRate = Audio::kSampleRate;

// Where pass k's music starts, in seconds from the anchor at the song's speed.
double PassBody(int k)
{
    return -transport.anchor_v + (k - transport.anchor_pass) * (timeline.body + timeline.lead_each);
}

double LeadOf(int k)
{
    return k == 0 ? timeline.lead_first : timeline.lead_each;
}

bool PassExists(int k)
{
    return timeline.passes == 0 || k < timeline.passes;
}

// The frame of a time w seconds from the anchor at the song's speed.
int64_t FrameOf(double w)
{
    return transport.anchor_frame + std::llround(w * kRate / transport.speed);
}

double SecondsAt(int64_t frame)
{
    return static_cast<double>(frame - transport.anchor_frame) * transport.speed / kRate;
}

// The pass (its count-in and its music) that holds a time w from the anchor.
int PassAt(double w)
{
    const double end = PassBody(transport.anchor_pass) + timeline.body;
    const double period = timeline.body + timeline.lead_each;
    if (w < end || !(period > 0)) return transport.anchor_pass;
    return transport.anchor_pass + 1 + static_cast<int>(std::floor((w - end) / period));
}

// From this frame on the song runs at `percent`; the backing song is heard only at the song's own speed.
void SetSpeed(int64_t frame, int percent)
{
    const double w = SecondsAt(frame);
    const int k = PassAt(w);
    const double v = w - PassBody(k);
    transport.anchor_frame = frame;
    transport.anchor_pass = k;
    transport.anchor_v = v;
    transport.speed_percent = percent;
    transport.speed = percent / 100.0;
    heard->heard_speed_percent.store(percent, std::memory_order_relaxed);
    if (!sound.HasSong()) return;
    // The song's own voice at its own speed, else the stretched song (or, without a stretcher, silence).
    const bool voice = sound.GetPlayingTime(&sound.Song()) >= 0;
    if (song_stretchable) song_stretch.SetSpeed(percent);
    if (percent != 100) {
        if (voice) sound.StopSong();
        song_silenced_by_speed.store(!song_stretchable, std::memory_order_relaxed);
    } else if (!voice) {
        sound.PlaySong(1.0f, static_cast<float>(timeline.song_at + v));
        song_silenced_by_speed.store(false, std::memory_order_relaxed);
    }
}

// Plays what pass k holds between two frames of the buffer starting at f0: strokes, clicks and count-in.
void PlayPass(int k, int64_t f0, int64_t from, int64_t to, const float gains[Cells::kNumTracks])
{
    if (from >= to) return;
    const double body_at = PassBody(k);
    const double v_from = SecondsAt(from) - body_at, v_to = SecondsAt(to) - body_at;
    const auto offset
        = [f0](int64_t frame) { return -static_cast<float>((static_cast<double>(frame - f0) + 0.5) / kRate); };
    const auto before = [](const SongNote& n, double time) { return n.time < time; };
    for (int t = 0; t < Cells::kNumTracks; t++) {
        const std::vector<SongNote>& list = song_notes[t];
        // Grace strokes keep their lead in real time: look a little beyond the window.
        for (auto it = std::lower_bound(list.begin(), list.end(), v_from - 0.3, before);
             it != list.end() && it->time < v_to + 0.3; ++it) {
            const SongNote& n = *it;
            const int64_t frame
                = FrameOf(body_at + static_cast<double>(n.time) + n.lead) - std::llround(n.lead * kRate);
            if (frame < from || frame >= to) continue;
            const float now = static_cast<float>(static_cast<double>(frame) / kRate);
            PlayStroke(t, n, StrokeHand(t, n, now, now + n.lead), offset(frame), gains[t]);
        }
    }
    const double spn = playback_secs_per_note;
    if (doc_settings.click_enabled) {
        static const int kDivisions[4] = { 1, 2, 4, 3 };
        const int division = kDivisions[std::clamp(heard->click_beat.load(std::memory_order_relaxed), 0, 3)];
        const bool accent = heard->accent_downbeat.load(std::memory_order_relaxed);
        const auto earlier = [](const QuarterMark& q, double time) { return q.time < time; };
        for (auto q = std::lower_bound(timeline.quarters.begin(), timeline.quarters.end(), v_from - spn, earlier);
             q != timeline.quarters.end() && q->time < v_to; ++q)
            for (int j = 0; j < division; j++) {
                const int64_t frame = FrameOf(body_at + q->time + j * spn / division);
                if (frame < from || frame >= to) continue;
                const float volume = j > 0 ? 0.35f : accent && q->note > 0 ? 0.6f : 1.0f;
                sound.PlayClick(volume, offset(frame));
            }
    }
    const double lead = LeadOf(k);
    if (lead > 0) { // the count-in: quarters, each bar's first loud
        const int beats = static_cast<int>(std::lround(lead / spn));
        for (int j = std::max(0, static_cast<int>(std::floor((v_from + lead) / spn)));
             j < beats && j <= static_cast<int>(std::ceil((v_to + lead) / spn)); j++) {
            const int64_t frame = FrameOf(body_at - lead + j * spn);
            if (frame < from || frame >= to) continue;
            sound.PlayClick(j % timeline.count_in_meter == 0 ? 1.0f : 0.6f, offset(frame));
        }
    }
}

// Pass k begins at this frame: the trainer's next speed, the backing song from the passage's start.
void BeginPass(int k, int64_t frame)
{
    transport.seam_pass = k;
    if (heard->trainer.load(std::memory_order_relaxed)) {
        const int percent = TrainerPercent(*heard, k);
        if (percent != transport.speed_percent) SetSpeed(frame, percent);
    }
    if (timeline.loop && transport.speed_percent == 100 && sound.HasSong())
        sound.PlaySong(1.0f,
            static_cast<float>(
                timeline.song_at - LeadOf(k) - static_cast<double>(frame - sound.MixFirstFrame()) / kRate));
}

// The song's second at an output frame: where the transport puts the pass's music then.
double SongSecondAt(int64_t frame)
{
    const double w = SecondsAt(frame);
    return timeline.song_at + w - PassBody(PassAt(w));
}

void PracticeCallback(int64_t f0, int frames)
{
    const int64_t f1 = f0 + frames;
    if (!heard->trainer.load(std::memory_order_relaxed)) {
        const int percent = ClampedPercent(heard->speed_percent.load(std::memory_order_relaxed));
        if (percent != transport.speed_percent) SetSpeed(f0, percent);
    }
    const double w0 = SecondsAt(f0);
    const int k0 = PassAt(w0);

    // Position.
    const int seq_length = static_cast<int>(playback_bar_seq.size());
    if (!PassExists(k0)) {
        playback_seq_idx.store(std::min(timeline.seq_end, seq_length), std::memory_order_relaxed);
        playback_note_idx.store(0, std::memory_order_relaxed);
        const bool song_plays = !timeline.loop && sound.HasSong() && sound.GetPlayingTime(&sound.Song()) >= 0;
        if (!song_plays) playing.store(false, std::memory_order_release); // the main thread ends following
    } else if (!timeline.quarters.empty()) {
        const double v0 = w0 - PassBody(k0);
        const auto later = [](double time, const QuarterMark& q) { return time < q.time; };
        auto q = std::upper_bound(timeline.quarters.begin(), timeline.quarters.end(), v0, later);
        if (q != timeline.quarters.begin()) --q;
        playback_seq_idx.store(q->seq, std::memory_order_relaxed);
        playback_note_idx.store(q->note, std::memory_order_relaxed);
    }

    float gains[Cells::kNumTracks];
    MixerGains(gains);
    for (int k = k0; k <= k0 + 2 && PassExists(k); k++) {
        const int64_t start = FrameOf(PassBody(k) - LeadOf(k));
        if (k > transport.seam_pass && start >= f0 && start < f1) {
            PlayPass(k, f0, f0, start, gains); // grace strokes before the pass's first stroke
            BeginPass(k, start);
            PlayPass(k, f0, start, f1, gains);
        } else {
            PlayPass(k, f0, f0, f1, gains);
        }
    }
}

// [SECTION] Recording: the first frame's clock, the monitored strokes

// Playback's clock when the buffer's first frame is heard: the device says how far ahead it mixes; without
// one the buffers are mixed by the clock from the start of playback.
void StampFirstFrame()
{
    if (first_frame_heard_ns.load(std::memory_order_relaxed) != 0 || sound.MixFirstFrame() != 0) return;
    const uint64_t at = sound.HasStream() ? playback_clock() + sound.MixDelayNs() : playback_start_time;
    first_frame_heard_ns.store(std::max<uint64_t>(at, 1), std::memory_order_relaxed);
}

// The strokes the input queued since the last buffer, at its start, through the built-in kit.
void PlayMonitoredStrokes()
{
    MidiInputEvent events[64];
    static int hand[Cells::kNumTracks];
    while (const size_t count = midi_monitor.queue.Pop(events, 64)) {
        for (size_t i = 0; i < count; i++) {
            const MidiInputEvent& e = events[i];
            const int kind = e.status & 0xF0;
            if (kind == 0xB0 && e.data1 == 4) midi_monitor.pedal.store(e.data2 & 0x7F, std::memory_order_relaxed);
            if (kind != 0x90 || e.data2 == 0) continue;
            const int k = midi_monitor.track[e.data1 & 0x7F].load(std::memory_order_relaxed);
            if (k < 0 || k >= Cells::kNumTracks) continue;
            SongNote n {};
            n.volume = StrokeLevel(std::min(255, (e.data2 & 0x7F) * 2 + 1));
            n.openness = static_cast<float>(127 - midi_monitor.pedal.load(std::memory_order_relaxed)) / 127.0f;
            hand[k] ^= 1;
            PlayStroke(k, n, hand[k], 0, 1);
        }
    }
}

} // namespace

void KeepStreamForMonitoring()
{
    if (playing.load(std::memory_order_relaxed) || !sound.HasStream()) return;
    if (sound.GetMixCallback() == AudioCallback && sound.IsStreamActive()) return;
    sound.SetMixCallback(AudioCallback);
    if (!sound.IsStreamActive()) sound.Resume();
}

bool AudioCallback(float t0, float t1)
{
    PlayMonitoredStrokes();
    if (!playing.load(std::memory_order_acquire)) {
        if (song_stretchable) song_stretch.SetSpeed(100);
        return sound.GetNumPlayingSounds() > 0 || midi_monitor.on.load(std::memory_order_relaxed);
    }
    StampFirstFrame();
    // A speed or a click of practice chosen during the plain playback: practice playback from here on (its
    // timeline lists the same strokes at the same times).
    if (!timeline.general
        && (heard->speed_percent.load(std::memory_order_relaxed) != 100
            || heard->click_beat.load(std::memory_order_relaxed) != static_cast<int>(ClickBeat::Eighth)
            || heard->accent_downbeat.load(std::memory_order_relaxed)
            || heard->trainer.load(std::memory_order_relaxed))) {
        transport.anchor_frame = sound.MixFirstFrame();
        transport.anchor_pass = 0;
        transport.anchor_v = t0;
        timeline.general = true;
    }
    if (timeline.general) {
        PracticeCallback(sound.MixFirstFrame(), sound.MixLength());
        return true;
    }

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
    float gains[Cells::kNumTracks];
    MixerGains(gains);
    for (int k = 0; k < Cells::kNumTracks; k++) {
        const std::vector<SongNote>& list = song_notes[k];
        const float gain = gains[k];
        int& i = next_note_index[k];
        while (i < static_cast<int>(list.size()) && list[i].time < t1) {
            const SongNote& n = list[i];
            if (n.time < t0) { // before the start point (cannot happen for listed strokes)
                i++;
                continue;
            }
            float main_time = n.time;
            if (n.is_grace)
                for (size_t j = static_cast<size_t>(i) + 1; j < list.size(); j++)
                    if (!list[j].is_grace) {
                        main_time = list[j].time;
                        break;
                    }
            PlayStroke(k, n, StrokeHand(k, n, n.time, main_time), -(n.time - t0), gain);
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
