// The dialog widget set: text buttons, preference tabs, sliders and edit boxes with a keyboard focus that
// Tab moves, drawn over a modal panel (the preferences dialog). Separate from the toolbar widgets of
// ui/widgets.h. Coordinates are framebuffer pixels with y growing upward; a widget at (x, y) with size
// w x h covers x <= px < x + w and y - h <= py < y.
//
// Focus, press and edit states, as one table:
//   no focus                 -> the first widget drawn takes it; Tab clears it (the next one takes it)
//   press on a widget         -> active until release; release over it = click (tabs fire while held)
//   press outside every widget -> active -1: nothing reacts until release
//   edit box: press or a key while focused -> editing (caret, selection); Enter or losing focus ends it
//
// Drawing goes through a DialogPainter so that the logic runs in tests without a GL context.
#pragma once

#include "ui/widget_mouse.h"

#include <cstdarg>
#include <cstdint>

class Font;

struct DialogPainter {
    void (*rect)(float x0, float y0, float x1, float y1, float r, float g, float b, float a);
    void (*line)(float x0, float y0, float x1, float y1, float r, float g, float b);
    void (*dotted_outline)(float x0, float y0, float x1, float y1); // grey 0.5, stipple 0xCCCC
    // A horizontal gradient quad from colour a at x0 to colour b at x1.
    void (*gradient)(float x0, float y0, float x1, float y1, const float a[3], const float b[3]);
    void (*text)(const Font* font, float x, float y, const char* s, float r, float g, float b);
    void (*begin)(int w, int h); // projection and blending for a frame
    void (*end)();
};

class Imgui {
public:
    // Scoped: End is also the frame's closing call.
    enum class SpecialKey { Left = 0, Right, Up, Down, Home, End, PageUp, PageDown, Insert };
    static constexpr int kNumSpecialKeys = 9;
    enum GapSize { HalfGap = 0, FullGap = 1 };
    enum Keys { kEnter = 257, kTab = 258, kBackspace = 259, kDelete = 261 };
    enum Mods { kShift = 1, kControl = 2, kCommand = 8 };

    struct InitParams {
        const Font* font = nullptr;
        const Font* bold_font = nullptr;
        bool owns_fonts = false;
        float font_size = 15;
        int scrollbar_width = 10, margin = 10, content_width = 140, row_height = 32, gap = 9;
    };

    // Set-up and frame.
    void Init(const InitParams& params, int framebuffer_width, int framebuffer_height);
    void CleanUp();
    ~Imgui() { CleanUp(); }
    void SetFramebufferSize(int w, int h) { fb_width_ = w, fb_height_ = h; }
    int FramebufferWidth() const { return fb_width_; }
    int FramebufferHeight() const { return fb_height_; }
    void Begin(bool draw_background);
    void End();
    int GetGap(GapSize gap_size) const { return gap_size == FullGap ? gap : gap / 2; }
    void SetSpecialKey(SpecialKey key, bool down);
    // Opening a dialog: mouse away, button up, no key, no modifiers, the special keys up.
    void ResetInput();
    // The left button from the host. A press and release between two frames still make a click: the
    // release waits until a frame has seen the press.
    void MouseButtonEvent(bool down);
    // Keys from the host. A frame handles one key with its character; keys typed faster than frames run
    // wait in order instead of replacing each other, so that no typed character is lost.
    void QueueKey(int key_code, int modifiers);
    void QueueCharacter(int codepoint);

    // Widgets at explicit positions.
    void DoText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void DoBoldText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    bool DoButton(int id, int x, int y, int w, int h, const char* label);
    // A row's label ending at x (right-aligned).
    void DoLabel(int x, int y, const char* text);
    // A toggle: a small button showing "X" when on, its label to the right; true when clicked.
    bool DoToggle(int id, int x, int y, bool on, const char* label);
    // A value between a "-" and a "+" button (ids id and id + 1): -1 or 1 when one was clicked, else 0.
    int DoStepper(int id, int x, int y, const char* format, int value);
    bool DoPrefsTabButton(int id, int x, int y, int w, int h, const char* label, bool selected);
    bool DoSlider(int id, int x, int y, int w, int h, int& value, int max, int step);
    bool DoEditBox(int id, int x, int y, int w, int h, char* text, int max_len);
    void ShowFocus(int x, int y, int w, int h);

