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

// The export before its drum events: the conductor track and the strokes as hits in tick order, one per
// key and tick.
struct ExportParts {
    MidiTrack conductor;
    std::vector<Hit> hits;
};

ExportParts BuildParts(const MidiExportOptions& options)
{
    ComputePlaybackBarSequence();
    std::mt19937 rng(options.seed);
    StrokeRandom random;
    if (options.humanise) random = { Draw, &rng };

    // The conductor: title, tempo and a time signature wherever the bar length changes.
    MidiTrack conductor;
    const ExportSongInfo song = ExportedSongInfo();
    if (!song.title.empty()) conductor.events.push_back(MidiTextEvent(0, 0x03, song.title.c_str()));
    const double spn = secs_per_note > 0 ? secs_per_note : 0.6;
    conductor.events.push_back(MidiMetaEvent(0, 0x51, U24(static_cast<uint32_t>(std::lround(spn * 1e6)))));
    std::vector<SongNote> lists[Codes::kNumTracks];
    float t = 0;
    uint32_t cell48 = 0;
    int quarters = -1;
    for (const int b : playback_bar_seq) {
        const Bar& bar = bars[static_cast<size_t>(b)];
        const int n = static_cast<int>(bar.notes.size());
        if (n != quarters) {
            conductor.events.push_back(
                MidiMetaEvent(cell48 / 48 * kMidiTicksPerQuarter, 0x58, { static_cast<uint8_t>(n), 2, 24, 8 }));
            quarters = n;
        }
        for (const Codes::QuarterNote& cell : bar.notes)
            AddStrokes(cell, t, cell48, 0, static_cast<float>(spn), lists, random);
    }
    if (quarters < 0) conductor.events.push_back(MidiMetaEvent(0, 0x58, { 4, 2, 24, 8 }));

    // The strokes as hits: the main stroke at its exact tick, graces the playback lead earlier.
    std::vector<Hit> hits;
    for (int k = 0; k < Codes::kNumTracks; k++)
        for (const SongNote& s : lists[k]) {
            const long lead = std::lround(s.lead / spn * kMidiTicksPerQuarter);
            const long tick = static_cast<long>(s.at48) * (kMidiTicksPerQuarter / 48) - lead;
            if (tick < 0) continue;
            // The variation playback gives the stroke, relative to its class's level (graces keep their
            // lower level).
            const float factor = s.volume / StrokeLevel(s.stored_volume);
            const int velocity
                = std::clamp(static_cast<int>(std::lround(GmVelocity(s.stored_volume) * factor)), 1, 127);
            const int key = GmDrumKey(k, s.stored_openness);
            hits.push_back({ static_cast<uint32_t>(tick), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity),
                k == Codes::Hihat ? HihatPedalValue(s.stored_openness) : -1 });
        }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.tick < b.tick; });
    // One key struck twice at one tick (two tracks on one GM key) sounds once, the louder.
    std::vector<Hit> merged;
    for (const Hit& h : hits) {
        bool same = false;
        for (size_t i = merged.size(); i-- > 0 && merged[i].tick == h.tick;)
            if (merged[i].key == h.key) {
                merged[i].velocity = std::max(merged[i].velocity, h.velocity);
                same = true;
            }
        if (!same) merged.push_back(h);
    }

    ExportParts parts;
    parts.conductor = std::move(conductor);
    parts.hits = std::move(merged);
    return parts;
}

// The drum track's events in file order, without holding them: a stroke's note-off after a fixed length,
// or at the key's next stroke; at one tick the note-offs first, then each stroke's controller and note-on,
// all in the order of their strokes.
template <typename Emit> void EmitDrumEvents(const std::vector<Hit>& hits, Emit emit)
{
    using Off = std::pair<uint32_t, size_t>; // tick, stroke
    std::priority_queue<Off, std::vector<Off>, std::greater<Off>> offs;
    const auto off_event
        = [&](const Off& o) { emit(MidiChannelEvent(o.first, 0x80 | kDrumChannel, hits[o.second].key, 0)); };
    for (size_t i = 0; i < hits.size(); i++) {
        const Hit& h = hits[i];
        for (; !offs.empty() && offs.top().first <= h.tick; offs.pop())
            off_event(offs.top());
        uint32_t off = h.tick + kNoteLength;
        for (size_t j = i + 1; j < hits.size() && hits[j].tick < off; j++)
            if (hits[j].key == h.key) off = hits[j].tick;
        if (h.pedal >= 0) emit(MidiChannelEvent(h.tick, 0xB0 | kDrumChannel, 4, static_cast<uint8_t>(h.pedal)));
        emit(MidiChannelEvent(h.tick, 0x90 | kDrumChannel, h.key, h.velocity));
        offs.push({ off, i });
    }
    for (; !offs.empty(); offs.pop())
        off_event(offs.top());
}

} // namespace

MidiFile BuildMidiExport(const MidiExportOptions& options)
{
    ExportParts parts = BuildParts(options);
    MidiTrack drums;
    drums.events.push_back(MidiTextEvent(0, 0x03, "Drums"));
    EmitDrumEvents(parts.hits, [&](MidiEvent&& e) { drums.events.push_back(std::move(e)); });
    MidiFile file;
    file.format = 1;
    file.division = kMidiTicksPerQuarter;
    file.tracks.push_back(std::move(parts.conductor));
    file.tracks.push_back(std::move(drums));
    return file;
}

bool ExportMidi(const char* path, const MidiExportOptions& options, std::string* error)
{
    // The same bytes as WriteMidiFile(BuildMidiExport()), with the drum track streamed into the file
    // through a buffer and its length filled in at the end.
    const ExportParts parts = BuildParts(options);
    ReplacingFile file;
    if (!file.Begin(path, error)) return false;
    std::vector<uint8_t> out;
    AppendMidiFileHeader(out, 1, 2, kMidiTicksPerQuarter);
    std::vector<uint8_t> conductor;
    uint32_t tick = 0;
    for (const MidiEvent& e : parts.conductor.events)
        AppendMidiEvent(conductor, tick, e);
    AppendMidiTrackEnd(conductor);
    const auto chunk = [&](const std::vector<uint8_t>& data, uint32_t size) {
        out.insert(out.end(), { 'M', 'T', 'r', 'k' });
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(size >> shift));
        out.insert(out.end(), data.begin(), data.end());
    };
    chunk(conductor, static_cast<uint32_t>(conductor.size()));
    const uint64_t drum_length_at = out.size() + 4;
    chunk({}, 0);
    const uint64_t drum_start = out.size();
    uint64_t written = 0;
    tick = 0;
    AppendMidiEvent(out, tick, MidiTextEvent(0, 0x03, "Drums"));
    EmitDrumEvents(parts.hits, [&](const MidiEvent& e) {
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
