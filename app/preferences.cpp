// The preferences dialog: its frame (tabs and the four buttons), the General, Audio, Drum Samples,
// Notation Key and Page Formatting pages, and the commits of typed values. Widgets come from
// ui/dialog_widgets.cpp (prefs_imgui); the shell draws the panel picture and calls DrawPreferences once
// the opening animation is done (app/toolbar.cpp).
//
// Index: [SECTION] Opening and committing · [SECTION] Helpers · [SECTION] General · [SECTION] Audio ·
// [SECTION] Drum samples · [SECTION] Notation key · [SECTION] Page formatting · [SECTION] Frame
#include "app/preferences.h"
#include "app/camera.h"
#include "app/edit.h"

#include "app/annotation_editing.h"
#include "engrave/annotations.h"
#include "ui/draw.h"
#include "platform/messages.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "audio/sound.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "app/settings.h"
#include "score/undo.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"
#include "ui/icons.h"

#include <algorithm>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

int prefs_page;
int prefs_editbox_id = -1;
char prefs_song_start_offset_str[16];
char prefs_left_and_right_str[16], prefs_top_and_bottom_str[16], prefs_staff_width_str[16],
    prefs_min_staff_spacing_str[16], prefs_ideal_staff_spacing_str[16], prefs_blend_factor_str[16],
    prefs_duration_factor_str[16];
uint8_t notation_key_grid_copy[kNumNotationKeyRows * kNotationKeyColumns];
int samples_category;
char samples_folder_edits[kNumSampleKeys][1024];
char last_samples_folder_name[1024];
bool have_last_samples_folder_name;

static bool notation_click_latched; // a press on the key grid acts once until released
static std::string prefs_text_as_saved; // the preferences as last saved, or as they stood at opening

// [SECTION] Opening and committing

static void FormatG(char* out, float v)
{
    std::snprintf(out, 16, "%g", static_cast<double>(v));
}

static void FillPageFormattingStrings()
{
    FormatG(prefs_left_and_right_str, doc_settings.horz_margin);
    FormatG(prefs_top_and_bottom_str, doc_settings.vert_margin);
    FormatG(prefs_staff_width_str, doc_settings.strip_width);
    FormatG(prefs_min_staff_spacing_str, doc_settings.min_staff_spacing);
    FormatG(prefs_ideal_staff_spacing_str, doc_settings.ideal_staff_spacing);
    FormatG(prefs_blend_factor_str, doc_settings.blend_factor);
    FormatG(prefs_duration_factor_str, doc_settings.duration_factor);
}

void FillPreferenceEditStrings()
{
    std::snprintf(
        prefs_song_start_offset_str, sizeof prefs_song_start_offset_str, "%d", doc_settings.song_start_offset);
    FillPageFormattingStrings();
    for (int k = 0; k < kNumSampleKeys; k++)
        std::snprintf(samples_folder_edits[k], sizeof samples_folder_edits[k], "%s",
            samples_folder_names[static_cast<size_t>(k)].c_str());
}

void DoPreferences()
{
    if (focus_anno_idx >= 0 && focus_anno_idx < static_cast<int>(annotations.size())
        && (annotations[static_cast<size_t>(focus_anno_idx)].flags
            & (Annotation::Title | Annotation::Subtitle | Annotation::Composer | Annotation::Transcriber
                | Annotation::Tempo)))
        FinishAnnotationEdit();
    FillPreferenceEditStrings();
    have_last_samples_folder_name = false;
    prefs_editbox_id = -1;
    std::memcpy(notation_key_grid_copy, doc_settings.notation_key_grid, sizeof notation_key_grid_copy);
    prefs_text_as_saved = PrefsText();
    ActivateDialog(prefs);
}

// Undo and redo bring back values the dialog's boxes show (while it is open, Ctrl+Z still works).
static void RefreshAfterHistoryStep()
{
    FillPageFormattingStrings();
    std::memcpy(notation_key_grid_copy, doc_settings.notation_key_grid, sizeof notation_key_grid_copy);
}
static const bool refresh_registered = (history_step_sink = RefreshAfterHistoryStep, true);

static bool SavePreferencesNow()
{
    CommitPreferencesPage(prefs_page);
    if (!SavePrefs()) {
        MacMessageBox(msg::kPrefsSaveFailed);
        return false;
    }
    prefs_text_as_saved = PrefsText();
    return true;
}

