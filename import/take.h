// A take: what was played on a kit while recording, as timestamped MIDI events, turned into bars by the MIDI
// import's quantiser (its grid per half beat, its grace-note and volume rules). The events' keys go through
// the kit map; the hi-hat pedal's controller 4 is kept. Time zero is the first count-in click: the song's
// first bar begins after the count-in, and strokes before it are dropped and counted (a stroke less than a
// 32nd early belongs to the first downbeat).
#pragma once

#include "import/kit_map.h"
#include "import/midi_import.h"

#include <cstdint>
#include <vector>

struct TakeEvent {
    double seconds; // from the take's time zero, as the input stamped it
    uint8_t status, data1, data2; // a channel message
};

struct Take {
    std::vector<TakeEvent> events;
    double seconds_per_quarter = 0.6; // the song's tempo
    int quarters_per_bar = 4; // the meter of the bar recording starts at
    int count_in_bars = 1;
    double latency_ms = 0; // taken off every stamp
};

struct TakeResult : MidiImportResult {
    int count_in_strokes = 0; // played during the count-in: dropped
    std::vector<int> unmapped_keys; // keys the kit map does not play, once each
    int foot_splashes = 0; // pedal strokes entered as foot splashes
};

// A hi-hat pedal stroke is a foot splash when controller 4 falls (the pedal opens) by more than this within
// the window after it: the foot struck and let the cymbals ring. (Before a plain chick the pedal opens and
// closes again as the foot keeps time, so a fall before the stroke says nothing.)
constexpr int kFootSplashFall = 40;
constexpr double kFootSplashWindow = 0.1; // seconds

// The events as the Standard MIDI File the quantiser reads (ticks from the first downbeat).
std::vector<uint8_t> TakeAsMidiFile(const Take& take, const KitMap& map, TakeResult* counts = nullptr);
// The take's bars, with the import's report and the take's own counts. A pedal stroke (General MIDI key
// 44) the pedal opens quickly after is a foot splash.
TakeResult QuantiseTake(const Take& take, const KitMap& map);
