// The kit map of the preferences, a take's preview and its summary; the take's bars into the song: new bars
// of the take's meter where the song ends, then each covered bar's cells replaced or merged, in one edit.
#include "editing/recording.h"

#include "editing/edit.h"
#include "editing/settings.h"
#include "import/tab_parser.h"
#include "platform/messages.h"
#include "score/gm_drums.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

// Falls back to the first preset in the list when the preferences name none that exists.
const KitMap& ChosenPreset()
{
    const KitMap* preset = KitMapPreset(user_prefs.kit_map);
    return preset ? *preset : KitMapPresets().front();
}

} // namespace

// Applies each whitespace-separated token "key=value" over the preset; a later token for the same
// key wins. Tokens with a key outside 0..127 or in another shape are skipped, and a value that is
// not a number in 0..127, such as "-", makes the key play nothing (-1). For "40=38 60=-", key 40
// maps to 38 and key 60 to -1.
KitMap ChosenKitMap()
{
    KitMap map = ChosenPreset();
    std::istringstream changes(user_prefs.kit_keys);
    std::string change;
    while (changes >> change) {
        int key = -1, gm = -1;
        char to[8] = {};
        if (std::sscanf(change.c_str(), "%d=%7s", &key, to) != 2 || key < 0 || key > 127) continue;
        if (std::sscanf(to, "%d", &gm) != 1 || gm < 0 || gm > 127) gm = -1;
        map.key[static_cast<size_t>(key)] = gm;
    }
    return map;
}

// Rebuilds kit_keys from only the keys that differ from the preset, so setting a key back to the
// preset's value removes it from the text. An invalid key is ignored; an out-of-range gm is stored
// as -1 and written "-". The text is cut to the field's size.
void SetKitKey(int key, int gm)
{
    if (key < 0 || key > 127) return;
    KitMap map = ChosenKitMap();
    map.key[static_cast<size_t>(key)] = gm >= 0 && gm <= 127 ? gm : -1;
    const KitMap& preset = ChosenPreset();
    std::string text;
    for (size_t k = 0; k < 128; k++) {
        if (map.key[k] == preset.key[k]) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(k) + "=" + (map.key[k] < 0 ? std::string("-") : std::to_string(map.key[k]));
    }
    std::snprintf(user_prefs.kit_keys, sizeof user_prefs.kit_keys, "%s", text.c_str());
}

// An unknown name changes nothing; a known one also drops every change made by hand.
void ChooseKitMapPreset(const std::string& name)
{
    const KitMap* preset = KitMapPreset(name);
    if (!preset) return;
    std::snprintf(user_prefs.kit_map, sizeof user_prefs.kit_map, "%s", preset->name.c_str());
    user_prefs.kit_keys[0] = 0;
}

void KitMapTracks(const KitMap& map, int tracks[128])
{
    // Marks every General MIDI key any input key maps to; GmKeyTrack gets this set, so a key's
    // drum can depend on the other keys the map uses.
    bool used[128] = {};
    for (int gm : map.key)
        if (gm >= 0) used[gm] = true;
    for (size_t k = 0; k < 128; k++)
        tracks[k] = map.key[k] >= 0 ? GmKeyTrack(map.key[k], used) : -1;
}

void SetMonitoredKitMap(const KitMap& map)
{
    int tracks[128];
    KitMapTracks(map, tracks);
    // Each entry is stored on its own with relaxed order, so a reader may see some keys from the
    // old map and some from the new while this runs.
    for (size_t k = 0; k < 128; k++)
        midi_monitor.track[k].store(tracks[k], std::memory_order_relaxed);
}

