// The take's bars into the song: new bars of the take's meter where the song ends, then each covered bar's
// cells replaced or merged, in one edit.
#include "editing/recording.h"

#include "editing/edit.h"

bool CommitTake(int start, const std::vector<Bar>& take, bool replace)
{
    if (take.empty() || start < 0 || start > static_cast<int>(bars.size())) return false;
    ScopedEdit e(EditScope::Bars, "record");
    for (size_t i = 0; i < take.size(); i++) {
        const size_t at = static_cast<size_t>(start) + i;
        const Bar& played = take[i];
        if (at >= bars.size()) {
            bars.push_back(MakeEmptyBar(static_cast<int>(played.notes.size())));
            bars.back().notes = played.notes;
            continue;
        }
        Bar& bar = bars[at];
        if (replace || bar.notes.size() != played.notes.size() || bar.simile) {
            bar.notes = played.notes; // the bar keeps its marks, repeats and width; the take's meter wins
            bar.simile = 0;
            continue;
        }
        for (size_t q = 0; q < bar.notes.size(); q++) {
            Cells::QuarterNote& cell = bar.notes[q];
            const Cells::QuarterNote& add = played.notes[q];
            for (int k = 0; k < Cells::kNumTracks; k++)
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    if (!(add.note_flags[k][p] & NOTE_PRESENT) || (cell.note_flags[k][p] & NOTE_PRESENT)) continue;
                    cell.note_flags[k][p] = add.note_flags[k][p];
                    cell.note_volumes[k][p] = add.note_volumes[k][p];
                    if (k == Cells::Hihat) cell.hihat_openness[p] = add.hihat_openness[p];
                }
        }
    }
    return true;
}
