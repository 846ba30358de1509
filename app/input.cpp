// Input callbacks of the main window: the key and mouse bindings of the editor and the files, the cursor,
// file drops and the close button. Callbacks never draw; edits at the hot cell are latched for the next
// frame, bar operations and commands run at once.
#include "app/input.h"
#include "engrave/pane_geometry.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include "app/bindings.h"
#include "platform/platform.h"
#include "app/drum_names.h"
#include "app/toolbar.h"
#include "ui/dialog_widgets.h"
#include "ui/widgets.h"

#include "engrave/annotations.h"
#include "app/annotation_editing.h"
#include "app/bar_range.h"
#include "editing/bar_editing.h"
#include "app/camera.h"
#include "app/selection_drag.h"
#include "editing/note_clipboard.h"
#include "app/playback_view.h"
#include "editing/commands.h"
#include "app/editor_interaction.h"
#include "app/panes.h"
#include "app/shell.h"
#include "app/views.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "audio/audio_export.h"
#include "engrave/editor_pane.h"
#include "score/document.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Turns the window library's key, mouse, cursor, scroll, character, drop and close events into
// editor actions, keeping the mouse position and the current drag in this MouseState. Each
// callback first returns when queued input is being dropped, then sends everything to the
// preferences dialog while it is shown, and otherwise dispatches to the editor and layout panes. A
// press picks one DragMode from where it landed; cursor moves then apply that drag each step, and
// the release (or, for bar widths, the Q key's release) clears it. Edits at the hot cell are only
// latched here and applied by the next frame, while bar commands run at once.
MouseState mouse;

namespace {

bool InNoteArea()
{
    // The editor's out_of_bounds flag, computed elsewhere from the mouse, is what tells the note
    // area from the rest of the editor pane.
    return !editor.out_of_bounds;
}

} // namespace

bool MouseOverEditorPane()
{
    // mouse.y counts from the top, so (1 - y) times the height is pixels from the bottom, the
    // frame the splitter uses. With splitter.y at 300 the editor pane ends at 296 and the pages
    // begin above 304, so a band of pixels around the splitter belongs to neither; both tests also
    // exclude the side panel on the left.
    return (1 - mouse.y) * static_cast<float>(shell.window_height) <= static_cast<float>(splitter.y - 4)
        && mouse.x * static_cast<float>(shell.window_width) >= kSidePanelWidth;
}

bool MouseOverLayoutPane()
{
    return (1 - mouse.y) * static_cast<float>(shell.window_height) > static_cast<float>(splitter.y + 4)
        && mouse.x * static_cast<float>(shell.window_width) >= kSidePanelWidth;
}

namespace {

// Keys while the preferences are shown: the navigation keys are held or released, others pressed.
void DialogKey(int key, int action, int mods)
{
    // Only these navigation keys are tracked as held or released by the dialog; any other key is
    // queued as a press.
    static const std::pair<int, Imgui::SpecialKey> kSpecial[] = { { GLFW_KEY_INSERT, Imgui::SpecialKey::Insert },
        { GLFW_KEY_RIGHT, Imgui::SpecialKey::Right }, { GLFW_KEY_LEFT, Imgui::SpecialKey::Left },
        { GLFW_KEY_DOWN, Imgui::SpecialKey::Down }, { GLFW_KEY_UP, Imgui::SpecialKey::Up },
        { GLFW_KEY_PAGE_UP, Imgui::SpecialKey::PageUp }, { GLFW_KEY_PAGE_DOWN, Imgui::SpecialKey::PageDown },
        { GLFW_KEY_HOME, Imgui::SpecialKey::Home }, { GLFW_KEY_END, Imgui::SpecialKey::End } };
    // Modifiers are stored on every event, releases included, so the dialog sees Shift or Control
    // being let go.
    prefs_imgui.mods = mods;
    for (const auto& [glfw_key, special] : kSpecial)
        if (key == glfw_key) {
            // A press or a repeat holds the key and only GLFW_RELEASE lets it go.
            prefs_imgui.SetSpecialKey(special, action != GLFW_RELEASE);
            return;
        }
    // Presses and repeats queue the key; releases of ordinary keys are dropped.
    if (action != GLFW_RELEASE) prefs_imgui.QueueKey(key, mods);
}

// The stop button that replaces the bar buttons while playing (pixels, top-left origin).
bool OnStopButton(float px, float py)
{
    // Uses the x the toolbar recorded when it laid out the stop button (-1 before that), otherwise
    // half the pane width plus 42. The top comes from the editor camera's pan and zoom turned into
    // pixels from the top, and the button is a 16 by 16 pixel square.
    const int x = toolbar.stop_button_x >= 0 ? toolbar.stop_button_x : PaneWidth(shell.window_width) / 2 + 42;
    const float top = (camera.epan_y + camera.ezoom / 2 + 12) / camera.ezoom * static_cast<float>(shell.window_height);
    return px >= static_cast<float>(x) && px < static_cast<float>(x + 16) && py >= top && py < top + 16;
}

} // namespace

