// Default preferences and the values derived from them. Called at start-up (and later by "Restore
// Defaults"); the settings files override single values.
#include "editing/settings.h"
#include "engrave/editor_pane.h"

#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "score/score.h"
#include "editing/settings_files.h"

#include <cstring>
#include <string>

// Filled from the preference table's defaults by SetDefaultPreferenceValues and read through field
// pointers in each Preference.
UserPreferences user_prefs;

namespace {

// Where a preference appears on a preferences page; the default Row, with page None and no label,
// is for preferences shown on no page.
struct Row {
    PrefsPage page = PrefsPage::None;
    const char* label = nullptr;
    int x = 0, label_y = 0, box_y = 0, w = 0;
    PrefEffect effect = PrefEffect::None;
    const char* browse_prompt = nullptr;
};

// Copies the fields every kind shares; the type's default and bounds are set by the caller.
Preference Make(const char* section, const char* key, PrefType type, void* field, const Row& row)
{
    Preference p {};
    p.section = section;
    p.key = key;
    p.type = type;
    p.field = field;
    p.page = row.page;
    p.label = row.label;
    p.x = row.x;
    p.label_y = row.label_y;
    p.box_y = row.box_y;
    p.w = row.w;
    p.effect = row.effect;
    p.browse_prompt = row.browse_prompt;
    return p;
}

// N comes from the array's type, so p.size matches the buffer and bounds the CopyString writes in
// SetDefaultPreferenceValues.
template <size_t N>
Preference Text(const char* section, const char* key, char (&field)[N], const char* value, const Row& row = {})
{
    Preference p = Make(section, key, PrefType::Text, field, row);
    p.size = static_cast<int>(N);
    p.default_text = value;
    return p;
}

// The default is kept as 1 or 0 and turned back into a bool when defaults are applied.
Preference Bool(const char* section, const char* key, bool& field, bool value, const Row& row = {})
{
    Preference p = Make(section, key, PrefType::Bool, &field, row);
    p.default_value = value ? 1 : 0;
    return p;
}

// Percent records no bounds, unlike Int and Float.
Preference Percent(const char* section, const char* key, int32_t& field, int value, const Row& row = {})
{
    Preference p = Make(section, key, PrefType::Percent, &field, row);
    p.default_value = value;
    return p;
}

// Records the range with the default; this file only stores low and high, it does not apply them.
Preference Number(const char* section, const char* key, PrefType type, void* field, double value, float low, float high,
    const Row& row)
{
    Preference p = Make(section, key, type, field, row);
    p.default_value = value;
    p.low = low;
    p.high = high;
    return p;
}

// Int preferences have no row on a page.
Preference Int(const char* section, const char* key, int32_t& field, int value, float low, float high)
{
    return Number(section, key, PrefType::Int, &field, value, low, high, {});
}

Preference Float(const char* section, const char* key, float& field, float value, float low, float high, const Row& row)
{
    return Number(section, key, PrefType::Float, &field, value, low, high, row);
}

std::vector<Preference> MakePreferences()
{
    using P = PrefsPage;
    using E = PrefEffect;
    // Fields point into doc_settings, user_prefs and the globals editor_sticking_letters and
    // multi_bar_rests; InDocument tells the doc_settings ones apart.
    DocumentSettings& d = doc_settings;
    const char* g = "General";
    const char* a = "Audio";
    const char* f = "Page Formatting";
    const char* m = "MIDI Input";
    return {
        Text(g, "NewSongComposer", user_prefs.new_song_composer, "", { P::General, "Composer:", 110, -282, -262, 340 }),
        Text(g, "NewSongTranscriber", user_prefs.new_song_transcriber, "",
            { P::General, "Transcriber:", 110, -316, -296, 340 }),
        Text(g, "NewSongTempo", user_prefs.new_song_tempo, "100", { P::General, "Tempo:", 110, -350, -330, 340 }),
        Text(g, "LogFolder", user_prefs.log_folder, kDocumentsFolder,
            { P::Audio, "Report folder:", 110, -402, -382, 340, E::None, "Please select a folder for import reports" }),
        Bool(g, "SaveLogFile", user_prefs.save_log_file, true,
            { P::Audio, "Save import report (beside the imported file):", 325, -433, -416 }),
        Bool(g, "ShowDrumNamesInEditor", user_prefs.show_drum_names, true,
            { P::General, "Show drum names in the editor:", 325, -462, -445, 0, E::EditorWidth }),
        Bool(g, "StickingLettersInEditor", editor_sticking_letters, true,
            { P::General, "Sticking letters in the editor:", 325, -487, -470, 0, E::RedrawEditor }),
        Bool(g, "ShowGridLinesInEditorPane", d.draw_grid_lines, false,
            { P::General, "Show grid lines in editor pane:", 325, -412, -395 }),
        Bool(g, "NumberBarsInEditorPane", d.number_editor_bars, true,
            { P::General, "Number bars in editor pane:", 325, -437, -420, 0, E::RedrawEditor }),
        Text(a, "SongFile", d.song_file_name, ""), // the song page's own row: it loads the song
        Int(a, "SongStartOffsetInMs", d.song_start_offset, 0, -600000, 600000), // typed as text on its page
        Percent(a, "SongVolumePercent", d.song_volume, 250, { P::Audio, "Volume:", 110, -90, -80, 0, E::Volumes }),
        Percent(a, "DrumSamplesVolumePercent", d.samples_volume, 700,
            { P::Audio, "Volume:", 110, -163, -153, 0, E::Volumes }),
        Bool(a, "ClickTrackEnabled", d.click_enabled, false, { P::Audio, "Enabled:", 110, -233, -216 }),
        Percent(
            a, "ClickTrackVolumePercent", d.click_volume, 400, { P::Audio, "Volume:", 110, -259, -249, 0, E::Volumes }),
        Bool(a, "HumaniseExportedMidi", user_prefs.humanise_exported_midi, true,
            { P::Audio, "Humanise exported MIDI:", 325, -328, -311 }),
        Text(m, "Port", user_prefs.midi_input_port, ""),
        Text(m, "KitMap", user_prefs.kit_map, "General MIDI"),
        Text(m, "KitKeys", user_prefs.kit_keys, ""),
        Int(m, "LatencyInMs", user_prefs.input_latency_ms, 0, -500, 500),
        Int(m, "CountInBars", user_prefs.record_count_in_bars, 1, 0, 2),
        Bool(m, "TakeReplacesBars", user_prefs.record_replaces, true),
        Bool(m, "MonitorWithBuiltInKit", user_prefs.monitor_input, false),
        Bool(f, "NumberPages", d.number_pages, true,
            { P::PageFormatting, "Number pages:", 325, -32, -15, 0, E::RedrawLayout }),
        Bool(f, "NumberBarsInLayoutPane", d.number_layout_bars, true,
            { P::PageFormatting, "Number bars in layout pane:", 325, -62, -45, 0, E::RedrawLayout }),
        Bool(f, "NumberFirstBarOfEachStaffOnly", d.number_once_per_strip, true,
            { P::PageFormatting, "Number first bar of each staff only:", 325, -92, -75, 0, E::RedrawLayout }),
        Bool(f, "MultiBarRests", multi_bar_rests, false,
            { P::PageFormatting, "Multi-bar rests for empty bars:", 325, -122, -105, 0, E::Relayout }),
        Float(f, "LeftAndRightPageMargin", d.horz_margin, 15, 0.7f, 50,
            { P::PageFormatting, "Left and right:", 140, -197, -177, 330 }),
        Float(f, "TopAndBottomPageMargin", d.vert_margin, 25, 0, 50,
            { P::PageFormatting, "Top and bottom:", 140, -229, -211, 330 }),
        Float(
            f, "StaffWidth", d.strip_width, 150, 50, 500, { P::PageFormatting, "Staff width:", 140, -302, -282, 330 }),
        Float(f, "MinStaffSpacing", d.min_staff_spacing, 2, 0, 20,
            { P::PageFormatting, "Min. staff spacing:", 140, -334, -316, 330 }),
        Float(f, "IdealStaffSpacing", d.ideal_staff_spacing, 13.5f, 0, 20,
            { P::PageFormatting, "Ideal staff spacing:", 140, -368, -350, 330 }),
        Float(
            f, "BlendFactor", d.blend_factor, 0.5f, 0, 1, { P::PageFormatting, "Blend factor:", 140, -437, -417, 330 }),
        Float(f, "DurationFactor", d.duration_factor, 0, 0, 1,
            { P::PageFormatting, "Duration factor:", 140, -469, -451, 330 }),
    };
}

// row is a row of the notation key grid; line and glyph are column indices in that row, cell row *
// kNotationKeyColumns + column.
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
    // SetNewSongInfo runs after the defaults so the new song's composer, transcriber and tempo
    // come from them; secs per note is computed again after the tempo text is rewritten.
    SetDefaultPreferenceValues();
    SetNewSongInfo(doc_settings);
    ComputeSecsPerNote();
}

