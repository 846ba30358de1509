// The drum map: GM 1 keys, with the nearest key where GM has none of its own (≈ in the interchange notes).
#include "score/gm_drums.h"

#include "score/score.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kKeys[Cells::kNumTracks] = {
    36, // Kick
    35, // Kick 2
    38, // Snare
    40, // Rimshot (≈ electric snare)
    37, // Cross Stick
    50, // Very High Tom
    48, // High Tom
    45, // Mid Tom
    43, // Floor Tom
    41, // Floor Tom 2
    44, // Hi-hat Pedal
    46, // Hi-hat Splash (≈ open hi-hat)
    49, // Crash
    57, // Crash 2
    57, // Crash 3 (≈)
    55, // Splash
    55, // Splash 2 (≈)
    51, // Ride
    53, // Ride Bell
    52, // China
    56, // Cowbell
    54, // Tambourine
    42, // Hi-hat (closed; see GmDrumKey)
};

} // namespace

int GmDrumKey(int track, uint8_t openness)
{
    if (track < 0 || track >= Cells::kNumTracks) return 38;
    if (track == Cells::Hihat) return ClassifyOpenness(openness) == OpennessClass::Closed ? 42 : 46;
    return kKeys[track];
}

int GmVelocity(int volume)
{
    return std::clamp(static_cast<int>(std::lround(volume * 127.0 / 255.0)), 1, 127);
}

int HihatPedalValue(uint8_t openness)
{
    return 127 - static_cast<int>(std::lround(openness * 127.0 / 255.0));
}
