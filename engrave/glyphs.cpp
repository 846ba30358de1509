// The glyph tables and the page text: boxes read from the compiled-in meshes, the advance table of the
// page font, and the queueing and measuring of strings. No GL here: ludra-convert and the tests use it.
#include "engrave/codes.h"

#include "data/glyph_data.h"
#include "score/text.h"

#include <cassert>
#include <cstring>

Codes codes;

int32_t Codes::CharAdvance(int code)
{
    // Liberation Sans Bold's advances, which the PDF text font shares, so text measures the same on screen
    // and in a PDF.
    return code >= 32 && code <= 255 ? char_slot_advances[code - 32] : 0;
}

static Codes::Glyph GlyphFromMesh(const unsigned char* mesh)
{
    Codes::Glyph glyph {};
    std::memcpy(&glyph.x_min, mesh, 16); // the mesh blob starts with its box
    return glyph;
}

void Codes::LoadGlyphs()
{
    glyphs.resize(kNumMusicGlyphs);
    char_glyphs.resize(kNumCharGlyphs);
    for (int i = 0; i < kNumMusicGlyphs; i++)
        glyphs[i] = GlyphFromMesh(music_glyph_meshes[i][0]);
    for (int i = 0; i < kNumCharGlyphs; i++)
        char_glyphs[i] = GlyphFromMesh(char_glyph_meshes[i][0]);
}

void Codes::AddString(float x, float y, float scale, const char* text)
{
    Text t;
    t.x = x, t.y = y, t.scale = scale;
    const size_t n = FitUtf8(text, sizeof t.text - 1);
    std::memcpy(t.text, text, n);
    t.text[n] = '\0';
    texts.push_back(t);
}

void Codes::AddText(float x, float y, float size, const char* text, bool tempo)
{
    AddString(x, y, kFontUnit * size, text);
    if (!tempo) return;
    // The metronome mark: a quarter note a quarter of the text size tall (in staff spaces), then "= ".
    const float e = size * 0.25f;
    const float x1 = x - 3.44528f * e;
    AddString(x1, y, kFontUnit * size, "= ");
    const float hx = x1 - 2.88f * e, hy = y - 0.1f * e;
    AddShape(hx, hy, kNote, false, false, false, false, true, e);
    assert(!glyphs.empty() && "LoadGlyphs comes first");
    const float head_width = glyphs[kNote].x_max - glyphs[kNote].x_min;
    AddStroke(hx + (head_width - 0.065f) * e, hy + 0.195f * e, hy + 5 * e, 0.13f * e);
}

float Codes::GetTextWidth(const char* text, float size, int count) const
{
    int32_t units = 0;
    for (const char* p = text; *p && (count < 0 || p - text < count);) {
        const int c = NextTextCode(p);
        if (c >= 32) units += CharAdvance(c);
    }
    return static_cast<float>(units) * size * kFontUnit;
}
