// The chrome around the panes: toolbar in the splitter band, side panel, bar buttons and stop button,
// the layout sliders' effect on the pages, the help overlays and the About page. The widgets themselves
// (drawing, hit testing, hints) are ui/widgets.cpp; this file says where each one is, when it is
// disabled and what a click does. Called by the frame loop (app/frame.cpp) once per frame.
#include "app/toolbar.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"
#include "app/edit.h"

#include "app/annotation_editing.h"
#include "app/bar_editing.h"
#include "app/camera.h"
#include "app/commands.h"
#include "ui/draw.h"
#include "app/editor_interaction.h"
#include "app/layout_file.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "audio/playback.h"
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
#include "app/settings.h"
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

int scrollbars_locked = 1;
int active_slider_id = -1;
int stop_button_x = -1;
bool draw_help_overlays;
uint64_t prefs_popup_time;
bool prefs_closing;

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
    std::optional<ScopedEdit> e(std::in_place, staff ? EditScope::StaffLayout : EditScope::PageFormatting);
    const float old_page_width = page_width;
    if (id == kStaffWidthSliderId) camera.lock_lpan_x = false;
    if (id == kStaffWidthSliderId || id == kStaffSpacingSliderId) {
        doc_settings.strip_width = static_cast<float>(strip_width_slider_val) * 0.045f + 50;
        doc_settings.ideal_staff_spacing = static_cast<float>(ideal_staff_spacing_slider_val) * 0.002f;
    } else {
        doc_settings.blend_factor = static_cast<float>(blend_slider_val) * 0.0001f;
        doc_settings.duration_factor = static_cast<float>(duration_slider_val) * 0.0001f;
    }
    const float m = doc_settings.horz_margin * doc_settings.strip_width / 200;
    page_width = 2 * m + doc_settings.strip_width;
    page_height = 1.4142857f * page_width;
    staves_height = page_height - 2 * doc_settings.strip_width / 200 * doc_settings.vert_margin;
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
        const int seq = std::clamp(playback_seq_idx.load(), 0, static_cast<int>(playback_bar_seq.size()) - 1);
        CenterLayoutStripOnBar(playback_bar_seq[static_cast<size_t>(seq)]);
    }
}

void FinishLayoutSliderDrag(int active_id)
{
    static const char* const kLabels[5] = { nullptr, "change staff width", "change ideal staff spacing",
        "change blend factor", "change duration factor" };
    if (active_slider_id >= kStaffWidthSliderId && active_slider_id <= kDurationSliderId
        && active_id != active_slider_id) {
        RecordEdit(kLabels[active_slider_id]);
        active_slider_id = -1;
    }
    if (active_id >= kStaffWidthSliderId && active_id <= kDurationSliderId) active_slider_id = active_id;
}

// [SECTION] Splitter band

