// MusicXML import: the percussion part of a MusicXML score (.musicxml, .xml, or the compressed .mxl) as a
// new document, with a report of every decision: which part, which drum each instrument or staff position
// became, strokes moved to the editor's grid, what was dropped and why. Partwise and timewise scores,
// MusicXML 2.0 to 4.0. The import keeps the open document's settings, as the other imports do.
#pragma once

#include "import/tab_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct MusicXmlImportResult : ImportResult {
    bool read = false; // false: not a score with a percussion part (error says why)
    std::string error;
    int notes = 0, moved = 0, dropped = 0;
};

// part: "" for the percussion part(s) the import chooses; a number (1 = the first part of the file) or a
// part's name (any case) for that part.
MusicXmlImportResult ImportMusicXml(const char* path, const std::string& part = "");
MusicXmlImportResult ImportMusicXmlData(const uint8_t* data, size_t size, const std::string& part = "");

// The largest MusicXML file read, and the most a compressed one may unpack to.
constexpr size_t kMaxMusicXmlSize = 64u << 20;
