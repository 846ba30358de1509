// The drum-name strip: its width from the longest name the notation key can show, the rows from the
// engraver's track lines, the notes in view and the editor's entry choices, and its drawing over the editor
// pane.
#include "app/drum_names.h"

#include "app/editor_interaction.h"
#include "app/input.h"
#include "editing/settings.h"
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

// The first written track on each line, top line first.
std::vector<int> Rows()
{
    std::vector<int> rows;
    for (int t = 0; t < Cells::kNumTracks; t++) {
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
    const PixelRect r = EditorPaneScissor(w, splitter.y);
    return { static_cast<float>(kSidePanelWidth + 1), static_cast<float>(kSidePanelWidth + 1 + DrumNameStripWidth()),
        static_cast<float>(r.y), static_cast<float>(r.y + r.h) };
}

} // namespace

std::string EntryName(int row)
{
    int t = track_remap[row];
    if (t < 0 || !codes.IsTrackWritten(t)) t = row;
    if (t == Cells::Hihat) return HihatRowName(editor.half_open_hihat_active, editor.open_hihat_active);
    return codes.tracks[t].name;
}

int DrumNameStripWidth()
{
    if (!user_prefs.show_drum_names || splitter.editor_pane_collapsed) return 0;
    // Wide enough for every name the key's lines can show, so that choosing a drum never moves the music.
    float widest = 0;
    for (int t = 0; t < Cells::kNumTracks; t++) {
        if (!codes.IsTrackWritten(t)) continue;
        if (t == Cells::Hihat)
            for (const bool half : { false, true })
                widest = std::max(widest, KeysFontWidth(HihatRowName(half, !half)));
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

    // The strokes of each drum in the visible bars, the hi-hat's by openness.
    std::vector<int> strokes(Cells::kNumTracks, 0);
    int hihat[3] = {}; // closed, half open, open
    float x = 0;
    for (int i = 0; i < static_cast<int>(bars.size()) && x <= v.right; i++) {
        const float full = ComputeFullBarWidth(i);
        if (x + full >= v.left && bars[i].simile == 0)
            for (const Cells::QuarterNote& cell : bars[i].notes)
                for (int t = 0; t < Cells::kNumTracks; t++)
                    for (int p = 0; p < Cells::kNumPositions; p++) {
                        if (!(cell.note_flags[t][p] & NOTE_PRESENT)) continue;
                        strokes[t]++;
                        if (t == Cells::Hihat) hihat[static_cast<int>(ClassifyOpenness(cell.hihat_openness[p]))]++;
                    }
        x += full;
    }
    // A row with notes is named by the drum they use (the most struck one of its line).
    const auto noted_name = [&](int row) -> std::string {
        int best = -1;
        for (int t = 0; t < Cells::kNumTracks; t++)
            if (strokes[t] > 0 && SameLine(t, row) && (best < 0 || strokes[t] > strokes[best])) best = t;
        if (best != Cells::Hihat) return best < 0 ? "" : codes.tracks[best].name;
        const int most = std::max_element(hihat, hihat + 3) - hihat;
        return HihatRowName(
            most == static_cast<int>(OpennessClass::HalfOpen), most == static_cast<int>(OpennessClass::Open));
    };
    const float my = (1 - mouse.y) * static_cast<float>(h);
    const bool mouse_in_pane = my >= strip.y0 && my <= strip.y1 && mouse.x * static_cast<float>(w) >= kSidePanelWidth;
    const int hot_row = mouse_in_pane ? editor.hot_cell.row : -1;

    struct Candidate {
        int row, priority;
        float y;
        std::string text;
    };
    std::vector<Candidate> candidates;
    const float pitch = static_cast<float>(h) / camera.ezoom / 2; // pixels from a line to the next space
    const bool all = pitch >= kLabelHeight;
    for (int r : rows) {
        const float y = WindowYOf(v, codes.tracks[r].line - 4.5f, h);
        if (y < strip.y0 + kLabelHeight / 2 || y > strip.y1 - kLabelHeight / 2) continue;
        const bool hot = hot_row >= 0 && SameLine(hot_row, r);
        const std::string noted = noted_name(r);
        const int priority = hot ? 2 : !noted.empty() ? 1 : 0;
        if (!all && priority == 0) continue;
        // The hot row says what a click enters; the others what their notes are.
        candidates.push_back({ r, priority, y, hot || noted.empty() ? EntryName(r) : noted });
    }
    // As many as the strip holds, the row under the mouse first, then the rows with notes.
    const auto fit = static_cast<size_t>(std::max(0.0f, (strip.y1 - strip.y0) / kLabelHeight));
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.priority > b.priority; });
    if (candidates.size() > fit) candidates.resize(fit);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.y > b.y; });

    // Names that would cover each other move apart, as a group centred on their rows (a leader line joins a
    // moved name to its row), and stay inside the strip.
    struct Group {
        size_t first, count;
        float sum, top;
    };
    std::vector<Group> groups;
    const float highest = strip.y1 - kLabelHeight / 2, lowest = strip.y0 + kLabelHeight / 2;
    const auto place = [&](Group& g) {
        const float span = static_cast<float>(g.count - 1) * kLabelHeight;
        g.top = std::max(std::min(g.sum / static_cast<float>(g.count) + span / 2, highest), lowest + span);
    };
    for (size_t i = 0; i < candidates.size(); i++) {
        groups.push_back({ i, 1, candidates[i].y, 0 });
        place(groups.back());
        while (groups.size() >= 2) {
            Group& above = groups[groups.size() - 2];
            const Group& below = groups.back();
            if (above.top - static_cast<float>(above.count - 1) * kLabelHeight - below.top >= kLabelHeight) break;
            above.count += below.count;
            above.sum += below.sum;
            groups.pop_back();
            place(groups.back());
        }
    }
    for (const Group& g : groups)
        for (size_t k = 0; k < g.count; k++) {
            const Candidate& c = candidates[g.first + k];
            labels.push_back({ c.row, c.text, g.top - static_cast<float>(k) * kLabelHeight, c.y, c.priority == 2 });
        }
    return labels;
}

