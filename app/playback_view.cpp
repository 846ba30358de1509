// Playback in the window. The audio thread only advances the position; the frame loop reads it and moves
// the views, so that the cameras are touched on the main thread alone.
#include "app/playback_view.h"

#include "app/camera.h"
#include "ui/draw.h"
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
#include "app/settings.h"

#include <glad/gl.h>

#include <algorithm>

namespace {

struct SavedViews {
    float epan_x, ezoom, lpan_x, lpan_y, lzoom;
} saved;
int followed_bar = -1;

void SaveViews()
{
    saved = { target_epan_x, ezoom, target_lpan_x, target_lpan_y, target_lzoom };
    ComputeLayoutStrips();
    followed_bar = -1;
}

void RestoreViews()
{
    target_epan_x = saved.epan_x;
    target_lpan_x = saved.lpan_x;
    target_lpan_y = saved.lpan_y;
    target_lzoom = saved.lzoom;
    ComputeLayoutStrips();
    RequestRedraw(kBothPanes);
}

void FollowBar(int bar)
{
    followed_bar = bar;
    PanToEditorBar(bar, true, window_width - 50, window_height);
    // The layout frames the row of pages and centres the strip being played.
    const float x = lpan_x, y = lpan_y, z = lzoom;
    ResetLayoutCamera(true, window_width - 50, window_height);
    lpan_x = x, lpan_y = y, lzoom = z;
    CenterLayoutStripOnBar(bar);
}

int PlayingBar()
{
    const int seq = playback_seq_idx.load(std::memory_order_relaxed);
    if (playback_bar_seq.empty()) return -1;
    return playback_bar_seq[static_cast<size_t>(std::clamp(seq, 0, static_cast<int>(playback_bar_seq.size()) - 1))];
}

} // namespace

void InitPlaybackViews()
{
    playback_view_hooks = { SaveViews, RestoreViews, FollowBar };
}

void TogglePlaybackByKey(bool follow)
{
    if (sound.AudioDataLoading()) {
        SetStatusText("%s", msg::kPlaybackUnavailable);
        return;
    }
    if (playing.load()) {
        StopPlaying();
        return;
    }
    int bar = ComputeMouseBarIndex();
    int quarter = 0, sub = 0;
    if (bar < 0) bar = 0;
    if (!out_of_bounds && hot_cell.bar >= 0) {
        bar = hot_cell.bar;
        quarter = hot_cell.quarter;
        sub = hot_cell.sub;
    }
    StartPlaying(bar, quarter, sub, quant, follow, true);
    UpdateMouseCursor(mouse_x * static_cast<float>(window_width), mouse_y * static_cast<float>(window_height),
        window_width, window_height);
}

void RestartPlaybackAtMouse()
{
    const HotCell h = ComputeHotCell();
    if (h.bar < 0) return;
    sound.FadeOut();
    StartPlaying(h.bar, h.quarter, h.sub, quant, false, true);
}

void UpdatePlayback(uint64_t now_ns)
{
    MixWithoutDevice(now_ns);
    if (autoscroll.load()) {
        if (!playing.load()) {
            EndFollowing();
            return;
        }
        const int bar = PlayingBar();
        if (bar >= 0 && bar != followed_bar) FollowBar(bar);
    }
}

void DrawEditorPlaybackMarker(int w, int h)
{
    if (!playing.load() || editor_pane_collapsed || playback_bar_seq.empty()) return;
    const int seq = playback_seq_idx.load();
    const bool ended = seq >= static_cast<int>(playback_bar_seq.size());
    const int bar = PlayingBar();
    const int note = ended ? static_cast<int>(bars[bar].notes.size()) - 1 : playback_note_idx.load();
    const float a = static_cast<float>(w - 50) / static_cast<float>(h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(51, 22, w - 50, splitter_y - 30);
    glViewport(50, 0, w - 50, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho((epan_x - ezoom / 2) * a, (epan_x + ezoom / 2) * a, epan_y - ezoom / 2, epan_y + ezoom / 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    float x = 0;
    for (int i = 0; i < bar; i++)
        x += ComputeFullBarWidth(i);
    const int simile
        = seq_idx_to_simile_bar_idx.empty() || ended ? -1 : seq_idx_to_simile_bar_idx[static_cast<size_t>(seq)];
    if (simile >= 0) {
        float sx = 0;
        for (int i = 0; i < simile; i++)
            sx += ComputeFullBarWidth(i);
        glColor4f(0, 0, 1, 0.08f);
        glRectf(sx, 0, sx + ComputeFullBarWidth(simile), -4);
    } else {
        const float qw = bars[bar].width / static_cast<float>(bars[bar].notes.size());
        const float x0 = x + ComputeLeadingSpace(bar) + static_cast<float>(note) * qw - 1, x1 = x0 + qw;
        const float k = ended ? 0.25f : 1.0f;
        glColor4f(0, 0, 1, 0.05f * k);
        glRectf(x0, 7, x1, -10);
        glLineWidth(2);
        glColor4f(0, 0, 1, 0.4f * k);
        glBegin(GL_LINE_LOOP);
        glVertex2f(x0, 7);
        glVertex2f(x1, 7);
        glVertex2f(x1, -10);
        glVertex2f(x0, -10);
        glEnd();
        glLineWidth(1);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    SetBottomLeftProjection(w, h);
}

void DrawLayoutPlaybackMarker()
{
    if (!playing.load() || playback_bar_seq.empty()) return;
    const int seq = playback_seq_idx.load();
    const bool ended = seq >= static_cast<int>(playback_bar_seq.size());
    const int simile
        = seq_idx_to_simile_bar_idx.empty() || ended ? -1 : seq_idx_to_simile_bar_idx[static_cast<size_t>(seq)];
    if (simile >= 0) {
        HighlightSimileBar(simile, 0, 0, 1);
        return;
    }
    const int bar = PlayingBar();
    const int note = ended ? static_cast<int>(bars[bar].notes.size()) - 1 : playback_note_idx.load();
    HighlightLayoutQuarterNote(bar, note, 0, 0, 1, ended ? 0.25f : 1.0f);
}
