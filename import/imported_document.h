// How an import finishes its document: the song with the open document's settings, the drums the notation
// key writes no line for moved to others (reported), and the song information with its text blocks.
#pragma once

#include "score/document.h"

#include <string>
#include <vector>

struct ImportedSongInfo {
    std::string title, subtitle, composer, transcriber;
    int bpm = 120;
};

// The strokes of a song.
int CountNotes(const std::vector<Bar>& song);
// Fills doc with song and info; returns the report of drums moved to other lines (empty when none).
std::string FinishImportedDocument(Document& doc, std::vector<Bar> song, const ImportedSongInfo& info);
