// Editing the text blocks on the pages: creating (T), removing (R) and making the music avoid them or not
// (O), moving (left drag), resizing (right drag), and editing the text in place after a double click,
// with a blinking cursor. A song-information block mirrors its text into the song information.
#pragma once

#include "engrave/annotations.h"

#include <cstdint>
#include <string>
#include <vector>

// The text block being edited or dragged (main thread). The pages' clicks and keys write it; a new
// document, Escape and a click elsewhere end the edit.
struct TextEditing {
    int focus_anno_idx = -1; // the annotation whose text is being edited, -1 none
    int dragging_anno_idx = -1; // the annotation being moved or resized (the pointer's drag says which)
    int text_line_pos = 0, text_cursor_pos = 0; // the text cursor: line, and the character it stands before
    int text_anchor_line = -1, text_anchor_pos = 0; // the selection's other end (line -1: no selection)
    int overwrite_text_pos = -1; // the character the key callback inserted this frame, -1 none
    bool show_text_cursor = false; // the blink phase: the frame loop
    uint64_t text_cursor_time = 0; // start of the cursor's blink phase: every key and click restarts it
    bool annotation_edited = false; // the edited text changed since its edit began
    // The block's place and size when a move or resize began.
    float initial_anno_x = 0, initial_anno_y = 0, initial_anno_height_in_pnts = 0;
};
extern TextEditing text_edit;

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