void key_callback(GLFWwindow*, int key, int, int action, int mods)
{
    // While queued input is dropped, every key event is ignored, releases included.
    if (shell.drop_queued_input) return;
    // Escape skips DialogKey so that it reaches the dialog's close handling further down.
    if (shell.show_preferences && key != GLFW_KEY_ESCAPE) {
        // The preferences get the navigation keys held and released, and the other keys pressed.
        DialogKey(key, action, mods);
        return;
    }
    // A release does nothing but end a bar-width drag started with Q; an edit is recorded only
    // when the bar index is still valid and its width differs from the width at the start.
    if (action == GLFW_RELEASE) {
        if (key == GLFW_KEY_Q && mouse.drag == DragMode::BarWidth) {
            mouse.drag = DragMode::None;
            if (mouse.resize_bar_idx >= 0 && mouse.resize_bar_idx < static_cast<int>(bars.size())
                && bars[mouse.resize_bar_idx].width != mouse.initial_editor_width)
                RecordEdit("resize bar");
            mouse.resize_bar_idx = -1;
        }
        return;
    }
    // With the preferences shown, only Escape presses and repeats get here.
    if (shell.show_preferences) {
        // Escape closes a dialog (and, pressed again while it closes, may exit).
        if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) DialogEscape();
        return;
    }
    // Keys 1 to 8 skip the guide refresh; every other key refreshes the guides while the mouse is
    // in the note area.
    if (InNoteArea() && !(key >= GLFW_KEY_1 && key <= GLFW_KEY_8)) RefreshGuides();
    // focus_anno_idx other than -1 means an annotation's text is being edited.
    if (text_edit.focus_anno_idx != -1) {
        // The text of the block being edited takes printable keys (not with Control), Enter, Backspace,
        // Delete, the arrows, Home and End; the arrows do nothing else meanwhile.
        if (AnnotationTextKey(key, mods)) return;
        if (key == GLFW_KEY_LEFT || key == GLFW_KEY_RIGHT || key == GLFW_KEY_UP || key == GLFW_KEY_DOWN) return;
    }
    // Everything not taken above goes to the bindings table with its modifiers.
    DispatchKey(key, mods);
}

