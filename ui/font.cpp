// Baking a TrueType file with stb_truetype and drawing its characters as textured quads.
#include "ui/font.h"

#include "score/text.h"

#include <glad/gl.h>
#include <stb_truetype.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The shell's shared fonts; KeysFontWidth tests keys_font for null.
Font* font;
Font* bold_font;
Font* keys_font;

float KeysFontWidth(const char* text)
{
    // Without keys_font each byte counts as 7 pixels, so "Ctrl" measures 28.
    return keys_font ? keys_font->GetWidth(text) : 7.0f * static_cast<float>(std::strlen(text));
}

Font::Font()
{
    // The glyph table starts at zero, so an unbaked font measures every string as 0 wide and draws
    // empty quads.
    std::memset(chars_, 0, sizeof chars_);
}

Font::~Font()
{
    CleanUp();
}

// Returns false only when the file cannot be opened. An unreadable or non-font file still returns
// true with an all-zero table and bitmap.
bool Font::Bake(const char* path, float pixel_height, int bitmap_size, std::vector<uint8_t>* bitmap)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<unsigned char> data;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        if (size > 0) {
            data.resize(static_cast<size_t>(size));
            // The vector shrinks to the byte count fread actually returned, so a short read keeps
            // only the real bytes.
            data.resize(std::fread(data.data(), 1, data.size(), f));
        }
    }
    std::fclose(f);
    bitmap_size_ = bitmap_size;
    // The bitmap is sized and zeroed before any check, so Init always has bitmap_size squared
    // bytes to upload.
    bitmap->assign(static_cast<size_t>(bitmap_size) * static_cast<size_t>(bitmap_size), 0);
    // A file that is not a font bakes nothing (the table stays zero); stb_truetype needs at least the
    // offset table to look at, so a short file is not handed over at all.
    if (data.size() < 12 || stbtt_GetFontOffsetForIndex(data.data(), 0) != 0) return true;
    // The Windows-1252 set, one slot per byte from 32: its Unicode characters, "?" where the code page has
    // none.
    int codepoints[kSlots];
    for (int i = 0; i < kSlots; i++) {
        const uint32_t c = CodepointOfCp1252(static_cast<uint8_t>(i + 32));
        // A byte with no Unicode character (0) or one mapping to 127 gets the replacement glyph
        // instead.
        codepoints[i] = c && c != 127 ? static_cast<int>(c) : kReplacementCode;
    }
    stbtt_packedchar packed[kSlots] = {};
    stbtt_pack_range range {};
    range.font_size = pixel_height;
    range.array_of_unicode_codepoints = codepoints;
    range.num_chars = kSlots;
    range.chardata_for_range = packed;
    stbtt_pack_context pack;
    // Stride 0 means rows are bitmap_size bytes wide, with one pixel of padding between packed
    // glyphs.
    if (!stbtt_PackBegin(&pack, bitmap->data(), bitmap_size, bitmap_size, 0, 1, nullptr)) return true;
    stbtt_PackFontRanges(&pack, data.data(), 0, &range, 1);
    stbtt_PackEnd(&pack);
    // Slot i holds the glyph of byte i + 32, the index that GetWidth and ForEachQuad use as c -
    // 32.
    for (int i = 0; i < kSlots; i++)
        chars_[i] = { packed[i].x0, packed[i].y0, packed[i].x1, packed[i].y1, packed[i].xoff, packed[i].yoff,
            packed[i].xadvance };
    return true;
}

bool Font::Init(const char* path, float pixel_height, int bitmap_size)
{
    std::vector<uint8_t> bitmap;
    if (!Bake(path, pixel_height, bitmap_size, &bitmap)) return false;
    // When Bake fails the old texture is kept; otherwise it is deleted before a new one is made,
    // so re-initialising does not leak.
    if (texture_) glDeleteTextures(1, &texture_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Glyph coverage becomes alpha only, so each string takes its colour from the current glColor.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, bitmap_size, bitmap_size, 0, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

void Font::CleanUp()
{
    // texture_ is reset to 0, so a second CleanUp call, such as the one from the destructor,
    // deletes nothing.
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
}

float Font::GetWidth(const char* text) const
{
    float width = 0;
    for (const char* p = text; *p;) {
        // NextTextCode advances p itself, and codes below 32 add no width.
        const int c = NextTextCode(p);
        if (c >= 32) width += chars_[c - 32].xadvance;
    }
    return width;
}

float Font::GetHeight(const char* text) const
{
    float height = 0;
    for (const char* p = text; *p;) {
        const int c = NextTextCode(p);
        if (c < 32) continue;
        const BakedChar& r = chars_[c - 32];
        // The result is the tallest glyph bitmap, not ascent plus descent; an empty string gives
        // 0.
        height = std::fmax(height, static_cast<float>(r.y1 - r.y0));
    }
    return height;
}

template <typename Emit>
void Font::ForEachQuad(float x, float y, Alignment alignment, const char* text, Emit emit) const
{
    // Right alignment shifts the start by the full width, Centered by half: text 40 wide at x 100
    // starts at 60 or 80.
    if (alignment == Right) x -= GetWidth(text);
    if (alignment == Centered) x -= GetWidth(text) * 0.5f;
    // s turns bitmap pixel positions into texture coordinates; with no baked size it is 0, which
    // avoids dividing by zero.
    const float s = bitmap_size_ > 0 ? 1.0f / static_cast<float>(bitmap_size_) : 0.0f;
    for (const char* p = text; *p;) {
        const int c = NextTextCode(p);
        if (c < 32) continue; // control characters
        const BakedChar& r = chars_[c - 32];
        Quad q;
        q.left = std::floor(x + r.xoff);
        // y is the baseline and y grows upward here. With yoff -10 and y 50, the top is 60 and the
        // bottom is 60 minus the glyph height.
        q.top = std::floor(y - r.yoff);
        q.right = q.left + static_cast<float>(r.x1 - r.x0);
        q.bottom = q.top - static_cast<float>(r.y1 - r.y0);
        q.s0 = r.x0 * s, q.t0 = r.y0 * s, q.s1 = r.x1 * s, q.t1 = r.y1 * s;
        emit(q);
        x += r.xadvance; // the pen stays fractional; only each quad is snapped
    }
}

std::vector<Font::Quad> Font::Layout(float x, float y, Alignment alignment, const char* text) const
{
    std::vector<Quad> quads;
    // Layout collects the same quads Print draws but makes no GL calls.
    ForEachQuad(x, y, alignment, text, [&](const Quad& q) { quads.push_back(q); });
    return quads;
}

void Font::Print(float x, float y, Alignment alignment, const char* text) const
{
    // Texturing is on only around the glyph quads, which leaves it off afterwards for the
    // untextured rectangle drawing.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBegin(GL_QUADS);
    ForEachQuad(x, y, alignment, text, [](const Quad& q) {
        glTexCoord2f(q.s0, q.t0), glVertex2f(q.left, q.top);
        glTexCoord2f(q.s1, q.t0), glVertex2f(q.right, q.top);
        glTexCoord2f(q.s1, q.t1), glVertex2f(q.right, q.bottom);
        glTexCoord2f(q.s0, q.t1), glVertex2f(q.left, q.bottom);
    });
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void Font::Printf(float x, float y, Alignment alignment, const char* format, ...) const
{
    static char buffer[1024]; // shared by all fonts; longer output is cut
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Print(x, y, alignment, buffer);
}
