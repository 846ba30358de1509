// The dialog widget set's logic: hit tests, focus and Tab order, the edit box's caret, selection and
// keys, sliders, the auto-layout column with its scroll bar. Drawing goes through Imgui::painter (GL in
// ui/dialog_widgets_gl.cpp), so tests run this without a context. Used by the preferences dialog
// (app/preferences.cpp) through the global prefs_imgui.
//
// Index: [SECTION] Set-up and frame · [SECTION] Labels and drawing helpers · [SECTION] Buttons and tabs ·
// [SECTION] Slider · [SECTION] Edit box · [SECTION] Auto-layout
#include "ui/dialog_widgets.h"

#include "score/text.h"
#include "ui/widget_mouse.h"

#include "ui/font.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <utility>

// Runs an immediate-mode dialog whose caller calls Init once, then Begin, the widget calls in
// layout order and End for each frame, and CleanUp at the end. Keys and characters queued between
// frames are handed out one per frame by Begin, and End clears key and character so each event
// reaches a single frame. Widgets share hot_id, active_id and focus_id: each claims the mouse
// through TakeMouse while the pointer is over it, offers itself for focus through TakeFocusIfNone,
// and stores its id in last_id so the widget after it can send focus back on Shift+Tab. The
// auto-layout overloads place widgets at cursor_x/cursor_y and add to content_height, which End
// compares with the framebuffer height to size and drive the scroll bar.
Imgui prefs_imgui;

// [SECTION] Set-up and frame

