// Playback in the window. The audio thread only advances the position; the frame loop reads it and moves
// the views, so that the cameras are touched on the main thread alone.
#include "app/playback_view.h"

#include "app/camera.h"
#include "app/editor_interaction.h"
#include "app/input.h"
#include "platform/messages.h"
#include "app/panes.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "editing/settings.h"

#include <algorithm>

namespace {

// The camera values captured when following starts; RestoreViews writes them back as targets.
struct SavedViews {
    float epan_x, ezoom, lpan_x, lpan_y, lzoom;
} saved;
// The bar the views were last moved to. -1 makes the first bar played trigger FollowBar even if it
// equals the previous run's bar.
int followed_bar = -1;

// Recomputes the layout strips and clears followed_bar so that following starts afresh.
void SaveViews()
{
    saved = { camera.target_epan_x, camera.ezoom, camera.target_lpan_x, camera.target_lpan_y, camera.target_lzoom };
    ComputeLayoutStrips();
    followed_bar = -1;
}

// Puts back the saved targets, recomputes the strips and asks for a redraw of both panes so the
// pictures match the restored views.
void RestoreViews()
{
    camera.target_epan_x = saved.epan_x;
    camera.target_lpan_x = saved.lpan_x;
    camera.target_lpan_y = saved.lpan_y;
    camera.target_lzoom = saved.lzoom;
    ComputeLayoutStrips();
    RequestRedraw(kBothPanes);
}

void FollowBar(int bar)
{
    followed_bar = bar;
    PanToEditorBar(bar, true, PaneWidth(shell.window_width), shell.window_height);
    // The layout frames the row of pages and centres the strip being played.
    const float x = camera.lpan_x, y = camera.lpan_y, z = camera.lzoom;
    // The current layout pan and zoom are saved around the reset and written back, so whatever the
    // reset changes in them is undone before the strip is centred.
    ResetLayoutCamera(true, PaneWidth(shell.window_width), shell.window_height);
    camera.lpan_x = x, camera.lpan_y = y, camera.lzoom = z;
    CenterLayoutStripOnBar(bar);
}

// Clamps the audio thread's sequence index into the bar sequence, so an index at or past the end
// gives the last bar. For example, with 10 entries and an index of 10, entry 9 is used. An empty
// sequence gives -1.
int PlayingBar()
{
    const int seq = playback_seq_idx.load(std::memory_order_relaxed);
    if (playback_bar_seq.empty()) return -1;
    return playback_bar_seq[static_cast<size_t>(std::clamp(seq, 0, static_cast<int>(playback_bar_seq.size()) - 1))];
}

} // namespace

void InitPlaybackViews()
{
    // Hands the save, restore and follow functions to the playback code through
    // playback_view_hooks.
    playback_view_hooks = { SaveViews, RestoreViews, FollowBar };
}

void TogglePlaybackByKey(bool follow)
{
    // While the audio data is still loading, the key only reports that playback is unavailable.
    if (sound.AudioDataLoading()) {
        SetStatusText("%s", msg::kPlaybackUnavailable);
        return;
    }
    if (playing.load()) {
        StopPlaying();
        return;
    }
    // Starts at the bar under the mouse, or bar 0 if there is none. A hot cell inside the editor's
    // bounds overrides this and also supplies the quarter and the sub-position.
    int bar = ComputeMouseBarIndex();
    int quarter = 0, sub = 0;
    if (bar < 0) bar = 0;
    if (!editor.out_of_bounds && editor.hot_cell.bar >= 0) {
        bar = editor.hot_cell.bar;
        quarter = editor.hot_cell.quarter;
        sub = editor.hot_cell.sub;
    }
    StartPlaying(bar, quarter, sub, editor.quant, follow, true);
    // The mouse is held as fractions of the window, so it is scaled to pixels to refresh the
    // cursor for the new playing state.
    UpdateMouseCursor(mouse.x * static_cast<float>(shell.window_width),
        mouse.y * static_cast<float>(shell.window_height), shell.window_width, shell.window_height);
}

void RestartPlaybackAtMouse()
{
    // A click off any cell does nothing. Otherwise the sound fades out and playback restarts at
    // the cell, without following.
    const HotCell h = ComputeHotCell();
    if (h.bar < 0) return;
    sound.FadeOut();
    StartPlaying(h.bar, h.quarter, h.sub, editor.quant, false, true);
}

void UpdatePlayback(uint64_t now_ns)
{
    MixWithoutDevice(now_ns);
    // The backing song falls silent at another speed than the song's: said once each time.
    static bool song_was_silenced = false;
    // Compares against the previous frame's state, so the message shows only when silencing
    // begins, not on every frame it lasts.
    const bool silenced = playing.load() && song_silenced_by_speed.load();
    if (silenced && !song_was_silenced) ShowStatusMessage("%s", msg::kSongSilencedBySpeed);
    song_was_silenced = silenced;
    // When playback has stopped, following ends. While it plays, the views move only when the
    // played bar differs from the one last followed.
    if (autoscroll.load()) {
        if (!playing.load()) {
            EndFollowing();
            return;
        }
        const int bar = PlayingBar();
        if (bar >= 0 && bar != followed_bar) FollowBar(bar);
    }
}

bool GetPlaybackMark(PlaybackMark& mark)
{
    if (!playing.load() || playback_bar_seq.empty()) return false;
    const int seq = playback_seq_idx.load();
    // Ended means the index is at or past the last bar. The simile bar is -1 when there is no
    // simile table or playback has ended.
    mark.ended = seq >= static_cast<int>(playback_bar_seq.size());
    mark.simile
        = seq_idx_to_simile_bar_idx.empty() || mark.ended ? -1 : seq_idx_to_simile_bar_idx[static_cast<size_t>(seq)];
    mark.bar = PlayingBar();
    // After the end, the note is the bar's last quarter; for example, a bar of 4 quarters gives
    // note 3.
    mark.note = mark.ended ? QuarterCount(bars[mark.bar]) - 1 : playback_note_idx.load();
    return true;
}
