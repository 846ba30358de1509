// See page_picture.h. Each page's records are collected first (a crop needs their extent, an SVG the glyphs
// it defines), then drawn by cairo or written as SVG.
#include "engrave/page_picture.h"
#include "platform/errors.h"

#include "data/glyph_data.h"
#include "engrave/codes.h"
#include "engrave/layout_pane.h"
#include "engrave/page_canvas.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/redraw.h"

#include "score/text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

namespace {

// One page's records, in drawing order.
struct Record {
    enum Kind { Line, Polyline, Quad, Glyph, Text } kind;
    double v[8] = {};
    double width = 0, size = 0;
    int glyph = 0;
    std::string text;
};

class RecordingCanvas : public PageCanvas {
public:
    std::vector<Record> records;

    void Line(double x0, double y0, double x1, double y1, double width) override
    {
        Add(Record::Line, { x0, y0, x1, y1 }).width = width;
    }
    void Polyline(const double (&xy)[6], double width) override
    {
        Add(Record::Polyline, { xy[0], xy[1], xy[2], xy[3], xy[4], xy[5] }).width = width;
    }
    void Quad(const double (&xy)[8]) override
    {
        Add(Record::Quad, { xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7] });
    }
    void Glyph(int glyph, double sx, double sy, double x, double y) override
    {
        Add(Record::Glyph, { sx, sy, x, y }).glyph = glyph;
    }
    void Text(const char* text, double size, double sx, double sy, double x, double y) override
    {
        Record& r = Add(Record::Text, { sx, sy, x, y });
        r.size = size;
        r.text = text;
    }

private:
    Record& Add(Record::Kind kind, std::initializer_list<double> values)
    {
        records.push_back(Record { kind });
        std::copy(values.begin(), values.end(), records.back().v);
        return records.back();
    }
};

struct Box {
    double x0 = 0, y0 = 0, x1 = kPageWidthPt, y1 = kPageHeightPt; // points, y up
};

// The music's extent: lines, slashes and glyphs (not the page's texts), with a margin.
Box MusicBox(const std::vector<Record>& records)
{
    Box b { 1e9, 1e9, -1e9, -1e9 };
    const auto add = [&](double x, double y, double pad) {
        b.x0 = std::min(b.x0, x - pad), b.x1 = std::max(b.x1, x + pad);
        b.y0 = std::min(b.y0, y - pad), b.y1 = std::max(b.y1, y + pad);
    };
    for (const Record& r : records) {
        if (r.kind == Record::Line || r.kind == Record::Polyline || r.kind == Record::Quad) {
            const int points = r.kind == Record::Line ? 2 : r.kind == Record::Polyline ? 3 : 4;
            for (int i = 0; i < points; i++)
                add(r.v[2 * i], r.v[2 * i + 1], r.width / 2);
        } else if (r.kind == Record::Glyph) {
            const GlyphBox g = OutlineBox(music_glyph_outlines[r.glyph]);
            add(r.v[2] + g.x0 * r.v[0], r.v[3] + g.y0 * r.v[1], 0);
            add(r.v[2] + g.x1 * r.v[0], r.v[3] + g.y1 * r.v[1], 0);
        }
    }
    if (b.x0 > b.x1) return Box {};
    constexpr double kMargin = 10;
    return { std::max(0.0, b.x0 - kMargin), std::max(0.0, b.y0 - kMargin), std::min(kPageWidthPt, b.x1 + kMargin),
        std::min(kPageHeightPt, b.y1 + kMargin) };
}

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// A scale factor, with six significant digits (a character's is a few thousandths).
std::string Fine(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// The page font: one FreeType face for the whole export (cairo draws PNG text with it, SVG text takes its
// outlines).
struct PageFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo_face = nullptr;
    explicit PageFont(const std::string& path)
    {
        if (FT_Init_FreeType(&library) != 0) return;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return;
        cairo_face = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    ~PageFont()
    {
        if (cairo_face) cairo_font_face_destroy(cairo_face); // cairo holds the face until here
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// One command of an SVG path with its points, appended to the path being written (FreeType's outline walk).
void PathCommand(void* path, const char* command, std::initializer_list<const FT_Vector*> points)
{
    std::string& d = *static_cast<std::string*>(path);
    d += command;
    for (const FT_Vector* p : points)
        d += " " + Num(static_cast<double>(p->x)) + " " + Num(static_cast<double>(p->y));
    d += " ";
}

// A character of the page font as an SVG path in font units (y up), from its unhinted outline.
std::string CharacterPath(FT_Face face, FT_UInt index)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return "";
    std::string d;
    FT_Outline_Funcs funcs {};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        PathCommand(user, static_cast<std::string*>(user)->empty() ? "M" : "Z M", { to });
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        PathCommand(user, "L", { to });
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        PathCommand(user, "Q", { c, to });
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        PathCommand(user, "C", { c1, c2, to });
        return 0;
    };
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) return "";
    return d.empty() ? d : d + "Z";
}

