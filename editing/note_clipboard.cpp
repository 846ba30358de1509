// The note clipboard: copying, cutting and deleting the notes inside the selection rectangle, and pasting
// them at the hot cell.
#include "editing/note_clipboard.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "score/score.h"
#include "score/undo.h"

#include <algorithm>
#include <cmath>
#include <optional>

NoteClipboard note_clipboard;

namespace {

// Whether the note of track t at p is set on the other side of the stem (a second above a lower note).
bool Displaced(const Cells::BaseQuarterNote& cell, int t, int p)
{
    std::vector<float> lines;
    for (int r = 0; r < Cells::kNumTracks; r++) {
        const int u = codes.ordered_tracks[r].track;
        if (codes.IsTrackWritten(u) && (cell.note_flags[u][p] & NOTE_PRESENT)) lines.push_back(codes.tracks[u].line);
    }
    bool displaced = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const float gap = i > 0 ? lines[i] - lines[i - 1] : 0;
        displaced = i > 0 && gap > 0.4f && gap <= 0.6f ? !displaced : false;
        if (lines[i] == codes.tracks[t].line) return displaced;
    }
    return false;
}

} // namespace

bool HasSelection()
{
    float x0, x1, y0, y1;
    codes.GetSelectionBox(x0, x1, y0, y1);
    // fabs makes the test independent of which corner the drag started from; a zero-width or
    // zero-height box counts as no selection.
    return std::fabs((x1 - x0) * (y1 - y0)) >= 0.001f;
}

void ClearSelection()
{
    // Redraws only when a visible box goes away; the box is zeroed either way.
    if (HasSelection()) RequestRedraw(kEditorPane);
    codes.SetSelectionBox(0, 0, 0, 0);
}

// Out-of-range bars are ignored. The box starts at the sum of the full widths of all earlier bars,
// is inset 0.4 from each side of this bar, and spans the fixed vertical range below.
void SelectBar(int bar)
{
    if (bar < 0 || bar >= static_cast<int>(bars.size())) return;
    float x = 0;
    for (int i = 0; i < bar; i++)
        x += ComputeFullBarWidth(i);
    codes.SetSelectionBox(x + 0.4f, x + ComputeFullBarWidth(bar) - 0.4f, -1.25f, 5.25f);
    RequestRedraw(kEditorPane);
}

