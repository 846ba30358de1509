// Inside the pictures module: a page's records drawn by cairo as a PNG, or written as SVG, each music glyph
// and each character of the page font defined once as a path and placed with <use> (see picture_module.h).
#include "engrave/picture_module.h"

#include "platform/modules.h"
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

// Writes three decimals, then drops trailing zeros and a trailing point. 2.500 gives "2.5";
// "100.000" stops stripping at the point and gives "100"; -0.0004 prints "-0.000", trims to "-0"
// and returns "0".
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
    // %.6g keeps six significant digits whatever the size: 0.005859375 gives "0.00585938".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Replaces only &, < and >. The text goes into element content, not into attributes.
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
    // library, face and cairo_face stay null when FreeType or the font file fails. Png then skips
    // text, and Svg writes <text> elements.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo_face = nullptr;
    const unsigned char* const* outlines; // the music glyphs'
    PageFont(const std::string& path, const unsigned char* const* glyph_outlines)
        : outlines(glyph_outlines)
    {
        // Each step returns early on failure and leaves the later members null; the destructor
        // frees only what was made.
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
    // Appends the command, then each point's x and y in font units, then a trailing space, as in
    // "L 120 0 ".
    std::string& d = *static_cast<std::string*>(path);
    d += command;
    for (const FT_Vector* p : points)
        d += " " + Num(static_cast<double>(p->x)) + " " + Num(static_cast<double>(p->y));
    d += " ";
}

// A character of the page font as an SVG path in font units (y up), from its unhinted outline.
std::string CharacterPath(FT_Face face, FT_UInt index)
{
    // NO_SCALE gives coordinates and advances in font units, and NO_HINTING keeps the outline as
    // designed. A glyph that fails to load, or is not an outline, gives "".
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return "";
    std::string d;
    FT_Outline_Funcs funcs {};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        // The first contour starts with M, and each later one with "Z M", closing the contour
        // before it; the last is closed below.
        PathCommand(user, static_cast<std::string*>(user)->empty() ? "M" : "Z M", { to });
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        PathCommand(user, "L", { to });
        return 0;
    };
    // FreeType's conic segments are quadratic, so they are written as SVG Q with one control
    // point.
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        PathCommand(user, "Q", { c, to });
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        PathCommand(user, "C", { c1, c2, to });
        return 0;
    };
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) return "";
    // A character with no contours, such as a space, stays empty and gets no path.
    return d.empty() ? d : d + "Z";
}