static int MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds scaled to milliseconds plus the nanoseconds truncated to whole milliseconds; 2
    // s and 345 678 901 ns gives 2345.
    return static_cast<int>(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

static float GlyphHeight(const Font* f)
{
    // With no font the text height is zero, so layout still runs without any fonts.
    if (!f) return 0;
    const Font::BakedChar& o = f->baked('O');
    // The height of the 'O' glyph box stands for the text height in every vertical centring below.
    return static_cast<float>(o.y1 - o.y0);
}

void Imgui::Init(const InitParams& params, int framebuffer_width, int framebuffer_height)
{
    owns_fonts = params.owns_fonts;
    font = params.font;
    // Bold falls back to the regular font; CleanUp checks for this sharing so the one font is
    // deleted only once.
    bold_font = params.bold_font ? params.bold_font : params.font;
    font_height = GlyphHeight(font);
    bold_font_height = GlyphHeight(bold_font);
    scrollbar_width = params.scrollbar_width;
    margin = params.margin;
    content_width = params.content_width;
    row_height = params.row_height;
    gap = params.gap;
    fb_width_ = framebuffer_width;
    fb_height_ = framebuffer_height;
    // The y axis points up: the layout cursor starts one margin below the top edge and moves down
    // as rows are added.
    cursor_x = margin + scrollbar_width;
    cursor_y = fb_height_ - margin;
    last_height = fb_height_;
    // scroll_pos is the top of the scroll thumb in the same y-up pixels; at the framebuffer height
    // the top of the content is shown.
    scroll_pos = static_cast<float>(fb_height_);
}

void Imgui::CleanUp()
{
    if (owns_fonts) {
        // When bold and regular are the same object, only the delete on the next line frees it.
        if (bold_font != font) delete bold_font;
        delete font;
    }
    font = bold_font = nullptr;
    owns_fonts = false;
}

void Imgui::SetSpecialKey(SpecialKey k, bool down)
{
    special_keys[static_cast<int>(k)] = down;
    // A released key's repeat time goes back to -1, which End and MoveCaret read as "act at once
    // on the next press".
    if (!down) RepeatTime(k) = -1;
}

void Imgui::ResetInput()
{
    typed_count_ = 0;
    // x = -1 lies left of every widget and of the scroll bar's mouse_x >= 0 test, so nothing is
    // hit until the mouse moves.
    mouse_x = -1;
    mouse_y = fb_height_;
    mouse_button = false;
    key = 0;
    mods = 0;
    for (int k = 0; k < kNumSpecialKeys; k++)
        SetSpecialKey(static_cast<SpecialKey>(k), false);
}

void Imgui::MouseButtonEvent(bool down)
{
    latch_.Event(down, mouse_button);
}

void Imgui::QueueKey(int key_code, int modifiers)
{
    // A full queue drops the key without any notice.
    if (typed_count_ == static_cast<int>(sizeof typed_ / sizeof typed_[0])) return;
    typed_[typed_count_++] = { key_code, kNoCharacter, modifiers };
}

void Imgui::QueueCharacter(int codepoint)
{
    // A character that follows its own key event is stored in that key's entry instead of taking a
    // new one.
    if (typed_count_ > 0 && typed_[typed_count_ - 1].character == kNoCharacter) {
        typed_[typed_count_ - 1].character = codepoint; // the character of the key just queued
        return;
    }
    // A character without a key event (an input method): it types as a key of its own.
    if (typed_count_ == static_cast<int>(sizeof typed_ / sizeof typed_[0])) return;
    // Only printable ASCII gets a key code here; other code points go in with key 0, their
    // character and the modifiers last seen.
    typed_[typed_count_++] = { codepoint >= 32 && codepoint <= 126 ? codepoint : 0, codepoint, mods };
}

void Imgui::Begin(bool draw_background)
{
    // An event is taken only once the previous one is used up (End zeroes key and sets character
    // to kNoCharacter), so each frame sees at most one queued event.
    if (key == 0 && character == kNoCharacter && typed_count_ > 0) {
        key = typed_[0].key, character = typed_[0].character, mods = typed_[0].mods;
        // The remaining entries shift down one place, keeping them in arrival order.
        std::memmove(typed_, typed_ + 1, static_cast<size_t>(typed_count_ - 1) * sizeof typed_[0]);
        typed_count_--;
    }
    if (painter.begin) painter.begin(fb_width_, fb_height_);
    // The previous frame's hot widget is kept so the widgets can tell whether the pointer has
    // stayed on them.
    prev_hot_id = hot_id;
    hot_id = 0;
    committed_id = 0;
    if (draw_background) {
        const float h = static_cast<float>(fb_height_), sw = static_cast<float>(scrollbar_width);
        // e is the right edge of the content panel: scroll bar, then a margin on both sides of the
        // content column.
        const float e = sw + static_cast<float>(2 * margin + content_width);
        // Scroll-bar strip, content panel, then one-pixel edge lines at the panel's left and right
        // sides.
        Rect(0, 0, sw, h, 0.784f, 0.784f, 0.784f, 0.75f);
        Rect(sw, 0, e, h, 0.69f, 0.69f, 0.69f, 0.9f);
        Rect(sw, 0, sw + 1, h, 0.6f, 0.6f, 0.6f);
        Rect(e, 0, e + 1, h, 160 / 255.f, 160 / 255.f, 160 / 255.f);
        Rect(e + 1, 0, e + 2, h, 105 / 255.f, 105 / 255.f, 105 / 255.f);
    }
    // The top margin starts the content height; each Advance adds its row and gap.
    content_height = margin;
    // clock_ms can replace the system clock, so tests control the time that blinking, hover and
    // key repeat use.
    now_ms = clock_ms ? clock_ms() : MonotonicMs();
}

void Imgui::End()
{
    const int h = fb_height_;
    // The gap left after the last row is swapped for the bottom margin; with a gap of 8 and a
    // margin of 10 the content grows by 2.
    const int g = GetGap(last_gap);
    cursor_y += g - margin;
    content_height += margin - g;
    // The scroll bar exists only when the content is taller than the framebuffer; otherwise the
    // column is pinned to the top.
    if (h < content_height) {
        const float fh = static_cast<float>(h);
        // The thumb's length is in proportion to the visible part: height 600 and content 1200
        // give a 300-pixel thumb.
        const float len = fh * fh / static_cast<float>(content_height);
        // After a resize the thumb is rescaled to the new height, keeping its relative place, and
        // clamped to the range [len, fh].
        if (last_height != 0 && h != 0 && h != last_height)
            scroll_pos = std::clamp(scroll_pos * fh / static_cast<float>(last_height), len, fh);
        const int top = static_cast<int>(scroll_pos + 0.5f);
        const int bottom = top - static_cast<int>(len + 0.5f);
        const bool in_bar = mouse_x >= 0 && mouse_x < scrollbar_width;
        if (in_bar && mouse_y >= bottom && mouse_y < top) {
            // Pressing the thumb records the pointer's y so the following frames can move the
            // thumb by the drag distance.
            if (TakeMouse(kScrollThumbId, mouse_button, hot_id, active_id)) {
                scroll_drag_y = mouse_y;
            }
        }
        // The thumb is lighter while dragged, or while hovered with no other widget active.
        const float grey = active_id == kScrollThumbId || (active_id == 0 && hot_id == kScrollThumbId) ? 0.796f : 0.75f;
        const float sw = static_cast<float>(scrollbar_width), ft = static_cast<float>(top),
                    fb = static_cast<float>(bottom);
        // Thumb face, then its bevel: light top and left edges, dark bottom and right, mid-grey
        // inner lines.
        Rect(0, fb + 1, sw - 1, ft + 1, grey, grey, grey);
        const float hi = 230 / 255.f, lo = 64 / 255.f, mid = 128 / 255.f;
        Rect(0, ft, sw - 1, ft + 1, hi, hi, hi);
        Rect(0, fb + 1, 1, ft + 1, hi, hi, hi);
        Rect(sw - 2, fb + 1, sw - 1, ft + 1, lo, lo, lo);
        Rect(0, fb + 1, sw - 1, fb + 2, lo, lo, lo);
        Rect(sw - 3, fb + 2, sw - 2, ft, mid, mid, mid);
        Rect(1, fb + 2, sw - 2, fb + 3, mid, mid, mid);
        if (active_id == kScrollThumbId) {
            // With y pointing up, dragging upward raises scroll_pos and shows content nearer the
            // top; the clamp keeps the thumb inside the track.
            scroll_pos = std::clamp(scroll_pos + static_cast<float>(mouse_y - scroll_drag_y), len, fh);
            scroll_drag_y = mouse_y;
        }
        // Maps the thumb to the layout start for the next frame: with height 600, margin 10,
        // content 1200 and len 300, scroll_pos 600 gives cursor_y 590 (top shown) and scroll_pos
        // 300 gives 1190 (bottom shown).
        cursor_y = static_cast<int>(static_cast<float>(h - margin)
            - (1 - (scroll_pos - len) / (fh - len)) * static_cast<float>(h - content_height));
        // A press on the track above the thumb pages up by one thumb length, and below it pages
        // down.
        if (in_bar && mouse_y >= top) {
            if (TakeMouse(kScrollPageUpId, mouse_button, hot_id, active_id)) {
                scroll_pos = std::min(fh, scroll_pos + len);
            }
        }
        if (in_bar && mouse_y < bottom) {
            if (TakeMouse(kScrollPageDownId, mouse_button, hot_id, active_id)) {
                scroll_pos = std::max(len, scroll_pos - len);
            }
        }
        // Held Up or Down scrolls a small share of the track every frame, with no repeat delay;
        // with fh 600 and len 300 that is 0.12 pixels per frame.
        if (Held(SpecialKey::Up)) scroll_pos = std::min(fh, scroll_pos + 0.0004f * (fh - len));
        if (Held(SpecialKey::Down)) scroll_pos = std::max(len, scroll_pos - 0.0004f * (fh - len));
        for (const SpecialKey k : { SpecialKey::PageUp, SpecialKey::PageDown }) {
            // Page keys act on the first frame they are held (repeat time -1), then at most once
            // every 250 ms until released.
            if (!Held(k) || (RepeatTime(k) != -1 && now_ms < RepeatTime(k))) continue;
            scroll_pos = k == SpecialKey::PageUp ? std::min(fh, scroll_pos + len) : std::max(len, scroll_pos - len);
            RepeatTime(k) = now_ms + 250;
        }
    } else {
        cursor_y = h - margin;
    }
    cursor_x = margin + scrollbar_width;
    last_height = h;
    // The hover timer restarts when nothing is hot or the hot widget changed since the last frame.
    if (hot_id == 0 || hot_id != prev_hot_id) hover_start = -1;
    // Leaving an edit box by focus ends its editing and drops its caret and selection.
    if (focus_id != edit_id) {
        edit_id = -1;
        sel_start = sel_end = 0;
        caret = 0;
    }
    SettleActive(mouse_button, active_id);
    // A Tab still pending here was not taken by any focused widget, so focus is cleared and the
    // first widget of the next frame can take it.
    if (key == kTab) focus_id = 0;
    // The event is used up, which lets Begin take the next queued one.
    key = 0;
    character = kNoCharacter;
    // latch_ is told the frame saw the current button state.
    latch_.FrameSeen(mouse_button);
    if (painter.end) painter.end();
}

// [SECTION] Labels and drawing helpers

float Imgui::TextWidth(const Font* f, const char* s) const
{
    return f ? f->GetWidth(s) : 0;
}

float Imgui::Advance(int code) const
{
    // Codes outside 32..255, or a missing font, add no width.
    if (!font || code < 32 || code > 255) return 0;
    return font->baked(code).xadvance;
}

// The advance of the character at text and the bytes it takes.
float Imgui::CharacterAdvance(const char* text, int* bytes) const
{
    const char* p = text;
    // NextTextCode moves p past one encoded character, so the pointer difference is that
    // character's byte length.
    const int code = NextTextCode(p);
    *bytes = static_cast<int>(p - text);
    return Advance(code);
}

bool Imgui::Typable(int codepoint)
{
    // Accepts only code points that map to a Windows-1252 value of 32 or more, and never DEL.
    return codepoint >= 32 && codepoint != 127 && Cp1252OfCodepoint(static_cast<uint32_t>(codepoint)) >= 32;
}

float Imgui::Pad() const
{
    // Label padding is one and a half widths of 'X', split between the two sides.
    return 1.5f * Advance('X');
}

bool Imgui::Fits(const char* label, int w) const
{
    return TextWidth(font, label) <= static_cast<float>(w) - Pad();
}

const char* Imgui::CutLabel(const char* label, int w)
{
    // The cut label may use 0.8 of the padding, and room for three dots is kept at its end.
    const float limit = static_cast<float>(w) - 0.8f * Pad(), dots = 3 * Advance('.');
    // At most the buffer size minus 4 bytes of the label are scanned, leaving room for "..." and
    // its terminator.
    const size_t n = FitUtf8(label, sizeof buffer_ - 4);
    size_t keep = 0;
    float width = 0;
    for (size_t i = 0; i < n;) {
        int bytes;
        width += CharacterAdvance(label + i, &bytes);
        i += static_cast<size_t>(bytes);
        // keep is the last character boundary at which the text plus the dots still fits; with
        // limit 50, dots 9 and characters 10 wide, four characters (40 + 9) are kept.
        if (width + dots < limit && i <= n)
            keep = i;
        else
            break;
    }
    std::memcpy(buffer_, label, keep);
    // The 4 bytes copied include the terminator; the result lives in buffer_, which the next
    // CutLabel or formatted print overwrites.
    std::memcpy(buffer_ + keep, "...", 4);
    return buffer_;
}

bool Imgui::HandleTab(int id)
{
    if (focus_id != id || key != kTab) return false;
    // Tab forward clears focus so the next widget drawn claims it; Shift+Tab hands it to the
    // widget drawn before. Because last_id is not reset between frames, Shift+Tab on the first
    // widget reaches the last one.
    focus_id = (mods & kShift) ? last_id : 0;
    // The Tab is consumed so later widgets and End do not act on it again.
    key = 0;
    return true;
}

void Imgui::Rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a)
{
    if (painter.rect) painter.rect(x0, y0, x1, y1, r, g, b, a);
}