bool CommitTake(int start, const std::vector<Bar>& take, bool replace)
{
    // start may equal the bar count, which appends the whole take after the song's end.
    if (take.empty() || start < 0 || start > static_cast<int>(bars.size())) return false;
    ScopedEdit e(EditScope::Bars, "record");
    for (size_t i = 0; i < take.size(); i++) {
        const size_t at = static_cast<size_t>(start) + i;
        const Bar& played = take[i];
        if (at >= bars.size()) {
            // Bars past the end are new empty bars with the take's quarter count, then filled with
            // its cells.
            bars.push_back(MakeEmptyBar(static_cast<int>(played.notes.size())));
            bars.back().notes = played.notes;
            continue;
        }
        Bar& bar = bars[at];
        // Replacing, a different quarter count or a simile bar makes the take's cells replace the
        // bar's; otherwise they merge.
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
                    // Merge fills only places the take struck and the bar left empty, so where
                    // both have a note the document's stroke stays.
                    if (!(add.note_flags[k][p] & NOTE_PRESENT) || (cell.note_flags[k][p] & NOTE_PRESENT)) continue;
                    cell.note_flags[k][p] = add.note_flags[k][p];
                    cell.note_volumes[k][p] = add.note_volumes[k][p];
                    if (k == Cells::Hihat) cell.hihat_openness[p] = add.hihat_openness[p];
                }
        }
    }
    return true;
}

void BeginTake(RecordingSession& session, int start_bar, const KitMap& map, int count_in_bars, double latency_ms)
{
    session.start_bar = start_bar;
    // Zeroed origin means no event can be placed until the origin is known.
    session.origin_ns = 0;
    session.events.clear();
    session.map = map;
    session.take = Take();
    session.take.seconds_per_quarter = secs_per_note;
    // The meter comes from the start bar, or the last bar when recording begins past the end; an
    // empty song gives four quarters. With ten bars and start 12, bar 9's meter is used.
    const int bar = std::min(start_bar, static_cast<int>(bars.size()) - 1);
    session.take.quarters_per_bar = bar >= 0 ? QuarterCount(bars[static_cast<size_t>(bar)]) : 4;
    session.take.count_in_bars = count_in_bars;
    session.take.latency_ms = latency_ms;
}

void AddTakeEvents(RecordingSession& session, const MidiInputEvent* events, size_t count)
{
    session.events.insert(session.events.end(), events, events + count);
}

namespace {

// The take's events in seconds from its first count-in click.
void FillTake(RecordingSession& session)
{
    // Rebuilt from the raw events on every call; events stamped before the origin give negative
    // seconds.
    session.take.events.clear();
    if (session.origin_ns == 0) return;
    for (const MidiInputEvent& e : session.events) {
        const double seconds = (static_cast<double>(e.ns) - static_cast<double>(session.origin_ns)) / 1e9;
        session.take.events.push_back({ seconds, e.status, e.data1, e.data2 });
    }
}

} // namespace

std::vector<PreviewStroke> PreviewStrokes(RecordingSession& session, size_t first)
{
    std::vector<PreviewStroke> strokes;
    FillTake(session);
    const Take& take = session.take;
    // The 0.01 floor keeps the divisions below finite. The downbeat is the count-in's length in
    // seconds: one bar of four quarters at 0.5 s is 2 s.
    const double spq = std::max(take.seconds_per_quarter, 0.01);
    const double downbeat = take.count_in_bars * take.quarters_per_bar * spq;
    // The drums as the quantiser will choose them: from the strokes it keeps (none of the count-in).
    const auto kept = [&](const TakeEvent& e) {
        // Keeps note-ons (status 0x9n) with velocity above 0 on mapped keys, played no earlier
        // than an eighth of a quarter before the downbeat after the latency is taken off: 1.9375 s
        // in the example above.
        return (e.status & 0xF0) == 0x90 && e.data2 > 0 && session.map.key[e.data1 & 0x7F] >= 0
            && e.seconds - take.latency_ms / 1000 >= downbeat - spq / 8;
    };
    bool used[128] = {};
    // Drums are chosen from all kept events, not only those from `first` on, so earlier strokes
    // keep their drums as new ones arrive.
    for (const TakeEvent& e : take.events)
        if (kept(e)) used[session.map.key[e.data1 & 0x7F]] = true;
    for (size_t i = first; i < take.events.size(); i++) {
        const TakeEvent& e = take.events[i];
        if (!kept(e)) continue;
        const int track = GmKeyTrack(session.map.key[e.data1 & 0x7F], used);
        // Early strokes within the tolerance clamp to 48th 0. At 3.26 s with no latency: (1.26 /
        // 0.5) * 48 = 120.96, rounded to 121, which is quarter 2 at 48th 25 of the start bar.
        const long at48 = std::max(0L, std::lround((e.seconds - take.latency_ms / 1000 - downbeat) / spq * 48));
        if (track < 0) continue;
        const long quarter = at48 / 48;
        const int per_bar = std::max(1, take.quarters_per_bar);
        strokes.push_back({ session.start_bar + static_cast<int>(quarter / per_bar),
            static_cast<int>(quarter % per_bar), static_cast<int>(at48 % 48), track });
    }
    return strokes;
}

