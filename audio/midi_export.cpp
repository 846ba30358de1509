// Builds the MIDI export from the playing order and the strokes playback would play.
#include "audio/midi_export.h"

#include "audio/playback.h"
#include "platform/replacing_file.h"
#include "score/gm_drums.h"
#include "score/score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <tuple>
#include <utility>
#include <random>

namespace {

constexpr uint32_t kNoteLength = kMidiTicksPerQuarter / 8; // a stroke's note-off, unless the key sounds again
constexpr uint8_t kDrumChannel = 9; // channel 10

struct Hit {
    uint32_t tick;
    uint8_t key, velocity;
    int pedal; // CC 4 before the stroke, -1 none
};

float Draw(void* state)
{
    std::mt19937& rng = *static_cast<std::mt19937*>(state);
    return static_cast<float>(rng() >> 8) / 16777216.0f;
}

std::vector<uint8_t> U24(uint32_t v)
{
    return { static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v) };
}

} // namespace

namespace {

// The conductor: title, tempo and a time signature wherever the bar length changes.
MidiTrack Conductor(double spn)
{
    MidiTrack conductor;
    const ExportSongInfo song = ExportedSongInfo();
    if (!song.title.empty()) conductor.events.push_back(MidiTextEvent(0, kMidiTrackName, song.title.c_str()));
    conductor.events.push_back(MidiMetaEvent(0, kMidiTempo, U24(static_cast<uint32_t>(std::lround(spn * 1e6)))));
    uint32_t cell48 = 0;
    int quarters = -1;
    for (const int b : playback_bar_seq) {
        const int n = QuarterCount(bars[static_cast<size_t>(b)]);
        if (n != quarters) {
            conductor.events.push_back(MidiMetaEvent(
                cell48 / 48 * kMidiTicksPerQuarter, kMidiTimeSignature, { static_cast<uint8_t>(n), 2, 24, 8 }));
            quarters = n;
        }
        cell48 += 48 * static_cast<uint32_t>(n);
    }
    if (quarters < 0) conductor.events.push_back(MidiMetaEvent(0, kMidiTimeSignature, { 4, 2, 24, 8 }));
    return conductor;
}

// The drum track's events in file order, from hits given in tick order a batch at a time: a stroke's
// note-off after a fixed length, or at the key's next stroke; at one tick the note-offs first, then each
// stroke's controller and note-on, all in the order of their strokes. A hit is played out only once every
// hit that could end its note is known.
template <typename Emit> class DrumEvents {
public:
    explicit DrumEvents(Emit& emit)
        : emit_(emit)
    {
    }
    // Hits below `complete` are all known (later ones are at or after it).
    void Add(std::vector<Hit>& batch, uint64_t complete)
    {
        pending_.insert(pending_.end(), batch.begin(), batch.end());
        batch.clear();
        size_t i = 0;
        for (; i < pending_.size() && uint64_t(pending_[i].tick) + kNoteLength < complete; i++)
            Play(i);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void Finish()
    {
        for (size_t i = 0; i < pending_.size(); i++)
            Play(i);
        pending_.clear();
        for (; !offs_.empty(); offs_.pop())
            Off(offs_.top());
    }

private:
    using Sounding = std::tuple<uint32_t, uint64_t, uint8_t>; // note-off tick, stroke number, key
    void Play(size_t i)
    {
        const Hit& h = pending_[i];
        for (; !offs_.empty() && std::get<0>(offs_.top()) <= h.tick; offs_.pop())
            Off(offs_.top());
        uint32_t off = h.tick + kNoteLength;
        for (size_t j = i + 1; j < pending_.size() && pending_[j].tick < off; j++)
            if (pending_[j].key == h.key) off = pending_[j].tick;
        if (h.pedal >= 0) emit_(MidiChannelEvent(h.tick, 0xB0 | kDrumChannel, 4, static_cast<uint8_t>(h.pedal)));
        emit_(MidiChannelEvent(h.tick, 0x90 | kDrumChannel, h.key, h.velocity));
        offs_.push({ off, played_++, h.key });
    }
    void Off(const Sounding& o) { emit_(MidiChannelEvent(std::get<0>(o), 0x80 | kDrumChannel, std::get<2>(o), 0)); }

    Emit& emit_;
    std::vector<Hit> pending_;
    std::priority_queue<Sounding, std::vector<Sounding>, std::greater<Sounding>> offs_;
    uint64_t played_ = 0;
};

// The score's strokes as the drum track's events, made a few bars at a time so that memory does not grow
// with the song: the strokes playback would play (graces the playback lead earlier), as hits in tick order,
// one per key and tick (two tracks on one key sound once, the louder).
template <typename Emit> void StreamDrumEvents(const MidiExportOptions& options, double spn, Emit emit)
{
    std::mt19937 rng(options.seed);
    StrokeRandom random;
    if (options.humanise) random = { Draw, &rng };
    std::vector<SongNote> lists[Cells::kNumTracks];
    // Per list, the place of a stroke already made a hit and kept because the next grace looks back at the
    // last stroke (-1 none).
    int kept_played[Cells::kNumTracks];
    std::fill(kept_played, kept_played + Cells::kNumTracks, -1);
    const auto tick_of = [&](const SongNote& s) {
        const long lead = std::lround(s.lead / spn * kMidiTicksPerQuarter);
        return static_cast<long>(s.at48) * (kMidiTicksPerQuarter / 48) - lead;
    };
    // A grace lies at most a drag's lead before its main stroke.
    const long max_lead = std::lround(kDragLead / spn * kMidiTicksPerQuarter) + 2;
    DrumEvents<Emit> events(emit);
    std::vector<Hit> batch, merged;
    const auto hits_below = [&](uint64_t limit) {
        batch.clear();
        for (int k = 0; k < Cells::kNumTracks; k++) {
            std::vector<SongNote>& list = lists[k];
            const size_t n = list.size();
            size_t keep = 0;
            int played_at = -1;
            for (size_t i = 0; i < n; i++) {
                const SongNote s = list[i];
                const bool last = i + 1 == n;
                if (static_cast<int>(i) == kept_played[k]) {
                    if (last) played_at = static_cast<int>(keep), list[keep++] = s;
                    continue;
                }
                const long tick = tick_of(s);
                if (tick >= 0 && static_cast<uint64_t>(tick) >= limit) {
                    list[keep++] = s; // not yet: a later grace may come before it
                    continue;
                }
                if (tick >= 0) {
                    // The variation playback gives the stroke, relative to its class's level (graces keep their
                    // lower level).
                    const float factor = s.volume / StrokeLevel(s.stored_volume);
                    const int velocity
                        = std::clamp(static_cast<int>(std::lround(GmVelocity(s.stored_volume) * factor)), 1, 127);
                    const int key = GmDrumKey(k, s.stored_openness);
                    batch.push_back({ static_cast<uint32_t>(tick), static_cast<uint8_t>(key),
                        static_cast<uint8_t>(velocity), k == Cells::Hihat ? HihatPedalValue(s.stored_openness) : -1 });
                }
                if (last) played_at = static_cast<int>(keep), list[keep++] = s;
            }
            list.resize(keep);
            kept_played[k] = played_at;
        }
        std::stable_sort(batch.begin(), batch.end(), [](const Hit& a, const Hit& b) { return a.tick < b.tick; });
        merged.clear();
        for (const Hit& h : batch) {
            bool same = false;
            for (size_t i = merged.size(); i-- > 0 && merged[i].tick == h.tick;)
                if (merged[i].key == h.key) {
                    merged[i].velocity = std::max(merged[i].velocity, h.velocity);
                    same = true;
                }
            if (!same) merged.push_back(h);
        }
        events.Add(merged, limit);
    };
    float t = 0;
    uint32_t cell48 = 0;
    int bars_in_window = 0;
    for (const int b : playback_bar_seq) {
        for (const Cells::QuarterNote& cell : bars[static_cast<size_t>(b)].notes)
            AddStrokes(cell, t, cell48, 0, static_cast<float>(spn), lists, random);
        if (++bars_in_window == 16) {
            bars_in_window = 0;
            const long limit = static_cast<long>(cell48) * (kMidiTicksPerQuarter / 48) - max_lead;
            if (limit > 0) hits_below(static_cast<uint64_t>(limit));
        }
    }
    hits_below(UINT64_MAX);
    events.Finish();
}

} // namespace

namespace {

double SecondsPerQuarter()
{
    return secs_per_note > 0 ? secs_per_note : 0.6;
}

} // namespace

MidiFile BuildMidiExport(const MidiExportOptions& options)
{
    ComputePlaybackBarSequence();
    const double spn = SecondsPerQuarter();
    MidiTrack drums;
    drums.events.push_back(MidiTextEvent(0, kMidiTrackName, "Drums"));
    StreamDrumEvents(options, spn, [&](MidiEvent&& e) { drums.events.push_back(std::move(e)); });
    MidiFile file;
    file.format = 1;
    file.division = kMidiTicksPerQuarter;
    file.tracks.push_back(Conductor(spn));
    file.tracks.push_back(std::move(drums));
    return file;
}

bool ExportMidi(const char* path, const MidiExportOptions& options, std::string* error)
{
    // The same bytes as WriteMidiFile(BuildMidiExport()), with the drum track streamed into the file
    // through a buffer and its length filled in at the end.
    ComputePlaybackBarSequence();
    const double spn = SecondsPerQuarter();
    ReplacingFile file;
    if (!file.Begin(path, error)) return false;
    std::vector<uint8_t> out;
    AppendMidiFileHeader(out, 1, 2, kMidiTicksPerQuarter);
    std::vector<uint8_t> conductor;
    uint32_t tick = 0;
    for (const MidiEvent& e : Conductor(spn).events)
        AppendMidiEvent(conductor, tick, e);
    AppendMidiTrackEnd(conductor);
    AppendMidiTrack(out, conductor);
    const uint64_t drum_length_at = out.size() + 4; // filled in at the end
    AppendMidiTrack(out, {});
    const uint64_t drum_start = out.size();
    uint64_t written = 0;
    tick = 0;
    AppendMidiEvent(out, tick, MidiTextEvent(0, kMidiTrackName, "Drums"));
    StreamDrumEvents(options, spn, [&](MidiEvent&& e) {
        AppendMidiEvent(out, tick, e);
        if (out.size() >= (1u << 20)) {
            file.Write(out.data(), out.size()); // a failure is kept and named by Commit
            written += out.size();
            out.clear();
        }
    });
    AppendMidiTrackEnd(out);
    file.Write(out.data(), out.size());
    written += out.size();
    const uint32_t length = static_cast<uint32_t>(written - drum_start);
    const uint8_t be[4] = { static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
        static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length) };
    file.WriteAt(drum_length_at, be, 4);
    return file.Commit(error);
}