void Imgui::Line(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    if (painter.line) painter.line(x0, y0, x1, y1, r, g, b);
}

void Imgui::Print(const Font* f, float x, float y, const char* s, float r, float g, float b)
{
    if (painter.text && f) painter.text(f, x, y, s, r, g, b);
}

void Imgui::ShowFocus(int x, int y, int w, int h)
{
    // y is a widget's top edge in y-up pixels, so the outline runs 1.5 pixels outside the box from
    // y - h to y.
    if (painter.dotted_outline)
        painter.dotted_outline(static_cast<float>(x) - 1.5f, static_cast<float>(y - h) - 1.5f,
            static_cast<float>(x + w) + 1.5f, static_cast<float>(y) + 1.5f);
}

// One-pixel outer frame and inner line of a raised (or, pressed, sunken) button.
void Imgui::Bevel(int x, int y, int w, int h, bool pressed)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    const float hi = 230 / 255.f, lo = 64 / 255.f, mid = 150 / 255.f;
    const float top_left = pressed ? lo : hi, bottom_right = pressed ? hi : lo;
    Rect(fx, fy - 1, fx + fw, fy, top_left, top_left, top_left);
    Rect(fx, fy - fh, fx + 1, fy, top_left, top_left, top_left);
    Rect(fx, fy - fh, fx + fw, fy - fh + 1, bottom_right, bottom_right, bottom_right);
    Rect(fx + fw - 1, fy - fh, fx + fw, fy, bottom_right, bottom_right, bottom_right);
    if (pressed) {
        Rect(fx + 1, fy - 2, fx + fw - 1, fy - 1, mid, mid, mid);
        Rect(fx + 1, fy - fh + 1, fx + 2, fy - 1, mid, mid, mid);
    } else {
        Rect(fx + 1, fy - fh + 1, fx + fw - 1, fy - fh + 2, mid, mid, mid);
        Rect(fx + fw - 2, fy - fh + 1, fx + fw - 1, fy - 1, mid, mid, mid);
    }
}

