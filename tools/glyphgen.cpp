// Builds the compiled-in glyph data: the 40 music glyphs (full- and low-quality meshes, outlines for PDF)
// and the page-text characters of Windows-1252 (meshes and advances), from installed fonts and a few paths
// of our own.
// Run by hand (see tools/README.md); its outputs data/glyph_data.cpp and docs/glyphs.png are committed.
//
//   g++ -O2 -std=c++17 -I. tools/glyphgen.cpp score/text.cpp -o /tmp/glyphgen \
//       $(pkg-config --cflags --libs freetype2) -lGLU -lGL -lstb
//   /tmp/glyphgen EMMENTALER_OTF NOTO_MUSIC_TTF LIBERATION_SERIF_BOLD_TTF LIBERATION_SANS_BOLD_TTF OUT_CPP OUT_PNG
#include "score/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Pt {
    double x, y;
};

// A path of closed subpaths made of lines and cubics, as the outline blob stores it.
struct Cmd {
    char op; // 'm', 'l', 'c'
    Pt p[3];
};
using Path = std::vector<Cmd>;

struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    void Add(Pt p) { x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y); }
};

// [SECTION] Outlines from fonts

struct Decomposer {
    Path path;
    double scale;
    Pt last;
    Pt P(const FT_Vector* v) const { return { v->x * scale, v->y * scale }; }
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path.push_back({ 'm', { d->last } });
    return 0;
}
int LineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path.push_back({ 'l', { d->last } });
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    const Pt q = d->P(control), e = d->P(to), s = d->last;
    const Pt c1 { s.x + 2.0 / 3 * (q.x - s.x), s.y + 2.0 / 3 * (q.y - s.y) };
    const Pt c2 { e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y) };
    d->path.push_back({ 'c', { c1, c2, e } });
    d->last = e;
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path.push_back({ 'c', { d->P(c1), d->P(c2), d->last } });
    return 0;
}

Path FontOutline(FT_Face face, FT_UInt index, double scale)
{
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
        std::fprintf(stderr, "glyph %u missing\n", index);
        std::exit(1);
    }
    FT_Outline_Funcs funcs = { MoveTo, LineTo, ConicTo, CubicTo, 0, 0 };
    Decomposer d;
    d.scale = scale;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
    return d.path;
}

// [SECTION] Our own paths

void Ellipse(Path& p, double cx, double cy, double rx, double ry, bool clockwise)
{
    const double k = 0.5522847498;
    const double s = clockwise ? -1 : 1;
    p.push_back({ 'm', { { cx + rx, cy } } });
    const Pt pts[4] = { { cx, cy + s * ry }, { cx - rx, cy }, { cx, cy - s * ry }, { cx + rx, cy } };
    Pt from { cx + rx, cy };
    for (const Pt& to : pts) {
        // Control points along the tangents of the quarter arc from `from` to `to`.
        const Pt c1 { from.x + (from.x == cx ? (to.x - cx) * k : 0), from.y + (from.y == cy ? (to.y - cy) * k : 0) };
        const Pt c2 { to.x + (to.x == cx ? (from.x - cx) * k : 0), to.y + (to.y == cy ? (from.y - cy) * k : 0) };
        p.push_back({ 'c', { c1, c2, to } });
        from = to;
    }
}

void Rhombus(Path& p, double cx, double cy, double a, double b, bool clockwise)
{
    const Pt v[4] = { { cx - a, cy }, { cx, cy - b }, { cx + a, cy }, { cx, cy + b } };
    p.push_back({ 'm', { v[0] } });
    for (int i = 1; i <= 4; i++)
        p.push_back({ 'l', { v[clockwise ? (4 - i) % 4 : i % 4] } });
}

