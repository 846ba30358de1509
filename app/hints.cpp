// The hints of the toolbar, side-panel and slider widgets: what the status line says while the mouse is
// over one. The widgets (ui/widgets.cpp) call these through imgui::hints, which InstallWidgetHints sets.
#include "app/hints.h"

#include "app/shell.h"
#include "app/status_line.h"
#include "audio/playback.h"
#include "score/undo.h"

#include <cstdio>

namespace {

// Fills the status line with the hover hint of one widget: its text, an optional key-cap icon, a
// key character, a Shift flag and a disabled flag. WriteButtonHint and WriteSidePanelHint map each
// toolbar or side-panel icon, often its enabled and disabled variants together, to one Hint call.
// SliderHint writes text with no key. InstallWidgetHints hands these three functions to
// imgui::hints, and the widgets then call them while the mouse is over one. Each Hint call sets
// all five status-line fields, so no key cap is left over from an earlier hint, while icons with
// no case return without touching the status line.
void Hint(const char* text, int icon, char key, bool disabled, bool shift = false)
{
    // The "%s" format copies the text and cuts it to the buffer, which snprintf always ends with a
    // terminator; a hint longer than status_line.text is shortened rather than overflowing.
    std::snprintf(status_line.text, sizeof status_line.text, "%s", text);
    status_line.shortcut_icon = icon;
    status_line.shortcut_key = key;
    status_line.shortcut_shift = shift;
    status_line.disabled = disabled;
}

void SliderHint(const char* text, bool disabled)
{
    // Sliders have no shortcut, so both the icon and the key are 0 and nothing beside the text is
    // drawn.
    Hint(text, 0, 0, disabled);
}

} // namespace

void WriteButtonHint(Icon icon, bool disabled)
{
    // Shared by both play buttons, whose disabled state means the audio is not ready yet.
    const char* const kLoading = "Playback unavailable - please wait for audio data to load...";
    // A hint passes either a key-cap icon (the arrows, the function keys, Ctrl, Shift) or a plain
    // character, usually not both; Ctrl and Shift pair a blank cap icon with the character.
    switch (icon) {
    case icon_frame_pages:
    case icon_frame_pages_disabled:
        return Hint("Reset framing", 0, '0', disabled);
    case icon_increase_pages:
    case icon_increase_pages_disabled:
        return Hint("Increase visible pages per row", 0, '=', disabled);
    case icon_decrease_pages:
    case icon_decrease_pages_disabled:
        return Hint("Decrease visible pages per row", 0, '-', disabled);
    case icon_layout_up:
    case icon_layout_up_disabled:
        return Hint("Scroll up", icon_key_up, 0, disabled);
    case icon_layout_down:
    case icon_layout_down_disabled:
        return Hint("Scroll down", icon_key_down, 0, disabled);
    case icon_lock_closed:
        return Hint("Unlock scrollbars", 0, 0, disabled);
    case icon_lock_open:
        return Hint("Lock scrollbars", 0, 0, disabled);
    case icon_quant_1:
        return Hint("Quantize to quarter notes", 0, '1', disabled);
    case icon_quant_2:
        return Hint("Quantize to eighth notes", 0, '2', disabled);
    case icon_quant_3:
        return Hint("Quantize to eighth note triplets", 0, '3', disabled);
    case icon_quant_4:
        return Hint("Quantize to sixteenth notes", 0, '4', disabled);
    case icon_quant_5:
        return Hint("Quantize to sixteenth note triplets", 0, '6', disabled);
    case icon_quant_6:
        return Hint("Quantize to thirty-second notes", 0, '8', disabled);
    case icon_editor_left:
    case icon_editor_left_disabled:
        return Hint("Scroll left", icon_key_left, 0, disabled);
    case icon_editor_right:
    case icon_editor_right_disabled:
        return Hint("Scroll right", icon_key_right, 0, disabled);
    case icon_box_closed:
        return Hint("Show editor pane", 0, 'E', disabled);
    case icon_box_open:
        return Hint("Hide editor pane", 0, 'E', disabled);
    case icon_insert_bar:
        return Hint("Insert empty bar after this bar", 0, 'I', disabled);
    case icon_duplicate_bar:
    case icon_duplicate_bar_disabled:
        return Hint("Insert duplicate bar after this bar", 0, 'B', disabled);
    case icon_remove_bar:
    case icon_remove_bar_disabled:
        return Hint("Remove this bar", 0, 'R', disabled);
    case icon_increase_notes:
    case icon_increase_notes_disabled:
        return Hint("Increase quarter notes in this bar", 0, ']', disabled);
    case icon_decrease_notes:
    case icon_decrease_notes_disabled:
        return Hint("Decrease quarter notes in this bar", 0, '[', disabled);
    case icon_repeat_bar:
    case icon_repeat_bar_disabled:
        return Hint("Repeat this bar", 0, 'C', disabled);
    case icon_repeat_two_bars:
    case icon_repeat_two_bars_disabled:
        return Hint("Repeat this bar and previous bar", 0, 'V', disabled);
    case icon_begin_repeat:
        return Hint("Toggle begin repeat sign", 0, ',', disabled);
    case icon_end_repeat:
        return Hint("Toggle end repeat sign", 0, '.', disabled);
    case icon_play:
    case icon_play_disabled:
        // A disabled play button shows the loading message with no key and forces the disabled
        // flag, whichever variant of the icon was hovered.
        return disabled ? Hint(kLoading, 0, 0, true) : Hint("Begin playback from this bar", 0, 'P', false);
    case icon_play_autoscroll:
    case icon_play_autoscroll_disabled:
        return disabled ? Hint(kLoading, 0, 0, true) : Hint("Begin playback with automatic scrolling", 0, 'S', false);
    case icon_eye:
        return Hint("Center layout pane on this bar", 0, 'L', disabled);
    case icon_road_map:
        // The function-key hints pass only a key-cap icon and a 0 character.
        return Hint("Road map of this bar or of the selected bars: repeats, endings, segno, coda, jumps", kKeyCapF3, 0,
            disabled);
    case icon_stop:
        // The stop key follows the mode playback was started in: S while autoscroll is on, P
        // otherwise, matching the two play buttons' keys.
        return Hint("Stop playback", 0, autoscroll.load() ? 'S' : 'P', disabled);
    case icon_loop:
        return Hint("Loop the selected bars (or the bar under the mouse)", kKeyCapF4, 0, disabled);
    case icon_loop_on:
        return Hint("Stop looping", kKeyCapF4, 0, disabled);
    case icon_slower:
        // Slower and Faster share the [ and ] characters with the bar's note-count buttons, told
        // apart by the Shift cap icon.
        return Hint("Slower", icon_blank_key_shift, '[', disabled);
    case icon_faster:
        return Hint("Faster", icon_blank_key_shift, ']', disabled);
    case icon_practice:
        return Hint("Practice: loop, speed, trainer, count-in, click, mixer", kKeyCapF5, 0, disabled);
    default:
        return; // decorations and images without a hint
    }
}

