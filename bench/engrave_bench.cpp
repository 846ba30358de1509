// Engraving costs: measuring one cell (after every edit of it) and one fill of the editor pane's buffers
// for a full window of dense bars (every anti-aliasing pass that needs new content).
#include "engrave/codes.h"
#include "engrave/annotations.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/musicxml_export.h"
#include "platform/resources.h"
#include "platform/scripted.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Bars of four quarter notes with a busy sixteenth groove, accents, ghosts and an open hi-hat.
void DenseBars(int count)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    bars.assign(static_cast<size_t>(count), MakeEmptyBar(4));
    std::mt19937 rng(3);
    for (Bar& bar : bars)
        for (Cells::QuarterNote& cell : bar.notes) {
            for (int p : { 0, 3, 6, 9 }) {
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT;
                cell.note_volumes[Cells::Hihat][p] = p ? 190 : 230;
            }
            cell.hihat_openness[9] = rng() % 4 == 0 ? 255 : 0;
            for (int track : { Cells::Kick, Cells::Snare, Cells::MidTom })
                for (int p : { 0, 3, 6, 9 })
                    if (rng() % 3 == 0) {
                        cell.note_flags[track][p] = NOTE_PRESENT;
                        cell.note_volumes[track][p] = rng() % 5 == 0 ? 25 : 190;
                    }
        }
    ComputeAllCodeExtents();
}

void BM_ComputeCodeExtents(benchmark::State& state)
{
    DenseBars(64);
    size_t i = 0;
    for (auto _ : state) {
        Cells::QuarterNote& cell = bars[(i / 4) % 64].notes[i % 4];
        codes.ComputeCodeExtents(cell, 0.5f, 0.3f);
        benchmark::DoNotOptimize(cell.width);
        i++;
    }
}
BENCHMARK(BM_ComputeCodeExtents);

void BM_FillEditorWindowOfDenseBars(benchmark::State& state)
{
    DenseBars(64);
    // A 1024 x 768 window with the splitter in the middle: the editor shows 74 units of height over a
    // pane 974 pixels wide, about 94 units of the staff.
    const float a = 974.0f / 768, zoom = 74.13224f, pan_x = 200 / a;
    const EditorView view { (pan_x - zoom / 2) * a, (pan_x + zoom / 2) * a, zoom / 2 - 2, -zoom / 2 - 2, 974, 768 };
    const float total = ComputeEditorTotalWidth();
    for (auto _ : state) {
        FillEditorMusicBuffers(view, total, {}, 0);
        benchmark::DoNotOptimize(codes.shapes.data());
    }
    state.counters["shapes"] = static_cast<double>(codes.shapes.size());
}
BENCHMARK(BM_FillEditorWindowOfDenseBars);

// A 1000-bar groove with sticking on the hi-hat and the song information: the layout after every edit.
void BM_ComputeLayoutStrips1000Bars(benchmark::State& state)
{
    DenseBars(1000);
    UpdateAllSongInfoAnnotations();
    for (Bar& bar : bars)
        for (Cells::QuarterNote& cell : bar.notes)
            cell.note_flags[Cells::Hihat][0] |= NOTE_RIGHT;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeLayoutStrips());
    state.counters["pages"] = static_cast<double>(strips.back().page + 1);
}
BENCHMARK(BM_ComputeLayoutStrips1000Bars)->Unit(benchmark::kMicrosecond);

// One fill of the layout pane's buffers for a window showing the width of a page.
void BM_FillLayoutWindow(benchmark::State& state)
{
    DenseBars(1000);
    UpdateAllSongInfoAnnotations();
    ComputeLayoutStrips();
    const LayoutView view = MakeLayoutView(0.55f, -60, 120, 1024, 768, 384);
    for (auto _ : state) {
        FillLayoutMusicBuffers(view);
        benchmark::DoNotOptimize(codes.shapes.data());
    }
    state.counters["shapes"] = static_cast<double>(codes.shapes.size());
}
BENCHMARK(BM_FillLayoutWindow)->Unit(benchmark::kMicrosecond);

// PDF export of a 1000-bar groove, written to a file.
void BM_ExportPdf1000Bars(benchmark::State& state)
{
    DenseBars(1000);
    UpdateAllSongInfoAnnotations();
    ComputeLayoutStrips();
    FontPaths fonts;
    if (!FindFontFolder(FontFolders(), fonts)) {
        state.SkipWithError("no fonts");
        return;
    }
    codes.SetPdfFontPath(fonts.pdf.c_str());
    const std::string path = scripted::TempHome() + "/bench.pdf";
    for (auto _ : state)
        if (!ExportPdf(path.c_str())) state.SkipWithError("export failed");
    state.counters["pages"] = static_cast<double>(strips.back().page + 1);
}
BENCHMARK(BM_ExportPdf1000Bars)->Unit(benchmark::kMillisecond);

// MusicXML of the 1000-bar groove, built in memory; the document's size as a counter.
void BM_ExportMusicXml1000Bars(benchmark::State& state)
{
    DenseBars(1000);
    size_t size = 0;
    for (auto _ : state) {
        const std::string xml = BuildMusicXml();
        size = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ExportMusicXml1000Bars)->Unit(benchmark::kMillisecond);

} // namespace
