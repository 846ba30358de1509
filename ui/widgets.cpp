// The widgets' mouse logic and hints. Drawing goes through imgui::painter, so this file needs no GL and
// the tests drive it without a context.
#include "ui/widgets.h"
#include "ui/widget_mouse.h"

#include <algorithm>
#include <cstdio>

namespace imgui {

int mouse_x, mouse_y;
bool mouse_button;
int hot_id;
int active_id;
Painter painter;
Hints hints;

// Kept by Begin so that the side panel can lay out its slots during the frame.
static int framebuffer_height;
// Carries a press and its release between MouseButtonEvent and End.
static ButtonLatch latch;

void MouseButtonEvent(bool down)
{
    latch.Event(down, mouse_button);
}

static void Rect(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    // A null painter member draws nothing, so the tests run without GL.
    if (painter.rect) painter.rect(x0, y0, x1, y1, r, g, b, a);
}

static void IconQuad(Icon icon, float x0, float y0, float x1, float y1, float alpha, float extent = 1)
{
    if (painter.icon) painter.icon(icon, x0, y0, x1, y1, alpha, extent);
}

void Begin(int framebuffer_width, int height)
{
    (void)framebuffer_width;
    framebuffer_height = height;
    // Cleared each frame so that the first widget drawn under the mouse claims it.
    hot_id = 0;
}

void End()
{
    // SettleActive must read the button before FrameSeen applies a waiting release. A quick press
    // and release then keeps active_id through this frame, and the next frame sees the button up
    // over the active widget and reports the click.
    SettleActive(mouse_button, active_id);
    latch.FrameSeen(mouse_button);
}

bool DoButton(int id, int x, int y, int w, int h, Icon icon, int pad_x, int pad_y, bool disabled)
{
    // With hot_id already set, an earlier widget took the hover, so among overlapping buttons the
    // first drawn wins; the hint still shows for disabled buttons.
    const bool over = hot_id == 0 && x <= mouse_x && mouse_x < x + w && y <= mouse_y && mouse_y < y + h;
    if (over && hints.button) hints.button(icon, disabled);
    const float fx0 = static_cast<float>(x), fy0 = static_cast<float>(y);
    const float fx1 = static_cast<float>(x + w), fy1 = static_cast<float>(y + h);
    if (disabled) {
        IconQuad(icon, fx0, fy0, fx1, fy1, 0.3f);
        return false;
    }
    if (over) TakeMouse(id, mouse_button, hot_id, active_id);
    // The highlight shows only when this widget is hot and no other widget holds the press;
    // pressed means active_id is this id.
    if (hot_id == id && (active_id == 0 || active_id == id)) {
        const bool pressed = active_id != 0;
        // An outer border rectangle, then a fill inset by one pixel, padded pad_x and pad_y around
        // the icon.
        const int x0 = x - pad_x, y0 = y - pad_y, x1 = x + w + pad_x, y1 = y + h + pad_y;
        if (pressed) {
            Rect(x0, y0, x1, y1, 194, 118, 43);
            Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 250, 226, 151);
        } else {
            Rect(x0, y0, x1, y1, 237, 199, 86);
            Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 249, 237, 187);
        }
    }
    IconQuad(icon, fx0, fy0, fx1, fy1, 1);
    return Clicked(id, mouse_button, hot_id, active_id);
}

SlotBox SidePanelSlot(int index, int height)
{
    constexpr int kSlots = kSidePanelSlots, kStatusLine = 22;
    int pitch = 42, icon = 32;
    // Example: height 600 gives 17·42+8 = 722 > 578, so pitch = max(20, 570/17 = 33) = 33 and icon
    // = min(32, 23) = 23. Height 800 keeps 42 and 32.
    if (kSlots * pitch + 8 > height - kStatusLine) {
        pitch = std::max(20, (height - kStatusLine - 8) / kSlots);
        icon = std::min(32, pitch - 10);
    }
    // Centres a smaller icon in the 32-pixel column: 23 gives an inset of 4.
    const int inset = (32 - icon) / 2;
    SlotBox b;
    b.left = 8 + inset;
    b.right = b.left + icon;
    b.top = index * pitch + 8;
    b.bottom = b.top + icon;
    // At the minimum pitch of 20 the low slots can fall under the status line.
    b.shown = b.bottom <= height - kStatusLine;
    return b;
}