std::string Svg(
    const std::vector<PageRecord>& records, const PageBox& box, double scale, PageFont& font, bool real_text)
{
    // w and h are in points. The width and height attributes are pixels (w * scale, rounded),
    // while the viewBox keeps points, so viewers scale the page.
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
        + std::to_string(static_cast<int>(std::lround(w * scale))) + "\" height=\""
        + std::to_string(static_cast<int>(std::lround(h * scale))) + "\" viewBox=\"0 0 " + Num(w) + " " + Num(h)
        + "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<defs>\n";
    // A set, so each glyph used on the page is defined once, in glyph order, however often it
    // appears.
    std::set<int> used;
    for (const PageRecord& r : records)
        if (r.kind == PageRecord::Glyph) used.insert(r.glyph);
    for (int g : used) {
        std::string d;
        WalkOutline(font.outlines[g], [&](char op, const float* v) {
            // The outline's m, l and c become M, L and C; c carries six numbers, m and l two.
            d += std::string(1, static_cast<char>(op - 'a' + 'A')) + " ";
            for (int k = 0; k < (op == 'c' ? 6 : 2); k++)
                d += Num(v[k]) + " ";
        });
        // Glyph g gets the id "g" plus its number, which the <use> elements below refer to.
        s += "<path id=\"g" + std::to_string(g) + "\" d=\"" + d + "Z\"/>\n";
    }
    // Text drawn from the page font's outlines: each character defined once, placed along the baseline by
    // the font's advances (as cairo and the PDF place them), so no viewer needs the font.
    FT_Face face = real_text ? nullptr : font.face;
    struct Character {
        double advance = 0; // font units
        bool drawn = false; // a space has no path
    };
    // Keyed by FreeType glyph index, so codepoints with the same index share one definition.
    std::map<FT_UInt, Character> characters;
    if (face)
        for (const PageRecord& r : records) {
            if (r.kind != PageRecord::Text) continue;
            for (const char* c = r.text.c_str(); *c;) {
                // FT_Get_Char_Index gives 0 for a codepoint the font lacks, so all such codepoints
                // share index 0.
                const FT_UInt index = FT_Get_Char_Index(face, NextCodepoint(c));
                if (characters.count(index)) continue;
                const std::string d = CharacterPath(face, index);
                // Reads the slot that CharacterPath just loaded, so it must follow that call.
                // Because of NO_SCALE, the advance is in font units.
                characters[index] = { static_cast<double>(face->glyph->metrics.horiAdvance), !d.empty() };
                if (!d.empty()) s += "<path id=\"t" + std::to_string(index) + "\" d=\"" + d + "\"/>\n";
            }
        }
    // The page's coordinates (y up) inside, the picture's (y down) outside.
    s += "</defs>\n<g transform=\"matrix(1 0 0 -1 " + Num(-box.x0) + " " + Num(box.y1) + ")\">\n";
    // With the group's matrix (1 0 0 -1 -x0 y1), page point (x, y) lands at (x - x0, y1 - y). For
    // a box from (50, 100) to (550, 700), (50, 700) is the picture's top-left corner.
    for (const PageRecord& r : records) {
        const double* v = r.v;
        switch (r.kind) {
        case PageRecord::Line:
            // A line is a stroked path of two points.
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3])
                + "\" stroke=\"#000\" stroke-width=\"" + Num(r.width) + "\"/>\n";
            break;
        case PageRecord::Polyline:
            // fill="none" keeps the bent path from being filled; only its stroke shows.
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3]) + " L " + Num(v[4])
                + " " + Num(v[5]) + "\" fill=\"none\" stroke=\"#000\" stroke-width=\"" + Num(r.width) + "\"/>\n";
            break;
        case PageRecord::Quad:
            // A quad has no stroke and is filled with SVG's default black.
            s += "<path d=\"M " + Num(v[0]) + " " + Num(v[1]) + " L " + Num(v[2]) + " " + Num(v[3]) + " L " + Num(v[4])
                + " " + Num(v[5]) + " L " + Num(v[6]) + " " + Num(v[7]) + " Z\"/>\n";
            break;
        case PageRecord::Glyph:
            // matrix(sx 0 0 sy x y) scales the glyph's definition and places it at (x, y), as the
            // PDF's cm does.
            s += "<use xlink:href=\"#g" + std::to_string(r.glyph) + "\" transform=\"matrix(" + Num(v[0]) + " 0 0 "
                + Num(v[1]) + " " + Num(v[2]) + " " + Num(v[3]) + ")\"/>\n";
            break;
        case PageRecord::Text:
            if (face) {
                // unit turns font units into points at this size: size 12 with 2048 units per em
                // gives 0.005859375.
                const double unit = r.size / face->units_per_EM;
                // The pen starts at the text's x and moves right by each advance times unit and
                // sx. y stays on the baseline v[3].
                double pen = v[2];
                for (const char* c = r.text.c_str(); *c;) {
                    const FT_UInt index = FT_Get_Char_Index(face, NextCodepoint(c));
                    // The pass over the texts above added every index, so this lookup finds an
                    // entry and inserts nothing.
                    const Character& ch = characters[index];
                    // A character without a path, such as a space, still moves the pen by its
                    // advance.
                    if (ch.drawn)
                        s += "<use xlink:href=\"#t" + std::to_string(index) + "\" transform=\"matrix("
                            + Fine(unit * v[0]) + " 0 0 " + Fine(unit * v[1]) + " " + Num(pen) + " " + Num(v[3])
                            + ")\"/>\n";
                    pen += ch.advance * unit * v[0];
                }
                break;
            }
            // Used when real text is asked for or no face was loaded. The y scale is negated
            // because the enclosing group flips y, which would otherwise turn the text upside
            // down.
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
    // cairo's write callback appends each chunk of the encoded PNG to the string and never reports
    // failure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The picture's resolution written into the PNG (a pHYs chunk after the header, in pixels per metre), so
// that other programs place the page at its size on paper.
void AddResolution(std::string& png, double pixels_per_metre)
{
    // 33 bytes: the 8-byte signature plus the IHDR chunk, which cairo writes first. pHYs must come
    // before the image data, so it goes directly after IHDR.
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4; // signature, then IHDR's length, type, data and CRC
    // A buffer that is too short, or that does not start with IHDR, is left without a resolution.
    if (png.size() < kAfterHeader || png.compare(12, 4, "IHDR") != 0) return;
    // Clamped to 1..4e9 to fit the chunk's unsigned 32-bit field. Example: 150 dpi is 150 / 0.0254
    // ≈ 5905.5, rounded to 5906.
    const auto ppm = static_cast<uint32_t>(std::lround(std::clamp(pixels_per_metre, 1.0, 4e9)));
    // The chunk holds its length 9, big-endian, the type pHYs, the x and y pixels per unit, a unit
    // byte and the CRC.
    unsigned char chunk[4 + 4 + 9 + 4] = { 0, 0, 0, 9, 'p', 'H', 'Y', 's' };
    for (int axis = 0; axis < 2; axis++)
        for (int b = 0; b < 4; b++)
            chunk[8 + 4 * axis + b] = static_cast<unsigned char>(ppm >> (24 - 8 * b));
    chunk[16] = 1; // the unit is the metre
    // The CRC covers the type and the data (13 bytes), not the length, as PNG requires.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, 4 + 9);
    for (int b = 0; b < 4; b++)
        chunk[17 + b] = static_cast<unsigned char>(crc >> (24 - 8 * b));
    png.insert(kAfterHeader, reinterpret_cast<const char*>(chunk), sizeof chunk);
}

