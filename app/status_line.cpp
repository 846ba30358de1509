// The status line: its background and rules, the message (or "Ready") and the first-writer-wins rule.
#include "app/status_line.h"

#include "app/draw.h"
#include "app/messages.h"
#include "ui/font.h"

#include <glad/gl.h>

#include <cstdarg>
#include <cstdio>

char status_text[256];
bool preserve_status_text;
int shortcut_icon;
char shortcut_key;
bool status_disabled;

bool SetStatusText(const char* format, ...)
{
    if (status_text[0] || preserve_status_text) return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(status_text, sizeof status_text, format, args);
    va_end(args);
    return true;
}

void OverwriteStatusText(const char* text)
{
    std::snprintf(status_text, sizeof status_text, "%s", text);
}

void DrawStatusLine(int w, int h)
{
    (void)h;
    const float fw = static_cast<float>(w);
    FillRect(0, 0, fw, 20, 220, 220, 220);
    HorizontalRule(0, fw, 20, 184, 185, 191);
    HorizontalRule(0, fw, 21, 88, 88, 81);
    HorizontalRule(50, fw, 22, 246, 246, 238);
    if (font) {
        glColor4ub(0, 0, 0, status_disabled ? 128 : 255);
        font->Print(6, 6, Font::Left, status_text[0] ? status_text : msg::kReady);
    }
    if (!preserve_status_text) {
        status_text[0] = '\0';
        shortcut_icon = 0;
        shortcut_key = 0;
        status_disabled = false;
    }
}