void WriteSidePanelHint(Icon icon, bool disabled)
{
    switch (icon) {
    case icon_new_file:
        return Hint("New file", icon_blank_key_ctrl, 'N', disabled);
    case icon_open_file:
        return Hint("Open file...", icon_blank_key_ctrl, 'O', disabled);
    case icon_save_file:
    case icon_save_file_disabled:
        return Hint("Save file", icon_blank_key_ctrl, 'S', disabled);
    case icon_save_as_file:
        // Save As uses the same Ctrl+S as Save plus the Shift flag, which marks the cap without a
        // separate icon.
        return Hint("Save file as...", icon_blank_key_ctrl, 'S', disabled, true);
    case icon_import_tab:
        return Hint("Import ASCII tab or MIDI...", 0, 0, disabled);
    case icon_export_pdf:
        return Hint("Export PDF...", 0, 0, disabled);
    case icon_export_wav:
        return Hint("Export audio...", 0, 0, disabled);
    case icon_export_score:
        return Hint("Export score (MusicXML, MIDI)...", 0, 0, disabled);
    case icon_record:
        return Hint("Record from your electronic kit (F6 or Esc stops)", kKeyCapF6, 0, disabled);
    case icon_recording:
        return Hint("Stop recording: the take goes into the song", kKeyCapF6, 0, disabled);
    case icon_export_wav_disabled:
        // This variant passes the caller's disabled flag as is, unlike the play buttons, which
        // force it.
        return Hint("Export audio unavailable - please wait for audio data to load...", 0, 0, disabled);
    case icon_undo:
    case icon_redo: {
        // Formatted in place: hints are written every frame and allocate nothing.
        const int entry = icon == icon_undo ? undo_head : undo_head + 1;
        // Built in a local buffer the size of the status line so that Hint copies it in unchanged;
        // the label is capped at 240 characters by %.240s to leave room for the verb.
        char text[sizeof status_line.text];
        // Undo names the entry at undo_head and Redo the one after it; an index past the end of
        // undo_stack gives an empty label, leaving just "Undo " or "Redo ".
        std::snprintf(text, sizeof text, "%s %.240s", icon == icon_undo ? "Undo" : "Redo",
            entry < static_cast<int>(undo_stack.size()) ? undo_stack[static_cast<size_t>(entry)].label : "");
        return Hint(text, icon_blank_key_ctrl, icon == icon_undo ? 'Z' : 'Y', disabled);
    }
    // The disabled variants show the bare verb with no entry label.
    case icon_undo_disabled:
        return Hint("Undo", icon_blank_key_ctrl, 'Z', disabled);
    case icon_redo_disabled:
        return Hint("Redo", icon_blank_key_ctrl, 'Y', disabled);
    case icon_save_layout:
        return Hint("Save layout", 0, 0, disabled);
    case icon_restore_layout:
    case icon_restore_layout_disabled:
        return Hint("Restore layout", 0, 0, disabled);
    case icon_preferences:
        return Hint("Preferences...", 0, 0, disabled);
    case icon_help:
        return Hint("Help", icon_blank_key_f1, 0, disabled);
    case icon_about:
        return Hint("About Ludra", 0, 0, disabled);
    case icon_exit:
        return Hint("Exit", icon_blank_key_ctrl, 'Q', disabled);
    default:
        return;
    }
}

void InstallWidgetHints()
{
    // Aggregate initialization fills imgui::hints's members in declaration order: the button hook,
    // then the side-panel hook, then the slider hook.
    imgui::hints = { WriteButtonHint, WriteSidePanelHint, SliderHint };
}
