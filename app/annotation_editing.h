// Editing the text blocks on the pages: creating (T), removing (R) and making the music avoid them or not
// (O), moving (left drag), resizing (right drag), and editing the text in place after a double click,
// with a blinking cursor. A song-information block mirrors its text into the song information.
#pragma once

#include "engrave/annotations.h"

#include <cstdint>
#include <string>
#include <vector>

// Globals — main thread.
extern int focus_anno_idx; // the annotation whose text is being edited, -1 none
extern int dragging_anno_idx; // the annotation being moved (dragging_mode 8) or resized (9)
extern int text_line_pos, text_cursor_pos; // the text cursor: line, and the character it stands before
extern int text_anchor_line, text_anchor_pos; // the selection's other end (line -1: no selection)
extern int overwrite_text_pos; // the character the key callback inserted this frame, -1 none
extern bool show_text_cursor;
extern uint64_t text_cursor_time; // start of the cursor's blink phase
extern bool annotation_edited; // the edited text changed since its edit began
extern float initial_anno_x, initial_anno_y, initial_anno_height_in_pnts;

// Erases the edited annotation when its text is blank; true when it did.
bool EraseFocusAnnotationIfBlank();
// Copies the edited song-information block's text into the song information.
void HandleFocusAnnotationEdit();
void SetTextCursorPos(float x);
// Ends an edit: erases a blank block, records "edit text" when the text changed, clears the focus.
void FinishAnnotationEdit();

// Keys while a block is edited; true when the key was taken: characters (replacing the selection), Enter,
// Backspace, Delete, arrows, Home and End (with Shift extending the selection), Ctrl+A (the block's text),
// Ctrl+C / Ctrl+X / Ctrl+V (the desktop's clipboard).
bool AnnotationTextKey(int key, int mods);
bool HasTextSelection();
std::string SelectedText(); // lines joined by line feeds
// A left press over the edited block at now: places the cursor and starts a selection drag; a second press
// within the double-click time selects the word, a third the line. False when the press is elsewhere.
bool PressInEditedText(uint64_t now);
// The mouse moving while a selection is dragged.
void DragTextSelection();
// A character event: replaces the character the key callback guessed.
void AnnotationCharacter(unsigned int codepoint);
// T over the pages: a new block at the mouse, edited at once.
void CreateAnnotationAtMouse();
// R and O over a block; false when no block is under the mouse.
bool RemoveAnnotationAtMouse();
bool ToggleAnnotationOverlapAtMouse();
// Presses over the pages: a double click starts an edit, a left press a move, a right press a resize;
// false when no block is under the mouse.
bool PressOnAnnotation(bool left, bool double_click);
// Cursor movement during a move or resize (modes 8 and 9), and the release that records the undo state.
void DragAnnotation();
void ReleaseAnnotation(bool left);
// What the layout overlays show of the blocks this frame: the edited block's box with the blinking text
// cursor, or the block under the mouse with the name of its kind. Sets the status text that goes with it.
struct AnnotationOverlay {
    enum Kind { None, Editing, Hot } kind = None;
    TextBox box {}; // layout coordinates
    std::vector<TextBox> selection; // the selected text's boxes, a line each
    bool cursor = false; // the text cursor, a vertical line at cursor_x
    float cursor_x = 0, cursor_y0 = 0, cursor_y1 = 0;
    bool blocker = false; // the hot block keeps the music away
    const char* label = nullptr; // the hot block's kind, shown above it until it is moved or resized
};
AnnotationOverlay UpdateAnnotationOverlay(uint64_t now);