TakeSummary FinishTake(RecordingSession& session, bool replace)
{
    TakeSummary summary;
    FillTake(session);
    const TakeResult r = QuantiseTake(session.take, session.map);
    // Nothing is committed when the quantiser read nothing or found no notes; the message depends
    // on whether strokes were played in the count-in.
    if (!r.read || r.notes == 0) {
        summary.text = r.count_in_strokes ? msg::kNothingRecordedAfterCountIn : msg::kNothingRecorded;
        return summary;
    }
    const std::vector<Bar>& played = r.document.score.bars;
    // Fails when the quantised take has no bars or the start bar lies past the song's end.
    if (!CommitTake(session.start_bar, played, replace)) {
        summary.text = msg::kTakeNotPlaced;
        return summary;
    }
    summary.committed = true;
    char text[256];
    std::snprintf(text, sizeof text, msg::kTakeRecorded, static_cast<int>(played.size()), played.size() == 1 ? "" : "s",
        session.start_bar + 1, r.notes, r.notes == 1 ? "" : "s", r.moved);
    summary.text = text;
    if (r.count_in_strokes)
        summary.text += "; " + std::to_string(r.count_in_strokes) + " played in the count-in dropped";
    if (!r.unmapped_keys.empty()) {
        summary.text += "; keys not mapped:";
        for (int k : r.unmapped_keys)
            summary.text += " " + std::to_string(k);
    }

    // The report: the summary, the settings the take was recorded with, the strokes per drum, then the
    // quantiser's own lines.
    std::vector<std::string>& lines = summary.report;
    // The range is one-based and inclusive: a two-bar take at start bar 4 reads "bars 5 to 6".
    lines.push_back("Take recorded into bars " + std::to_string(session.start_bar + 1) + " to "
        + std::to_string(session.start_bar + static_cast<int>(played.size()))
        + (replace ? " (replaced)" : " (merged)"));
    lines.push_back(summary.text);
    std::snprintf(text, sizeof text, "Kit map: %s; tempo %.1f bpm; %d count-in bar%s; input latency %.0f ms",
        session.map.name.c_str(), 60 / std::max(session.take.seconds_per_quarter, 0.01), session.take.count_in_bars,
        session.take.count_in_bars == 1 ? "" : "s", session.take.latency_ms);
    lines.push_back(text);
    if (r.foot_splashes) lines.push_back(std::to_string(r.foot_splashes) + " pedal strokes entered as foot splashes");
    // Counts the notes of the quantised bars per track; only tracks with notes get a line.
    int per_drum[Cells::kNumTracks] = {};
    for (const Bar& b : played)
        for (const Cells::QuarterNote& cell : b.notes)
            for (int k = 0; k < Cells::kNumTracks; k++)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    if (cell.note_flags[k][p] & NOTE_PRESENT) per_drum[k]++;
    for (int k = 0; k < Cells::kNumTracks; k++)
        if (per_drum[k]) lines.push_back(std::string("  ") + track_names[k] + ": " + std::to_string(per_drum[k]));
    lines.insert(lines.end(), r.annotated_lines.begin(), r.annotated_lines.end());
    return summary;
}

std::string WriteTakeReport(const std::vector<std::string>& lines, std::string* error)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // The name is stamped with local time to the second; the empty string means the write failed
    // and *error says why.
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "Ludra take %Y-%m-%d %H%M%S.txt", &local);
    const std::string path = std::string(user_prefs.log_folder) + "/" + name;
    return WriteAnnotatedLog(path, lines, error) ? path : "";
}
