// The preferences dialog: its frame (tabs and the four buttons), the General, Audio, Drum Samples,
// Notation Key and Page Formatting pages, and the commits of typed values. Widgets come from
// ui/dialog_widgets.cpp (prefs_imgui); the shell draws the panel picture and calls DrawPreferences once
// the opening animation is done (app/toolbar.cpp).
//
// Index: [SECTION] Opening and committing · [SECTION] Helpers · [SECTION] General · [SECTION] Audio ·
// [SECTION] Drum samples · [SECTION] Notation key · [SECTION] Page formatting · [SECTION] Frame
#include "app/input.h"
#include "app/preferences.h"
#include "app/camera.h"
#include "editing/edit.h"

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
#include "editing/settings.h"
#include "score/undo.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"
#include "ui/icons.h"

#include <algorithm>
#include <array>
#include <vector>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The dialog's state shared by every page: the shown page, the text of its edit boxes, the focused
// box that has not been committed yet, and the notation key as last committed.
PrefsDialogState prefs_dialog;

static bool notation_click_latched; // a press on the key grid acts once until released
static std::string prefs_text_as_saved; // the preferences as last saved, or as they stood at opening

// [SECTION] Opening and committing

static void FormatG(char* out, float v)
{
    // The output buffer must hold 16 bytes. %g keeps at most six significant digits and drops
    // trailing zeros, so 12.5f gives "12.5" and 0.1f gives "0.1".
    std::snprintf(out, 16, "%g", static_cast<double>(v));
}

// The text of each number row's edit box, by the row's place in the table.
static std::vector<std::array<char, 16>>& RowTexts()
{
    // The buffers are sized once, on the first call, to the table's length. This needs
    // Preferences() to keep the same size for as long as the program runs.
    static std::vector<std::array<char, 16>> texts(Preferences().size());
    return texts;
}

static char* RowText(const Preference& p)
{
    // The row's index is its pointer's offset into the table, so `p` must be an element of
    // Preferences() itself and not a copy.
    return RowTexts()[static_cast<size_t>(&p - Preferences().data())].data();
}

char* PrefsRowText(const char* key)
{
    // An unknown key gives nullptr. The caller must check for it before writing.
    const Preference* p = FindPreference(key);
    return p ? RowText(*p) : nullptr;
}

static void FillPageFormattingStrings()
{
    // Only Float rows have their own text. The other types are edited in place on the setting.
    for (const Preference& p : Preferences())
        if (p.type == PrefType::Float) FormatG(RowText(p), p.AsFloat());
}

void FillPreferenceEditStrings()
{
    // Copies the document's and the user's current values into the boxes' text, so each box shows
    // what is in force before any typing.
    std::snprintf(prefs_dialog.song_start_offset_str, sizeof prefs_dialog.song_start_offset_str, "%d",
        doc_settings.song_start_offset);
    FillPageFormattingStrings();
    for (int k = 0; k < kNumSampleKeys; k++)
        std::snprintf(prefs_dialog.samples_folder_edits[k], sizeof prefs_dialog.samples_folder_edits[k], "%s",
            user_prefs.samples_folder_names[static_cast<size_t>(k)].c_str());
}

void DoPreferences()
{
    // An open title, subtitle, composer, transcriber or tempo block is finished first. Its text
    // then reaches doc_settings before the song-info boxes copy it.
    if (text_edit.focus_anno_idx >= 0 && text_edit.focus_anno_idx < static_cast<int>(annotations.size())
        && (annotations[static_cast<size_t>(text_edit.focus_anno_idx)].flags
            & (Annotation::Title | Annotation::Subtitle | Annotation::Composer | Annotation::Transcriber
                | Annotation::Tempo)))
        FinishAnnotationEdit();
    // Everything below resets the per-opening state. No folder box has a pending edit, MIDI ports
    // are listed again, no edit box counts as focused, and the key copy matches the document.
    FillPreferenceEditStrings();
    prefs_dialog.have_last_samples_folder_name = false;
    prefs_dialog.midi_ports_listed = false;
    prefs_dialog.editbox_id = -1;
    std::memcpy(prefs_dialog.notation_key_grid_copy, doc_settings.notation_key_grid,
        sizeof prefs_dialog.notation_key_grid_copy);
    // This snapshot is what ConfirmPreferencesClose compares against to decide whether to ask
    // about saving.
    prefs_text_as_saved = PrefsText();
    ActivateDialog(prefs);
}

// Undo and redo bring back values the dialog's boxes show (while it is open, Ctrl+Z still works).
static void RefreshAfterHistoryStep()
{
    // The key copy is also refreshed. Otherwise CommitNotationKey would see the undone grid as a
    // new change and record it again.
    FillPageFormattingStrings();
    std::memcpy(prefs_dialog.notation_key_grid_copy, doc_settings.notation_key_grid,
        sizeof prefs_dialog.notation_key_grid_copy);
}
// The comma expression installs the hook during static initialisation. It yields true only so the
// assignment can initialise a constant.
static const bool refresh_registered = (history_step_sink = RefreshAfterHistoryStep, true);

