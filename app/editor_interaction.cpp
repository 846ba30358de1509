// Note entry: hot cell, click cycle, preview copy and the latched edits of a frame.
//
// The click cycle, per cell (bar, subdivision, row), with c the entry choices of the line (the Hi-hat
// counts three: closed, half open, open) and k the clicks so far:
//   run began on an empty cell: a click advances the track when 0 < k <= 2c and k != c, else it removes
//     or adds; at k = 2c the count goes back to c
//   run began on a note:        advances when 0 < k <= 2c + 1 and k != c + 1; at 2c + 1 back to c + 1
// so an empty cell takes T1, T2, ..., Tc, then empties, and so on; a note of T1 is removed, then T2 ... Tc,
// T1 follow, then none (ClickAdvances; the help's text, msg::kClickCycle, says the same).
#include "app/editor_interaction.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include "app/panes.h"
#include "editing/note_clipboard.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "app/input.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "score/undo.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// The single entry state shared by the frame step, the hover text and the drawing; EditorFrameStep
// rewrites its hot cell and preview each frame.
EditorState editor;

namespace {

// The click run (see the table at the top).
int last_click_bar_idx = -1, last_click_idx_x = -1, last_click_idx_y = -1;
// ti is the run's click count k and nt its choice count c from the click-cycle table; both are set
// when a click starts a run on a new cell and are only read through ClickAdvances.
int ti, nt;
// began_empty picks the table's row for the run; erased keeps the candidate note hidden after a
// removal until the mouse leaves the cell; will_draw_candidate_note records whether this frame
// shows a preview, so the next frame can redraw when it disappears.
bool began_empty, erased, will_draw_candidate_note;
// The previous frame's hot cell, compared each frame so that a move to another cell requests a
// redraw even when nothing was edited.
int old_bar_idx = -1, old_idx_x = -1, old_track_idx = -1;

float Aspect()
{
    return PaneAspect(shell.window_width, shell.window_height);
}

// The open mode wins when both Hi-hat flags are set; with neither set the entry is closed.
uint8_t EntryOpenness()
{
    return editor.open_hihat_active ? kHihatOpen : editor.half_open_hihat_active ? kHihatHalfOpen : kHihatClosed;
}

// A track that is not written shares a row with nothing, not even itself, so loops over SameRow
// skip unwritten tracks.
bool SameRow(int a, int b)
{
    return codes.IsTrackWritten(a) && codes.IsTrackWritten(b) && codes.tracks[a].line == codes.tracks[b].line;
}

// The next entry track of the row of d and the Hi-hat mode it comes with, without changing anything.
struct Entry {
    int track;
    bool half_open, open;
};
// The Hi-hat passes through its three modes before the line moves on: forward closed, half open,
// open, then the next track; backward open, half open, closed, then the previous track, arriving
// on the Hi-hat at open.
Entry NextEntry(int d, bool backward)
{
    Entry e { d, editor.half_open_hihat_active, editor.open_hihat_active };
    if (d == Cells::Hihat) {
        if (!backward) {
            if (!e.half_open && !e.open) return { d, true, false };
            if (e.half_open) return { d, false, true };
            e.open = false; // from open on to the next track of the line
        } else {
            if (e.open) return { d, true, false };
            if (e.half_open) return { d, false, false };
        }
    }
    for (int s = 1; s < Cells::kNumTracks; s++) {
        // The double modulo wraps negative steps: with backward, d = 0 and s = 1 this gives
        // kNumTracks - 1 instead of -1.
        const int g = ((backward ? d - s : d + s) % Cells::kNumTracks + Cells::kNumTracks) % Cells::kNumTracks;
        if (g != d && SameRow(g, d)) {
            e.track = g;
            if (g == Cells::Hihat && backward) e.half_open = false, e.open = true;
            return e;
        }
    }
    // When no other track shares the line, stepping back from the closed Hi-hat wraps to its own
    // open mode; a lone non-Hi-hat track is returned unchanged below.
    if (d == Cells::Hihat && backward) return { d, false, true }; // alone on its line: round to open
    return e;
}

// The entry choices c of the row: every written track on its line counts one and the Hi-hat three,
// so a line holding the Hi-hat and one other track gives 4; an unwritten row gives 0.
int Choices(int row)
{
    int c = 0;
    for (int t = 0; t < Cells::kNumTracks; t++)
        if (SameRow(t, row)) c += t == Cells::Hihat ? 3 : 1;
    return c;
}

// Shows in the preview cell the note of track t that a click would add: the line's other notes go, the
// volume found on the line in the real cell stays.
void PreviewAdd(const Cells::BaseQuarterNote& real, Cells::BaseQuarterNote& preview, int t, int p, uint8_t openness)
{
    int volume = -1;
    for (int u = 0; u < Cells::kNumTracks; u++) {
        if (!SameRow(u, t)) continue;
        if (real.note_flags[u][p] & NOTE_PRESENT) volume = real.note_volumes[u][p];
        RemoveNote(preview, u, p);
    }
    preview.note_flags[t][p] = NOTE_PRESENT | NOTE_CANDIDATE;
    preview.note_volumes[t][p] = static_cast<uint8_t>(volume >= 0 ? volume : kNormalVolume);
    if (t == Cells::Hihat) preview.hihat_openness[p] = openness;
}

} // namespace