static void DrawBand(int w, int h)
{
    const int b = h - splitter_y;
    const bool following = FollowingPlayback();
    const bool locked = scrollbars_locked != 0;
    int* const values[4]
        = { &strip_width_slider_val, &ideal_staff_spacing_slider_val, &blend_slider_val, &duration_slider_val };
    static const char* const kHints[4]
        = { "Change staff width", "Change ideal staff spacing", "Change blend factor", "Change duration factor" };
    for (int i = 0; i < 4; i++)
        if (imgui::DoSlider(kStaffWidthSliderId + i, 186 + 62 * i, b - 4, 54, 7, *values[i], 10000, kHints[i], locked))
            ApplyLayoutSlider(kStaffWidthSliderId + i);

    const int pane_w = PaneWidth(w);
    if (imgui::DoButton(kFramePagesId, 55, b - 8, 14, 15, following ? icon_frame_pages_disabled : icon_frame_pages, 2,
            1, following))
        SetNumPagesPerRow(num_pages_per_row, pane_w, h);
    const int last_page = strips.empty() ? 0 : strips.back().page;
    const bool more_disabled = num_pages_per_row >= std::min(last_page, 7) + 1;
    if (imgui::DoButton(kMorePagesId, 74, b - 8, 23, 15,
            more_disabled ? icon_increase_pages_disabled : icon_increase_pages, 2, 1, more_disabled))
        SetNumPagesPerRow(num_pages_per_row + 1, pane_w, h);
    const bool fewer_disabled = num_pages_per_row < 2;
    if (imgui::DoButton(kFewerPagesId, 102, b - 8, 23, 15,
            fewer_disabled ? icon_decrease_pages_disabled : icon_decrease_pages, 2, 1, fewer_disabled))
        SetNumPagesPerRow(num_pages_per_row - 1, pane_w, h);
    if (imgui::DoButton(kSliderLockId, 166, b - 8, 16, 16, locked ? icon_lock_closed : icon_lock_open, 1, 1, false))
        scrollbars_locked = !scrollbars_locked;
    if (imgui::DoButton(kEditorPaneBoxId, w - 20, b - 8, 16, 16,
            editor_pane_collapsed ? icon_box_closed : icon_box_open, 3, 1, false))
        ToggleEditorPaneCollapsed();
    static const int kQuants[6] = { 1, 2, 3, 4, 6, 8 };
    for (int i = 0; i < 6; i++) {
        const int x = w - 150 + 13 * i;
        // The grid in use is marked under its button.
        if (editor.quant == kQuants[i])
            FillRect(static_cast<float>(x), static_cast<float>(b + 7), static_cast<float>(x + 8),
                static_cast<float>(b + 8), 49, 106, 197);
        if (imgui::DoButton(
                kFirstQuantButtonId + i, x, b - 7, 8, 13, static_cast<Icon>(icon_quant_1 + i), 3, 2, false)) {
            editor.quant = kQuants[i];
            RefreshGuides();
            RequestRedraw(kEditorPane);
        }
    }
    if (imgui::DoButton(kEditorLeftId, w - 65, b - 8, 16, 16, following ? icon_editor_left_disabled : icon_editor_left,
            2, 1, following))
        HandleArrowKey(GLFW_KEY_LEFT);
    if (imgui::DoButton(kEditorRightId, w - 46, b - 8, 16, 16,
            following ? icon_editor_right_disabled : icon_editor_right, 2, 1, following))
        HandleArrowKey(GLFW_KEY_RIGHT);
    if (imgui::DoButton(kLayoutDownId, 132, b - 8, 16, 16, following ? icon_layout_down_disabled : icon_layout_down, 0,
            1, following))
        HandleArrowKey(GLFW_KEY_DOWN);
    if (imgui::DoButton(
            kLayoutUpId, 145, b - 8, 16, 16, following ? icon_layout_up_disabled : icon_layout_up, 0, 1, following))
        HandleArrowKey(GLFW_KEY_UP);

    // Decorations: the arrows that say which pane each group acts on, and the separators.
    const float fb = static_cast<float>(b), fw = static_cast<float>(w);
    DrawIcon(icon_arrow_to_layout, 435, fb - 8, 446, fb + 3);
    DrawIcon(icon_arrow_to_editor, fw - 168, fb - 3, fw - 157, fb + 8);
    FillRect(kSidePanelWidth, fb - 6, kSidePanelWidth + 1, fb + 4, 184, 185, 191);
    for (const float x : { 131.0f, 163.0f, 433.0f, fw - 25, fw - 69, fw - 154 })
        FillRect(x, fb - 9, x + 1, fb + 7, 184, 185, 191);
    const int mx = imgui::mouse_x, my = imgui::mouse_y;
    if (my >= b - 11 && my <= b + 10 && ((mx >= kSidePanelWidth && mx <= 414) || (mx >= w - 154 && mx <= w)))
        preserve_status_text = true;
}

// [SECTION] Side panel

static void ResetHotCellAfterNewScore()
{
    editor.hot_cell = HotCell();
    editor.hot_cell.bar = editor.hot_cell.subdivision = editor.hot_cell.quarter = editor.hot_cell.sub
        = editor.hot_cell.track = 0;
}

