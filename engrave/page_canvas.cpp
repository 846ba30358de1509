// See page_canvas.h.
#include "engrave/page_canvas.h"

#include <cstdint>
#include <cstring>

namespace {

// Copies four bytes into a float in host byte order, so the outline bytes need no float alignment.
float ReadF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

GlyphBox OutlineBox(const unsigned char* outline)
{
    // The box fills the first 16 bytes as x0, y0, x1, y1, at offsets 0, 4, 8 and 12.
    return { ReadF32(outline), ReadF32(outline + 4), ReadF32(outline + 8), ReadF32(outline + 12) };
}

void WalkOutline(const unsigned char* outline, const std::function<void(char op, const float* v)>& command)
{
    int32_t count;
    // An int32 count sits at offset 16 and the commands follow from byte 20. Each command is one
    // op byte and then 2 or 6 floats, so a 'c' takes 1 + 24 = 25 bytes.
    std::memcpy(&count, outline + 16, 4);
    const unsigned char* p = outline + 20;
    float v[6];
    for (int i = 0; i < count; i++) {
        const char op = static_cast<char>(*p++);
        const int n = op == 'c' ? 6 : op == 'm' || op == 'l' ? 2 : 0;
        if (n == 0) return; // not an outline command: the data ends here
        for (int k = 0; k < n; k++)
            v[k] = ReadF32(p + 4 * k);
        p += 4 * n;
        // v is reused for every command, so the callback must read its 2 or 6 values before
        // returning and must not keep the pointer.
        command(op, v);
    }
}