bool ProcessSelection(bool copy, bool remove)
{
    float x0, x1, y0, y1;
    codes.GetSelectionBox(x0, x1, y0, y1);
    if (std::fabs((x1 - x0) * (y1 - y0)) < 0.001f) return false;
    // The box is cleared before scanning, so a second call finds no selection and returns false.
    codes.SetSelectionBox(0, 0, 0, 0);
    RequestRedraw(kEditorPane);
    // A copy replaces the whole clipboard even when the box turns out to hold no notes.
    if (copy) note_clipboard.sel_notes.clear();
    bool removed = false, copying = false;
    float bar_x = 0;
    for (int b = 0; b < static_cast<int>(bars.size()); b++) {
        Bar& bar = bars[b];
        const float lead = ComputeLeadingSpace(b), full = ComputeFullBarWidth(b);
        if (bar.simile != 0) {
            // Once copying has begun, a simile bar ends the whole scan, removal included, so the
            // clipboard never reaches past one; before that, simile bars are only stepped over.
            if (copy && copying) return removed;
            bar_x += full;
            continue;
        }
        const int n = static_cast<int>(bar.notes.size());
        const float q = bar.width / static_cast<float>(n);
        for (int k = 0; k < n; k++) {
            Cells::QuarterNote& cell = bar.notes[k];
            const float start = bar_x + lead + static_cast<float>(k) * q;
            // After the first copied note, every later cell gets a clipboard cell, empty or not,
            // so copied notes keep their distance in quarters.
            if (copying) note_clipboard.sel_notes.push_back(Cells::QuarterNote {});
            bool changed = false;
            for (int p = 0; p < Cells::kNumPositions; p++) {
                const float x = start + static_cast<float>(subdivs[p]) * q / 48;
                // The scan ends at the first position right of the box and treats everything after
                // it as outside; the current cell's extents are recomputed first if it lost notes.
                if (x > x1) {
                    if (changed)
                        codes.ComputeCodeExtents(cell, doc_settings.blend_factor, doc_settings.duration_factor);
                    return removed;
                }
                for (int t = 0; t < Cells::kNumTracks; t++) {
                    if (!codes.IsTrackWritten(t) || !(cell.note_flags[t][p] & NOTE_PRESENT)) continue;
                    // The hit test uses the note's drawn place: a displaced head is moved 1.316 to
                    // the right, and y is 4.5 minus the track's line.
                    const float nx = x + (Displaced(cell, t, p) ? 1.316f : 0);
                    const float ny = 4.5f - codes.tracks[t].line;
                    if (nx < x0 || nx > x1 || ny < y0 || ny > y1) continue;
                    if (copy) {
                        if (!copying) {
                            copying = true;
                            // offset_subdiv is the position index of the first note found;
                            // PasteNotes aligns that note with the hot position.
                            note_clipboard.offset_subdiv = p;
                            note_clipboard.sel_notes.push_back(Cells::QuarterNote {});
                        }
                        Cells::QuarterNote& target = note_clipboard.sel_notes.back();
                        target.note_flags[t][p] = cell.note_flags[t][p];
                        target.note_volumes[t][p] = cell.note_volumes[t][p];
                        if (t == Cells::Hihat) target.hihat_openness[p] = cell.hihat_openness[p];
                    }
                    if (remove) {
                        // Removal clears flags and volume but leaves hihat_openness as it was.
                        cell.note_flags[t][p] = 0;
                        cell.note_volumes[t][p] = 0;
                        changed = removed = true;
                    }
                }
            }
            if (changed) codes.ComputeCodeExtents(cell, doc_settings.blend_factor, doc_settings.duration_factor);
        }
        bar_x += full;
    }
    // Only removal sets the result, so a copy alone always returns false.
    return removed;
}

void CutSelection()
{
    ScopedEdit e(EditScope::Notes, "cut");
    // The edit is cancelled when nothing was removed; the clipboard filled by the copy stays
    // either way.
    if (!ProcessSelection(true, true)) e.Cancel();
}

void DeleteSelection()
{
    ScopedEdit e(EditScope::Notes, "delete");
    if (!ProcessSelection(false, true)) e.Cancel();
}