// For the Hi-hat a note only counts when its openness class matches the entry mode, so a closed
// Hi-hat note is treated as absent while the open mode is active.
bool HasNoteForEntry(const Cells::BaseQuarterNote& cell, int track, int p)
{
    if (!(cell.note_flags[track][p] & NOTE_PRESENT)) return false;
    if (track != Cells::Hihat) return true;
    const OpennessClass c = ClassifyOpenness(cell.hihat_openness[p]);
    return c
        == (editor.open_hihat_active            ? OpennessClass::Open
                : editor.half_open_hihat_active ? OpennessClass::HalfOpen
                                                : OpennessClass::Closed);
}

float MouseEditorWorldX()
{
    // The editor view spans ezoom times the aspect in world x, centred on epan_x scaled by the
    // same aspect.
    const float fx = PaneFraction(mouse.x, shell.window_width);
    const float a = Aspect();
    return (camera.epan_x - camera.ezoom / 2) * a + fx * camera.ezoom * a;
}

float MouseEditorWorldY()
{
    // mouse.y grows downwards from the top of the window, so world y falls from the view's top
    // edge at epan_y + ezoom / 2.
    return (camera.epan_y + camera.ezoom / 2) - camera.ezoom * mouse.y;
}

// Subdivision slots lie width / (q x n) apart from content_start, so scaling by (1 - 1 / (q x n))
// and rounding picks the nearest one: with q = 4, n = 4 and width 16 the slots are 1 apart, and a
// point 2.6 past content_start gives round(15 x 2.6 / 15) = 3.
int ComputeSubdivIndexForBar(int bar, float& content_start, float world_x)
{
    float x = 0;
    for (int i = 0; i < bar; i++)
        x += ComputeFullBarWidth(i);
    content_start = x + ComputeLeadingSpace(bar);
    const int n = QuarterCount(bars[bar]), q = editor.quant;
    const float f = (world_x - content_start) / (bars[bar].width * (1 - 1.0f / static_cast<float>(q * n)));
    const int s = static_cast<int>(static_cast<float>(q * n - 1) * f + 0.5f);
    return std::clamp(s, 0, q * n - 1);
}

// Returns the first bar whose accumulated right edge lies beyond world_x, the last bar for points
// past the end, and -1 when there are no bars.
static int EditorBarAt(float world_x)
{
    float x = 0;
    const int count = static_cast<int>(bars.size());
    for (int i = 0; i < count; i++) {
        x += ComputeFullBarWidth(i);
        if (world_x < x) return i;
    }
    return count - 1;
}

int ComputeMouseBarIndex()
{
    const float px = mouse.x * static_cast<float>(shell.window_width);
    // Measured from the bottom: the layout pane lies above the splitter and the editor pane below
    // it, with a dead band of 4 pixels on each side of the splitter where no bar is found.
    const float py = (1 - mouse.y) * static_cast<float>(shell.window_height); // from the bottom
    if (px < kSidePanelWidth || bars.empty()) return -1;
    if (py > static_cast<float>(splitter.y + 4)) {
        float x, y;
        ComputeLayoutMousePos(x, y);
        return FindLayoutBar(MakeLayoutView(camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width,
                                 shell.window_height, splitter.y),
            x, y, nullptr);
    }
    if (py <= static_cast<float>(splitter.y - 4)) return EditorBarAt(MouseEditorWorldX());
    return -1;
}

