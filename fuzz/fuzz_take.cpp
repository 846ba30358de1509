// A take from a kit: whatever a device sends, at whatever times, through either preset map and any tempo,
// meter, count-in and latency, gives a refusal or a document that the document format writes and reads back;
// the kit keys typed into prefs.ini by hand are read as well.
#include "editing/recording.h"
#include "fuzz/import_harness.h"
#include "import/take.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    // The header: the map, the tempo (40..295 bpm), the meter, the count-in, the latency; then events of
    // seven bytes (hundredths of a millisecond from the first click within a take of ten minutes, status, two
    // data bytes).
    const KitMap& map = KitMapPresets()[data[0] % KitMapPresets().size()];
    Take take;
    take.seconds_per_quarter = 60.0 / (40 + data[1]);
    take.quarters_per_bar = 1 + data[2] % 12;
    take.count_in_bars = data[3] % 3;
    take.latency_ms = static_cast<int8_t>(data[4]) * 4;
    for (size_t at = 6; at + 7 <= size; at += 7) {
        uint32_t hundredths;
        std::memcpy(&hundredths, data + at, 4);
        take.events.push_back({ hundredths % 60000000 / 1e5, data[at + 4], data[at + 5], data[at + 6] });
    }
    FuzzImport(data, size, [&](const uint8_t*, size_t) { return QuantiseTake(take, map); });
    // The same bytes as a hand-edited list of kit keys.
    const size_t keys = std::min(size, sizeof user_prefs.kit_keys - 1);
    std::memcpy(user_prefs.kit_keys, data, keys);
    user_prefs.kit_keys[keys] = 0;
    const KitMap chosen = ChosenKitMap();
    for (int gm : chosen.key)
        if (gm < -1 || gm > 127) __builtin_trap();
    return 0;
}
