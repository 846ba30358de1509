// See imported_document.h.
#include "import/imported_document.h"

#include "engrave/annotations.h"
#include "import/midi_import.h"
#include "import/tab_parser.h"

#include <cmath>
#include <map>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

// Text made only of digits (strtol reaching its end) matches a 1-based position, and any text
// matches a name ignoring case. The last match wins: with names {"2", "Drums"} and wanted "2",
// index 1 beats the name at 0.
int IndexNamed(const std::vector<std::string>& names, const std::string& wanted)
{
    char* end = nullptr;
    const long number = std::strtol(wanted.c_str(), &end, 10);
    int found = -1;
    for (size_t i = 0; i < names.size(); i++)
        if ((*end == '\0' && number == static_cast<long>(i) + 1) || strcasecmp(names[i].c_str(), wanted.c_str()) == 0)
            found = static_cast<int>(i);
    return found;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); i++)
        out += (i ? ", " : "") + names[i];
    return out;
}

// Counts every subdivision of every drum whose flags carry NOTE_PRESENT, over all cells of all
// bars.
int CountNotes(const std::vector<Bar>& song)
{
    int notes = 0;
    for (const Bar& bar : song)
        for (const Cells::QuarterNote& cell : bar.notes)
            for (const auto& track : cell.note_flags)
                for (uint8_t f : track)
                    notes += (f & NOTE_PRESENT) != 0;
    return notes;
}

std::string FinishImportedDocument(Document& doc, std::vector<Bar> song, const ImportedSongInfo& info)
{
    doc.score.bars = std::move(song);
    // Tracks are remapped on the stored bars before the settings are replaced from doc_settings.
    // The annotations are built from the settings only after the song information is copied in.
    std::string remap = RemapInvalidTracks(doc.score.bars);
    doc.settings = doc_settings;
    DocumentSettings& s = doc.settings;
    CopyString(s.title, sizeof s.title, info.title.c_str());
    CopyString(s.subtitle, sizeof s.subtitle, info.subtitle.c_str());
    CopyString(s.composer, sizeof s.composer, info.composer.c_str());
    CopyString(s.transcriber, sizeof s.transcriber, info.transcriber.c_str());
    std::snprintf(s.tempo, sizeof s.tempo, "%d", info.bpm);
    AddSongInfoAnnotations(doc.score.annotations, s);
    return remap;
}

PlacementCounts PlaceScoreStrokes(
    std::vector<Bar>& song, const std::vector<ScoreStroke>& strokes, Remarks& moved_lines, Remarks& unplaced_lines)
{
    PlacementCounts counts;
    // The strokes of each half beat on the grid that fits them best (a 5:4 tuplet's strokes on the nearest).
    std::map<std::pair<int, int>, std::vector<size_t>> halves; // (bar, half beat) -> strokes
    for (size_t i = 0; i < strokes.size(); i++) {
        const ScoreStroke& s = strokes[i];
        const int q = QuarterCount(song[static_cast<size_t>(s.bar)]);
        // Strokes in simile bars are skipped without being counted as dropped.
        if (song[static_cast<size_t>(s.bar)].simile != 0) continue;
        // Written as a negation so that a NaN time fails too. A stroke within 1/96 quarter of the
        // end is dropped: with 4 quarters, 3.995 exceeds 3.9896.
        if (!(s.quarter >= 0 && s.quarter < q - 1.0 / 96)) { // also a time no number gives
            unplaced_lines.Add("bar %d: a %s stroke after the bar's end", s.bar + 1, DrumName(s.track));
            counts.dropped++;
            continue;
        }
        // Adding 1/16 puts a stroke up to 1/32 quarter early into the next half beat: quarter 0.48
        // gives floor(1.0225) = 1.
        halves[{ s.bar, static_cast<int>(std::floor(s.quarter * 2 + 1.0 / 16)) }].push_back(i);
    }
    for (const auto& [key, members] : halves) {
        const auto [b, h] = key;
        const int half = h % 2;
        std::vector<float> offsets;
        for (size_t i : members)
            offsets.push_back(static_cast<float>((strokes[i].quarter - h / 2) * 48 - half * 24));
        const HalfBeatGrid& grid
            = HalfBeatGridOf(ChooseHalfBeatGrid(offsets.data(), static_cast<int>(offsets.size()), half), half);
        Bar& bar = song[static_cast<size_t>(b)];
        for (size_t k = 0; k < members.size(); k++) {
            const ScoreStroke& s = strokes[members[k]];
            float error;
            int at48 = half * 24 + NearestGridPoint(grid, offsets[k], &error);
            int q = h / 2;
            // A grid point at the next quarter's start rolls into the next cell, and the stroke is
            // dropped if the bar has no such cell.
            if (at48 >= 48) at48 -= 48, q++;
            if (q >= static_cast<int>(bar.notes.size())) {
                unplaced_lines.Add("bar %d: a %s stroke at the bar's end", b + 1, DrumName(s.track));
                counts.dropped++;
                continue;
            }
            // Only errors above half a 48th count as moved; the report gives the error as a
            // percentage of a quarter.
            if (error > 0.5f) {
                counts.moved++;
                moved_lines.Add("bar %d: a %s stroke moved by %.0f%% of a quarter note to the %s grid", b + 1,
                    DrumName(s.track), error / 48 * 100, grid.name);
            }
            const int p = subdiv_indices[at48];
            Cells::QuarterNote& cell = bar.notes[static_cast<size_t>(q)];
            // A new stroke replaces an existing one only if it is strictly louder, so on equal
            // volumes the first placed stroke keeps its place and its hi-hat openness.
            if (cell.note_flags[s.track][p] & NOTE_PRESENT) {
                counts.collisions++;
                if (cell.note_volumes[s.track][p] >= s.volume) continue;
            }
            cell.note_flags[s.track][p] = static_cast<uint8_t>(NOTE_PRESENT | s.bits);
            cell.note_volumes[s.track][p] = static_cast<uint8_t>(s.volume);
            if (s.track == Cells::Hihat) cell.hihat_openness[p] = s.openness;
        }
    }
    return counts;
}