static bool SavePreferencesNow()
{
    // Values typed on the open page but not yet committed are taken in first, so they are saved
    // too.
    CommitPreferencesPage(prefs_dialog.page);
    if (!SavePrefs()) {
        MacMessageBox(msg::kPrefsSaveFailed);
        return false;
    }
    // A successful save becomes the new baseline, so closing right after it does not ask again.
    prefs_text_as_saved = PrefsText();
    return true;
}

bool ConfirmPreferencesClose()
{
    // Uncommitted typing counts as a change. It is committed first and then compared with the
    // baseline.
    CommitPreferencesPage(prefs_dialog.page);
    if (PrefsText() == prefs_text_as_saved) return true;
    // Save closes only if the save succeeds. Don't save also closes and moves the baseline. Any
    // other answer (Cancel) keeps the dialog open.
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
    // The pending flag is cleared before anything else, so one focus change commits at most once.
    if (!prefs_dialog.have_last_samples_folder_name) return;
    prefs_dialog.have_last_samples_folder_name = false;
    // The focused box id gives the key index. An id outside the folder boxes is ignored.
    const int k = prefs_dialog.editbox_id - kSampleFolderBoxIds;
    if (k < 0 || k >= kNumSampleKeys) return;
    // The comparison ignores letter case, so retyping "Kicks" as "kicks" does not reload the
    // samples.
    if (strcasecmp(prefs_dialog.samples_folder_edits[k], prefs_dialog.last_samples_folder_name) != 0) ReloadSamples(k);
}

void CommitPreferencesPage(int page)
{
    // The page numbers follow the tab order of DrawPreferences: 0 General, 1 Audio, 2 Drum
    // Samples, 3 Notation Key, 4 Page Formatting. Page 5 has nothing to commit here.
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
    // Clicks on the grid change doc_settings directly. The copy holds the key as last committed,
    // so an equal grid means there is nothing to record.
    if (std::memcmp(doc_settings.notation_key_grid, prefs_dialog.notation_key_grid_copy,
            sizeof prefs_dialog.notation_key_grid_copy)
        == 0)
        return;
    // The edit is opened before the tracks are rebuilt, so the rebuilt tracks land in the same
    // history step as the key.
    ScopedEdit e(EditScope::PageFormatting, "change notation key");
    UpdateTracksFromNotationKey(true);
    // The copy is updated last, so the next commit sees no difference.
    std::memcpy(prefs_dialog.notation_key_grid_copy, doc_settings.notation_key_grid,
        sizeof prefs_dialog.notation_key_grid_copy);
}

void CommitSongInfoEdit()
{
    // With an empty history there is no earlier state to compare against, so nothing is recorded.
    if (undo_stack.empty()) return;
    // The entry at undo_head holds the settings as last recorded. A field differing from it has
    // been typed since.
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
    // The first differing field names the entry. For example, a changed title and tempo together
    // give one "edit title" entry.
    for (const auto& f : fields)
        if (std::strcmp(f.now, f.then) != 0) {
            RecordEdit(f.label); // one entry, whatever else changed with it
            return;
        }
}

void UpdateAudioEditBoxes()
{
    // The song is reloaded only when the name differs from the loaded one ignoring case.
    if (strcasecmp(doc_settings.song_file_name, sound.SongName().c_str()) != 0)
        sound.LoadSong(doc_settings.song_file_name); // the name went in as it was typed
    // strtoll stops at the first non-digit and gives 0 for empty text. "12abc" gives 12, and
    // "99999999" is clamped to 1000000 before it is narrowed to int.
    const long long typed = std::strtoll(prefs_dialog.song_start_offset_str, nullptr, 10);
    const int offset = static_cast<int>(std::clamp(typed, -1000000LL, 1000000LL));
    // The box is rewritten with the number actually used, so typing "12abc" leaves "12" shown.
    std::snprintf(prefs_dialog.song_start_offset_str, sizeof prefs_dialog.song_start_offset_str, "%d", offset);
    // Only a real change opens an edit, so leaving the box unchanged adds no history entry.
    if (offset != doc_settings.song_start_offset) {
        ScopedEdit e(EditScope::Settings);
        doc_settings.song_start_offset = offset;
    }
}