bool ConfirmPreferencesClose()
{
    CommitPreferencesPage(prefs_page);
    if (PrefsText() == prefs_text_as_saved) return true;
    switch (MacMessageBoxChoice(msg::kSavePrefsForNewWork, "_Save", "Do_n't save", true)) {
    case kAnswerYes:
        return SavePreferencesNow();
    case kAnswerNo:
        prefs_text_as_saved = PrefsText(); // asked once for these changes
        return true;
    default:
        return false;
    }
}

// A folder box whose text changed (not only in letter case) since it got the focus is committed and its
// key reloaded.
static void CommitPendingFolderEdit()
{
    if (!have_last_samples_folder_name) return;
    have_last_samples_folder_name = false;
    const int k = prefs_editbox_id - kSampleFolderBoxIds;
    if (k < 0 || k >= kNumSampleKeys) return;
    if (strcasecmp(samples_folder_edits[k], last_samples_folder_name) != 0) ReloadSamples(k);
}

void CommitPreferencesPage(int page)
{
    switch (page) {
    case 0:
        CommitSongInfoEdit();
        break;
    case 1:
        UpdateAudioEditBoxes();
        break;
    case 2:
        CommitPendingFolderEdit();
        break;
    case 3:
        CommitNotationKey();
        break;
    case 4:
        UpdatePageFormattingEditBoxes();
        break;
    default:
        break;
    }
}

void CommitNotationKey()
{
    if (std::memcmp(doc_settings.notation_key_grid, notation_key_grid_copy, sizeof notation_key_grid_copy) == 0) return;
    ScopedEdit e(EditScope::PageFormatting, "change notation key");
    UpdateTracksFromNotationKey(true);
    std::memcpy(notation_key_grid_copy, doc_settings.notation_key_grid, sizeof notation_key_grid_copy);
}

void CommitSongInfoEdit()
{
    if (undo_stack.empty()) return;
    const DocumentSettings& before = undo_stack[static_cast<size_t>(undo_head)].settings;
    const struct {
        const char *now, *then, *label;
    } fields[] = {
        { doc_settings.title, before.title, "edit title" },
        { doc_settings.subtitle, before.subtitle, "edit subtitle" },
        { doc_settings.composer, before.composer, "edit composer" },
        { doc_settings.transcriber, before.transcriber, "edit transcriber" },
        { doc_settings.tempo, before.tempo, "edit tempo" },
    };
    for (const auto& f : fields)
        if (std::strcmp(f.now, f.then) != 0) {
            RecordEdit(f.label); // one entry, whatever else changed with it
            return;
        }
}

void UpdateAudioEditBoxes()
{
    if (strcasecmp(doc_settings.song_file_name, sound.SongName().c_str()) != 0)
        sound.LoadSong(doc_settings.song_file_name); // the name went in as it was typed
    const long long typed = std::strtoll(prefs_song_start_offset_str, nullptr, 10);
    const int offset = static_cast<int>(std::clamp(typed, -1000000LL, 1000000LL));
    std::snprintf(prefs_song_start_offset_str, sizeof prefs_song_start_offset_str, "%d", offset);
    if (offset != doc_settings.song_start_offset) {
        ScopedEdit e(EditScope::Settings);
        doc_settings.song_start_offset = offset;
    }
}

void UpdatePageFormattingEditBoxes()
{
    struct Field {
        char* text;
        float* value;
        float lo, hi;
    };
    const Field fields[] = {
        { prefs_left_and_right_str, &doc_settings.horz_margin, 0.7f, 50 },
        { prefs_top_and_bottom_str, &doc_settings.vert_margin, 0, 50 },
        { prefs_staff_width_str, &doc_settings.strip_width, 50, 500 },
        { prefs_min_staff_spacing_str, &doc_settings.min_staff_spacing, 0, 20 },
        { prefs_ideal_staff_spacing_str, &doc_settings.ideal_staff_spacing, 0, 20 },
        { prefs_blend_factor_str, &doc_settings.blend_factor, 0, 1 },
        { prefs_duration_factor_str, &doc_settings.duration_factor, 0, 1 },
    };
    ScopedEdit e(EditScope::PageFormatting, "change page formatting");
    bool changed = false;
    for (const Field& f : fields) {
        const float v = std::clamp(static_cast<float>(std::strtod(f.text, nullptr)), f.lo, f.hi);
        if (v != *f.value) changed = true;
        *f.value = v;
        FormatG(f.text, v);
    }
    strip_width_slider_val = static_cast<int>((doc_settings.strip_width - 50) / 450 * 10000);
    ideal_staff_spacing_slider_val = static_cast<int>(doc_settings.ideal_staff_spacing / 20 * 10000);
    blend_slider_val = static_cast<int>(doc_settings.blend_factor * 10000);
    duration_slider_val = static_cast<int>(doc_settings.duration_factor * 10000);
    if (!changed) {
        e.Cancel();
        return;
    }
    page_width = PageWidthFor(doc_settings.strip_width, doc_settings.horz_margin);
    page_height = page_width * 1.4142857f;
    staves_height = page_height - 2 * doc_settings.vert_margin * doc_settings.strip_width / 200;
}

