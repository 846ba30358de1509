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
#include "import/import_report.h"
#include "import/imported_document.h"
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

} // namespace

int NearestGridPoint(const HalfBeatGrid& g, float offset, float* error)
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
            NearestGridPoint(grid, offsets[i], &e);
            total += e;
        }
        if (total < best_score - 1e-4f) best_score = total, best = g;
    }
    return best;
}

namespace {

struct Stroke {
    double quarter; // in quarter notes from the start
    int track, velocity, volume = 0;
    uint8_t openness;
    uint8_t grace = 0; // NOTE_FLAM or NOTE_DRAG once graces are merged into it
    bool removed = false; // a grace, merged into its main stroke
};

// One import, as passes over the file that run in order; each fills in what the next reads and adds its
// lines to the report.
class MidiImporter {
public:
    explicit MidiImporter(MidiImportResult& result)
        : result_(result)
        , report_(result.annotated_lines)
    {
    }

    // The file, its format and the tracks that make the song; false (result.error says why) when it is no
    // MIDI file this import reads.
    bool Read(const uint8_t* data, size_t size);
    // Notes, foot controllers, tempo and meter from every track.
    void CollectEvents();
    // The drums: channel 10, or else the channel whose notes look most like drums.
    void ChooseDrumChannel();
    // The tempo: the first; later changes are reported.
    void ReadTempo();
    // The drum hits as strokes of tracks; keys no drum plays are counted.
    void MakeStrokes();
    // Bars from the meter (n/d as n x 4 / d quarter notes, rounded up), until the last stroke.
    void MakeBars();
    // The half beat whose span holds each stroke.
    void FindHalfBeats();
    // Graces: softer strokes of the same drum just before a louder one.
    void MergeGraces();
    // Loudness, read against the file.
    void ReadLoudness();
    // Each half beat's strokes on the grid it takes, written into the cells.
    std::vector<Bar> Quantise();
    // The song from its first bar with a note to its last, as the result's document, with the report's end.
    void Finish(std::vector<Bar> song);

private:
    // A stroke that is not placed is counted and named in the report.
    void Unplaced(const Stroke& s, int bar, const char* why);
    float OffsetInHalf(size_t i, size_t h) const;
    const HalfBeatGrid& ChooseGrid(size_t h) const;
    bool OnGrid(size_t j);
    bool ReadsAsGrace(size_t j, size_t main, float factor);

