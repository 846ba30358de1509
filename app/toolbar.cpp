// The chrome around the panes: toolbar in the splitter band, side panel, bar buttons and stop button,
// the layout sliders' effect on the pages, the help overlays and the About page. The widgets themselves
// (drawing, hit testing, hints) are ui/widgets.cpp; this file says where each one is, when it is
// disabled and what a click does. Called by the frame loop (app/frame.cpp) once per frame.
#include "app/toolbar.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"
#include "editing/edit.h"

#include "app/annotation_editing.h"
#include "app/bar_range.h"
#include "app/practice_dialog.h"
#include "app/recorder.h"
#include "app/road_map_menu.h"
#include "editing/bar_editing.h"
#include "app/camera.h"
#include "editing/commands.h"
#include "ui/draw.h"
#include "app/editor_interaction.h"
#include "app/layout_file.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "audio/audio_export.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "score/document.h"
#include "score/score.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"
#include "ui/widgets.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

// The toolbar's shared state: the slider being dragged, the slider lock and the stop button's x.
Toolbar toolbar;

// [SECTION] Layout sliders

bool AudioDataLoading()
{
    return sound.AudioDataLoading();
}

static bool FollowingPlayback()
{
    return playing.load() && autoscroll.load();
}

void ApplyLayoutSlider(int id)
{
    // The note spacing changes the cells' widths: every cell is measured again (the page formatting scope).
    const bool staff = id == kStaffWidthSliderId || id == kStaffSpacingSliderId;
    // Held in an optional so that the edit can be committed early (the reset below) before the
    // re-centring reads the new strips.
    std::optional<ScopedEdit> e(std::in_place, staff ? EditScope::StaffLayout : EditScope::PageFormatting);
    const float old_page_width = page_width;
    // Changing the staff width unlocks the layout pane's horizontal pan.
    if (id == kStaffWidthSliderId) camera.lock_lpan_x = false;
    if (id == kStaffWidthSliderId || id == kStaffSpacingSliderId) {
        // Slider values up to 10000 map linearly: 5000 gives a strip width of 5000 * 0.045 + 50 =
        // 275, an ideal spacing of 10, and a blend or duration factor of 0.5.
        doc_settings.strip_width = static_cast<float>(strip_width_slider_val) * 0.045f + 50;
        doc_settings.ideal_staff_spacing = static_cast<float>(ideal_staff_spacing_slider_val) * 0.002f;
    } else {
        doc_settings.blend_factor = static_cast<float>(blend_slider_val) * 0.0001f;
        doc_settings.duration_factor = static_cast<float>(duration_slider_val) * 0.0001f;
    }
    // Margins grow with the strip width (horz_margin per 200 units of strip) and the page keeps a
    // ratio of 1.4142857 to its width: a strip of 200 with horz_margin 20 gives m = 20, a page 240
    // wide and about 339.4 high.
    const float m = doc_settings.horz_margin * doc_settings.strip_width / 200;
    page_width = 2 * m + doc_settings.strip_width;
    page_height = 1.4142857f * page_width;
    staves_height = page_height - 2 * doc_settings.strip_width / 200 * doc_settings.vert_margin;
    // The old_page_width check avoids dividing by a zero width before any page has been laid out.
    if (id == kStaffWidthSliderId && old_page_width > 0) {
        // Page, margins and gaps all scale with the staff width: the view and the text blocks keep their
        // places on the page when every layout coordinate scales by the same ratio.
        const float r = page_width / old_page_width;
        camera.lpan_x *= r, camera.lpan_y *= r, camera.lzoom *= r;
        camera.target_lpan_x *= r, camera.target_lpan_y *= r, camera.target_lzoom *= r;
        for (Annotation& a : annotations) {
            a.x *= r;
            a.y *= r;
            a.height_in_pnts *= r;
        }
    }
    e.reset(); // committed: the strips below are the new ones
    if (FollowingPlayback() && !playback_bar_seq.empty()) {
        // The playback index is clamped into the sequence before it is used as an index, so an
        // out-of-range value still names a real bar.
        const int seq = std::clamp(playback_seq_idx.load(), 0, static_cast<int>(playback_bar_seq.size()) - 1);
        CenterLayoutStripOnBar(playback_bar_seq[static_cast<size_t>(seq)]);
    }
}