void Imgui::PrintFormatted(bool bold, int x, int y, const char* format, va_list args)
{
    // The text is cut to the size of buffer_, which CutLabel also uses.
    std::vsnprintf(buffer_, sizeof buffer_, format, args);
    // y is the top of the text, so the glyph height is taken off to get the point where the text
    // is drawn.
    Print(bold ? bold_font : font, static_cast<float>(x),
        static_cast<float>(y) - (bold ? bold_font_height : font_height), buffer_);
}

void Imgui::DoText(int x, int y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFormatted(false, x, y, format, args);
    va_end(args);
}

void Imgui::DoBoldText(int x, int y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFormatted(true, x, y, format, args);
    va_end(args);
}

// [SECTION] Buttons and tabs

void Imgui::DoLabel(int x, int y, const char* text)
{
    // Subtracting the width right-aligns the label so it ends at x.
    const int w = font ? static_cast<int>(font->GetWidth(text)) : 0;
    DoText(x - w, y, "%s", text);
}

int Imgui::DoStepper(int id, int x, int y, const char* format, int value)
{
    int step = 0;
    // A stepper uses both id and id + 1, so the caller must leave id + 1 to it; it returns -1, 0
    // or +1 and leaves changing the value to the caller.
    if (DoButton(id, x, y, 25, 23, "-")) step = -1;
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    DoText(x + 32, y - 2, "%s", text);
    if (DoButton(id + 1, x + 92, y, 25, 23, "+")) step = 1;
    return step;
}

bool Imgui::DoToggle(int id, int x, int y, bool on, const char* label)
{
    // The box shows "X" when on; the caller flips the state when the click is reported.
    const bool clicked = DoButton(id, x, y, 23, 23, on ? "X" : "");
    DoText(x + 29, y - 2, "%s", label);
    return clicked;
}

bool Imgui::DoButton(int id, int x, int y, int w, int h, const char* label)
{
    const float tw = TextWidth(font, label), pad = Pad();
    // steady means the pointer has hovered long enough and this button was already hot in the last
    // frame.
    const bool steady = LongHover() && prev_hot_id == id;
    const bool fits = Fits(label, w);
    // While a too-long label is shown in full, the hit area widens to the full label so the
    // pointer stays over the widened button.
    const int hit_w = steady && !fits ? static_cast<int>(tw + pad) : w;
    if (mouse_x >= x && mouse_x < x + hit_w && mouse_y >= y - h && mouse_y < y) {
        if (TakeMouse(id, mouse_button, hot_id, active_id)) {
            // A new press restarts the hover timer unless the label is already shown in full;
            // merely entering starts it only if it is not running.
            if (!steady) hover_start = now_ms;
        } else if (hover_start == -1) {
            hover_start = now_ms;
        }
    }
    TakeFocusIfNone(id);
    const char* shown = label;
    float lx;
    // A label that does not fit is left-aligned and either widened to its full width (long hover,
    // or focused with Right held) or cut with dots.
    if (!fits) {
        lx = static_cast<float>(x) + pad / 2;
        if ((hot_id == id && steady) || (focus_id == id && Held(SpecialKey::Right)))
            w = static_cast<int>(tw + pad);
        else
            shown = CutLabel(label, w);
    } else {
        lx = static_cast<float>(x) + static_cast<float>(w) / 2 - tw / 2;
    }
    // The face lightens when hovered with no other widget active, or while this one is pressed.
    const float face = hot_id == id && (active_id == 0 || active_id == id) ? 0.796f : 0.75f;
    Rect(static_cast<float>(x + 1), static_cast<float>(y - h + 1), static_cast<float>(x + w - 1),
        static_cast<float>(y - 1), face, face, face);
    Print(font, lx, static_cast<float>(y) - (static_cast<float>(h) + font_height) / 2, shown);
    Bevel(x, y, w, h, active_id == id);
    if (focus_id == id) {
        ShowFocus(x, y, w, h);
        // Enter on the focused button counts as a click and returns at once.
        if (key == kEnter) return true;
        HandleTab(id);
    }
    // Recording the id lets Shift+Tab on the next widget come back here.
    last_id = id;
    if (Clicked(id, mouse_button, hot_id, active_id)) {
        // A click also moves focus to the button.
        focus_id = id;
        if (!steady) hover_start = now_ms;
        return true;
    }
    return false;
}

