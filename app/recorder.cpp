// The take in the window: it starts playback with the recorder's own practice settings (count-in, playing
// on past the song's end), takes the input's events every frame, shows them through the editor's preview
// and commits them when playback stops.
#include "app/recorder.h"

#include "app/bar_range.h"
#include "app/camera.h"
#include "app/views.h"
#include "app/editor_interaction.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "editing/settings.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "platform/messages.h"
#include "score/redraw.h"
#include "ui/pane_painter.h"

#include <algorithm>
#include <cstdlib>

RecorderState recorder;

namespace {

// The latency probe (LUDRA_RECORD_PROBE=1): when the frames showing the take's strokes were swapped.
struct Probe {
    bool on = false;
    size_t in_preview = 0; // the take's events this frame's preview shows
    std::vector<uint64_t> shown; // per event of the take: the swap of the first frame that showed it
    std::vector<uint64_t> swaps; // every swap while recording
} probe;

uint64_t Median(std::vector<uint64_t> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The probe's figures for the take that ended: the time from each stroke's stamp to the swap of the first
// frame that showed it, in milliseconds and in frames (the swaps after the stamp up to that one, and against
// the period of the frames that showed strokes, which redraw the editor).
void ReportProbe()
{
    std::vector<uint64_t> latency, periods, counted;
    for (size_t i = 0; i < probe.shown.size() && i < recorder.session.events.size(); i++) {
        const MidiInputEvent& e = recorder.session.events[i];
        if ((e.status & 0xF0) != 0x90 || e.data2 == 0 || probe.shown[i] < e.ns) continue;
        latency.push_back(probe.shown[i] - e.ns);
        const auto shown = std::lower_bound(probe.swaps.begin(), probe.swaps.end(), probe.shown[i]);
        const auto after = std::upper_bound(probe.swaps.begin(), probe.swaps.end(), e.ns);
        counted.push_back(static_cast<uint64_t>(shown - after) + 1);
        if (shown != probe.swaps.begin()) periods.push_back(*shown - *(shown - 1));
    }
    const uint64_t period = std::max<uint64_t>(1, Median(periods));
    const uint64_t median = Median(latency),
                   most = latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end());
    const uint64_t most_counted = counted.empty() ? 0 : *std::max_element(counted.begin(), counted.end());
    std::fprintf(stderr,
        "record probe: %zu strokes; stroke to the frame showing it: median %.2f ms, most %.2f ms; the frames "
        "showing strokes take %.2f ms (median): median %.2f, most %.2f of them; counted, the stroke shows in "
        "frame %llu after it (median), %llu at most\n",
        latency.size(), median / 1e6, most / 1e6, period / 1e6, static_cast<double>(median) / period,
        static_cast<double>(most) / period, static_cast<unsigned long long>(Median(counted)),
        static_cast<unsigned long long>(most_counted));
}

// Opens the input on the chosen port (or keeps it open); false with the reason.
bool OpenInput(std::string* why)
{
    const std::string port = user_prefs.midi_input_port;
    if (recorder.input.IsOpen() && recorder.open_port == port) return true;
    recorder.input.Close();
    recorder.open_port.clear();
    if (port.empty()) {
        *why = msg::kNoMidiInputChosen;
        return false;
    }
    std::string reason;
    if (!recorder.input.Open(port, &reason)) {
        char text[600];
        std::snprintf(text, sizeof text, msg::kMidiInputFailed, port.c_str(), reason.c_str());
        *why = text;
        return false;
    }
    recorder.open_port = port;
    return true;
}

// What playback plays while recording: the practice mixer and click, at the song's tempo, with the
// recording's count-in, going on past the song's end.
void SetHeard()
{
    Practice& h = recorder.heard;
    h.Reset();
    h.click_beat.store(practice.click_beat.load());
    h.accent_downbeat.store(practice.accent_downbeat.load());
    for (int k = 0; k < Cells::kNumTracks; k++) {
        h.muted[k].store(practice.muted[k].load());
        h.soloed[k].store(practice.soloed[k].load());
        h.level[k].store(practice.level[k].load());
    }
    h.count_in_bars = std::clamp(user_prefs.record_count_in_bars, 0, kMaxCountInBars);
    h.open_end = true;
}

// The bars the preview covers: the song's bars from the take's first, emptied when the take replaces them,
// with the strokes so far at their nearest place of the grid.
void BuildPreview()
{
    // Each stroke at the place of the grid nearest to it: a place of its quarter, or the next quarter's start.
    struct Placed {
        int bar, quarter, position, track;
    };
    std::vector<Placed> placed;
    const int per_bar = std::max(1, recorder.session.take.quarters_per_bar);
    for (const PreviewStroke& s : PreviewStrokes(recorder.session)) {
        Placed p { s.bar, s.quarter, 0, s.track };
        for (int k = 1; k < Cells::kNumPositions; k++)
            if (std::abs(subdivs[k] - s.at48) < std::abs(subdivs[p.position] - s.at48)) p.position = k;
        if (48 - s.at48 < std::abs(subdivs[p.position] - s.at48)) p.quarter++, p.position = 0;
        if (p.quarter >= per_bar) p.bar++, p.quarter = 0;
        placed.push_back(p);
    }
    recorder.preview.clear();
    recorder.beyond.clear();
    const int start = recorder.session.start_bar, count = static_cast<int>(bars.size());
    int last = start - 1;
    for (const Placed& p : placed)
        last = std::max(last, std::min(p.bar, count - 1));
    for (int b = start; b <= last; b++) {
        recorder.preview.push_back(bars[static_cast<size_t>(b)]);
        // A merge keeps the bar's notes, as the take will (a repeat bar is replaced all the same).
        if (!user_prefs.record_replaces && !recorder.preview.back().simile) continue;
        recorder.preview.back().simile = 0;
        for (Cells::QuarterNote& cell : recorder.preview.back().notes)
            cell = Cells::QuarterNote();
    }
    for (const Placed& p : placed) {
        if (p.bar >= count) {
            recorder.beyond.push_back({ p.bar, p.quarter, subdivs[p.position], p.track });
            continue;
        }
        Bar& bar = recorder.preview[static_cast<size_t>(p.bar - start)];
        if (p.quarter >= static_cast<int>(bar.notes.size())) continue;
        Cells::QuarterNote& cell = bar.notes[static_cast<size_t>(p.quarter)];
        cell.note_flags[p.track][p.position] |= NOTE_PRESENT;
        if (!cell.note_volumes[p.track][p.position]) cell.note_volumes[p.track][p.position] = 190;
    }
    RequestRedraw(kEditorPane);
}

// The input's events since the last call: the last key struck, the take's events while recording.
void TakeInput()
{
    MidiInputEvent events[256];
    while (const size_t n = recorder.input.Take(events, 256)) {
        for (size_t i = 0; i < n; i++)
            if ((events[i].status & 0xF0) == 0x90 && events[i].data2 > 0) recorder.last_key = events[i].data1;
        if (recorder.recording) AddTakeEvents(recorder.session, events, n);
    }
}

void EndTake()
{
    TakeInput();
    if (recorder.session.origin_ns == 0) recorder.session.origin_ns = first_frame_heard_ns.load();
    if (playing.load()) StopPlaying();
    recorder.recording = false;
    recorder.preview.clear();
    recorder.beyond.clear();
    RequestRedraw(kEditorPane);
    if (probe.on) ReportProbe();
    const TakeSummary summary = FinishTake(recorder.session, user_prefs.record_replaces);
    std::string text = summary.text;
    if (summary.committed && user_prefs.save_log_file) {
        std::string error;
        const std::string path = WriteTakeReport(summary.report, &error);
        char where[1200];
        std::snprintf(where, sizeof where, msg::kTakeReport, path.empty() ? error.c_str() : path.c_str());
        text += where;
    }
    ShowStatusMessage("%s", text.c_str());
}

} // namespace

