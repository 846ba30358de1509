// Page pictures (PNG through cairo, SVG with the page font's outlines through FreeType) live in the module
// libludra-pictures.so (platform/modules.h). A page reaches it as its records: what the page canvas drew, in
// drawing order.
#pragma once

#include "engrave/page_canvas.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

// One page's records, in drawing order.
struct PageRecord {
    enum Kind { Line, Polyline, Quad, Glyph, Text } kind;
    double v[8] = {};
    double width = 0, size = 0;
    int glyph = 0;
    std::string text;
};

class RecordingCanvas : public PageCanvas {
public:
    std::vector<PageRecord> records;

    void Line(double x0, double y0, double x1, double y1, double width) override
    {
        Add(PageRecord::Line, { x0, y0, x1, y1 }).width = width;
    }
    void Polyline(const double (&xy)[6], double width) override
    {
        Add(PageRecord::Polyline, { xy[0], xy[1], xy[2], xy[3], xy[4], xy[5] }).width = width;
    }
    void Quad(const double (&xy)[8]) override
    {
        Add(PageRecord::Quad, { xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7] });
    }
    void Glyph(int glyph, double sx, double sy, double x, double y) override
    {
        Add(PageRecord::Glyph, { sx, sy, x, y }).glyph = glyph;
    }
    void Text(const char* text, double size, double sx, double sy, double x, double y) override
    {
        PageRecord& r = Add(PageRecord::Text, { sx, sy, x, y });
        r.size = size;
        r.text = text;
    }

private:
    PageRecord& Add(PageRecord::Kind kind, std::initializer_list<double> values)
    {
        records.push_back(PageRecord { kind });
        std::copy(values.begin(), values.end(), records.back().v);
        return records.back();
    }
};

struct PageBox {
    double x0 = 0, y0 = 0, x1 = kPageWidthPt, y1 = kPageHeightPt; // points, y up
};

// The music's extent: lines, slashes and glyphs (not the page's texts), with a margin.
PageBox MusicBox(const std::vector<PageRecord>& records, const unsigned char* const* outlines);

struct PictureCalls {
    static constexpr int kAbi = 1;
    int abi;
    // A picture writer with the page font (TrueType) and the music glyphs' outlines, by glyph.
    void* (*open)(const char* font_path, const unsigned char* const* outlines);
    // The page's PNG (its resolution recorded) at scale pixels per point; false with the reason, also when
    // it would have more than max_pixels.
    bool (*png)(void* writer, const std::vector<PageRecord>& records, const PageBox& box, double scale,
        double max_pixels, std::string& png, std::string* error);
    // The page's SVG; text as <text> when real_text, else drawn from the font's outlines.
    std::string (*svg)(
        void* writer, const std::vector<PageRecord>& records, const PageBox& box, double scale, bool real_text);
    void (*close)(void* writer);
};

const PictureCalls* PictureModule(std::string* why);
