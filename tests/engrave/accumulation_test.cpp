// The anti-aliasing pattern and the jittered projections (the GL passes are covered by the window tests).
#include "engrave/accumulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

// With 5 and false the pattern is a grid of 25 offsets, 0.2 apart from -0.4 to 0.4; the first
// offset must be the unshifted (0, 0).
TEST(SamplingPattern, GridWithTheUnshiftedOffsetFirst)
{
    InitSamplingPattern(5, false);
    ASSERT_EQ(num_samples, 25);
    EXPECT_FLOAT_EQ(sampling_pattern[0][0], 0);
    EXPECT_FLOAT_EQ(sampling_pattern[0][1], 0);
    std::set<std::pair<int, int>> cells;
    for (const auto& p : sampling_pattern) {
        // Mapping an offset back through (p + 0.4) / 0.2 must land on a whole grid index, and the
        // set of index pairs must reach 25, so no cell repeats.
        const float gx = (p[0] + 0.4f) / 0.2f, gy = (p[1] + 0.4f) / 0.2f;
        EXPECT_NEAR(gx, std::round(gx), 1e-4);
        EXPECT_NEAR(gy, std::round(gy), 1e-4);
        cells.insert({ static_cast<int>(std::lround(gx)), static_cast<int>(std::lround(gy)) });
    }
    EXPECT_EQ(cells.size(), 25u) << "every grid offset once, shuffled";

    // With true the offsets follow the Hammersley rule in the comment below, and each must lie
    // within half a pixel of the centre in both directions.
    InitSamplingPattern(4, true);
    ASSERT_EQ(num_samples, 16);
    for (const auto& p : sampling_pattern) {
        EXPECT_GE(p[0], -0.5f);
        EXPECT_LE(p[0], 0.5f);
        EXPECT_GE(p[1], -0.5f);
        EXPECT_LE(p[1], 0.5f);
    }
    // Hammersley: offset i = (radical inverse of i - 0.5, (i + 0.5) / 16 - 0.5); i = 8 gives (-0.5 + 1/16 ...).
    const bool has_first = std::any_of(sampling_pattern.begin(), sampling_pattern.end(),
        [](const auto& p) { return std::fabs(p[0] - 0.0f) < 1e-6 && std::fabs(p[1] - (1.5f / 16 - 0.5f)) < 1e-6; });
    EXPECT_TRUE(has_first) << "i = 1: radical inverse 0.5";
    // Clean-up must leave num_samples at zero, so a later Init starts empty.
    CleanUpSamplingPattern();
    EXPECT_EQ(num_samples, 0);
}

TEST(SamplingPattern, OffsetsAreInPixels)
{
    InitSamplingPattern(5, false);
    const int width = 1000, height = 500;
    // Pass 0 has a zero offset, so these are the plain bounds: on a 1000 by 500 viewport the
    // aspect 2 scales both the centre 3 and the half-height 25, giving x from -44 to 56, while y
    // spans -2 ± 25.
    const ProjectionBounds centre = JitteredBounds(3, -2, 50, 0, width, height);
    EXPECT_FLOAT_EQ(centre.left, (3 - 25.0f) * 2);
    EXPECT_FLOAT_EQ(centre.right, (3 + 25.0f) * 2);
    EXPECT_FLOAT_EQ(centre.bottom, -27);
    EXPECT_FLOAT_EQ(centre.top, 23);
    for (int pass = 1; pass < num_samples; pass++) {
        const ProjectionBounds b = JitteredBounds(3, -2, 50, pass, width, height);
        // 50 world units over 500 pixel rows is 0.1 per pixel, and the x span of 100 over 1000
        // columns gives the same 0.1.
        const float pixel = 50.0f / height; // world units per pixel, both directions
        EXPECT_NEAR((b.left - centre.left) / pixel, sampling_pattern[pass][0], 1e-3);
        EXPECT_NEAR((b.bottom - centre.bottom) / pixel, sampling_pattern[pass][1], 1e-3);
        // Jittering shifts the window by the pass's offset but never changes its width.
        EXPECT_NEAR(b.right - b.left, centre.right - centre.left, 1e-4);
    }
    CleanUpSamplingPattern();
}
