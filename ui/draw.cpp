// Projections and flat rectangles for the shell's own chrome (side panel, splitter band, status line).
#include "ui/draw.h"

#include <glad/gl.h>

void SetBottomLeftProjection(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, with bottom 0 and top h, so y grows upward.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetTopLeftProjection(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped compared with SetBottomLeftProjection, so y grows downward from
    // the top edge.
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawQuad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void FillRect(float x0, float y0, float x1, float y1, int r, int g, int b, int a)
{
    // Texturing is switched off, so a texture still bound from text drawing cannot tint the fill.
    glDisable(GL_TEXTURE_2D);
    glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b), static_cast<GLubyte>(a));
    DrawQuad(x0, y0, x1, y1);
}

void HorizontalRule(float x0, float x1, float y, int r, int g, int b)
{
    // A rule at y covers the single pixel row y up to y + 1.
    FillRect(x0, y, x1, y + 1, r, g, b);
}

void VerticalRule(float x, float y0, float y1, int r, int g, int b)
{
    FillRect(x, y0, x + 1, y1, r, g, b);
}