void SetDefaultPreferenceValues()
{
    // The open song's information is the song's own: defaults only reach the next new song.
    for (const Preference& p : Preferences()) {
        switch (p.type) {
        case PrefType::Text:
            // The default is matched to the marker by content, so a default spelled like it would
            // also get the documents directory.
            if (std::strcmp(p.default_text, kDocumentsFolder) == 0) {
                std::string documents;
                MacGetDocumentDirectory(documents);
                CopyString(p.AsText(), p.size, documents.c_str());
            } else {
                CopyString(p.AsText(), p.size, p.default_text);
            }
            break;
        case PrefType::Bool:
            p.AsBool() = p.default_value != 0;
            break;
        case PrefType::Percent:
        case PrefType::Int:
            p.AsInt() = static_cast<int32_t>(p.default_value);
            break;
        case PrefType::Float:
            p.AsFloat() = static_cast<float>(p.default_value);
            break;
        }
    }

    user_prefs.samples_folder_names.fill("<default>"); // the built-in samples wherever they exist
    // The grid is zeroed first because the default table lists only rows with a line or glyph.
    // Snare, row 2, sets columns 4 and 11: cells 2 * kNotationKeyColumns + 4 and + 11.
    std::memset(doc_settings.notation_key_grid, 0, sizeof doc_settings.notation_key_grid);
    for (const KeyRow& k : kDefaultNotationKey) {
        if (k.line >= 0) doc_settings.notation_key_grid[k.row * kNotationKeyColumns + k.line] = 1;
        if (k.glyph >= 0) doc_settings.notation_key_grid[k.row * kNotationKeyColumns + k.glyph] = 1;
    }

    // The derived values follow the restored settings: seconds per note, the tracks from the new
    // notation key, page formatting and then every cell's code extents.
    ComputeSecsPerNote();
    UpdateTracksFromNotationKey(false);
    ApplyPageFormatting();
    ComputeAllCodeExtents();
}

