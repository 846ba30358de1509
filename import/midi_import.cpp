// The MIDI importer: our own reader, the drum channel, bars from the meter, per half beat the grid that
// fits best, grace notes from the strokes playback would make, and the report.
#include "import/midi_import.h"

#include "audio/playback.h"
#include "engrave/annotations.h"
#include "score/gm_drums.h"
#include "score/midi_file.h"
#include "score/score.h"
#include "platform/platform.h"
#include "score/text.h"
#include "import/import_volumes.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

constexpr int kMaxBars = 10000;
constexpr int kMaxQuarters = 60000; // a song of 10000 bars of up to 6 quarter notes
constexpr size_t kMaxFileSize = 256u << 20; // larger files are not drum parts

struct Hit {
    double tick; // absolute
    int channel, key, velocity;
    int pedal; // the channel's last foot-controller value, -1 none
};

struct TempoChange {
    uint32_t tick;
    uint32_t us_per_quarter;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A kind of remark lists its first kRemarksOfAKind lines and counts the rest, so that a file of a million
// tempo changes writes a small report.
constexpr int kRemarksOfAKind = 100;
struct Remarks {
    std::vector<std::string> lines;
    int count = 0;
    const char* what; // "tracks", "tempo changes": named in the closing count
    explicit Remarks(const char* kind)
        : what(kind)
    {
    }
    template <typename... Args> void Add(const char* format, Args... args)
    {
        if (count++ < kRemarksOfAKind) lines.push_back(Format(format, args...));
    }
    void AppendTo(std::vector<std::string>& report)
    {
        report.insert(report.end(), lines.begin(), lines.end());
        if (count > kRemarksOfAKind) report.push_back(Format("... and %d more %s", count - kRemarksOfAKind, what));
    }
};

// The grids a half beat may take, simplest first (points in 48ths from the half beat's start, its end
// included where the grid has it), with the penalty that keeps a slightly uneven straight groove straight:
// a grid must save more timing error than its penalty (in 48ths) to be chosen. Both fine grids together
// (the engraver writes them as two voices) only when nothing else fits.
const HalfBeatGrid kFirstHalf[] = { { "eighths", { 0, 24 }, 2, 0 }, { "sixteenths", { 0, 12, 24 }, 3, 1 },
    { "triplets", { 0, 16 }, 2, 1 }, { "32nds", { 0, 6, 12, 18, 24 }, 5, 3 }, { "sextuplets", { 0, 8, 16, 24 }, 4, 3 },
    { "32nds and sextuplets", { 0, 6, 8, 12, 16, 18, 24 }, 7, 4 } };
const HalfBeatGrid kSecondHalf[] = { { "eighths", { 0, 24 }, 2, 0 }, { "sixteenths", { 0, 12, 24 }, 3, 1 },
    { "triplets", { 8, 24 }, 2, 1 }, { "32nds", { 0, 6, 12, 18, 24 }, 5, 3 }, { "sextuplets", { 0, 8, 16, 24 }, 4, 3 },
    { "32nds and sextuplets", { 0, 6, 8, 12, 16, 18, 24 }, 7, 4 } };
constexpr int kGrids = 6;

int Nearest(const HalfBeatGrid& g, float offset, float* error)
{
    int best = g.points[0];
    float e = 1e9f;
    for (int i = 0; i < g.count; i++) {
        const float d = std::fabs(offset - static_cast<float>(g.points[i]));
        if (d < e) e = d, best = g.points[i];
    }
    if (error) *error = e;
    return best;
}

} // namespace

const HalfBeatGrid& HalfBeatGridOf(int index, int half)
{
    return half == 0 ? kFirstHalf[index] : kSecondHalf[index];
}

int ChooseHalfBeatGrid(const float* offsets, int n, int half)
{
    int best = 0;
    float best_score = 1e9f;
    for (int g = 0; g < kGrids; g++) {
        const HalfBeatGrid& grid = HalfBeatGridOf(g, half);
        float total = n > 0 ? grid.penalty : 0;
        for (int i = 0; i < n; i++) {
            float e;
            Nearest(grid, offsets[i], &e);
            total += e;
        }
        if (total < best_score - 1e-4f) best_score = total, best = g;
    }
    return best;
}

