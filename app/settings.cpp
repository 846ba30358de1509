// Default preferences and the values derived from them. Called at start-up (and later by "Restore
// Defaults"); the settings files override single values.
#include "app/settings.h"
#include "engrave/editor_pane.h"

#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "score/score.h"
#include "app/settings_files.h"

#include <cstring>
#include <string>

char new_song_composer[64], new_song_transcriber[64], new_song_tempo[64];
char log_folder[1024];
bool save_log_file;
bool show_drum_names = true;
bool humanise_exported_midi = true;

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
    SetDefaultPreferenceValues();
    SetNewSongInfo(doc_settings);
    ComputeSecsPerNote();
}

void SetDefaultPreferenceValues()
{
    // The open song's information is the song's own: defaults only reach the next new song.
    new_song_composer[0] = new_song_transcriber[0] = '\0';
    CopyString(new_song_tempo, sizeof new_song_tempo, "100");
    std::string documents;
    MacGetDocumentDirectory(documents);
    CopyString(log_folder, sizeof log_folder, documents.c_str());
    save_log_file = true;
    show_drum_names = true;
    editor_sticking_letters = true;
    humanise_exported_midi = true;
    doc_settings.draw_grid_lines = false;
    doc_settings.number_editor_bars = true;

    doc_settings.song_file_name[0] = '\0';
    doc_settings.song_start_offset = 0;
    doc_settings.song_volume = 250;
    doc_settings.samples_volume = 700;
    doc_settings.click_enabled = false;
    doc_settings.click_volume = 400;

    samples_folder_names.fill("<default>"); // the built-in samples wherever they exist
    std::memset(doc_settings.notation_key_grid, 0, sizeof doc_settings.notation_key_grid);
    for (const KeyRow& k : kDefaultNotationKey) {
        if (k.line >= 0) doc_settings.notation_key_grid[k.row * kNotationKeyColumns + k.line] = 1;
        if (k.glyph >= 0) doc_settings.notation_key_grid[k.row * kNotationKeyColumns + k.glyph] = 1;
    }

    doc_settings.number_pages = true;
    doc_settings.number_layout_bars = true;
    doc_settings.number_once_per_strip = true;
    doc_settings.horz_margin = 15;
    doc_settings.vert_margin = 25;
    doc_settings.strip_width = 150;
    doc_settings.min_staff_spacing = 2;
    doc_settings.ideal_staff_spacing = 13.5f;
    doc_settings.blend_factor = 0.5f;
    doc_settings.duration_factor = 0;

    ComputeSecsPerNote();
    UpdateTracksFromNotationKey(false);
    ApplyPageFormatting();
    ComputeAllCodeExtents();
}

void SetNewSongInfo(DocumentSettings& s)
{
    CopyString(s.title, sizeof s.title, kTitlePlaceholder);
    CopyString(s.subtitle, sizeof s.subtitle, kSubtitlePlaceholder);
    CopyString(s.composer, sizeof s.composer, new_song_composer[0] ? new_song_composer : kComposerPlaceholder);
    CopyString(s.transcriber, sizeof s.transcriber, new_song_transcriber);
    CopyString(s.tempo, sizeof s.tempo, new_song_tempo[0] ? new_song_tempo : "100");
}