std::string Svg(const std::vector<Record>& records, const Box& box, double scale, PageFont& font, bool real_text)
{
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
        + std::to_string(static_cast<int>(std::lround(w * scale))) + "\" height=\""
        + std::to_string(static_cast<int>(std::lround(h * scale))) + "\" viewBox=\"0 0 " + Num(w) + " " + Num(h)
        + "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<defs>\n";
    std::set<int> used;
    for (const Record& r : records)
        if (r.kind == Record::Glyph) used.insert(r.glyph);
    for (int g : used) {
        std::string d;
        WalkOutline(music_glyph_outlines[g], [&](char op, const float* v) {
            d += std::string(1, static_cast<char>(op - 'a' + 'A')) + " ";
            for (int k = 0; k < (op == 'c' ? 6 : 2); k++)
                d += Num(v[k]) + " ";
        });
        s += "<path id=\"g" + std::to_string(g) + "\" d=\"" + d + "Z\"/>\n";
    }
    // Text drawn from the page font's outlines: each character defined once, placed along the baseline by
    // the font's advances (as cairo and the PDF place them), so no viewer needs the font.
    FT_Face face = real_text ? nullptr : font.face;
    struct Character {
        double advance = 0; // font units
        bool drawn = false; // a space has no path
    };
    std::map<FT_UInt, Character> characters;
    if (face)
        for (const Record& r : records) {
            if (r.kind != Record::Text) continue;
            for (const char* c = r.text.c_str(); *c;) {
                const FT_UInt index = FT_Get_Char_Index(face, NextCodepoint(c));
                if (characters.count(index)) continue;
                const std::string d = CharacterPath(face, index);
                characters[index] = { static_cast<double>(face->glyph->metrics.horiAdvance), !d.empty() };
                if (!d.empty()) s += "<path id=\"t" + std::to_string(index) + "\" d=\"" + d + "\"/>\n";
            }
        }
    // The page's coordinates (y up) inside, the picture's (y down) outside.
    s += "</defs>\n<g transform=\"matrix(1 0 0 -1 " + Num(-box.x0) + " " + Num(box.y1) + ")\">\n";
    for (const Record& r : records) {
        const double* v = r.v;
        switch (r.kind) {
        case Record::Line:
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3])
                + "\" stroke=\"#000\" stroke-width=\"" + Num(r.width) + "\"/>\n";
            break;
        case Record::Polyline:
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3]) + " L " + Num(v[4])
                + " " + Num(v[5]) + "\" fill=\"none\" stroke=\"#000\" stroke-width=\"" + Num(r.width) + "\"/>\n";
            break;
        case Record::Quad:
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3]) + " L " + Num(v[4])
                + " " + Num(v[5]) + " L " + Num(v[6]) + " " + Num(v[7]) + " Z\"/>\n";
            break;
        case Record::Glyph:
            s += "<use xlink:href=\"#g" + std::to_string(r.glyph) + "\" transform=\"matrix(" + Num(v[0]) + " 0 0 "
                + Num(v[1]) + " " + Num(v[2]) + " " + Num(v[3]) + ")\"/>\n";
            break;
        case Record::Text:
            if (face) {
                const double unit = r.size / face->units_per_EM;
                double pen = v[2];
                for (const char* c = r.text.c_str(); *c;) {
                    const FT_UInt index = FT_Get_Char_Index(face, NextCodepoint(c));
                    const Character& ch = characters[index];
                    if (ch.drawn)
                        s += "<use xlink:href=\"#t" + std::to_string(index) + "\" transform=\"matrix("
                            + Fine(unit * v[0]) + " 0 0 " + Fine(unit * v[1]) + " " + Num(pen) + " " + Num(v[3])
                            + ")\"/>\n";
                    pen += ch.advance * unit * v[0];
                }
                break;
            }
            s += "<text transform=\"matrix(" + Num(v[0]) + " 0 0 " + Num(-v[1]) + " " + Num(v[2]) + " " + Num(v[3])
                + ")\" font-family=\"Liberation Sans, Arial, sans-serif\" font-weight=\"bold\" font-size=\""
                + Num(r.size) + "\">" + Escape(r.text) + "</text>\n";
            break;
        }
    }
    return s + "</g>\n</svg>\n";
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The picture's resolution written into the PNG (a pHYs chunk after the header, in pixels per metre), so
// that other programs place the page at its size on paper.
void AddResolution(std::string& png, double pixels_per_metre)
{
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4; // signature, then IHDR's length, type, data and CRC
    if (png.size() < kAfterHeader || png.compare(12, 4, "IHDR") != 0) return;
    const auto ppm = static_cast<uint32_t>(std::lround(std::clamp(pixels_per_metre, 1.0, 4e9)));
    unsigned char chunk[4 + 4 + 9 + 4] = { 0, 0, 0, 9, 'p', 'H', 'Y', 's' };
    for (int axis = 0; axis < 2; axis++)
        for (int b = 0; b < 4; b++)
            chunk[8 + 4 * axis + b] = static_cast<unsigned char>(ppm >> (24 - 8 * b));
    chunk[16] = 1; // the unit is the metre
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, 4 + 9);
    for (int b = 0; b < 4; b++)
        chunk[17 + b] = static_cast<unsigned char>(crc >> (24 - 8 * b));
    png.insert(kAfterHeader, reinterpret_cast<const char*>(chunk), sizeof chunk);
}