void UpdatePageFormattingEditBoxes()
{
    // The edit is opened before any value is written, so every row's change lands in one entry. It
    // is cancelled below if nothing differs.
    ScopedEdit e(EditScope::PageFormatting, "change page formatting");
    bool changed = false;
    for (const Preference& p : Preferences()) {
        if (p.type != PrefType::Float) continue;
        char* text = RowText(p);
        // The typed text is parsed, then clamped to the row's range. With a range of 0 to 100,
        // typing "150" stores 100 and the box then shows "100".
        const float v = std::clamp(static_cast<float>(std::strtod(text, nullptr)), p.low, p.high);
        if (v != p.AsFloat()) changed = true;
        p.AsFloat() = v;
        FormatG(text, v);
    }
    // The sliders are rebuilt from the settings on every commit, changed or not, so they follow
    // typed values. For example, a blend_factor of 0.5 puts its slider at 5000 of 10000.
    strip_width_slider_val = static_cast<int>((doc_settings.strip_width - 50) / 450 * 10000);
    ideal_staff_spacing_slider_val = static_cast<int>(doc_settings.ideal_staff_spacing / 20 * 10000);
    blend_slider_val = static_cast<int>(doc_settings.blend_factor * 10000);
    duration_slider_val = static_cast<int>(doc_settings.duration_factor * 10000);
    // Nothing differed, so the empty edit is dropped and the page size is left alone.
    if (!changed) {
        e.Cancel();
        return;
    }
    // The page's height follows from its width by a fixed ratio. The staves' height then subtracts
    // both vertical margins, scaled by strip_width / 200.
    page_width = PageWidthFor(doc_settings.strip_width, doc_settings.horz_margin);
    page_height = page_width * 1.4142857f;
    staves_height = page_height - 2 * doc_settings.vert_margin * doc_settings.strip_width / 200;
}

bool BrowseForFolder(char* folder, const char* prompt)
{
    // The first byte is cleared even if the dialog is cancelled. Callers that need the old text
    // must keep a copy of it.
    folder[0] = 0;
    std::string path;
    if (!MacOpenDirectoryDialog("Choose Directory", prompt, path)) return false;
    // The caller's buffer must hold 1024 bytes. A longer path is cut off there.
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
    // Without a font the width counts as 0, so the text starts at x instead of ending there.
    const int w = ui().font ? static_cast<int>(ui().font->GetWidth(text)) : 0;
    ui().DoText(x - w, y + static_cast<int>(ui().font_height), "%s", text);
}

// A bold heading with its baseline at y, underlined by a two-pixel line as wide as it.
void Heading(int x, int y, const char* text)
{
    // The underline lies between y-4 and y-2, just below the baseline. It is drawn only when a
    // rect painter is present.
    ui().DoBoldText(x, y + static_cast<int>(ui().bold_font_height), "%s", text);
    const float w = ui().bold_font ? ui().bold_font->GetWidth(text) : 0;
    if (ui().painter.rect)
        ui().painter.rect(static_cast<float>(x), static_cast<float>(y - 4), static_cast<float>(x) + w,
            static_cast<float>(y - 2), 0, 0, 0, 1);
}

bool CheckBox(int id, int x, int y, bool& value)
{
    // The box shows "X" when on. `value` flips only on a click, and the return value reports that
    // click.
    if (!ui().DoButton(id, x, y, 23, 23, value ? "X" : "")) return false;
    value = !value;
    return true;
}

bool VolumeSlider(int id, int x, int y, int& value)
{
    const bool changed = ui().DoSlider(id, x, y, 340, 11, value, 1000, 10);
    // The value runs in tenths of a percent, so 750 is shown as "75%".
    ui().DoText(x + 455 - 110, y + 2, "%d%%", value / 10);
    return changed;
}

// A widget over a preference's value. Over a document setting it works on a copy, and a change goes in
// as an edit.
template <typename T, typename Widget> bool ValueWidget(const Preference& p, T& value, Widget widget)
{
    // A user preference is edited in place. A document setting is edited on a copy, so the value
    // changes only inside the edit's scope.
    if (!p.InDocument()) return widget(value);
    T copy = value;
    if (!widget(copy)) return false;
    ScopedEdit e(EditScope::Settings);
    value = copy;
    return true;
}

// The longest text setting (the song file's name); a longer one is edited up to this length.
constexpr int kLongestTextSetting = static_cast<int>(sizeof DocumentSettings::song_file_name);

bool SettingEditBox(int id, int x, int y, int w, char* setting, int size)
{
    // The text is copied to a stack buffer no longer than the longest setting, so a larger `size`
    // is cut down to that length.
    size = std::min(size, kLongestTextSetting);
    char text[kLongestTextSetting]; // every frame the dialog shows: no allocation
    std::memcpy(text, setting, static_cast<size_t>(size));
    // The box keeps room for the terminating zero, so the limit is size-1 characters.
    if (!ui().DoEditBox(id, x, y, w, 27, text, size - 1)) return false;
    ScopedEdit e(EditScope::Settings);
    std::memcpy(setting, text, static_cast<size_t>(size));
    return true;
}

void TrackEditBoxFocus(void (*commit)())
{
    // Each frame the focus stays on the same box and nothing was committed with Enter, the
    // function returns. A move of the focus, or Enter, runs the commit once, and the new focus is
    // remembered.
    if (ui().focus_id == prefs_dialog.editbox_id && ui().committed_id == 0) return; // Enter commits too
    commit();
    prefs_dialog.editbox_id = ui().focus_id;
}

