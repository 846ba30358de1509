// Guitar Pro import: the drum track of a Guitar Pro file of any version (.gp3, .gp4, .gp5, .gpx, .gp) as a new
// document, with a report of every decision: which track, the drums its keys became, strokes moved to the editor's
// grid, what was dropped and why. The import keeps the open document's settings, as the other imports do.
#pragma once

#include "import/tab_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct GuitarProImportResult : ImportResult {
    bool read = false; // false: not a Guitar Pro file with a drum track (error says why)
    std::string error;
    int notes = 0, moved = 0, dropped = 0;
};

// track: "" for the drum track the import chooses; a number (1 = the first track) or a track's name (any
// case) for that track.
GuitarProImportResult ImportGuitarPro(const char* path, const std::string& track = "");
GuitarProImportResult ImportGuitarProData(const uint8_t* data, size_t size, const std::string& track = "");
// The score XML of a Guitar Pro 6, 7 or 8 file (score.gpif), unpacked from its container.
GuitarProImportResult ImportGuitarProScore(const std::string& xml, const std::string& track = "");

// The largest Guitar Pro file read.
constexpr size_t kMaxGuitarProSize = 32u << 20;