HotCell ComputeHotCell()
{
    HotCell h;
    if (bars.empty()) return h;
    const float wx = MouseEditorWorldX();
    // Points left of the first bar fall on bar 0, so the hot cell always has a bar while any bar
    // exists.
    h.bar = wx < 0 ? 0 : EditorBarAt(wx);
    float content_start;
    h.subdivision = ComputeSubdivIndexForBar(h.bar, content_start, wx);
    h.quarter = h.subdivision / editor.quant;
    h.sub = h.subdivision % editor.quant;
    // subdiv_remap turns the subdivision into a place within the cell; quant values outside 1..8
    // give -1, which makes the cell uneditable.
    h.position = editor.quant >= 1 && editor.quant <= 8 ? subdiv_remap[editor.quant][h.sub] : -1;
    // The row is the written track whose line lies nearest to the mouse's world y offset by 4.5;
    // with no written track row and track stay -1.
    const float y = MouseEditorWorldY() + 4.5f;
    float best = 1e9f;
    for (int t = 0; t < Cells::kNumTracks; t++) {
        if (!codes.IsTrackWritten(t)) continue;
        const float d = std::fabs(codes.tracks[t].line - y);
        if (d < best) best = d, h.row = t;
    }
    h.track = h.row >= 0 ? track_remap[h.row] : -1;
    // A remapped entry track that is not written falls back to the row's own track.
    if (h.track >= 0 && !codes.IsTrackWritten(h.track)) h.track = h.row;
    return h;
}

void RefreshGuides()
{
    // Restarts the hold that UpdateGuides waits out before fading, with the guides at full
    // opacity.
    shell.mouse_move_time = Now();
    editor.guides_alpha = 1;
}

void UpdateGuides(uint64_t now)
{
    const float y = MouseEditorWorldY();
    const float px = mouse.x * static_cast<float>(shell.window_width);
    const float py = (1 - mouse.y) * static_cast<float>(shell.window_height);
    const bool outside = y > 4 || y < -5.7f || px < kSidePanelWidth || MouseOverDrumNames()
        || mouse.drag != DragMode::None || py > static_cast<float>(splitter.y - 4);
    // On leaving the note area the last movement is backdated by two seconds so that the fade
    // starts at once instead of after the hold.
    if (outside && !editor.out_of_bounds) shell.mouse_move_time = now - 2 * kTicksPerSecond;
    editor.out_of_bounds = outside;
    const float t = static_cast<float>(static_cast<double>(static_cast<int64_t>(now - shell.mouse_move_time)) / 1e9);
    // After two seconds the guides fade linearly over 0.4 s: at 2.2 s the alpha is 0.5; before
    // that it keeps whatever RefreshGuides set.
    if (t > 2) editor.guides_alpha = std::clamp(1 - (t - 2) / 0.4f, 0.0f, 1.0f);
}

bool EditingAllowed()
{
    // The guides must be fully shown, so edits are refused while they fade and after they vanish,
    // as well as during playback, selection or bar-width drags and with the editor pane collapsed.
    return !playing.load() && editor.guides_alpha > 0.999f && mouse.drag != DragMode::Selection
        && mouse.drag != DragMode::BarWidth && !splitter.editor_pane_collapsed;
}

// Traced from empty with c = 2: k 0 adds T1, k 1 advances to T2, k 2 (equal to c) removes, k 3
// advances to T1, k 4 advances to T2 and resets k to 2, so the next click removes again.
bool ClickAdvances(bool from_empty, int c, int& k)
{
    bool advance;
    if (from_empty) {
        advance = k > 0 && k <= 2 * c && k != c;
        k = k == 2 * c ? c : k + 1;
    } else {
        advance = k > 0 && k <= 2 * c + 1 && k != c + 1;
        k = k == 2 * c + 1 ? c + 1 : k + 1;
    }
    return advance;
}

// Replays the table without touching the score: drum counts from 0 modulo the choices, and a click
// that does not advance toggles presence.
std::vector<int> ClickCycle(bool on_note, int choices, int clicks)
{
    std::vector<int> drums;
    int k = 0, drum = 0; // the line's current drum, counted from 0
    bool present = on_note;
    for (int i = 0; i < clicks; i++) {
        if (ClickAdvances(!on_note, choices, k)) {
            drum = (drum + 1) % choices;
            present = true;
        } else {
            present = !present;
        }
        drums.push_back(present ? drum : -1);
    }
    return drums;
}

