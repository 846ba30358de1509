// Codes: the engraver. Its members are grouped by topic; each group names the file that defines it.
//   [SECTION] Glyph library          engrave/glyphs.cpp (tables, text), engrave/glyph_lists.cpp (GL lists)
//   [SECTION] Drawing buffers        engrave/draw_buffers.cpp (records, furniture), engrave/draw_gl.cpp (GL)
//   [SECTION] Notation key           engrave/notation_key.cpp (track table, ordered tracks)
//   [SECTION] Note engraving         engrave/note_engraving.cpp (clef, time signatures, sticking)
//   [SECTION] PDF export             engrave/pdf_export.cpp
#pragma once

#include "score/cells.h"

#include <cstdint>
#include <string>
#include <vector>

class Codes : public Cells {
public:
    // [SECTION] Glyph library — engrave/glyphs.cpp, engrave/glyph_lists.cpp
    //
    // Music glyphs are in staff spaces (y up, anchor at 0, 0); characters in font units (2048 per em, y up,
    // pen on the baseline). Mesh blob: float32 box (x_min, y_min, x_max, y_max), int32 fan count, then per
    // fan an int32 vertex count and float32 x, y pairs; zero padding to 16 bytes. Outline blob (music
    // glyphs): float32 box, int32 command count, then packed commands: 'm' x y, 'l' x y, 'c' x1 y1 x2 y2 x3
    // y3 (any other byte is skipped alone); filled with the nonzero rule.

    struct Glyph {
        float x_min, y_min, x_max, y_max; // the full-quality mesh's box
        uint32_t list; // full-quality display list, 0 until compiled
        uint32_t lq_list; // low-quality display list
    };
    // One queued string (UTF-8): pen start on the baseline (y up), world units per font unit, at most 127
    // bytes, never cut inside a character.
    struct Text {
        float x, y, scale;
        char text[128];
    };

    static constexpr float kFontUnit = 0.000488f; // font units to world units, times the em size
    static constexpr int kFontAscent = 1854, kFontDescent = -434, kFontLineAdvance = 2355;
    // The pen advance (font units) of a Windows-1252 code 32..255 (score/text.h), the page font's.
    static int32_t CharAdvance(int code);

    // The glyph tables with their boxes, without GL (ludra-convert and tests use them).
    void LoadGlyphs();
    // LoadGlyphs, then the display lists (needs the GL context).
    void Init();
    void CleanUp() { }
    // Copies the mesh's box into glyph and compiles both meshes into display lists (GL).
    void CreateGlyph(const unsigned char* mesh, const unsigned char* lq_mesh, Glyph& glyph) const;

    void AddString(float x, float y, float scale, const char* text);
    // Text of em size `size` at (x, y); with tempo, a metronome mark (note and "= ") to its left.
    void AddText(float x, float y, float size, const char* text, bool tempo);
    // Width of the characters in the first count bytes (all when count < 0).
    float GetTextWidth(const char* text, float size, int count) const;
    float GetTextAscent(float size) const { return size * kFontAscent * kFontUnit; }
    float GetTextDescent(float size) const { return size * kFontDescent * kFontUnit; }
    float GetTextAdvanceY(float size) const { return size * kFontLineAdvance * kFontUnit; }

    std::vector<Glyph> glyphs; // the 40 music glyphs
    std::vector<Glyph> char_glyphs; // the page text's characters, in char_slot_glyphs' order

    // [SECTION] Drawing buffers — engrave/draw_buffers.cpp, engrave/draw_gl.cpp
    //
    // Operations taking staff or sheet positions use y downward and store -y; the others take drawing
    // coordinates (y up).

