// Builds the MIDI export from the playing order and the strokes playback would play.
#include "audio/midi_export.h"

#include "audio/playback.h"
#include "platform/replacing_file.h"
#include "score/gm_drums.h"
#include "score/score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

MidiFile BuildMidiExport(const MidiExportOptions& options)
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

    // Note-offs: a fixed length, ending before the key's next stroke.
    struct Timed {
        uint32_t tick;
        int order; // offs before controllers and ons at one tick
        MidiEvent event;
    };
    std::vector<Timed> timed;
    for (size_t i = 0; i < merged.size(); i++) {
        const Hit& h = merged[i];
        uint32_t off = h.tick + kNoteLength;
        for (size_t j = i + 1; j < merged.size() && merged[j].tick < off; j++)
            if (merged[j].key == h.key) off = merged[j].tick;
        if (h.pedal >= 0)
            timed.push_back(
                { h.tick, 1, MidiChannelEvent(h.tick, 0xB0 | kDrumChannel, 4, static_cast<uint8_t>(h.pedal)) });
        timed.push_back({ h.tick, 1, MidiChannelEvent(h.tick, 0x90 | kDrumChannel, h.key, h.velocity) });
        timed.push_back({ off, 0, MidiChannelEvent(off, 0x80 | kDrumChannel, h.key, 0) });
    }
    std::stable_sort(timed.begin(), timed.end(),
        [](const Timed& a, const Timed& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    MidiTrack drums;
    drums.events.push_back(MidiTextEvent(0, 0x03, "Drums"));
    for (Timed& e : timed)
        drums.events.push_back(std::move(e.event));

    MidiFile file;
    file.format = 1;
    file.division = kMidiTicksPerQuarter;
    file.tracks.push_back(std::move(conductor));
    file.tracks.push_back(std::move(drums));
    return file;
}

bool ExportMidi(const char* path, const MidiExportOptions& options, std::string* error)
{
    const std::vector<uint8_t> bytes = WriteMidiFile(BuildMidiExport(options));
    return WriteFileReplacing(path, bytes.data(), bytes.size(), error);
}