void SetNewSongInfo(DocumentSettings& s)
{
    // Title and subtitle always get placeholders; an empty composer preference gives the composer
    // placeholder, an empty tempo gives "100", and the transcriber is copied as it stands, empty
    // or not.
    CopyString(s.title, sizeof s.title, kTitlePlaceholder);
    CopyString(s.subtitle, sizeof s.subtitle, kSubtitlePlaceholder);
    CopyString(s.composer, sizeof s.composer,
        user_prefs.new_song_composer[0] ? user_prefs.new_song_composer : kComposerPlaceholder);
    CopyString(s.transcriber, sizeof s.transcriber, user_prefs.new_song_transcriber);
    CopyString(s.tempo, sizeof s.tempo, user_prefs.new_song_tempo[0] ? user_prefs.new_song_tempo : "100");
}

bool Preference::InDocument() const
{
    // A field belongs to the document when its address lies within doc_settings' bytes.
    const char* begin = reinterpret_cast<const char*>(&doc_settings);
    const char* p = static_cast<const char*>(field);
    return p >= begin && p < begin + sizeof doc_settings;
}

const std::vector<Preference>& Preferences()
{
    // Built once, on the first call; the pointers it holds are to globals.
    static const std::vector<Preference> table = MakePreferences();
    return table;
}

const Preference* FindPreference(const char* key)
{
    // Linear search by exact key; the section is not compared, and the first match wins.
    for (const Preference& p : Preferences())
        if (std::strcmp(p.key, key) == 0) return &p;
    return nullptr;
}
