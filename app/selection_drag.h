// The selection rectangle dragged over the editor grid (the notes inside it are copied, cut or deleted by
// the note clipboard, editing/note_clipboard.h).
#pragma once

// Starts the drag at the armed press position (pixels from the top-left).
void StartSelectionDrag(float press_x, float press_y);
// Every frame during the drag: the rectangle follows the mouse and the editor scrolls at the edges (the
// rectangle is drawn with the editor overlays).
void UpdateSelectionDrag();