bool BrowseForFolder(char* folder, const char* prompt)
{
    folder[0] = 0;
    std::string path;
    if (!MacOpenDirectoryDialog("Choose Directory", prompt, path)) return false;
    std::snprintf(folder, 1024, "%s", path.c_str());
    return true;
}

// [SECTION] Helpers

namespace {

Imgui& ui()
{
    return prefs_imgui;
}

// A label right-aligned against x with its baseline at y.
void Label(int x, int y, const char* text)
{
    const int w = ui().font ? static_cast<int>(ui().font->GetWidth(text)) : 0;
    ui().DoText(x - w, y + static_cast<int>(ui().font_height), "%s", text);
}

// A bold heading with its baseline at y, underlined by a two-pixel line as wide as it.
void Heading(int x, int y, const char* text)
{
    ui().DoBoldText(x, y + static_cast<int>(ui().bold_font_height), "%s", text);
    const float w = ui().bold_font ? ui().bold_font->GetWidth(text) : 0;
    if (ui().painter.rect)
        ui().painter.rect(static_cast<float>(x), static_cast<float>(y - 4), static_cast<float>(x) + w,
            static_cast<float>(y - 2), 0, 0, 0, 1);
}

bool CheckBox(int id, int x, int y, bool& value)
{
    if (!ui().DoButton(id, x, y, 23, 23, value ? "X" : "")) return false;
    value = !value;
    return true;
}

bool VolumeSlider(int id, int x, int y, int& value)
{
    const bool changed = ui().DoSlider(id, x, y, 340, 11, value, 1000, 10);
    ui().DoText(x + 455 - 110, y + 2, "%d%%", value / 10);
    return changed;
}

// The widgets over a document setting: they work on a copy, and a change goes in as an edit.
bool SettingCheckBox(int id, int x, int y, bool& setting)
{
    bool value = setting;
    if (!CheckBox(id, x, y, value)) return false;
    ScopedEdit e(EditScope::Settings);
    setting = value;
    return true;
}

bool SettingVolumeSlider(int id, int x, int y, int32_t& setting)
{
    int value = setting;
    if (!VolumeSlider(id, x, y, value)) return false;
    ScopedEdit e(EditScope::Settings);
    setting = value;
    return true;
}

template <size_t N> bool SettingEditBox(int id, int x, int y, int w, char (&setting)[N])
{
    char text[N];
    std::memcpy(text, setting, N);
    if (!ui().DoEditBox(id, x, y, w, 27, text, static_cast<int>(N) - 1)) return false;
    ScopedEdit e(EditScope::Settings);
    std::memcpy(setting, text, N);
    return true;
}

void TrackEditBoxFocus(void (*commit)())
{
    if (ui().focus_id == prefs_editbox_id && ui().committed_id == 0) return; // Enter commits too
    commit();
    prefs_editbox_id = ui().focus_id;
}

// A song-information box: the field and its text block change together (typing is recorded as one entry
// when the box loses the focus).
void SongInfoBox(int id, int x, int y, char (&field)[64], Annotation::Flags kind)
{
    char text[64];
    std::memcpy(text, field, sizeof text);
    if (!ui().DoEditBox(id, x, y, 340, 27, text, 63)) return;
    ScopedEdit e(EditScope::Annotations);
    std::memcpy(field, text, sizeof text);
    UpdateSongInfoAnnotation(kind, field, false);
    if (kind == Annotation::Tempo) ComputeSecsPerNote();
}

} // namespace

// [SECTION] General