MidiImportResult ImportMidiData(const uint8_t* data, size_t size)
{
    MidiImportResult result;
    std::vector<std::string>& report = result.annotated_lines;
    MidiFile file;
    int warnings = 0;
    if (size > kMaxFileSize) {
        result.error = "the file is too large for a drum part";
        return result;
    }
    if (!ReadMidiFile(data, size, file, &result.error, &warnings)) return result;
    if (file.division <= 0) {
        result.error
            = "SMPTE time division (frames per second) is not supported: save the file with ticks per quarter note";
        return result;
    }
    result.read = true;
    const double tpq = file.division;
    report.push_back("MIDI import report");
    report.push_back(Format("format %d, %zu track%s, %d ticks per quarter note", file.format, file.tracks.size(),
        file.tracks.size() == 1 ? "" : "s", file.division));
    if (warnings)
        report.push_back(
            Format("the file has %d damaged place%s; what could be read is used", warnings, warnings == 1 ? "" : "s"));
    std::vector<const MidiTrack*> tracks;
    if (file.format == 2 && !file.tracks.empty()) {
        tracks.push_back(&file.tracks[0]);
        if (file.tracks.size() > 1)
            report.push_back(Format("format 2: the first of %zu songs is imported", file.tracks.size()));
    } else {
        for (const MidiTrack& t : file.tracks)
            tracks.push_back(&t);
    }

    // Notes, foot controllers, tempo and meter from every track.
    std::vector<Hit> hits;
    size_t events = 0;
    for (const MidiTrack* t : tracks)
        events += t->events.size();
    hits.reserve(events / 2);
    std::vector<TempoChange> tempos;
    Remarks track_lines("tracks");
    std::vector<std::pair<uint32_t, std::pair<int, int>>> meters; // tick, n/d
    int channel_notes[16] = {}, channel_drumlike[16] = {};
    std::string song_name;
    for (size_t ti = 0; ti < tracks.size(); ti++) {
        int pedal[16];
        std::fill(pedal, pedal + 16, -1);
        std::string name;
        int count = 0;
        for (const MidiEvent& e : tracks[ti]->events) {
            if (e.status == kMidiMetaStatus) {
                if (e.data1 == kMidiTrackName && name.empty()) name.assign(e.bytes.begin(), e.bytes.end());
                if (e.data1 == kMidiTempo && e.bytes.size() >= 3)
                    tempos.push_back(
                        { e.tick, static_cast<uint32_t>(e.bytes[0] << 16 | e.bytes[1] << 8 | e.bytes[2]) });
                if (e.data1 == kMidiTimeSignature && e.bytes.size() >= 2 && e.bytes[0] > 0 && e.bytes[1] < 8)
                    meters.push_back({ e.tick, { e.bytes[0], 1 << e.bytes[1] } });
                continue;
            }
            const int channel = e.status & 0x0F, kind = e.status & 0xF0;
            if (kind == 0xB0 && e.data1 == 4) pedal[channel] = e.data2;
            if (kind != 0x90 || e.data2 == 0) continue;
            hits.push_back({ static_cast<double>(e.tick), channel, e.data1, e.data2, pedal[channel] });
            channel_notes[channel]++;
            channel_drumlike[channel] += e.data1 >= 35 && e.data1 <= 81;
            count++;
        }
        name = TextFromOutside(name); // names in other encodings read as Windows-1252
        if (ti == 0) song_name = name;
        if (hits.size() > 20000000) break;
        track_lines.Add(
            "track %zu%s%s: %d note%s", ti + 1, name.empty() ? "" : " ", name.c_str(), count, count == 1 ? "" : "s");
    }
    track_lines.AppendTo(report);
    // The drums: channel 10, or else the channel whose notes look most like drums.
    int drums = 9;
    if (channel_notes[9] == 0) {
        int best = -1;
        for (int c = 0; c < 16; c++)
            if (channel_notes[c] > 0 && channel_drumlike[c] * 5 >= channel_notes[c] * 4
                && (best < 0 || channel_drumlike[c] > channel_drumlike[best]))
                best = c;
        if (best < 0) {
            report.push_back("no drum notes: nothing on channel 10, and no channel with notes in the drum range");
            drums = -1;
        } else {
            drums = best;
            report.push_back(Format("no notes on channel 10: channel %d was taken as the drums", best + 1));
        }
    } else {
        report.push_back("drums: channel 10");
    }

    // Tempo: the first; later changes are reported.
    std::stable_sort(
        tempos.begin(), tempos.end(), [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // The tempo is clamped to what a document plays (10..999 a minute) before anything uses it: the grace
    // notes' window too.
    const uint32_t us = tempos.empty() ? 500000 : std::max<uint32_t>(tempos[0].us_per_quarter, 1);
    const int file_bpm = static_cast<int>(std::min(std::lround(60e6 / us), 1000000L));
    const int bpm = std::clamp(file_bpm, 10, 999);
    const double spq = 60.0 / bpm; // seconds per quarter note
    report.push_back(Format("tempo %d quarter notes a minute%s", bpm, tempos.empty() ? " (none in the file)" : ""));
    if (bpm != file_bpm) report.push_back(Format("the file's tempo %d is outside 10..999: %d is used", file_bpm, bpm));
    Remarks tempo_changes("tempo changes");
    for (size_t i = 1; i < tempos.size(); i++)
        if (tempos[i].us_per_quarter != tempos[0].us_per_quarter)
            tempo_changes.Add("a tempo change to %.0f at quarter note %.0f is not followed (one tempo per document)",
                60e6 / std::max<uint32_t>(tempos[i].us_per_quarter, 1), tempos[i].tick / tpq + 1);
    tempo_changes.AppendTo(report);

    // The drum hits on tracks.
    bool used[128] = {};
    std::vector<Hit> drum_hits;
    for (const Hit& h : hits)
        if (h.channel == drums) {
            used[h.key & 127] = true;
            drum_hits.push_back(h);
        }
    std::stable_sort(drum_hits.begin(), drum_hits.end(), [](const Hit& a, const Hit& b) { return a.tick < b.tick; });
    std::map<int, int> dropped_keys;
    struct Stroke {
        double quarter; // in quarter notes from the start
        int track, velocity, volume = 0;
        uint8_t openness;
        uint8_t grace = 0; // NOTE_FLAM or NOTE_DRAG once graces are merged into it
        bool removed = false; // a grace, merged into its main stroke
    };
    std::vector<Stroke> strokes;
    for (const Hit& h : drum_hits) {
        const int track = GmKeyTrack(h.key, used);
        if (track < 0) {
            dropped_keys[h.key]++;
            continue;
        }
        uint8_t openness = 0;
        if (track == Cells::Hihat)
            openness = h.pedal >= 0 ? OpennessOfPedal(h.pedal) : GmKeyIsOpenHihat(h.key) ? kHihatOpen : kHihatClosed;
        strokes.push_back({ h.tick / tpq, track, std::clamp(h.velocity, 1, 127), 0, openness });
    }

    // Bars from the meter (n/d as n x 4 / d quarter notes, rounded up), until the last stroke. A stroke a
    // little before the end of the last bar (played early) belongs to the beat after it: one bar more.
    std::stable_sort(meters.begin(), meters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const double early = 3.0 / 48; // half a 64th, as the half beats below take it
    double last = 0;
    for (const Stroke& s : strokes)
        last = std::max(last, s.quarter);
    std::vector<std::pair<double, int>> bar_starts; // in quarters, quarter count
    {
        double at = 0;
        int total = 0;
        size_t m = 0;
        int n = 4, d = 4;
        bool reported_rounding = false;
        while (at <= last + early + 1e-9 && bar_starts.size() < static_cast<size_t>(kMaxBars) && total < kMaxQuarters) {
            const double bar_start = at;
            while (m < meters.size() && meters[m].first / tpq <= at + 1e-9) {
                n = meters[m].second.first, d = meters[m].second.second;
                m++;
            }
            const double exact = n * 4.0 / d;
            int quarters = static_cast<int>(std::ceil(exact - 1e-9));
            if (quarters != exact && !reported_rounding) {
                report.push_back(
                    Format("%d/%d has no whole number of quarter notes: its bars get %d, the rest stays empty", n, d,
                        quarters));
                reported_rounding = true;
            }
            while (quarters > 0) {
                const int q = std::min(quarters, kMaxQuarterNotesPerBar);
                bar_starts.push_back({ at, q });
                at += q;
                quarters -= q;
                total += q;
            }
            at = bar_start + exact; // a rounded-up bar ends early: the next starts at the MIDI bar line
        }
        if (at <= last + early + 1e-9) report.push_back(Format("the song is cut after %zu bars", bar_starts.size()));
    }
    std::vector<double> quarter_start; // each quarter's start, in quarters
    std::vector<std::pair<int, int>> quarter_cell; // bar, quarter
    for (size_t b = 0; b < bar_starts.size(); b++)
        for (int q = 0; q < bar_starts[b].second; q++) {
            quarter_start.push_back(bar_starts[b].first + q);
            quarter_cell.push_back({ static_cast<int>(b), q });
        }

    // Every stroke that is not placed is counted and named in the report.
    Remarks unplaced_lines("strokes dropped");
    const auto unplaced = [&](const Stroke& s, int bar, const char* why) {
        result.dropped++;
        if (bar >= 0)
            unplaced_lines.Add("bar %d: a %s stroke dropped (%s)", bar + 1, track_names[s.track], why);
        else
            unplaced_lines.Add("quarter note %.0f: a %s stroke dropped (%s)", s.quarter + 1, track_names[s.track], why);
    };

    // The half beat whose span holds each stroke: from half a 64th before its start (a stroke played a
    // little early still belongs to it) to half a 64th before the next half beat.
    std::vector<std::vector<size_t>> in_half(quarter_start.size() * 2);
    std::vector<size_t> half_of(strokes.size(), SIZE_MAX);
    for (size_t i = 0; i < strokes.size(); i++) {
        const double u = strokes[i].quarter;
        size_t qi = static_cast<size_t>(
            std::upper_bound(quarter_start.begin(), quarter_start.end(), u + early) - quarter_start.begin());
        if (qi == 0) qi = 1;
        qi--;
        if (qi >= quarter_start.size() || u + early < quarter_start[qi]) continue; // past a cut song
        const double f = (u - quarter_start[qi]) * 48;
        half_of[i] = qi * 2 + (f >= 21 ? 1 : 0);
        in_half[half_of[i]].push_back(i);
    }
    const auto offset_in_half = [&](size_t i, size_t h) {
        return static_cast<float>((strokes[i].quarter - quarter_start[h / 2]) * 48 - static_cast<double>(h % 2) * 24);
    };
    // The grid each half beat takes for its strokes that are not graces.
    const auto choose_grid = [&](size_t h) -> const HalfBeatGrid& {
        std::vector<float> offsets;
        for (size_t i : in_half[h])
            if (!strokes[i].removed) offsets.push_back(offset_in_half(i, h));
        const int half = static_cast<int>(h % 2);
        return HalfBeatGridOf(ChooseHalfBeatGrid(offsets.data(), static_cast<int>(offsets.size()), half), half);
    };

    // Graces: softer strokes of the same drum just before a louder one, as close as playback puts them. A
    // stroke on the grid its half beat takes stays a note, unless its loudness is a grace's (our flams are
    // half and our drags 0.4 of their main stroke): a 32nd at 125 a minute is a drag's spacing, at 250 a
    // flam's.
    const double flam_lead = kFlamLead / spq, drag_lead = kDragLead / spq;
    std::vector<const HalfBeatGrid*> grid_with_all(in_half.size(), nullptr);
    const auto on_grid = [&](size_t j) {
        const size_t h = half_of[j];
        if (h == SIZE_MAX) return false;
        if (!grid_with_all[h]) grid_with_all[h] = &choose_grid(h);
        float error;
        Nearest(*grid_with_all[h], offset_in_half(j, h), &error);
        return error <= 1.0f; // within a 192nd note
    };
    const auto reads_as_grace = [&](size_t j, size_t main, float factor) {
        const double expected = factor * strokes[main].velocity;
        const bool graces_loudness
            = std::fabs(strokes[j].velocity - expected) <= std::max(1.5, 0.06 * strokes[main].velocity);
        return graces_loudness || (!on_grid(j) && strokes[j].velocity * 4 <= strokes[main].velocity * 3);
    };
    int flams = 0, drags = 0;
    // The look-back sees the last few strokes of the same drum only: a drag needs two, and a file of
    // thousands of strokes on one tick stays linear.
    constexpr size_t kLookBack = 4;
    std::vector<std::vector<size_t>> of_track(Cells::kNumTracks);
    for (size_t i = 0; i < strokes.size(); i++) {
        std::vector<size_t>& same = of_track[static_cast<size_t>(strokes[i].track)];
        std::vector<size_t> before; // nearest first
        for (size_t k = same.size(); k-- > 0 && same.size() - k <= kLookBack;) {
            const size_t j = same[k];
            if (strokes[i].quarter - strokes[j].quarter > drag_lead * 1.25 + 1e-9) break;
            if (!strokes[j].removed && strokes[j].grace == 0 && strokes[j].velocity < strokes[i].velocity
                && strokes[j].quarter < strokes[i].quarter)
                before.push_back(j);
        }
        same.push_back(i);
        if (before.size() >= 2 && reads_as_grace(before[0], i, 0.4f) && reads_as_grace(before[1], i, 0.4f)) {
            strokes[before[0]].removed = strokes[before[1]].removed = true;
            strokes[i].grace = NOTE_DRAG;
            drags++;
        } else if (!before.empty() && strokes[i].quarter - strokes[before[0]].quarter <= flam_lead * 1.5 + 1e-9
            && reads_as_grace(before[0], i, 0.5f)) {
            strokes[before[0]].removed = true;
            strokes[i].grace = NOTE_FLAM;
            flams++;
        }
    }

    // Loudness, read against the file.
    std::vector<StrokeVelocity> velocities;
    for (const Stroke& s : strokes)
        if (!s.removed) velocities.push_back({ s.track, s.velocity });
    const VolumeReading volumes = ReadVolumes(velocities);
    for (Stroke& s : strokes)
        s.volume = volumes.Volume(s.track, s.velocity);
    for (const std::string& line : volumes.Describe())
        report.push_back(line);

    // Quantise per half beat and write the cells.
    std::vector<Bar> song;
    for (const auto& [start, q] : bar_starts)
        song.push_back(MakeEmptyBar(q));
    for (size_t i = 0; i < strokes.size(); i++)
        if (!strokes[i].removed && half_of[i] == SIZE_MAX) unplaced(strokes[i], -1, "after the song's last bar");
    int collisions = 0;
    Remarks moved_lines("strokes moved");
    for (size_t h = 0; h < in_half.size(); h++) {
        if (in_half[h].empty()) continue;
        const size_t qi = h / 2;
        const int half = static_cast<int>(h % 2);
        const HalfBeatGrid& grid = choose_grid(h);
        for (size_t i : in_half[h]) {
            const Stroke& s = strokes[i];
            if (s.removed) continue;
            float error;
            int at48 = half * 24 + Nearest(grid, offset_in_half(i, h), &error);
            size_t cq = qi;
            if (at48 >= 48) at48 -= 48, cq++;
            if (cq >= quarter_cell.size()) {
                unplaced(s, quarter_cell[qi].first, "after the song's last bar");
                continue;
            }
            const auto [b, q] = quarter_cell[cq];
            if (error > 3) { // more than a 64th
                result.moved++;
                moved_lines.Add("bar %d: a %s stroke moved by %.0f%% of a quarter note to the %s grid", b + 1,
                    track_names[s.track], error / 48 * 100, grid.name);
            }
            const int p = subdiv_indices[at48];
            if (p < 0) {
                unplaced(s, b, "no place of the grid");
                continue;
            }
            Cells::QuarterNote& cell = song[static_cast<size_t>(b)].notes[static_cast<size_t>(q)];
            if (cell.note_flags[s.track][p] & NOTE_PRESENT) {
                collisions++;
                unplaced(s, b, "the same drum struck the same place: the louder kept");
                if (cell.note_volumes[s.track][p] >= s.volume) continue;
            }
            cell.note_flags[s.track][p] = static_cast<uint8_t>(NOTE_PRESENT | s.grace);
            cell.note_volumes[s.track][p] = static_cast<uint8_t>(s.volume);
            if (s.track == Cells::Hihat) cell.hihat_openness[p] = s.openness;
        }
    }

    // The song from its first bar with a note to its last.
    const auto has_notes = [](const Bar& bar) {
        for (const Cells::QuarterNote& cell : bar.notes)
            for (const auto& track : cell.note_flags)
                for (uint8_t f : track)
                    if (f & NOTE_PRESENT) return true;
        return false;
    };
    size_t first = 0;
    while (first < song.size() && !has_notes(song[first]))
        first++;
    if (first > 0 && first < song.size())
        report.push_back(Format("%zu empty bar%s at the start left out", first, first == 1 ? "" : "s"));
    size_t end = song.size();
    while (end > first && !has_notes(song[end - 1]))
        end--;
    std::vector<Bar> bars_out(std::make_move_iterator(song.begin() + static_cast<std::ptrdiff_t>(first)),
        std::make_move_iterator(song.begin() + static_cast<std::ptrdiff_t>(end)));
    if (bars_out.size() > static_cast<size_t>(kMaxBars)) {
        report.push_back(Format("the song is cut after %d bars", kMaxBars));
        bars_out.resize(kMaxBars);
    }
    if (bars_out.empty()) bars_out.push_back(MakeEmptyBar(4));
    for (const Bar& bar : bars_out)
        for (const Cells::QuarterNote& cell : bar.notes)
            for (const auto& track : cell.note_flags)
                for (uint8_t f : track)
                    result.notes += (f & NOTE_PRESENT) != 0;

    if (flams || drags)
        report.push_back(
            Format("grace notes: %d flam%s, %d drag%s", flams, flams == 1 ? "" : "s", drags, drags == 1 ? "" : "s"));
    if (collisions)
        report.push_back(Format("%d stroke%s fell on a place already struck by the same drum: the louder kept",
            collisions, collisions == 1 ? "" : "s"));
    for (const auto& [key, n] : dropped_keys) {
        report.push_back(Format("key %d: %d note%s dropped (no drum of the kit plays it)", key, n, n == 1 ? "" : "s"));
        result.dropped += n;
    }
    unplaced_lines.AppendTo(report);
    moved_lines.AppendTo(report);

    Document& doc = result.document;
    doc.score.bars = std::move(bars_out);
    result.remap_report = RemapInvalidTracks(doc.score.bars);
    if (!result.remap_report.empty()) report.push_back(result.remap_report);
    doc.settings = doc_settings;
    DocumentSettings& s = doc.settings;
    CopyString(s.title, sizeof s.title, song_name.c_str()); // the sequence's name, when it has one
    s.subtitle[0] = s.composer[0] = s.transcriber[0] = '\0';
    std::snprintf(s.tempo, sizeof s.tempo, "%d", bpm);
    AddSongInfoAnnotations(doc.score.annotations, s);
    result.bars = static_cast<int>(doc.score.bars.size());
    result.messages = static_cast<int>(report.size());
    return result;
}

MidiImportResult ImportMidi(const char* path)
{
    std::vector<uint8_t> bytes;
    MidiImportResult r;
    // The size is checked before the file is read: larger files are not drum parts.
    if (!ReadWholeFile(path, kMaxFileSize, bytes, &r.error)) return r;
    return ImportMidiData(bytes.data(), bytes.size());
}