void FinishLayoutSliderDrag(int active_id)
{
    // Indexed directly by slider id, with slot 0 unused, so the four slider ids are taken to be 1
    // to 4.
    static const char* const kLabels[5] = { nullptr, "change staff width", "change ideal staff spacing",
        "change blend factor", "change duration factor" };
    // One undo record per drag: the edit is recorded only when the active widget is no longer the
    // slider that was being dragged, however many frames ApplyLayoutSlider ran during the drag.
    if (toolbar.active_slider_id >= kStaffWidthSliderId && toolbar.active_slider_id <= kDurationSliderId
        && active_id != toolbar.active_slider_id) {
        RecordEdit(kLabels[toolbar.active_slider_id]);
        toolbar.active_slider_id = -1;
    }
    // Remembers the slider that became active so that its release is caught on a later frame.
    if (active_id >= kStaffWidthSliderId && active_id <= kDurationSliderId) toolbar.active_slider_id = active_id;
}

// [SECTION] Splitter band

// The narrowest window whose band has room for the practice group between the two others.
constexpr int kPracticeBandMinWidth = 740;

// A negative x counts from the window's right edge and is resolved by BandControlX:
// kEditorPaneBoxId's -20 sits at 980 in a window 1000 px wide.
const BandControl kBandControls[kNumBandControls] = {
    { kFramePagesId, 55, 14, icon_frame_pages, nullptr, false },
    { kMorePagesId, 74, 23, icon_increase_pages, nullptr, false },
    { kFewerPagesId, 102, 23, icon_decrease_pages, nullptr, false },
    { kLayoutDownId, 132, 16, icon_layout_down, nullptr, false },
    { kLayoutUpId, 145, 16, icon_layout_up, nullptr, false },
    { kSliderLockId, 166, 16, icon_lock_open, "lock / unlock the sliders", false },
    { kStaffWidthSliderId, 186, 62 * 3 + 54, icon_lock_open, "sliders: staff width, staff spacing, blend, durations",
        false },
    { kFirstQuantButtonId, -150, 13 * 5 + 8, icon_quant_1, "note grid", true },
    { kEditorLeftId, -65, 16, icon_editor_left, nullptr, false },
    { kEditorRightId, -46, 16, icon_editor_right, nullptr, false },
    { kEditorPaneBoxId, -20, 16, icon_box_open, nullptr, false },
    { kLoopButtonId, 452, 16, icon_loop, nullptr, false },
    { kSlowerButtonId, 472, 16, icon_slower, nullptr, false },
    { kFasterButtonId, 534, 16, icon_faster, nullptr, false },
    { kPracticeButtonId, 556, 16, icon_practice, nullptr, false },
};

int BandControlX(int id, int w)
{
    // An id with no entry gives x 0.
    for (const BandControl& c : kBandControls)
        if (c.id == id) return c.x < 0 ? w + c.x : c.x;
    return 0;
}

