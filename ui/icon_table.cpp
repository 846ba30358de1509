// The table of embedded interface images: where each PNG lies in the program and the size it was made with.
#include "ui/icons.h"

// Each embedded image is declared as a pair: a byte array holding the whole PNG file and an int
// giving its length in bytes. extern "C" gives both names C linkage, so the linker matches them
// against plain, unmangled symbol names rather than C++-mangled ones.
extern "C" const unsigned char icon_hot_png_data[];
// The length reaches stbi_load_from_memory through InitIcon in icons.cpp, so it must be the exact
// byte count of the matching array. Because it is declared extern, this namespace-scope const int
// refers to an external definition instead of getting the internal linkage a plain const would
// have.
extern "C" const int icon_hot_png_size;
extern "C" const unsigned char icon_clicked_png_data[];
extern "C" const int icon_clicked_png_size;
extern "C" const unsigned char icon_new_file_png_data[];
extern "C" const int icon_new_file_png_size;
extern "C" const unsigned char icon_open_file_png_data[];
extern "C" const int icon_open_file_png_size;
extern "C" const unsigned char icon_save_file_png_data[];
extern "C" const int icon_save_file_png_size;
extern "C" const unsigned char icon_save_as_file_png_data[];
extern "C" const int icon_save_as_file_png_size;
extern "C" const unsigned char icon_import_tab_png_data[];
extern "C" const int icon_import_tab_png_size;
extern "C" const unsigned char icon_export_pdf_png_data[];
extern "C" const int icon_export_pdf_png_size;
extern "C" const unsigned char icon_export_wav_png_data[];
extern "C" const int icon_export_wav_png_size;
extern "C" const unsigned char icon_undo_png_data[];
extern "C" const int icon_undo_png_size;
extern "C" const unsigned char icon_redo_png_data[];
extern "C" const int icon_redo_png_size;
extern "C" const unsigned char icon_save_layout_png_data[];
extern "C" const int icon_save_layout_png_size;
extern "C" const unsigned char icon_restore_layout_png_data[];
extern "C" const int icon_restore_layout_png_size;
extern "C" const unsigned char icon_preferences_png_data[];
extern "C" const int icon_preferences_png_size;
extern "C" const unsigned char icon_help_png_data[];
extern "C" const int icon_help_png_size;
extern "C" const unsigned char icon_about_png_data[];
extern "C" const int icon_about_png_size;
extern "C" const unsigned char icon_exit_png_data[];
extern "C" const int icon_exit_png_size;
// The order of these declarations has no effect on which image an icon shows. Only the order of
// rows in the table below decides that, so declarations can be grouped or moved freely.
extern "C" const unsigned char icon_save_file_disabled_png_data[];
extern "C" const int icon_save_file_disabled_png_size;
extern "C" const unsigned char icon_export_wav_disabled_png_data[];
extern "C" const int icon_export_wav_disabled_png_size;
extern "C" const unsigned char icon_undo_disabled_png_data[];
extern "C" const int icon_undo_disabled_png_size;
extern "C" const unsigned char icon_redo_disabled_png_data[];
extern "C" const int icon_redo_disabled_png_size;
extern "C" const unsigned char icon_restore_layout_disabled_png_data[];
extern "C" const int icon_restore_layout_disabled_png_size;
// A disabled variant is tied to its enabled image only by its own row in the table. Nothing in
// this file pairs them, so an icon and its disabled form need not sit side by side in either list.
extern "C" const unsigned char icon_frame_pages_png_data[];
extern "C" const int icon_frame_pages_png_size;
extern "C" const unsigned char icon_increase_pages_png_data[];
extern "C" const int icon_increase_pages_png_size;
extern "C" const unsigned char icon_decrease_pages_png_data[];
extern "C" const int icon_decrease_pages_png_size;
extern "C" const unsigned char icon_layout_up_png_data[];
extern "C" const int icon_layout_up_png_size;
extern "C" const unsigned char icon_layout_down_png_data[];
extern "C" const int icon_layout_down_png_size;
extern "C" const unsigned char icon_lock_closed_png_data[];
extern "C" const int icon_lock_closed_png_size;
extern "C" const unsigned char icon_lock_open_png_data[];
extern "C" const int icon_lock_open_png_size;
extern "C" const unsigned char icon_arrow_to_layout_png_data[];
extern "C" const int icon_arrow_to_layout_png_size;
extern "C" const unsigned char icon_frame_pages_disabled_png_data[];
extern "C" const int icon_frame_pages_disabled_png_size;
extern "C" const unsigned char icon_increase_pages_disabled_png_data[];
extern "C" const int icon_increase_pages_disabled_png_size;
extern "C" const unsigned char icon_decrease_pages_disabled_png_data[];
extern "C" const int icon_decrease_pages_disabled_png_size;
extern "C" const unsigned char icon_layout_up_disabled_png_data[];
extern "C" const int icon_layout_up_disabled_png_size;
extern "C" const unsigned char icon_layout_down_disabled_png_data[];
extern "C" const int icon_layout_down_disabled_png_size;
extern "C" const unsigned char icon_arrow_to_editor_png_data[];
extern "C" const int icon_arrow_to_editor_png_size;
extern "C" const unsigned char icon_quant_1_png_data[];
extern "C" const int icon_quant_1_png_size;
extern "C" const unsigned char icon_quant_2_png_data[];
extern "C" const int icon_quant_2_png_size;
extern "C" const unsigned char icon_quant_3_png_data[];
extern "C" const int icon_quant_3_png_size;
extern "C" const unsigned char icon_quant_4_png_data[];
extern "C" const int icon_quant_4_png_size;
extern "C" const unsigned char icon_quant_5_png_data[];
extern "C" const int icon_quant_5_png_size;
extern "C" const unsigned char icon_quant_6_png_data[];
extern "C" const int icon_quant_6_png_size;
extern "C" const unsigned char icon_editor_left_png_data[];
extern "C" const int icon_editor_left_png_size;
extern "C" const unsigned char icon_editor_right_png_data[];
extern "C" const int icon_editor_right_png_size;
extern "C" const unsigned char icon_box_closed_png_data[];
extern "C" const int icon_box_closed_png_size;
extern "C" const unsigned char icon_box_open_png_data[];
extern "C" const int icon_box_open_png_size;
extern "C" const unsigned char icon_editor_left_disabled_png_data[];
extern "C" const int icon_editor_left_disabled_png_size;
extern "C" const unsigned char icon_editor_right_disabled_png_data[];
extern "C" const int icon_editor_right_disabled_png_size;
extern "C" const unsigned char icon_insert_bar_png_data[];
extern "C" const int icon_insert_bar_png_size;
extern "C" const unsigned char icon_duplicate_bar_png_data[];
extern "C" const int icon_duplicate_bar_png_size;
extern "C" const unsigned char icon_remove_bar_png_data[];
extern "C" const int icon_remove_bar_png_size;
extern "C" const unsigned char icon_increase_notes_png_data[];
extern "C" const int icon_increase_notes_png_size;
extern "C" const unsigned char icon_decrease_notes_png_data[];
extern "C" const int icon_decrease_notes_png_size;
extern "C" const unsigned char icon_repeat_bar_png_data[];
extern "C" const int icon_repeat_bar_png_size;
extern "C" const unsigned char icon_repeat_two_bars_png_data[];
extern "C" const int icon_repeat_two_bars_png_size;
extern "C" const unsigned char icon_begin_repeat_png_data[];
extern "C" const int icon_begin_repeat_png_size;
extern "C" const unsigned char icon_end_repeat_png_data[];
extern "C" const int icon_end_repeat_png_size;
extern "C" const unsigned char icon_play_png_data[];
extern "C" const int icon_play_png_size;
extern "C" const unsigned char icon_play_autoscroll_png_data[];
extern "C" const int icon_play_autoscroll_png_size;
extern "C" const unsigned char icon_eye_png_data[];
extern "C" const int icon_eye_png_size;
extern "C" const unsigned char icon_road_map_png_data[];
extern "C" const int icon_road_map_png_size;
extern "C" const unsigned char icon_stop_png_data[];
extern "C" const int icon_stop_png_size;
extern "C" const unsigned char icon_duplicate_bar_disabled_png_data[];
extern "C" const int icon_duplicate_bar_disabled_png_size;
extern "C" const unsigned char icon_remove_bar_disabled_png_data[];
extern "C" const int icon_remove_bar_disabled_png_size;
extern "C" const unsigned char icon_increase_notes_disabled_png_data[];
extern "C" const int icon_increase_notes_disabled_png_size;
extern "C" const unsigned char icon_decrease_notes_disabled_png_data[];
extern "C" const int icon_decrease_notes_disabled_png_size;
extern "C" const unsigned char icon_repeat_bar_disabled_png_data[];
extern "C" const int icon_repeat_bar_disabled_png_size;
extern "C" const unsigned char icon_repeat_two_bars_disabled_png_data[];
extern "C" const int icon_repeat_two_bars_disabled_png_size;
extern "C" const unsigned char icon_play_disabled_png_data[];
extern "C" const int icon_play_disabled_png_size;
extern "C" const unsigned char icon_play_autoscroll_disabled_png_data[];
extern "C" const int icon_play_autoscroll_disabled_png_size;
extern "C" const unsigned char icon_blank_key_png_data[];
extern "C" const int icon_blank_key_png_size;
extern "C" const unsigned char icon_blank_key_f1_png_data[];
extern "C" const int icon_blank_key_f1_png_size;
extern "C" const unsigned char icon_blank_key_esc_png_data[];
extern "C" const int icon_blank_key_esc_png_size;
extern "C" const unsigned char icon_blank_key_ctrl_png_data[];
extern "C" const int icon_blank_key_ctrl_png_size;
extern "C" const unsigned char icon_blank_key_shift_png_data[];
extern "C" const int icon_blank_key_shift_png_size;
extern "C" const unsigned char icon_blank_key_delete_png_data[];
extern "C" const int icon_blank_key_delete_png_size;
extern "C" const unsigned char icon_key_left_png_data[];
extern "C" const int icon_key_left_png_size;
extern "C" const unsigned char icon_key_right_png_data[];
extern "C" const int icon_key_right_png_size;
extern "C" const unsigned char icon_key_up_png_data[];
extern "C" const int icon_key_up_png_size;
extern "C" const unsigned char icon_key_down_png_data[];
extern "C" const int icon_key_down_png_size;
extern "C" const unsigned char icon_mouse_lmb_png_data[];
extern "C" const int icon_mouse_lmb_png_size;
extern "C" const unsigned char icon_mouse_mmb_png_data[];
extern "C" const int icon_mouse_mmb_png_size;
extern "C" const unsigned char icon_mouse_rmb_png_data[];
extern "C" const int icon_mouse_rmb_png_size;
// These five are the large dialog and notice pictures. GlIcon in icons.cpp decodes an image only
// the first time its icon is drawn, so decoding these costs nothing until the dialog or notice
// showing them first appears.
extern "C" const unsigned char prefs_png_data[];
extern "C" const int prefs_png_size;
extern "C" const unsigned char prefs_tab_png_data[];
extern "C" const int prefs_tab_png_size;
extern "C" const unsigned char notation_key_png_data[];
extern "C" const int notation_key_png_size;
extern "C" const unsigned char about_2_png_data[];
extern "C" const int about_2_png_size;
extern "C" const unsigned char help_notice_png_data[];
extern "C" const int help_notice_png_size;
// These images are declared, and listed in the table, after the large pictures. A new image added
// at the very end of both lists leaves every existing row at its index, provided the Icon
// enumeration gains its value at the same end.
extern "C" const unsigned char icon_export_score_png_data[];
extern "C" const int icon_export_score_png_size;
extern "C" const unsigned char icon_loop_png_data[];
extern "C" const int icon_loop_png_size;
extern "C" const unsigned char icon_loop_on_png_data[];
extern "C" const int icon_loop_on_png_size;
extern "C" const unsigned char icon_slower_png_data[];
extern "C" const int icon_slower_png_size;
extern "C" const unsigned char icon_faster_png_data[];
extern "C" const int icon_faster_png_size;
extern "C" const unsigned char icon_practice_png_data[];
extern "C" const int icon_practice_png_size;
extern "C" const unsigned char icon_record_png_data[];
extern "C" const int icon_record_png_size;
extern "C" const unsigned char icon_recording_png_data[];
extern "C" const int icon_recording_png_size;

