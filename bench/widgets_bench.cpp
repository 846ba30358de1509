// The widgets of one frame without drawing: the side panel, the band toolbar and five bars' button rows
// (toolbar widgets), and a page of the preferences dialog's widgets (edit boxes, buttons, tabs).
#include "ui/dialog_widgets.h"
#include "ui/font.h"
#include "ui/widgets.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

// One frame of toolbar widgets per iteration, with the mouse kept off every widget. Widget ids
// never collide: side panel 20–34, sliders 1–4, quantise buttons 5–19, bar buttons 35–94.
static void BM_ToolbarWidgetsFrame(benchmark::State& state)
{
    // Resets the shared painter so state left by an earlier run does not carry into the timed
    // frames.
    imgui::painter = {};
    imgui::mouse_x = 600, imgui::mouse_y = 300; // over nothing
    int value = 5000;
    for (auto _ : state) {
        imgui::Begin(1280, 800);
        for (int slot = 0; slot < 15; slot++)
            benchmark::DoNotOptimize(
                imgui::DoSidePanelButton(20 + slot, slot, static_cast<Icon>(icon_new_file + slot), false));
        for (int i = 0; i < 4; i++)
            benchmark::DoNotOptimize(imgui::DoSlider(1 + i, 186 + 62 * i, 380, 54, 7, value, 10000, "slider", false));
        for (int i = 0; i < 15; i++)
            benchmark::DoNotOptimize(imgui::DoButton(5 + i, 600 + 20 * i, 380, 16, 16, icon_quant_1, 2, 1, false));
        // Sixty bar buttons 20 pixels apart: b = 59 puts x at 1280, the frame's width.
        for (int b = 0; b < 60; b++)
            benchmark::DoNotOptimize(imgui::DoButton(35 + b, 100 + 20 * b, 700, 16, 16, icon_insert_bar, 3, 3, false));
        imgui::End();
    }
}
BENCHMARK(BM_ToolbarWidgetsFrame);

static void BM_PreferencesPageFrame(benchmark::State& state)
{
    Font dialog_font;
    std::vector<uint8_t> bitmap;
    // Without the font file the benchmark is reported as an error and its timed loop does not run.
    if (!dialog_font.Bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 15, 512, &bitmap))
        state.SkipWithError("no font");
    Imgui ui;
    Imgui::InitParams params;
    params.font = &dialog_font;
    ui.Init(params, 1280, 800);
    char fields[8][64];
    // The text is 38 characters, which fits the 64-byte buffers. DoEditBox gets 63, one less than
    // the buffer.
    for (auto& f : fields)
        std::strcpy(f, "A title of some length, cut in the box");
    for (auto _ : state) {
        ui.Begin(false);
        for (int k = 0; k < 5; k++)
            benchmark::DoNotOptimize(ui.DoPrefsTabButton(1 + k, 100, 600 - 41 * k, 126, 41, "Page Formatting", k == 0));
        for (int i = 0; i < 8; i++)
            benchmark::DoNotOptimize(ui.DoEditBox(100 + i, 400, 600 - 34 * i, 340, 27, fields[i], 63));
        for (int i = 0; i < 4; i++)
            benchmark::DoNotOptimize(ui.DoButton(10 + i, 100, 200 - 33 * i, 126, 27, "Restore Defaults"));
        ui.End();
    }
}
BENCHMARK(BM_PreferencesPageFrame);
