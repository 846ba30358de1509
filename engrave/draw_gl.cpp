// Drawing the engraver's buffers with OpenGL: page sheets with their soft shadow, paper and borders,
// grey quads, hairlines, black quads and simile slashes, glyphs and strings, in this order.
#include "engrave/codes.h"
#include "data/glyph_data.h"
#include "score/text.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>

namespace {

struct V2 {
    float x, y;
};

// The sheet's outline with rounded corners (36 points) and the shadow's outer edge around it.
void ShadowOutline(float w, float h, V2 inner[36], V2 outer[36])
{
    // The 32 unit directions lie a 32nd of a turn apart (0.19634954 is 2π/32); they are computed
    // on the first call and kept for later calls.
    static V2 directions[32];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 32; i++)
            directions[i] = { std::cos(i * 0.19634954f), std::sin(i * 0.19634954f) };
        filled = true;
    }
    // The corner radius r is 1.5 units of a 220th of the sheet width, and the shadow reaches 2r
    // beyond the outline; for a sheet 220 wide, r = 1.5 and the shadow is 3 wide.
    const float d = w / 220, r = 1.5f * d;
    // Corners in page coordinates (y down): bottom-right, bottom-left, top-left, top-right; each quarter
    // circle in 8 segments. Page y grows downward, so the sheet spans y from -h to 0 when drawn.
    const V2 centres[4] = { { w - r, -h + r }, { r, -h + r }, { r, -r }, { w - r, -r } };
    // The corners follow each other clockwise (as drawn, y up), each arc turning from one edge to the next.
    const int start[4] = { 0, 24, 16, 8 }; // 0°, 270°, 180°, 90°, each turning back by 90°
    // Four corners of 9 points each (k runs 0 to 8 inclusive) fill all 36 slots; a straight edge
    // joins the last point of one corner to the first point of the next.
    int n = 0;
    for (int c = 0; c < 4; c++)
        for (int k = 0; k <= 8; k++) {
            // Stepping k backwards from start[c], the + 32 keeps the index non-negative; corner 0,
            // for example, uses indices 0, 31, …, 24.
            const V2 dir = directions[(start[c] - k + 32) % 32];
            inner[n++] = { centres[c].x + r * dir.x, centres[c].y + r * dir.y };
        }
    for (int i = 0; i < 36; i++) {
        const V2 a = inner[(i + 35) % 36], p = inner[i], b = inner[(i + 1) % 36];
        // Outward normals of the two edges (the outline runs clockwise, so outward is to the left).
        auto normal = [](V2 from, V2 to) {
            const float dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
            // Two coinciding points give a zero normal rather than a division by zero.
            return len > 0 ? V2 { -dy / len, dx / len } : V2 { 0, 0 };
        };
        const V2 n1 = normal(a, p), n2 = normal(p, b);
        V2 v { (n1.x + n2.x) / 2, (n1.y + n2.y) / 2 };
        // Averaging two unit normals shortens the vector at a bend, and scaling by 1/len² gives a
        // miter join, so the outer edge stays 2r from both edges; e.g. normals 90° apart average
        // to length 0.707, len² is 0.5, s = 2, and v gets length 1.414. The cap of 10 bounds very
        // sharp bends, and a near-zero average is left unscaled.
        const float len2 = v.x * v.x + v.y * v.y;
        if (len2 > 0.000001f) {
            const float s = std::min(10.0f, 1 / len2);
            v = { v.x * s, v.y * s };
        }
        outer[i] = { p.x + 2 * r * v.x, p.y + 2 * r * v.y };
    }
}

void BorderColour(float a)
{
    // At or below 1, a mixes linearly from the lighter tone at 0 to the darker tone at 1; above 1
    // the darker tone is kept. For example, a = 0.5 gives 0.84 for red and green and 0.78 for
    // blue.
    if (a <= 1)
        glColor3f(0.74666667f * a + 0.93333334f * (1 - a), 0.74666667f * a + 0.93333334f * (1 - a),
            0.6933333f * a + 0.8666667f * (1 - a));
    else
        glColor3f(0.74666667f, 0.74666667f, 0.6933333f);
}

void PaperTone(float i)
{
    // Scales the paper colour by i, so i = 1 is the paper tone itself (the same as the 246, 246,
    // 238 sheets) and 0 is black.
    glColor3f(0.9647059f * i, 0.9647059f * i, 0.93333334f * i);
}