// A song-information box: the field and its text block change together (typing is recorded as one entry
// when the box loses the focus).
void SongInfoBox(int id, int x, int y, char (&field)[64], Annotation::Flags kind)
{
    // A copy is used so the field, its text block and the history entry change together, and only
    // when typing happened.
    char text[64];
    std::memcpy(text, field, sizeof text);
    if (!ui().DoEditBox(id, x, y, 340, 27, text, 63)) return;
    ScopedEdit e(EditScope::Annotations);
    std::memcpy(field, text, sizeof text);
    UpdateSongInfoAnnotation(kind, field, false);
    // The tempo's text also sets the playback timing, so that timing is recomputed as soon as the
    // tempo changes.
    if (kind == Annotation::Tempo) ComputeSecsPerNote();
}

// A row of the table: the widget for its type (a document setting changes as an edit), then its effect.
void DrawRow(const Preference& p, int id, int x, int y)
{
    // p.x is the box's left edge. The label ends 5 pixels before it.
    Label(x + p.x - 5, y + p.label_y, p.label);
    const int bx = x + p.x, by = y + p.box_y;
    bool changed = false;
    switch (p.type) {
    case PrefType::Bool:
        changed = ValueWidget(p, p.AsBool(), [&](bool& v) { return CheckBox(id, bx, by, v); });
        break;
    case PrefType::Percent:
        changed = ValueWidget(p, p.AsInt(), [&](int& v) { return VolumeSlider(id, bx, by, v); });
        break;
    case PrefType::Text:
        // The browse button takes the id after the box's id. BrowseForFolder clears the text
        // first, so a cancelled choice copies the old bytes back.
        if (p.browse_prompt && ui().DoButton(id + 1, bx + 343, by - 1, 30, 22, "...")) {
            std::vector<char> previous(p.AsText(), p.AsText() + p.size);
            if (!BrowseForFolder(p.AsText(), p.browse_prompt))
                std::memcpy(p.AsText(), previous.data(), previous.size());
        }
        // Only document settings go through SettingEditBox and so become edits. User preferences
        // are typed straight into their buffer.
        changed = p.InDocument() ? SettingEditBox(id, bx, by, p.w, p.AsText(), p.size)
                                 : ui().DoEditBox(id, bx, by, p.w, 27, p.AsText(), p.size - 1);
        break;
    case PrefType::Float: // committed when the box loses the focus (UpdatePageFormattingEditBoxes)
        ui().DoEditBox(id, bx, by, p.w, 27, RowText(p), 15);
        break;
    case PrefType::Int: // not drawn from the table
        break;
    }
    // The effect runs only on the frame the value changed. Merely drawing the row triggers
    // nothing.
    if (!changed) return;
    switch (p.effect) {
    case PrefEffect::None:
        break;
    case PrefEffect::RedrawEditor:
        RequestRedraw(kEditorPane);
        break;
    case PrefEffect::RedrawLayout:
        RequestRedraw(kLayoutPane);
        break;
    case PrefEffect::Relayout:
        ComputeLayoutStrips();
        RequestRedraw(kLayoutPane);
        break;
    case PrefEffect::EditorWidth:
        ClampEditorPanTarget();
        break;
    case PrefEffect::Volumes:
        // Volumes are stored in tenths of a percent and scaled to 0 to 1. For example, 750 becomes
        // 0.75.
        sound.song_volume.store(static_cast<float>(doc_settings.song_volume) * 0.001f);
        sound.samples_volume.store(static_cast<float>(doc_settings.samples_volume) * 0.001f);
        sound.click_volume.store(static_cast<float>(doc_settings.click_volume) * 0.001f);
        break;
    }
}

// The table's rows of a page, from the top down (which is also their Tab order). Each row has two widget
// ids: its box and its chooser button.
void DrawRows(PrefsPage page, int x, int y)
{
    // The page lists are built once, on the first call. This depends on the table's rows keeping
    // their pages and positions.
    const std::vector<Preference>& table = Preferences();
    // Each page's rows from the top down, found once: the table does not change.
    static const std::vector<std::vector<size_t>> pages = [&] {
        std::vector<std::vector<size_t>> rows(static_cast<size_t>(PrefsPage::None));
        for (size_t i = 0; i < table.size(); i++)
            if (table[i].page != PrefsPage::None) rows[static_cast<size_t>(table[i].page)].push_back(i);
        for (std::vector<size_t>& r : rows)
            std::stable_sort(r.begin(), r.end(), [&](size_t a, size_t b) { return table[a].box_y > table[b].box_y; });
        return rows;
    }();
    // Row i takes ids kPreferenceRowIds + 2i for its box and +2i+1 for its browse button, so ids
    // never collide across rows.
    for (size_t i : pages[static_cast<size_t>(page)])
        DrawRow(table[i], kPreferenceRowIds + 2 * static_cast<int>(i), x, y);
}

} // namespace

void PrefsHeading(int x, int y, const char* text)
{
    Heading(x, y, text);
}