static void DrawSidePanel()
{
    const bool has_changes_to_save = drx_file_name[0] && made_unsaved_changes;
    const bool loading = AudioDataLoading();
    const bool can_undo = undo_head > 0 || (focus_anno_idx != -1 && annotation_edited);
    const bool can_redo = undo_head < undo_tip;
    const auto slot = [](int index, Icon icon, bool disabled) {
        return imgui::DoSidePanelButton(kFirstSidePanelId + index, index, icon, disabled);
    };
    if (slot(0, icon_new_file, false) && DoNewFile()) ResetHotCellAfterNewScore();
    if (slot(1, icon_open_file, false)) {
        DoOpenFile();
        ResetHotCellAfterNewScore();
    }
    if (slot(2, has_changes_to_save ? icon_save_file : icon_save_file_disabled, !has_changes_to_save))
        SaveDrxFile(drx_file_name);
    if (slot(3, icon_save_as_file, false)) DoSaveAsFile();
    if (slot(4, icon_import_tab, false)) {
        DoImportTab();
        ResetHotCellAfterNewScore();
    }
    if (slot(5, icon_export_pdf, false)) DoExportPdfCommand();
    if (slot(6, loading ? icon_export_wav_disabled : icon_export_wav, loading)) DoExportAudioCommand();
    if (slot(7, icon_export_score, false)) DoExportScoreCommand();
    if (slot(8, can_undo ? icon_undo : icon_undo_disabled, !can_undo)) DoUndo();
    if (slot(9, can_redo ? icon_redo : icon_redo_disabled, !can_redo)) DoRedo();
    if (slot(10, icon_save_layout, false)) DoSaveLayout();
    if (slot(11, layout_ini_exists ? icon_restore_layout : icon_restore_layout_disabled, !layout_ini_exists))
        DoRestoreLayout();
    if (slot(12, icon_preferences, false)) DoPreferences();
    if (slot(13, icon_help, false)) DoHelp();
    if (slot(14, icon_about, false)) ActivateDialog(about_2);
    if (slot(15, icon_exit, false)) DoExit();
    if (imgui::mouse_x <= kSidePanelWidth
        && imgui::mouse_y <= imgui::SidePanelSlot(imgui::kSidePanelSlots - 1, window_height).bottom)
        preserve_status_text = true;
}

// [SECTION] Bar buttons

float EditorPixelX(float wx, int w, int h)
{
    const float a = PaneAspect(w, h);
    const float left = (camera.epan_x - camera.ezoom / 2) * a;
    return static_cast<float>(kSidePanelWidth) + static_cast<float>(PaneWidth(w)) * (wx - left) / (camera.ezoom * a);
}

float EditorPixelY(float wy, int h)
{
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
    for (int i = 0; i < static_cast<int>(bars.size()); bar_left += ComputeFullBarWidth(i), i++) {
        const int x0 = static_cast<int>(EditorPixelX(bar_left, w, h));
        if (x0 < MusicLeft()) continue;
        return x0 > w ? -1 : x0;
    }
    return -1;
}

