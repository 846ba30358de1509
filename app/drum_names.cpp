// The drum-name strip: its width from the longest name the notation key can show, the rows from the
// engraver's track lines and the editor's entry choices, and its drawing over the editor pane.
#include "app/drum_names.h"

#include "app/editor_interaction.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/notation_key.h"
#include "engrave/pane_geometry.h"
#include "platform/messages.h"
#include "score/score.h"
#include "ui/draw.h"
#include "ui/font.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLabelHeight = 14; // pixels a name needs from the next
constexpr int kPad = 6, kMinWidth = 48, kMaxWidth = 120;

// The hi-hat by the entry mode, named as the notation key names its rows.
std::string HihatName(bool half_open, bool open)
{
    return notation_key_track_names[open ? kOpenHihatRow : half_open ? kHalfOpenHihatRow : kClosedHihatRow];
}

// The first written track on each line, top line first.
std::vector<int> Rows()
{
    std::vector<int> rows;
    for (int t = 0; t < Codes::kNumTracks; t++) {
        if (!codes.IsTrackWritten(t)) continue;
        bool seen = false;
        for (int r : rows)
            seen = seen || codes.tracks[r].line == codes.tracks[t].line;
        if (!seen) rows.push_back(t);
    }
    std::sort(rows.begin(), rows.end(), [](int a, int b) { return codes.tracks[a].line < codes.tracks[b].line; });
    return rows;
}

bool SameLine(int a, int b)
{
    return codes.IsTrackWritten(a) && codes.IsTrackWritten(b) && codes.tracks[a].line == codes.tracks[b].line;
}

// The strip in window pixels (bottom-left origin): x from the side panel, y over the editor pane.
struct Strip {
    float x0, x1, y0, y1;
};
Strip StripRect(int w)
{
    const PixelRect r = EditorPaneScissor(w, splitter_y);
    return { static_cast<float>(kSidePanelWidth + 1), static_cast<float>(kSidePanelWidth + 1 + DrumNameStripWidth()),
        static_cast<float>(r.y), static_cast<float>(r.y + r.h) };
}

} // namespace

std::string EntryName(int row)
{
    int t = track_remap[row];
    if (t < 0 || !codes.IsTrackWritten(t)) t = row;
    if (t == Codes::Hihat) return HihatName(editor.half_open_hihat_active, editor.open_hihat_active);
    return codes.tracks[t].name;
}

int DrumNameStripWidth()
{
    if (!show_drum_names || editor_pane_collapsed) return 0;
    // Wide enough for every name the key's lines can show, so that choosing a drum never moves the music.
    float widest = 0;
    for (int t = 0; t < Codes::kNumTracks; t++) {
        if (!codes.IsTrackWritten(t)) continue;
        if (t == Codes::Hihat)
            for (const bool half : { false, true })
                widest = std::max(widest, KeysFontWidth(HihatName(half, !half).c_str()));
        widest = std::max(widest, KeysFontWidth(codes.tracks[t].name));
    }
    return std::clamp(static_cast<int>(std::ceil(widest)) + 2 * kPad, kMinWidth, kMaxWidth);
}