void mouse_button_callback(GLFWwindow*, int button, int action, int mods)
{
    // Counted before the drop check, so dropped presses and releases still count.
    mouse.button_events++;
    if (shell.drop_queued_input) return;
    // The main widgets see left presses only while the dialog is hidden but every release, so a
    // press made before the dialog opened is still released.
    if (button == GLFW_MOUSE_BUTTON_LEFT && (!shell.show_preferences || action == GLFW_RELEASE))
        imgui::MouseButtonEvent(action == GLFW_PRESS);
    if (shell.show_preferences) {
        if (button != GLFW_MOUSE_BUTTON_LEFT) return;
        const DialogView v = DialogViewOf(shell.window_width, shell.window_height);
        // The About page's links take a left press first, in the dialog's scaled coordinates
        // (pixels divided by v.k); a press they take never reaches the dialog's widgets.
        if (action == GLFW_PRESS && shell.dialog_icon == about_2
            && AboutPageMouseButton(v.w, v.h, imgui::mouse_x / v.k, imgui::mouse_y / v.k))
            return;
        prefs_imgui.MouseButtonEvent(action == GLFW_PRESS);
        return;
    }
    if (action == GLFW_PRESS && InNoteArea()) RefreshGuides();
    // Any right press arms the volume commit; over the pages, unless playback is following the
    // score, it also starts a layout zoom drag.
    if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_PRESS) {
        latched.commit_volume_change = true;
        if (MouseOverLayoutPane() && !(playing.load() && autoscroll.load()))
            mouse.drag = DragMode::LayoutZoom; // layout zoom
    }
    // A right release ends an annotation press and a zoom drag, and returns before the left-button
    // handling.
    if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_RELEASE) {
        ReleaseAnnotation(false);
        if (mouse.drag == DragMode::LayoutZoom) mouse.drag = DragMode::None;
        return;
    }
    if (button == GLFW_MOUSE_BUTTON_MIDDLE && action == GLFW_PRESS) latched.commit_grace_notes_change = true;
    // A right press on an annotation is the annotation's, so it cancels the volume commit armed
    // above.
    if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_PRESS && MouseOverLayoutPane()
        && !(playing.load() && autoscroll.load())) {
        FinishAnnotationEdit();
        if (PressOnAnnotation(false, false)) latched.commit_volume_change = false;
    }
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (action == GLFW_PRESS) {
        // A press inside the text being edited places the cursor and returns before the edit can
        // be finished.
        if (MouseOverLayoutPane() && PressInEditedText(Now())) return; // in the edited text: the cursor
        FinishAnnotationEdit(); // every other left press ends an edit and clears the note selection
        ClearSelection();
        const uint64_t now = Now();
        // Now() is in nanoseconds and double_click_time in seconds. After a double click the last
        // click is moved two intervals back: with 0.5 s it becomes now minus 1 s, so a third quick
        // click counts as a single click.
        if (static_cast<double>(now - shell.last_click_time) / 1e9 < shell.double_click_time) {
            latched.left_double_clicked = true;
            shell.last_click_time = now - static_cast<uint64_t>(2 * shell.double_click_time * 1e9);
        } else {
            shell.last_click_time = now;
        }
        const float px = mouse.x * static_cast<float>(shell.window_width),
                    py = mouse.y * static_cast<float>(shell.window_height);
        const bool following = playing.load() && autoscroll.load();
        // Pixels from the bottom; the band from splitter.y - 9 to splitter.y + 10 (291 to 310 for
        // a splitter at 300) is the toolbar strip that the first cases leave to the widgets.
        const float from_bottom = static_cast<float>(shell.window_height) - py - 1;
        const bool in_band
            = from_bottom >= static_cast<float>(splitter.y - 9) && from_bottom <= static_cast<float>(splitter.y + 10);
        // The cases are tried in order and the first match wins: bar numbers, the splitter, the
        // widget areas, then the note area while playing or stopped, the rest of the editor pane,
        // and the pages.
        if (!following && !in_band && px > kSidePanelWidth && !MouseOverDrumNames()
            && !IsSplitterHot(px, py, shell.window_width, shell.window_height)
            && PressForBarRange((mods & GLFW_MOD_SHIFT) != 0)) {
            // A bar number: the bar range.
        } else if (IsSplitterHot(px, py, shell.window_width, shell.window_height)) {
            mouse.drag = DragMode::Splitter;
            splitter.unclamped_y = splitter.y;
            // saved_frac keeps the fraction to return to and is refreshed only when splitter.y is
            // not 30.
            if (splitter.y != 30) splitter.saved_frac = splitter.frac;
        } else if (in_band || px <= kSidePanelWidth || MouseOverDrumNames()) {
            // The toolbar and the side panel: their widgets take the press; the drum names take none.
        } else if (playing.load() && !following && MouseOverEditorPane() && InNoteArea()) {
            // While playing without following, a press in the note area restarts playback at the
            // mouse unless it lands on the stop button.
            if (!OnStopButton(px, py)) RestartPlaybackAtMouse();
        } else if (!playing.load() && MouseOverEditorPane() && InNoteArea()) {
            ClearBarRange();
            mouse.sel_prepped = true; // a click, or a selection drag once the mouse moves 4 pixels
            mouse.sel_prepped_x = px, mouse.sel_prepped_y = py;
        } else if (!following && MouseOverEditorPane() && !InNoteArea()) {
            mouse.drag = DragMode::EditorScroll; // editor scroll
        } else if (!following && MouseOverLayoutPane()) {
            // A press the annotations do not take pans the pages; layout_panned starts false so
            // later code can tell whether the press moved the pages.
            if (!PressOnAnnotation(true, latched.left_double_clicked)) {
                mouse.drag = DragMode::LayoutPan; // layout pan
                camera.layout_panned = false;
            }
        }
    } else {
        // A prepped press that never turned into a drag is a click, and is latched for the next
        // frame.
        if (mouse.drag == DragMode::None && mouse.sel_prepped) latched.commit_change = true;
        mouse.sel_prepped = false;
        if (mouse.drag == DragMode::Selection) mouse.drag = DragMode::None; // the rectangle stays
        ReleaseAnnotation(true);
        // Every other drag ends with the release; a bar-width drag ends only when Q is released.
        if (mouse.drag != DragMode::BarWidth) mouse.drag = DragMode::None; // a bar resize lasts while Q is held
    }
}