void PrefsLabel(int x, int y, const char* text)
{
    Label(x, y, text);
}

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
    // label_y and box_y are offsets below the heading at y, about 34 pixels apart per field.
    const Field fields[] = {
        { "Title:", -32, -12, doc_settings.title, Annotation::Title },
        { "Subtitle:", -66, -46, doc_settings.subtitle, Annotation::Subtitle },
        { "Composer:", -99, -80, doc_settings.composer, Annotation::Composer },
        { "Transcriber:", -133, -114, doc_settings.transcriber, Annotation::Transcriber },
        { "Tempo:", -167, -148, doc_settings.tempo, Annotation::Tempo },
    };
    // Each field takes the next id after kSongInfoBoxIds, in the order of the list above.
    int id = kSongInfoBoxIds;
    for (const Field& f : fields) {
        Label(x + 105, y + f.label_y, f.label);
        SongInfoBox(id++, x + 110, y + f.box_y, f.text, f.kind);
    }
    if (ui().DoButton(kReformatAnnotationsId, x + 110, y - 183, 175, 27, "Reformat Annotations")) {
        // An open text block is finished and any drag is dropped before the blocks are rebuilt, so
        // neither refers to the old blocks.
        FinishAnnotationEdit();
        mouse.drag = DragMode::None;
        ScopedEdit e(EditScope::Annotations, "reformat annotations");
        UpdateAllSongInfoAnnotations();
    }

    // Preferences, not the open song's: what the next new song starts with.
    Heading(x, y - 250, "For New Songs");
    Heading(x, y - 390, "Display");
    // The table rows are drawn under the two headings above.
    DrawRows(PrefsPage::General, x, y);
    TrackEditBoxFocus(CommitSongInfoEdit); // typing in one box is one edit, recorded when it loses the focus
}

// [SECTION] Audio

static void DoAudioPrefs(int x, int y)
{
    Heading(x, y, "Song");
    Label(x + 105, y - 32, "Song file:");
    // The chosen path goes in as an edit. The song reloads only when it differs from the loaded
    // one ignoring case.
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
    // Typing a name does not load the song. It is loaded when the page is committed
    // (UpdateAudioEditBoxes).
    SettingEditBox(kSongFileBoxId, x + 110, y - 12, 340, doc_settings.song_file_name,
        static_cast<int>(sizeof doc_settings.song_file_name));
    Label(x + 105, y - 64, "Start offset (ms):");
    // The offset is plain text here. It is parsed, clamped and recorded only when committed.
    ui().DoEditBox(kSongStartOffsetBoxId, x + 110, y - 46, 340, 27, prefs_dialog.song_start_offset_str, 15);
    Heading(x, y - 135, "Drum Samples");
    Heading(x, y - 205, "Click Track");
    Heading(x, y - 300, "MIDI Export");
    Heading(x, y - 370, "Import"); // the report folder: where the imported file's cannot be written
    DrawRows(PrefsPage::Audio, x, y);
    // The commit runs when the focus leaves a box or Enter is pressed, so offsets and typed song
    // names are taken in then.
    TrackEditBoxFocus(UpdateAudioEditBoxes);
}

// [SECTION] Drum samples

void ReloadSamples(int k)
{
    // Out-of-range keys are ignored, so the mapping below always gets a valid index.
    if (k < 0 || k >= kNumSampleKeys) return;
    // The user's folder is updated before the reload, so it is kept even if no sample is found
    // there.
    user_prefs.samples_folder_names[static_cast<size_t>(k)] = prefs_dialog.samples_folder_edits[k];
    const std::string& folder = user_prefs.samples_folder_names[static_cast<size_t>(k)];
    // Keys come in pairs, sides 0 and 1. For example, key 7 is drum 3 side 1, key 23 is hi-hat 1
    // side 1, and key 26 is drum 10 side 0. Keys 20 to 25 are skipped in the drum numbering.
    if (k < 20)
        sound.ReloadSamples(static_cast<Sound::DrumType>(k / 2), k % 2, folder);
    else if (k < 26)
        sound.ReloadHihatSamples((k - 20) / 2, (k - 20) % 2, folder);
    else
        sound.ReloadSamples(static_cast<Sound::DrumType>((k - 6) / 2), (k - 6) % 2, folder);
}

void TrackSampleFolderFocus(int focus_id)
{
    // Unlike TrackEditBoxFocus, Enter counts only when it was pressed in the focused box itself.
    if (focus_id == prefs_dialog.editbox_id && ui().committed_id != focus_id) return; // Enter commits too
    CommitPendingFolderEdit();
    if (focus_id >= kSampleFolderBoxIds && focus_id < kSampleFolderBoxIds + kNumSampleKeys) {
        // The text at the moment of focus is remembered, so leaving the box can tell whether it
        // was changed.
        std::memcpy(prefs_dialog.last_samples_folder_name,
            prefs_dialog.samples_folder_edits[focus_id - kSampleFolderBoxIds],
            sizeof prefs_dialog.last_samples_folder_name);
        prefs_dialog.have_last_samples_folder_name = true;
    }
    prefs_dialog.editbox_id = focus_id;
}