static void DrawBand(int w, int h)
{
    // b turns splitter.y into the band's y in the top-left projection used for widgets.
    const int b = h - splitter.y;
    const bool following = FollowingPlayback();
    const bool locked = toolbar.scrollbars_locked != 0;
    int* const values[4]
        = { &strip_width_slider_val, &ideal_staff_spacing_slider_val, &blend_slider_val, &duration_slider_val };
    static const char* const kHints[4]
        = { "Change staff width", "Change ideal staff spacing", "Change blend factor", "Change duration factor" };
    // Four sliders 62 px apart and 54 px wide; each change is applied on the frame it happens.
    for (int i = 0; i < 4; i++)
        if (imgui::DoSlider(kStaffWidthSliderId + i, BandControlX(kStaffWidthSliderId, w) + 62 * i, b - 4, 54, 7,
                *values[i], 10000, kHints[i], locked))
            ApplyLayoutSlider(kStaffWidthSliderId + i);

    const int pane_w = PaneWidth(w);
    // Frame pages is disabled while following playback and re-applies the current pages-per-row
    // count.
    if (imgui::DoButton(kFramePagesId, BandControlX(kFramePagesId, w), b - 8, 14, 15,
            following ? icon_frame_pages_disabled : icon_frame_pages, 2, 1, following))
        SetNumPagesPerRow(num_pages_per_row, pane_w, h);
    const int last_page = strips.empty() ? 0 : strips.back().page;
    // The row can hold one page more than the last page index, up to 8: with the last page at
    // index 2, More is disabled at 3 per row.
    const bool more_disabled = num_pages_per_row >= std::min(last_page, 7) + 1;
    if (imgui::DoButton(kMorePagesId, BandControlX(kMorePagesId, w), b - 8, 23, 15,
            more_disabled ? icon_increase_pages_disabled : icon_increase_pages, 2, 1, more_disabled))
        SetNumPagesPerRow(num_pages_per_row + 1, pane_w, h);
    // A row never drops below one page.
    const bool fewer_disabled = num_pages_per_row < 2;
    if (imgui::DoButton(kFewerPagesId, BandControlX(kFewerPagesId, w), b - 8, 23, 15,
            fewer_disabled ? icon_decrease_pages_disabled : icon_decrease_pages, 2, 1, fewer_disabled))
        SetNumPagesPerRow(num_pages_per_row - 1, pane_w, h);
    if (imgui::DoButton(kSliderLockId, BandControlX(kSliderLockId, w), b - 8, 16, 16,
            locked ? icon_lock_closed : icon_lock_open, 1, 1, false))
        toolbar.scrollbars_locked = !toolbar.scrollbars_locked;
    if (imgui::DoButton(kEditorPaneBoxId, BandControlX(kEditorPaneBoxId, w), b - 8, 16, 16,
            splitter.editor_pane_collapsed ? icon_box_closed : icon_box_open, 3, 1, false))
        ToggleEditorPaneCollapsed();
    static const int kQuants[6] = { 1, 2, 3, 4, 6, 8 };
    for (int i = 0; i < 6; i++) {
        // Six grid buttons 13 px apart, mapped through kQuants: the fifth button selects 6.
        const int x = BandControlX(kFirstQuantButtonId, w) + 13 * i;
        // The grid in use is marked under its button.
        if (editor.quant == kQuants[i])
            FillRect(static_cast<float>(x), static_cast<float>(b + 7), static_cast<float>(x + 8),
                static_cast<float>(b + 8), 49, 106, 197);
        if (imgui::DoButton(
                kFirstQuantButtonId + i, x, b - 7, 8, 13, static_cast<Icon>(icon_quant_1 + i), 3, 2, false)) {
            editor.quant = kQuants[i];
            // A new grid changes the editor's guide lines, so the guides are rebuilt and the
            // editor pane redrawn.
            RefreshGuides();
            RequestRedraw(kEditorPane);
        }
    }
    // These four buttons act exactly like the arrow keys and are disabled while the view follows
    // playback.
    if (imgui::DoButton(kEditorLeftId, BandControlX(kEditorLeftId, w), b - 8, 16, 16,
            following ? icon_editor_left_disabled : icon_editor_left, 2, 1, following))
        HandleArrowKey(GLFW_KEY_LEFT);
    if (imgui::DoButton(kEditorRightId, BandControlX(kEditorRightId, w), b - 8, 16, 16,
            following ? icon_editor_right_disabled : icon_editor_right, 2, 1, following))
        HandleArrowKey(GLFW_KEY_RIGHT);
    if (imgui::DoButton(kLayoutDownId, BandControlX(kLayoutDownId, w), b - 8, 16, 16,
            following ? icon_layout_down_disabled : icon_layout_down, 0, 1, following))
        HandleArrowKey(GLFW_KEY_DOWN);
    if (imgui::DoButton(kLayoutUpId, BandControlX(kLayoutUpId, w), b - 8, 16, 16,
            following ? icon_layout_up_disabled : icon_layout_up, 0, 1, following))
        HandleArrowKey(GLFW_KEY_UP);

    // Practice: loop, slower, the speed heard, faster, the dialog (where the window is wide enough).
    if (w >= kPracticeBandMinWidth) {
        if (imgui::DoButton(kLoopButtonId, BandControlX(kLoopButtonId, w), b - 8, 16, 16,
                practice.loop ? icon_loop_on : icon_loop, 2, 1, false))
            ToggleLoop(ComputeMouseBarIndex());
        if (imgui::DoButton(kSlowerButtonId, BandControlX(kSlowerButtonId, w), b - 8, 16, 16, icon_slower, 2, 1, false))
            StepSpeed(-5);
        if (font) {
            // During playback the speed actually heard is shown; otherwise the speed that is set.
            const int percent = playing.load() ? practice.heard_speed_percent.load() : practice.speed_percent.load();
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", percent);
            glColor4ub(88, 88, 81, 255);
            SetBottomLeftProjection(w, h); // the font draws y up
            font->Print(static_cast<float>(BandControlX(kSlowerButtonId, w) + 40), static_cast<float>(h - b - 5),
                Font::Centered, text);
            // Restores the top-left projection that the following widgets and decorations expect.
            SetTopLeftProjection(w, h);
        }
        if (imgui::DoButton(kFasterButtonId, BandControlX(kFasterButtonId, w), b - 8, 16, 16, icon_faster, 2, 1, false))
            StepSpeed(5);
        if (imgui::DoButton(
                kPracticeButtonId, BandControlX(kPracticeButtonId, w), b - 8, 16, 16, icon_practice, 2, 1, false))
            OpenPracticeDialog();
    }

    // Decorations: the arrows that say which pane each group acts on, and the separators.
    const float fb = static_cast<float>(b), fw = static_cast<float>(w);
    DrawIcon(icon_arrow_to_layout, 435, fb - 8, 446, fb + 3);
    DrawIcon(icon_arrow_to_editor, fw - 168, fb - 3, fw - 157, fb + 8);
    FillRect(kSidePanelWidth, fb - 6, kSidePanelWidth + 1, fb + 4, 184, 185, 191);
    // Separators at fixed positions on the left and at offsets from the right edge.
    for (const float x : { 131.0f, 163.0f, 433.0f, fw - 25, fw - 69, fw - 154 })
        FillRect(x, fb - 9, x + 1, fb + 7, 184, 185, 191);
    const int mx = imgui::mouse_x, my = imgui::mouse_y;
    // Over the band's left groups or its right group, the band's hint is kept and later writers
    // such as the panes cannot replace it.
    if (my >= b - 11 && my <= b + 10 && ((mx >= kSidePanelWidth && mx <= 414) || (mx >= w - 154 && mx <= w)))
        status_line.preserve = true;
}