bool PasteNotes(int bar, int quarter, int position, bool commit, std::vector<Bar>& preview)
{
    // Markers are rebuilt on every call, so a paste that returns early leaves none.
    note_clipboard.paste_markers.clear();
    if (note_clipboard.sel_notes.empty() || bar < 0) return false;
    // The preview covers the bars the clipboard reaches from the hot quarter note.
    preview.clear();
    // Bars are copied from `bar` until they hold quarter + clipboard size + 1 quarters; for
    // example with quarter 2, three clipboard cells and four-quarter bars that is six quarters, so
    // two bars. The spare quarter takes notes that fall past the last cell's start. A bar past the
    // song's end gives an empty preview and nothing is placed.
    int quarters = 0;
    for (int b = bar; b < static_cast<int>(bars.size())
         && quarters < quarter + static_cast<int>(note_clipboard.sel_notes.size()) + 1;
         b++) {
        preview.push_back(bars[b]);
        quarters += QuarterCount(bars[b]);
    }
    std::optional<ScopedEdit> edit; // only a committing paste changes the score
    if (commit) edit.emplace(EditScope::Notes, "paste notes");
    std::vector<std::pair<int, int>> changed; // (bar, quarter) of real cells
    for (size_t c = 0; c < note_clipboard.sel_notes.size(); c++)
        for (int j = 0; j < Cells::kNumPositions; j++)
            for (int u = 0; u < Cells::kNumTracks; u++) {
                const Cells::QuarterNote& source = note_clipboard.sel_notes[c];
                if (!codes.IsTrackWritten(u) || !(source.note_flags[u][j] & NOTE_PRESENT)) continue;
                // Counts 48 units per quarter from the start of the first preview bar: the
                // clipboard's first note lands on the hot position and every other note keeps its
                // distance from it. For clipboard cell 1 and a note at the first note's position,
                // offset is 48 * (quarter + 1) + subdivs[position].
                int offset = 48 * (quarter + static_cast<int>(c)) + subdivs[j] - subdivs[note_clipboard.offset_subdiv]
                    + subdivs[position];
                // Into a bar and a cell of the preview.
                size_t pb = 0;
                bool stop = false;
                while (pb < preview.size()) {
                    // A simile bar stops the note: it is neither previewed nor pasted.
                    if (preview[pb].simile != 0) {
                        stop = true;
                        break;
                    }
                    const int span = 48 * static_cast<int>(preview[pb].notes.size());
                    if (offset < span) break;
                    offset -= span;
                    pb++;
                }
                // Notes past the preview's last bar, or landing before its start, are dropped.
                if (stop || pb >= preview.size() || offset < 0) continue;
                const int k = offset / 48, remainder = offset % 48;
                const int p = subdiv_indices[remainder];
                Cells::QuarterNote& pcell = preview[pb].notes[static_cast<size_t>(k)];
                const int real_bar = bar + static_cast<int>(pb);
                // A place between the grid positions cannot hold the note: only its world x is
                // recorded, summed like SelectBar's x, for the preview to mark.
                if (p < 0) {
                    float x = 0;
                    for (int i = 0; i < real_bar; i++)
                        x += ComputeFullBarWidth(i);
                    const float q = bars[real_bar].width / static_cast<float>(bars[real_bar].notes.size());
                    note_clipboard.paste_markers.push_back(x + ComputeLeadingSpace(real_bar) + static_cast<float>(k) * q
                        + static_cast<float>(remainder) * q / 48);
                    continue;
                }
                // Preview bars are copies of the score from `bar` on, so preview bar pb and cell k
                // match score bar bar + pb and cell k.
                Cells::QuarterNote& real = bars[real_bar].notes[static_cast<size_t>(k)];
                for (int v = 0; v < Cells::kNumTracks; v++) {
                    // Every written track drawn on the same line loses its note at p; in the score
                    // the pasted track itself is kept here and overwritten below.
                    if (!codes.IsTrackWritten(v) || codes.tracks[v].line != codes.tracks[u].line) continue;
                    pcell.note_flags[v][p] = 0, pcell.note_volumes[v][p] = 0;
                    if (commit && v != u) real.note_flags[v][p] = 0, real.note_volumes[v][p] = 0;
                }
                // The preview marks a note NOTE_CANDIDATE unless the score already has it, with
                // the same openness for the hi-hat.
                const bool present = (real.note_flags[u][p] & NOTE_PRESENT)
                    && (u != Cells::Hihat || real.hihat_openness[p] == source.hihat_openness[j]);
                pcell.note_flags[u][p] = static_cast<uint8_t>(source.note_flags[u][j] | (present ? 0 : NOTE_CANDIDATE));
                pcell.note_volumes[u][p] = source.note_volumes[u][j];
                if (u == Cells::Hihat) pcell.hihat_openness[p] = source.hihat_openness[j];
                if (commit) {
                    real.note_flags[u][p] = source.note_flags[u][j];
                    real.note_volumes[u][p] = source.note_volumes[u][j];
                    if (u == Cells::Hihat) real.hihat_openness[p] = source.hihat_openness[j];
                    changed.push_back({ real_bar, k });
                }
            }
    // A preview-only call, or a commit that changed nothing, leaves no edit and returns false.
    if (!commit || changed.empty()) {
        if (edit) edit->Cancel();
        return false;
    }
    // Sorting and removing duplicates recomputes each changed cell's extents once, however many
    // notes landed in it.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const auto& [b, k] : changed)
        codes.ComputeCodeExtents(
            bars[b].notes[static_cast<size_t>(k)], doc_settings.blend_factor, doc_settings.duration_factor);
    return true;
}
