// Builds the 88 interface images (side panel, toolbar, bar buttons, key caps, dialog pictures, the help
// notice) as PNG files under data/icons/, the assembler file that embeds them, and a contact sheet.
// Run by hand (see tools/README.md); the outputs are committed.
//
//   g++ -O2 -std=c++17 tools/icongen.cpp -o /tmp/icongen $(pkg-config --cflags --libs freetype2) -lstb
//   /tmp/icongen TANGO_DIR FORKAWESOME_TTF DEJAVU_DIR data docs/icons.png
//
// Everything is drawn as filled polygons (font outlines included) with 4 x 4 supersampling and the
// nonzero rule, in straight-alpha RGBA floats, then written with the channel count each image needs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// [SECTION] Canvas and shapes

struct Pt {
    // A point in pixel space with y growing downward, so a contour listed left, right, then down
    // runs clockwise on screen; Rect and Ellipse both follow that direction, and holes come from
    // Reversed.
    double x, y;
};
using Contour = std::vector<Pt>;
using Shape = std::vector<Contour>;

// Straight (not premultiplied) colour in 0..1 floats; Blend and Encode rely on r, g and b staying
// independent of a.
struct Rgba {
    float r, g, b, a;
};
// Converts 0..255 channel values to floats; alpha is already a 0..1 fraction, so C(0, 0, 0,
// 0.035f) is a faint black.
Rgba C(int r, int g, int b, float a = 1)
{
    return { r / 255.f, g / 255.f, b / 255.f, a };
}

// Palette: calm greys and the accent colours of the interface.
const Rgba kPanel = C(221, 221, 204), kPaper = C(246, 246, 238), kRule = C(184, 185, 191), kInk = C(60, 60, 56),
           kDark = C(88, 88, 81), kBlue = C(49, 106, 197), kGreen = C(58, 138, 64), kRed = C(178, 48, 40),
           kWhite = C(255, 255, 255), kYellow = C(249, 237, 187), kOrange = C(237, 199, 86);

// An RGBA float image that starts fully transparent; every drawing call composites onto px through
// Blend, so drawing order is painting order.
struct Canvas {
    int w, h;
    std::vector<Rgba> px;
    Canvas(int w_, int h_)
        : w(w_)
        , h(h_)
        , px(static_cast<size_t>(w_) * h_, Rgba { 0, 0, 0, 0 })
    {
    }
    // Row-major access with no bounds check; callers outside Blend must stay inside 0..w-1 and
    // 0..h-1.
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }

    // Source-over compositing in straight alpha: the result's colour is the alpha-weighted mix
    // divided by the new alpha. Example: an opaque colour at cover 0.5 over a transparent pixel
    // gives a = 0.5, out = 0.5 and d.r = c.r * 0.5 / 0.5 = c.r, so soft edges keep their true
    // colour instead of darkening toward the black of the empty canvas.
    void Blend(int x, int y, Rgba c, float cover)
    {
        // Pixels outside the canvas and zero coverage are ignored, which lets shapes hang over the
        // canvas edge.
        if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
        Rgba& d = at(x, y);
        const float a = c.a * cover;
        const float out = a + d.a * (1 - a);
        // Guards the division below when both source and destination are fully transparent.
        if (out <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }

    // Fills with the nonzero rule; paint gives the colour at a pixel centre.
    void Fill(const Shape& s, const std::function<Rgba(double, double)>& paint)
    {
        // The shape's bounding box limits the scan to the rows and columns it can touch.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (auto& c : s)
            for (auto& p : c)
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        const int bx0 = std::max(0, static_cast<int>(std::floor(x0))),
                  by0 = std::max(0, static_cast<int>(std::floor(y0)));
        // The +1 keeps the last partly covered column and row; both ends are clamped to the
        // canvas.
        const int bx1 = std::min(w, static_cast<int>(std::ceil(x1)) + 1),
                  by1 = std::min(h, static_cast<int>(std::ceil(y1)) + 1);
        if (bx0 >= bx1 || by0 >= by1) return;
        const int bw = bx1 - bx0;
        // cover counts, per pixel column of the current row, how many of its 16 sub-samples (4
        // rows by 4 columns) fall inside the shape.
        std::vector<int> cover(static_cast<size_t>(bw), 0);
        // One flag per horizontal sub-sample for the current sub-row; flags instead of counts keep
        // overlapping spans from being counted twice.
        std::vector<int> sub(static_cast<size_t>(bw) * 4);
        std::vector<std::pair<double, int>> xs;
        for (int y = by0; y < by1; ++y) {
            std::fill(cover.begin(), cover.end(), 0);
            for (int j = 0; j < 4; ++j) {
                // Sub-rows sit at the centres of four equal slices of the pixel row: y + 0.125,
                // 0.375, 0.625, 0.875.
                const double sy = y + (j + 0.5) / 4;
                xs.clear();
                for (auto& c : s)
                    for (size_t i = 0; i < c.size(); ++i) {
                        const Pt a = c[i], b = c[(i + 1) % c.size()];
                        // Half-open test: an edge crosses only if exactly one end lies at or above
                        // sy, so a vertex exactly on the sample line is counted once and
                        // horizontal edges never.
                        if ((a.y <= sy) == (b.y <= sy)) continue;
                        const double t = (sy - a.y) / (b.y - a.y);
                        // Records the crossing x by linear interpolation, with +1 for an edge
                        // going down and -1 for one going up; the closing edge wraps from the last
                        // point to the first.
                        xs.push_back({ a.x + t * (b.x - a.x), b.y > a.y ? 1 : -1 });
                    }
                // Sorted by x (ties by direction), the crossings can be walked left to right
                // accumulating the winding number.
                std::sort(xs.begin(), xs.end());
                std::fill(sub.begin(), sub.end(), 0);
                int wind = 0;
                for (size_t k = 0; k < xs.size(); ++k) {
                    wind += xs[k].second;
                    // Nonzero rule: the span from this crossing to the next is inside whenever the
                    // running winding is not zero, so same-direction overlapping contours stay
                    // filled and a reversed inner contour cancels to a hole.
                    if (wind == 0 || k + 1 >= xs.size()) continue;
                    // Sub-samples at x = bx0 + (i + 0.5) / 4 inside [xa, xb).
                    const int ia = std::max(0, static_cast<int>(std::ceil((xs[k].first - bx0) * 4 - 0.5)));
                    // Example: a span from bx0 + 1.0 to bx0 + 2.0 gives ia = ceil(3.5) = 4 and ib
                    // = ceil(7.5) = 8, so samples 4..7 (x = 1.125 .. 1.875) are set, one full
                    // pixel column in this sub-row.
                    const int ib = std::min(bw * 4, static_cast<int>(std::ceil((xs[k + 1].first - bx0) * 4 - 0.5)));
                    for (int i = ia; i < ib; ++i)
                        sub[static_cast<size_t>(i)] = 1;
                }
                // Folds the four horizontal sub-samples of each pixel into that pixel's count for
                // the row.
                for (int i = 0; i < bw * 4; ++i)
                    cover[static_cast<size_t>(i / 4)] += sub[static_cast<size_t>(i)];
            }
            for (int x = bx0; x < bx1; ++x) {
                const int n = cover[static_cast<size_t>(x - bx0)];
                // paint is sampled once per pixel at its centre, and n / 16 becomes the coverage
                // fraction, so an edge pixel with 8 of 16 samples inside is blended at 0.5.
                if (n) Blend(x, y, paint(x + 0.5, y + 0.5), n / 16.f);
            }
        }
    }
    // Solid-colour fill through the same scan converter.
    void Fill(const Shape& s, Rgba c)
    {
        Fill(s, [c](double, double) { return c; });
    }
    // A vertical gradient from top to bottom over the rows y0..y1.
    void FillV(const Shape& s, Rgba top, Rgba bottom, double y0, double y1)
    {
        // y0 and y1 are in canvas pixels, independent of the shape's own extent; colours clamp to
        // top above y0 and to bottom below y1.
        Fill(s, [=](double, double y) {
            // The 1e-9 floor avoids a division by zero when y0 equals y1.
            const float t = static_cast<float>(std::clamp((y - y0) / std::max(1e-9, y1 - y0), 0.0, 1.0));
            return Rgba { top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t };
        });
    }
    // Composites another canvas with its top-left at (dx, dy); pixels falling outside this canvas
    // are dropped by Blend.
    void Draw(const Canvas& src, int dx, int dy, float alpha = 1)
    {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                Rgba c = src.px[static_cast<size_t>(y) * src.w + x];
                const float a = c.a;
                // The source alpha is passed as coverage and the colour made opaque, so Blend
                // applies the source alpha exactly once, scaled by alpha.
                c.a = 1;
                Blend(dx + x, dy + y, c, a * alpha);
            }
    }
};