void cursor_position_callback(GLFWwindow* window, double x, double y)
{
    // Cursor coordinates are in window units, which may differ from the framebuffer pixels kept in
    // shell.
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    // A zero-sized (for example minimized) window would divide by zero below.
    if (w <= 0 || h <= 0) return;
    // Scales to framebuffer pixels: with a 1000-wide window over a 2000-pixel framebuffer, x = 250
    // becomes 500.
    imgui::mouse_x = static_cast<int>(x * shell.window_width / w);
    imgui::mouse_y = static_cast<int>(y * shell.window_height / h);
    // While the dialog is shown only the dialog's mouse and the cursor shape change; mouse.x and
    // mouse.y keep their last values.
    if (shell.show_preferences) {
        SetDialogMouse(imgui::mouse_x, imgui::mouse_y);
        const DialogView v = DialogViewOf(shell.window_width, shell.window_height);
        // Over the About page's links the cursor is a hand.
        const bool link
            = shell.dialog_icon == about_2 && AboutPageLinkAt(v.w, v.h, imgui::mouse_x / v.k, imgui::mouse_y / v.k);
        const int shape = link ? GLFW_HAND_CURSOR : GLFW_ARROW_CURSOR;
        // The cursor is set only when its shape changes, and nullptr gives back the default arrow.
        if (shape != shell.active_cursor) {
            glfwSetCursor(window, link ? shell.hand_cursor : nullptr);
            shell.active_cursor = shape;
        }
        return;
    }
    // The previous position is kept for the drag steps below, which work on deltas.
    mouse.old_x = mouse.x;
    mouse.old_y = mouse.y;
    mouse.x = static_cast<float>(x / w);
    mouse.y = static_cast<float>(y / h);
    // Guides are refreshed only on real motion, not on events that repeat the same position.
    if (InNoteArea() && (std::abs(mouse.x - mouse.old_x) > 0.00001f || std::abs(mouse.y - mouse.old_y) > 0.00001f))
        RefreshGuides();
    const float a = PaneAspect(shell.window_width, shell.window_height);
    // Converts a move in window fractions to pane fractions by dividing by the pane's share of the
    // width: with a 1000-pixel window and a 200-pixel side panel, 0.01 becomes 0.0125.
    const float pane_dx
        = (mouse.x - mouse.old_x) / (1 - static_cast<float>(kSidePanelWidth) / static_cast<float>(shell.window_width));
    const float px = static_cast<float>(x) * static_cast<float>(shell.window_width) / static_cast<float>(w);
    const float py = static_cast<float>(y) * static_cast<float>(shell.window_height) / static_cast<float>(h);
    // While a widget is pressed or dragged, the cursor shape, bar ranges, selections and drags are
    // left alone, though the position above is still updated.
    if (imgui::active_id >= 1) return; // a widget is being pressed or dragged
    UpdateMouseCursor(px, py, shell.window_width, shell.window_height);
    DragBarRange();
    // A move of 4 pixels or more on either axis turns the prepped press into a selection drag that
    // starts at the press point.
    if (mouse.sel_prepped && (std::fabs(px - mouse.sel_prepped_x) >= 4 || std::fabs(py - mouse.sel_prepped_y) >= 4)) {
        StartSelectionDrag(mouse.sel_prepped_x, mouse.sel_prepped_y);
        mouse.sel_prepped = false;
    }
    if (mouse.drag == DragMode::EditorScroll) {
        // The editor pans against the mouse's motion, scaled by its zoom, and the target is
        // clamped to the editor's limits.
        camera.target_epan_x += (mouse.old_x - mouse.x) * camera.ezoom * 1.75f;
        ClampEditorPanTarget();
    } else if (mouse.drag == DragMode::LayoutPan) {
        // lock_lpan_x blocks only the horizontal pan; the vertical pan always follows.
        if (!camera.lock_lpan_x) camera.target_lpan_x += (mouse.old_x - mouse.x) * camera.lzoom * 1.5f;
        camera.target_lpan_y += (mouse.y - mouse.old_y) * camera.lzoom * 1.5f;
        camera.layout_panned = true;
    } else if (mouse.drag == DragMode::LayoutZoom) {
        // Moving up by a fraction d of the window multiplies the zoom by 2.5 to the power 2d, so
        // half the window's height gives a factor of 2.5; the floor keeps the zoom above zero. A
        // zoom drag also releases the horizontal pan lock.
        camera.target_lzoom = std::max(camera.target_lzoom * std::pow(2.5f, 2 * (mouse.old_y - mouse.y)), 0.0000001f);
        camera.lock_lpan_x = false;
        RequestRedraw(kLayoutPane);
    } else if (mouse.drag == DragMode::AnnotationMove || mouse.drag == DragMode::AnnotationResize) {
        DragAnnotation();
    } else if (mouse.drag == DragMode::TextSelection) {
        DragTextSelection();
    } else if (mouse.drag == DragMode::Splitter) {
        // The splitter moves by the rounded pixel delta, positive when the mouse moves up.
        DragSplitter(static_cast<int>(std::lround((mouse.old_y - mouse.y) * static_cast<float>(shell.window_height))));
    } else if (mouse.drag == DragMode::BarWidth && mouse.resize_bar_idx >= 0
        && mouse.resize_bar_idx < static_cast<int>(bars.size())) {
        // Each step opens a ScopedEdit, and the width is floored at zero.
        if (pane_dx != 0) {
            ScopedEdit e(EditScope::BarWidth); // its entry when the drag ends
            Bar& bar = bars[mouse.resize_bar_idx];
            bar.width = std::max(0.0f, bar.width + pane_dx * 2 * camera.ezoom * a);
        }
    }
}