static void DoGeneralPrefs(int x, int y)
{
    Heading(x, y, "Song Info");
    struct Field {
        const char* label;
        int label_y, box_y;
        char (&text)[64];
        Annotation::Flags kind;
    };
    const Field fields[] = {
        { "Title:", -32, -12, doc_settings.title, Annotation::Title },
        { "Subtitle:", -66, -46, doc_settings.subtitle, Annotation::Subtitle },
        { "Composer:", -99, -80, doc_settings.composer, Annotation::Composer },
        { "Transcriber:", -133, -114, doc_settings.transcriber, Annotation::Transcriber },
        { "Tempo:", -167, -148, doc_settings.tempo, Annotation::Tempo },
    };
    int id = kSongInfoBoxIds;
    for (const Field& f : fields) {
        Label(x + 105, y + f.label_y, f.label);
        SongInfoBox(id++, x + 110, y + f.box_y, f.text, f.kind);
    }
    if (ui().DoButton(kReformatAnnotationsId, x + 110, y - 183, 175, 27, "Reformat Annotations")) {
        FinishAnnotationEdit();
        dragging_mode = DragMode::None;
        ScopedEdit e(EditScope::Annotations, "reformat annotations");
        UpdateAllSongInfoAnnotations();
    }

    // Preferences, not the open song's: what the next new song starts with.
    Heading(x, y - 250, "For New Songs");
    const struct {
        const char* label;
        int label_y, box_y;
        char* text;
    } new_song[] = {
        { "Composer:", -282, -262, new_song_composer },
        { "Transcriber:", -316, -296, new_song_transcriber },
        { "Tempo:", -350, -330, new_song_tempo },
    };
    id = kNewSongBoxIds;
    for (const auto& f : new_song) {
        Label(x + 105, y + f.label_y, f.label);
        ui().DoEditBox(id++, x + 110, y + f.box_y, 340, 27, f.text, 63);
    }

    Heading(x, y - 390, "Display");
    Label(x + 320, y - 412, "Show grid lines in editor pane:");
    SettingCheckBox(kDrawGridLinesId, x + 325, y - 395, doc_settings.draw_grid_lines);
    Label(x + 320, y - 437, "Number bars in editor pane:");
    if (SettingCheckBox(kNumberEditorBarsId, x + 325, y - 420, doc_settings.number_editor_bars))
        RequestRedraw(kEditorPane);
    Label(x + 320, y - 462, "Show drum names in the editor:");
    if (CheckBox(kShowDrumNamesId, x + 325, y - 445, show_drum_names)) ClampEditorPanTarget(); // the strip's width
    Label(x + 320, y - 487, "Sticking letters in the editor:");
    if (CheckBox(kStickingLettersId, x + 325, y - 470, editor_sticking_letters)) RequestRedraw(kEditorPane);
    TrackEditBoxFocus(CommitSongInfoEdit); // typing in one box is one edit, recorded when it loses the focus
}

// [SECTION] Audio

