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

// The item a user named on the command line: its number (1 the first) or its name in any case; -1 none.
int IndexNamed(const std::vector<std::string>& names, const std::string& wanted);
// "a, b, c" (for messages that name a file's parts or tracks).
std::string JoinNames(const std::vector<std::string>& names);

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

// The end of a score's import: the report's lines for collisions, strokes not placed and strokes moved, the
// note count, the document finished with the song and its information, and the report moved into the
// result (an ImportResult with notes and read).
template <typename Result>
void CompleteScoreImport(Result& result, std::vector<std::string>& report, std::vector<Bar> song,
    const ImportedSongInfo& info, int collisions, Remarks& unplaced, Remarks& moved)
{
    if (collisions)
        report.push_back(Format("%d stroke%s fell on a place already struck by the same drum: the louder kept",
            collisions, collisions == 1 ? "" : "s"));
    unplaced.AppendTo(report);
    moved.AppendTo(report);
    result.notes = CountNotes(song);
    result.remap_report = FinishImportedDocument(result.document, std::move(song), info);
    if (!result.remap_report.empty()) report.push_back(result.remap_report);
    result.bars = static_cast<int>(result.document.score.bars.size());
    result.annotated_lines = std::move(report);
    result.messages = static_cast<int>(result.annotated_lines.size());
    result.read = true;
}
