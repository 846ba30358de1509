// Kit maps: which drum each key of an electronic kit plays, as the General MIDI key of that drum (the key
// the MIDI quantiser reads). Presets for General MIDI kits and Roland's TD kits; any key's entry can be
// changed, which is how other kits are set up.
#pragma once

#include <array>
#include <string>
#include <vector>

struct KitMap {
    std::string name;
    std::array<int, 128> key; // per input key: the General MIDI key it plays, -1 not mapped
};

// The presets, General MIDI first.
const std::vector<KitMap>& KitMapPresets();
// A preset by name (any case), or null.
const KitMap* KitMapPreset(const std::string& name);
