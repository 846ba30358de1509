// The pane painter with the fixed-function pipeline: an orthographic projection of the pane's view over
// the panes' viewport, clipped by the pane's scissor.
#include "ui/pane_painter.h"

#include "ui/draw.h"
#include "ui/font.h"

#include <glad/gl.h>

namespace {

// Prepares one pane's drawing: the scissor clips to the pane's pixel rectangle, and the viewport
// with an orthographic projection maps view.left..right and view.bottom..top onto it. The
// modelview is reset, texturing goes off and blending goes on.
void GlBegin(const PixelRect& scissor, const PixelRect& viewport, const PaneView& view)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.x, scissor.y, scissor.w, scissor.h);
    glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(view.left, view.right, view.bottom, view.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

// Undoes GlBegin for a framebuffer w by h pixels: scissor off, the viewport back to the whole
// framebuffer, and SetBottomLeftProjection's projection restored; blending stays enabled.
void GlEnd(int w, int h)
{
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    SetBottomLeftProjection(w, h);
}

void GlBlend(PaneBlend mode)
{
    // Multiply scales what is already drawn by the source colour, so it only darkens and ignores
    // alpha; every other mode is ordinary alpha-over blending.
    if (mode == PaneBlend::Multiply)
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRect(float x0, float y0, float x1, float y1, const Rgba& c)
{
    glColor4f(c.r, c.g, c.b, c.a);
    DrawQuad(x0, y0, x1, y1);
}

void GlOutline(float x0, float y0, float x1, float y1, const Rgba& c, float line_width)
{
    glLineWidth(line_width);
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
    // Reset to 1 so that later lines are not drawn at this width.
    glLineWidth(1);
}

// GL_LINES takes the count vertices in pairs as separate segments, so an odd last vertex draws
// nothing; each vertex sets its own colour.
void GlLines(const PaneVertex* v, int count, float line_width)
{
    glLineWidth(line_width);
    glBegin(GL_LINES);
    for (int i = 0; i < count; i++) {
        glColor4f(v[i].colour.r, v[i].colour.g, v[i].colour.b, v[i].colour.a);
        glVertex2f(v[i].x, v[i].y);
    }
    glEnd();
    glLineWidth(1);
}

void GlText(float x, float y, const char* text, const Rgba& c, bool centred)
{
    // Without a loaded font the text is skipped silently.
    if (!font) return;
    glColor4f(c.r, c.g, c.b, c.a);
    font->Print(x, y, centred ? Font::Centered : Font::Left, text);
}

void GlClip(const PixelRect& scissor)
{
    // A width of zero or less means no clip at all; the height is not checked.
    if (scissor.w <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.x, scissor.y, scissor.w, scissor.h);
}

} // namespace

void InstallPanePainter()
{
    // Positional initialisation: the order must match the members of pane_painter's type.
    pane_painter = { GlBegin, GlEnd, GlBlend, GlRect, GlOutline, GlLines, GlText, GlClip };
}

void RemovePanePainter()
{
    // Empty braces null every member.
    pane_painter = {};
}