void drop_callback(GLFWwindow*, int count, const char** paths)
{
    // Only the first dropped path is opened.
    if (count < 1) return;
    if (playing.load()) StopPlaying();
    // A true result from the unsaved-changes check leaves the current file open and opens nothing.
    if (HandleUnsavedChanges()) return;
    OpenOrImportFile(paths[0]);
}

void scroll_callback(GLFWwindow*, double dx, double dy)
{
    // Scrolling is ignored while the dialog is shown.
    if (shell.drop_queued_input || shell.show_preferences) return;
    if (InNoteArea()) RefreshGuides();
    HandleScroll(dx, dy, Now());
}

void char_callback(GLFWwindow*, unsigned int codepoint)
{
    if (shell.drop_queued_input) return;
    if (shell.show_preferences) {
        prefs_imgui.QueueCharacter(static_cast<int>(codepoint));
        return;
    }
    AnnotationCharacter(codepoint);
}

void window_close_callback(GLFWwindow* window)
{
    // A true result clears the close flag that the close button set, so the window stays open.
    if (HandleUnsavedChanges()) glfwSetWindowShouldClose(window, GLFW_FALSE);
}

void RegisterCallbacks(GLFWwindow* window)
{
    // The resize handler is registered first.
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetKeyCallback(window, key_callback);
    glfwSetMouseButtonCallback(window, mouse_button_callback);
    glfwSetCursorPosCallback(window, cursor_position_callback);
    glfwSetDropCallback(window, drop_callback);
    glfwSetScrollCallback(window, scroll_callback);
    glfwSetCharCallback(window, char_callback);
    glfwSetWindowCloseCallback(window, window_close_callback);
}