// Four corners in clockwise screen order, so a Rect fills positively and a Reversed one cuts a
// hole.
Contour Rect(double x0, double y0, double x1, double y1)
{
    return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
}

// Builds four 9-point quarter arcs in the order top-right, bottom-right, bottom-left, top-left,
// sweeping angles -90..0, 0..90, 90..180 and 180..270 degrees, so the outline runs clockwise like
// Rect.
Contour RoundRect(double x0, double y0, double x1, double y1, double r)
{
    Contour c;
    // The radius is clamped to half the width and half the height; a 10 x 6 box with r = 5 gets r
    // = 3, turning the short sides into half circles.
    r = std::min({ r, (x1 - x0) / 2, (y1 - y0) / 2 });
    const double cx[4] = { x1 - r, x1 - r, x0 + r, x0 + r }, cy[4] = { y0 + r, y1 - r, y1 - r, y0 + r };
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 8; ++i) {
            const double a = (-90 + 90 * k + i * 90.0 / 8) * M_PI / 180;
            c.push_back({ cx[k] + r * std::cos(a), cy[k] + r * std::sin(a) });
        }
    return c;
}

// A 48-point polygon; rot is in radians and turns the ellipse about its centre, with positive
// values turning clockwise on the y-down canvas.
Contour Ellipse(double cx, double cy, double rx, double ry, double rot = 0)
{
    Contour c;
    for (int i = 0; i < 48; ++i) {
        const double a = i * 2 * M_PI / 48;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        c.push_back({ cx + x * std::cos(rot) - y * std::sin(rot), cy + x * std::sin(rot) + y * std::cos(rot) });
    }
    return c;
}

// Reverses the point order and so the winding direction; combined in one Shape with a forward
// contour, it becomes a hole under the nonzero rule.
Contour Reversed(Contour c)
{
    std::reverse(c.begin(), c.end());
    return c;
}

// A straight stroke of width t from a to b.
Contour Line(Pt a, Pt b, double t)
{
    // The length is floored at 1e-9 so a zero-length segment yields a degenerate quad instead of a
    // division by zero.
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::max(1e-9, std::hypot(dx, dy));
    // (nx, ny) is the unit normal scaled to half the thickness, so the quad spans t/2 on each side
    // of the segment.
    const double nx = -dy / l * t / 2, ny = dx / l * t / 2;
    return { { a.x + nx, a.y + ny }, { b.x + nx, b.y + ny }, { b.x - nx, b.y - ny }, { a.x - nx, a.y - ny } };
}

// [SECTION] Font outlines

struct Font {
    // Default null face.
    FT_Face face = nullptr;
};
// The FreeType library handle, set up once in main before any face is opened.
FT_Library ft;

// Collects a glyph outline as polygons while FreeType walks it; last is the current pen point the
// curve callbacks start from.
struct Flattener {
    Shape shape;
    Pt last;
    double s, ox, oy; // pixel = origin + unit * s, y flipped
    // Font units have y up and the canvas has y down, hence the subtraction from oy.
    Pt P(const FT_Vector* v) const { return { ox + v->x * s, oy - v->y * s }; }
};

// Loads the glyph for a character code in unscaled font units, scales each point by s around the
// origin (ox, oy), flattens its curves to polylines and optionally reports the horizontal advance
// in pixels.
Shape GlyphShape(FT_Face face, unsigned code, double s, double ox, double oy, double* advance = nullptr)
{
    Flattener f { {}, {}, s, ox, oy };
    const FT_UInt gi = FT_Get_Char_Index(face, code);
    // A character missing from the font ends the program, so every code passed here must exist in
    // the chosen face.
    if (!gi || FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE)) {
        std::fprintf(stderr, "missing glyph U+%04X\n", code);
        std::exit(1);
    }
    // The advance is taken in font units (FT_LOAD_NO_SCALE) and scaled by the same s as the
    // outline.
    if (advance) *advance = face->glyph->advance.x * s;
    // Value-initialised, so shift and delta are zero and FreeType passes coordinates through
    // unchanged.
    FT_Outline_Funcs funcs {};
    // Each move_to opens a new contour; FreeType closes contours implicitly, which matches Fill's
    // wrap from the last point to the first.
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* d = static_cast<Flattener*>(u);
        d->shape.push_back({});
        d->last = d->P(to);
        d->shape.back().push_back(d->last);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* d = static_cast<Flattener*>(u);
        d->last = d->P(to);
        d->shape.back().push_back(d->last);
        return 0;
    };
    // Flattens a quadratic curve into 12 segments; points start at i = 1 because the start point
    // p0 is already in the contour.
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        auto* d = static_cast<Flattener*>(u);
        const Pt p0 = d->last, p1 = d->P(c), p2 = d->P(to);
        for (int i = 1; i <= 12; ++i) {
            const double t = i / 12.0, m = 1 - t;
            d->shape.back().push_back(
                { m * m * p0.x + 2 * m * t * p1.x + t * t * p2.x, m * m * p0.y + 2 * m * t * p1.y + t * t * p2.y });
        }
        d->last = p2;
        return 0;
    };
    // Cubic curves get 16 segments with the same scheme; whether conic or cubic callbacks fire
    // depends on the font's outline format.
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* d = static_cast<Flattener*>(u);
        const Pt p0 = d->last, p1 = d->P(c1), p2 = d->P(c2), p3 = d->P(to);
        for (int i = 1; i <= 16; ++i) {
            const double t = i / 16.0, m = 1 - t;
            d->shape.back().push_back(
                { m * m * m * p0.x + 3 * m * m * t * p1.x + 3 * m * t * t * p2.x + t * t * t * p3.x,
                    m * m * m * p0.y + 3 * m * m * t * p1.y + 3 * m * t * t * p2.y + t * t * t * p3.y });
        }
        d->last = p3;
        return 0;
    };
    // The result of the walk is not checked; an outline that fails to decompose simply yields
    // fewer contours.
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &f);
    return f.shape;
}

// Scans every point; an empty shape leaves the sentinel values 1e9 and -1e9 in place.
void Bounds(const Shape& s, double* x0, double* y0, double* x1, double* y1)
{
    *x0 = *y0 = 1e9;
    *x1 = *y1 = -1e9;
    for (auto& c : s)
        for (auto& p : c)
            *x0 = std::min(*x0, p.x), *y0 = std::min(*y0, p.y), *x1 = std::max(*x1, p.x), *y1 = std::max(*y1, p.y);
}

// An icon-font glyph fitted into the box (keeping its proportions, centred).
Shape IconGlyph(FT_Face face, unsigned code, double bx0, double by0, double bx1, double by1)
{
    // Loaded at scale 1 with the origin at 0, so the points are raw font units with y already
    // flipped.
    Shape s = GlyphShape(face, code, 1, 0, 0);
    double x0, y0, x1, y1;
    Bounds(s, &x0, &y0, &x1, &y1);
    // One scale for both axes keeps the glyph's proportions. Example: a glyph 1000 wide and 800
    // tall in a 14 x 14 box gives k = min(0.014, 0.0175) = 0.014, so it ends up 14 x 11.2.
    const double k = std::min((bx1 - bx0) / (x1 - x0), (by1 - by0) / (y1 - y0));
    // Offsets that move the glyph's scaled bounding-box centre onto the box centre.
    const double ox = (bx0 + bx1) / 2 - (x0 + x1) / 2 * k, oy = (by0 + by1) / 2 - (y0 + y1) / 2 * k;
    for (auto& c : s)
        for (auto& p : c)
            p = { ox + p.x * k, oy + p.y * k };
    return s;
}