bool Png(const std::vector<PageRecord>& records, const PageBox& box, double scale, double max_pixels, PageFont& font,
    std::string& png, std::string* error)
{
    // At least one pixel each way. Example: a 600 by 800 point box at 150 dpi (scale about 2.083)
    // gives 1250 by 1667 pixels, about 2.08 megapixels.
    const double fw = std::max(1.0, std::round((box.x1 - box.x0) * scale)),
                 fh = std::max(1.0, std::round((box.y1 - box.y0) * scale));
    // The negated test also rejects a NaN product. The check comes before any surface is
    // allocated.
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
    // RGB24 has no alpha channel; the surface is painted white below.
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
    // Page point (x, y) maps to pixel ((x - x0) * scale, (y1 - y) * scale), so the box's y1 is the
    // top row.
    cairo_translate(cr, -box.x0 * scale, box.y1 * scale);
    cairo_scale(cr, scale, -scale); // the page's points, y up
    // Butt caps end each stroke exactly at its recorded endpoints.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Text placed by the font's own advances, not rounded to pixels: as in the PDF and the SVG.
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font_options);
    // cairo_set_font_options copies the options, so they can be destroyed at once.
    cairo_font_options_destroy(font_options);
    for (const PageRecord& r : records) {
        const double* v = r.v;
        switch (r.kind) {
        case PageRecord::Line:
        case PageRecord::Polyline:
            // Lines and polylines share this code; a polyline adds its third point before the
            // stroke.
            cairo_set_line_width(cr, r.width);
            cairo_move_to(cr, v[0], v[1]);
            cairo_line_to(cr, v[2], v[3]);
            if (r.kind == PageRecord::Polyline) cairo_line_to(cr, v[4], v[5]);
            cairo_stroke(cr);
            break;
        case PageRecord::Quad:
            cairo_move_to(cr, v[0], v[1]);
            for (int i = 1; i < 4; i++)
                cairo_line_to(cr, v[2 * i], v[2 * i + 1]);
            // The four corners are closed and filled; quads are not stroked.
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case PageRecord::Glyph:
            // cairo keeps a path in device space once it is built, so restoring the matrix before
            // the fill keeps the glyph's scale and place, and the next record gets the page matrix
            // back.
            cairo_save(cr);
            cairo_translate(cr, v[2], v[3]);
            cairo_scale(cr, v[0], v[1]);
            WalkOutline(font.outlines[r.glyph], [&](char op, const float* p) {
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
        case PageRecord::Text: {
            // No text is drawn when the page font failed to load.
            if (!font.cairo_face) break;
            cairo_set_font_face(cr, font.cairo_face);
            cairo_matrix_t m;
            cairo_matrix_init(&m, r.size * v[0], 0, 0, -r.size * v[1], 0, 0); // glyphs upright in y-up space
            cairo_set_font_matrix(cr, &m);
            cairo_move_to(cr, v[2], v[3]);
            cairo_show_text(cr, r.text.c_str());
            // show_text leaves a current point at the end of the text. new_path clears it, so the
            // next record starts a fresh path.
            cairo_new_path(cr);
            break;
        }
        }
    }
    png.clear();
    // cairo_status reports any error raised while drawing; the PNG is encoded only when there is
    // none.
    cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS && error)
        *error = std::string("the picture could not be drawn: ") + cairo_status_to_string(status);
    // scale pixels per point times 72 points per inch gives pixels per inch; dividing by 0.0254
    // metres per inch gives pixels per metre.
    if (status == CAIRO_STATUS_SUCCESS) AddResolution(png, scale * 72 / 0.0254);
    return status == CAIRO_STATUS_SUCCESS;
}

void* Open(const char* font_path, const unsigned char* const* outlines)
{
    // The PageFont is returned even when its font fails to load, so music is still drawn.
    return new PageFont(font_path, outlines);
}

bool WritePng(void* writer, const std::vector<PageRecord>& records, const PageBox& box, double scale, double max_pixels,
    std::string& png, std::string* error)
{
    return Png(records, box, scale, max_pixels, *static_cast<PageFont*>(writer), png, error);
}

std::string WriteSvg(
    void* writer, const std::vector<PageRecord>& records, const PageBox& box, double scale, bool real_text)
{
    return Svg(records, box, scale, *static_cast<PageFont*>(writer), real_text);
}

void Close(void* writer)
{
    // Frees the font: the cairo face first, then the FreeType face and library, as the destructor
    // orders them.
    delete static_cast<PageFont*>(writer);
}

} // namespace

LUDRA_MODULE_ENTRY const void* ludra_picture_calls()
{
    // The table is found through the symbol ludra_picture_calls. Its entries follow the member
    // order of PictureCalls, with abi set to PictureCalls::kAbi.
    static const PictureCalls calls = { PictureCalls::kAbi, Open, WritePng, WriteSvg, Close };
    return &calls;
}