    struct Page {
        float x, y, width, height; // top-left corner, y downward
    };
    struct HorizontalLine {
        float x0, x1, y, intensity; // 0 black .. 1 paper
    };
    struct VerticalLine {
        float x, y0, y1, alpha; // coverage of the one-pixel line
    };
    struct GreyQuad {
        float x0, y0, x1, y1, intensity;
    };
    struct BlackQuad {
        float x0, y0, x1, y1; // any two opposite corners
    };
    struct SimileSlash {
        float x, y; // anchor, y downward
    };
    struct Shape {
        float x, y, scale;
        uint32_t flags; // glyph index in bits 0-26, colour bits 27-30, bit 31: scale applies
    };
    enum ShapeFlags : uint32_t {
        kGlyphMask = (1u << 27) - 1,
        kGreen = 1u << 27,
        kOrange = 1u << 28,
        kBrown = 1u << 29,
        kBlue = 1u << 30,
        kScaled = 1u << 31,
    };
    enum GlyphIndex : int {
        kRest1,
        kRest8,
        kRest16,
        kRest32,
        kFlag8,
        kFlag16,
        kFlag32,
        kFlagD8,
        kFlagD16,
        kFlagD32,
        kNote,
        kNoteH,
        kNoteX,
        kNoteC,
        kNoteXC,
        kNoteT,
        kNoteTH,
        kNoteD,
        kNoteDH,
        kDot,
        kThree,
        kAccent,
        kGhostL,
        kGhostR,
        kTimeSig0,
        kSlash = 34,
        kSlur,
        kOpen,
        kHalfOpen,
        kSegnoSign,
        kCodaSign,
    };

    void ClearBuffers(float left, float right, float top, float bottom, int width_px, int height_px);
    void AddSheet(float x, float y, float width, float height);
    void AddStaff(float x, float y, float width);
    void AddHorizontalLine(float x0, float x1, float y, float thickness, bool snap);
    void AddVerticalLine(float x, float y0, float y1, float thickness);
    void AddShape(
        float x, float y, int glyph, bool blue, bool brown, bool green, bool orange, bool scaled, float scale);
    void AddSimileSlash(float x, float y);
    void AddBarLine(float x, float y, float height);
    void AddDoubleBarLine(float x, float y);
    void AddEndBarLine(float x, float y);
    void AddBeginRepeatBarLine(float x, float y);
    void AddEndRepeatBarLine(float x, float y);
    void AddBeginAndEndRepeatBarLine(float x, float y);
    void AddWholeNoteRest(float x, float y);
    void AddHalfNoteRest(float x, float y);
    void AddSingleBarRepeat(float x, float y);
    void AddDoubleBarRepeat(float x, float y);
    void SetSelectionBox(float x_min, float x_max, float y_min, float y_max);
    void GetSelectionBox(float& x_min, float& x_max, float& y_min, float& y_max) const;
    // Draws every buffer with OpenGL in the current projection (GL).
    void DrawBuffers(bool low_quality);

    std::vector<Page> sheets;
    std::vector<HorizontalLine> horizontal_lines;
    std::vector<VerticalLine> vertical_lines;
    std::vector<GreyQuad> grey_quads;
    std::vector<BlackQuad> black_quads;
    std::vector<SimileSlash> simile_slashes;
    std::vector<Shape> shapes;
    std::vector<Text> texts;
    float sx = 1, sy = 1; // pixels per world unit
    float snap_origin = 0; // a world y on a pixel boundary
    bool pdf_open = false; // lines become true-thickness rectangles while a PDF is written
    float selection_box[4] = { 0, 0, 0, 0 }; // x min, x max, y min, y max (y downward)

    // [SECTION] Notation key — engrave/notation_key.cpp
    //
    // Line values count staff spaces upward from one space below the bottom line: a track with line v sits
    // 4.5 - v staff spaces below the top line (5.0 the space above the staff ... 0.0 the space below).

    struct Track {
        char name[32];
        float line; // -1 when the track is not written
        int glyph; // head glyph, -1 when the track is not written
    };
    // The tracks sorted by line value (unwritten ones first); entry t's rank is track t's sorted position.
    struct OrderedTrack {
        TrackType track;
        int rank;
        float line;
    };

    Codes();
    void SetTrack(TrackType t, float line, int glyph);
    void InvalidateTrack(TrackType t);
    bool IsTrackWritten(int t) const { return tracks[t].glyph != -1; }
    // Open and half-open hi-hat notes: with the mark, cross heads (glyph 12) carrying the open or
    // half-open mark; otherwise the given head (or none).
    void SetOpenHihatTrack(bool mark, int glyph);
    void SetHalfOpenHihatTrack(bool mark, int glyph);
    void UpdateOrderedTracks();

    Track tracks[kNumTracks];
    bool open_hihat_mark = false;
    int open_hihat_glyph = -1;
    bool half_open_hihat_mark = false;
    int half_open_hihat_glyph = -1;
    OrderedTrack ordered_tracks[kNumTracks];
    // Scratch while engraving a cell: per track, the positions whose head sits on the other side of the stem.
    uint16_t displaced[kNumTracks] = {};

