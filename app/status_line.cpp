// The status line: its background and rules, the message (or "Ready") with its key-cap hint, the
// first-writer-wins rule, and the bar/note indicator at the right.
#include "app/status_line.h"
#include "app/shell.h"
#include "engrave/pane_geometry.h"

#include "ui/draw.h"
#include "platform/messages.h"
#include "score/score.h"
#include "ui/font.h"
#include "ui/icons.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// The one instance shared by every writer in a frame; DrawStatusLine reads it and then resets it.
StatusLine status_line;

// Both refusals skip the formatting, so a refused writer's arguments are never touched; vsnprintf
// cuts the text at 255 characters plus the terminator.
bool SetStatusText(const char* format, ...)
{
    if (status_line.text[0] || status_line.preserve) return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(status_line.text, sizeof status_line.text, format, args);
    va_end(args);
    return true;
}

namespace {

// Kept apart from status_line.text so that it survives the per-frame clear in DrawStatusLine; only
// its deadline ends it, and the buffer itself is never emptied.
char status_message[256];
uint64_t status_message_until;
bool status_text_overwritten; // this frame's text is a drag's, which even a message does not cover
// Three seconds in the units Now() returns.
constexpr uint64_t kStatusMessageNs = 3000000000u;

} // namespace

void ShowStatusMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(status_message, sizeof status_message, format, args);
    va_end(args);
    // The deadline is set at each call, so a second message replaces the first and restarts the
    // full three seconds.
    status_message_until = Now() + kStatusMessageNs;
}

const char* CurrentStatusMessage(uint64_t now)
{
    // An empty message shows nothing even before its deadline; from the deadline onward the stale
    // buffer is ignored.
    return status_message[0] && now < status_message_until ? status_message : nullptr;
}

uint64_t StatusMessageEnd(uint64_t now)
{
    // The deadline is returned only while the message is visible, so 0 covers both the never-set
    // and the expired case.
    return CurrentStatusMessage(now) ? status_message_until : 0;
}

void OverwriteStatusText(const char* text)
{
    // Unlike SetStatusText, this ignores the first-writer and preserve rules, and the "%s" keeps
    // any '%' in the drag text literal.
    std::snprintf(status_line.text, sizeof status_line.text, "%s", text);
    // Cleared again at the end of DrawStatusLine, so a drag must overwrite every frame to keep
    // covering a message.
    status_text_overwritten = true;
}

const char* StatusLineText(uint64_t now)
{
    const char* message = CurrentStatusMessage(now);
    // The message wins over the frame's own text unless a drag overwrote it this frame: with a
    // message showing and a drag text set, the drag text is shown.
    if (message && !status_text_overwritten) return message;
    return status_line.text[0] ? status_line.text : msg::kReady;
}

// An icon with its top-left corner at (x, top), bottom-left projection.
static void DrawCap(Icon icon, float x, float top, float w, float h, float alpha)
{
    // DrawIcon gets the top as its first y and top - h as its second, which in a y-up projection
    // is the lower edge: top 19 and height 18 span y 1 to 19.
    DrawIcon(icon, x, top, x + w, top - h, alpha);
    glDisable(GL_TEXTURE_2D);
}

