// The preference values the program starts with, kept in one place. The settings files read over these
// defaults once they exist.
#pragma once

// Globals — preferences that are not part of the document (main thread).
extern char log_folder[1024]; // where the tab importer writes its annotated log
extern bool save_log_file;
extern bool auto_open_log_file;

// Derived page geometry and the layout sliders' positions (recomputed by ApplyPageFormatting).
extern float page_width, page_height, staves_height;
extern int num_pages_per_row; // pages side by side in the layout pane, 1..8
extern int strip_width_slider_val, ideal_staff_spacing_slider_val, blend_slider_val, duration_slider_val;

// Sets every preference (song information, audio, notation key, page formatting, log options) to its
// default and recomputes what derives from them.
void SetDefaultPrefs();
// Page size from the staff width and margins, and the slider positions from the page-formatting values.
void ApplyPageFormatting();