// [SECTION] Side panel

static void ResetHotCellAfterNewScore()
{
    // The hot cell is reset to its defaults and then set to the first bar, quarter and track.
    editor.hot_cell = HotCell();
    editor.hot_cell.bar = editor.hot_cell.subdivision = editor.hot_cell.quarter = editor.hot_cell.sub
        = editor.hot_cell.track = 0;
}

namespace {

bool HasChangesToSave()
{
    // Save needs a file name as well as unsaved changes; an unnamed score goes through Save As.
    return drx_file_name[0] && made_unsaved_changes;
}

bool CanUndo()
{
    // Undo is also possible with no history when an annotation being edited has changes.
    return undo_head > 0 || (text_edit.focus_anno_idx != -1 && text_edit.annotation_edited);
}

} // namespace

// Each slot gives its icon, its disabled icon, a disabled test (null: always enabled), the press
// action and, for recording, a function that picks the shown icon.
const SidePanelButton kSidePanelButtons[imgui::kSidePanelSlots] = {
    { icon_new_file, icon_new_file, nullptr,
        [] {
            // A new file resets the hot cell only when DoNewFile reports success; Open and Import
            // reset it after every call.
            if (DoNewFile()) ResetHotCellAfterNewScore();
        } },
    { icon_open_file, icon_open_file, nullptr,
        [] {
            DoOpenFile();
            ResetHotCellAfterNewScore();
        } },
    { icon_save_file, icon_save_file_disabled, [] { return !HasChangesToSave(); }, [] { SaveDrxFile(drx_file_name); } },
    { icon_save_as_file, icon_save_as_file, nullptr, [] { DoSaveAsFile(); } },
    { icon_import_tab, icon_import_tab, nullptr,
        [] {
            DoImportTab();
            ResetHotCellAfterNewScore();
        } },
    { icon_export_pdf, icon_export_pdf, nullptr, DoExportPdfCommand },
    { icon_export_wav, icon_export_wav_disabled, AudioDataLoading, DoExportAudioCommand },
    { icon_export_score, icon_export_score, nullptr, DoExportScoreCommand },
    { icon_record, icon_record, nullptr, [] { ToggleRecording(-1); },
        [] { return recorder.recording ? icon_recording : icon_record; } },
    { icon_undo, icon_undo_disabled, [] { return !CanUndo(); }, DoUndo },
    { icon_redo, icon_redo_disabled, [] { return undo_head >= undo_tip; }, DoRedo },
    { icon_save_layout, icon_save_layout, nullptr, DoSaveLayout },
    { icon_restore_layout, icon_restore_layout_disabled, [] { return !layout_ini_exists; }, DoRestoreLayout },
    { icon_preferences, icon_preferences, nullptr, DoPreferences },
    { icon_help, icon_help, nullptr, DoHelp },
    { icon_about, icon_about, nullptr, [] { ActivateDialog(about_2); } },
    { icon_exit, icon_exit, nullptr, DoExit },
};

static void DrawSidePanel()
{
    for (int i = 0; i < imgui::kSidePanelSlots; i++) {
        const SidePanelButton& b = kSidePanelButtons[i];
        // A slot without a test is never disabled.
        const bool disabled = b.disabled && b.disabled();
        const Icon icon = b.shown ? b.shown() : b.icon;
        // When disabled, the disabled icon is drawn even for a slot whose shown() would pick
        // another.
        if (imgui::DoSidePanelButton(kFirstSidePanelId + i, i, disabled ? b.disabled_icon : icon, disabled)) b.press();
    }
    // The whole panel column, down to the last slot's bottom, keeps its hint on the status line.
    if (imgui::mouse_x <= kSidePanelWidth
        && imgui::mouse_y <= imgui::SidePanelSlot(imgui::kSidePanelSlots - 1, shell.window_height).bottom)
        status_line.preserve = true;
}

