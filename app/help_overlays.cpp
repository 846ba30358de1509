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

// The side panel's buttons from the top (the toolbar draws them in this order).
const Icon kSidePanelIcons[imgui::kSidePanelSlots] = { icon_new_file, icon_open_file, icon_save_file, icon_save_as_file,
    icon_import_tab, icon_export_pdf, icon_export_wav, icon_export_score, icon_undo, icon_redo, icon_save_layout,
    icon_restore_layout, icon_preferences, icon_help, icon_about, icon_exit };

// The bar buttons' offsets from the row's left end, in the toolbar's order.
struct BarButton {
    int offset;
    Icon icon;
};
const BarButton kBarButtons[] = { { 0, icon_insert_bar }, { 23, icon_duplicate_bar }, { 46, icon_remove_bar },
    { 69, icon_increase_notes }, { 89, icon_decrease_notes }, { 108, icon_repeat_bar }, { 125, icon_repeat_two_bars },
    { 147, icon_begin_repeat }, { 161, icon_end_repeat }, { 180, icon_play }, { 200, icon_play_autoscroll },
    { 223, icon_eye } };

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
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = static_cast<float>(splitter_y);
    const bool editor_shown = !editor_pane_collapsed && splitter_y - 30 > 0;
    const bool pages_shown = splitter_frac != 1.0f;

    // The side panel: the key of each button beside it.
    for (int i = 0; i < imgui::kSidePanelSlots; i++) {
        const Binding* b = BindingOfButton(kSidePanelIcons[i]);
        const imgui::SlotBox slot = imgui::SidePanelSlot(i, h);
        if (!b || !slot.shown) continue;
        const float cy = fh - static_cast<float>(slot.top + slot.bottom) / 2;
        p.AddPointing(b->shown[0] ? b->shown : b->does, kSidePanelWidth + 6, cy - kBoxHeight / 2,
            static_cast<float>(slot.right), cy); // a button without a key says what it does
    }

    // The band's left group, over the pages: a staircase of labels, each pointing at its control.
    struct BandControl {
        float x;
        std::string text;
    };
    const BandControl left_group[] = { { 62, ButtonItem(icon_frame_pages) }, { 85, ButtonItem(icon_increase_pages) },
        { 113, ButtonItem(icon_decrease_pages) }, { 140, ButtonItem(icon_layout_down) },
        { 153, ButtonItem(icon_layout_up) }, { 174, "lock / unlock the sliders" },
        { 310, "sliders: staff width, staff spacing, blend, durations" } };
    if (pages_shown) {
        float left = kListLeft; // right of the side panel's labels
        for (const HelpLabel& l : p.labels)
            left = std::max(left, l.x1 + kGap);
        for (int k = 0; k < 7; k++) {
            const float y = s + 16 + static_cast<float>(k) * kRowPitch;
            const float x = k == 6 ? std::max(330.0f, left + 20 * 6) : left + 20 * static_cast<float>(k);
            p.AddPointing(left_group[k].text, x, y, left_group[k].x, s + 8);
        }
    }

    // The band's right group, over the editor: the note grid, scrolling and hiding the editor.
    std::string grid_keys;
    for (size_t i = 0; i < kNumBindings; i++)
        if (std::strcmp(kBindings[i].does, "note grid") == 0)
            grid_keys += (grid_keys.empty() ? "" : " ") + std::string(kBindings[i].shown);
    const BandControl right_group[]
        = { { fw - 118, Item(grid_keys.c_str(), "note grid") }, { fw - 57, ButtonItem(icon_editor_left) },
              { fw - 38, ButtonItem(icon_editor_right) }, { fw - 12, ButtonItem(icon_box_open) } };
    float editor_top = s - 12;
    if (editor_shown) {
        for (int k = 0; k < 4; k++) {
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
            const float left = static_cast<float>(x0) + 250;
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
            p.labels[first].to_x = static_cast<float>(x0) + 239;
            p.labels[first].to_y = row_top - 8;
        }
    }

    // The pages' bindings in rows from the top of the window.
    if (pages_shown) p.Flow(AreaItems(HelpArea::Layout, HelpArea::Layout), kListLeft, fw - 8, fh - 8);
    return p.labels;
}

void DrawHelpOverlays(int w, int h)
{
    if (!draw_help_overlays) return;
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
