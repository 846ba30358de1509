// The help overlays: label boxes placed by rule (side panel keys beside their buttons, the band's
// controls above and below the band, the editor's and the pages' bindings as flowing rows, the bar
// buttons beside their row) and drawn in the program's font.
#include "app/help_overlays.h"

#include "app/bindings.h"
#include "app/drum_names.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "app/views.h"
#include "engrave/pane_geometry.h"
#include "ui/draw.h"
#include "ui/font.h"
#include "ui/widgets.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr float kPad = 5, kBoxHeight = 18, kRowPitch = 22, kGap = 6;
constexpr float kListLeft = 120; // right of the side panel's key labels

struct Placer {
    float (*width)(const char*);
    std::vector<HelpLabel> labels;

    float BoxWidth(const std::string& text) const { return width(text.c_str()) + 2 * kPad; }
    // A label with its lower-left corner at (x, y).
    HelpLabel& Add(const std::string& text, float x, float y)
    {
        labels.push_back({ text, x, y, x + BoxWidth(text), y + kBoxHeight, false, 0, 0 });
        return labels.back();
    }
    HelpLabel& AddPointing(const std::string& text, float x, float y, float to_x, float to_y)
    {
        HelpLabel& l = Add(text, x, y);
        l.leader = true, l.to_x = to_x, l.to_y = to_y;
        return l;
    }
    // Items flowed into rows from (left, top) downwards, within right; returns the bottom of the last row.
    float Flow(const std::vector<std::string>& items, float left, float right, float top)
    {
        float x = left, y = top - kBoxHeight;
        for (const std::string& item : items) {
            const float bw = BoxWidth(item);
            if (x > left && x + bw > right) x = left, y -= kRowPitch;
            Add(item, x, y);
            x += bw + kGap;
        }
        return y;
    }
};

std::string Item(const char* shown, const char* does)
{
    return std::string(shown) + ": " + does;
}

// The bindings listed for an area, neighbours with the same text joined ("Delete / Backspace: ...").
std::vector<std::string> AreaItems(HelpArea area, HelpArea also)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < kNumBindings; i++) {
        const Binding& b = kBindings[i];
        if (b.area != area && b.area != also) continue;
        std::string keys = b.shown;
        while (
            i + 1 < kNumBindings && kBindings[i + 1].area == b.area && std::strcmp(kBindings[i + 1].does, b.does) == 0)
            keys += std::string(" / ") + kBindings[++i].shown;
        items.push_back(Item(keys.c_str(), b.does));
    }
    return items;
}

std::string ButtonItem(Icon icon)
{
    const Binding* b = BindingOfButton(icon);
    return b ? Item(b->shown, b->does) : std::string();
}

} // namespace