// [SECTION] Bar buttons

float EditorPixelX(float wx, int w, int h)
{
    // left is the visible left edge in world units and ezoom * a the visible width: with epan_x 0,
    // ezoom 2 and a 1, world x 0 maps to the middle of the pane, right of the side panel.
    const float a = PaneAspect(w, h);
    const float left = (camera.epan_x - camera.ezoom / 2) * a;
    return static_cast<float>(kSidePanelWidth) + static_cast<float>(PaneWidth(w)) * (wx - left) / (camera.ezoom * a);
}

float EditorPixelY(float wy, int h)
{
    // Flips the y axis: world y grows upward, pixel y downward from the top edge epan_y + ezoom /
    // 2.
    return (camera.epan_y + camera.ezoom / 2 - wy) / camera.ezoom * static_cast<float>(h);
}

// The left end of the editor's music (the drum names lie left of it): no bar button is drawn further left.
static int MusicLeft()
{
    return kSidePanelWidth + 1 + DrumNameStripWidth();
}

int FirstBarButtonsX(int w, int h)
{
    float bar_left = 0;
    // Bar lefts are accumulated from full bar widths; the first bar whose left edge lies at or
    // right of the music's left is the one returned.
    for (int i = 0; i < static_cast<int>(bars.size()); bar_left += ComputeFullBarWidth(i), i++) {
        const int x0 = static_cast<int>(EditorPixelX(bar_left, w, h));
        if (x0 < MusicLeft()) continue;
        // -1 when that bar starts beyond the window or when no bar qualifies.
        return x0 > w ? -1 : x0;
    }
    return -1;
}

namespace {

int bar_to_remove = -1; // pressed this frame: removed when the row is drawn

// Inserting or repeating shows the new bar.
void InsertAndShow(int i, bool duplicate)
{
    InsertBar(i, duplicate);
    // The new bar lies at i + 1.
    ShowEditorBar(i + 1);
}

void PlayFrom(int i, int x, bool follow)
{
    StartPlaying(i, 0, 0, editor.quant, follow, true);
    toolbar.stop_button_x = x; // the stop button takes the play button's place
}

} // namespace

// Offsets are from the bar's left edge; each disabled test receives the bar index and whether
// audio data is still loading.
const BarButton kBarButtons[kNumBarButtons] = {
    { 0, icon_insert_bar, icon_insert_bar, 3, nullptr, [](int i, int) { InsertAndShow(i, false); } },
    { 23, icon_duplicate_bar, icon_duplicate_bar_disabled, 3, [](int i, bool) { return !CanDuplicateBar(i); },
        [](int i, int) { InsertAndShow(i, true); } },
    { 46, icon_remove_bar, icon_remove_bar_disabled, 3, [](int i, bool) { return !CanRemoveBar(i); },
        [](int i, int) { bar_to_remove = i; } },
    { 69, icon_increase_notes, icon_increase_notes_disabled, 3,
        [](int i, bool) {
            // Simile bars cannot change their note count, and a bar is limited to 99 quarters.
            return bars[static_cast<size_t>(i)].simile != 0 || QuarterCount(bars[static_cast<size_t>(i)]) >= 99;
        },
        [](int i, int) { IncreaseNotesInBar(i); } },
    { 89, icon_decrease_notes, icon_decrease_notes_disabled, 3,
        [](int i, bool) {
            return bars[static_cast<size_t>(i)].simile != 0 || QuarterCount(bars[static_cast<size_t>(i)]) <= 1;
        },
        [](int i, int) { DecreaseNotesInBar(i); } },
    { 108, icon_repeat_bar, icon_repeat_bar_disabled, 2,
        [](int i, bool) { return bars[static_cast<size_t>(i)].simile == 2; },
        [](int i, int) {
            RepeatBar(i);
            ShowEditorBar(i + 1);
        } },
    { 125, icon_repeat_two_bars, icon_repeat_two_bars_disabled, 2, [](int i, bool) { return !CanRepeatTwoBars(i); },
        [](int i, int) {
            // Acts on the pair that starts at the previous bar.
            RepeatTwoBars(i - 1);
            ShowEditorBar(i + 1);
        } },
    { 147, icon_begin_repeat, icon_begin_repeat, 0, nullptr, [](int i, int) { ToggleBeginRepeat(i); } },
    { 161, icon_end_repeat, icon_end_repeat, 0, nullptr, [](int i, int) { ToggleEndRepeat(i); } },
    { 180, icon_play, icon_play_disabled, 3, [](int, bool loading) { return loading; },
        [](int i, int x) { PlayFrom(i, x, false); } },
    { 200, icon_play_autoscroll, icon_play_autoscroll_disabled, 3, [](int, bool loading) { return loading; },
        [](int i, int x) { PlayFrom(i, x, true); } },
    { 223, icon_eye, icon_eye, 3, nullptr, [](int i, int) { CenterLayoutOnBar(i); } },
    { 243, icon_road_map, icon_road_map, 3, nullptr,
        [](int i, int) {
            // The bar range when the bar is in it, else the bar alone.
            if (HasBarRange() && i >= bar_range.first && i <= bar_range.last)
                OpenRoadMapMenu(bar_range.first, bar_range.last);
            else
                OpenRoadMapMenu(i, i);
        } },
};