bool DoSidePanelButton(int id, int index, Icon icon, bool disabled)
{
    const SlotBox slot = SidePanelSlot(index, framebuffer_height);
    // The save-as icon sits one pixel right, for hit-testing as well as drawing.
    const int s = icon == icon_save_as_file ? 1 : 0;
    const int left = slot.left + s, right = slot.right + s, top = slot.top, bottom = slot.bottom;
    const bool over
        = left <= mouse_x && mouse_x < right && top <= mouse_y && mouse_y < bottom && mouse_y < framebuffer_height - 20;
    if (over && hints.side_panel) hints.side_panel(icon, disabled);
    if (disabled) {
        IconQuad(icon, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
            static_cast<float>(bottom), 0.5f);
        return false;
    }
    if (over) TakeMouse(id, mouse_button, hot_id, active_id);
    int shift = 0;
    if (hot_id == id && (active_id == 0 || active_id == id)) {
        const bool pressed = active_id != 0;
        // Only the top-left 38 x 38 pixels of the 64 x 64 background show.
        IconQuad(pressed ? icon_clicked : icon_hot, static_cast<float>(left - 3), static_cast<float>(top - 3),
            static_cast<float>(right + 3), static_cast<float>(bottom + 3), 1, 0.59375f);
        // The pressed icon moves one pixel down and right.
        if (pressed) shift = 1;
    }
    IconQuad(icon, static_cast<float>(left + shift), static_cast<float>(top + shift), static_cast<float>(right + shift),
        static_cast<float>(bottom + shift), 1);
    return Clicked(id, mouse_button, hot_id, active_id);
}

bool DoSlider(int id, int x, int y, int w, int h, int& value, int max, const char* hint, bool disabled)
{
    // Unlike DoButton, hover ignores hot_id.
    const bool over = x <= mouse_x && mouse_x < x + w && y <= mouse_y && mouse_y < y + h;
    if (over && hints.text) hints.text(hint, disabled);
    // The fill edge is value/max of w−1 pixels: w = 101, max = 10, value = 3 gives x+30.
    const int p
        = x + static_cast<int>(static_cast<float>(w - 1) * (static_cast<float>(value) / static_cast<float>(max)));
    if (disabled) {
        Rect(x - 1, y - 1, x + w + 1, y + h + 1, 202, 202, 198);
        Rect(x, y, p, y + h, 194, 203, 202);
        Rect(p, y, x + w, y + h, 216, 216, 202);
        Rect(p, y, p + 1, y + h, 228, 228, 228);
        return false;
    }
    if (over) TakeMouse(id, mouse_button, hot_id, active_id);
    Rect(x - 1, y - 1, x + w + 1, y + h + 1, 102, 102, 102);
    const bool bright = active_id == id || (hot_id == id && active_id == 0);
    if (bright)
        Rect(x, y, p, y + h, 87, 137, 213);
    else
        Rect(x, y, p, y + h, 49, 106, 197);
    Rect(p, y, x + w, y + h, 191, 191, 191);
    Rect(p, y, p + 1, y + h, 255, 255, 255);
    // Only the active slider follows the mouse, even outside its rectangle. d is clamped to
    // 0..w−1, and v = d·max/(w−1) rounds down: d = 55 gives 550/100 = 5, and max is reached only
    // at d = w−1.
    if (active_id != id) return false;
    int d = mouse_x - x;
    if (d < 0) d = 0;
    if (d >= w) d = w - 1;
    const int v = d * max / (w - 1);
    // Returns true only when the value actually changed.
    if (v == value) return false;
    value = v;
    return true;
}

} // namespace imgui
