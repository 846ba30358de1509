// MusicXML export: the open score as one percussion part, engraved as the program engraves it — the beat
// patterns' rests, dots, beams and triplets, the notation key's staff positions and note heads, the
// voices of split cells — with accents, ghost notes, grace notes, sticking, hi-hat marks, repeats, simile
// bars as measure repeats (their music written out), time signatures, the tempo and the line breaks.
// Uncompressed (.musicxml) or in the compressed container (.mxl).
#pragma once

#include <string>

// The score as a MusicXML 4.0 partwise document.
std::string BuildMusicXml();
// Writes it to path (.mxl: the zip container) through a temporary file that replaces path only when
// complete; false with a reason.
bool ExportMusicXml(const char* path, std::string* error);
