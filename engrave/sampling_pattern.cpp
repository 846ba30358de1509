// The sub-pixel offsets of the anti-aliasing passes and the jittered projection bounds.
#include "engrave/accumulation.h"

#include <cstdlib>
#include <utility>

// Equals the size of sampling_pattern after InitSamplingPattern, and 0 after
// CleanUpSamplingPattern.
int num_samples;
std::vector<std::array<float, 2>> sampling_pattern;

// Mirrors i's bits about the binary point. For example, i = 6 (binary 110) gives 0.25 + 0.125 =
// 0.375.
static float RadicalInverse(unsigned i)
{
    float result = 0, digit = 0.5f;
    for (; i; i >>= 1, digit *= 0.5f)
        if (i & 1) result += digit;
    return result;
}

void InitSamplingPattern(int n, bool hammersley)
{
    const int count = n * n;
    sampling_pattern.assign(static_cast<size_t>(count), {});
    // Offsets lie within ±0.5 pixel. Each one is either a Hammersley point or the centre of a cell
    // in an n×n grid.
    for (int i = 0; i < count; i++) {
        if (hammersley)
            sampling_pattern[i] = { RadicalInverse(static_cast<unsigned>(i)) - 0.5f, (i + 0.5f) / count - 0.5f };
        else
            sampling_pattern[i] = { ((i / n) + 0.5f) / n - 0.5f, ((i % n) + 0.5f) / n - 0.5f };
    }
    // The unshifted (most central) offset goes first, so that the first pass of a pane is not shifted.
    int best = 0;
    for (int i = 1; i < count; i++) {
        const auto& p = sampling_pattern[i];
        const auto& b = sampling_pattern[best];
        if (p[0] * p[0] + p[1] * p[1] < b[0] * b[0] + b[1] * b[1]) best = i;
    }
    if (count > 0) std::swap(sampling_pattern[0], sampling_pattern[best]);
    // Shuffles entries 1..count−1 while keeping the central offset first. Each i swaps with a
    // random index in i..count−1.
    if (count >= 3)
        for (int i = 1; i <= count - 2; i++)
            std::swap(sampling_pattern[i], sampling_pattern[i + std::rand() % (count - i)]);
    num_samples = count;
}

void CleanUpSamplingPattern()
{
    sampling_pattern.clear();
    num_samples = 0;
}

ProjectionBounds JitteredBounds(float pan_x, float pan_y, float zoom, int pass, int width, int height)
{
    const float h = zoom / 2, aspect = static_cast<float>(width) / static_cast<float>(height);
    // pass must be below num_samples, so InitSamplingPattern must have run first. Pixel offsets
    // are scaled by zoom/width to world units, and x is also multiplied by the aspect ratio.
    const float ox = sampling_pattern[pass][0], oy = sampling_pattern[pass][1];
    return { (pan_x - h + ox * zoom / width) * aspect, (pan_x + h + ox * zoom / width) * aspect,
        pan_y - h + oy * zoom / height, pan_y + h + oy * zoom / height };
}