bool Imgui::DoPrefsTabButton(int id, int x, int y, int w, int h, const char* label, bool selected)
{
    const float tw = TextWidth(font, label), pad = Pad();
    const bool steady = LongHover() && prev_hot_id == id;
    const int hit_w = steady && !Fits(label, w) ? static_cast<int>(tw + pad) : w;
    if (mouse_x >= x && mouse_x < x + hit_w && mouse_y >= y - h && mouse_y < y) {
        if (TakeMouse(id, mouse_button, hot_id, active_id)) {
            if (!steady) hover_start = now_ms;
        } else if (hover_start == -1) {
            hover_start = now_ms;
        }
    }
    TakeFocusIfNone(id);
    // The hover band and its shaded right end are drawn only on a tab that is not already
    // selected.
    if (hot_id == id && !selected) {
        const float band[3] = { 222 / 255.f, 222 / 255.f, 215 / 255.f },
                    dark[3] = { 98 / 255.f, 98 / 255.f, 95 / 255.f };
        Rect(static_cast<float>(x - 11), static_cast<float>(y - h + 14), static_cast<float>(x + w + 13),
            static_cast<float>(y - 2), band[0], band[1], band[2]);
        if (painter.gradient)
            painter.gradient(static_cast<float>(x + w + 13), static_cast<float>(y - h + 14),
                static_cast<float>(x + w + 23), static_cast<float>(y - 2), band, dark);
    }
    // In y-up pixels the +7 raises the label 7 pixels above the centre of the row.
    const float baseline = static_cast<float>(y) - (static_cast<float>(h) + font_height) / 2 + 7;
    // Tab labels are right-aligned two pixels inside the right edge.
    Print(font, static_cast<float>(x + w - 2) - tw, baseline, label);
    if (focus_id == id) {
        // The focus outline surrounds only the label text, 5 pixels out on each side.
        ShowFocus(static_cast<int>(static_cast<float>(x + w - 2) - tw - 5),
            static_cast<int>(baseline + font_height + 5), static_cast<int>(tw + 10),
            static_cast<int>(font_height + 10));
        if (key == kEnter) return true;
        HandleTab(id);
    }
    last_id = id;
    // Unlike DoButton, a tab reports true on every frame it is held down, not on release.
    if (mouse_button && hot_id == id && active_id == id) {
        focus_id = id;
        return true;
    }
    return false;
}

// [SECTION] Slider

bool Imgui::DoSlider(int id, int x, int y, int w, int h, int& value, int max, int step)
{
    if (mouse_x >= x && mouse_x < x + w && mouse_y >= y - h && mouse_y < y) {
        TakeMouse(id, mouse_button, hot_id, active_id);
    }
    // The slider takes focus when no widget has it, or as soon as it is dragged.
    if (focus_id == 0 || active_id == id) focus_id = id;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    Rect(fx, fy - fh, fx + fw, fy, 0.4f, 0.4f, 0.4f);
    // The filled width scales value over max + 1 across the inner width; w 102, max 99 and value
    // 50 give 50 pixels.
    const int p = static_cast<int>(static_cast<float>(w - 2) * static_cast<float>(value) / static_cast<float>(max + 1));
    const bool bright = active_id == id || (active_id == 0 && hot_id == id);
    // The fill is a brighter blue while dragged or hovered with no other widget active.
    Rect(fx + 1, fy - fh + 1, fx + 1 + static_cast<float>(p), fy - 1, (bright ? 87 : 49) / 255.f,
        (bright ? 137 : 106) / 255.f, (bright ? 213 : 197) / 255.f);
    Rect(fx + 1 + static_cast<float>(p), fy - fh + 1, fx + fw - 1, fy - 1, 0.75f, 0.75f, 0.75f);
    // A one-pixel white tick marks the end of the fill.
    Rect(fx + 1 + static_cast<float>(p), fy - fh + 1, fx + 2 + static_cast<float>(p), fy - 1, 1, 1, 1);
    if (focus_id == id) {
        ShowFocus(x, y, w, h);
        HandleTab(id);
        // Held keys change the value on every frame, with no repeat delay, and only one key acts
        // per frame.
        if (Held(SpecialKey::Left) && value > 0) {
            value = std::max(0, value - step);
            return true;
        }
        if (Held(SpecialKey::Right) && value < max) {
            value = std::min(max, value + step);
            return true;
        }
        if (Held(SpecialKey::Home) && value > 0) {
            value = 0;
            return true;
        }
        if (Held(SpecialKey::End) && value < max) {
            value = max;
            return true;
        }
    }
    last_id = id;
    if (active_id == id) {
        // The pointer's offset is clamped to 0..w-1 and scaled to 0..max with integer division, so
        // w must exceed 1; w 101, max 10 and offset 55 give 5.
        const int d = std::clamp(mouse_x - x, 0, w - 1);
        const int v = max * d / (w - 1);
        if (v != value) {
            value = v;
            return true;
        }
    }
    return false;
}

// [SECTION] Edit box

float Imgui::CharX(const char* text, float text_x, int k) const
{
    float x = text_x;
    // Sums advances character by character up to byte offset k, stopping early at the terminator.
    for (int i = 0; i < k && text[i];) {
        int bytes;
        x += CharacterAdvance(text + i, &bytes);
        i += bytes;
    }
    return x;
}

int Imgui::IndexUnderMouse(const char* text, float text_x) const
{
    // A byte offset at the start of a character.
    int at = 0;
    float x = text_x;
    while (text[at]) {
        int bytes;
        const float a = CharacterAdvance(text + at, &bytes);
        // The caret goes before a character when the pointer is left of that character's middle;
        // for an 8-pixel character at x 100, pointer x 104 gives the offset before it and 105 the
        // offset after.
        if (x + a / 2 >= static_cast<float>(mouse_x)) break;
        at += bytes;
        x += a;
    }
    return at;
}

