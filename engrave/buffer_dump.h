// The engraver's buffers as text, one record per line in buffer order with numbers to 3 decimals, for
// checking engraving without a window (ludra-convert --dump-editor, golden tests).
#pragma once

#include "engrave/codes.h"

#include <string>

std::string DumpBuffers(const Codes& c);
// Fills the editor buffers for the whole song, with true thicknesses and no pixel snapping (as for a
// PDF), so that the result does not depend on a window, and returns the dump.
std::string DumpEditor();
// The records PDF export writes, page by page, each page after a line "page N".
std::string DumpPages();
