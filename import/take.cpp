// A take as a MIDI file: the tempo and meter of where recording began, the kit's keys played as the drums'
// General MIDI keys on channel 10, controller 4 kept; then the MIDI import reads it.
#include "import/take.h"

#include "score/midi_file.h"
#include "score/score.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDivision = 480;

} // namespace

std::vector<uint8_t> TakeAsMidiFile(const Take& take, const KitMap& map, TakeResult* counts)
{
    const double spq = std::max(take.seconds_per_quarter, 0.01);
    const double downbeat = std::max(0, take.count_in_bars) * std::max(1, take.quarters_per_bar) * spq;
    const double early = spq / 8; // a 32nd
    MidiFile file;
    file.format = 0, file.division = kDivision;
    file.tracks.resize(1);
    std::vector<MidiEvent>& events = file.tracks[0].events;
    const uint32_t micros = static_cast<uint32_t>(std::lround(spq * 1e6));
    events.push_back(MidiMetaEvent(0, kMidiTempo,
        { static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros) }));
    events.push_back(MidiMetaEvent(
        0, kMidiTimeSignature, { static_cast<uint8_t>(std::clamp(take.quarters_per_bar, 1, 99)), 2, 24, 8 }));
    std::vector<TakeEvent> played = take.events;
    std::stable_sort(
        played.begin(), played.end(), [](const TakeEvent& a, const TakeEvent& b) { return a.seconds < b.seconds; });
    bool unmapped[128] = {};
    for (const TakeEvent& e : played) {
        const double at = e.seconds - take.latency_ms / 1000 - downbeat;
        const uint8_t kind = e.status & 0xF0;
        const bool strike = kind == 0x90 && e.data2 > 0;
        if (kind != 0x90 && kind != 0xB0) continue; // note-offs and the rest say nothing of strokes
        if (kind == 0xB0 && e.data1 != 4) continue;
        if (at < -early) {
            if (strike && counts) counts->count_in_strokes++;
            if (strike) continue;
        }
        uint8_t data1 = e.data1;
        if (strike) {
            const int key = map.key[e.data1 & 0x7F];
            if (key < 0) {
                unmapped[e.data1 & 0x7F] = true;
                continue;
            }
            data1 = static_cast<uint8_t>(key);
        }
        const uint32_t tick = static_cast<uint32_t>(std::max(0L, std::lround(at / spq * kDivision)));
        events.push_back(MidiChannelEvent(tick, static_cast<uint8_t>(kind | 9), data1, e.data2));
    }
    if (counts)
        for (int k = 0; k < 128; k++)
            if (unmapped[k]) counts->unmapped_keys.push_back(k);
    std::stable_sort(
        events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    return WriteMidiFile(file);
}

namespace {

// The pedal strokes that are foot splashes, in quarters from the first downbeat: controller 4 falls by more
// than kFootSplashFall within the window after the stroke.
std::vector<double> FootSplashes(const Take& take, const KitMap& map)
{
    const double spq = std::max(take.seconds_per_quarter, 0.01);
    const double downbeat = std::max(0, take.count_in_bars) * std::max(1, take.quarters_per_bar) * spq;
    std::vector<TakeEvent> played = take.events;
    std::stable_sort(
        played.begin(), played.end(), [](const TakeEvent& a, const TakeEvent& b) { return a.seconds < b.seconds; });
    const auto pedal = [](const TakeEvent& e) { return (e.status & 0xF0) == 0xB0 && e.data1 == 4; };
    std::vector<double> splashes;
    int value = -1; // the pedal's last value
    for (size_t i = 0; i < played.size(); i++) {
        const TakeEvent& e = played[i];
        if (pedal(e)) value = e.data2;
        if ((e.status & 0xF0) != 0x90 || e.data2 == 0 || map.key[e.data1 & 0x7F] != 44) continue;
        // From the pedal's value at the stroke (or its first value after it), its highest so far against each
        // later one inside the window.
        int high = value;
        bool fell = false;
        for (size_t j = i + 1; j < played.size() && played[j].seconds <= e.seconds + kFootSplashWindow && !fell; j++) {
            if (!pedal(played[j])) continue;
            if (high >= 0 && high - played[j].data2 > kFootSplashFall) fell = true;
            high = std::max(high, static_cast<int>(played[j].data2));
        }
        if (fell) splashes.push_back((e.seconds - take.latency_ms / 1000 - downbeat) / spq);
    }
    return splashes;
}

// The pedal stroke of the bars nearest to a time in quarters (within a 16th) becomes a foot splash.
bool MakeFootSplash(std::vector<Bar>& bars_out, int quarters_per_bar, double quarters)
{
    const long at48 = std::lround(quarters * 48);
    long best = 13;
    Cells::QuarterNote* cell = nullptr;
    int position = -1;
    for (long q = std::max(0L, at48 / 48 - 1); q <= at48 / 48 + 1; q++) {
        const size_t b = static_cast<size_t>(q / std::max(1, quarters_per_bar));
        const size_t n = static_cast<size_t>(q % std::max(1, quarters_per_bar));
        if (b >= bars_out.size() || n >= bars_out[b].notes.size()) continue;
        Cells::QuarterNote& c = bars_out[b].notes[n];
        for (int p = 0; p < Cells::kNumPositions; p++) {
            const long d = std::labs(q * 48 + subdivs[p] - at48);
            if ((c.note_flags[Cells::HihatPedal][p] & NOTE_PRESENT) && d < best) best = d, cell = &c, position = p;
        }
    }
    if (!cell) return false;
    cell->note_flags[Cells::HihatSplash][position] = cell->note_flags[Cells::HihatPedal][position];
    cell->note_volumes[Cells::HihatSplash][position] = cell->note_volumes[Cells::HihatPedal][position];
    cell->note_flags[Cells::HihatPedal][position] = 0;
    cell->note_volumes[Cells::HihatPedal][position] = 0;
    return true;
}

} // namespace

TakeResult QuantiseTake(const Take& take, const KitMap& map)
{
    TakeResult result;
    const std::vector<uint8_t> bytes = TakeAsMidiFile(take, map, &result);
    const int count_in = result.count_in_strokes;
    const std::vector<int> unmapped = result.unmapped_keys;
    static_cast<MidiImportResult&>(result) = ImportMidiData(bytes.data(), bytes.size());
    result.count_in_strokes = count_in;
    result.unmapped_keys = unmapped;
    if (result.read)
        for (double q : FootSplashes(take, map))
            result.foot_splashes += MakeFootSplash(result.document.score.bars, take.quarters_per_bar, q) ? 1 : 0;
    return result;
}
