// Redraw requests: how the rest of the program tells the panes that what they show has changed. Each
// pane accumulates anti-aliasing passes (epass, lpass) until it holds all of them; a request starts the
// pane's accumulation again. Only RequestRedraw resets the counters and only the pane drawing (the frame
// loop) advances them.
#pragma once

enum RedrawPanes : int {
    kEditorPane = 1,
    kLayoutPane = 2,
    kBothPanes = kEditorPane | kLayoutPane,
};

// Globals — main thread. Anti-aliasing passes drawn into the editor and the layout pane so far.
extern int epass, lpass;

// Makes the next frames draw the given panes again.
void RequestRedraw(int panes);