static void BrowseSampleFolder(int k)
{
    // The box has a pending edit of its own when it holds the focus and its text was remembered.
    const bool own_pending
        = prefs_dialog.have_last_samples_folder_name && prefs_dialog.editbox_id - kSampleFolderBoxIds == k;
    const bool own_changed
        = own_pending && strcasecmp(prefs_dialog.samples_folder_edits[k], prefs_dialog.last_samples_folder_name) != 0;
    // Another box's pending edit is committed now, because the flag is cleared just below and
    // would otherwise be lost.
    if (!own_pending) CommitPendingFolderEdit();
    prefs_dialog.have_last_samples_folder_name = false;
    char remembered[1024];
    std::memcpy(remembered, prefs_dialog.samples_folder_edits[k], sizeof remembered);
    if (BrowseForFolder(prefs_dialog.samples_folder_edits[k], "Please select a directory containing .wav files")) {
        // A folder that was chosen reloads if it differs from the box's text before browsing, or
        // if the box had typed changes not yet loaded.
        if (strcasecmp(prefs_dialog.samples_folder_edits[k], remembered) != 0 || own_changed) ReloadSamples(k);
    } else {
        // A cancelled choice gets the typed text back. Typed changes still reload, since the focus
        // tracking no longer will.
        std::memcpy(prefs_dialog.samples_folder_edits[k], remembered, sizeof remembered);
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
        // The check boxes act as radio buttons. A click sets the category, and clicking the shown
        // one leaves it shown.
        bool shown = prefs_dialog.samples_category == c;
        if (CheckBox(kSampleCategoryIds + c, lx + w + 5, y + 13, shown)) prefs_dialog.samples_category = c;
    }
    // The clamp keeps the category between 0 and 4, so the indexing below stays in range.
    const int c = std::clamp(prefs_dialog.samples_category, 0, 4);
    for (int d = 0; d < 5; d++) {
        // Category c covers track names 5c to 5c+4 and sample keys 10c to 10c+9.
        Heading(x + 10, y - 45 - 90 * d, notation_key_track_names[5 * c + d]); // the rows in groups of five
        // Kicks, cross stick, hi-hat pedal and splash have variants; the others have hands.
        const bool variants = (c == 0 && (d == 0 || d == 1 || d == 4)) || (c == 2 && d >= 3);
        Label(x + 100, y - 70 - 90 * d, variants ? "Variant A:" : "Left hand:");
        Label(x + 100, y - 100 - 90 * d, variants ? "Variant B:" : "Right hand:");
    }
    for (int i = 0; i < 10; i++) {
        const int k = 10 * c + i;
        // Each drum has two rows 30 pixels apart, plus a gap row for its heading. For i = 0 to 3
        // the rows are at y-75, y-105, y-165 and y-195.
        const int r = y - 75 - 30 * (i + i / 2);
        if (ui().DoButton(kSampleFolderBrowseIds + k, x + 448, r + 24, 30, 22, "...")) BrowseSampleFolder(k);
        ui().DoEditBox(kSampleFolderBoxIds + k, x + 105, r + 25, 340, 27, prefs_dialog.samples_folder_edits[k], 1023);
    }
    // This runs every frame, so a folder change is committed as soon as the focus leaves the box.
    TrackSampleFolderFocus(ui().focus_id);
}

// [SECTION] Notation key

static bool RowHasCell(int row, int from, int to)
{
    // The range is inclusive. Columns 0 to 10 are positions and 11 to 21 are heads.
    for (int c = from; c <= to; c++)
        if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) return true;
    return false;
}

bool IsTrackRowValid(int row)
{
    // Rows 11 and 12 take their position from row 10. They are valid only if row 10 is complete
    // and the row itself has a head.
    if (row == 11 || row == 12) return RowHasCell(10, 0, 10) && RowHasCell(10, 11, 21) && RowHasCell(row, 11, 21);
    return RowHasCell(row, 0, 10) && RowHasCell(row, 11, 21);
}

bool NotationKeyCellReacts(int row, int column)
{
    // Row 11 reacts to columns 11 to 19 and 21, and row 12 to columns 11 to 20. The other rows
    // react to columns 0 to 19, so columns 20 and 21 are not clickable there.
    if (row == 11) return (column >= 11 && column <= 19) || column == 21;
    if (row == 12) return column >= 11 && column <= 20;
    return column >= 0 && column <= 19;
}