void DrawSheets(const Codes& c)
{
    if (c.sheets.empty()) return;
    // The shadow outline is built once from the last sheet's size and reused for every sheet,
    // translated to that sheet's corner.
    const Codes::Page& last = c.sheets.back();
    V2 inner[36], outer[36];
    ShadowOutline(last.width, last.height, inner, outer);
    // With smooth shading and blending, the shadow fades from alpha 20 at the sheet's edge to 0 at
    // its outer edge; flat shading is restored afterwards.
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    for (const Codes::Page& p : c.sheets) {
        glPushMatrix();
        // Page y grows downward, so a sheet's top edge is drawn at -p.y.
        glTranslatef(p.x, -p.y, 0);
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 36; i++) {
            const int j = (i + 1) % 36;
            // Two triangles per outline segment fill the band between the inner and outer points.
            const V2 tri[6] = { inner[i], outer[i], outer[j], inner[i], outer[j], inner[j] };
            const bool is_outer[6] = { false, true, true, false, true, false };
            for (int k = 0; k < 6; k++) {
                glColor4ub(47, 47, 44, is_outer[k] ? 0 : 20);
                glVertex2f(tri[k].x, tri[k].y);
            }
        }
        glEnd();
        glPopMatrix();
    }
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);

    // The paper is drawn after all the shadows, so it covers each shadow's part beneath its own
    // sheet.
    glColor3ub(246, 246, 238);
    glBegin(GL_QUADS);
    for (const Codes::Page& p : c.sheets) {
        glVertex2f(p.x, -p.y);
        glVertex2f(p.x + p.width, -p.y);
        glVertex2f(p.x + p.width, -p.y - p.height);
        glVertex2f(p.x, -p.y - p.height);
    }
    glEnd();

    // Horizontal edges blend with c.sy times border and vertical edges with c.sx times border, so
    // each direction gets its own tone from BorderColour.
    const float border = last.width / 440;
    glBegin(GL_LINES);
    BorderColour(c.sy * border);
    for (const Codes::Page& p : c.sheets) {
        glVertex2f(p.x, -p.y), glVertex2f(p.x + p.width, -p.y);
        glVertex2f(p.x, -p.y - p.height), glVertex2f(p.x + p.width, -p.y - p.height);
    }
    BorderColour(c.sx * border);
    for (const Codes::Page& p : c.sheets) {
        glVertex2f(p.x, -p.y), glVertex2f(p.x, -p.y - p.height);
        glVertex2f(p.x + p.width, -p.y), glVertex2f(p.x + p.width, -p.y - p.height);
    }
    glEnd();
}

void DrawString(const Codes& c, const Codes::Text& t, bool low_quality)
{
    glPushMatrix();
    glTranslatef(t.x, t.y, 0);
    glScalef(t.scale, t.scale, 1);
    float pen = 0;
    for (const char* p = t.text; *p;) {
        const int ch = NextTextCode(p);
        // Codes below 32 are skipped without moving the pen; codes without a glyph slot still
        // advance it.
        if (ch < 32) continue;
        const int glyph = char_slot_glyphs[ch - 32];
        if (glyph >= 0) {
            const Codes::Glyph& g = c.char_glyphs[static_cast<size_t>(glyph)];
            glPushMatrix();
            glTranslatef(pen, 0, 0);
            glCallList(low_quality ? g.lq_list : g.list);
            glPopMatrix();
        }
        // Advances are in font units, and the glScalef above turns them into drawing units.
        pen += static_cast<float>(Codes::CharAdvance(ch));
    }
    glPopMatrix();
}

} // namespace

void Codes::DrawBuffers(bool low_quality)
{
    if (pdf_open) { // the PDF writer takes the buffers instead
        DrawBuffersPdf();
        return;
    }
    DrawSheets(*this);

    glBegin(GL_QUADS);
    for (const GreyQuad& q : grey_quads) {
        PaperTone(q.intensity);
        glVertex2f(q.x0, q.y0), glVertex2f(q.x1, q.y0), glVertex2f(q.x1, q.y1), glVertex2f(q.x0, q.y1);
    }
    glEnd();
    glBegin(GL_LINES);
    for (const HorizontalLine& l : horizontal_lines) {
        PaperTone(l.intensity);
        glVertex2f(l.x0, l.y), glVertex2f(l.x1, l.y);
    }
    glEnd();
    // Only the vertical lines carry their own alpha, so blending is switched on just for them.
    glEnable(GL_BLEND);
    glBegin(GL_LINES);
    for (const VerticalLine& l : vertical_lines) {
        glColor4f(0, 0, 0, l.alpha);
        glVertex2f(l.x, l.y0), glVertex2f(l.x, l.y1);
    }
    glEnd();
    glDisable(GL_BLEND);

    glColor3ub(0, 0, 0);
    glBegin(GL_QUADS);
    for (const BlackQuad& q : black_quads)
        glVertex2f(q.x0, q.y0), glVertex2f(q.x1, q.y0), glVertex2f(q.x1, q.y1), glVertex2f(q.x0, q.y1);
    // Each slash is a parallelogram 0.6788 wide horizontally; it runs from (s.x, -(s.y + 1)) down
    // and to the left by 2 in x and 2 in y.
    for (const SimileSlash& s : simile_slashes) {
        glVertex2f(s.x, -(s.y + 1));
        glVertex2f(s.x - 0.6788f, -(s.y + 1));
        glVertex2f(s.x - 2.6788f, -(s.y + 3));
        glVertex2f(s.x - 2, -(s.y + 3));
    }
    glEnd();

    for (const Shape& s : shapes) {
        glPushMatrix();
        glTranslatef(s.x, s.y, 0);
        // Scaling applies only with kScaled; the colour flags are tested in order, so green wins
        // over orange, brown and blue, and without any of them the current black stays.
        if (s.flags & kScaled) glScalef(s.scale, s.scale, 1);
        if (s.flags & kGreen)
            glColor3ub(0, 128, 0);
        else if (s.flags & kOrange)
            glColor3ub(215, 100, 0);
        else if (s.flags & kBrown)
            glColor3ub(165, 42, 42);
        else if (s.flags & kBlue)
            glColor3ub(51, 153, 255);
        // The bits under kGlyphMask pick the glyph.
        const Glyph& g = glyphs[s.flags & kGlyphMask];
        glCallList(low_quality ? g.lq_list : g.list);
        // Resetting to black keeps the next shape, if it has no colour flag, from taking this
        // one's colour.
        glColor3ub(0, 0, 0);
        glPopMatrix();
    }

    glColor3ub(0, 0, 0);
    for (const Text& t : texts)
        DrawString(*this, t, low_quality);
}