namespace {

// GetIconImage indexes this array directly by Icon value, so row i serves the Icon whose value is
// i, and the rows must keep the enumeration's order. Inserting a row in the middle moves every
// later icon onto the wrong picture. More initializers than kNumIcons will not compile; with
// fewer, the trailing rows are zero-initialized. Each row's name is the symbol stem without
// _png_data.
const IconImage images[kNumIcons] = {
    { icon_hot_png_data, icon_hot_png_size, 64, 64, 3, "icon_hot" },
    { icon_clicked_png_data, icon_clicked_png_size, 64, 64, 3, "icon_clicked" },
    { icon_new_file_png_data, icon_new_file_png_size, 32, 32, 4, "icon_new_file" },
    { icon_open_file_png_data, icon_open_file_png_size, 32, 32, 4, "icon_open_file" },
    { icon_save_file_png_data, icon_save_file_png_size, 32, 32, 4, "icon_save_file" },
    { icon_save_as_file_png_data, icon_save_as_file_png_size, 32, 32, 4, "icon_save_as_file" },
    { icon_import_tab_png_data, icon_import_tab_png_size, 32, 32, 4, "icon_import_tab" },
    { icon_export_pdf_png_data, icon_export_pdf_png_size, 32, 32, 4, "icon_export_pdf" },
    { icon_export_wav_png_data, icon_export_wav_png_size, 32, 32, 4, "icon_export_wav" },
    { icon_undo_png_data, icon_undo_png_size, 32, 32, 4, "icon_undo" },
    { icon_redo_png_data, icon_redo_png_size, 32, 32, 4, "icon_redo" },
    { icon_save_layout_png_data, icon_save_layout_png_size, 32, 32, 4, "icon_save_layout" },
    { icon_restore_layout_png_data, icon_restore_layout_png_size, 32, 32, 4, "icon_restore_layout" },
    { icon_preferences_png_data, icon_preferences_png_size, 32, 32, 4, "icon_preferences" },
    { icon_help_png_data, icon_help_png_size, 32, 32, 4, "icon_help" },
    { icon_about_png_data, icon_about_png_size, 32, 32, 4, "icon_about" },
    { icon_exit_png_data, icon_exit_png_size, 32, 32, 4, "icon_exit" },
    { icon_save_file_disabled_png_data, icon_save_file_disabled_png_size, 32, 32, 2, "icon_save_file_disabled" },
    { icon_export_wav_disabled_png_data, icon_export_wav_disabled_png_size, 32, 32, 2, "icon_export_wav_disabled" },
    { icon_undo_disabled_png_data, icon_undo_disabled_png_size, 32, 32, 2, "icon_undo_disabled" },
    { icon_redo_disabled_png_data, icon_redo_disabled_png_size, 32, 32, 2, "icon_redo_disabled" },
    { icon_restore_layout_disabled_png_data, icon_restore_layout_disabled_png_size, 32, 32, 2,
        "icon_restore_layout_disabled" },
    { icon_frame_pages_png_data, icon_frame_pages_png_size, 14, 15, 4, "icon_frame_pages" },
    { icon_increase_pages_png_data, icon_increase_pages_png_size, 23, 15, 4, "icon_increase_pages" },
    { icon_decrease_pages_png_data, icon_decrease_pages_png_size, 23, 15, 4, "icon_decrease_pages" },
    { icon_layout_up_png_data, icon_layout_up_png_size, 16, 16, 4, "icon_layout_up" },
    { icon_layout_down_png_data, icon_layout_down_png_size, 16, 16, 4, "icon_layout_down" },
    { icon_lock_closed_png_data, icon_lock_closed_png_size, 16, 16, 4, "icon_lock_closed" },
    { icon_lock_open_png_data, icon_lock_open_png_size, 16, 16, 4, "icon_lock_open" },
    { icon_arrow_to_layout_png_data, icon_arrow_to_layout_png_size, 11, 11, 4, "icon_arrow_to_layout" },
    { icon_frame_pages_disabled_png_data, icon_frame_pages_disabled_png_size, 14, 15, 2, "icon_frame_pages_disabled" },
    { icon_increase_pages_disabled_png_data, icon_increase_pages_disabled_png_size, 23, 15, 4,
        "icon_increase_pages_disabled" },
    { icon_decrease_pages_disabled_png_data, icon_decrease_pages_disabled_png_size, 23, 15, 4,
        "icon_decrease_pages_disabled" },
    { icon_layout_up_disabled_png_data, icon_layout_up_disabled_png_size, 16, 16, 2, "icon_layout_up_disabled" },
    { icon_layout_down_disabled_png_data, icon_layout_down_disabled_png_size, 16, 16, 2, "icon_layout_down_disabled" },
    { icon_arrow_to_editor_png_data, icon_arrow_to_editor_png_size, 11, 11, 4, "icon_arrow_to_editor" },
    { icon_quant_1_png_data, icon_quant_1_png_size, 8, 13, 4, "icon_quant_1" },
    { icon_quant_2_png_data, icon_quant_2_png_size, 8, 13, 4, "icon_quant_2" },
    { icon_quant_3_png_data, icon_quant_3_png_size, 8, 13, 4, "icon_quant_3" },
    { icon_quant_4_png_data, icon_quant_4_png_size, 8, 13, 4, "icon_quant_4" },
    { icon_quant_5_png_data, icon_quant_5_png_size, 8, 13, 4, "icon_quant_5" },
    { icon_quant_6_png_data, icon_quant_6_png_size, 8, 13, 4, "icon_quant_6" },
    { icon_editor_left_png_data, icon_editor_left_png_size, 16, 16, 4, "icon_editor_left" },
    { icon_editor_right_png_data, icon_editor_right_png_size, 16, 16, 4, "icon_editor_right" },
    { icon_box_closed_png_data, icon_box_closed_png_size, 16, 16, 4, "icon_box_closed" },
    { icon_box_open_png_data, icon_box_open_png_size, 16, 16, 4, "icon_box_open" },
    { icon_editor_left_disabled_png_data, icon_editor_left_disabled_png_size, 16, 16, 2, "icon_editor_left_disabled" },
    { icon_editor_right_disabled_png_data, icon_editor_right_disabled_png_size, 16, 16, 2,
        "icon_editor_right_disabled" },
    { icon_insert_bar_png_data, icon_insert_bar_png_size, 16, 16, 4, "icon_insert_bar" },
    { icon_duplicate_bar_png_data, icon_duplicate_bar_png_size, 16, 16, 4, "icon_duplicate_bar" },
    { icon_remove_bar_png_data, icon_remove_bar_png_size, 16, 16, 4, "icon_remove_bar" },
    { icon_increase_notes_png_data, icon_increase_notes_png_size, 16, 16, 4, "icon_increase_notes" },
    { icon_decrease_notes_png_data, icon_decrease_notes_png_size, 16, 16, 4, "icon_decrease_notes" },
    { icon_repeat_bar_png_data, icon_repeat_bar_png_size, 16, 16, 4, "icon_repeat_bar" },
    { icon_repeat_two_bars_png_data, icon_repeat_two_bars_png_size, 16, 16, 4, "icon_repeat_two_bars" },
    { icon_begin_repeat_png_data, icon_begin_repeat_png_size, 16, 16, 4, "icon_begin_repeat" },
    { icon_end_repeat_png_data, icon_end_repeat_png_size, 16, 16, 4, "icon_end_repeat" },
    { icon_play_png_data, icon_play_png_size, 16, 16, 4, "icon_play" },
    { icon_play_autoscroll_png_data, icon_play_autoscroll_png_size, 16, 16, 4, "icon_play_autoscroll" },
    { icon_eye_png_data, icon_eye_png_size, 16, 16, 4, "icon_eye" },
    { icon_road_map_png_data, icon_road_map_png_size, 16, 16, 4, "icon_road_map" },
    { icon_stop_png_data, icon_stop_png_size, 16, 16, 4, "icon_stop" },
    { icon_duplicate_bar_disabled_png_data, icon_duplicate_bar_disabled_png_size, 16, 16, 2,
        "icon_duplicate_bar_disabled" },
    { icon_remove_bar_disabled_png_data, icon_remove_bar_disabled_png_size, 16, 16, 2, "icon_remove_bar_disabled" },
    { icon_increase_notes_disabled_png_data, icon_increase_notes_disabled_png_size, 16, 16, 2,
        "icon_increase_notes_disabled" },
    { icon_decrease_notes_disabled_png_data, icon_decrease_notes_disabled_png_size, 16, 16, 2,
        "icon_decrease_notes_disabled" },
    { icon_repeat_bar_disabled_png_data, icon_repeat_bar_disabled_png_size, 16, 16, 2, "icon_repeat_bar_disabled" },
    { icon_repeat_two_bars_disabled_png_data, icon_repeat_two_bars_disabled_png_size, 16, 16, 2,
        "icon_repeat_two_bars_disabled" },
    { icon_play_disabled_png_data, icon_play_disabled_png_size, 16, 16, 2, "icon_play_disabled" },
    { icon_play_autoscroll_disabled_png_data, icon_play_autoscroll_disabled_png_size, 16, 16, 4,
        "icon_play_autoscroll_disabled" },
    { icon_blank_key_png_data, icon_blank_key_png_size, 18, 18, 4, "icon_blank_key" },
    { icon_blank_key_f1_png_data, icon_blank_key_f1_png_size, 20, 18, 4, "icon_blank_key_f1" },
    { icon_blank_key_esc_png_data, icon_blank_key_esc_png_size, 26, 18, 4, "icon_blank_key_esc" },
    { icon_blank_key_ctrl_png_data, icon_blank_key_ctrl_png_size, 28, 18, 4, "icon_blank_key_ctrl" },
    { icon_blank_key_shift_png_data, icon_blank_key_shift_png_size, 35, 18, 4, "icon_blank_key_shift" },
    { icon_blank_key_delete_png_data, icon_blank_key_delete_png_size, 27, 18, 4, "icon_blank_key_delete" },
    { icon_key_left_png_data, icon_key_left_png_size, 18, 18, 4, "icon_key_left" },
    { icon_key_right_png_data, icon_key_right_png_size, 18, 18, 4, "icon_key_right" },
    { icon_key_up_png_data, icon_key_up_png_size, 18, 18, 4, "icon_key_up" },
    { icon_key_down_png_data, icon_key_down_png_size, 18, 18, 4, "icon_key_down" },
    { icon_mouse_lmb_png_data, icon_mouse_lmb_png_size, 16, 16, 4, "icon_mouse_lmb" },
    { icon_mouse_mmb_png_data, icon_mouse_mmb_png_size, 16, 16, 4, "icon_mouse_mmb" },
    { icon_mouse_rmb_png_data, icon_mouse_rmb_png_size, 16, 16, 4, "icon_mouse_rmb" },
    { prefs_png_data, prefs_png_size, 1024, 1024, 4, "prefs" },
    { prefs_tab_png_data, prefs_tab_png_size, 256, 64, 4, "prefs_tab" },
    { notation_key_png_data, notation_key_png_size, 512, 32, 4, "notation_key" },
    { about_2_png_data, about_2_png_size, 1024, 1024, 4, "about_2" },
    { help_notice_png_data, help_notice_png_size, 512, 64, 4, "help_notice" },
    { icon_export_score_png_data, icon_export_score_png_size, 32, 32, 4, "icon_export_score" },
    { icon_loop_png_data, icon_loop_png_size, 16, 16, 4, "icon_loop" },
    { icon_loop_on_png_data, icon_loop_on_png_size, 16, 16, 4, "icon_loop_on" },
    { icon_slower_png_data, icon_slower_png_size, 16, 16, 4, "icon_slower" },
    { icon_faster_png_data, icon_faster_png_size, 16, 16, 4, "icon_faster" },
    { icon_practice_png_data, icon_practice_png_size, 16, 16, 4, "icon_practice" },
    { icon_record_png_data, icon_record_png_size, 32, 32, 4, "icon_record" },
    { icon_recording_png_data, icon_recording_png_size, 32, 32, 4, "icon_recording" },
};

} // namespace

// Returns the row for icon by reference. The table has static storage duration, so the reference
// stays valid for the whole run. The icon must lie in 0..kNumIcons-1, as the index is not checked.
// GlIcon calls this when the icon's texture name is still 0, that is, on its first draw after
// InitIcons, and hands png and length to InitIcon.
const IconImage& GetIconImage(Icon icon)
{
    // The Icon value is the array index: value 0 gives the icon_hot row and value 2 the
    // icon_new_file row. Of the row, InitIcon uses only png and length. The texture's size and
    // format come from what stbi_load_from_memory reads in the PNG itself, loaded with 0 requested
    // components so the file's own count picks GL_LUMINANCE through GL_RGBA. Changing the three
    // numbers in a row therefore leaves the uploaded texture as it was.
    return images[icon];
}