// Opened in main; every text and glyph drawing function below uses these faces.
FT_Face sans, sans_bold, icons_font;

// Sums per-byte advances with no kerning, so it suits single-byte text only; it also builds each
// outline and discards it.
double TextWidth(FT_Face face, const std::string& text, double px)
{
    const double s = px / face->units_per_EM;
    double x = 0, adv = 0;
    for (unsigned char ch : text) {
        GlyphShape(face, ch, s, 0, 0, &adv);
        x += adv;
    }
    return x;
}

// Text with its baseline at y; align 0 left, 1 centred, 2 right.
void Text(Canvas& cv, FT_Face face, const std::string& text, double x, double y, double px, Rgba colour, int align = 0)
{
    // Pixel size divided by units per em gives the scale from font units to pixels.
    const double s = px / face->units_per_EM;
    // Moves the start left by half the width when centred (align 1) or the whole width when
    // right-aligned (2).
    if (align) x -= TextWidth(face, text, px) * (align == 1 ? 0.5 : 1);
    Shape all;
    for (unsigned char ch : text) {
        double adv = 0;
        Shape g = GlyphShape(face, ch, s, x, y, &adv);
        // All glyphs go into one Shape and are filled in a single pass, so touching or overlapping
        // glyph contours are counted once and never blended twice.
        all.insert(all.end(), g.begin(), g.end());
        x += adv;
    }
    cv.Fill(all, colour);
}

// [SECTION] Pieces shared by several images

std::string tango_dir;

// Decodes any PNG forced to 4 channels and converts it to straight-alpha floats; an unreadable
// file ends the program.
Canvas LoadPng(const std::string& path)
{
    int w, h, n;
    unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!p) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    Canvas c(w, h);
    for (int i = 0; i < w * h; ++i)
        c.px[static_cast<size_t>(i)] = C(p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3] / 255.f);
    stbi_image_free(p);
    return c;
}

// Builds the path as DIR/SIZExSIZE/name, e.g. size 16 and "actions/view-refresh.png" gives
// DIR/16x16/actions/view-refresh.png.
Canvas Tango(int size, const char* name)
{
    return LoadPng(tango_dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/" + name);
}

// A sheet of paper with a folded corner, the base of the import and export icons.
void Page(Canvas& cv, double x0, double y0, double x1, double y1)
{
    // The folded corner takes 30 percent of the page width; for the 20-wide page in PageWithBadge
    // that is 6 pixels.
    const double f = (x1 - x0) * 0.3;
    const Contour outer = { { x0, y0 }, { x1 - f, y0 }, { x1, y0 + f }, { x1, y1 }, { x0, y1 } };
    cv.Fill({ outer }, kDark);
    // Inset by 1 pixel so the dark outer shape shows as a border; the 0.4 pulls the inner diagonal
    // in to keep that border along the fold.
    const Contour inner = { { x0 + 1, y0 + 1 }, { x1 - f - 0.4, y0 + 1 }, { x1 - 1, y0 + f + 0.4 }, { x1 - 1, y1 - 1 },
        { x0 + 1, y1 - 1 } };
    cv.FillV({ inner }, kWhite, C(232, 232, 222), y0, y1);
    // The fold triangle is drawn last, over the gradient, in a mid grey.
    cv.Fill({ { { x1 - f, y0 }, { x1 - f, y0 + f }, { x1, y0 + f } } }, C(200, 200, 190));
}

// A filled arrow pointing right from (x0, cy) to x1, body thickness t, head size hs.
Contour ArrowRight(double x0, double x1, double cy, double t, double hs)
{
    // Seven points: body top edge, head's upper barb, tip, lower barb, body bottom edge. The head
    // starts hs before x1 and reaches hs above and below cy.
    return { { x0, cy - t / 2 }, { x1 - hs, cy - t / 2 }, { x1 - hs, cy - hs }, { x1, cy }, { x1 - hs, cy + hs },
        { x1 - hs, cy + t / 2 }, { x0, cy + t / 2 } };
}

// Reflects about the vertical line x = cx; a reflection flips winding, so the contour is reversed
// to keep its original direction and holes stay holes.
Contour Mirror(Contour c, double cx)
{
    for (auto& p : c)
        p.x = 2 * cx - p.x;
    return Reversed(c);
}

// Rotates about (cx, cy) by deg degrees, clockwise on screen because y points down.
Contour Rotated(Contour c, double cx, double cy, double deg)
{
    const double a = deg * M_PI / 180;
    for (auto& p : c) {
        const double x = p.x - cx, y = p.y - cy;
        p = { cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a) };
    }
    return c;
}

// A small note for the bar buttons and quantize buttons: head at (hx, hy), stem up.
void Note(Canvas& cv, double hx, double hy, double size, Rgba ink)
{
    // The head is tilted -0.45 rad, and the stem rises 2.4 sizes from the head's right side.
    cv.Fill({ Ellipse(hx, hy, size * 0.62, size * 0.42, -0.45) }, ink);
    cv.Fill({ Rect(hx + size * 0.42, hy - size * 2.4, hx + size * 0.62, hy - size * 0.1) }, ink);
}

// A keyboard key cap, w x 18, light face with a darker lower lip.
Canvas KeyCap(int w)
{
    // Three layers: a grey rim, a darker gradient for the lip, then a light face that stops at y
    // 14, leaving about 2.5 pixels of lip visible below.
    Canvas cv(w, 18);
    cv.Fill({ RoundRect(0.5, 0.5, w - 0.5, 17.5, 3) }, C(128, 128, 120));
    cv.FillV({ RoundRect(1.5, 1.5, w - 1.5, 16.5, 2.2) }, C(200, 200, 192), C(176, 176, 168), 1.5, 16.5);
    cv.FillV({ RoundRect(2, 1.5, w - 2, 14, 2) }, C(255, 255, 252), C(232, 232, 224), 1.5, 14);
    return cv;
}

// The base triangle points down; deg turns it about (9, 7.8). Example: with deg 90 the downward
// direction (0, 1) becomes (-1, 0), so the key points left, as icon_key_left uses.
Canvas KeyArrow(double deg)
{
    Canvas cv = KeyCap(18);
    cv.Fill({ Rotated({ { 5.5, 6 }, { 12.5, 6 }, { 9, 10.5 } }, 9, 7.8, deg) }, kInk);
    return cv;
}

// button selects one of the three rectangles in parts as the highlighted area.
Canvas Mouse(int button) // 0 left, 1 middle, 2 right
{
    Canvas cv(16, 16);
    cv.Fill({ RoundRect(3, 0.5, 13, 15.5, 4.5) }, kDark);
    cv.Fill({ RoundRect(4, 1.5, 12, 14.5, 3.6) }, kWhite);
    const Contour parts[3] = { Rect(4, 1.5, 8, 7), Rect(7, 1.5, 9, 7), Rect(8, 1.5, 12, 7) };
    Shape hit = { parts[button] };
    // The mask repeats the body's inner rounded rectangle; multiplying the blue layer's alpha by
    // it clips the highlight to the rounded top of the mouse.
    Canvas mask(16, 16);
    mask.Fill({ RoundRect(4, 1.5, 12, 14.5, 3.6) }, kWhite);
    Canvas fill(16, 16);
    fill.Fill(hit, kBlue);
    for (size_t i = 0; i < fill.px.size(); ++i)
        fill.px[i].a *= mask.px[i].a;
    cv.Draw(fill, 0, 0);
    // Drawn after the highlight so the horizontal divider and the centre split stay visible over
    // it.
    cv.Fill({ Rect(4, 7, 12, 7.8) }, kDark);
    cv.Fill({ Rect(7.6, 1.5, 8.4, 7) }, kDark);
    return cv;
}