void ToggleRecording(int bar)
{
    if (recorder.recording) {
        EndTake();
        return;
    }
    if (sound.AudioDataLoading()) {
        ShowStatusMessage("%s", msg::kPlaybackUnavailable);
        return;
    }
    std::string why;
    if (!OpenInput(&why)) {
        ShowStatusMessage("%s", why.c_str());
        return;
    }
    if (playing.load()) StopPlaying();
    int first = -1, last = -1;
    BarsToActOn(bar, first, last);
    if (first < 0) first = editor.hot_cell.bar;
    first = std::clamp(first, 0, std::max(0, static_cast<int>(bars.size()) - 1));
    const KitMap map = ChosenKitMap();
    SetMonitoredKitMap(map);
    MidiInputEvent stale[256];
    while (recorder.input.Take(stale, 256)) { }
    SetHeard();
    BeginTake(recorder.session, first, map, recorder.heard.count_in_bars, user_prefs.input_latency_ms);
    recorder.previewed_events = 0;
    recorder.previewed_origin = 0;
    const char* probing = std::getenv("LUDRA_RECORD_PROBE");
    probe = Probe();
    probe.on = probing && probing[0] == '1';
    recorder.preview.clear();
    recorder.beyond.clear();
    StartPlaying(first, 0, 0, 1, true, true, recorder.heard);
    recorder.recording = true;
    ShowStatusMessage(msg::kRecordingFrom, first + 1);
}