static void DrawBarButtons(int w, int h)
{
    if (splitter.editor_pane_collapsed) return;
    // The row lies at world y -12 under the music, converted to pixels.
    const int row = static_cast<int>(EditorPixelY(-12, h));
    if (playing.load()) {
        // Without a remembered play button x, the stop button goes 42 px right of the pane's
        // middle.
        const int x = toolbar.stop_button_x >= 0 ? toolbar.stop_button_x : PaneWidth(w) / 2 + 42;
        if (imgui::DoButton(kStopButtonId, x, row, 16, 16, icon_stop, 3, 3, false)) StopPlaying();
        return;
    }
    const bool loading = AudioDataLoading();
    const int top_of_edge = static_cast<int>(EditorPixelY(-4, h)) + 8;
    const int music_left = MusicLeft();
    float bar_left = 0;
    // Ids run on from the first bar drawn, so a bar's button ids depend on which bars are visible.
    // The first one equals kStopButtonId, whose own button is drawn only in frames that return
    // above.
    int id = kStopButtonId;
    for (int i = 0; i < static_cast<int>(bars.size()); bar_left += ComputeFullBarWidth(i), i++) {
        const int x0 = static_cast<int>(EditorPixelX(bar_left, w, h));
        // Bars whose button row ends left of the music are skipped, and the loop ends at the first
        // bar starting beyond the window.
        if (x0 + kBarButtonsWidth <= music_left) continue;
        if (x0 > w) break;
        const float fx0 = static_cast<float>(x0), frow = static_cast<float>(row);
        // The row's light background and the bar's edge, only right of the drum names and the side panel.
        FillRect(
            std::max(fx0, static_cast<float>(music_left)), frow - 4, fx0 + kBarButtonsWidth, frow + 20, 246, 246, 238);
        glDisable(GL_TEXTURE_2D);
        // The dashed edge is drawn only when the bar's left edge itself is visible.
        if (x0 >= music_left) {
            glEnable(GL_LINE_STIPPLE);
            // The 0xF0F0 stipple alternates four drawn and four skipped pixels.
            glLineStipple(1, 0xF0F0);
            glColor3f(0.7f, 0.7f, 0.7f);
            glBegin(GL_LINES);
            glVertex2f(fx0 + 0.5f, frow - 2);
            glVertex2f(fx0 + 0.5f, static_cast<float>(top_of_edge));
            glEnd();
            glDisable(GL_LINE_STIPPLE);
        }

        for (const BarButton& b : kBarButtons) {
            const int this_id = id++;
            const int x = x0 + b.offset;
            // Buttons left of the music are hidden one by one, so a partly scrolled bar shows only
            // its right-hand buttons.
            if (x < music_left) continue;
            const bool disabled = b.disabled && b.disabled(i, loading);
            if (imgui::DoButton(this_id, x, row, 16, 16, disabled ? b.disabled_icon : b.icon, b.pad_x, 3, disabled))
                b.press(i, x);
        }
        if (imgui::mouse_x >= std::max(x0, kSidePanelWidth) && imgui::mouse_x <= x0 + kBarButtonsWidth
            && imgui::mouse_y >= row - 4 && imgui::mouse_y <= row + 20)
            status_line.preserve = true;
        // The last bar ends the loop here, before its width would be added.
        if (i + 1 >= static_cast<int>(bars.size())) break;
    }
    if (bar_to_remove >= 0) RemoveBar(bar_to_remove); // after the row: the bars stay as they were drawn
    bar_to_remove = -1;
}