std::vector<HelpLabel> LayOutHelpOverlays(int w, int h, float (*text_width)(const char*))
{
    Placer p { text_width, {} };
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = static_cast<float>(splitter.y);
    const bool editor_shown = EditorPaneShown(splitter.editor_pane_collapsed, splitter.y);
    const bool pages_shown = splitter.frac != 1.0f;

    // The side panel: the key of each button beside it.
    for (int i = 0; i < imgui::kSidePanelSlots; i++) {
        const Binding* b = BindingOfButton(kSidePanelButtons[i].icon);
        const imgui::SlotBox slot = imgui::SidePanelSlot(i, h);
        if (!b || !slot.shown) continue;
        const float cy = fh - static_cast<float>(slot.top + slot.bottom) / 2;
        p.AddPointing(b->shown[0] ? b->shown : b->does, kSidePanelWidth + 6, cy - kBoxHeight / 2,
            static_cast<float>(slot.right), cy); // a button without a key says what it does
    }

    // The band's controls: the text of each, and the middle it points at.
    struct Pointed {
        float x;
        std::string text;
    };
    std::vector<Pointed> left_group, right_group;
    for (const BandControl& c : kBandControls) {
        std::string text = c.help ? c.help : ButtonItem(c.icon);
        if (c.keys_bound) {
            std::string keys;
            for (size_t i = 0; i < kNumBindings; i++)
                if (std::strcmp(kBindings[i].does, c.help) == 0)
                    keys += (keys.empty() ? "" : " ") + std::string(kBindings[i].shown);
            text = Item(keys.c_str(), c.help);
        }
        (c.x < 0 ? right_group : left_group)
            .push_back({ static_cast<float>(BandControlX(c.id, w) + c.width / 2), text });
    }
    // The left group, over the pages: a staircase of labels, each pointing at its control.
    if (pages_shown) {
        float left = kListLeft; // right of the side panel's labels
        for (const HelpLabel& l : p.labels)
            left = std::max(left, l.x1 + kGap);
        const int last = static_cast<int>(left_group.size()) - 1;
        for (int k = 0; k <= last; k++) {
            const float y = s + 16 + static_cast<float>(k) * kRowPitch;
            const float x = k == last ? std::max(330.0f, left + 20 * static_cast<float>(last))
                                      : left + 20 * static_cast<float>(k);
            p.AddPointing(left_group[static_cast<size_t>(k)].text, x, y, left_group[static_cast<size_t>(k)].x, s + 8);
        }
    }

    // The right group, over the editor: the note grid, scrolling and hiding the editor.
    float editor_top = s - 12;
    if (editor_shown) {
        for (size_t k = 0; k < right_group.size(); k++) {
            const float y = s - 16 - kBoxHeight - static_cast<float>(k) * kRowPitch;
            p.AddPointing(right_group[k].text, fw - 8 - p.BoxWidth(right_group[k].text), y, right_group[k].x, s - 8);
            editor_top = y - kGap;
        }
    }

    // The editor's bindings in rows below, and the bar buttons beside their row.
    if (editor_shown) {
        // Right of the drum names.
        const float list_left = std::max(kListLeft, static_cast<float>(kSidePanelWidth + 1 + DrumNameStripWidth() + 8));
        const float bottom = p.Flow(AreaItems(HelpArea::Editor, HelpArea::Window), list_left, fw - 8, editor_top);
        const int x0 = FirstBarButtonsX(w, h);
        const float row_top = fh - EditorPixelY(-12, h); // the buttons' top edge, bottom-left origin
        if (x0 >= 0 && row_top - 16 > kStatusLineHeight && row_top < bottom) {
            std::vector<std::string> items;
            for (const BarButton& b : kBarButtons)
                items.push_back(ButtonItem(b.icon));
            const float left = static_cast<float>(x0 + kBarButtonsWidth + 11);
            // Centred on the row: as many rows as the items need at this width.
            float x = left;
            int rows = 1;
            for (const std::string& item : items) {
                const float bw = p.BoxWidth(item);
                if (x > left && x + bw > fw - 8) x = left, rows++;
                x += bw + kGap;
            }
            const float top = row_top - 8 + static_cast<float>(rows) * kRowPitch / 2;
            const size_t first = p.labels.size();
            p.Flow(items, left, fw - 8, top);
            p.labels[first].leader = true;
            p.labels[first].to_x = static_cast<float>(x0 + kBarButtonsWidth);
            p.labels[first].to_y = row_top - 8;
        }
    }

    // The pages' bindings in rows from the top of the window.
    if (pages_shown) p.Flow(AreaItems(HelpArea::Layout, HelpArea::Layout), kListLeft, fw - 8, fh - 8);
    return p.labels;
}

void DrawHelpOverlays(int w, int h)
{
    if (!toolbar.draw_help_overlays) return;
    SetBottomLeftProjection(w, h);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    const std::vector<HelpLabel> labels = LayOutHelpOverlays(w, h, KeysFontWidth);
    glLineWidth(1.5f);
    glColor4ub(194, 150, 60, 240);
    glBegin(GL_LINES);
    for (const HelpLabel& l : labels)
        if (l.leader) {
            const float from_x = l.to_x < l.x0 ? l.x0 : l.to_x > l.x1 ? l.x1 : l.to_x;
            const float from_y = l.to_y < l.y0 ? l.y0 : l.to_y > l.y1 ? l.y1 : (l.y0 + l.y1) / 2;
            glVertex2f(from_x, from_y);
            glVertex2f(l.to_x, l.to_y);
        }
    glEnd();
    glLineWidth(1);
    for (const HelpLabel& l : labels) {
        FillRect(l.x0, l.y0, l.x1, l.y1, 194, 150, 60, 240);
        FillRect(l.x0 + 1, l.y0 + 1, l.x1 - 1, l.y1 - 1, 255, 246, 200, 248);
    }
    if (!keys_font) return;
    glColor4ub(0, 0, 0, 255);
    for (const HelpLabel& l : labels)
        keys_font->Print(l.x0 + kPad, l.y0 + 5, Font::Left, l.text.c_str());
    glDisable(GL_TEXTURE_2D);
}