bool Png(const std::vector<Record>& records, const Box& box, double scale, double max_pixels, PageFont& font,
    std::string& png, std::string* error)
{
    const double fw = std::max(1.0, std::round((box.x1 - box.x0) * scale)),
                 fh = std::max(1.0, std::round((box.y1 - box.y0) * scale));
    if (!(fw * fh <= max_pixels)) {
        if (error) {
            char text[200];
            std::snprintf(text, sizeof text,
                "the picture would be %.0f x %.0f pixels, more than the %.0f megapixels a page may have: choose a "
                "smaller --dpi or --width",
                fw, fh, max_pixels / 1e6);
            *error = text;
        }
        return false;
    }
    const int w = static_cast<int>(fw), h = static_cast<int>(fh);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = std::string("the picture could not be made: ")
                + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_translate(cr, -box.x0 * scale, box.y1 * scale);
    cairo_scale(cr, scale, -scale); // the page's points, y up
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Text placed by the font's own advances, not rounded to pixels: as in the PDF and the SVG.
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font_options);
    cairo_font_options_destroy(font_options);
    for (const Record& r : records) {
        const double* v = r.v;
        switch (r.kind) {
        case Record::Line:
        case Record::Polyline:
            cairo_set_line_width(cr, r.width);
            cairo_move_to(cr, v[0], v[1]);
            cairo_line_to(cr, v[2], v[3]);
            if (r.kind == Record::Polyline) cairo_line_to(cr, v[4], v[5]);
            cairo_stroke(cr);
            break;
        case Record::Quad:
            cairo_move_to(cr, v[0], v[1]);
            for (int i = 1; i < 4; i++)
                cairo_line_to(cr, v[2 * i], v[2 * i + 1]);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Record::Glyph:
            cairo_save(cr);
            cairo_translate(cr, v[2], v[3]);
            cairo_scale(cr, v[0], v[1]);
            WalkOutline(music_glyph_outlines[r.glyph], [&](char op, const float* p) {
                if (op == 'm')
                    cairo_move_to(cr, p[0], p[1]);
                else if (op == 'l')
                    cairo_line_to(cr, p[0], p[1]);
                else
                    cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
            });
            cairo_restore(cr);
            cairo_fill(cr);
            break;
        case Record::Text: {
            if (!font.cairo_face) break;
            cairo_set_font_face(cr, font.cairo_face);
            cairo_matrix_t m;
            cairo_matrix_init(&m, r.size * v[0], 0, 0, -r.size * v[1], 0, 0); // glyphs upright in y-up space
            cairo_set_font_matrix(cr, &m);
            cairo_move_to(cr, v[2], v[3]);
            cairo_show_text(cr, r.text.c_str());
            cairo_new_path(cr);
            break;
        }
        }
    }
    png.clear();
    cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS && error)
        *error = std::string("the picture could not be drawn: ") + cairo_status_to_string(status);
    if (status == CAIRO_STATUS_SUCCESS) AddResolution(png, scale * 72 / 0.0254);
    return status == CAIRO_STATUS_SUCCESS;
}