    // Auto-layout widgets at (cursor_x, cursor_y), content_width wide.
    void DoSeperator(GapSize gap_size, const char* caption);
    void DoText(GapSize gap_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DoBoldText(GapSize gap_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool DoButton(int id, GapSize gap_size, const char* label);
    bool DoSlider(int id, GapSize gap_size, int& value, int max, int step);
    bool DoEditBox(int id, GapSize gap_size, char* text, int max_len);
    void DoCustom(GapSize gap_size, int height);

    // Host-written input (framebuffer pixels, y up).
    int mouse_x = -1, mouse_y = -1;
    bool mouse_button = false;
    int key = 0; // last key press or repeat of this frame, 0 none
    static constexpr int kNoCharacter = -1;
    int character = kNoCharacter; // last character (Unicode) of this frame
    bool special_keys[kNumSpecialKeys] = {};
    int mods = 0;

    // Widget state. The auto-layout column's scroll bar parts have ids above every dialog widget's.
    static constexpr int kScrollThumbId = 1000000, kScrollPageUpId = 1000001, kScrollPageDownId = 1000002;
    int hot_id = 0, active_id = 0, focus_id = 0, last_id = 0, prev_hot_id = -1, edit_id = -1;
    int committed_id = 0; // the edit box whose value Enter committed this frame, 0 none
    int last_height = 0;
    float scroll_pos = 0;
    int scroll_drag_y = 0;
    int sel_start = 0, sel_end = 0, sel_anchor = 0, caret = 0;
    bool caret_visible = true;
    int now_ms = 0;
    int hover_start = -1;
    int key_repeat_time[kNumSpecialKeys] = { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    int blink_time = -1;
    const Font* font = nullptr;
    const Font* bold_font = nullptr;
    bool owns_fonts = false;
    float font_height = 0, bold_font_height = 0;
    int cursor_x = 0, cursor_y = 0, content_height = 0;
    GapSize last_gap = HalfGap;
    int scrollbar_width = 0, margin = 0, content_width = 0, row_height = 0, gap = 0;

    DialogPainter painter {}; // null members draw nothing
    int (*clock_ms)() = nullptr; // the host clock; null: the monotonic clock

private:
    float TextWidth(const Font* f, const char* s) const;
    float Advance(int code) const; // of a Windows-1252 code
    float CharacterAdvance(const char* text, int* bytes) const;
    static bool Typable(int codepoint);
    float Pad() const;
    bool Fits(const char* label, int w) const;
    const char* CutLabel(const char* label, int w);
    bool Held(SpecialKey k) const { return special_keys[static_cast<int>(k)]; }
    int& RepeatTime(SpecialKey k) { return key_repeat_time[static_cast<int>(k)]; }
    bool LongHover() const { return hover_start != -1 && now_ms - hover_start >= 500; }
    bool HandleTab(int id);
    void TakeFocusIfNone(int id)
    {
        if (focus_id == 0) focus_id = id;
    }
    void Rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a = 1);
    void Line(float x0, float y0, float x1, float y1, float r, float g, float b);
    void Print(const Font* f, float x, float y, const char* s, float r = 0, float g = 0, float b = 0);
    // Formats into the scratch buffer and prints it with its top at y.
    void PrintFormatted(bool bold, int x, int y, const char* format, va_list args);
    void Bevel(int x, int y, int w, int h, bool pressed);
    int IndexUnderMouse(const char* text, float text_x) const;
    float CharX(const char* text, float text_x, int k) const;
    void Advance(GapSize gap_size, float height);
    void DrawEditBox(
        int id, int x, int y, int w, int h, const char* text, int n, const char* shown, float text_x, bool editing);
    bool DeleteAtCaret(char* text, int& n);
    bool TypeAtCaret(char* text, int& n, int max_len);
    void SelectAll(int id, int n);
    void MoveCaret(const char* text, int n);

    int fb_width_ = 0, fb_height_ = 0;
    char buffer_[1024] = {};
    ButtonLatch latch_;
    struct Typed {
        int key, character, mods;
    };
    Typed typed_[64] = {};
    int typed_count_ = 0;
    uint32_t page_key_time_ = 0;
};

// Globals — main thread. The preferences dialog's widget set, fed by the input callbacks while a dialog
// is shown.
extern Imgui prefs_imgui;
// Installs the GL drawing of the dialog widgets (needs the context).
void InstallDialogPainter(Imgui& imgui);