// The sunken box, the text with the selection, and the blinking caret.
void Imgui::DrawEditBox(
    int id, int x, int y, int w, int h, const char* text, int n, const char* shown, float text_x, bool editing)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    // The face lightens while editing, or when hovered with no other widget active.
    const float face = editing || (active_id == 0 && hot_id == id) ? 0.796f : 0.75f;
    Rect(fx + 2, fy - fh + 2, fx + fw - 2, fy - 2, face, face, face);
    const float c128 = 128 / 255.f, c230 = 230 / 255.f, c64 = 64 / 255.f, c176 = 176 / 255.f;
    // Sunken frame: dark top and left edges, light bottom and right, with darker and lighter inner
    // lines.
    Rect(fx, fy - 1, fx + fw, fy, c128, c128, c128);
    Rect(fx, fy - fh, fx + 1, fy, c128, c128, c128);
    Rect(fx, fy - fh, fx + fw, fy - fh + 1, c230, c230, c230);
    Rect(fx + fw - 1, fy - fh, fx + fw, fy, c230, c230, c230);
    Rect(fx + 1, fy - 2, fx + fw - 1, fy - 1, c64, c64, c64);
    Rect(fx + 1, fy - fh + 1, fx + 2, fy - 1, c64, c64, c64);
    Rect(fx + 1, fy - fh + 1, fx + fw - 1, fy - fh + 2, c176, c176, c176);
    Rect(fx + fw - 2, fy - fh + 1, fx + fw - 1, fy - 1, c176, c176, c176);
    const float baseline = fy - (fh + font_height) / 2;
    const bool has_selection = editing && sel_start != sel_end;
    // A selection is drawn only while editing; the text is then printed in three pieces so the
    // selected part can be a lighter grey.
    if (has_selection) {
        Rect(CharX(text, text_x, sel_start), fy - fh + 5, CharX(text, text_x, sel_end), fy - 5, 87 / 255.f, 137 / 255.f,
            213 / 255.f);
        char piece[1024];
        const auto print_piece = [&](int from, int to, float grey) {
            // Each piece is clamped to the local 1023-byte buffer plus terminator.
            const int len = std::clamp(to - from, 0, static_cast<int>(sizeof piece) - 1);
            std::memcpy(piece, text + from, static_cast<size_t>(len));
            piece[len] = 0;
            Print(font, CharX(text, text_x, from), baseline, piece, grey, grey, grey);
        };
        print_piece(0, sel_start, 0);
        print_piece(sel_start, sel_end, 203 / 255.f);
        print_piece(sel_end, n, 0);
    } else {
        Print(font, text_x, baseline, shown);
    }
    if (editing && focus_id == id) {
        // The caret toggles every 400 ms.
        if (now_ms >= blink_time) {
            caret_visible = !caret_visible;
            blink_time = now_ms + 400;
        }
        // The caret is forced visible while a held arrow can still move it, so it does not vanish
        // during key repeat.
        if (caret_visible || (Held(SpecialKey::Left) && caret > 0) || (Held(SpecialKey::Right) && caret < n)) {
            // The caret's x is rounded to a whole pixel so the one-pixel line stays sharp.
            const float cx = static_cast<float>(static_cast<int>(CharX(text, text_x, caret) + 0.5f));
            if (has_selection)
                Line(cx, fy - 5, cx, fy - fh + 5, 204 / 255.f, 102 / 255.f, 0);
            else
                Line(cx, fy - 5, cx, fy - fh + 5, 0, 0, 0);
        }
    }
}

// Control+A: the whole text selected, editing.
void Imgui::SelectAll(int id, int n)
{
    edit_id = id;
    sel_start = 0, sel_end = n, caret = n;
    caret_visible = true;
    // The caret restarts its blink cycle in the visible state.
    blink_time = now_ms + 400;
}

// Backspace and Delete without a selection; returns whether the text changed.
bool Imgui::DeleteAtCaret(char* text, int& n)
{
    bool changed = false;
    // Whole characters: a caret is always at the start of one.
    if (key == kBackspace && sel_start == sel_end && caret > 0) {
        const int from = PreviousCharacterStart(text, caret);
        // The move includes the terminator (+1); from is the start of the character just before
        // the caret, so a multi-byte character is removed whole.
        std::memmove(text + from, text + caret, static_cast<size_t>(n - caret + 1));
        n -= caret - from;
        caret = from;
        changed = true;
    }
    if (key == kDelete && sel_start == sel_end && caret < n) {
        const int bytes = CharacterLength(text + caret);
        // Removes every byte of the character after the caret and moves the tail, with its
        // terminator, left over them.
        std::memmove(text + caret, text + caret + bytes, static_cast<size_t>(n - caret - bytes + 1));
        n -= bytes;
        changed = true;
    }
    return changed;
}

// A selection replaced by Backspace, Delete or a typed character, and typing; returns whether the text
// changed.
bool Imgui::TypeAtCaret(char* text, int& n, int max_len)
{
    bool changed = false;
    // A Control or Command combination never types a character.
    const bool command = (mods & (kControl | kCommand)) != 0;
    // A selection is replaced by Backspace, Delete or a typed character.
    const bool typed = !command && Typable(character);
    if (sel_start != sel_end && (key == kBackspace || key == kDelete || typed)) {
        caret = sel_start;
        // The selected bytes are removed, the caret lands at their start, and any typed character
        // is inserted there next.
        std::memmove(text + sel_start, text + sel_end, static_cast<size_t>(n - sel_end + 1));
        n -= sel_end - sel_start;
        sel_start = sel_end = 0;
        changed = true;
    }
    // Typing: the character's UTF-8 bytes, when all of them fit.
    if (typed) {
        std::string bytes;
        AppendUtf8(bytes, static_cast<uint32_t>(character));
        const int len = static_cast<int>(bytes.size());
        // max_len counts bytes without the terminator, so the buffer needs max_len + 1 bytes; a
        // character whose bytes do not all fit is dropped.
        if (n + len <= max_len) {
            // Opens a gap of len bytes at the caret, moving the tail and its terminator right.
            std::memmove(text + caret + len, text + caret, static_cast<size_t>(n - caret + 1));
            std::memcpy(text + caret, bytes.data(), bytes.size());
            caret += len;
            n += len;
            changed = true;
        }
    }
    return changed;
}