// Every page's records, in page order; with only_page (from 0), that page's alone (the others empty).
std::vector<std::vector<Record>> RecordPages(int only_page = -1)
{
    std::vector<std::vector<Record>> pages;
    const bool was_open = codes.pdf_open;
    codes.pdf_open = true; // true line thicknesses, as in the PDF
    const std::function<void()> emit = [&pages] {
        RecordingCanvas canvas;
        codes.DrawBuffersTo(canvas);
        pages.push_back(std::move(canvas.records));
    };
    if (only_page >= 0 && only_page < LayoutPageCount()) {
        FillLayoutPages(emit, only_page);
        std::vector<Record> page = pages.empty() ? std::vector<Record> {} : std::move(pages[0]);
        pages.assign(static_cast<size_t>(LayoutPageCount()), {});
        pages[static_cast<size_t>(only_page)] = std::move(page);
    } else if (only_page < 0) {
        FillLayoutPages(emit);
    } else {
        pages.assign(static_cast<size_t>(LayoutPageCount()), {});
    }
    codes.pdf_open = was_open;
    RequestRedraw(kLayoutPane); // the pane's buffers were used for the pages
    return pages;
}

} // namespace

bool ExportPagePictures(
    const std::string& path, const PagePictureOptions& options, std::vector<std::string>* written, std::string* error)
{
    const int type = FileTypeOfPath(path, { { "PNG", { "png" } }, { "SVG", { "svg" } } });
    if (type < 0) {
        return Fail(error, "a picture is a .png or .svg file");
    }
    const std::vector<std::vector<Record>> pages = RecordPages(options.page - 1); // only the page asked for
    if (options.page < 0 || options.page > static_cast<int>(pages.size())) {
        if (error)
            *error = "there is no page " + std::to_string(options.page) + " (the song has "
                + std::to_string(pages.size()) + ")";
        return false;
    }
    PageFont font(codes.pdf_font_path);
    for (size_t i = 0; i < pages.size(); i++) {
        if (options.page && static_cast<int>(i) + 1 != options.page) continue;
        const Box box = options.crop ? MusicBox(pages[i]) : Box {};
        const double scale = options.width > 0 ? options.width / (box.x1 - box.x0) : options.dpi / 72;
        std::string bytes;
        if (type == 1)
            bytes = Svg(pages[i], box, scale, font, options.svg_text);
        else if (!Png(pages[i], box, scale, kMaxPagePixels, font, bytes, error))
            return false;
        const size_t dot = path.find_last_of('.');
        const std::string file
            = options.page ? path : path.substr(0, dot) + "-" + std::to_string(i + 1) + path.substr(dot);
        if (!WriteFileReplacing(file.c_str(), bytes.data(), bytes.size(), error)) return false;
        if (written) written->push_back(file);
    }
    return true;
}

bool WriteThumbnail(const std::string& path, int size, std::string* error)
{
    const std::vector<std::vector<Record>> pages = RecordPages(0); // the first page alone
    if (pages.empty()) {
        return Fail(error, "the song has no page");
    }
    PageFont font(codes.pdf_font_path);
    std::string png;
    if (!Png(pages[0], Box {}, size / std::max(kPageWidthPt, kPageHeightPt), kMaxThumbnailPixels, font, png, error))
        return false;
    return WriteFileReplacing(path.c_str(), png.data(), png.size(), error);
}
