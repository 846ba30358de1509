// Small immediate-mode drawing helpers of the shell: projections and filled pixel rectangles.
#pragma once

// Full-window pixel projection with the origin at the bottom-left (y up).
void SetBottomLeftProjection(int w, int h);
// Full-window pixel projection with the origin at the top-left (y down), for the widgets.
void SetTopLeftProjection(int w, int h);
// An axis-aligned quad in the current colour and texture state.
void DrawQuad(float x0, float y0, float x1, float y1);
// Fills the pixels x0..x1-1, y0..y1-1 (bottom-left origin) with an RGB colour (0..255) and alpha (0..255).
void FillRect(float x0, float y0, float x1, float y1, int r, int g, int b, int a = 255);
// A one-pixel row at y from x0 to x1, and a one-pixel column at x from y0 to y1.
void HorizontalRule(float x0, float x1, float y, int r, int g, int b);
void VerticalRule(float x, float y0, float y1, int r, int g, int b);