// The caret keys with their repeat, Shift extending the selection.
void Imgui::MoveCaret(const char* text, int n)
{
    // Key repeat: at once, after 400 ms, then every 50 ms.
    const bool shift = (mods & kShift) != 0;
    // The selection state is read once, so every key handled in this frame sees the state from
    // before the frame.
    const bool selection = sel_start != sel_end;
    for (const SpecialKey k : { SpecialKey::Left, SpecialKey::Right, SpecialKey::Home, SpecialKey::End }) {
        if (!Held(k) || (RepeatTime(k) != -1 && now_ms < RepeatTime(k))) continue;
        const int c = caret;
        const bool can = (k == SpecialKey::Left || k == SpecialKey::Home) ? c > 0 : c < n;
        // At the text's edge a plain key only clears the selection; with Shift it does nothing.
        if (!can) {
            if (!shift) sel_start = sel_end = 0;
            continue;
        }
        if (k == SpecialKey::Left || k == SpecialKey::Right) {
            const int to = k == SpecialKey::Left ? PreviousCharacterStart(text, c) : c + CharacterLength(text + c);
            caret = to;
            if (shift) {
                // Shift with no selection selects the one character moved over; otherwise the end
                // of the selection at the caret moves while the other end stays.
                if (!selection) {
                    sel_start = std::min(c, to), sel_end = std::max(c, to);
                } else if (k == SpecialKey::Left) {
                    if (sel_start < c)
                        sel_end = to;
                    else
                        sel_start = to;
                } else {
                    if (c < sel_end)
                        sel_start = to;
                    else
                        sel_end = to;
                }
            } else if (selection) {
                // A plain arrow with a selection only drops the selection and leaves the caret in
                // place.
                caret = c;
                sel_start = sel_end = 0;
            }
        } else if (k == SpecialKey::Home) {
            if (shift) {
                // Shift+Home keeps the far end as the anchor: with the caret at sel_end, the new
                // selection runs from 0 to the old sel_start.
                const int end = c == sel_end ? sel_start : c;
                sel_start = 0, sel_end = end;
            } else {
                sel_start = sel_end = 0;
            }
            caret = 0;
        } else {
            if (shift) {
                const int start = c == sel_start ? sel_end : c;
                sel_start = start, sel_end = n;
            } else {
                sel_start = sel_end = 0;
            }
            caret = n;
        }
        // The first repeat comes 400 ms after the press, the following ones every 50 ms.
        RepeatTime(k) = RepeatTime(k) == -1 ? now_ms + 400 : now_ms + 50;
        caret_visible = true;
        blink_time = now_ms + 400;
    }
}

bool Imgui::DoEditBox(int id, int x, int y, int w, int h, char* text, int max_len)
{
    int n = static_cast<int>(std::strlen(text));
    if (edit_id == id) {
        // The text may have been shortened by the caller since the last frame, so the stored caret
        // and selection are clamped to it.
        caret = std::min(caret, n);
        sel_start = std::min(sel_start, n);
        sel_end = std::min(sel_end, n);
    }
    const float pad = Pad(), tw = TextWidth(font, text), full = tw + pad;
    const bool fits = Fits(text, w);
    const bool long_hot = LongHover() && prev_hot_id == id;
    int hit_w = w;
    // The hit area widens to the full text while a long hover shows it in full, or while the box
    // is being edited.
    if (long_hot)
        hit_w = fits ? w : static_cast<int>(full);
    else if (focus_id == id && edit_id == id && !fits)
        hit_w = static_cast<int>(full);
    // The text starts half the padding in from the left edge, on a whole pixel.
    const float text_x = static_cast<float>(x) + static_cast<float>(static_cast<int>(pad / 2));
    const bool inside = mouse_x >= x && mouse_x < x + hit_w && mouse_y >= y - h && mouse_y < y;
    bool pressed_now = false;
    if (inside) {
        if (TakeMouse(id, mouse_button, hot_id, active_id)) {
            // A press starts editing and focuses the box, and sets the anchor that a drag
            // selection grows from.
            sel_anchor = IndexUnderMouse(text, text_x);
            hover_start = 500;
            edit_id = id;
            focus_id = id;
            caret_visible = true;
            blink_time = now_ms + 400;
            pressed_now = true;
        } else if (hover_start == -1) {
            hover_start = now_ms;
        }
    }
    const bool shown_full = (inside && pressed_now) || long_hot;
    TakeFocusIfNone(id);
    if (active_id == id) {
        // While the press is held, the caret follows the pointer and the selection spans the
        // anchor and the caret.
        caret = IndexUnderMouse(text, text_x);
        sel_start = std::min(caret, sel_anchor);
        sel_end = std::max(caret, sel_anchor);
    }
    bool began_by_key = false;
    // A key on a focused box that is not being edited only starts editing; began_by_key keeps that
    // same key from also editing the text.
    if (edit_id == -1 && focus_id == id
        && (key == kEnter || key == kBackspace || key == kDelete || (key >= 32 && key <= 126) || Typable(character)
            || Held(SpecialKey::Left) || Held(SpecialKey::Right) || Held(SpecialKey::Home) || Held(SpecialKey::End))) {
        edit_id = id;
        caret_visible = true;
        blink_time = now_ms + 400;
        began_by_key = true;
    }
    const bool editing = edit_id == id;
    const char* shown = text;
    if (!fits) {
        // While editing, or while long-hovered and pressed, a too-long text is shown in full in a
        // widened box; otherwise it is cut with dots.
        if ((shown_full && hot_id == id) || (focus_id == id && editing))
            w = static_cast<int>(full);
        else
            shown = CutLabel(text, w);
    }

    DrawEditBox(id, x, y, w, h, text, n, shown, text_x, editing);
    if (focus_id == id) ShowFocus(x, y, w, h);

    bool changed = false;
    // Control or Command with A selects the whole text.
    if (focus_id == id && key == 'A' && (mods & (kControl | kCommand))) {
        SelectAll(id, n);
    } else if (focus_id == id) {
        if (!began_by_key) {
            // Enter ends editing and sets committed_id for this frame only, since Begin clears it;
            // on a box not yet editing, Enter first starts editing.
            if (key == kEnter) edit_id = -1, committed_id = id;
            changed = DeleteAtCaret(text, n);
        }
        HandleTab(id);
        if (began_by_key) {
            // Arrows held when editing starts get a 400 ms delay, so the press that began editing
            // does not also move the caret.
            for (const SpecialKey k : { SpecialKey::Left, SpecialKey::Right, SpecialKey::Home, SpecialKey::End })
                if (Held(k)) RepeatTime(k) = now_ms + 400;
        } else {
            // Typing happens before caret movement, so a typed character moves the caret before
            // any arrow in the same frame.
            changed |= TypeAtCaret(text, n, max_len);
            MoveCaret(text, n);
        }
    }
    last_id = id;
    if (Clicked(id, mouse_button, hot_id, active_id)) {
        // A click keeps focus on the box; returns whether its text changed this frame.
        focus_id = id;
        if (!shown_full) hover_start = now_ms;
    }
    return changed;
}