// [SECTION] The images

struct Image {
    const char* name;
    // Also decides the channel count Encode writes and how main previews the image on the sheet.
    int w, h, channels; // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    // Builds the picture; main requires its size to match w and h exactly.
    std::function<Canvas()> draw;
};

Canvas Greyed(Canvas c)
{
    for (auto& p : c.px) {
        // Luma with 0.3, 0.59 and 0.11 weights, then 55 percent of it plus 45 percent of a 0.62
        // grey: black becomes about 0.28 and white about 0.83, a flat, light look for disabled
        // icons. Alpha is unchanged.
        const float l = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
        p.r = p.g = p.b = l * 0.55f + 0.62f * 0.45f;
    }
    return c;
}

Canvas SideBackground(bool pressed)
{
    // Painted fully opaque because these images are written with 3 channels; the button face
    // occupies the top-left 38 x 38 of the 64 x 64 image.
    Canvas cv(64, 64);
    cv.Fill({ Rect(0, 0, 64, 64) }, kPanel);
    cv.Fill({ RoundRect(0.5, 0.5, 37.5, 37.5, 5) }, pressed ? C(194, 118, 43) : kOrange);
    if (pressed)
        cv.FillV({ RoundRect(1.5, 1.5, 36.5, 36.5, 4) }, C(240, 200, 120), C(250, 226, 151), 1.5, 36.5);
    else
        cv.FillV({ RoundRect(1.5, 1.5, 36.5, 36.5, 4) }, C(252, 244, 212), kYellow, 1.5, 36.5);
    return cv;
}

Canvas Glyph(int w, int h, unsigned code, Rgba ink, double margin = 1)
{
    Canvas cv(w, h);
    // margin insets the glyph's fitting box on every side, so larger margins give smaller glyphs.
    cv.Fill(IconGlyph(icons_font, code, margin, margin, w - margin, h - margin), ink);
    return cv;
}

// The side panel's document icons: a page with a coloured badge glyph.
Canvas PageWithBadge(unsigned code, Rgba badge)
{
    Canvas cv(32, 32);
    // The page sits left of centre so the badge in the bottom-right corner can overlap it.
    Page(cv, 5.5, 2.5, 25.5, 29.5);
    for (int i = 0; i < 5; ++i)
        cv.Fill({ Rect(8.5, 9 + i * 2.6, 20, 9.7 + i * 2.6) }, kRule);
    // The badge reaches the canvas edge at 31, with the white glyph inset about 2.5 pixels inside
    // it.
    cv.Fill({ RoundRect(13, 15, 31, 31, 3) }, badge);
    cv.Fill(IconGlyph(icons_font, code, 15.5, 17.5, 28.5, 28.5), kWhite);
    return cv;
}

Canvas ImportTab()
{
    Canvas cv(32, 32);
    // The page is shifted right to leave room for the arrow entering from the left.
    Page(cv, 9.5, 2.5, 29.5, 29.5);
    // Tab staff lines with a few x's.
    for (int i = 0; i < 4; ++i) {
        const double y = 10 + i * 4.2;
        cv.Fill({ Rect(12, y, 27, y + 0.8) }, kRule);
    }
    for (auto xy : { Pt { 16, 10.4 }, Pt { 22, 10.4 }, Pt { 19, 14.6 }, Pt { 16, 23 }, Pt { 22, 23 } }) {
        cv.Fill({ Line({ xy.x - 1.6, xy.y - 1.6 }, { xy.x + 1.6, xy.y + 1.6 }, 1.2) }, kInk);
        cv.Fill({ Line({ xy.x - 1.6, xy.y + 1.6 }, { xy.x + 1.6, xy.y - 1.6 }, 1.2) }, kInk);
    }
    // A darker, larger arrow first, then a lighter, thinner one inside it, which leaves a dark
    // outline.
    cv.Fill({ ArrowRight(1, 15, 20, 4, 5.5) }, C(40, 110, 40));
    cv.Fill({ ArrowRight(2, 14, 20, 2.2, 4.2) }, C(96, 186, 86));
    return cv;
}

Canvas LayoutWindows(const char* badge)
{
    Canvas cv(32, 32);
    // The 32-pixel base picture, with a 16-pixel badge composited over its bottom-right quarter.
    cv.Draw(Tango(32, "apps/preferences-system-windows.png"), 0, 0);
    Canvas b = Tango(16, badge);
    cv.Draw(b, 16, 16);
    return cv;
}

Canvas PagesIcon(int w, int pages, int sign) // sign: +1 plus, -1 minus, 0 none
{
    Canvas cv(w, 15);
    for (int i = 0; i < pages; ++i) {
        // Pages are 8 wide and step by 7, so neighbours share a 1-pixel border; with w = 23 and 2
        // pages they span 0.5..15.5 and the sign is centred at x 19.
        const double x = 0.5 + i * 7;
        cv.Fill({ Rect(x, 1.5, x + 8, 13.5) }, kDark);
        cv.Fill({ Rect(x + 1, 2.5, x + 7, 12.5) }, kWhite);
        for (int k = 0; k < 3; ++k)
            cv.Fill({ Rect(x + 2, 4.5 + k * 2.5, x + 6, 5.3 + k * 2.5) }, kRule);
    }
    if (sign) {
        const double cx = w - 4, cy = 7.5;
        // The horizontal bar serves both signs; only plus adds the vertical bar.
        cv.Fill({ Rect(cx - 3.5, cy - 0.9, cx + 3.5, cy + 0.9) }, sign > 0 ? kGreen : kRed);
        if (sign > 0) cv.Fill({ Rect(cx - 0.9, cy - 3.5, cx + 0.9, cy + 3.5) }, kGreen);
    }
    return cv;
}

Canvas FramePages()
{
    Canvas cv(14, 15);
    cv.Fill({ Rect(3, 3.5, 11, 11.5) }, kDark);
    cv.Fill({ Rect(4, 4.5, 10, 10.5) }, kWhite);
    // Corner brackets around the page.
    for (auto corner : { Pt { 0.5, 0.5 }, Pt { 13.5, 0.5 }, Pt { 0.5, 14.5 }, Pt { 13.5, 14.5 } }) {
        // sx and sy point inward from each corner, so each bracket arm grows toward the page.
        const double sx = corner.x < 7 ? 1 : -1, sy = corner.y < 7 ? 1 : -1;
        // min and max keep x0 < x1 and y0 < y1 whichever way the arm grows, so each Rect keeps the
        // same winding.
        cv.Fill({ Rect(std::min(corner.x, corner.x + 4 * sx), std::min(corner.y, corner.y + 1.2 * sy),
                    std::max(corner.x, corner.x + 4 * sx), std::max(corner.y, corner.y + 1.2 * sy)) },
            kBlue);
        cv.Fill({ Rect(std::min(corner.x, corner.x + 1.2 * sx), std::min(corner.y, corner.y + 4 * sy),
                    std::max(corner.x, corner.x + 1.2 * sx), std::max(corner.y, corner.y + 4 * sy)) },
            kBlue);
    }
    return cv;
}

Canvas SmallArrow(bool up)
{
    Canvas cv(11, 11);
    // An upward arrow: tip at the top, head 9 wide, stem 3 wide.
    Contour a = { { 5.5, 1 }, { 10, 6 }, { 7, 6 }, { 7, 10 }, { 4, 10 }, { 4, 6 }, { 1, 6 } };
    if (!up)
        for (auto& p : a)
            p.y = 11 - p.y;
    cv.Fill({ a }, C(150, 150, 140));
    return cv;
}