// Changes the hot row's entry track in track_remap in place; the editor pane is redrawn at once
// only when the Hi-hat mode changes.
void AdvanceTrack(bool backward)
{
    if (!EditingAllowed()) return;
    const HotCell h = ComputeHotCell();
    if (h.row < 0) return;
    const Entry e = NextEntry(track_remap[h.row], backward);
    if (e.half_open != editor.half_open_hihat_active || e.open != editor.open_hihat_active) RequestRedraw(kEditorPane);
    track_remap[h.row] = e.track;
    editor.half_open_hihat_active = e.half_open;
    editor.open_hihat_active = e.open;
}

void EditorFrameStep()
{
    const bool had_preview = will_draw_candidate_note;
    editor.editor_preview.clear();
    editor.editor_preview_start = -1;
    will_draw_candidate_note = false;
    // Space acts as a click on the hot cell.
    latched.commit_change |= latched.key_space;
    HotCell h = ComputeHotCell();
    editor.hot_cell = h;
    // Simile bars take no note entry; when any condition fails the run ends and a preview from the
    // last frame is cleared.
    const bool can_edit = EditingAllowed() && !editor.out_of_bounds && h.bar >= 0 && h.track >= 0 && h.position >= 0
        && bars[h.bar].simile == 0;
    const bool moved = h.bar != old_bar_idx || h.subdivision != old_idx_x || h.track != old_track_idx;
    old_bar_idx = h.bar, old_idx_x = h.subdivision, old_track_idx = h.track;
    if (!can_edit) {
        last_click_bar_idx = last_click_idx_x = last_click_idx_y = -1;
        if (had_preview) RequestRedraw(kEditorPane); // the candidate note disappears
        return;
    }
    // The run is keyed on the row, not the entry track, so advancing the track within a run keeps
    // the same cell.
    const bool new_cell = h.bar != last_click_bar_idx || h.subdivision != last_click_idx_x || h.row != last_click_idx_y;
    // A click on a new cell keeps the old run values here; the click branch below starts the new
    // run.
    if (new_cell && !latched.commit_change) {
        last_click_bar_idx = last_click_idx_x = last_click_idx_y = -1; // moving away ends a run
        erased = false;
    }

    // Paste mode: Control held (or Control+V) with notes on the clipboard shows them at the mouse and a
    // click pastes them.
    const bool paste = !note_clipboard.sel_notes.empty() && (latched.key_ctrl_v || MacIsCmdPressed());
    if (paste) {
        latched.commit_change |= latched.key_ctrl_v;
        // The first call pastes when a click was latched; after a paste PasteNotes is called again
        // without committing so that the preview is built once more.
        const bool committed = PasteNotes(h.bar, h.quarter, h.position, latched.commit_change, editor.editor_preview);
        editor.editor_preview_start = h.bar;
        if (committed) PasteNotes(h.bar, h.quarter, h.position, false, editor.editor_preview);
        editor.paste_mode = true;
        will_draw_candidate_note = true;
        RequestRedraw(kEditorPane);
        return;
    }
    if (editor.paste_mode) {
        editor.paste_mode = false;
        note_clipboard.paste_markers.clear();
        RequestRedraw(kEditorPane);
    }

    ScopedEdit edit(EditScope::Notes); // its label says what the click did; none: nothing changed
    Cells::QuarterNote& real = bars[h.bar].notes[h.quarter];
    const int p = h.position;
    // The preview starts as a copy of the hot bar; preview refers into it, which holds because
    // nothing else is pushed this frame.
    editor.editor_preview.push_back(bars[h.bar]);
    editor.editor_preview_start = h.bar;
    Cells::QuarterNote& preview = editor.editor_preview[0].notes[h.quarter];

    const char* label = nullptr;
    // Changes of an existing note: the first that applies.
    const bool volume = latched.commit_volume_change || latched.key_a || latched.key_n || latched.key_g;
    const bool grace = latched.commit_grace_notes_change || latched.key_f || latched.key_d;
    const bool sticking = latched.key_y || latched.key_u;
    // Volume, grace and sticking act on the first present note of the hot line in track order, in
    // that priority, and change nothing on an empty line.
    if (volume || grace || sticking) {
        int target = -1;
        for (int u = 0; u < Cells::kNumTracks && target < 0; u++)
            if (SameRow(u, h.row) && (real.note_flags[u][p] & NOTE_PRESENT)) target = u;
        if (target >= 0) {
            uint8_t& flags = real.note_flags[target][p];
            uint8_t& vol = real.note_volumes[target][p];
            if (volume) {
                if (latched.commit_volume_change) {
                    vol = NextVolume(vol);
                    label = "change note volume";
                } else if (latched.key_a) {
                    vol = kAccentVolume, label = "set accent volume";
                } else if (latched.key_n) {
                    vol = kNormalVolume, label = "set normal volume";
                } else {
                    vol = kGhostVolume, label = "set ghost volume";
                }
            } else if (grace) {
                if (latched.commit_grace_notes_change) {
                    // Each press cycles none, flam, drag, none.
                    if (flags & NOTE_FLAM)
                        flags = static_cast<uint8_t>((flags & ~NOTE_FLAM) | NOTE_DRAG);
                    else if (flags & NOTE_DRAG)
                        flags = static_cast<uint8_t>(flags & ~NOTE_DRAG);
                    else
                        flags = static_cast<uint8_t>(flags | NOTE_FLAM);
                    label = "change grace notes";
                } else if (latched.key_f) {
                    ToggleGraceNote(real, target, p, NOTE_FLAM);
                    label = "toggle flam";
                } else {
                    ToggleGraceNote(real, target, p, NOTE_DRAG);
                    label = "toggle drag";
                }
            } else if (ToggleSticking(real, target, p, latched.key_y ? NOTE_LEFT : NOTE_RIGHT)) {
                label = latched.key_y ? "toggle left" : "toggle right";
                color_sticks = true;
            }
        }
    } else if (latched.commit_remove_note || latched.commit_change) {
        bool remove;
        int t = h.track;
        Entry advanced { t, editor.half_open_hihat_active, editor.open_hihat_active };
        bool advance = false;
        // The remove command removes any note on the line, whatever its track or Hi-hat mode, and
        // does nothing on an empty line.
        if (latched.commit_remove_note) {
            remove = false;
            for (int u = 0; u < Cells::kNumTracks; u++)
                remove |= SameRow(u, h.row) && (real.note_flags[u][p] & NOTE_PRESENT);
            if (!remove) goto done;
        } else {
            if (new_cell) {
                last_click_bar_idx = h.bar, last_click_idx_x = h.subdivision, last_click_idx_y = h.row;
                ti = 0;
                nt = Choices(h.row);
                // A Hi-hat note of another openness than the current mode counts as empty, so such
                // a run follows the empty row of the table.
                began_empty = !HasNoteForEntry(real, t, p);
            }
            advance = ClickAdvances(began_empty, nt, ti);
            // An advance stores the next entry in track_remap and the Hi-hat mode, so later clicks
            // and the preview use the new track.
            if (advance) {
                advanced = NextEntry(t, false);
                track_remap[h.row] = advanced.track;
                editor.half_open_hihat_active = advanced.half_open;
                editor.open_hihat_active = advanced.open;
                t = advanced.track;
            }
            remove = !advance && HasNoteForEntry(real, t, p);
        }
        // Removal clears every track of the line at this place, not only the entry track.
        if (remove) {
            for (int u = 0; u < Cells::kNumTracks; u++)
                if (SameRow(u, h.row)) RemoveNote(real, u, p);
            label = "remove note";
            erased = true;
        } else {
            // Add t's note, replacing the line's other notes and keeping the volume found there.
            int v = -1;
            // When several tracks of the line hold a note, the volume of the last one in track
            // order is kept; an empty line gets the normal volume.
            for (int u = 0; u < Cells::kNumTracks; u++)
                if (SameRow(u, t) && (real.note_flags[u][p] & NOTE_PRESENT)) v = real.note_volumes[u][p];
            for (int u = 0; u < Cells::kNumTracks; u++)
                if (SameRow(u, t) && u != t) RemoveNote(real, u, p);
            real.note_flags[t][p] = static_cast<uint8_t>(real.note_flags[t][p] | NOTE_PRESENT);
            real.note_volumes[t][p] = static_cast<uint8_t>(v >= 0 ? v : kNormalVolume);
            if (t == Cells::Hihat) real.hihat_openness[p] = EntryOpenness();
            label = "add note";
            erased = false;
        }
    }
done:
    // The changed cell is measured before the edit takes its label, and the preview becomes the
    // edited bar, so no candidate note is drawn over it.
    if (label) {
        codes.ComputeCodeExtents(real, doc_settings.blend_factor, doc_settings.duration_factor);
        edit.SetLabel(label);
        editor.editor_preview[0] = bars[h.bar];
        return;
    }
    // No click or key changed anything, so the edit records nothing.
    edit.Cancel();
    // The preview shows what a click would do here.
    if (!erased) {
        const int t = track_remap[h.row];
        if (!HasNoteForEntry(real, t, p)) {
            PreviewAdd(real, preview, t, p, EntryOpenness());
            will_draw_candidate_note = true;
        }
    }
    if (moved || had_preview != will_draw_candidate_note) RequestRedraw(kEditorPane);
}