    MidiImportResult& result_;
    std::vector<std::string>& report_;
    MidiFile file_;
    double tpq_ = 0; // ticks per quarter note
    std::vector<const MidiTrack*> tracks_;
    std::vector<Hit> hits_;
    std::vector<TempoChange> tempos_;
    std::vector<std::pair<uint32_t, std::pair<int, int>>> meters_; // tick, n/d
    int channel_notes_[16] = {}, channel_drumlike_[16] = {};
    std::string song_name_;
    int drums_ = 9; // the drum channel, -1 none
    int bpm_ = 120;
    double spq_ = 0.5; // seconds per quarter note
    std::vector<Stroke> strokes_;
    std::map<int, int> dropped_keys_;
    std::vector<std::pair<double, int>> bar_starts_; // in quarters, quarter count
    std::vector<double> quarter_start_; // each quarter's start, in quarters
    std::vector<std::pair<int, int>> quarter_cell_; // bar, quarter
    std::vector<std::vector<size_t>> in_half_; // the strokes of each half beat
    std::vector<size_t> half_of_; // each stroke's half beat, SIZE_MAX past a cut song
    std::vector<const HalfBeatGrid*> grid_with_all_; // a half beat's grid with its graces, once asked for
    int flams_ = 0, drags_ = 0, collisions_ = 0;
    Remarks unplaced_lines_ { "strokes dropped" };
    Remarks moved_lines_ { "strokes moved" };
};

// A stroke played a little early (up to half a 64th) still belongs to the beat after it.
constexpr double kEarly = 3.0 / 48;

bool MidiImporter::Read(const uint8_t* data, size_t size)
{
    int warnings = 0;
    if (size > kMaxFileSize) {
        result_.error = "the file is too large for a drum part";
        return false;
    }
    if (!ReadMidiFile(data, size, file_, &result_.error, &warnings)) return false;
    if (file_.division <= 0) {
        result_.error
            = "SMPTE time division (frames per second) is not supported: save the file with ticks per quarter note";
        return false;
    }
    result_.read = true;
    tpq_ = file_.division;
    report_.push_back("MIDI import report");
    report_.push_back(Format("format %d, %zu track%s, %d ticks per quarter note", file_.format, file_.tracks.size(),
        file_.tracks.size() == 1 ? "" : "s", file_.division));
    if (warnings)
        report_.push_back(
            Format("the file has %d damaged place%s; what could be read is used", warnings, warnings == 1 ? "" : "s"));
    if (file_.format == 2 && !file_.tracks.empty()) {
        tracks_.push_back(&file_.tracks[0]);
        if (file_.tracks.size() > 1)
            report_.push_back(Format("format 2: the first of %zu songs is imported", file_.tracks.size()));
    } else {
        for (const MidiTrack& t : file_.tracks)
            tracks_.push_back(&t);
    }
    return true;
}

void MidiImporter::CollectEvents()
{
    size_t events = 0;
    for (const MidiTrack* t : tracks_)
        events += t->events.size();
    hits_.reserve(events / 2);
    Remarks track_lines("tracks");
    for (size_t ti = 0; ti < tracks_.size(); ti++) {
        int pedal[16];
        std::fill(pedal, pedal + 16, -1);
        std::string name;
        int count = 0;
        for (const MidiEvent& e : tracks_[ti]->events) {
            if (e.status == kMidiMetaStatus) {
                if (e.data1 == kMidiTrackName && name.empty()) name.assign(e.bytes.begin(), e.bytes.end());
                if (e.data1 == kMidiTempo && e.bytes.size() >= 3)
                    tempos_.push_back(
                        { e.tick, static_cast<uint32_t>(e.bytes[0] << 16 | e.bytes[1] << 8 | e.bytes[2]) });
                if (e.data1 == kMidiTimeSignature && e.bytes.size() >= 2 && e.bytes[0] > 0 && e.bytes[1] < 8)
                    meters_.push_back({ e.tick, { e.bytes[0], 1 << e.bytes[1] } });
                continue;
            }
            const int channel = e.status & 0x0F, kind = e.status & 0xF0;
            if (kind == 0xB0 && e.data1 == 4) pedal[channel] = e.data2;
            if (kind != 0x90 || e.data2 == 0) continue;
            hits_.push_back({ static_cast<double>(e.tick), channel, e.data1, e.data2, pedal[channel] });
            channel_notes_[channel]++;
            channel_drumlike_[channel] += e.data1 >= 35 && e.data1 <= 81;
            count++;
        }
        name = TextFromOutside(name); // names in other encodings read as Windows-1252
        if (ti == 0) song_name_ = name;
        if (hits_.size() > 20000000) break;
        track_lines.Add(
            "track %zu%s%s: %d note%s", ti + 1, name.empty() ? "" : " ", name.c_str(), count, count == 1 ? "" : "s");
    }
    track_lines.AppendTo(report_);
}

void MidiImporter::ChooseDrumChannel()
{
    if (channel_notes_[9] != 0) {
        report_.push_back("drums: channel 10");
        return;
    }
    int best = -1;
    for (int c = 0; c < 16; c++)
        if (channel_notes_[c] > 0 && channel_drumlike_[c] * 5 >= channel_notes_[c] * 4
            && (best < 0 || channel_drumlike_[c] > channel_drumlike_[best]))
            best = c;
    drums_ = best;
    if (best < 0)
        report_.push_back("no drum notes: nothing on channel 10, and no channel with notes in the drum range");
    else
        report_.push_back(Format("no notes on channel 10: channel %d was taken as the drums", best + 1));
}

void MidiImporter::ReadTempo()
{
    std::stable_sort(
        tempos_.begin(), tempos_.end(), [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // The tempo is clamped to what a document plays (10..999 a minute) before anything uses it: the grace
    // notes' window too.
    const uint32_t us = tempos_.empty() ? 500000 : std::max<uint32_t>(tempos_[0].us_per_quarter, 1);
    const int file_bpm = static_cast<int>(std::min(std::lround(60e6 / us), 1000000L));
    bpm_ = std::clamp(file_bpm, 10, 999);
    spq_ = 60.0 / bpm_;
    report_.push_back(Format("tempo %d quarter notes a minute%s", bpm_, tempos_.empty() ? " (none in the file)" : ""));
    if (bpm_ != file_bpm)
        report_.push_back(Format("the file's tempo %d is outside 10..999: %d is used", file_bpm, bpm_));
    Remarks tempo_changes("tempo changes");
    for (size_t i = 1; i < tempos_.size(); i++)
        if (tempos_[i].us_per_quarter != tempos_[0].us_per_quarter)
            tempo_changes.Add("a tempo change to %.0f at quarter note %.0f is not followed (one tempo per document)",
                60e6 / std::max<uint32_t>(tempos_[i].us_per_quarter, 1), tempos_[i].tick / tpq_ + 1);
    tempo_changes.AppendTo(report_);
}

void MidiImporter::MakeStrokes()
{
    bool used[128] = {};
    std::vector<Hit> drum_hits;
    for (const Hit& h : hits_)
        if (h.channel == drums_) {
            used[h.key & 127] = true;
            drum_hits.push_back(h);
        }
    std::stable_sort(drum_hits.begin(), drum_hits.end(), [](const Hit& a, const Hit& b) { return a.tick < b.tick; });
    for (const Hit& h : drum_hits) {
        const int track = GmKeyTrack(h.key, used);
        if (track < 0) {
            dropped_keys_[h.key]++;
            continue;
        }
        uint8_t openness = 0;
        if (track == Cells::Hihat)
            openness = h.pedal >= 0 ? OpennessOfPedal(h.pedal) : GmKeyIsOpenHihat(h.key) ? kHihatOpen : kHihatClosed;
        strokes_.push_back({ h.tick / tpq_, track, std::clamp(h.velocity, 1, 127), 0, openness });
    }
}

void MidiImporter::MakeBars()
{
    // A stroke a little before the end of the last bar (played early) belongs to the beat after it: one bar
    // more.
    std::stable_sort(meters_.begin(), meters_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double last = 0;
    for (const Stroke& s : strokes_)
        last = std::max(last, s.quarter);
    double at = 0;
    int total = 0;
    size_t m = 0;
    int n = 4, d = 4;
    bool reported_rounding = false;
    while (at <= last + kEarly + 1e-9 && bar_starts_.size() < static_cast<size_t>(kMaxBars) && total < kMaxQuarters) {
        const double bar_start = at;
        while (m < meters_.size() && meters_[m].first / tpq_ <= at + 1e-9) {
            n = meters_[m].second.first, d = meters_[m].second.second;
            m++;
        }
        const double exact = n * 4.0 / d;
        int quarters = static_cast<int>(std::ceil(exact - 1e-9));
        if (quarters != exact && !reported_rounding) {
            report_.push_back(Format(
                "%d/%d has no whole number of quarter notes: its bars get %d, the rest stays empty", n, d, quarters));
            reported_rounding = true;
        }
        while (quarters > 0) {
            const int q = std::min(quarters, kMaxQuarterNotesPerBar);
            bar_starts_.push_back({ at, q });
            at += q;
            quarters -= q;
            total += q;
        }
        at = bar_start + exact; // a rounded-up bar ends early: the next starts at the MIDI bar line
    }
    if (at <= last + kEarly + 1e-9) report_.push_back(Format("the song is cut after %zu bars", bar_starts_.size()));
    for (size_t b = 0; b < bar_starts_.size(); b++)
        for (int q = 0; q < bar_starts_[b].second; q++) {
            quarter_start_.push_back(bar_starts_[b].first + q);
            quarter_cell_.push_back({ static_cast<int>(b), q });
        }
}

void MidiImporter::Unplaced(const Stroke& s, int bar, const char* why)
{
    result_.dropped++;
    if (bar >= 0)
        unplaced_lines_.Add("bar %d: a %s stroke dropped (%s)", bar + 1, track_names[s.track], why);
    else
        unplaced_lines_.Add("quarter note %.0f: a %s stroke dropped (%s)", s.quarter + 1, track_names[s.track], why);
}

void MidiImporter::FindHalfBeats()
{
    // From half a 64th before its start (a stroke played a little early still belongs to it) to half a 64th
    // before the next half beat.
    in_half_.assign(quarter_start_.size() * 2, {});
    half_of_.assign(strokes_.size(), SIZE_MAX);
    for (size_t i = 0; i < strokes_.size(); i++) {
        const double u = strokes_[i].quarter;
        size_t qi = static_cast<size_t>(
            std::upper_bound(quarter_start_.begin(), quarter_start_.end(), u + kEarly) - quarter_start_.begin());
        if (qi == 0) qi = 1;
        qi--;
        if (qi >= quarter_start_.size() || u + kEarly < quarter_start_[qi]) continue; // past a cut song
        const double f = (u - quarter_start_[qi]) * 48;
        half_of_[i] = qi * 2 + (f >= 21 ? 1 : 0);
        in_half_[half_of_[i]].push_back(i);
    }
    grid_with_all_.assign(in_half_.size(), nullptr);
}

float MidiImporter::OffsetInHalf(size_t i, size_t h) const
{
    return static_cast<float>((strokes_[i].quarter - quarter_start_[h / 2]) * 48 - static_cast<double>(h % 2) * 24);
}

// The grid a half beat takes for its strokes that are not graces.
const HalfBeatGrid& MidiImporter::ChooseGrid(size_t h) const
{
    std::vector<float> offsets;
    for (size_t i : in_half_[h])
        if (!strokes_[i].removed) offsets.push_back(OffsetInHalf(i, h));
    const int half = static_cast<int>(h % 2);
    return HalfBeatGridOf(ChooseHalfBeatGrid(offsets.data(), static_cast<int>(offsets.size()), half), half);
}

bool MidiImporter::OnGrid(size_t j)
{
    const size_t h = half_of_[j];
    if (h == SIZE_MAX) return false;
    if (!grid_with_all_[h]) grid_with_all_[h] = &ChooseGrid(h);
    float error;
    NearestGridPoint(*grid_with_all_[h], OffsetInHalf(j, h), &error);
    return error <= 1.0f; // within a 192nd note
}

bool MidiImporter::ReadsAsGrace(size_t j, size_t main, float factor)
{
    const double expected = factor * strokes_[main].velocity;
    const bool graces_loudness
        = std::fabs(strokes_[j].velocity - expected) <= std::max(1.5, 0.06 * strokes_[main].velocity);
    return graces_loudness || (!OnGrid(j) && strokes_[j].velocity * 4 <= strokes_[main].velocity * 3);
}

void MidiImporter::MergeGraces()
{
    // As close as playback puts them. A stroke on the grid its half beat takes stays a note, unless its
    // loudness is a grace's (our flams are half and our drags 0.4 of their main stroke): a 32nd at 125 a
    // minute is a drag's spacing, at 250 a flam's.
    const double flam_lead = kFlamLead / spq_, drag_lead = kDragLead / spq_;
    // The look-back sees the last few strokes of the same drum only: a drag needs two, and a file of
    // thousands of strokes on one tick stays linear.
    constexpr size_t kLookBack = 4;
    std::vector<std::vector<size_t>> of_track(Cells::kNumTracks);
    for (size_t i = 0; i < strokes_.size(); i++) {
        std::vector<size_t>& same = of_track[static_cast<size_t>(strokes_[i].track)];
        std::vector<size_t> before; // nearest first
        for (size_t k = same.size(); k-- > 0 && same.size() - k <= kLookBack;) {
            const size_t j = same[k];
            if (strokes_[i].quarter - strokes_[j].quarter > drag_lead * 1.25 + 1e-9) break;
            if (!strokes_[j].removed && strokes_[j].grace == 0 && strokes_[j].velocity < strokes_[i].velocity
                && strokes_[j].quarter < strokes_[i].quarter)
                before.push_back(j);
        }
        same.push_back(i);
        if (before.size() >= 2 && ReadsAsGrace(before[0], i, 0.4f) && ReadsAsGrace(before[1], i, 0.4f)) {
            strokes_[before[0]].removed = strokes_[before[1]].removed = true;
            strokes_[i].grace = NOTE_DRAG;
            drags_++;
        } else if (!before.empty() && strokes_[i].quarter - strokes_[before[0]].quarter <= flam_lead * 1.5 + 1e-9
            && ReadsAsGrace(before[0], i, 0.5f)) {
            strokes_[before[0]].removed = true;
            strokes_[i].grace = NOTE_FLAM;
            flams_++;
        }
    }
}

void MidiImporter::ReadLoudness()
{
    for (const std::string& line : ReadStrokeVolumes(strokes_, [](const Stroke& s) { return !s.removed; }))
        report_.push_back(line);
}

std::vector<Bar> MidiImporter::Quantise()
{
    std::vector<Bar> song;
    for (const auto& [start, q] : bar_starts_)
        song.push_back(MakeEmptyBar(q));
    for (size_t i = 0; i < strokes_.size(); i++)
        if (!strokes_[i].removed && half_of_[i] == SIZE_MAX) Unplaced(strokes_[i], -1, "after the song's last bar");
    for (size_t h = 0; h < in_half_.size(); h++) {
        if (in_half_[h].empty()) continue;
        const size_t qi = h / 2;
        const int half = static_cast<int>(h % 2);
        const HalfBeatGrid& grid = ChooseGrid(h);
        for (size_t i : in_half_[h]) {
            const Stroke& s = strokes_[i];
            if (s.removed) continue;
            float error;
            int at48 = half * 24 + NearestGridPoint(grid, OffsetInHalf(i, h), &error);
            size_t cq = qi;
            if (at48 >= 48) at48 -= 48, cq++;
            if (cq >= quarter_cell_.size()) {
                Unplaced(s, quarter_cell_[qi].first, "after the song's last bar");
                continue;
            }
            const auto [b, q] = quarter_cell_[cq];
            if (error > 3) { // more than a 64th
                result_.moved++;
                moved_lines_.Add("bar %d: a %s stroke moved by %.0f%% of a quarter note to the %s grid", b + 1,
                    track_names[s.track], error / 48 * 100, grid.name);
            }
            const int p = subdiv_indices[at48];
            if (p < 0) {
                Unplaced(s, b, "no place of the grid");
                continue;
            }
            Cells::QuarterNote& cell = song[static_cast<size_t>(b)].notes[static_cast<size_t>(q)];
            if (cell.note_flags[s.track][p] & NOTE_PRESENT) {
                collisions_++;
                Unplaced(s, b, "the same drum struck the same place: the louder kept");
                if (cell.note_volumes[s.track][p] >= s.volume) continue;
            }
            cell.note_flags[s.track][p] = static_cast<uint8_t>(NOTE_PRESENT | s.grace);
            cell.note_volumes[s.track][p] = static_cast<uint8_t>(s.volume);
            if (s.track == Cells::Hihat) cell.hihat_openness[p] = s.openness;
        }
    }
    return song;
}

void MidiImporter::Finish(std::vector<Bar> song)
{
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
        report_.push_back(Format("%zu empty bar%s at the start left out", first, first == 1 ? "" : "s"));
    size_t end = song.size();
    while (end > first && !has_notes(song[end - 1]))
        end--;
    std::vector<Bar> bars_out(std::make_move_iterator(song.begin() + static_cast<std::ptrdiff_t>(first)),
        std::make_move_iterator(song.begin() + static_cast<std::ptrdiff_t>(end)));
    if (bars_out.size() > static_cast<size_t>(kMaxBars)) {
        report_.push_back(Format("the song is cut after %d bars", kMaxBars));
        bars_out.resize(kMaxBars);
    }
    if (bars_out.empty()) bars_out.push_back(MakeEmptyBar(4));
    result_.notes = CountNotes(bars_out);

    if (flams_ || drags_)
        report_.push_back(Format(
            "grace notes: %d flam%s, %d drag%s", flams_, flams_ == 1 ? "" : "s", drags_, drags_ == 1 ? "" : "s"));
    if (collisions_)
        report_.push_back(Format("%d stroke%s fell on a place already struck by the same drum: the louder kept",
            collisions_, collisions_ == 1 ? "" : "s"));
    for (const auto& [key, n] : dropped_keys_) {
        report_.push_back(Format("key %d: %d note%s dropped (no drum of the kit plays it)", key, n, n == 1 ? "" : "s"));
        result_.dropped += n;
    }
    unplaced_lines_.AppendTo(report_);
    moved_lines_.AppendTo(report_);

    ImportedSongInfo info;
    info.title = song_name_; // the sequence's name, when it has one
    info.bpm = bpm_;
    result_.remap_report = FinishImportedDocument(result_.document, std::move(bars_out), info);
    if (!result_.remap_report.empty()) report_.push_back(result_.remap_report);
    result_.bars = static_cast<int>(result_.document.score.bars.size());
    result_.messages = static_cast<int>(report_.size());
}

} // namespace

MidiImportResult ImportMidiData(const uint8_t* data, size_t size)
{
    MidiImportResult result;
    MidiImporter import(result);
    if (!import.Read(data, size)) return result;
    import.CollectEvents();
    import.ChooseDrumChannel();
    import.ReadTempo();
    import.MakeStrokes();
    import.MakeBars();
    import.FindHalfBeats();
    import.MergeGraces();
    import.ReadLoudness();
    import.Finish(import.Quantise());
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