std::vector<DrumNameLabel> DrumNameLabels(int w, int h)
{
    std::vector<DrumNameLabel> labels;
    if (DrumNameStripWidth() == 0 || bars.empty()) return labels;
    const PaneView v = CameraView(camera.epan_x, camera.epan_y, camera.ezoom, w, h);
    const Strip strip = StripRect(w);
    const std::vector<int> rows = Rows();

    // The rows with notes in the visible bars.
    std::vector<bool> noted(Codes::kNumTracks, false);
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= v.right; i++) {
        const float full = ComputeFullBarWidth(i);
        if (x + full >= v.left && bars[i].simile == 0)
            for (const Codes::QuarterNote& cell : bars[i].notes)
                for (int t = 0; t < Codes::kNumTracks; t++)
                    for (uint8_t f : cell.note_flags[t])
                        if (f & NOTE_PRESENT) noted[t] = true;
        x += full;
    }
    const float my = (1 - mouse_y) * static_cast<float>(h);
    const bool mouse_in_pane = my >= strip.y0 && my <= strip.y1 && mouse_x * static_cast<float>(w) >= kSidePanelWidth;
    const int hot_row = mouse_in_pane ? editor.hot_cell.row : -1;

    struct Candidate {
        int row, priority;
        float y;
    };
    std::vector<Candidate> candidates;
    for (int r : rows) {
        const float y = WindowYOf(v, codes.tracks[r].line - 4.5f, h);
        if (y < strip.y0 + kLabelHeight / 2 || y > strip.y1 - kLabelHeight / 2) continue;
        bool has_notes = false;
        for (int t = 0; t < Codes::kNumTracks; t++)
            has_notes = has_notes || (noted[t] && SameLine(t, r));
        const bool hot = hot_row >= 0 && SameLine(hot_row, r);
        candidates.push_back({ r, hot ? 2 : has_notes ? 1 : 0, y });
    }
    // Close rows: the row under the mouse first, then the rows with notes; a name never covers another.
    const float pitch = static_cast<float>(h) / camera.ezoom / 2; // pixels from a line to the next space
    const bool all = pitch >= kLabelHeight;
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.priority > b.priority; });
    for (const Candidate& c : candidates) {
        if (!all && c.priority == 0) continue;
        bool clear = true;
        for (const DrumNameLabel& l : labels)
            clear = clear && std::fabs(l.y - c.y) >= kLabelHeight;
        if (clear) labels.push_back({ c.row, EntryName(c.row), c.y, c.priority == 2 });
    }
    std::sort(labels.begin(), labels.end(), [](const DrumNameLabel& a, const DrumNameLabel& b) { return a.y > b.y; });
    return labels;
}

bool MouseOverDrumNames()
{
    const int width = DrumNameStripWidth();
    if (width == 0 || !MouseOverEditorPane()) return false;
    const Strip strip = StripRect(window_width);
    const float mx = mouse_x * static_cast<float>(window_width), my = (1 - mouse_y) * static_cast<float>(window_height);
    return mx < strip.x1 && my >= strip.y0 && my <= strip.y1;
}

void WriteDrumNamesHint()
{
    const std::vector<DrumNameLabel> labels = DrumNameLabels(window_width, window_height);
    const float my = (1 - mouse_y) * static_cast<float>(window_height);
    for (const DrumNameLabel& l : labels)
        if (std::fabs(l.y - my) <= kLabelHeight / 2) {
            SetStatusText("%s: %s", l.text.c_str(), msg::kDrumNameHint);
            return;
        }
    SetStatusText("%s", msg::kDrumNamesHint);
}

void DrawDrumNames(int w, int h)
{
    const int width = DrumNameStripWidth();
    if (width == 0 || splitter_y - 30 <= 0) return;
    const Strip s = StripRect(w);
    SetBottomLeftProjection(w, h);
    glEnable(GL_BLEND);
    FillRect(s.x0, s.y0, s.x1, s.y1, 238, 238, 226);
    VerticalRule(s.x1, s.y0, s.y1, 210, 210, 198);
    if (!keys_font) return;
    for (const DrumNameLabel& l : DrumNameLabels(w, h)) {
        const float tw = keys_font->GetWidth(l.text.c_str());
        if (l.hot) FillRect(s.x0, l.y - kLabelHeight / 2, s.x1, l.y + kLabelHeight / 2, 252, 236, 180);
        glColor4ub(l.hot ? 0 : 60, l.hot ? 0 : 60, l.hot ? 0 : 60, 255);
        keys_font->Print(s.x1 - kPad - tw, l.y - 4, Font::Left, l.text.c_str());
    }
    glDisable(GL_TEXTURE_2D);
}