static void DrawKeyCapHint(float text_width)
{
    // Nothing is drawn unless both fonts are loaded and there is at least an icon or a character
    // to show.
    if (!keys_font || !font || (!status_line.shortcut_icon && !status_line.shortcut_key)) return;
    // A disabled control dims its caps through alpha and its captions through the ink value (128
    // of 255).
    const float alpha = status_line.disabled ? 0.5f : 1;
    const GLubyte ink = status_line.disabled ? 128 : 255;
    // The hint starts 13 px past the text, truncated to a whole pixel: a text 100.6 px wide puts
    // the first cap at x 113.
    float x = static_cast<float>(static_cast<int>(text_width + 13));
    if (status_line.shortcut_icon) {
        struct Cap {
            int icon, drawn;
            float w, h, top;
            const char* caption;
            float caption_x;
        };
        // The Control key is named as Linux keyboards name it.
        static const Cap kCaps[] = {
            { icon_blank_key_f1, icon_blank_key_f1, 20, 18, 19, "F1", 4 },
            { kKeyCapF3, icon_blank_key_f1, 20, 18, 19, "F3", 4 },
            { kKeyCapF4, icon_blank_key_f1, 20, 18, 19, "F4", 4 },
            { kKeyCapF5, icon_blank_key_f1, 20, 18, 19, "F5", 4 },
            { kKeyCapF6, icon_blank_key_f1, 20, 18, 19, "F6", 4 },
            { icon_blank_key_esc, icon_blank_key_esc, 26, 18, 19, "Esc", 4 },
            { icon_blank_key_ctrl, icon_blank_key_shift, 35, 18, 19, "Ctrl", 5 },
            { icon_blank_key_shift, icon_blank_key_shift, 35, 18, 19, "Shift", 5 },
            { icon_blank_key_delete, icon_blank_key_delete, 27, 18, 19, "Del", 5 },
            { icon_mouse_lmb, icon_mouse_lmb, 16, 16, 18, nullptr, 0 },
            { icon_mouse_mmb, icon_mouse_mmb, 16, 16, 18, nullptr, 0 },
            { icon_mouse_rmb, icon_mouse_rmb, 16, 16, 18, nullptr, 0 },
            { icon_key_left, icon_key_left, 18, 18, 19, nullptr, 0 },
            { icon_key_right, icon_key_right, 18, 18, 19, nullptr, 0 },
            { icon_key_up, icon_key_up, 18, 18, 19, nullptr, 0 },
            { icon_key_down, icon_key_down, 18, 18, 19, nullptr, 0 },
        };
        // The icon's cap, then "+ Shift" when the key takes Shift too ("Ctrl + Shift + S").
        const auto draw = [&](int icon) {
            // Linear search: an icon with no entry draws nothing and leaves x where it is. The F3
            // to F6 entries reuse F1's blank cap with their own caption, and Ctrl borrows the 35
            // px Shift cap.
            for (const Cap& cap : kCaps) {
                if (cap.icon != icon) continue;
                DrawCap(static_cast<Icon>(cap.drawn), x, cap.top, cap.w, cap.h, alpha);
                if (cap.caption) {
                    glColor4ub(0, 0, 0, ink);
                    keys_font->Print(x + cap.caption_x, 7, Font::Left, cap.caption);
                }
                // Caps sit edge to edge, each one advancing x by its own width.
                x += cap.w;
                return;
            }
        };
        // The icon's cap comes first, then a 9 px "+" slot before any Shift cap.
        draw(status_line.shortcut_icon);
        if (status_line.shortcut_shift) {
            glColor4ub(0, 0, 0, ink);
            font->Print(x + 1, 6, Font::Left, "+");
            x += 9;
            draw(icon_blank_key_shift);
        }
        // A "+" also separates the icon part from the character cap that follows.
        if (status_line.shortcut_key) {
            glColor4ub(0, 0, 0, ink);
            font->Print(x + 1, 6, Font::Left, "+");
            x += 9;
        }
    }
    // The character cap is drawn even when there is no icon, in which case it starts right at the
    // text's gap.
    if (status_line.shortcut_key) {
        DrawCap(icon_blank_key, x, 19, 18, 18, alpha);
        const char key[2] = { status_line.shortcut_key, 0 };
        glColor4ub(0, 0, 0, ink);
        // Centres the character in the 18 px cap, rounded to a pixel: a glyph 7 px wide gives (18
        // - 7) * 0.5 + 0.5 = 6, an offset of 6.
        keys_font->Print(x + static_cast<float>(static_cast<int>((18 - keys_font->GetWidth(key)) * 0.5f + 0.5f)), 7,
            Font::Left, key);
    }
}