static void DoAudioPrefs(int x, int y)
{
    Heading(x, y, "Song");
    Label(x + 105, y - 32, "Song file:");
    if (ui().DoButton(kSongFileBrowseId, x + 453, y - 13, 30, 22, "...")) {
        std::string path;
        if (MacOpenFileDialog("Open", "Choose a song file (*.mp3, *.mp4, *.m4a, *.aac, *.aiff, *.ogg)",
                { "mp3", "mp4", "m4a", "aac", "aiff", "ogg" }, true, path)) {
            ScopedEdit e(EditScope::Settings);
            std::snprintf(doc_settings.song_file_name, sizeof doc_settings.song_file_name, "%s", path.c_str());
            if (strcasecmp(doc_settings.song_file_name, sound.SongName().c_str()) != 0)
                sound.LoadSong(doc_settings.song_file_name);
        }
    }
    SettingEditBox(kSongFileBoxId, x + 110, y - 12, 340, doc_settings.song_file_name);
    Label(x + 105, y - 64, "Start offset (ms):");
    ui().DoEditBox(kSongStartOffsetBoxId, x + 110, y - 46, 340, 27, prefs_song_start_offset_str, 15);
    Label(x + 105, y - 90, "Volume:");
    if (SettingVolumeSlider(kSongVolumeId, x + 110, y - 80, doc_settings.song_volume)) {
        sound.song_volume.store(static_cast<float>(doc_settings.song_volume) * 0.001f);
    }

    Heading(x, y - 135, "Drum Samples");
    Label(x + 105, y - 163, "Volume:");
    if (SettingVolumeSlider(kSamplesVolumeId, x + 110, y - 153, doc_settings.samples_volume)) {
        sound.samples_volume.store(static_cast<float>(doc_settings.samples_volume) * 0.001f);
    }

    Heading(x, y - 205, "Click Track");
    Label(x + 105, y - 233, "Enabled:");
    SettingCheckBox(kClickEnabledId, x + 110, y - 216, doc_settings.click_enabled);
    Label(x + 105, y - 259, "Volume:");
    if (SettingVolumeSlider(kClickVolumeId, x + 110, y - 249, doc_settings.click_volume)) {
        sound.click_volume.store(static_cast<float>(doc_settings.click_volume) * 0.001f);
    }

    Heading(x, y - 300, "MIDI Export");
    Label(x + 320, y - 328, "Humanise exported MIDI:");
    CheckBox(kHumaniseMidiId, x + 325, y - 311, humanise_exported_midi);

    Heading(x, y - 370, "Import");
    Label(x + 105, y - 402, "Report folder:"); // where the imported file's cannot be written
    if (ui().DoButton(kLogFolderBrowseId, x + 453, y - 383, 30, 22, "...")) {
        char previous[1024];
        std::memcpy(previous, log_folder, sizeof previous);
        if (!BrowseForFolder(log_folder, "Please select a folder for import reports"))
            std::memcpy(log_folder, previous, sizeof previous);
    }
    ui().DoEditBox(kLogFolderBoxId, x + 110, y - 382, 340, 27, log_folder, 1023);
    Label(x + 320, y - 433, "Save import report (beside the imported file):");
    CheckBox(kSaveLogFileId, x + 325, y - 416, save_log_file);
    TrackEditBoxFocus(UpdateAudioEditBoxes);
}

// [SECTION] Drum samples

void ReloadSamples(int k)
{
    if (k < 0 || k >= kNumSampleKeys) return;
    samples_folder_names[static_cast<size_t>(k)] = samples_folder_edits[k];
    const std::string& folder = samples_folder_names[static_cast<size_t>(k)];
    if (k < 20)
        sound.ReloadSamples(static_cast<Sound::DrumType>(k / 2), k % 2, folder);
    else if (k < 26)
        sound.ReloadHihatSamples((k - 20) / 2, (k - 20) % 2, folder);
    else
        sound.ReloadSamples(static_cast<Sound::DrumType>((k - 6) / 2), (k - 6) % 2, folder);
}

void TrackSampleFolderFocus(int focus_id)
{
    if (focus_id == prefs_editbox_id && ui().committed_id != focus_id) return; // Enter commits too
    CommitPendingFolderEdit();
    if (focus_id >= kSampleFolderBoxIds && focus_id < kSampleFolderBoxIds + kNumSampleKeys) {
        std::memcpy(last_samples_folder_name, samples_folder_edits[focus_id - kSampleFolderBoxIds],
            sizeof last_samples_folder_name);
        have_last_samples_folder_name = true;
    }
    prefs_editbox_id = focus_id;
}

static void BrowseSampleFolder(int k)
{
    const bool own_pending = have_last_samples_folder_name && prefs_editbox_id - kSampleFolderBoxIds == k;
    const bool own_changed = own_pending && strcasecmp(samples_folder_edits[k], last_samples_folder_name) != 0;
    if (!own_pending) CommitPendingFolderEdit();
    have_last_samples_folder_name = false;
    char remembered[1024];
    std::memcpy(remembered, samples_folder_edits[k], sizeof remembered);
    if (BrowseForFolder(samples_folder_edits[k], "Please select a directory containing .wav files")) {
        if (strcasecmp(samples_folder_edits[k], remembered) != 0 || own_changed) ReloadSamples(k);
    } else {
        std::memcpy(samples_folder_edits[k], remembered, sizeof remembered);
        if (own_changed) ReloadSamples(k);
    }
}

