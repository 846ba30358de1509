// Comparing a picture with its reference, as the tests of pages and windows do.
#pragma once

#include <cstdlib>
#include <stb_image.h>
#include <string>

// The share of pixels of picture a that differ from picture b by more than threshold in a channel (1 when
// either does not load or their sizes differ); ink, when given, receives a's dark pixels.
inline double DifferingShare(const std::string& a, const std::string& b, int threshold = 64, int* ink = nullptr)
{
    int aw = 0, ah = 0, bw = 0, bh = 0, n = 0;
    unsigned char* pa = stbi_load(a.c_str(), &aw, &ah, &n, 3);
    unsigned char* pb = stbi_load(b.c_str(), &bw, &bh, &n, 3);
    double share = 1;
    if (pa && pb && aw == bw && ah == bh) {
        long differing = 0, dark = 0;
        for (long i = 0; i < static_cast<long>(aw) * ah; i++) {
            dark += pa[3 * i] < 128;
            for (int c = 0; c < 3; c++)
                if (std::abs(pa[3 * i + c] - pb[3 * i + c]) > threshold) {
                    differing++;
                    break;
                }
        }
        share = static_cast<double>(differing) / (static_cast<double>(aw) * ah);
        if (ink) *ink = static_cast<int>(dark);
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return share;
}