bool MouseOverDrumNames()
{
    const int width = DrumNameStripWidth();
    if (width == 0 || !MouseOverEditorPane()) return false;
    const Strip strip = StripRect(shell.window_width);
    const float mx = mouse.x * static_cast<float>(shell.window_width),
                my = (1 - mouse.y) * static_cast<float>(shell.window_height);
    return mx < strip.x1 && my >= strip.y0 && my <= strip.y1;
}

void WriteDrumNamesHint()
{
    const std::vector<DrumNameLabel> labels = DrumNameLabels(shell.window_width, shell.window_height);
    const float my = (1 - mouse.y) * static_cast<float>(shell.window_height);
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
    if (width == 0 || !EditorPaneShown(false, splitter.y)) return;
    const Strip s = StripRect(w);
    SetBottomLeftProjection(w, h);
    glEnable(GL_BLEND);
    FillRect(s.x0, s.y0, s.x1, s.y1, 238, 238, 226);
    VerticalRule(s.x1, s.y0, s.y1, 210, 210, 198);
    if (!keys_font) return;
    for (const DrumNameLabel& l : DrumNameLabels(w, h)) {
        const float tw = keys_font->GetWidth(l.text.c_str());
        if (l.hot) FillRect(s.x0, l.y - kLabelHeight / 2, s.x1, l.y + kLabelHeight / 2, 252, 236, 180);
        if (std::fabs(l.y - l.row_y) > 0.5f) { // a moved name points at its row
            glDisable(GL_TEXTURE_2D);
            glColor4ub(150, 150, 140, 255);
            glBegin(GL_LINES);
            glVertex2f(s.x1 - kPad + 1, l.y);
            glVertex2f(s.x1, l.row_y);
            glEnd();
        }
        glColor4ub(l.hot ? 0 : 60, l.hot ? 0 : 60, l.hot ? 0 : 60, 255);
        keys_font->Print(s.x1 - kPad - tw, l.y - 4, Font::Left, l.text.c_str());
    }
    glDisable(GL_TEXTURE_2D);
}