static void DrawBarButtons(int w, int h)
{
    if (editor_pane_collapsed) return;
    const int row = static_cast<int>(EditorPixelY(-12, h));
    if (playing.load()) {
        const int x = stop_button_x >= 0 ? stop_button_x : PaneWidth(w) / 2 + 42;
        if (imgui::DoButton(kStopButtonId, x, row, 16, 16, icon_stop, 3, 3, false)) StopPlaying();
        return;
    }
    const bool loading = AudioDataLoading();
    const int top_of_edge = static_cast<int>(EditorPixelY(-4, h)) + 8;
    const int music_left = MusicLeft();
    int remove = -1;
    float bar_left = 0;
    int id = kStopButtonId;
    for (int i = 0; i < static_cast<int>(bars.size()); bar_left += ComputeFullBarWidth(i), i++) {
        const int x0 = static_cast<int>(EditorPixelX(bar_left, w, h));
        if (x0 + 223 + 16 <= music_left) continue;
        if (x0 > w) break;
        const float fx0 = static_cast<float>(x0), frow = static_cast<float>(row);
        // The row's light background and the bar's edge, only right of the drum names and the side panel.
        FillRect(std::max(fx0, static_cast<float>(music_left)), frow - 4, fx0 + 239, frow + 20, 246, 246, 238);
        glDisable(GL_TEXTURE_2D);
        if (x0 >= music_left) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, 0xF0F0);
            glColor3f(0.7f, 0.7f, 0.7f);
            glBegin(GL_LINES);
            glVertex2f(fx0 + 0.5f, frow - 2);
            glVertex2f(fx0 + 0.5f, static_cast<float>(top_of_edge));
            glEnd();
            glDisable(GL_LINE_STIPPLE);
        }

        const Bar& bar = bars[static_cast<size_t>(i)];
        const int n = QuarterCount(bar);
        const bool two_bar_repeat = bar.simile == 2;
        const auto button = [&](int offset, Icon icon, Icon disabled_icon, bool disabled, int pad_x = 3) {
            const int this_id = id++;
            const int x = x0 + offset;
            if (x < music_left) return false;
            return imgui::DoButton(this_id, x, row, 16, 16, disabled ? disabled_icon : icon, pad_x, 3, disabled);
        };
        if (button(0, icon_insert_bar, icon_insert_bar, false)) {
            InsertBar(i, false);
            ShowEditorBar(i + 1);
        }
        if (button(23, icon_duplicate_bar, icon_duplicate_bar_disabled, !CanDuplicateBar(i))) {
            InsertBar(i, true);
            ShowEditorBar(i + 1);
        }
        if (button(46, icon_remove_bar, icon_remove_bar_disabled, !CanRemoveBar(i))) remove = i;
        if (button(69, icon_increase_notes, icon_increase_notes_disabled, bar.simile != 0 || n >= 99))
            IncreaseNotesInBar(i);
        if (button(89, icon_decrease_notes, icon_decrease_notes_disabled, bar.simile != 0 || n <= 1))
            DecreaseNotesInBar(i);
        if (button(108, icon_repeat_bar, icon_repeat_bar_disabled, two_bar_repeat, 2)) {
            RepeatBar(i);
            ShowEditorBar(i + 1);
        }
        if (button(125, icon_repeat_two_bars, icon_repeat_two_bars_disabled, !CanRepeatTwoBars(i), 2)) {
            RepeatTwoBars(i - 1);
            ShowEditorBar(i + 1);
        }
        if (button(147, icon_begin_repeat, icon_begin_repeat, false, 0)) ToggleBeginRepeat(i);
        if (button(161, icon_end_repeat, icon_end_repeat, false, 0)) ToggleEndRepeat(i);
        if (button(180, icon_play, icon_play_disabled, loading)) {
            StartPlaying(i, 0, 0, editor.quant, false, true);
            stop_button_x = x0 + 180;
        }
        if (button(200, icon_play_autoscroll, icon_play_autoscroll_disabled, loading)) {
            StartPlaying(i, 0, 0, editor.quant, true, true);
            stop_button_x = x0 + 200;
        }
        if (button(223, icon_eye, icon_eye, false)) CenterLayoutOnBar(i);
        if (imgui::mouse_x >= std::max(x0, kSidePanelWidth) && imgui::mouse_x <= x0 + 239 && imgui::mouse_y >= row - 4
            && imgui::mouse_y <= row + 20)
            preserve_status_text = true;
        if (i + 1 >= static_cast<int>(bars.size())) break;
    }
    if (remove >= 0) RemoveBar(remove);
}

