// One edit in the window's editing step: a click that adds (or removes) a note in a 1000-bar score, from
// the latched click to the measured cell, the recomputed pages and the undo snapshot handed to its worker
// (the compression runs on the worker and is waited for outside the timing).
#include "app/editor_interaction.h"
#include "engrave/codes.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"
#include "score/undo.h"

#include <benchmark/benchmark.h>

namespace {

// 1000 bars of eighth notes on the hi-hat.
void HihatGroove()
{
    bars.assign(1000, MakeEmptyBar(4));
    for (Bar& bar : bars)
        for (auto& cell : bar.notes)
            for (int p : { 0, 6 }) {
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT;
                cell.note_volumes[Cells::Hihat][p] = 190;
            }
}

void BM_ClickAddsANoteIn1000Bars(benchmark::State& state)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    HihatGroove();
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    ResetUndo();
    shell.window_width = 1024, shell.window_height = 768, splitter.y = 384;
    splitter.frac = 0.5f;
    SetEditorZoomFromSplitter();
    CenterEditorVertically(shell.window_height);
    // The mouse over the snare line of bar 500's first quarter note.
    float start;
    ComputeSubdivIndexForBar(500, start, 0);
    const float a = static_cast<float>(shell.window_width - 50) / static_cast<float>(shell.window_height);
    camera.epan_x = camera.target_epan_x = start / a;
    const float left = (camera.epan_x - camera.ezoom / 2) * a, edge = 50.0f / static_cast<float>(shell.window_width);
    mouse.x = edge + (start + 0.01f - left) / (camera.ezoom * a) * (1 - edge);
    mouse.y = (camera.epan_y + camera.ezoom / 2 - (codes.tracks[Cells::Snare].line - 4.5f)) / camera.ezoom;
    for (auto _ : state) {
        RefreshGuides();
        UpdateGuides(Now());
        latched.commit_change = true;
        EditorFrameStep();
        latched.commit_change = false;
        state.PauseTiming();
        WaitForSaveUndoDataThread();
        state.ResumeTiming();
    }
    state.counters["strips"] = static_cast<double>(strips.size());
}
BENCHMARK(BM_ClickAddsANoteIn1000Bars)->Unit(benchmark::kMicrosecond);

// The history after a thousand edits of a 1000-bar groove, each a note in another bar: its bytes (the
// compressed snapshots) and how many steps it keeps within its budget.
void BM_HistoryOfAThousandEditsIn1000Bars(benchmark::State& state)
{
    SetDefaultPrefs();
    HihatGroove();
    for (auto _ : state) {
        ResetUndo();
        for (int i = 0; i < kMaxUndoSteps; i++) {
            Cells::QuarterNote& cell = bars[static_cast<size_t>(i)].notes[static_cast<size_t>(i % 4)];
            cell.note_flags[Cells::Snare][0] ^= NOTE_PRESENT;
            cell.note_volumes[Cells::Snare][0] = kNormalVolume;
            AddUndoState("add note");
        }
        WaitForSaveUndoDataThread();
    }
    state.counters["history_MB"] = static_cast<double>(UndoHistoryBytes()) / (1 << 20);
    state.counters["steps_kept"] = static_cast<double>(undo_stack.size() - 1);
}
BENCHMARK(BM_HistoryOfAThousandEditsIn1000Bars)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
