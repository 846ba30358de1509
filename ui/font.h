// Font: screen text from one TrueType file, packed once into a single-channel atlas of the characters of
// Windows-1252 (score/text.h; UTF-8 text, "?" for a character outside the set) and drawn as one textured
// quad per character. No kerning, no line breaking. Used for the status line, the labels in the panes and
// the dialog widgets.
#pragma once

#include <cstdint>
#include <vector>

class Font {
public:
    enum Alignment : int { Left = 0, Centered = 1, Right = 2 }; // any other value behaves like Left

    // One slot per Windows-1252 byte from 32 to 255.
    static constexpr int kSlots = 224;
    // One character's place in the atlas.
    struct BakedChar {
        uint16_t x0, y0, x1, y1; // box in the atlas
        float xoff, yoff; // pen position to the box's top-left corner, y down
        float xadvance;
    };
    // One drawn quad in pixels (y up) with its atlas coordinates.
    struct Quad {
        float left, top, right, bottom;
        float s0, t0, s1, t1;
    };

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads and bakes the font and uploads the atlas (needs a GL context); false only when the file
    // cannot be opened for reading.
    bool Init(const char* path, float pixel_height, int bitmap_size);
    // The baking alone, without GL: fills the character table and returns the atlas bitmap.
    bool Bake(const char* path, float pixel_height, int bitmap_size, std::vector<uint8_t>* bitmap);

    float GetWidth(const char* text) const;
    float GetHeight(const char* text) const;
    // Draws text with its baseline at y in a y-up pixel projection, in the current colour.
    void Print(float x, float y, Alignment alignment, const char* text) const;
    void Printf(float x, float y, Alignment alignment, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    // The quads Print draws, in order.
    std::vector<Quad> Layout(float x, float y, Alignment alignment, const char* text) const;
    void CleanUp();

    uint32_t texture() const { return texture_; }
    // The slot of a Windows-1252 byte 32..255.
    const BakedChar& baked(int c) const { return chars_[c - 32]; }

private:
    template <typename Emit> void ForEachQuad(float x, float y, Alignment alignment, const char* text, Emit emit) const;

    BakedChar chars_[kSlots];
    int bitmap_size_ = 0;
    uint32_t texture_ = 0;
};

// Globals — the three screen fonts, created by the shell's Init and deleted by its CleanUp (main thread).
extern Font* font; // regular, 15 px: status line, labels, dialog text
extern Font* bold_font; // bold, 15 px: dialog headings
extern Font* keys_font; // regular, 13 px: key-cap captions

// Width of a text in the key-cap font; 7 px a character before the fonts exist (tests without a window).
float KeysFontWidth(const char* text);
