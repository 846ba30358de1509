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

int GmKeyTrack(int key, const bool used[128])
{
    const auto has = [&](int k) { return used[k]; };
    switch (key) {
    case 36:
        return Cells::Kick;
    case 35:
        return has(36) ? Cells::Kick2 : Cells::Kick;
    case 38:
    case 39:
        return Cells::Snare;
    case 40:
        return has(38) ? Cells::Rimshot : Cells::Snare;
    case 37:
    case 31:
    case 75:
    case 76:
    case 77:
        return Cells::CrossStick;
    case 50:
        return has(48) ? Cells::VeryHighTom : Cells::HighTom;
    case 48:
        return Cells::HighTom;
    case 45:
    case 47:
        return Cells::MidTom;
    case 43:
        return Cells::FloorTom;
    case 41:
        return has(43) ? Cells::FloorTom2 : Cells::FloorTom;
    case 42:
    case 46:
    case 22:
    case 26:
        return Cells::Hihat;
    case 44:
        return Cells::HihatPedal;
    case 49:
        return Cells::Crash;
    case 57:
        return Cells::Crash2;
    case 51:
    case 59:
        return Cells::Ride;
    case 53:
        return Cells::RideBell;
    case 52:
        return Cells::China;
    case 55:
        return Cells::Splash;
    case 54:
    case 69:
    case 70:
    case 73:
    case 74:
    case 82:
    case 83:
        return Cells::Tambourine;
    case 56:
    case 67:
    case 68:
    case 80:
    case 81:
        return Cells::Cowbell;
    default:
        break;
    }
    // Bongos, congas and timbales: the higher the key, the higher the tom.
    if (key >= 60 && key <= 66) return key >= 65 ? Cells::HighTom : key >= 62 ? Cells::MidTom : Cells::FloorTom;
    return -1;
}

bool GmKeyIsOpenHihat(int key)
{
    return key == 46 || key == 26;
}

int VolumeOfVelocity(int velocity)
{
    for (const int v : { kGhostVolume, kNormalVolume, kAccentVolume })
        if (GmVelocity(v) == velocity) return v;
    return std::clamp(static_cast<int>(std::lround(velocity * 255.0 / 127.0)), 1, 255);
}

uint8_t OpennessOfPedal(int value)
{
    for (const uint8_t o : { kHihatClosed, kHihatHalfOpen, kHihatOpen })
        if (HihatPedalValue(o) == value) return o; // the editor's three forms come back exactly
    return static_cast<uint8_t>(std::lround((127 - std::clamp(value, 0, 127)) * 255.0 / 127.0));
}