// The quantize buttons, 8 x 13: a note with 0-3 flags; triplets carry a small 3 above.
Canvas Quant(int flags, bool triplet)
{
    Canvas cv(8, 13);
    const Rgba ink = triplet ? C(40, 80, 160) : kInk;
    cv.Fill({ Ellipse(2.6, 10.6, 2.3, 1.7, -0.45) }, ink);
    // The stem top works out to y 1 without a triplet and y 2.5 with one, leaving room for the
    // small 3.
    cv.Fill({ Rect(4, 2.5 + (triplet ? 1.5 : 0) - 1.5, 4.9, 10.4) }, ink);
    for (int i = 0; i < flags; ++i) {
        // Flags step down 2.2 pixels from the stem top, shifted 1.5 lower for triplets like the
        // stem.
        const double y = 1 + (triplet ? 1.5 : 0) + i * 2.2;
        cv.Fill({ { { 4.9, y }, { 7.6, y + 2.6 }, { 7.6, y + 3.8 }, { 4.9, y + 1.4 } } }, ink);
    }
    if (triplet) {
        // A 3-pixel "3" in the top-left corner.
        for (auto r : { Contour(Rect(0, 0, 3, 0.8)), Contour(Rect(1, 1.6, 3, 2.4)), Contour(Rect(0, 3.2, 3, 4)),
                 Contour(Rect(2.2, 0, 3, 4)) })
            cv.Fill({ r }, ink);
    }
    return cv;
}

Canvas Simile(int slashes)
{
    Canvas cv(16, 16);
    // One slash stands at the centre; two stand 2 pixels either side, at x 6 and 10.
    const double cx = 8, off = slashes == 2 ? 2 : 0;
    for (int i = 0; i < slashes; ++i) {
        const double x = cx - off + i * 2 * off;
        // Each slash is a parallelogram leaning right, 2.4 wide at top and bottom.
        cv.Fill({ { { x - 4.2, 13 }, { x + 1.8, 3 }, { x + 4.2, 3 }, { x - 1.8, 13 } } }, kInk);
    }
    // The dots sit 4.5 beyond the outermost slashes: at x 3.5 and 12.5 for one slash, 1.5 and 14.5
    // for two.
    cv.Fill({ Ellipse(cx - off - 4.5, 5, 1.4, 1.4) }, kInk);
    cv.Fill({ Ellipse(cx + off + 4.5, 11, 1.4, 1.4) }, kInk);
    return cv;
}

Canvas RepeatSign(bool begin)
{
    Canvas cv(16, 16);
    // Thick bar, thin bar, then two dots to their right, which gives the beginning sign; the end
    // sign is its mirror.
    Shape s = { Rect(2, 1, 5, 15), Rect(6.5, 1, 7.7, 15) };
    s.push_back(Ellipse(11, 6, 1.5, 1.5));
    s.push_back(Ellipse(11, 10, 1.5, 1.5));
    if (!begin)
        for (auto& c : s)
            c = Mirror(c, 8);
    cv.Fill(s, kInk);
    return cv;
}

Canvas NotesCount(int sign)
{
    Canvas cv(16, 16);
    Note(cv, 5, 12.5, 3.2, kInk);
    const Rgba col = sign > 0 ? kGreen : kRed;
    // A minus bar top right; the plus adds a vertical bar through its middle.
    cv.Fill({ Rect(9, 3.2, 15, 4.8) }, col);
    if (sign > 0) cv.Fill({ Rect(11.2, 1, 12.8, 7) }, col);
    return cv;
}

Canvas PlayAutoscroll()
{
    Canvas cv(16, 16);
    cv.Fill(IconGlyph(icons_font, 0xF04B, 0.5, 2, 9.5, 14), kGreen);
    cv.Fill(IconGlyph(icons_font, 0xF101, 9, 4, 15.5, 12), kBlue);
    return cv;
}

// [SECTION] Dialog pictures and the help notice

// A dialog panel: a soft shadow, a frame in the rule colour and paper inside.
void DialogPanel(Canvas& cv, double x0, double y0, double x1, double y1)
{
    // Six translucent layers from the widest (i = 6) to the narrowest, offset 3 right and 5 down;
    // at 0.035 each, overlaps build a shadow that darkens toward the panel.
    for (int i = 6; i >= 1; --i)
        cv.Fill({ RoundRect(x0 - i + 3, y0 - i + 5, x1 + i + 3, y1 + i + 5, 10 + i) }, C(0, 0, 0, 0.035f));
    cv.Fill({ RoundRect(x0, y0, x1, y1, 9) }, C(150, 150, 140));
    // The gradient runs over the panel's full height.
    cv.FillV({ RoundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 8) }, C(250, 250, 244), kPaper, y0, y1);
}

// A small staff with a groove, for the About page and the notice.
void Groove(Canvas& cv, double x0, double y0, double wdt, double ss)
{
    for (int i = 0; i < 5; ++i)
        cv.Fill({ Rect(x0, y0 + i * ss, x0 + wdt, y0 + i * ss + std::max(1.0, ss * 0.1)) }, kInk);
    cv.Fill({ Rect(x0, y0, x0 + ss * 0.15, y0 + 4 * ss + 1) }, kInk);
    cv.Fill({ Rect(x0 + wdt - ss * 0.15, y0, x0 + wdt, y0 + 4 * ss + 1) }, kInk);
    const int n = 8;
    // Eight evenly spaced notes between the inner margins; with wdt 380 and ss 14 as in About,
    // step = (380 - 28) / 8 = 44.
    const double step = (wdt - 2 * ss) / n;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + ss + i * step;
        // Hi-hat cross above the staff, kick and snare heads.
        const double cy = y0 - ss * 0.5;
        cv.Fill({ Line({ x - ss * 0.4, cy - ss * 0.4 }, { x + ss * 0.4, cy + ss * 0.4 }, ss * 0.16) }, kInk);
        cv.Fill({ Line({ x - ss * 0.4, cy + ss * 0.4 }, { x + ss * 0.4, cy - ss * 0.4 }, ss * 0.16) }, kInk);
        double low = cy;
        // Kick heads on notes 0, 4 and 5 at 3.5 spaces, between the fourth and fifth lines; snare
        // heads on notes 2 and 6 at 1.5 spaces. Other notes keep only the cross.
        if (i % 4 == 0 || i == 5) {
            low = y0 + 3.5 * ss;
            cv.Fill({ Ellipse(x, low, ss * 0.6, ss * 0.42, -0.4) }, kInk);
        }
        if (i % 4 == 2) {
            low = y0 + 1.5 * ss;
            cv.Fill({ Ellipse(x, low, ss * 0.6, ss * 0.42, -0.4) }, kInk);
        }
        // The stem runs from 2.6 spaces above the cross down to the lowest head, or to the cross
        // when no head is drawn.
        cv.Fill({ Rect(x + ss * 0.45, cy - 2.6 * ss, x + ss * 0.58, low) }, kInk);
    }
    for (int b = 0; b < 2; ++b) {
        // Two beams, over notes 0..3 and 4..7, each starting at its first stem and ending at the
        // fourth stem's right edge (3 steps plus the 0.13-space stem width further on).
        const double xa = x0 + ss + b * 4 * step + ss * 0.45, xb = xa + 3 * step + ss * 0.13;
        cv.Fill({ Rect(xa, y0 - 3.1 * ss, xb, y0 - 2.6 * ss) }, kInk);
    }
}

Canvas About()
{
    // Full 1024 square with the panel in the middle; the rest stays transparent.
    Canvas cv(1024, 1024);
    DialogPanel(cv, 141, 235, 883, 789);
    cv.Fill({ RoundRect(312, 246, 747, 416, 8) }, C(236, 236, 224));
    Groove(cv, 340, 300, 380, 14);
    // Centred text (align 1) at x 512, the canvas middle.
    Text(cv, sans_bold, "Ludra", 512, 470, 44, kInk, 1);
    Text(cv, sans, "Drum notation: write, engrave, play.", 512, 505, 17, kDark, 1);
    // The link area at 177..292 x 568..588 opens the manual; the OK button sits at 359..425 x 703..730.
    Text(cv, sans, "The manual", 177, 583, 13, kBlue);
    // The underline measures the link text with TextWidth so it matches the drawn text exactly, 1
    // pixel tall just below the baseline.
    cv.Fill({ Rect(177, 586, 177 + TextWidth(sans, "The manual", 13), 587) }, kBlue);
    const char* lines[] = {
        "Free software under the GNU General Public License,",
        "version 2 or later. Drum samples: hydrogen-drumkits",
        "(ForzeeStereo, Gimme A Hand), GPL-2. Music glyphs:",
        "Emmentaler (LilyPond), Noto Music, Liberation; OFL-1.1.",
        "Icons: Tango, Fork Awesome. Screen font: DejaVu.",
    };
    for (int i = 0; i < 5; ++i)
        Text(cv, sans, lines[i], 330, 560 + i * 21, 13, kDark);
    return cv;
}