void RecorderFrameStep()
{
    // The input stays open for monitoring and for the MIDI Input page; a port that would not open is tried
    // again when the preferences name another.
    const bool wanted = recorder.recording || recorder.page_wants_input || user_prefs.monitor_input;
    if (!wanted && recorder.input.IsOpen()) {
        recorder.input.Close();
        recorder.open_port.clear();
    } else if (wanted && !recorder.recording && recorder.failed_port != user_prefs.midi_input_port) {
        std::string why;
        recorder.failed_port = OpenInput(&why) ? "" : user_prefs.midi_input_port;
    }
    recorder.page_wants_input = false; // the page asks again when it is drawn
    const bool monitoring = user_prefs.monitor_input && recorder.input.IsOpen();
    if (monitoring) { // the monitored drums follow the map as the MIDI Input page changes it
        const std::string map_now = std::string(user_prefs.kit_map) + "|" + user_prefs.kit_keys;
        if (!midi_monitor.on.load() || map_now != recorder.monitored_map) {
            SetMonitoredKitMap(ChosenKitMap());
            recorder.monitored_map = map_now;
        }
    }
    midi_monitor.on.store(monitoring);
    if (monitoring) KeepStreamForMonitoring();

    TakeInput();
    if (!recorder.recording) return;
    if (recorder.session.origin_ns == 0) recorder.session.origin_ns = first_frame_heard_ns.load();
    if (!playing.load()) { // stopped by a key, or at the end of what it plays
        EndTake();
        return;
    }
    if (recorder.session.events.size() != recorder.previewed_events
        || recorder.session.origin_ns != recorder.previewed_origin) {
        recorder.previewed_events = recorder.session.events.size();
        recorder.previewed_origin = recorder.session.origin_ns;
        BuildPreview();
    }
    if (!recorder.preview.empty()) {
        editor.editor_preview = recorder.preview;
        editor.editor_preview_start = recorder.session.start_bar;
    }
}

void RecorderFrameShown()
{
    if (!probe.on || !recorder.recording) return;
    const uint64_t now = playback_clock();
    probe.swaps.push_back(now);
    while (probe.shown.size() < probe.in_preview)
        probe.shown.push_back(now);
}

void DrawRecordingMarks(int w, int h)
{
    if (!recorder.recording || bars.empty()) return;
    // What came in while the panes were drawn shows now as marks; the next frame engraves it.
    TakeInput();
    std::vector<PreviewStroke> marks = recorder.beyond;
    if (recorder.session.origin_ns && recorder.previewed_origin == recorder.session.origin_ns
        && recorder.session.events.size() > recorder.previewed_events) {
        const std::vector<PreviewStroke> fresh = PreviewStrokes(recorder.session, recorder.previewed_events);
        marks.insert(marks.end(), fresh.begin(), fresh.end());
    }
    probe.in_preview = recorder.session.origin_ns ? recorder.session.events.size() : 0;
    if (marks.empty() || splitter.editor_pane_collapsed) return;
    const int per_bar = std::max(1, recorder.session.take.quarters_per_bar), count = static_cast<int>(bars.size());
    std::vector<float> starts(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; i++)
        starts[static_cast<size_t>(i) + 1] = starts[static_cast<size_t>(i)] + ComputeFullBarWidth(i);
    const Bar& last = bars.back();
    const float beyond_width = last.width / static_cast<float>(std::max<size_t>(1, last.notes.size()));
    BeginPane(EditorPaneScissor(w, splitter.y), PaneViewport(w, h),
        CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h));
    for (const PreviewStroke& s : marks) {
        const float in_quarter = static_cast<float>(s.quarter) + static_cast<float>(s.at48) / 48;
        float x;
        if (s.bar < count) {
            const Bar& bar = bars[static_cast<size_t>(s.bar)];
            x = starts[static_cast<size_t>(s.bar)] + ComputeLeadingSpace(s.bar)
                + in_quarter * bar.width / static_cast<float>(std::max<size_t>(1, bar.notes.size()));
        } else {
            x = starts.back() + 2 + (static_cast<float>((s.bar - count) * per_bar) + in_quarter) * beyond_width;
        }
        const float y = codes.IsTrackWritten(s.track) ? codes.tracks[s.track].line - 4.5f : 0;
        PaneBox(x - 0.3f, y + 0.3f, x + 0.3f, y - 0.3f, { 0.8f, 0.1f, 0.1f, 0.8f }, { 0, 0, 0, 0 }, 1);
    }
    EndPane(w, h);
}