std::string HotNoteDescription()
{
    const HotCell& h = editor.hot_cell;
    // The hot cell may be stale after bars change, so its indexes are checked against the current
    // score.
    if (h.bar < 0 || h.bar >= static_cast<int>(bars.size()) || h.track < 0 || h.position < 0) return "N/A";
    const Bar& bar = bars[static_cast<size_t>(h.bar)];
    if (bar.simile != 0 || h.quarter < 0 || h.quarter >= static_cast<int>(bar.notes.size())) return "N/A";
    const Cells::QuarterNote& cell = bar.notes[static_cast<size_t>(h.quarter)];
    for (int t = 0; t < Cells::kNumTracks; t++) {
        if (!SameRow(t, h.track)) continue;
        const int volume = cell.note_volumes[t][h.position];
        // A volume of zero is taken as no note on that track.
        if (volume == 0) continue;
        const VolumeClass v = ClassifyVolume(volume);
        const char* loudness = v == VolumeClass::Ghost ? "Ghosted " : v == VolumeClass::Accent ? "Accented " : "";
        const OpennessClass o = ClassifyOpenness(cell.hihat_openness[h.position]);
        const char* name = t != Cells::Hihat ? codes.tracks[t].name
                                             : HihatRowName(o == OpennessClass::HalfOpen, o == OpennessClass::Open);
        std::string text = std::string(loudness) + name;
        // "Accented snare", "Half-open hi-hat": one capital, at the front.
        const size_t name_at = std::string(loudness).size();
        // Lowercases the name's first letter after a loudness prefix and capitalises the text's
        // first letter: "Accented " with "Snare" becomes "Accented snare".
        if (name_at > 0 && name_at < text.size())
            text[name_at] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[name_at])));
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    }
    return "N/A";
}