// The preferences dialog's panel. Its widgets are drawn by the program over it: the tabs in the column at
// x 179..305 (rows from y 246, 41 apart), the four buttons at x 182..308 from y 643, and the page from
// (360, 278) on (image pixels, y down).
Canvas Prefs()
{
    // Same frame and shadow as the About picture, so both dialogs line up.
    Canvas cv(1024, 1024);
    DialogPanel(cv, 141, 235, 883, 789);
    cv.FillV({ RoundRect(150, 240, 338, 780, 6) }, C(236, 236, 224), C(228, 228, 214), 240, 780);
    // The vertical rule separates the tab column from the page; the horizontal one sits above the
    // buttons.
    cv.Fill({ Rect(338, 250, 339, 770) }, kRule);
    cv.Fill({ Rect(165, 620, 323, 621) }, kRule);
    return cv;
}

Canvas PrefsTab()
{
    // A single tab face in the pressed colours of the side panel, on a transparent canvas.
    Canvas cv(256, 64);
    // The tab button spans x 11..137 of this picture; the page begins right of x 192.
    cv.Fill({ RoundRect(3, 15, 150, 49, 6) }, C(194, 118, 43));
    cv.FillV({ RoundRect(4, 16, 149, 48, 5) }, C(252, 244, 212), kYellow, 16, 48);
    return cv;
}

// Over the notation key grid: 22 columns of 17 pixels. Columns 0..10 show the staff position they stand
// for (a head on a small staff, from above the top line to below the bottom line); 11..19 the note
// heads; 20 a cross with the open mark, 21 a cross with the half-open mark.
Canvas NotationKey()
{
    // 22 columns of 17 pixels use 374 of the 512 pixels; the rest stays transparent.
    Canvas cv(512, 32);
    const double ss = 4, top = 8;
    // The small staff spans columns 0..10 only (11 x 17 = 187 pixels), 4 pixels between lines,
    // starting at y 8.
    for (int l = 0; l < 5; ++l)
        cv.Fill({ Rect(0, top + l * ss, 187, top + l * ss + 0.8) }, kDark);
    for (int c = 0; c < 11; ++c)
        cv.Fill({ Ellipse(c * 17 + 8.5, top + (c / 2.0 - 0.5) * ss + 0.4, 2.6, 1.9, -0.4) }, kInk);
    const auto cross = [&](double cx, double cy, double r) {
        cv.Fill({ Line({ cx - r, cy - r }, { cx + r, cy + r }, 1.1) }, kInk);
        cv.Fill({ Line({ cx - r, cy + r }, { cx + r, cy - r }, 1.1) }, kInk);
    };
    // The remaining columns share one centre line at y 20; the reversed inner contours below make
    // the hollow heads.
    for (int c = 11; c < 22; ++c) {
        const double cx = c * 17 + 8.5, cy = 20;
        switch (c) {
        case 11:
            cv.Fill({ Ellipse(cx, cy, 3.4, 2.5, -0.4) }, kInk);
            break;
        case 12:
            cv.Fill({ Ellipse(cx, cy, 3.4, 2.5, -0.4), Reversed(Ellipse(cx, cy, 2.4, 1.4, -0.4)) }, kInk);
            break;
        case 13:
            cross(cx, cy, 2.5);
            break;
        case 14:
            cv.Fill({ Ellipse(cx, cy, 3.2, 3.2), Reversed(Ellipse(cx, cy, 2.2, 2.2)) }, kInk);
            break;
        case 15:
            cv.Fill({ Ellipse(cx, cy, 3.6, 3.6), Reversed(Ellipse(cx, cy, 2.7, 2.7)) }, kInk);
            cross(cx, cy, 2.2);
            break;
        case 16:
            cv.Fill({ { { cx - 3.5, cy + 3 }, { cx + 3.5, cy + 3 }, { cx, cy - 3 } } }, kInk);
            break;
        case 17:
            cv.Fill({ { { cx - 3.5, cy + 3 }, { cx + 3.5, cy + 3 }, { cx, cy - 3 } },
                        Reversed({ { cx - 2, cy + 2.2 }, { cx + 2, cy + 2.2 }, { cx, cy - 1.3 } }) },
                kInk);
            break;
        case 18:
            cv.Fill({ { { cx - 3.5, cy }, { cx, cy - 3.5 }, { cx + 3.5, cy }, { cx, cy + 3.5 } } }, kInk);
            break;
        case 19:
            cv.Fill({ { { cx - 3.5, cy }, { cx, cy - 3.5 }, { cx + 3.5, cy }, { cx, cy + 3.5 } },
                        Reversed({ { cx - 2.2, cy }, { cx, cy - 2.2 }, { cx + 2.2, cy }, { cx, cy + 2.2 } }) },
                kInk);
            break;
        case 20:
            cross(cx, cy, 2.5);
            // The open mark is a ring 9 pixels above the cross.
            cv.Fill({ Ellipse(cx, cy - 9, 2.2, 2.2), Reversed(Ellipse(cx, cy - 9, 1.3, 1.3)) }, kInk);
            break;
        // Column 21: a slightly larger ring with a slash through it for the half-open mark.
        default:
            cross(cx, cy, 2.5);
            cv.Fill({ Ellipse(cx, cy - 9, 2.4, 2.4), Reversed(Ellipse(cx, cy - 9, 1.5, 1.5)) }, kInk);
            cv.Fill({ Line({ cx - 3, cy - 6 }, { cx + 3, cy - 12 }, 0.9) }, kInk);
        }
    }
    return cv;
}

Canvas HelpNotice()
{
    Canvas cv(512, 64);
    // Rule-coloured border 1 pixel outside the paper face.
    cv.Fill({ RoundRect(60.5, 8.5, 460.5, 56.5, 6) }, kRule);
    cv.FillV({ RoundRect(61.5, 9.5, 459.5, 55.5, 5) }, C(252, 252, 246), kPaper, 9, 56);
    Text(cv, sans_bold, "Ludra", 76, 29, 15, kInk);
    Text(cv, sans, "F1 opens the manual, F2 shows what each control does.", 76, 47, 12, kDark);
    return cv;
}