void DrawToolbarAndPanels(int w, int h)
{
    SetTopLeftProjection(w, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Under a dialog the widgets are drawn but the mouse does not reach them.
    const int mouse_x = imgui::mouse_x, mouse_y = imgui::mouse_y;
    if (show_preferences) imgui::mouse_x = imgui::mouse_y = -100000;
    imgui::Begin(w, h);
    DrawBand(w, h);
    DrawSidePanel();
    if (!playing.load()) stop_button_x = -1; // a bar button that starts playback sets it again
    DrawBarButtons(w, h);
    imgui::End();
    imgui::mouse_x = mouse_x, imgui::mouse_y = mouse_y;
    FinishLayoutSliderDrag(imgui::active_id);
    glDisable(GL_TEXTURE_2D);
}

// [SECTION] Help overlays and dialogs

void ActivateDialog(int icon)
{
    if (playing.load()) StopPlaying();
    show_preferences = true;
    dialog_icon = icon;
    prefs_closing = false;
    ResetDialogInput();
    prefs_popup_time = Now();
}

void ResetDialogInput()
{
    prefs_imgui.SetFramebufferSize(window_width, window_height);
    prefs_imgui.ResetInput();
}

void CloseDialog()
{
    if (!show_preferences || prefs_closing) return;
    if (dialog_icon == prefs && !ConfirmPreferencesClose()) return;
    prefs_closing = true;
    prefs_popup_time = Now();
}

void DoHelp()
{
    const std::string folder = FindResourceFolder();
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
    return (x >= cx - 335 && x <= cx - 220 && y >= cy + 56 && y <= cy + 76)
        || (x >= cx - 200 && x <= cx + 235 && y >= cy - 266 && y <= cy - 96);
}

bool AboutPageMouseButton(int w, int h, double x, double y)
{
    double cx, cy;
    AboutCentre(w, h, &cx, &cy);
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
    if (prefs_closing && allow_esc_to_exit)
        DoExit();
    else
        CloseDialog();
}

DialogView DialogViewOf(int window_w, int window_h)
{
    const float k = std::min({ 1.0f, static_cast<float>(window_w) / 820, static_cast<float>(window_h) / 600 });
    if (k >= 1 || k <= 0) return { 1, window_w, window_h };
    return { k, static_cast<int>(std::lround(static_cast<float>(window_w) / k)),
        static_cast<int>(std::lround(static_cast<float>(window_h) / k)) };
}

void SetDialogMouse(double x, double y)
{
    const DialogView v = DialogViewOf(window_width, window_height);
    prefs_imgui.mouse_x = static_cast<int>(x / static_cast<double>(v.k));
    prefs_imgui.mouse_y = v.h - 1 - static_cast<int>(y / static_cast<double>(v.k));
}

void DrawDialog(int window_w, int window_h, uint64_t now)
{
    if (!show_preferences) return;
    const DialogView view = DialogViewOf(window_w, window_h); // drawn for the virtual window, scaled to fit
    const int w = view.w, h = view.h;
    const float t = static_cast<float>(static_cast<double>(now - prefs_popup_time) / static_cast<double>(freq));
    float s = 1;
    if (t < 0.2f) {
        s = prefs_closing ? 1 - t / 0.2f : t / 0.2f;
    } else if (prefs_closing) {
        show_preferences = false;
        prefs_closing = false;
        if (dialog_icon == prefs) CommitPreferencesPage(prefs_page);
        if (glfw_window && glfw_active_cursor != GLFW_ARROW_CURSOR) {
            glfwSetCursor(glfw_window, nullptr);
            glfw_active_cursor = GLFW_ARROW_CURSOR;
        }
        return;
    }
    SetBottomLeftProjection(w, h);
    glEnable(GL_BLEND);
    FillRect(0, 0, static_cast<float>(w), static_cast<float>(h), 110, 110, 102, static_cast<int>(100 * s));
    const float y_anchor = static_cast<float>(dialog_icon == about_2 ? h - 612 : h - 528);
    const float cx = std::floor((static_cast<float>(w) * 0.5f - 27 - 24) * s + 24 + 0.5f);
    const float cy = std::floor((static_cast<float>(h) * 0.5f - 7 - y_anchor) * s + y_anchor + 0.5f);
    const float half = 512 * s;
    DrawIcon(static_cast<Icon>(dialog_icon), cx - half, cy + half, cx + half, cy - half, s);
    glDisable(GL_TEXTURE_2D);
    if (s < 1) return;
    if (dialog_icon == prefs) {
        DrawPreferences(w, h);
        return;
    }
    if (dialog_icon != about_2 || !font) return;
    glColor4ub(88, 88, 81, 255);
    font->Print(std::floor(static_cast<float>(w) * 0.5f - 27), std::floor(static_cast<float>(h) * 0.5f - 7 - 16),
        Font::Centered, "Version " LUDRA_VERSION);
    // The OK button of the About page, a dialog widget (its y is its top edge, counted from the bottom).
    prefs_imgui.SetFramebufferSize(w, h);
    prefs_imgui.Begin(false);
    if (prefs_imgui.DoButton(kAboutOkId, w / 2 - 180, h / 2 - 198, 66, 27, "OK")) CloseDialog();
    prefs_imgui.End();
    glDisable(GL_TEXTURE_2D);
}
