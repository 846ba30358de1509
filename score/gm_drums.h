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

// Import: the track of a GM key given which keys the file uses (some keys stand for another drum when
// their own is missing), or -1 for a key no track takes. Hi-hat strokes (42, 46 and the 22/26 some kits
// send) give Hi-hat; open is 46/26.
int GmKeyTrack(int key, const bool used[128]);
bool GmKeyIsOpenHihat(int key);
// The stored volume of a velocity: the inverse of GmVelocity, exact for the editor's three volumes.
int VolumeOfVelocity(int velocity);
// The hi-hat openness of a foot-controller value.
uint8_t OpennessOfPedal(int value);