void ClickNotationKeyCell(int row, int column)
{
    if (!NotationKeyCellReacts(row, column)) return;
    uint8_t& cell = doc_settings.notation_key_grid[row * kNotationKeyColumns + column];
    const uint8_t old = cell;
    // Validity before the click is kept, so a loss of validity caused by this click can be
    // detected below.
    const bool valid = IsTrackRowValid(row);
    // A set cell in rows 11 or 12 cannot be cleared. Those rows only ever change by picking a
    // different cell.
    if (old && (row == 11 || row == 12)) {
        MacMessageBox(msg::kHiHatRowsFollowClosed);
        return;
    }
    {
        ScopedEdit e(EditScope::Settings); // the page records the key's entry when it is left
        if (old) {
            cell = 0;
        } else {
            // Setting a cell clears the rest of its half, so each half of a row holds at most one
            // cell.
            const int from = column <= 10 ? 0 : 11, to = column <= 10 ? 10 : 21;
            for (int c = from; c <= to; c++)
                doc_settings.notation_key_grid[row * kNotationKeyColumns + c] = 0;
            cell = 1;
        }
    }
    // The notes are checked only when this click turned a valid row invalid.
    if (!valid || IsTrackRowValid(row)) return;
    // The row no longer writes its track: its notes would vanish from the page.
    const int track = TrackOfNotationKeyRow(row);
    bool has_notes = false;
    // Bars with a nonzero simile are skipped, so only bars with their own notes are checked.
    for (const Bar& bar : bars)
        if (bar.simile == 0)
            for (const Cells::QuarterNote& q : bar.notes)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    has_notes = has_notes || q.note_volumes[track][p] != 0;
    if (!has_notes) return;
    char question[256];
    std::snprintf(question, sizeof question, msg::kTrackNotEmpty, notation_key_track_names[row]);
    // Any answer but Yes undoes the click as another Settings edit, which leaves the notes
    // untouched.
    if (MacMessageBoxYesNoCancel(question) != kAnswerYes) {
        ScopedEdit e(EditScope::Settings);
        cell = old;
        return;
    }
    // This edit opens after the grid already changed, so it records the cleared notes together
    // with the key.
    ScopedEdit e(EditScope::PageFormatting, "clear notation key row");
    for (Bar& bar : bars)
        if (bar.simile == 0)
            for (Cells::QuarterNote& q : bar.notes) {
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    q.note_flags[track][p] = 0;
                    q.note_volumes[track][p] = 0;
                    // Clearing the hi-hat track also clears its openness at each position.
                    if (track == Cells::Hihat) q.hihat_openness[p] = 0;
                }
            }
    // One step of the history: the key as it now stands and the notes it took with it.
    UpdateTracksFromNotationKey(true);
    // The copy now matches, so leaving the page records no second entry for the key.
    std::memcpy(prefs_dialog.notation_key_grid_copy, doc_settings.notation_key_grid,
        sizeof prefs_dialog.notation_key_grid_copy);
}

static void DoNotationKeyPrefs(int x, int y)
{
    const DialogPainter& p = ui().painter;
    const auto rect = [&](float x0, float y0, float x1, float y1, float r, float g, float b, float a = 1) {
        if (p.rect) p.rect(x0, y0, x1, y1, r, g, b, a);
    };
    for (int r = 0; r < kNumNotationKeyRows; r++)
        Label(x + 105, y - 35 - 17 * r, notation_key_track_names[r]);
    // The grid spans 374 pixels, room for 22 cells of 17 pixels, with row 0 at the top.
    const float gx0 = static_cast<float>(x + 111), gx1 = static_cast<float>(x + 485);
    const float gy1 = static_cast<float>(y - 21), gy0 = static_cast<float>(y - 21 - 17 * kNumNotationKeyRows);
    rect(gx0, gy0, gx1, gy1, 191 / 255.f, 191 / 255.f, 191 / 255.f);
    for (int r = 0; r < kNumNotationKeyRows; r++) {
        const float top = static_cast<float>(y - 21 - 17 * r), bottom = top - 17;
        // Valid rows get a tint over the grey ground.
        if (IsTrackRowValid(r)) rect(gx0, bottom, gx1, top, 200 / 255.f, 191 / 255.f, 191 / 255.f);
        for (int c = 0; c < kNotationKeyColumns; c++) {
            if (!doc_settings.notation_key_grid[r * kNotationKeyColumns + c]) continue;
            const float cx = gx0 + 17 * static_cast<float>(c);
            // Set cells are coloured by half: one colour for columns 0 to 10, the other for 11 to
            // 21.
            if (c <= 10)
                rect(cx, bottom, cx + 17, top, 49 / 255.f, 106 / 255.f, 197 / 255.f);
            else
                rect(cx, bottom, cx + 17, top, 197 / 255.f, 106 / 255.f, 49 / 255.f);
        }
    }
    // Hover: the row to the left of the cell and the column above it.
    const int mx = ui().mouse_x, my = ui().mouse_y;
    // The test uses the grid's integer bounds, so the clamps below only guard the last pixel.
    const bool over = mx >= x + 111 && mx < x + 485 && my >= static_cast<int>(gy0) && my < static_cast<int>(gy1);
    if (over) {
        // Rows count downward from the top. For example, my = gy1 - 20 gives (19)/17 = row 1, and
        // mx = x + 151 gives column 2.
        const int row = std::clamp((static_cast<int>(gy1) - 1 - my) / 17, 0, kNumNotationKeyRows - 1);
        const int column = std::clamp((mx - x - 111) / 17, 0, kNotationKeyColumns - 1);
        if (NotationKeyCellReacts(row, column)) {
            const float top = static_cast<float>(y - 21 - 17 * row), cx = gx0 + 17 * static_cast<float>(column);
            rect(gx0, top - 17, cx, top, 1, 1, 1, 50 / 255.f);
            rect(cx, top, cx + 17, gy1, 1, 1, 1, 50 / 255.f);
            // A cell acts only on a fresh press with no widget active. The latch stops holding the
            // button from toggling the cell on every frame.
            if (ui().mouse_button && ui().active_id == 0 && !notation_click_latched) {
                notation_click_latched = true;
                ClickNotationKeyCell(row, column);
            }
        }
    }
    // The latch is released only when the button is up, even if the mouse is outside the grid.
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
        // The key's picture is drawn over the grid, 32 pixels tall, with its bottom 18 pixels
        // below y.
        DrawIcon(notation_key, gx0, static_cast<float>(y - 18 + 32), gx0 + 512, static_cast<float>(y - 18));
        p.begin(ui().FramebufferWidth(), ui().FramebufferHeight()); // texturing off again after the picture
    }
}

