// The take's bars into the song: new bars of the take's meter where the song ends, then each covered bar's
// cells replaced or merged, in one edit.
#include "editing/recording.h"

#include "editing/edit.h"
#include "score/gm_drums.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool CommitTake(int start, const std::vector<Bar>& take, bool replace)
{
    if (take.empty() || start < 0 || start > static_cast<int>(bars.size())) return false;
    ScopedEdit e(EditScope::Bars, "record");
    for (size_t i = 0; i < take.size(); i++) {
        const size_t at = static_cast<size_t>(start) + i;
        const Bar& played = take[i];
        if (at >= bars.size()) {
            bars.push_back(MakeEmptyBar(static_cast<int>(played.notes.size())));
            bars.back().notes = played.notes;
            continue;
        }
        Bar& bar = bars[at];
        if (replace || bar.notes.size() != played.notes.size() || bar.simile) {
            bar.notes = played.notes; // the bar keeps its marks, repeats and width; the take's meter wins
            bar.simile = 0;
            continue;
        }
        for (size_t q = 0; q < bar.notes.size(); q++) {
            Cells::QuarterNote& cell = bar.notes[q];
            const Cells::QuarterNote& add = played.notes[q];
            for (int k = 0; k < Cells::kNumTracks; k++)
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    if (!(add.note_flags[k][p] & NOTE_PRESENT) || (cell.note_flags[k][p] & NOTE_PRESENT)) continue;
                    cell.note_flags[k][p] = add.note_flags[k][p];
                    cell.note_volumes[k][p] = add.note_volumes[k][p];
                    if (k == Cells::Hihat) cell.hihat_openness[p] = add.hihat_openness[p];
                }
        }
    }
    return true;
}

void BeginTake(RecordingSession& session, int start_bar, uint64_t origin_ns, const KitMap& map, int count_in_bars,
    double latency_ms)
{
    session.start_bar = start_bar;
    session.origin_ns = origin_ns;
    session.map = map;
    session.take = Take();
    session.take.seconds_per_quarter = secs_per_note;
    const int bar = std::min(start_bar, static_cast<int>(bars.size()) - 1);
    session.take.quarters_per_bar = bar >= 0 ? QuarterCount(bars[static_cast<size_t>(bar)]) : 4;
    session.take.count_in_bars = count_in_bars;
    session.take.latency_ms = latency_ms;
}

void AddTakeEvents(RecordingSession& session, const MidiInputEvent* events, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const MidiInputEvent& e = events[i];
        const double seconds = (static_cast<double>(e.ns) - static_cast<double>(session.origin_ns)) / 1e9;
        session.take.events.push_back({ seconds, e.status, e.data1, e.data2 });
    }
}

std::vector<PreviewStroke> PreviewStrokes(const RecordingSession& session)
{
    std::vector<PreviewStroke> strokes;
    const Take& take = session.take;
    const double spq = std::max(take.seconds_per_quarter, 0.01);
    const double downbeat = take.count_in_bars * take.quarters_per_bar * spq;
    // The drums as the quantiser will choose them: from the strokes it keeps (none of the count-in).
    const auto kept = [&](const TakeEvent& e) {
        return (e.status & 0xF0) == 0x90 && e.data2 > 0 && session.map.key[e.data1 & 0x7F] >= 0
            && e.seconds - take.latency_ms / 1000 >= downbeat - spq / 8;
    };
    bool used[128] = {};
    for (const TakeEvent& e : take.events)
        if (kept(e)) used[session.map.key[e.data1 & 0x7F]] = true;
    for (const TakeEvent& e : take.events) {
        if (!kept(e)) continue;
        const int track = GmKeyTrack(session.map.key[e.data1 & 0x7F], used);
        const long at48 = std::max(0L, std::lround((e.seconds - take.latency_ms / 1000 - downbeat) / spq * 48));
        if (track < 0) continue;
        const long quarter = at48 / 48;
        const int per_bar = std::max(1, take.quarters_per_bar);
        strokes.push_back({ session.start_bar + static_cast<int>(quarter / per_bar),
            static_cast<int>(quarter % per_bar), static_cast<int>(at48 % 48), track });
    }
    return strokes;
}

std::string FinishTake(RecordingSession& session, bool replace)
{
    const TakeResult r = QuantiseTake(session.take, session.map);
    if (!r.read || r.notes == 0) return "Nothing was recorded";
    if (!CommitTake(session.start_bar, r.document.score.bars, replace)) return "The take could not be placed";
    char text[256];
    std::snprintf(text, sizeof text, "Recorded %d bar%s, %d stroke%s (%d moved more than a 64th)",
        static_cast<int>(r.document.score.bars.size()), r.document.score.bars.size() == 1 ? "" : "s", r.notes,
        r.notes == 1 ? "" : "s", r.moved);
    std::string said = text;
    if (r.count_in_strokes) said += "; " + std::to_string(r.count_in_strokes) + " in the count-in dropped";
    if (!r.unmapped_keys.empty()) {
        said += "; keys not mapped:";
        for (int k : r.unmapped_keys)
            said += " " + std::to_string(k);
    }
    return said;
}