Path OwnPath(const std::string& stem)
{
    Path p;
    const double hx = 0.658, hy = 0.552; // half the note-head box
    if (stem == "notec") {
        Ellipse(p, hx, 0, hx, hy, false);
        Ellipse(p, hx, 0, hx - 0.13, hy - 0.13, true);
    } else if (stem == "noted") {
        Rhombus(p, hx, 0, hx, hy, false);
    } else if (stem == "notedh") {
        Rhombus(p, hx, 0, hx, hy, false);
        const double edge = std::sqrt(hx * hx + hy * hy);
        Rhombus(p, hx, 0, hx - 0.12 * edge / hy, hy - 0.12 * edge / hx, true);
    } else if (stem == "slur") {
        const double x0 = 0.673, x1 = 2.880, top = -2.582, bottom = -3.213, w = x1 - x0;
        const double outer = (8 * bottom - 2 * top) / 6, inner = (8 * (bottom + 0.11) - 2 * top) / 6;
        p.push_back({ 'm', { { x0, top } } });
        p.push_back({ 'c', { { x0 + w / 4, outer }, { x1 - w / 4, outer }, { x1, top } } });
        p.push_back({ 'c', { { x1 - w / 4, inner }, { x0 + w / 4, inner }, { x0, top } } });
    }
    return p;
}

// [SECTION] Flattening, mapping and tessellation

void FlattenCubic(Pt a, Pt b, Pt c, Pt d, double tol, std::vector<Pt>& out, int depth = 0)
{
    // Distance of the control points from the chord bounds the curve's deviation.
    const double dx = d.x - a.x, dy = d.y - a.y, len = std::hypot(dx, dy);
    double dev;
    if (len < 1e-12)
        dev = std::max(std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - a.x, c.y - a.y));
    else
        dev = std::max(std::fabs((b.x - a.x) * dy - (b.y - a.y) * dx), std::fabs((c.x - a.x) * dy - (c.y - a.y) * dx))
            / len;
    if (dev * 0.75 <= tol || depth > 16) {
        out.push_back(d);
        return;
    }
    const Pt ab { (a.x + b.x) / 2, (a.y + b.y) / 2 }, bc { (b.x + c.x) / 2, (b.y + c.y) / 2 },
        cd { (c.x + d.x) / 2, (c.y + d.y) / 2 };
    const Pt abc { (ab.x + bc.x) / 2, (ab.y + bc.y) / 2 }, bcd { (bc.x + cd.x) / 2, (bc.y + cd.y) / 2 };
    const Pt m { (abc.x + bcd.x) / 2, (abc.y + bcd.y) / 2 };
    FlattenCubic(a, ab, abc, m, tol, out, depth + 1);
    FlattenCubic(m, bcd, cd, d, tol, out, depth + 1);
}

// Parameters in (0, 1) where a cubic's x or y turns: splitting there puts the curve's extreme points into
// both tessellations, so that the full- and low-quality meshes share one bounding box.
std::vector<double> Extrema(Pt a, Pt b, Pt c, Pt d)
{
    std::vector<double> ts;
    for (int axis = 0; axis < 2; axis++) {
        const double p0 = axis ? a.y : a.x, p1 = axis ? b.y : b.x, p2 = axis ? c.y : c.x, p3 = axis ? d.y : d.x;
        // Derivative / 3: A t^2 + B t + C.
        const double A = -p0 + 3 * p1 - 3 * p2 + p3, B = 2 * (p0 - 2 * p1 + p2), C = p1 - p0;
        if (std::fabs(A) < 1e-12) {
            if (std::fabs(B) > 1e-12) ts.push_back(-C / B);
        } else {
            const double disc = B * B - 4 * A * C;
            if (disc >= 0) {
                ts.push_back((-B + std::sqrt(disc)) / (2 * A));
                ts.push_back((-B - std::sqrt(disc)) / (2 * A));
            }
        }
    }
    ts.erase(std::remove_if(ts.begin(), ts.end(), [](double t) { return t <= 1e-6 || t >= 1 - 1e-6; }), ts.end());
    std::sort(ts.begin(), ts.end());
    return ts;
}