std::vector<Image> Images()
{
    // Each helper returns a closure, so the pictures are drawn only when main calls draw.
    const auto tango = [](int size, const char* name) { return [=] { return Tango(size, name); }; };
    // Wraps a drawer so the disabled image is always computed from the same drawer as its enabled
    // version.
    const auto grey = [](std::function<Canvas()> f) { return [=] { return Greyed(f()); }; };
    const auto glyph = [](int w, int h, unsigned code, Rgba ink, double margin = 1) {
        return [=] { return Glyph(w, h, code, ink, margin); };
    };
    // Drawers used for both an enabled image and its greyed version are named once here and reused
    // in the list.
    std::function<Canvas()> save
        = tango(32, "actions/document-save.png"),
        exp_wav = [] { return PageWithBadge(0xF001, kBlue); }, undo = tango(32, "actions/edit-undo.png"),
        redo = tango(32, "actions/edit-redo.png"), restore = [] { return LayoutWindows("actions/view-refresh.png"); },
        frame = FramePages, inc = [] { return PagesIcon(23, 2, 1); }, dec = [] { return PagesIcon(23, 2, -1); },
        up = glyph(16, 16, 0xF077, kDark, 2.5), down = glyph(16, 16, 0xF078, kDark, 2.5),
        left = glyph(16, 16, 0xF053, kDark, 2.5), right = glyph(16, 16, 0xF054, kDark, 2.5),
        dup = glyph(16, 16, 0xF0C5, kInk, 1.5), rem = glyph(16, 16, 0xF00D, kRed, 2.5),
        more = [] { return NotesCount(1); }, fewer = [] { return NotesCount(-1); }, rep1 = [] { return Simile(1); },
        rep2 = [] { return Simile(2); }, play = glyph(16, 16, 0xF04B, kGreen, 2), play_auto = PlayAutoscroll;
    return {
        { "icon_hot", 64, 64, 3, [] { return SideBackground(false); } },
        { "icon_clicked", 64, 64, 3, [] { return SideBackground(true); } },
        { "icon_new_file", 32, 32, 4, tango(32, "actions/document-new.png") },
        { "icon_open_file", 32, 32, 4, tango(32, "actions/document-open.png") },
        { "icon_save_file", 32, 32, 4, save },
        { "icon_save_as_file", 32, 32, 4, tango(32, "actions/document-save-as.png") },
        { "icon_import_tab", 32, 32, 4, ImportTab },
        { "icon_export_pdf", 32, 32, 4, [] { return PageWithBadge(0xF1C1, kRed); } },
        { "icon_export_wav", 32, 32, 4, exp_wav },
        { "icon_undo", 32, 32, 4, undo },
        { "icon_redo", 32, 32, 4, redo },
        { "icon_save_layout", 32, 32, 4, [] { return LayoutWindows("actions/document-save.png"); } },
        { "icon_restore_layout", 32, 32, 4, restore },
        { "icon_preferences", 32, 32, 4, tango(32, "categories/preferences-system.png") },
        { "icon_help", 32, 32, 4, tango(32, "apps/help-browser.png") },
        { "icon_about", 32, 32, 4, glyph(32, 32, 0xF05A, kBlue, 3) },
        { "icon_exit", 32, 32, 4, tango(32, "actions/system-log-out.png") },
        { "icon_save_file_disabled", 32, 32, 2, grey(save) },
        { "icon_export_wav_disabled", 32, 32, 2, grey(exp_wav) },
        { "icon_undo_disabled", 32, 32, 2, grey(undo) },
        { "icon_redo_disabled", 32, 32, 2, grey(redo) },
        { "icon_restore_layout_disabled", 32, 32, 2, grey(restore) },
        { "icon_frame_pages", 14, 15, 4, frame },
        { "icon_increase_pages", 23, 15, 4, inc },
        { "icon_decrease_pages", 23, 15, 4, dec },
        { "icon_layout_up", 16, 16, 4, up },
        { "icon_layout_down", 16, 16, 4, down },
        { "icon_lock_closed", 16, 16, 4, glyph(16, 16, 0xF023, kDark, 1.5) },
        { "icon_lock_open", 16, 16, 4, glyph(16, 16, 0xF09C, kDark, 1.5) },
        { "icon_arrow_to_layout", 11, 11, 4, [] { return SmallArrow(true); } },
        { "icon_frame_pages_disabled", 14, 15, 2, grey(frame) },
        { "icon_increase_pages_disabled", 23, 15, 4, grey(inc) },
        { "icon_decrease_pages_disabled", 23, 15, 4, grey(dec) },
        { "icon_layout_up_disabled", 16, 16, 2, grey(up) },
        { "icon_layout_down_disabled", 16, 16, 2, grey(down) },
        { "icon_arrow_to_editor", 11, 11, 4, [] { return SmallArrow(false); } },
        { "icon_quant_1", 8, 13, 4, [] { return Quant(0, false); } },
        { "icon_quant_2", 8, 13, 4, [] { return Quant(1, false); } },
        { "icon_quant_3", 8, 13, 4, [] { return Quant(1, true); } },
        { "icon_quant_4", 8, 13, 4, [] { return Quant(2, false); } },
        { "icon_quant_5", 8, 13, 4, [] { return Quant(2, true); } },
        { "icon_quant_6", 8, 13, 4, [] { return Quant(3, false); } },
        { "icon_editor_left", 16, 16, 4, left },
        { "icon_editor_right", 16, 16, 4, right },
        { "icon_box_closed", 16, 16, 4, glyph(16, 16, 0xF151, kDark, 1.5) },
        { "icon_box_open", 16, 16, 4, glyph(16, 16, 0xF150, kDark, 1.5) },
        { "icon_editor_left_disabled", 16, 16, 2, grey(left) },
        { "icon_editor_right_disabled", 16, 16, 2, grey(right) },
        { "icon_insert_bar", 16, 16, 4, glyph(16, 16, 0xF067, kGreen, 2.5) },
        { "icon_duplicate_bar", 16, 16, 4, dup },
        { "icon_remove_bar", 16, 16, 4, rem },
        { "icon_increase_notes", 16, 16, 4, more },
        { "icon_decrease_notes", 16, 16, 4, fewer },
        { "icon_repeat_bar", 16, 16, 4, rep1 },
        { "icon_repeat_two_bars", 16, 16, 4, rep2 },
        { "icon_begin_repeat", 16, 16, 4, [] { return RepeatSign(true); } },
        { "icon_end_repeat", 16, 16, 4, [] { return RepeatSign(false); } },
        { "icon_play", 16, 16, 4, play },
        { "icon_play_autoscroll", 16, 16, 4, play_auto },
        { "icon_eye", 16, 16, 4, glyph(16, 16, 0xF06E, kDark, 1) },
        { "icon_road_map", 16, 16, 4, glyph(16, 16, 0xF277, kDark, 1) },
        { "icon_stop", 16, 16, 4, glyph(16, 16, 0xF04D, kRed, 3) },
        { "icon_duplicate_bar_disabled", 16, 16, 2, grey(dup) },
        { "icon_remove_bar_disabled", 16, 16, 2, grey(rem) },
        { "icon_increase_notes_disabled", 16, 16, 2, grey(more) },
        { "icon_decrease_notes_disabled", 16, 16, 2, grey(fewer) },
        { "icon_repeat_bar_disabled", 16, 16, 2, grey(rep1) },
        { "icon_repeat_two_bars_disabled", 16, 16, 2, grey(rep2) },
        { "icon_play_disabled", 16, 16, 2, grey(play) },
        { "icon_play_autoscroll_disabled", 16, 16, 4, grey(play_auto) },
        { "icon_blank_key", 18, 18, 4, [] { return KeyCap(18); } },
        { "icon_blank_key_f1", 20, 18, 4, [] { return KeyCap(20); } },
        { "icon_blank_key_esc", 26, 18, 4, [] { return KeyCap(26); } },
        { "icon_blank_key_ctrl", 28, 18, 4, [] { return KeyCap(28); } },
        { "icon_blank_key_shift", 35, 18, 4, [] { return KeyCap(35); } },
        { "icon_blank_key_delete", 27, 18, 4, [] { return KeyCap(27); } },
        { "icon_key_left", 18, 18, 4, [] { return KeyArrow(90); } },
        { "icon_key_right", 18, 18, 4, [] { return KeyArrow(-90); } },
        { "icon_key_up", 18, 18, 4, [] { return KeyArrow(180); } },
        { "icon_key_down", 18, 18, 4, [] { return KeyArrow(0); } },
        { "icon_mouse_lmb", 16, 16, 4, [] { return Mouse(0); } },
        { "icon_mouse_mmb", 16, 16, 4, [] { return Mouse(1); } },
        { "icon_mouse_rmb", 16, 16, 4, [] { return Mouse(2); } },
        { "prefs", 1024, 1024, 4, Prefs },
        { "prefs_tab", 256, 64, 4, PrefsTab },
        { "notation_key", 512, 32, 4, NotationKey },
        { "about_2", 1024, 1024, 4, About },
        { "help_notice", 512, 64, 4, HelpNotice },
        { "icon_export_score", 32, 32, 4, [] { return PageWithBadge(0xF1C9, kGreen); } },
        { "icon_loop", 16, 16, 4, glyph(16, 16, 0xF01E, kDark, 1.5) },
        { "icon_loop_on", 16, 16, 4, glyph(16, 16, 0xF01E, kBlue, 1.5) },
        { "icon_slower", 16, 16, 4, glyph(16, 16, 0xF068, kDark, 3) },
        { "icon_faster", 16, 16, 4, glyph(16, 16, 0xF067, kDark, 3) },
        { "icon_practice", 16, 16, 4, glyph(16, 16, 0xF1DE, kDark, 1.5) },
        { "icon_record", 32, 32, 4, glyph(32, 32, 0xF111, kRed, 6) },
        { "icon_recording", 32, 32, 4, glyph(32, 32, 0xF04D, kRed, 7) },
    };
}