static void DoDrumSamplesPrefs(int x, int y)
{
    static const char* const kCategories[5] = { "Drums:", "Toms:", "Hi-hats:", "Crashes:", "Other:" };
    for (int c = 0; c < 5; c++) {
        const int lx = x + 20 + 100 * c;
        ui().DoText(lx, y - 4 + static_cast<int>(ui().font_height), "%s", kCategories[c]);
        const int w = ui().font ? static_cast<int>(ui().font->GetWidth(kCategories[c])) : 50;
        bool shown = samples_category == c;
        if (CheckBox(kSampleCategoryIds + c, lx + w + 5, y + 13, shown)) samples_category = c;
    }
    const int c = std::clamp(samples_category, 0, 4);
    for (int d = 0; d < 5; d++) {
        Heading(x + 10, y - 45 - 90 * d, notation_key_track_names[5 * c + d]); // the rows in groups of five
        // Kicks, cross stick, hi-hat pedal and splash have variants; the others have hands.
        const bool variants = (c == 0 && (d == 0 || d == 1 || d == 4)) || (c == 2 && d >= 3);
        Label(x + 100, y - 70 - 90 * d, variants ? "Variant A:" : "Left hand:");
        Label(x + 100, y - 100 - 90 * d, variants ? "Variant B:" : "Right hand:");
    }
    for (int i = 0; i < 10; i++) {
        const int k = 10 * c + i;
        const int r = y - 75 - 30 * (i + i / 2);
        if (ui().DoButton(kSampleFolderBrowseIds + k, x + 448, r + 24, 30, 22, "...")) BrowseSampleFolder(k);
        ui().DoEditBox(kSampleFolderBoxIds + k, x + 105, r + 25, 340, 27, samples_folder_edits[k], 1023);
    }
    TrackSampleFolderFocus(ui().focus_id);
}

// [SECTION] Notation key

static bool RowHasCell(int row, int from, int to)
{
    for (int c = from; c <= to; c++)
        if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) return true;
    return false;
}

bool IsTrackRowValid(int row)
{
    if (row == 11 || row == 12) return RowHasCell(10, 0, 10) && RowHasCell(10, 11, 21) && RowHasCell(row, 11, 21);
    return RowHasCell(row, 0, 10) && RowHasCell(row, 11, 21);
}

bool NotationKeyCellReacts(int row, int column)
{
    if (row == 11) return (column >= 11 && column <= 19) || column == 21;
    if (row == 12) return column >= 11 && column <= 20;
    return column >= 0 && column <= 19;
}

void ClickNotationKeyCell(int row, int column)
{
    if (!NotationKeyCellReacts(row, column)) return;
    uint8_t& cell = doc_settings.notation_key_grid[row * kNotationKeyColumns + column];
    const uint8_t old = cell;
    const bool valid = IsTrackRowValid(row);
    if (old && (row == 11 || row == 12)) {
        MacMessageBox(msg::kHiHatRowsFollowClosed);
        return;
    }
    {
        ScopedEdit e(EditScope::Settings); // the page records the key's entry when it is left
        if (old) {
            cell = 0;
        } else {
            const int from = column <= 10 ? 0 : 11, to = column <= 10 ? 10 : 21;
            for (int c = from; c <= to; c++)
                doc_settings.notation_key_grid[row * kNotationKeyColumns + c] = 0;
            cell = 1;
        }
    }
    if (!valid || IsTrackRowValid(row)) return;
    // The row no longer writes its track: its notes would vanish from the page.
    const int track = TrackOfNotationKeyRow(row);
    bool has_notes = false;
    for (const Bar& bar : bars)
        if (bar.simile == 0)
            for (const Cells::QuarterNote& q : bar.notes)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    has_notes = has_notes || q.note_volumes[track][p] != 0;
    if (!has_notes) return;
    char question[256];
    std::snprintf(question, sizeof question, msg::kTrackNotEmpty, notation_key_track_names[row]);
    if (MacMessageBoxYesNoCancel(question) != kAnswerYes) {
        ScopedEdit e(EditScope::Settings);
        cell = old;
        return;
    }
    ScopedEdit e(EditScope::PageFormatting, "clear notation key row");
    for (Bar& bar : bars)
        if (bar.simile == 0)
            for (Cells::QuarterNote& q : bar.notes) {
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    q.note_flags[track][p] = 0;
                    q.note_volumes[track][p] = 0;
                    if (track == Cells::Hihat) q.hihat_openness[p] = 0;
                }
            }
    // One step of the history: the key as it now stands and the notes it took with it.
    UpdateTracksFromNotationKey(true);
    std::memcpy(notation_key_grid_copy, doc_settings.notation_key_grid, sizeof notation_key_grid_copy);
}