    // [SECTION] Note engraving — engrave/note_engraving.cpp

    // Engraves one cell with its top staff line at page y, tick x positions in ticks[48]; a cell whose half
    // beat mixes duple and triplet notes is split into an upper (duple) and a lower (triplet) voice.
    void AddCodeWithSplitting(const float* ticks, float y, const BaseQuarterNote& cell, bool color_sticks);
    void AddCode(const float* ticks, float y, int mask, const BaseQuarterNote& cell, bool split, bool lower_voice,
        bool color_sticks);
    // The cell's spacing (subdiv_x, width, min_width) and vertical extents (top_y, bottom_y).
    void ComputeCodeExtents(QuarterNote& cell, float blend, float duration) const;
    // How far the upper voice of a mask reaches above the top staff line.
    float ComputeCodeMaxY(int mask, const BaseQuarterNote& cell) const;
    // Positions 0..11 of written tracks holding a note.
    int CellMask(const BaseQuarterNote& cell) const;
    // The cell's voices as they are engraved: its mask, or (a half beat mixing duple and triplet strokes)
    // the upper voice's duple and the lower voice's triplet positions. Returns the number of voices.
    int VoiceMasks(const BaseQuarterNote& cell, int masks[2]) const;
    // The head of track t's note at p: for the Hi-hat, the open or half-open head when its openness says so.
    int HeadGlyph(const BaseQuarterNote& cell, int t, int p) const;

    // The percussion clef: two bars left of x..x+1.35 on the staff whose top line is y (page y, down).
    void AddClef(float x, float y);
    // n/4 from x: the 4 in the lower half of the staff, n (1..99) centred over it.
    void AddTimeSignature(float x, float y, int beats);
    // The sticking letter of one note centred at x on baseline y ("L" or "R"), with the grace notes'
    // letters at half size and a small slur for a flam or a drag.
    void AddSticking(float x, float y, float size, int note_bits);
    // The sticking letters of a cell's written notes under them, top line's first, the first row's baseline
    // at drawing y top (each further row 1.5 lower).
    void AddStickingLetters(const BaseQuarterNote& cell, const float* ticks, float top);

    // [SECTION] PDF export — engrave/pdf_export.cpp
    //
    // One export at a time; the writer's state lives in that file. The page is A4 (595 x 842 points) and
    // the first sheet in the buffers is mapped onto it. Music glyphs become one form object each, placed
    // with a matrix; lines become stroked segments; text uses the PDF font, embedded as a subset.

    // Starts a PDF written to a temporary file beside path; false (the reason in *error) when that cannot be
    // created.
    bool OpenPdf(const char* path, std::string* error = nullptr);
    // Writes the buffers as one page (DrawBuffers does this while pdf_open is set).
    void DrawBuffersPdf();
    // Walks the buffers' records of the first sheet as one A4 page into a canvas (the PDF, PNG and SVG
    // writers' shared walk).
    void DrawBuffersTo(class PageCanvas& canvas) const;
    // Finishes the file and puts it in place of path; false (an older file untouched, the reason in *error)
    // after any failure.
    bool ClosePdf(std::string* error = nullptr);
    void SetPdfFontPath(const char* path) { pdf_font_path = path ? path : ""; }
    std::string pdf_font_path; // TrueType file embedded for page text

private:
    bool HasNote(const BaseQuarterNote& cell, int t, int p) const;
    // The open or half-open mark of the Hi-hat note at p, or -1.
    int HihatMark(const BaseQuarterNote& cell, int p) const;
    // Which heads of the mask sit on the other side of the stem (seconds in a chord).
    void ComputeDisplaced(int mask, const BaseQuarterNote& cell, uint16_t out[kNumTracks]) const;
    // Strokes at one time on one staff position stand side by side: the column of track t's head at p, 0 for
    // the first in the notation key, 1 for the next beyond the stem, ...
    int SharedColumn(const BaseQuarterNote& cell, int t, int p) const;
    // A vertical stroke of thickness t centred at x, and a horizontal block of height t centred at y (both
    // drawing coordinates), with the thin-line rule.
    void AddStroke(float x, float y0, float y1, float t);
    void AddBlock(float x0, float x1, float y, float t);
    void AddRepeatDots(float x, float y);
};

// Globals — the engraver (main thread).
extern Codes codes;

// Measures every cell of every ordinary bar with the document's spacing factors.
void ComputeAllCodeExtents();