Pt Lerp(Pt a, Pt b, double t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

void FlattenCubicAtExtrema(Pt a, Pt b, Pt c, Pt d, double tol, std::vector<Pt>& out)
{
    double done = 0;
    for (double t : Extrema(a, b, c, d)) {
        // Split at t (relative to the part that is left) with de Casteljau.
        const double u = (t - done) / (1 - done);
        const Pt ab = Lerp(a, b, u), bc = Lerp(b, c, u), cd = Lerp(c, d, u);
        const Pt abc = Lerp(ab, bc, u), bcd = Lerp(bc, cd, u), m = Lerp(abc, bcd, u);
        FlattenCubic(a, ab, abc, m, tol, out);
        a = m, b = bcd, c = cd;
        done = t;
    }
    FlattenCubic(a, b, c, d, tol, out);
}

std::vector<std::vector<Pt>> Flatten(const Path& path, double tol)
{
    std::vector<std::vector<Pt>> contours;
    Pt cur {};
    for (const Cmd& c : path) {
        if (c.op == 'm') {
            contours.push_back({ c.p[0] });
        } else if (c.op == 'l') {
            contours.back().push_back(c.p[0]);
        } else {
            FlattenCubicAtExtrema(cur, c.p[0], c.p[1], c.p[2], tol, contours.back());
        }
        cur = c.op == 'c' ? c.p[2] : c.p[0];
    }
    for (auto& contour : contours) {
        // Drop repeated points and the closing point that repeats the start.
        std::vector<Pt> clean;
        for (const Pt& p : contour)
            if (clean.empty() || std::hypot(p.x - clean.back().x, p.y - clean.back().y) > 1e-9) clean.push_back(p);
        while (
            clean.size() > 1 && std::hypot(clean.front().x - clean.back().x, clean.front().y - clean.back().y) < 1e-9)
            clean.pop_back();
        contour = clean;
    }
    contours.erase(
        std::remove_if(contours.begin(), contours.end(), [](const auto& c) { return c.size() < 3; }), contours.end());
    return contours;
}

Box PathBox(const Path& path)
{
    Box box;
    for (const auto& contour : Flatten(path, 1e-5))
        for (const Pt& p : contour)
            box.Add(p);
    return box;
}

void MapPath(Path& path, const Box& from, const Box& to)
{
    const double sx = (to.x1 - to.x0) / (from.x1 - from.x0), sy = (to.y1 - to.y0) / (from.y1 - from.y0);
    for (Cmd& c : path)
        for (Pt& p : c.p)
            p = { to.x0 + (p.x - from.x0) * sx, to.y0 + (p.y - from.y0) * sy };
}

using Fan = std::vector<Pt>;

struct Tess {
    std::vector<Fan> fans;
    GLenum type = 0;
    std::vector<Pt> prim;
    std::deque<Pt> combined; // stable addresses for vertices the tessellator makes
};

#ifndef CALLBACK
#define CALLBACK
#endif

void CALLBACK TessBegin(GLenum type, void* user)
{
    auto* t = static_cast<Tess*>(user);
    t->type = type;
    t->prim.clear();
}
void CALLBACK TessVertex(void* vertex, void* user)
{
    auto* t = static_cast<Tess*>(user);
    const GLdouble* v = static_cast<GLdouble*>(vertex);
    t->prim.push_back({ v[0], v[1] });
}
void CALLBACK TessEnd(void* user)
{
    auto* t = static_cast<Tess*>(user);
    const auto& v = t->prim;
    if (t->type == GL_TRIANGLE_FAN) {
        t->fans.push_back(v);
    } else if (t->type == GL_TRIANGLES) {
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            t->fans.push_back({ v[i], v[i + 1], v[i + 2] });
    } else if (t->type == GL_TRIANGLE_STRIP) {
        // Two strip triangles share an edge: one 4-vertex fan around the edge's first vertex.
        size_t i = 0;
        for (; i + 3 < v.size(); i += 2)
            t->fans.push_back({ v[i + 1], v[i], v[i + 2], v[i + 3] });
        if (i + 2 < v.size()) t->fans.push_back({ v[i], v[i + 1], v[i + 2] });
    }
}
void CALLBACK TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    auto* t = static_cast<Tess*>(user);
    t->combined.push_back({ coords[0], coords[1] });
    *out = &t->combined.back();
}
void CALLBACK TessError(GLenum error, void*)
{
    std::fprintf(stderr, "tessellator error %s\n", gluErrorString(error));
    std::exit(1);
}

