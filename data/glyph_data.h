// The compiled-in glyph data (data/glyph_data.cpp, made by tools/glyphgen.cpp): for each music glyph a
// full- and a low-quality mesh blob and an outline blob, for each page-text character (codes 33..126) two
// mesh blobs. Blob layouts are described in engrave/codes.h.
#pragma once

constexpr int kNumMusicGlyphs = 38;
constexpr int kNumCharGlyphs = 94;

extern const unsigned char* const music_glyph_meshes[kNumMusicGlyphs][2]; // full, low quality
extern const unsigned char* const music_glyph_outlines[kNumMusicGlyphs];
extern const unsigned char* const char_glyph_meshes[kNumCharGlyphs][2];
