// The kit map presets: General MIDI plays every key as itself; Roland's TD kits send a second key for a
// pad's rim or edge, played here as the drum its head plays (the hi-hat's edge keys as its bow's).
#include "import/kit_map.h"

#include <strings.h>

namespace {

KitMap Identity(const char* name)
{
    KitMap map;
    map.name = name;
    for (int k = 0; k < 128; k++)
        map.key[static_cast<size_t>(k)] = k;
    return map;
}

KitMap RolandTd()
{
    KitMap map;
    map.name = "Roland TD";
    map.key.fill(-1);
    // Kick; snare head, rim, cross stick; toms head and rim; hi-hat bow and edge, open and closed, pedal;
    // crashes bow and edge; ride bow, edge and bell.
    static const int kPairs[][2] = { { 36, 36 }, { 38, 38 }, { 40, 40 }, { 37, 37 }, { 48, 48 }, { 50, 48 }, { 45, 45 },
        { 47, 45 }, { 43, 43 }, { 58, 43 }, { 46, 46 }, { 26, 46 }, { 42, 42 }, { 22, 42 }, { 44, 44 }, { 49, 49 },
        { 55, 49 }, { 57, 57 }, { 52, 57 }, { 51, 51 }, { 59, 51 }, { 53, 53 } };
    for (const auto& p : kPairs)
        map.key[static_cast<size_t>(p[0])] = p[1];
    return map;
}

} // namespace

const std::vector<KitMap>& KitMapPresets()
{
    static const std::vector<KitMap> kPresets = { Identity("General MIDI"), RolandTd() };
    return kPresets;
}

const KitMap* KitMapPreset(const std::string& name)
{
    for (const KitMap& map : KitMapPresets())
        if (strcasecmp(map.name.c_str(), name.c_str()) == 0) return &map;
    return nullptr;
}