void DrawStatusLine(int w, int h)
{
    (void)h;
    const float fw = static_cast<float>(w);
    glDisable(GL_TEXTURE_2D);
    // The bar fills y 0 to 20, with two rules just above it at 20 and 21; the rule at
    // kStatusLineHeight only spans the part right of the side panel.
    FillRect(0, 0, fw, 20, 220, 220, 220);
    HorizontalRule(0, fw, 20, 184, 185, 191);
    HorizontalRule(0, fw, 21, 88, 88, 81);
    HorizontalRule(kSidePanelWidth, fw, kStatusLineHeight, 246, 246, 238);
    if (font) {
        const char* text = StatusLineText(Now());
        const bool hint = text == status_line.text; // a message or "Ready" has no key cap
        glColor4ub(0, 0, 0, hint && status_line.disabled ? 128 : 255);
        font->Print(6, 6, Font::Left, text);
        if (hint) DrawKeyCapHint(font->GetWidth(text));
    }
    status_text_overwritten = false;
    // Emptying the text is what lets the next frame's first SetStatusText caller claim the line.
    if (!status_line.preserve) {
        status_line.text[0] = '\0';
        status_line.shortcut_icon = 0;
        status_line.shortcut_key = 0;
        status_line.shortcut_shift = false;
        status_line.disabled = false;
    }
    status_line.preserve = false; // a widget under the mouse sets it again next frame
}

int DisplayedBarNumber(int bar)
{
    // Each bar before this one whose simile is 2 adds one: for bar index 3 with only bar 1 a
    // two-bar repeat, this gives 3 + 1 + 1 = 5. The bars.size() bound keeps an index past the end
    // from reading outside the bars.
    int n = bar + 1;
    for (int i = 0; i < bar && i < static_cast<int>(bars.size()); i++)
        if (bars[static_cast<size_t>(i)].simile == 2) n++;
    return n;
}

std::string BarIndicatorText(int bar, int quarter, int subdivision, int quant)
{
    char text[96];
    // The three cases are exclusive and checked in order, so a negative bar gives all dashes
    // whatever the quarter is.
    if (bar < 0)
        std::snprintf(text, sizeof text, "Bar -  Note -  Subdiv -/-");
    else if (quarter < 0)
        std::snprintf(text, sizeof text, "Bar %d  Note -  Subdiv -/-", DisplayedBarNumber(bar));
    else
        std::snprintf(text, sizeof text, "Bar %d  Note %d  Subdiv %d/%d", DisplayedBarNumber(bar), quarter + 1,
            subdivision + 1, quant);
    // Converted to std::string here; snprintf has already cut anything past 95 characters.
    return text;
}

void DrawStatusIndicator(int w, const std::string& bar_text, const std::string& note_text)
{
    if (!font) return;
    const float fw = static_cast<float>(w);
    // Reserves at least 167.6 px for the bar text so the column does not jump as the digits
    // change: with w 1000 and narrow text, bx = 994 - 167.6 = 826.4.
    const float bx = (fw - 6) - std::max(font->GetWidth(bar_text.c_str()), 167.6f);
    // The note column sits left of the bar text, taking its width plus 20 and at least 100 px: for
    // the example above, nx = 726.4 when the note text is narrow.
    const float nx = bx - std::max(font->GetWidth(note_text.c_str()) + 20, 100.0f);
    // Repaints the background from 6 px left of the note column to the right edge, covering
    // whatever status text ran under it.
    FillRect(static_cast<float>(static_cast<int>(nx - 6)), 1, fw, 19, 220, 220, 220);
    glColor4ub(0, 0, 0, 255);
    font->Print(bx, 6, Font::Left, bar_text.c_str());
    font->Print(nx, 6, Font::Left, note_text.c_str());
    VerticalRule(bx - 6, 1, 19, 184, 185, 191);
    VerticalRule(nx - 6, 1, 19, 184, 185, 191);
}
