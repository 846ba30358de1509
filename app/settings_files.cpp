// Writing and reading prefs.ini. The writer lays the file out as the reader expects; the reader takes
// each key it finds, clamps numbers into the ranges the program works with, and keeps notation-key values
// inside their row's group.
#include "app/settings_files.h"
#include "engrave/editor_pane.h"

#include "engrave/annotations.h"
#include "audio/sound.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/ini_file.h"
#include "score/score.h"
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// One folder name per sample key, in the order of samples_keys. The reader cuts each one to 1023
// characters, the writer writes every one under "Drum Samples", and Apply passes them all to the
// sound's sample loading.
std::array<std::string, kNumSampleKeys> samples_folder_names;

namespace {

// Gives the key prefix of a notation-key row. The row's two keys are this prefix plus "Line" and
// plus "Glyph". Callers keep row within 0..kNumNotationKeyRows-1.
std::string RowName(int row)
{
    return notation_key_row_keys[row];
}

// Builds the ini text in memory: a blank line between sections and one "key = value" per line. For
// example, Section("General") followed by Bool("SaveLogFile", true) gives "[General]\nSaveLogFile
// = Yes".
struct Writer {
    std::string text;
    // Lets the separator go only between sections, so the text starts with the first section
    // header.
    bool first_section = true;
    void Section(const char* name)
    {
        if (!first_section) text += "\n\n";
        first_section = false;
        text += std::string("[") + name + "]";
    }
    // Each entry starts with its own newline, so the finished text has no trailing newline.
    void Value(const char* key, const std::string& value) { text += std::string("\n") + key + " = " + value; }
    void Bool(const char* key, bool v) { Value(key, v ? "Yes" : "No"); }
    void Int(const char* key, int v) { Value(key, std::to_string(v)); }
    void Float(const char* key, float v)
    {
        char buf[32];
        // %g writes at most six significant digits. For example, 0.7f is written as "0.7", not as
        // its longer double expansion.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        Value(key, buf);
    }
};

// The target keeps its value when the key is missing, so the file only overrides the keys it
// contains.
void ReadString(IniFile& ini, const char* section, const char* key, char* target, int size)
{
    std::string value;
    if (ini.GetString(section, key, value)) CopyString(target, size, value.c_str());
}

// Only a value that was found is clamped. For example, a StaffWidth of 600 becomes 500, and a
// left/right margin of 0.2 becomes 0.7.
void ReadFloat(IniFile& ini, const char* section, const char* key, float& target, float low, float high)
{
    float v = target;
    if (ini.GetFloat(section, key, v)) target = std::clamp(v, low, high);
}

// The file stores whole percents and the slider holds ten times that. For example,
// "SongVolumePercent = 75" gives 750, and 140 is clamped to 100, giving 1000.
void ReadPercent(IniFile& ini, const char* key, int& slider)
{
    int v = slider / 10;
    if (ini.GetInt("Audio", key, v)) slider = std::clamp(v, 0, 100) * 10;
}

// Fills the globals and doc_settings from whatever keys are present and leaves the rest as they
// were. It recomputes nothing; the callers run Apply afterwards where needed.
void ReadAll(IniFile& ini)
{
    // The values for new songs. Files from before they had their own keys kept the open song's composer,
    // transcriber and tempo there (and its title and subtitle, which are ignored): those still serve.
    ReadString(ini, "General", "Composer", new_song_composer, sizeof new_song_composer);
    ReadString(ini, "General", "Transcriber", new_song_transcriber, sizeof new_song_transcriber);
    ReadString(ini, "General", "Tempo", new_song_tempo, sizeof new_song_tempo);
    // An old file's placeholder composer becomes empty, which new songs already read as the
    // placeholder. This runs before NewSongComposer is read, so a value under the new key is not
    // touched.
    if (std::strcmp(new_song_composer, kComposerPlaceholder) == 0) new_song_composer[0] = '\0';
    ReadString(ini, "General", "NewSongComposer", new_song_composer, sizeof new_song_composer);
    ReadString(ini, "General", "NewSongTranscriber", new_song_transcriber, sizeof new_song_transcriber);
    ReadString(ini, "General", "NewSongTempo", new_song_tempo, sizeof new_song_tempo);
    ReadString(ini, "General", "LogFolder", log_folder, sizeof log_folder);
    ini.GetBool("General", "SaveLogFile", save_log_file);
    ini.GetBool("General", "ShowDrumNamesInEditor", show_drum_names);
    ini.GetBool("General", "StickingLettersInEditor", editor_sticking_letters);
    ini.GetBool("General", "ShowGridLinesInEditorPane", doc_settings.draw_grid_lines);
    ini.GetBool("General", "NumberBarsInEditorPane", doc_settings.number_editor_bars);

    ReadString(ini, "Audio", "SongFile", doc_settings.song_file_name, sizeof doc_settings.song_file_name);
    int offset = doc_settings.song_start_offset;
    // The offset is kept within ±600000 ms. For example, 700000 is stored as 600000.
    if (ini.GetInt("Audio", "SongStartOffsetInMs", offset))
        doc_settings.song_start_offset = std::clamp(offset, -600000, 600000);
    ReadPercent(ini, "SongVolumePercent", doc_settings.song_volume);
    ReadPercent(ini, "DrumSamplesVolumePercent", doc_settings.samples_volume);
    ini.GetBool("Audio", "ClickTrackEnabled", doc_settings.click_enabled);
    ini.GetBool("Audio", "HumaniseExportedMidi", humanise_exported_midi);
    ReadPercent(ini, "ClickTrackVolumePercent", doc_settings.click_volume);

    // Each sample key is read on its own, so a key missing from the file keeps its current folder.
    for (int k = 0; k < kNumSampleKeys; k++) {
        std::string value;
        if (ini.GetString("Drum Samples", samples_keys[k], value))
            samples_folder_names[static_cast<size_t>(k)] = value.substr(0, 1023);
    }

    // The notation key: the grid is rebuilt from the values found; values outside a group are dropped.
    bool any = false;
    uint8_t grid[kNumNotationKeyRows * kNotationKeyColumns] = {};
    for (int row = 0; row < kNumNotationKeyRows; row++) {
        int line = -1, glyph = -1;
        const std::string name = RowName(row);
        // The lookup starts at -1, so a key that is missing or fails to parse sets no cell in that
        // row.
        if (ini.GetInt("Notation Key", (name + "Line").c_str(), line)) any = true;
        if (ini.GetInt("Notation Key", (name + "Glyph").c_str(), glyph)) any = true;
        std::string empty;
        // Reading the Line key as a string also counts a present but empty value. The writer
        // produces such a value for a row with no line, so a file in that form still replaces the
        // grid.
        any |= ini.GetString("Notation Key", (name + "Line").c_str(), empty);
        if (line >= 0 && line <= 10) grid[row * kNotationKeyColumns + line] = 1;
        if (glyph >= 11 && glyph <= 21) grid[row * kNotationKeyColumns + glyph] = 1;
    }
    // When the section holds no value at all, the current grid stays. Otherwise the whole grid is
    // replaced, and rows not in the file are left empty.
    if (any) std::memcpy(doc_settings.notation_key_grid, grid, sizeof grid);

    ini.GetBool("Page Formatting", "NumberPages", doc_settings.number_pages);
    ini.GetBool("Page Formatting", "NumberBarsInLayoutPane", doc_settings.number_layout_bars);
    ini.GetBool("Page Formatting", "NumberFirstBarOfEachStaffOnly", doc_settings.number_once_per_strip);
    // The left/right margin has a floor of 0.7, while the top/bottom margin may go down to 0.
    ReadFloat(ini, "Page Formatting", "LeftAndRightPageMargin", doc_settings.horz_margin, 0.7f, 50);
    ReadFloat(ini, "Page Formatting", "TopAndBottomPageMargin", doc_settings.vert_margin, 0, 50);
    ReadFloat(ini, "Page Formatting", "StaffWidth", doc_settings.strip_width, 50, 500);
    ReadFloat(ini, "Page Formatting", "MinStaffSpacing", doc_settings.min_staff_spacing, 0, 20);
    ReadFloat(ini, "Page Formatting", "IdealStaffSpacing", doc_settings.ideal_staff_spacing, 0, 20);
    ReadFloat(ini, "Page Formatting", "BlendFactor", doc_settings.blend_factor, 0, 1);
    ReadFloat(ini, "Page Formatting", "DurationFactor", doc_settings.duration_factor, 0, 1);
}

// Recomputes what derives from the preferences and asks for a redraw of both panes. With apply
// false, the samples are not reloaded and the layout strips are not recomputed.
void Apply(bool apply)
{
    ApplyAudioSettings();
    if (apply) sound.LoadAllSamples(samples_folder_names);
    UpdateTracksFromNotationKey(false);
    ApplyPageFormatting();
    ComputeAllCodeExtents();
    if (apply) ComputeLayoutStrips();
    RequestRedraw(kBothPanes);
}

} // namespace