std::vector<Fan> Tessellate(const std::vector<std::vector<Pt>>& contours)
{
    Tess t;
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(CALLBACK*)()>(TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(CALLBACK*)()>(TessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void(CALLBACK*)()>(TessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(CALLBACK*)()>(TessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<void(CALLBACK*)()>(TessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    std::deque<std::array<GLdouble, 3>> coords;
    gluTessBeginPolygon(tess, &t);
    for (const auto& contour : contours) {
        gluTessBeginContour(tess);
        for (const Pt& p : contour) {
            coords.push_back({ p.x, p.y, 0 });
            gluTessVertex(tess, coords.back().data(), coords.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return t.fans;
}

// [SECTION] Areas (nonzero winding of the outline against the union of the fans)

double FansArea(const std::vector<Fan>& fans)
{
    double area = 0;
    for (const Fan& f : fans)
        for (size_t i = 1; i + 1 < f.size(); i++)
            area
                += std::fabs((f[i].x - f[0].x) * (f[i + 1].y - f[0].y) - (f[i + 1].x - f[0].x) * (f[i].y - f[0].y)) / 2;
    return area;
}

int Winding(const std::vector<std::vector<Pt>>& contours, Pt p)
{
    int w = 0;
    for (const auto& c : contours)
        for (size_t i = 0; i < c.size(); i++) {
            const Pt a = c[i], b = c[(i + 1) % c.size()];
            if (a.y <= p.y) {
                if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) w++;
            } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
                w--;
            }
        }
    return w;
}

// The area the nonzero rule fills: sampled on a fine grid, so that overlapping contours count once.
double OutlineArea(const std::vector<std::vector<Pt>>& contours, const Box& box)
{
    const int n = 1200;
    const double dx = (box.x1 - box.x0) / n, dy = (box.y1 - box.y0) / n;
    long inside = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++)
            inside += Winding(contours, { box.x0 + (i + 0.5) * dx, box.y0 + (j + 0.5) * dy }) != 0;
    return inside * dx * dy;
}

// [SECTION] Blobs

struct Blob {
    std::vector<unsigned char> bytes;
    void F(double v)
    {
        const float f = static_cast<float>(v);
        const auto* b = reinterpret_cast<const unsigned char*>(&f);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void I(int32_t v)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Pad()
    {
        while (bytes.size() % 16)
            bytes.push_back(0);
    }
};

Box FansBox(const std::vector<Fan>& fans)
{
    Box box;
    for (const Fan& f : fans)
        for (const Pt& p : f)
            box.Add({ static_cast<float>(p.x), static_cast<float>(p.y) });
    return box;
}

Blob MeshBlob(const std::vector<Fan>& fans, const Box& box)
{
    Blob b;
    b.F(box.x0), b.F(box.y0), b.F(box.x1), b.F(box.y1);
    b.I(static_cast<int32_t>(fans.size()));
    for (const Fan& f : fans) {
        b.I(static_cast<int32_t>(f.size()));
        for (const Pt& p : f)
            b.F(p.x), b.F(p.y);
    }
    b.Pad();
    return b;
}

Blob OutlineBlob(const Path& path, const Box& box)
{
    Blob b;
    b.F(box.x0), b.F(box.y0), b.F(box.x1), b.F(box.y1);
    b.I(static_cast<int32_t>(path.size()));
    for (const Cmd& c : path) {
        b.bytes.push_back(static_cast<unsigned char>(c.op));
        for (int i = 0; i < (c.op == 'c' ? 3 : 1); i++)
            b.F(c.p[i].x), b.F(c.p[i].y);
    }
    b.Pad();
    return b;
}

void WriteArray(FILE* out, const std::string& name, const Blob& blob)
{
    std::fprintf(out, "extern const unsigned char %s[];\nalignas(16) const unsigned char %s[%zu] = {", name.c_str(),
        name.c_str(), blob.bytes.size());
    for (size_t i = 0; i < blob.bytes.size(); i++)
        std::fprintf(out, "%s0x%02x,", i % 24 ? "" : "\n    ", blob.bytes[i]);
    std::fprintf(out, "\n};\n\n");
}

// [SECTION] The glyph table

enum Source { Emmentaler, Noto, SerifBold, Own };
struct MusicGlyph {
    const char* stem;
    Source source;
    const char* name; // glyph name, or a character code as text for the TrueType fonts
    bool fit; // map onto the table's box; else keep the font's coordinates
    double box[4]; // the table's box
};

const MusicGlyph kMusic[40] = {
    { "rest1", Emmentaler, "rests.2", false, { -0.092, -1.280, 0.972, 1.584 } },
    { "rest8", Emmentaler, "rests.3", false, { -0.012, -1.040, 1.000, 0.820 } },
    { "rest16", Emmentaler, "rests.4", false, { -0.104, -2.040, 1.200, 0.820 } },
    { "rest32", Emmentaler, "rests.5", false, { -0.220, -2.040, 1.300, 1.820 } },
    { "flag8", Emmentaler, "flags.u3", false, { -0.064, -3.008, 0.836, 0 } },
    { "flag16", Emmentaler, "flags.u4", false, { -0.064, -3.508, 0.836, 0 } },
    { "flag32", Emmentaler, "flags.u5", true, { -0.064, -4.296, 0.836, 0 } },
    { "flagd8", Emmentaler, "flags.d3", true, { -0.064, 0, 1.076, 2.896 } },
    { "flagd16", Emmentaler, "flags.d4", false, { -0.064, 0, 1.076, 3.008 } },
    { "flagd32", Emmentaler, "flags.d5", true, { -0.064, 0, 1.076, 3.896 } },
    { "note", Emmentaler, "noteheads.s2", true, { 0, -0.552, 1.316, 0.552 } },
    { "noteh", Emmentaler, "noteheads.s1", true, { 0, -0.552, 1.316, 0.552 } },
    { "notex", Emmentaler, "noteheads.s2cross", true, { 0, -0.552, 1.316, 0.552 } },
    { "notec", Own, "", false, { 0, -0.552, 1.316, 0.552 } },
    { "notexc", Emmentaler, "noteheads.s2xcircle", true, { 0, -0.552, 1.316, 0.552 } },
    { "notet", Noto, "119113", true, { 0, -0.552, 1.316, 0.552 } }, // U+1D149
    { "noteth", Noto, "119112", true, { 0, -0.552, 1.316, 0.552 } }, // U+1D148
    { "noted", Own, "", false, { 0, -0.552, 1.316, 0.552 } },
    { "notedh", Own, "", false, { 0, -0.552, 1.316, 0.552 } },
    { "dot", Emmentaler, "dots.dot", false, { 0, -0.224, 0.448, 0.224 } },
    { "three", SerifBold, "51", false, { 0.073, -0.022, 0.892, 1.255 } },
    { "accent", Emmentaler, "scripts.sforzato", true, { -0.900, -0.500, 0.900, 0.500 } },
    { "ghostl", Emmentaler, "accidentals.leftparen", true, { -0.312, -0.538, -0.062, 0.538 } },
    { "ghostr", Emmentaler, "accidentals.rightparen", true, { 0.062, -0.538, 0.312, 0.538 } },
    { "timesig0", Emmentaler, "zero", false, { 0, 0, 1.468, 2.000 } },
    { "timesig1", Emmentaler, "one", false, { -0.008, 0, 1.272, 2.012 } },
    { "timesig2", Emmentaler, "two", false, { 0, 0, 1.468, 2.000 } },
    { "timesig3", Emmentaler, "three", false, { 0, 0, 1.332, 2.000 } },
    { "timesig4", Emmentaler, "four", false, { -0.008, 0, 1.600, 2.000 } },
    { "timesig5", Emmentaler, "five", false, { 0, 0, 1.396, 2.000 } },
    { "timesig6", Emmentaler, "six", false, { 0, 0, 1.360, 2.000 } },
    { "timesig7", Emmentaler, "seven", false, { 0, 0, 1.440, 2.000 } },
    { "timesig8", Emmentaler, "eight", false, { 0, 0, 1.488, 2.000 } },
    { "timesig9", Emmentaler, "nine", false, { 0, 0, 1.360, 2.000 } },
    { "slash", Emmentaler, "flags.ugrace", true, { -0.728, -2.284, 0.964, -0.876 } },
    { "slur", Own, "", false, { 0.673, -3.213, 2.880, -2.582 } },
    { "open", Emmentaler, "scripts.open", false, { -0.400, -0.500, 0.400, 0.500 } },
    { "halfopen", Emmentaler, "scripts.halfopen", false, { -0.552, -0.676, 0.552, 0.676 } },
    { "segno", Emmentaler, "scripts.segno", false, { -1.000, -1.500, 1.000, 1.500 } },
    { "coda", Emmentaler, "scripts.coda", false, { -1.076, -1.412, 1.076, 1.412 } },
};

// Full and low quality flattening tolerances, in staff spaces (characters: in font units).
constexpr double kTolFull = 0.0015, kTolLow = 0.006;
constexpr double kCharTolFull = 2.0, kCharTolLow = 8.0;

struct Built {
    std::string name;
    std::vector<Fan> full, low;
    Box box;
    Path outline;
    bool music;
};

void Fill(std::vector<unsigned char>& img, int w, int h, const Fan& f, double ox, double oy, double s, int shade)
{
    for (size_t k = 1; k + 1 < f.size(); k++) {
        const Pt t[3] = { f[0], f[k], f[k + 1] };
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (const Pt& p : t)
            minx = std::min(minx, ox + p.x * s), maxx = std::max(maxx, ox + p.x * s),
            miny = std::min(miny, oy - p.y * s), maxy = std::max(maxy, oy - p.y * s);
        for (int y = std::max(0, int(miny)); y <= std::min(h - 1, int(maxy) + 1); y++)
            for (int x = std::max(0, int(minx)); x <= std::min(w - 1, int(maxx) + 1); x++) {
                const double px = (x + 0.5 - ox) / s, py = (oy - (y + 0.5)) / s;
                double d[3];
                for (int i = 0; i < 3; i++) {
                    const Pt a = t[i], b = t[(i + 1) % 3];
                    d[i] = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
                }
                if ((d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0))
                    for (int c = 0; c < 3; c++)
                        img[(size_t(y) * w + x) * 3 + c] = static_cast<unsigned char>(shade);
            }
    }
}

void Rect(
    std::vector<unsigned char>& img, int w, int h, double x0, double y0, double x1, double y1, int r, int g, int b)
{
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &img[(size_t(y) * w + x) * 3];
        p[0] = static_cast<unsigned char>(r), p[1] = static_cast<unsigned char>(g),
        p[2] = static_cast<unsigned char>(b);
    };
    for (int x = int(x0); x <= int(x1); x++)
        put(x, int(y0)), put(x, int(y1));
    for (int y = int(std::min(y0, y1)); y <= int(std::max(y0, y1)); y++)
        put(int(x0), y), put(int(x1), y);
}

void ContactSheet(const std::vector<Built>& glyphs, const char* path)
{
    const int cols = 12, cell = 110, w = cols * cell;
    const int rows = (static_cast<int>(glyphs.size()) + cols - 1) / cols, h = rows * cell;
    std::vector<unsigned char> img(size_t(w) * h * 3, 255);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Built& g = glyphs[i];
        const int cx = int(i % cols) * cell, cy = int(i / cols) * cell;
        // One scale for all music glyphs (staff spaces) and one for all characters (font units), so that
        // sizes compare; music glyphs are centred, characters stand on a common baseline.
        const double s = g.music ? 23.0 : 70.0 / 2048;
        const double bw = g.box.x1 - g.box.x0, bh = g.box.y1 - g.box.y0;
        const double ox = g.music ? cx + (cell - bw * s) / 2 - g.box.x0 * s : cx + 20;
        const double oy = g.music ? cy + (cell - bh * s) / 2 + g.box.y1 * s : cy + cell * 0.72;
        for (const Fan& f : g.full)
            Fill(img, w, h, f, ox, oy, s, 0);
        Rect(img, w, h, ox + g.box.x0 * s, oy - g.box.y1 * s, ox + g.box.x1 * s, oy - g.box.y0 * s, 220, 40, 40);
        Rect(img, w, h, ox - 2, oy - 2, ox + 2, oy + 2, 40, 90, 220); // the anchor
        Rect(img, w, h, cx, cy, cx + cell - 1, cy + cell - 1, 200, 200, 200);
    }
    stbi_write_png(path, w, h, 3, img.data(), w * 3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: glyphgen EMMENTALER NOTO_MUSIC SERIF_BOLD SANS_BOLD OUT.cpp OUT.png\n");
        return 2;
    }
    FT_Library ft;
    FT_Init_FreeType(&ft);
    FT_Face faces[3];
    for (int i = 0; i < 3; i++)
        if (FT_New_Face(ft, argv[1 + i], 0, &faces[i])) {
            std::fprintf(stderr, "cannot open %s\n", argv[1 + i]);
            return 1;
        }
    FT_Face sans;
    if (FT_New_Face(ft, argv[4], 0, &sans)) return 1;

    std::vector<Built> built;
    bool ok = true;
    for (const MusicGlyph& m : kMusic) {
        Path path;
        if (m.source == Own) {
            path = OwnPath(m.stem);
        } else if (m.source == Emmentaler) {
            path = FontOutline(faces[0], FT_Get_Name_Index(faces[0], const_cast<char*>(m.name)), 1.0 / 250);
        } else {
            FT_Face face = faces[m.source == Noto ? 1 : 2];
            const double scale = m.source == SerifBold ? 1.901 / face->units_per_EM : 1.0 / face->units_per_EM;
            path = FontOutline(face, FT_Get_Char_Index(face, std::strtoul(m.name, nullptr, 10)), scale);
        }
        const Box table { m.box[0], m.box[1], m.box[2], m.box[3] };
        if (m.fit) MapPath(path, PathBox(path), table);
        Built b { m.stem, Tessellate(Flatten(path, kTolFull)), Tessellate(Flatten(path, kTolLow)), {}, path, true };
        b.box = FansBox(b.full);
        const Box low = FansBox(b.low);
        const double dev = std::max({ std::fabs(b.box.x0 - table.x0), std::fabs(b.box.y0 - table.y0),
            std::fabs(b.box.x1 - table.x1), std::fabs(b.box.y1 - table.y1) });
        const auto contours = Flatten(path, kTolFull / 4);
        const double outline_area = OutlineArea(contours, b.box), mesh_area = FansArea(b.full);
        size_t vf = 0, vl = 0;
        for (const Fan& f : b.full)
            vf += f.size();
        for (const Fan& f : b.low)
            vl += f.size();
        std::printf("%-9s box dev %.4f  area %.4f/%.4f (%+.2f%%)  vertices %zu/%zu  low box dev %.4f\n", m.stem, dev,
            mesh_area, outline_area, 100 * (mesh_area / outline_area - 1), vf, vl,
            std::max({ std::fabs(low.x0 - b.box.x0), std::fabs(low.y0 - b.box.y0), std::fabs(low.x1 - b.box.x1),
                std::fabs(low.y1 - b.box.y1) }));
        if (dev > 0.012)
            std::printf("          its box: { %.3f, %.3f, %.3f, %.3f }\n", b.box.x0, b.box.y0, b.box.x1, b.box.y1);
        if (dev > 0.012 || std::fabs(mesh_area / outline_area - 1) > 0.01) ok = false;
        built.push_back(std::move(b));
    }
    // The page text's characters: Windows-1252's printable set, one slot per byte from 32 (blanks and the
    // bytes the code page leaves undefined have no mesh), with the font's advances.
    size_t char_triangles_full = 0, char_triangles_low = 0;
    int char_slot_glyph[224], char_advance[224];
    int char_glyphs = 0;
    for (int byte = 32; byte <= 255; byte++) {
        const uint32_t code = CodepointOfCp1252(static_cast<uint8_t>(byte));
        const bool defined = code != 0 && byte != 127;
        const FT_UInt index = FT_Get_Char_Index(sans, defined ? code : '?');
        if (index == 0) {
            std::printf("the sans font has no character U+%04X\n", code);
            ok = false;
        }
        FT_Load_Glyph(sans, index, FT_LOAD_NO_SCALE);
        char_advance[byte - 32] = static_cast<int>(sans->glyph->advance.x);
        char_slot_glyph[byte - 32] = -1;
        if (!defined || byte == 32 || byte == 0xA0) continue; // no picture (undefined bytes show as "?")
        const Path path = FontOutline(sans, index, 1.0);
        Built b { "char_" + std::to_string(byte), Tessellate(Flatten(path, kCharTolFull)),
            Tessellate(Flatten(path, kCharTolLow)), {}, path, false };
        b.box = FansBox(b.full);
        for (const Fan& f : b.full)
            char_triangles_full += f.size() - 2;
        for (const Fan& f : b.low)
            char_triangles_low += f.size() - 2;
        const double outline_area = OutlineArea(Flatten(path, kCharTolFull / 4), b.box), mesh_area = FansArea(b.full);
        if (std::fabs(mesh_area / outline_area - 1) > 0.01) {
            std::printf("%s area %.1f/%.1f\n", b.name.c_str(), mesh_area, outline_area);
            ok = false;
        }
        char_slot_glyph[byte - 32] = char_glyphs++;
        built.push_back(std::move(b));
    }
    std::printf("characters: %d, %zu triangles full, %zu low\n", char_glyphs, char_triangles_full, char_triangles_low);

    FILE* out = std::fopen(argv[5], "w");
    if (!out) return 1;
    std::fprintf(out,
        "// Generated by tools/glyphgen.cpp from Emmentaler-20, Noto Music, Liberation Serif Bold and\n"
        "// Liberation Sans Bold (OFL-1.1) and paths of our own. Do not edit; run the generator instead.\n"
        "// clang-format off\n#include \"data/glyph_data.h\"\n\n");
    for (const Built& b : built) {
        WriteArray(out, b.name + "_txt_data", MeshBlob(b.full, b.box));
        WriteArray(out, b.name + "_lq_txt_data", MeshBlob(b.low, b.box));
        if (b.music) WriteArray(out, b.name + "_txo_data", OutlineBlob(b.outline, PathBox(b.outline)));
    }
    std::fprintf(out, "const unsigned char* const music_glyph_meshes[40][2] = {\n");
    for (const Built& b : built)
        if (b.music) std::fprintf(out, "    { %s_txt_data, %s_lq_txt_data },\n", b.name.c_str(), b.name.c_str());
    std::fprintf(out, "};\n\nconst unsigned char* const music_glyph_outlines[40] = {\n");
    for (const Built& b : built)
        if (b.music) std::fprintf(out, "    %s_txo_data,\n", b.name.c_str());
    std::fprintf(out, "};\n\nconst unsigned char* const char_glyph_meshes[%d][2] = {\n", char_glyphs);
    for (const Built& b : built)
        if (!b.music) std::fprintf(out, "    { %s_txt_data, %s_lq_txt_data },\n", b.name.c_str(), b.name.c_str());
    std::fprintf(out, "};\n\nconst short char_slot_glyphs[224] = {");
    for (int i = 0; i < 224; i++)
        std::fprintf(out, "%s%d,", i % 16 ? " " : "\n    ", char_slot_glyph[i]);
    std::fprintf(out, "\n};\n\nconst int char_slot_advances[224] = {");
    for (int i = 0; i < 224; i++)
        std::fprintf(out, "%s%d,", i % 16 ? " " : "\n    ", char_advance[i]);
    std::fprintf(out, "\n};\n");
    std::fclose(out);
    ContactSheet(built, argv[6]);
    if (!ok) std::fprintf(stderr, "some glyphs are off their box or area\n");
    return ok ? 0 : 1;
}
