// The shell's state as in a 1024 x 768 window with the splitter in the middle, without a window: default
// preferences, the glyphs loaded, the editor camera placed for the editor pane.
#pragma once

#include "app/settings.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/codes.h"

inline void SetUpWindowlessShell()
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    window_width = 1024, window_height = 768, splitter_y = 384;
    splitter_frac = 0.5f;
    editor_pane_collapsed = false;
    SetEditorZoomFromSplitter();
    CenterEditorVertically(window_height);
}
