// The compiled-in glyph data (data/glyph_data.cpp, made by tools/glyphgen.cpp): for each music glyph a
// full- and a low-quality mesh blob and an outline blob, for each page-text character two mesh blobs. The
// characters are Windows-1252's (score/text.h): one slot per byte from 32 gives the mesh (-1: blank) and
// the pen advance in font units. Blob layouts are described in engrave/codes.h.
#pragma once

constexpr int kNumMusicGlyphs = 40;
constexpr int kNumCharGlyphs = 216;
constexpr int kNumCharSlots = 224;

extern const unsigned char* const music_glyph_meshes[kNumMusicGlyphs][2]; // full, low quality
extern const unsigned char* const music_glyph_outlines[kNumMusicGlyphs];
extern const unsigned char* const char_glyph_meshes[kNumCharGlyphs][2];
extern const short char_slot_glyphs[kNumCharSlots]; // byte - 32 -> char_glyph_meshes index, -1 blank
extern const int char_slot_advances[kNumCharSlots]; // byte - 32 -> advance, Liberation Sans Bold units