std::string EditorHoverText()
{
    if (editor.paste_mode) return "Left click to paste";
    if (editor.out_of_bounds || editor.hot_cell.track < 0) return "";
    const std::string closed = HihatRowName(false, false), half_open = HihatRowName(true, false),
                      open = HihatRowName(false, true);
    const auto name = [](int t) { return std::string(codes.tracks[t].name); };
    const int t = editor.hot_cell.track;
    std::string text
        = t == Cells::Hihat ? HihatRowName(editor.half_open_hihat_active, editor.open_hihat_active) : name(t);
    // Collects the line's other entry choices: the tracks after t in index order, with the
    // Hi-hat's remaining modes placed around them by the current mode.
    std::vector<std::string> others;
    if (t == Cells::Hihat && editor.half_open_hihat_active) others.push_back(open);
    for (int s = 1; s < Cells::kNumTracks; s++) {
        const int g = (t + s) % Cells::kNumTracks;
        if (!SameRow(g, t) || g == t) continue;
        if (g == Cells::Hihat) {
            others.push_back(closed);
            others.push_back(half_open);
            others.push_back(open);
        } else {
            others.push_back(name(g));
        }
    }
    if (t == Cells::Hihat && editor.open_hihat_active) {
        others.push_back(closed);
        others.push_back(half_open);
    } else if (t == Cells::Hihat && editor.half_open_hihat_active) {
        others.push_back(closed);
    } else if (t == Cells::Hihat) {
        others.insert(others.begin(), { half_open, open });
    }
    // An empty score: how to start. (Asked every frame the mouse is over the staff: the score is looked
    // through again only after a change of the document.)
    static uint64_t looked_at = UINT64_MAX;
    static bool empty = false;
    if (looked_at != document_changes) {
        looked_at = document_changes;
        empty = true;
        for (size_t b = 0; b < bars.size() && empty; b++)
            for (const Cells::QuarterNote& cell : bars[b].notes)
                for (const auto& track : cell.note_flags)
                    for (uint8_t f : track)
                        empty = empty && !(f & NOTE_PRESENT);
    }
    // The hint for an empty score differs depending on whether the line offers other choices.
    if (empty) text += others.empty() ? msg::kEmptyEditorHint : msg::kEmptyEditorHintChoices;
    if (others.empty()) return text;
    text += " [";
    for (size_t i = 0; i < others.size(); i++)
        text += (i ? ", " : "") + others[i];
    return text + "]";
}
