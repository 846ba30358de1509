// The General MIDI drum map (channel 10): the key each track sounds as, and the velocity of a stored
// volume. One table for export and import.
#pragma once

#include "score/cells.h"

#include <cstdint>

// The GM key of track t; the hi-hat by its openness (closed 42, half open and open 46).
int GmDrumKey(int track, uint8_t openness);
// The velocity of a stored volume: round(volume × 127 / 255) within 1..127 (25 → 12, 190 → 95, 230 → 115).
int GmVelocity(int volume);
// The foot-controller value (CC 4) sent before a hi-hat stroke: 127 closed … 0 open.
int HihatPedalValue(uint8_t openness);
