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
        if (!user_prefs.record_replaces) continue;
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

void EndTake()
{
    MidiInputEvent events[256];
    while (const size_t n = recorder.input.Take(events, 256))
        AddTakeEvents(recorder.session, events, n);
    if (recorder.session.origin_ns == 0) recorder.session.origin_ns = first_frame_heard_ns.load();
    if (playing.load()) StopPlaying();
    recorder.recording = false;
    recorder.preview.clear();
    recorder.beyond.clear();
    RequestRedraw(kEditorPane);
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
    static std::string monitored_map;
    const std::string map_now = std::string(user_prefs.kit_map) + "|" + user_prefs.kit_keys;
    if (monitoring && (!midi_monitor.on.load() || map_now != monitored_map)) {
        SetMonitoredKitMap(ChosenKitMap());
        monitored_map = map_now;
    }
    midi_monitor.on.store(monitoring);
    if (monitoring) KeepStreamForMonitoring();

    MidiInputEvent events[256];
    size_t n;
    while ((n = recorder.input.Take(events, 256)) > 0) {
        for (size_t i = 0; i < n; i++)
            if ((events[i].status & 0xF0) == 0x90 && events[i].data2 > 0) recorder.last_key = events[i].data1;
        if (recorder.recording) AddTakeEvents(recorder.session, events, n);
    }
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

void DrawRecordingMarks(int w, int h)
{
    if (recorder.beyond.empty() || bars.empty()) return;
    const Bar& last = bars.back();
    const float end = ComputeEditorTotalWidth();
    const float quarter_width = last.width / static_cast<float>(std::max<size_t>(1, last.notes.size()));
    const int per_bar = std::max(1, recorder.session.take.quarters_per_bar);
    BeginPane(EditorPaneScissor(w, splitter.y), PaneViewport(w, h),
        CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h));
    for (const PreviewStroke& s : recorder.beyond) {
        const float q = static_cast<float>((s.bar - static_cast<int>(bars.size())) * per_bar + s.quarter)
            + static_cast<float>(s.at48) / 48;
        const float x = end + 2 + q * quarter_width;
        const float y = codes.IsTrackWritten(s.track) ? codes.tracks[s.track].line - 4.5f : 0;
        PaneBox(x - 0.3f, y + 0.3f, x + 0.3f, y - 0.3f, { 0.8f, 0.1f, 0.1f, 0.8f }, { 0, 0, 0, 0 }, 1);
    }
    EndPane(w, h);
}
