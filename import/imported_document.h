// How an import finishes its document: the song with the open document's settings, the drums the notation
// key writes no line for moved to others (reported), and the song information with its text blocks.
#pragma once

#include "import/import_report.h"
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

// A stroke read from a score: its bar, its time in quarter notes from the bar's start, its drum, its loudness
// (the velocity read, then the volume it gives) and its bits (NOTE_FLAM, NOTE_DRAG, NOTE_LEFT, NOTE_RIGHT).
struct ScoreStroke {
    int bar;
    double quarter;
    int track;
    int velocity;
    int volume = 0;
    uint8_t openness = 0;
    uint8_t bits = 0;
};
struct PlacementCounts {
    int moved = 0, dropped = 0, collisions = 0;
};
// Places strokes into song's ordinary bars: each half beat on the grid that fits its strokes best (a 5:4
// tuplet's strokes on the nearest places, moved and reported), a stroke past its bar's end reported and
// dropped, two on one place of a drum the louder kept.
PlacementCounts PlaceScoreStrokes(
    std::vector<Bar>& song, const std::vector<ScoreStroke>& strokes, Remarks& moved_lines, Remarks& unplaced_lines);
