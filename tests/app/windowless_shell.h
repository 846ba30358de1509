// The shell's state as in a 1024 x 768 window with the splitter in the middle, without a window: default
// preferences, the glyphs loaded, the editor camera placed for the editor pane.
#pragma once

#include "editing/settings.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/codes.h"

inline void SetUpWindowlessShell()
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    shell.window_width = 1024, shell.window_height = 768, splitter.y = 384;
    splitter.frac = 0.5f;
    splitter.editor_pane_collapsed = false;
    SetEditorZoomFromSplitter();
    CenterEditorVertically(shell.window_height);
}
