// Anti-aliasing by accumulation: each pane's engraved picture is drawn once per pass with a sub-pixel
// offset from a fixed pattern into an 8-bit target and added, weighted 1/25, into a 16-bit target; every
// frame the window shows the accumulation divided by the passes done. The pattern and the projection
// bounds are plain arithmetic (engrave/sampling_pattern.cpp); the targets and shader need GL
// (engrave/accumulation.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Globals — main thread. Built once at start-up (InitSamplingPattern(5, false)).
extern int num_samples;
extern std::vector<std::array<float, 2>> sampling_pattern; // offsets in pixels, each in [-0.5, 0.5]

// n x n offsets: a grid (hammersley false) or a Hammersley set; the unshifted offset first, the rest
// shuffled with rand().
void InitSamplingPattern(int n, bool hammersley);
void CleanUpSamplingPattern();

struct ProjectionBounds {
    float left, right, bottom, top;
};
// The orthographic bounds of pass `pass` for a camera (pan_x, pan_y, zoom) over a pane of W x H pixels.
ProjectionBounds JitteredBounds(float pan_x, float pan_y, float zoom, int pass, int width, int height);

// [SECTION] GL (engrave/accumulation.cpp)

extern uint32_t fbo_rgb, fbo_rgb_tex, fbo_float, fbo_float_tex, fbo_shader;

// (Re)creates both targets at the window framebuffer's size w x h; the default framebuffer stays bound.
void InitAccumBuffer(int w, int h);
void CleanUpAccumBuffer();
void InitAccumBufferShader();
void CleanUpAccumBufferShader();
// The jittered projection of one pass (viewport: the pane area right of the side panel); with clear, the view is filled
// with the current clear colour.
void SetProjectionMatrix(float pan_x, float pan_y, float zoom, int pass, bool clear);
// One pass into the accumulation: background, the engraver's buffers, then added with weight 1/samples
// (overwriting for pass 0). The scissor set by the caller keeps each pane to its own region.
void AccumulatePass(int pass, float pan_x, float pan_y, float zoom, const uint8_t background[3], bool low_quality);
// Shows the mean of the passes accumulated so far in the window (the caller's scissor limits the pane).
void CompositeAccumulation(int passes);