static void DoNotationKeyPrefs(int x, int y)
{
    const DialogPainter& p = ui().painter;
    const auto rect = [&](float x0, float y0, float x1, float y1, float r, float g, float b, float a = 1) {
        if (p.rect) p.rect(x0, y0, x1, y1, r, g, b, a);
    };
    for (int r = 0; r < kNumNotationKeyRows; r++)
        Label(x + 105, y - 35 - 17 * r, notation_key_track_names[r]);
    const float gx0 = static_cast<float>(x + 111), gx1 = static_cast<float>(x + 485);
    const float gy1 = static_cast<float>(y - 21), gy0 = static_cast<float>(y - 21 - 17 * kNumNotationKeyRows);
    rect(gx0, gy0, gx1, gy1, 191 / 255.f, 191 / 255.f, 191 / 255.f);
    for (int r = 0; r < kNumNotationKeyRows; r++) {
        const float top = static_cast<float>(y - 21 - 17 * r), bottom = top - 17;
        if (IsTrackRowValid(r)) rect(gx0, bottom, gx1, top, 200 / 255.f, 191 / 255.f, 191 / 255.f);
        for (int c = 0; c < kNotationKeyColumns; c++) {
            if (!doc_settings.notation_key_grid[r * kNotationKeyColumns + c]) continue;
            const float cx = gx0 + 17 * static_cast<float>(c);
            if (c <= 10)
                rect(cx, bottom, cx + 17, top, 49 / 255.f, 106 / 255.f, 197 / 255.f);
            else
                rect(cx, bottom, cx + 17, top, 197 / 255.f, 106 / 255.f, 49 / 255.f);
        }
    }
    // Hover: the row to the left of the cell and the column above it.
    const int mx = ui().mouse_x, my = ui().mouse_y;
    const bool over = mx >= x + 111 && mx < x + 485 && my >= static_cast<int>(gy0) && my < static_cast<int>(gy1);
    if (over) {
        const int row = std::clamp((static_cast<int>(gy1) - 1 - my) / 17, 0, kNumNotationKeyRows - 1);
        const int column = std::clamp((mx - x - 111) / 17, 0, kNotationKeyColumns - 1);
        if (NotationKeyCellReacts(row, column)) {
            const float top = static_cast<float>(y - 21 - 17 * row), cx = gx0 + 17 * static_cast<float>(column);
            rect(gx0, top - 17, cx, top, 1, 1, 1, 50 / 255.f);
            rect(cx, top, cx + 17, gy1, 1, 1, 1, 50 / 255.f);
            if (ui().mouse_button && ui().active_id == 0 && !notation_click_latched) {
                notation_click_latched = true;
                ClickNotationKeyCell(row, column);
            }
        }
    }
    if (!ui().mouse_button) notation_click_latched = false;
    // Cell lines, and a double line between the positions and the heads.
    for (int c = 0; c <= kNotationKeyColumns; c++) {
        const float lx = gx0 + 17 * static_cast<float>(c);
        rect(lx, gy0, lx + 1, gy1, 0, 0, 0);
        if (c == 11) rect(lx - 2, gy0, lx - 1, gy1, 0, 0, 0);
    }
    for (int r = 0; r <= kNumNotationKeyRows; r++) {
        const float ly = gy1 - 17 * static_cast<float>(r);
        rect(gx0, ly - 1, gx1 + 1, ly, 0, 0, 0);
    }
    if (p.begin) {
        DrawIcon(notation_key, gx0, static_cast<float>(y - 18 + 32), gx0 + 512, static_cast<float>(y - 18));
        p.begin(ui().FramebufferWidth(), ui().FramebufferHeight()); // texturing off again after the picture
    }
}

// [SECTION] Page formatting

