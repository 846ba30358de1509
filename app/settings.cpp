// Default preferences and the values derived from them. Called at start-up (and later by "Restore
// Defaults"); the settings files override single values.
#include "app/settings.h"

#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "score/score.h"
#include "app/settings_files.h"

#include <cstring>
#include <string>

char log_folder[1024];
bool save_log_file;
bool show_drum_names = true;
bool humanise_exported_midi = true;
bool auto_open_log_file;

namespace {

struct KeyRow {
    int row;
    int line; // staff line 0..10, or -1 for none
    int glyph; // note head 11..21, or -1 for none
};

// Rows of the default notation key that have a line or a glyph; every other row has neither.
const KeyRow kDefaultNotationKey[] = {
    { 0, 8, 11 }, // Kick
    { 2, 4, 11 }, // Snare
    { 4, 4, 13 }, // Cross Stick
    { 6, 2, 11 }, // High Tom
    { 7, 3, 11 }, // Mid Tom
    { 8, 6, 11 }, // Floor Tom
    { 10, 0, 13 }, // Closed Hi-hat
    { 11, -1, 21 }, // Half Open HH
    { 12, -1, 20 }, // Open Hi-hat
    { 13, 10, 13 }, // Hi-hat Pedal
    { 15, 0, 15 }, // Crash
    { 20, 2, 13 }, // Ride
    { 21, 2, 15 }, // Ride Bell
};

} // namespace

void SetDefaultPrefs()
{
    CopyString(title, sizeof title, "Title");
    CopyString(subtitle, sizeof subtitle, "Subtitle");
    CopyString(composer, sizeof composer, "Composer");
    CopyString(transcriber, sizeof transcriber, "");
    CopyString(tempo, sizeof tempo, "100");
    std::string documents;
    MacGetDocumentDirectory(documents);
    CopyString(log_folder, sizeof log_folder, documents.c_str());
    save_log_file = false;
    auto_open_log_file = true;
    show_drum_names = true;
    humanise_exported_midi = true;
    draw_grid_lines = false;
    number_editor_bars = true;

    song_file_name[0] = '\0';
    song_start_offset = 0;
    song_volume_slider_val = 250;
    samples_volume_slider_val = 700;
    click_enabled = false;
    click_volume_slider_val = 400;

    samples_folder_names.fill("<default>"); // the built-in samples wherever they exist
    std::memset(notation_key_grid, 0, sizeof notation_key_grid);
    for (const KeyRow& k : kDefaultNotationKey) {
        if (k.line >= 0) notation_key_grid[k.row * kNotationKeyColumns + k.line] = 1;
        if (k.glyph >= 0) notation_key_grid[k.row * kNotationKeyColumns + k.glyph] = 1;
    }

    number_pages = true;
    number_layout_bars = true;
    number_once_per_strip = true;
    horz_margin = 15;
    vert_margin = 25;
    strip_width = 150;
    min_staff_spacing = 2;
    ideal_staff_spacing = 13.5f;
    blend_factor = 0.5f;
    duration_factor = 0;

    ComputeSecsPerNote();
    UpdateTracksFromNotationKey(false);
    ApplyPageFormatting();
    ComputeAllCodeExtents();
}
