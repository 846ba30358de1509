// The dialog widgets drawn with the fixed-function pipeline: flat rectangles, lines, the dotted focus
// outline, the tab's shaded edge and text, in a bottom-left pixel projection.
#include "ui/dialog_widgets.h"

#include "ui/draw.h"
#include "ui/font.h"

#include <glad/gl.h>

namespace {

void GlRect(float x0, float y0, float x1, float y1, float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
    DrawQuad(x0, y0, x1, y1);
}

void GlLine(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    glColor3f(r, g, b);
    glBegin(GL_LINES);
    // Both ends move half a pixel right, to the middle of pixel column x in the pixel projection,
    // so a vertical line fills exactly one column; y is left as given.
    glVertex2f(x0 + 0.5f, y0);
    glVertex2f(x1 + 0.5f, y1);
    glEnd();
}

void GlDottedOutline(float x0, float y0, float x1, float y1)
{
    // The stipple is on only for this loop and is switched off again afterwards, so every other
    // line stays solid.
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xCCCC);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y1);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void GlGradient(float x0, float y0, float x1, float y1, const float a[3], const float b[3])
{
    // With smooth shading the vertex colours blend across the quad: a on both x0 corners, b on
    // both x1 corners. Flat shading is set back afterwards.
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    glColor3fv(a);
    glVertex2f(x0, y0);
    glColor3fv(b);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glColor3fv(a);
    glVertex2f(x0, y1);
    glEnd();
    glShadeModel(GL_FLAT);
}

void GlText(const Font* font, float x, float y, const char* s, float r, float g, float b)
{
    glColor3f(r, g, b);
    // The font pointer is dereferenced without a check, so the caller must pass a baked font.
    font->Print(x, y, Font::Left, s);
}

void GlBegin(int w, int h)
{
    SetBottomLeftProjection(w, h);
    // Texturing is off so that rectangles and lines are untextured; Font::Print turns it on only
    // for its own glyphs.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlEnd()
{
    glDisable(GL_BLEND);
}

} // namespace

void InstallDialogPainter(Imgui& imgui)
{
    // Initializers in the member order of DialogPainter: rect, line, dotted_outline, gradient,
    // text, begin, end.
    imgui.painter = { GlRect, GlLine, GlDottedOutline, GlGradient, GlText, GlBegin, GlEnd };
}