// [SECTION] Page formatting

static void DoPageFormattingPrefs(int x, int y)
{
    Heading(x, y, "Display");
    Heading(x, y - 165, "Page Margins");
    Heading(x, y - 270, "Staff Layout");
    Heading(x, y - 405, "Note Spacing");
    // All rows come from the table. Only the headings are placed here.
    DrawRows(PrefsPage::PageFormatting, x, y);
    // Float rows are parsed and clamped when the focus leaves a box or Enter is pressed.
    TrackEditBoxFocus(UpdatePageFormattingEditBoxes);
}

// [SECTION] Frame

void DrawPreferences(int w, int h)
{
    Imgui& g = ui();
    // The painters need the framebuffer size before anything on the page is drawn.
    g.SetFramebufferSize(w, h);
    const int cx = w / 2, cy = h / 2;
    // The selected tab's backing picture (with the GL painter only: tests drive the pages without one).
    if (g.painter.rect) {
        SetBottomLeftProjection(w, h);
        // The tab picture moves 41 pixels per page, the same step as the tab buttons. For example,
        // page 2 puts it at h/2 + 163.
        const float tx = static_cast<float>(w / 2 - 243), ty = static_cast<float>(h / 2 + 245 - 41 * prefs_dialog.page);
        DrawIcon(prefs_tab, tx - 128, ty + 32, tx + 128, ty - 32);
    }
    g.Begin(false);
    static const char* const kTabs[6]
        = { "General", "Audio", "Drum Samples", "Notation Key", "Page Formatting", "MIDI Input" };
    for (int k = 0; k < 6; k++)
        if (g.DoPrefsTabButton(kPrefsTabIds + k, cx - 360, cy + 259 - 41 * k, 126, 41, kTabs[k], k == prefs_dialog.page)
            && k != prefs_dialog.page) {
            CommitPreferencesPage(prefs_dialog.page);
            prefs_dialog.page = k;
            prefs_dialog.editbox_id = -1;
            prefs_dialog.have_last_samples_folder_name = false;
            prefs_dialog.midi_ports_listed = false;
        }
    // A failed save shows its own message. The dialog stays open either way.
    if (g.DoButton(kPrefsSaveId, cx - 357, cy - 138, 126, 27, "Save")) SavePreferencesNow();
    // Restoring reaches the open document's settings (pages, key, audio): one edit.
    const auto restore = [](bool defaults, const char* label) {
        // Typed values are committed as their own edits before the restore, so the restore's entry
        // holds only its own changes.
        CommitPreferencesPage(prefs_dialog.page);
        ScopedEdit e(EditScope::PageFormatting, label);
        RestorePrefs(defaults, true);
        // The boxes and the key copy are refilled from the restored values, so a later commit does
        // not record them a second time.
        FillPreferenceEditStrings();
        std::memcpy(prefs_dialog.notation_key_grid_copy, doc_settings.notation_key_grid,
            sizeof prefs_dialog.notation_key_grid_copy);
    };
    if (g.DoButton(kPrefsRestoreSavedId, cx - 357, cy - 171, 126, 27, "Restore Saved")) {
        // Restoring saved preferences needs a prefs.ini that can be opened. Otherwise only a
        // message is shown.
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
    // Page 4, and any page number without its own case, draws Page Formatting.
    switch (prefs_dialog.page) {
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
    case 5:
        DoMidiInputPrefs(px, py);
        break;
    default:
        DoPageFormattingPrefs(px, py);
        break;
    }
    // Every page is drawn between Begin and End, so its widgets take part in the same frame's
    // input.
    g.End();
}