static void DoPageFormattingPrefs(int x, int y)
{
    Heading(x, y, "Display");
    struct Check {
        const char* label;
        int label_y, box_y;
        bool* value;
    };
    const Check checks[] = {
        { "Number pages:", -32, -15, &doc_settings.number_pages },
        { "Number bars in layout pane:", -62, -45, &doc_settings.number_layout_bars },
        { "Number first bar of each staff only:", -92, -75, &doc_settings.number_once_per_strip },
    };
    int id = kPageFormattingIds;
    for (const Check& c : checks) {
        Label(x + 320, y + c.label_y, c.label);
        if (SettingCheckBox(id++, x + 325, y + c.box_y, *c.value)) RequestRedraw(kLayoutPane);
    }
    struct Field {
        const char* heading;
        const char* label;
        int label_y, box_y;
        char* text;
    };
    const Field fields[] = {
        { "Page Margins", "Left and right:", -167, -147, prefs_left_and_right_str },
        { nullptr, "Top and bottom:", -199, -181, prefs_top_and_bottom_str },
        { "Staff Layout", "Staff width:", -272, -252, prefs_staff_width_str },
        { nullptr, "Min. staff spacing:", -304, -286, prefs_min_staff_spacing_str },
        { nullptr, "Ideal staff spacing:", -338, -320, prefs_ideal_staff_spacing_str },
        { "Note Spacing", "Blend factor:", -407, -387, prefs_blend_factor_str },
        { nullptr, "Duration factor:", -439, -421, prefs_duration_factor_str },
    };
    static const int kHeadingY[3] = { -135, -240, -375 };
    int heading = 0;
    for (const Field& f : fields) {
        if (f.heading) Heading(x, y + kHeadingY[heading++], f.heading);
        Label(x + 135, y + f.label_y, f.label);
        ui().DoEditBox(id++, x + 140, y + f.box_y, 330, 27, f.text, 15);
    }
    TrackEditBoxFocus(UpdatePageFormattingEditBoxes);
}

// [SECTION] Frame

void DrawPreferences(int w, int h)
{
    Imgui& g = ui();
    g.SetFramebufferSize(w, h);
    const int cx = w / 2, cy = h / 2;
    // The selected tab's backing picture (with the GL painter only: tests drive the pages without one).
    if (g.painter.rect) {
        SetBottomLeftProjection(w, h);
        const float tx = static_cast<float>(w / 2 - 243), ty = static_cast<float>(h / 2 + 245 - 41 * prefs_page);
        DrawIcon(prefs_tab, tx - 128, ty + 32, tx + 128, ty - 32);
    }
    g.Begin(false);
    static const char* const kTabs[5] = { "General", "Audio", "Drum Samples", "Notation Key", "Page Formatting" };
    for (int k = 0; k < 5; k++)
        if (g.DoPrefsTabButton(kPrefsTabIds + k, cx - 360, cy + 259 - 41 * k, 126, 41, kTabs[k], k == prefs_page)
            && k != prefs_page) {
            CommitPreferencesPage(prefs_page);
            prefs_page = k;
            prefs_editbox_id = -1;
            have_last_samples_folder_name = false;
        }
    if (g.DoButton(kPrefsSaveId, cx - 357, cy - 138, 126, 27, "Save")) SavePreferencesNow();
    // Restoring reaches the open document's settings (pages, key, audio): one edit.
    const auto restore = [](bool defaults, const char* label) {
        CommitPreferencesPage(prefs_page);
        ScopedEdit e(EditScope::PageFormatting, label);
        RestorePrefs(defaults, true);
        FillPreferenceEditStrings();
        std::memcpy(notation_key_grid_copy, doc_settings.notation_key_grid, sizeof notation_key_grid_copy);
    };
    if (g.DoButton(kPrefsRestoreSavedId, cx - 357, cy - 171, 126, 27, "Restore Saved")) {
        if (FILE* f = std::fopen(MacGetLudraPath("prefs.ini", false).c_str(), "rb")) {
            std::fclose(f);
            restore(false, "restore saved preferences");
        } else {
            MacMessageBox(msg::kNoSavedPrefs);
        }
    }
    if (g.DoButton(kPrefsRestoreDefaultsId, cx - 357, cy - 204, 126, 27, "Restore Defaults"))
        restore(true, "restore default preferences");
    if (g.DoButton(kPrefsCloseId, cx - 357, cy - 237, 126, 27, "Close")) CloseDialog();
    const int px = cx - 179, py = cy + 227;
    switch (prefs_page) {
    case 0:
        DoGeneralPrefs(px, py);
        break;
    case 1:
        DoAudioPrefs(px, py);
        break;
    case 2:
        DoDrumSamplesPrefs(px, py);
        break;
    case 3:
        DoNotationKeyPrefs(px, py);
        break;
    default:
        DoPageFormattingPrefs(px, py);
        break;
    }
    g.End();
}