// [SECTION] Output

void Append(void* ctx, void* data, int size)
{
    // The context is the output vector; each call appends the next chunk of the encoded PNG.
    auto* v = static_cast<std::vector<unsigned char>*>(ctx);
    v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

std::vector<unsigned char> Encode(const Canvas& cv, int channels)
{
    std::vector<unsigned char> raw(static_cast<size_t>(cv.w) * cv.h * channels);
    // Clamps to 0..1 and rounds to the nearest of 256 levels.
    const auto q = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    for (size_t i = 0; i < cv.px.size(); ++i) {
        const Rgba p = cv.px[i];
        unsigned char* o = &raw[i * channels];
        const float l = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
        switch (channels) {
        // One channel keeps only the luma and drops alpha.
        case 1:
            o[0] = q(l);
            break;
        case 2:
            o[0] = q(l), o[1] = q(p.a);
            break;
        case 3:
            // With alpha dropped, the colour is multiplied by alpha, which composites it over
            // black.
            o[0] = q(p.r * p.a), o[1] = q(p.g * p.a), o[2] = q(p.b * p.a);
            break;
        default:
            // Four channels keep straight alpha, as PNG expects.
            o[0] = q(p.r), o[1] = q(p.g), o[2] = q(p.b), o[3] = q(p.a);
        }
    }
    std::vector<unsigned char> png;
    // Library-wide setting that applies to every following write.
    stbi_write_png_compression_level = 9;
    // Rows are tightly packed, so the stride is w times the channel count.
    stbi_write_png_to_func(Append, &png, cv.w, cv.h, channels, raw.data(), cv.w * channels);
    return png;
}

} // namespace

int main(int argc, char** argv)
{
    // Expects the icon directory, the icon font file, the directory holding the two sans fonts,
    // the data directory and the contact-sheet path, in that order.
    if (argc != 6) {
        std::fprintf(stderr, "usage: icongen TANGO_DIR FORKAWESOME_TTF DEJAVU_DIR DATA_DIR SHEET_PNG\n");
        return 2;
    }
    tango_dir = argv[1];
    FT_Init_FreeType(&ft);
    const std::string dejavu = argv[3];
    // All three faces must open; failing any of them stops before any output is written.
    if (FT_New_Face(ft, argv[2], 0, &icons_font) || FT_New_Face(ft, (dejavu + "/DejaVuSans.ttf").c_str(), 0, &sans)
        || FT_New_Face(ft, (dejavu + "/DejaVuSans-Bold.ttf").c_str(), 0, &sans_bold)) {
        std::fprintf(stderr, "cannot open the fonts\n");
        return 1;
    }
    const std::string data = argv[4];
    const std::vector<Image> images = Images();
    // The list length is checked before anything is written, so an edited list with a different
    // count writes no files at all.
    if (images.size() != 96) {
        std::fprintf(stderr, "%zu images, expected 96\n", images.size());
        return 1;
    }

    // The assembler text grows one entry per image, in list order.
    std::string s
        = "/* Generated by tools/icongen.cpp: the interface images, in the order of the Icon enumeration. Each\n"
          "   NAME_png_data is the PNG file's bytes; NAME_png_size its length. */\n    .section .rodata\n";
    // The contact sheet has an opaque panel background so it can be written as RGB.
    Canvas sheet(1100, 1180);
    sheet.Fill({ Rect(0, 0, 1100, 1180) }, kPanel);
    int sx = 8, sy = 8, row_h = 0;
    size_t total = 0;
    for (const Image& im : images) {
        Canvas cv = im.draw();
        // A drawer whose canvas size differs from its declared size stops the run.
        if (cv.w != im.w || cv.h != im.h) {
            std::fprintf(stderr, "%s: %dx%d, expected %dx%d\n", im.name, cv.w, cv.h, im.w, im.h);
            return 1;
        }
        const std::vector<unsigned char> png = Encode(cv, im.channels);
        total += png.size();
        const std::string path = data + "/icons/" + im.name + ".png";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%-32s %4dx%-4d %d ch %6zu bytes\n", im.name, im.w, im.h, im.channels, png.size());
        // Each image gets a 4-aligned size word, then its bytes via .incbin between numeric labels
        // 1 and 2; .long 2f - 1f lets the assembler compute the byte length.
        s += std::string("    .globl ") + im.name + "_png_data\n    .globl " + im.name + "_png_size\n    .balign 4\n"
            + im.name + "_png_size:\n    .long 2f - 1f\n" + im.name + "_png_data:\n1:  .incbin \"icons/" + im.name
            + ".png\"\n2:\n";

        // Contact sheet: small images at 3x, large ones at a quarter, all over the panel colour.
        const int k = im.w <= 64 && im.h <= 64 ? 3 : 0;
        const int dw = k ? im.w * k : im.w / 4, dh = k ? im.h * k : im.h / 4;
        // Starts a new row when the next image would cross x 1092, leaving an 8-pixel margin at
        // the sheet's right edge.
        if (sx + dw > 1092) sx = 8, sy += row_h + 8, row_h = 0;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                Rgba c { 0, 0, 0, 0 };
                if (k) {
                    // Nearest-neighbour enlargement: each source pixel becomes a k x k block.
                    c = cv.px[static_cast<size_t>(y / k) * cv.w + x / k];
                } else {
                    // Averages each 4 x 4 block with alpha weighting so transparent pixels add no
                    // colour.
                    for (int j = 0; j < 4; ++j)
                        for (int i = 0; i < 4; ++i) {
                            const Rgba p = cv.px[static_cast<size_t>(y * 4 + j) * cv.w + x * 4 + i];
                            c.r += p.r * p.a / 16, c.g += p.g * p.a / 16, c.b += p.b * p.a / 16, c.a += p.a / 16;
                        }
                    // Dividing by the averaged alpha turns the weighted sum back into straight
                    // colour; a fully transparent block stays black with zero alpha.
                    if (c.a > 0) c.r /= c.a, c.g /= c.a, c.b /= c.a;
                }
                // Previews one- and two-channel images in grey and three-channel ones as opaque,
                // the way Encode will store them.
                if (im.channels <= 2) c.r = c.g = c.b = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
                if (im.channels == 3) c.a = 1;
                const float a = c.a;
                c.a = 1;
                // The preview is composited onto the panel colour through Blend, with its alpha as
                // coverage.
                sheet.Blend(sx + x, sy + y, c, a);
            }
        sx += dw + 8;
        row_h = std::max(row_h, dh);
    }
    // Marks the object's stack as non-executable for the GNU toolchain.
    s += "    .section .note.GNU-stack,\"\",@progbits\n";
    FILE* f = std::fopen((data + "/icon_data.S").c_str(), "wb");
    // A failure writing the assembler file returns 1 with no message.
    if (!f || std::fputs(s.c_str(), f) < 0 || std::fclose(f)) return 1;
    // Written as RGB because the sheet is opaque throughout.
    const std::vector<unsigned char> png = Encode(sheet, 3);
    f = std::fopen(argv[5], "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f)) return 1;
    std::printf("%zu bytes of PNG in all\n", total);
    return 0;
}