// [SECTION] Auto-layout

void Imgui::Advance(GapSize gap_size, float height)
{
    // The row's height is truncated to whole pixels and the chosen gap is added; height 23.6 with
    // gap 8 moves the cursor down 31.
    const int advance = static_cast<int>(height) + GetGap(gap_size);
    cursor_y -= advance;
    content_height += advance;
    // The last gap is kept so End can exchange it for the bottom margin.
    last_gap = gap_size;
}

void Imgui::DoSeperator(GapSize gap_size, const char* caption)
{
    // A captioned separator takes half a gap plus the bold text height; a plain one takes a full
    // gap.
    const float s = caption ? static_cast<float>(gap / 2) + bold_font_height : static_cast<float>(gap);
    // The ridge sits in the middle of the separator's space, one pixel lower.
    const float ly = static_cast<float>(cursor_y - static_cast<int>(s) / 2 - 1);
    const float x0 = static_cast<float>(cursor_x - 1), x1 = static_cast<float>(cursor_x + content_width + 1);
    const float c128 = 128 / 255.f, c230 = 230 / 255.f;
    if (caption) {
        const float c = static_cast<float>(cursor_x) + static_cast<float>(content_width) / 2;
        const float cw = TextWidth(bold_font, caption);
        // The ridge is split into two parts that stop 2 pixels short of the centred caption.
        for (const auto& [a, b] :
            { std::pair<float, float> { x0, c - cw / 2 - 2 }, std::pair<float, float> { c + cw / 2 + 2, x1 } }) {
            Rect(a, ly, b, ly + 1, c128, c128, c128);
            Rect(a, ly - 1, b, ly, c230, c230, c230);
        }
        Print(bold_font, c - cw / 2, ly - bold_font_height / 2 + 2, caption);
    } else {
        Rect(x0, ly, x1, ly + 1, c128, c128, c128);
        Rect(x0, ly - 1, x1, ly, c230, c230, c230);
    }
    Advance(gap_size, s);
}

void Imgui::DoText(GapSize gap_size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFormatted(false, cursor_x, cursor_y, format, args);
    va_end(args);
    Advance(gap_size, font_height);
}

void Imgui::DoBoldText(GapSize gap_size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFormatted(true, cursor_x, cursor_y, format, args);
    va_end(args);
    Advance(gap_size, bold_font_height);
}

bool Imgui::DoButton(int id, GapSize gap_size, const char* label)
{
    const bool result = DoButton(id, cursor_x, cursor_y, content_width, row_height, label);
    Advance(gap_size, static_cast<float>(row_height));
    return result;
}

bool Imgui::DoSlider(int id, GapSize gap_size, int& value, int max, int step)
{
    // Sliders take half a row's height in the column.
    const bool result = DoSlider(id, cursor_x, cursor_y, content_width, row_height / 2, value, max, step);
    Advance(gap_size, static_cast<float>(row_height / 2));
    return result;
}

bool Imgui::DoEditBox(int id, GapSize gap_size, char* text, int max_len)
{
    const bool result = DoEditBox(id, cursor_x, cursor_y, content_width, row_height, text, max_len);
    Advance(gap_size, static_cast<float>(row_height));
    return result;
}

void Imgui::DoCustom(GapSize gap_size, int height)
{
    // Only reserves space in the column; the caller draws its content at cursor_y before calling.
    Advance(gap_size, static_cast<float>(height));
}