void DrawToolbarAndPanels(int w, int h)
{
    SetTopLeftProjection(w, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Under a dialog the widgets are drawn but the mouse does not reach them.
    const int saved_x = imgui::mouse_x, saved_y = imgui::mouse_y;
    if (shell.show_preferences) imgui::mouse_x = imgui::mouse_y = -100000;
    imgui::Begin(w, h);
    DrawBand(w, h);
    DrawSidePanel();
    if (!playing.load()) toolbar.stop_button_x = -1; // a bar button that starts playback sets it again
    DrawBarButtons(w, h);
    imgui::End();
    imgui::mouse_x = saved_x, imgui::mouse_y = saved_y;
    // Runs after imgui::End so that active_id reflects this frame's release.
    FinishLayoutSliderDrag(imgui::active_id);
    glDisable(GL_TEXTURE_2D);
}

// [SECTION] Help overlays and dialogs

void ActivateDialog(int icon)
{
    // Opening any dialog stops playback.
    if (playing.load()) StopPlaying();
    shell.show_preferences = true;
    shell.dialog_icon = icon;
    prefs_dialog.closing = false;
    ResetDialogInput();
    // popup_time starts the 0.2 s grow animation in DrawDialog.
    prefs_dialog.popup_time = Now();
}

void ResetDialogInput()
{
    prefs_imgui.SetFramebufferSize(shell.window_width, shell.window_height);
    prefs_imgui.ResetInput();
}

void CloseDialog()
{
    // Ignored with no dialog open or while one is already closing; the preferences page may refuse
    // the close.
    if (!shell.show_preferences || prefs_dialog.closing) return;
    if (shell.dialog_icon == prefs && !ConfirmPreferencesClose()) return;
    prefs_dialog.closing = true;
    // The timer restarts so that DrawDialog plays the shrink.
    prefs_dialog.popup_time = Now();
}

void DoHelp()
{
    const std::string folder = FindResourceFolder();
    // Without a resource folder the relative path is tried; when it cannot be opened, the callback
    // shows a message naming the path.
    MacOpenWithDefaultApp((folder.empty() ? std::string("manual/manual.html") : folder + "/manual/manual.html").c_str(),
        [](const std::string& path, bool opened) {
            if (opened) return;
            char text[1200];
            std::snprintf(text, sizeof text, msg::kCouldNotOpenManual, path.c_str());
            MacMessageBox(text);
        });
}

// The About page's box and links around the picture's centre (window pixels, y down).
static void AboutCentre(int w, int h, double* cx, double* cy)
{
    *cx = std::floor(w * 0.5 - 27 + 0.5);
    *cy = h - std::floor(h * 0.5 - 7 + 0.5);
}

bool AboutPageLinkAt(int w, int h, double x, double y)
{
    double cx, cy;
    AboutCentre(w, h, &cx, &cy);
    // Two rectangles relative to the picture's centre, in window pixels with y down.
    return (x >= cx - 335 && x <= cx - 220 && y >= cy + 56 && y <= cy + 76)
        || (x >= cx - 200 && x <= cx + 235 && y >= cy - 266 && y <= cy - 96);
}

bool AboutPageMouseButton(int w, int h, double x, double y)
{
    double cx, cy;
    AboutCentre(w, h, &cx, &cy);
    // A click outside the box (cx - 371 to cx + 370, cy - 277 to cy + 277) closes the page.
    if (x < cx - 371 || x > cx + 370 || y < cy - 277 || y > cy + 277) {
        CloseDialog();
        return true;
    }
    if (AboutPageLinkAt(w, h, x, y)) {
        DoHelp();
        return true;
    }
    return false; // the OK button's (dialog widgets)
}

void DialogEscape()
{
    // Esc during the closing animation exits the program when allow_esc_to_exit is set; otherwise
    // it starts the close.
    if (prefs_dialog.closing && shell.allow_esc_to_exit)
        DoExit();
    else
        CloseDialog();
}

DialogView DialogViewOf(int window_w, int window_h)
{
    // The dialog is drawn for a virtual window at least 820 by 600 and then scaled by k: a 410 by
    // 600 window gives k = 0.5 and a virtual window of 820 by 1200.
    const float k = std::min({ 1.0f, static_cast<float>(window_w) / 820, static_cast<float>(window_h) / 600 });
    // A zero-sized window (k of 0) falls back to the real size without scaling.
    if (k >= 1 || k <= 0) return { 1, window_w, window_h };
    return { k, static_cast<int>(std::lround(static_cast<float>(window_w) / k)),
        static_cast<int>(std::lround(static_cast<float>(window_h) / k)) };
}

void SetDialogMouse(double x, double y)
{
    const DialogView v = DialogViewOf(shell.window_width, shell.window_height);
    prefs_imgui.mouse_x = static_cast<int>(x / static_cast<double>(v.k));
    // Window pixels (y down) become virtual-window pixels (y up) by dividing by k and flipping.
    prefs_imgui.mouse_y = v.h - 1 - static_cast<int>(y / static_cast<double>(v.k));
}

void DrawDialog(int window_w, int window_h, uint64_t now)
{
    if (!shell.show_preferences) return;
    const DialogView view = DialogViewOf(window_w, window_h); // drawn for the virtual window, scaled to fit
    const int w = view.w, h = view.h;
    // Seconds since the dialog opened or started closing.
    const float t
        = static_cast<float>(static_cast<double>(now - prefs_dialog.popup_time) / static_cast<double>(kTicksPerSecond));
    float s = 1;
    // During the first 0.2 s the scale grows from 0 to 1, or shrinks from 1 when closing: 0.05 s
    // into opening gives s = 0.25.
    if (t < 0.2f) {
        s = prefs_dialog.closing ? 1 - t / 0.2f : t / 0.2f;
    } else if (prefs_dialog.closing) {
        // Once the shrink ends, the dialog is hidden, a preferences page is committed and the
        // cursor reset, all on this one frame.
        shell.show_preferences = false;
        prefs_dialog.closing = false;
        if (shell.dialog_icon == prefs) CommitPreferencesPage(prefs_dialog.page);
        if (shell.window && shell.active_cursor != GLFW_ARROW_CURSOR) {
            glfwSetCursor(shell.window, nullptr);
            shell.active_cursor = GLFW_ARROW_CURSOR;
        }
        return;
    }
    SetBottomLeftProjection(w, h);
    glEnable(GL_BLEND);
    // The dimming fades in and out with the scale.
    FillRect(0, 0, static_cast<float>(w), static_cast<float>(h), 110, 110, 102, static_cast<int>(100 * s));
    const float y_anchor = static_cast<float>(shell.dialog_icon == about_2 ? h - 612 : h - 528);
    // The picture moves toward its centre as it grows: with w 820 it sits at x 383 at s = 1 and at
    // 204 at s = 0.5, converging to 24 and y_anchor at s = 0.
    const float cx = std::floor((static_cast<float>(w) * 0.5f - 27 - 24) * s + 24 + 0.5f);
    const float cy = std::floor((static_cast<float>(h) * 0.5f - 7 - y_anchor) * s + y_anchor + 0.5f);
    // These two dialogs draw a plain panel that grows from its own middle; their contents appear
    // only at full size.
    if (shell.dialog_icon == kRoadMapDialog || shell.dialog_icon == kPracticeDialog) { // a plain panel, growing
        int left, bottom, right, top;
        const bool road_map = shell.dialog_icon == kRoadMapDialog;
        (road_map ? RoadMapMenuPanel : PracticeDialogPanel)(w, h, left, bottom, right, top);
        const float mx = static_cast<float>(left + right) / 2, my = static_cast<float>(bottom + top) / 2;
        const float hw = static_cast<float>(right - left) / 2 * s, hh = static_cast<float>(top - bottom) / 2 * s;
        FillRect(mx - hw - 1, my - hh - 1, mx + hw + 1, my + hh + 1, 150, 150, 140, 255);
        FillRect(mx - hw, my - hh, mx + hw, my + hh, 246, 246, 238, 255);
        if (s == 1) (road_map ? DrawRoadMapMenu : DrawPracticeDialog)(w, h);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // The dialog picture is drawn 1024 px square at full scale.
    const float half = 512 * s;
    DrawIcon(static_cast<Icon>(shell.dialog_icon), cx - half, cy + half, cx + half, cy - half, s);
    glDisable(GL_TEXTURE_2D);
    if (s < 1) return;
    if (shell.dialog_icon == prefs) {
        DrawPreferences(w, h);
        return;
    }
    if (shell.dialog_icon != about_2 || !font) return;
    glColor4ub(88, 88, 81, 255);
    font->Print(std::floor(static_cast<float>(w) * 0.5f - 27), std::floor(static_cast<float>(h) * 0.5f - 7 - 16),
        Font::Centered, "Version " LUDRA_VERSION);
    // The OK button of the About page, a dialog widget (its y is its top edge, counted from the bottom).
    prefs_imgui.SetFramebufferSize(w, h);
    prefs_imgui.Begin(false);
    // The OK button sits at fixed offsets from the virtual window's middle and closes the page
    // like a click outside.
    if (prefs_imgui.DoButton(kAboutOkId, w / 2 - 180, h / 2 - 198, 66, 27, "OK")) CloseDialog();
    prefs_imgui.End();
    glDisable(GL_TEXTURE_2D);
}