// Writes every key ReadAll reads except the old Composer, Transcriber and Tempo keys. Those are
// replaced by their NewSong counterparts.
std::string PrefsText()
{
    Writer w;
    w.Section("General");
    w.Value("NewSongComposer", new_song_composer);
    w.Value("NewSongTranscriber", new_song_transcriber);
    w.Value("NewSongTempo", new_song_tempo);
    w.Value("LogFolder", log_folder);
    w.Bool("SaveLogFile", save_log_file);
    w.Bool("ShowDrumNamesInEditor", show_drum_names);
    w.Bool("StickingLettersInEditor", editor_sticking_letters);
    w.Bool("ShowGridLinesInEditorPane", doc_settings.draw_grid_lines);
    w.Bool("NumberBarsInEditorPane", doc_settings.number_editor_bars);
    w.Section("Audio");
    w.Value("SongFile", doc_settings.song_file_name);
    w.Int("SongStartOffsetInMs", doc_settings.song_start_offset);
    // Volumes are written as slider/10 with integer division. For example, 755 is saved as 75 and
    // read back as 750.
    w.Int("SongVolumePercent", doc_settings.song_volume / 10);
    w.Int("DrumSamplesVolumePercent", doc_settings.samples_volume / 10);
    w.Bool("ClickTrackEnabled", doc_settings.click_enabled);
    w.Int("ClickTrackVolumePercent", doc_settings.click_volume / 10);
    w.Bool("HumaniseExportedMidi", humanise_exported_midi);
    w.Section("Drum Samples");
    for (int k = 0; k < kNumSampleKeys; k++)
        w.Value(samples_keys[k], samples_folder_names[static_cast<size_t>(k)]);
    w.Section("Notation Key");
    for (int row = 0; row < kNumNotationKeyRows; row++) {
        std::string line, glyph;
        // The search stops at the first set cell, so if a group has more than one cell set, only
        // the lowest is saved. A row with no cell set writes an empty value.
        for (int c = 0; c <= 10 && line.empty(); c++)
            if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) line = std::to_string(c);
        for (int c = 11; c <= 21 && glyph.empty(); c++)
            if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) glyph = std::to_string(c);
        w.Value((RowName(row) + "Line").c_str(), line);
        w.Value((RowName(row) + "Glyph").c_str(), glyph);
    }
    w.Section("Page Formatting");
    w.Bool("NumberPages", doc_settings.number_pages);
    w.Bool("NumberBarsInLayoutPane", doc_settings.number_layout_bars);
    w.Bool("NumberFirstBarOfEachStaffOnly", doc_settings.number_once_per_strip);
    w.Float("LeftAndRightPageMargin", doc_settings.horz_margin);
    w.Float("TopAndBottomPageMargin", doc_settings.vert_margin);
    w.Float("StaffWidth", doc_settings.strip_width);
    w.Float("MinStaffSpacing", doc_settings.min_staff_spacing);
    w.Float("IdealStaffSpacing", doc_settings.ideal_staff_spacing);
    w.Float("BlendFactor", doc_settings.blend_factor);
    w.Float("DurationFactor", doc_settings.duration_factor);
    return w.text;
}

// Returns the result of WriteFileReplacing.
bool SavePrefs()
{
    const std::string text = PrefsText();
    return WriteFileReplacing(MacGetLudraPath("prefs.ini", true).c_str(), text.data(), text.size(), nullptr);
}

// Loads the defaults when defaults is true or prefs.ini cannot be opened. In both cases Apply runs
// afterwards.
void RestorePrefs(bool defaults, bool apply)
{
    IniFile ini;
    if (defaults || !ini.Init(MacGetLudraPath("prefs.ini", false).c_str())) {
        SetDefaultPreferenceValues();
        Apply(apply);
        return;
    }
    ReadAll(ini);
    Apply(apply);
}

// Reads the values without running Apply, so derived state stays as it was until something
// recomputes it. RestorePrefsFromText reads and applies in one call.
void ReadPrefsText(const std::string& text)
{
    IniFile ini;
    ini.InitFromText(text);
    ReadAll(ini);
}

void RestorePrefsFromText(const std::string& text, bool apply)
{
    IniFile ini;
    ini.InitFromText(text);
    ReadAll(ini);
    Apply(apply);
}
