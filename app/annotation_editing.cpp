// Annotation editing on the pages. An edit is one undo step, recorded when it ends; moves and resizes
// record theirs when the button is released; T, R and O act at once.
#include "app/annotation_editing.h"
#include "score/text.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include "engrave/annotations.h"
#include "app/input.h"
#include "app/panes.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "app/views.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "editing/settings.h"
#include "score/undo.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

TextEditing text_edit;

namespace {

// A block whose flags share any bit with this mask is treated as a song-information block: it is
// held to one line of at most 63 bytes, and Enter is ignored in it.
const int kKindBits = 124;

// Links one song-information kind to its overlay label, its status-line prompt and the
// song-information buffer that mirrors its first line.
struct KindInfo {
    uint8_t bit;
    const char* label;
    const char* status;
    char* text;
};
// KindOf takes the first entry whose bit is set, so when flags carry several kind bits the table
// order decides.
const KindInfo kKinds[5] = {
    { Annotation::Title, "Title", "Edit title text (single line only)", doc_settings.title },
    { Annotation::Subtitle, "Subtitle", "Edit subtitle text (single line only)", doc_settings.subtitle },
    { Annotation::Composer, "Composer", "Edit composer text (single line only)", doc_settings.composer },
    { Annotation::Transcriber, "Transcriber", "Edit transcriber text (single line only)", doc_settings.transcriber },
    { Annotation::Tempo, "Tempo", "Edit tempo text (single line only)", doc_settings.tempo },
};

const KindInfo* KindOf(const Annotation& a)
{
    for (const KindInfo& k : kKinds)
        if (a.flags & k.bit) return &k;
    return nullptr;
}

// Yields an empty string for an index out of range or a line with no bytes; otherwise it reads the
// stored bytes up to their terminating NUL.
std::string Line(const Annotation& a, int i)
{
    if (i < 0 || i >= static_cast<int>(a.lines.size()) || a.lines[static_cast<size_t>(i)].empty()) return "";
    return std::string(a.lines[static_cast<size_t>(i)].data());
}

// Stores the text with a trailing NUL so that Line can read it back; the index must already name
// an existing line.
void SetLine(Annotation& a, int i, const std::string& text)
{
    std::vector<char>& line = a.lines[static_cast<size_t>(i)];
    line.assign(text.begin(), text.end());
    line.push_back('\0');
}

// Null when nothing is focused (index -1) or when the index has gone past the end of annotations,
// for example after a block was erased.
Annotation* Focus()
{
    if (text_edit.focus_anno_idx < 0 || text_edit.focus_anno_idx >= static_cast<int>(annotations.size()))
        return nullptr;
    return &annotations[static_cast<size_t>(text_edit.focus_anno_idx)];
}

void MouseLayoutPoint(float& x, float& y)
{
    ComputeLayoutMousePos(x, y);
}

// Restarts the blink phase with the cursor shown, so the cursor is visible right after every key
// or click that calls this.
void Blink()
{
    text_edit.show_text_cursor = true;
    text_edit.text_cursor_time = Now();
}

// After a change of the edited text: mirror it, relayout when asked and the block is a blocker, mark.
void Modified(bool relayout)
{
    // The song information is refreshed before the ScopedEdit is made.
    HandleFocusAnnotationEdit();
    const Annotation* a = Focus();
    text_edit.annotation_edited = true;
    // The music keeps its place unless it avoids the block.
    ScopedEdit e(
        relayout && a && (a->flags & Annotation::Blocker) ? EditScope::Annotations : EditScope::AnnotationText);
}

// [SECTION] Selection: from the anchor to the cursor, over lines.

struct TextPoint {
    int line, pos;
};
// Orders positions by line first and then by byte offset in the line.
bool Before(TextPoint a, TextPoint b)
{
    return a.line < b.line || (a.line == b.line && a.pos < b.pos);
}
// An anchor sitting on the cursor counts as no selection, so a plain press, which sets the anchor
// to the cursor, selects nothing until the pointer moves.
bool Selecting()
{
    return text_edit.text_anchor_line >= 0
        && (text_edit.text_anchor_line != text_edit.text_line_pos
            || text_edit.text_anchor_pos != text_edit.text_cursor_pos);
}
void SelectionRange(TextPoint& from, TextPoint& to)
{
    const TextPoint anchor { text_edit.text_anchor_line, text_edit.text_anchor_pos },
        cursor { text_edit.text_line_pos, text_edit.text_cursor_pos };
    from = Before(anchor, cursor) ? anchor : cursor;
    to = Before(anchor, cursor) ? cursor : anchor;
}
// A movement key: with Shift it extends the selection (from where the cursor was), without it ends it.
void MoveFrom(int mods)
{
    // With Shift, the anchor is set only when there is none yet, so repeated Shift moves keep
    // extending from the same starting point.
    if (!(mods & GLFW_MOD_SHIFT))
        text_edit.text_anchor_line = -1;
    else if (text_edit.text_anchor_line < 0)
        text_edit.text_anchor_line = text_edit.text_line_pos, text_edit.text_anchor_pos = text_edit.text_cursor_pos;
}
// Removes the selected text (the cursor goes to its start); false when nothing is selected.
bool DeleteSelection(Annotation& a)
{
    // The anchor is cleared even when nothing is selected, so callers can call this before any
    // edit.
    if (!Selecting()) {
        text_edit.text_anchor_line = -1;
        return false;
    }
    TextPoint from, to;
    SelectionRange(from, to);
    const std::string head = Line(a, from.line).substr(0, static_cast<size_t>(from.pos));
    const std::string tail = Line(a, to.line).substr(static_cast<size_t>(to.pos));
    SetLine(a, from.line, head + tail);
    a.lines.erase(a.lines.begin() + from.line + 1, a.lines.begin() + to.line + 1);
    text_edit.text_line_pos = from.line, text_edit.text_cursor_pos = from.pos;
    text_edit.text_anchor_line = -1;
    return true;
}
// The line under layout y and the character boundary nearest layout x in it.
void PlaceCursorAt(const Annotation& a, float x, float y)
{
    const float s = a.height_in_pnts, adv = codes.GetTextAdvanceY(s), d = codes.GetTextDescent(s);
    const int k = std::max(1, static_cast<int>(a.lines.size()));
    const float yk = a.y - adv * static_cast<float>(k - 1);
    text_edit.text_line_pos = std::clamp((k - 1) - static_cast<int>(std::floor((y - (yk + d)) / adv)), 0, k - 1);
    // This runs after text_line_pos is set because SetTextCursorPos measures the current line.
    SetTextCursorPos(x);
}
// The word at the cursor (the characters between spaces), or the whole line.
void SelectAround(const Annotation& a, bool whole_line)
{
    const std::string line = Line(a, text_edit.text_line_pos);
    // When the cursor is on a space, neither loop moves, so the selection is empty. Example: in
    // "ab cd" with the cursor at 4, from goes back to 3 and to goes forward to 5, selecting "cd".
    int from = whole_line ? 0 : text_edit.text_cursor_pos,
        to = whole_line ? static_cast<int>(line.size()) : text_edit.text_cursor_pos;
    if (!whole_line) {
        while (from > 0 && line[static_cast<size_t>(from - 1)] != ' ')
            from--;
        while (to < static_cast<int>(line.size()) && line[static_cast<size_t>(to)] != ' ')
            to++;
    }
    text_edit.text_anchor_line = text_edit.text_line_pos, text_edit.text_anchor_pos = from;
    text_edit.text_cursor_pos = to;
}
// Presses on the edited block within the double-click time of each other: 1, 2 (a word), 3 (a line).
uint64_t last_text_press;
int text_presses;
int CountPress(uint64_t now)
{
    // The tick difference is divided by 1e9 before it is compared with shell.double_click_time. A
    // press that comes too late starts the count again at 1.
    const bool again = static_cast<double>(now - last_text_press) / 1e9 < shell.double_click_time;
    text_presses = again ? text_presses + 1 : 1;
    last_text_press = now;
    return text_presses;
}
// Pasted text as the block can hold it: the program's characters, line feeds kept (a song-information
// block: its first line alone).
std::vector<std::string> PastedLines(const std::string& clipboard, bool one_line)
{
    // The result always holds at least one, possibly empty, line. A tab becomes a space. Control
    // characters, 127 and code points that Cp1252OfCodepoint rejects are dropped.
    const std::string text = TextFromOutside(clipboard);
    std::vector<std::string> lines(1);
    for (const char* p = text.c_str(); *p;) {
        const uint32_t c = NextCodepoint(p);
        if (c == '\n') {
            // In a song-information block, everything after the first line feed is discarded.
            if (one_line) break;
            lines.emplace_back();
        } else if (c == '\t') {
            lines.back() += ' ';
        } else if (c >= 32 && c != 127 && Cp1252OfCodepoint(c) >= 0) {
            AppendUtf8(lines.back(), c);
        }
    }
    return lines;
}

} // namespace

bool HasTextSelection()
{
    // True only when a block is focused and its anchor differs from the cursor.
    return Focus() && Selecting();
}

std::string SelectedText()
{
    const Annotation* a = Focus();
    if (!a || !Selecting()) return "";
    TextPoint from, to;
    SelectionRange(from, to);
    std::string text;
    for (int l = from.line; l <= to.line; l++) {
        const std::string line = Line(*a, l);
        // The first line is cut from from.pos and the last up to to.pos; lines in between are
        // taken whole and joined with line feeds.
        const size_t start = l == from.line ? static_cast<size_t>(from.pos) : 0;
        const size_t end = l == to.line ? static_cast<size_t>(to.pos) : line.size();
        text += (l > from.line ? "\n" : "") + line.substr(start, end - start);
    }
    return text;
}

bool PressInEditedText(uint64_t now)
{
    const Annotation* a = Focus();
    if (!a) return false;
    float x, y;
    MouseLayoutPoint(x, y);
    const TextBox b = AnnotationBox(*a);
    // The box is widened by 0.75 on each side, the same margin the overlay draws around the edited
    // block.
    if (x < b.left - 0.75f || x > b.right + 0.75f || y < b.bottom || y > b.top) return false;
    PlaceCursorAt(*a, x, y);
    // A press that follows the double click which began the edit continues that count, because
    // PressOnAnnotation sets the count to 2.
    const int presses = CountPress(now);
    if (presses >= 2) {
        SelectAround(*a, presses >= 3);
    } else {
        // A single press puts the anchor on the cursor, and DragTextSelection then moves only the
        // cursor.
        text_edit.text_anchor_line = text_edit.text_line_pos, text_edit.text_anchor_pos = text_edit.text_cursor_pos;
        mouse.drag = DragMode::TextSelection;
    }
    Blink();
    RequestRedraw(kLayoutPane);
    return true;
}

void DragTextSelection()
{
    const Annotation* a = Focus();
    // Does nothing unless a press in the edited text started the selection drag.
    if (!a || mouse.drag != DragMode::TextSelection) return;
    float x, y;
    MouseLayoutPoint(x, y);
    PlaceCursorAt(*a, x, y);
    Blink();
}

bool EraseFocusAnnotationIfBlank()
{
    const Annotation* a = Focus();
    if (!a) return false;
    // The block counts as blank when every line holds only spaces, which includes lines that are
    // empty.
    for (size_t i = 0; i < a->lines.size(); i++)
        for (char c : Line(*a, static_cast<int>(i)))
            if (c != ' ') return false;
    ScopedEdit e(EditScope::Annotations);
    // The focus index is left as it is; FinishAnnotationEdit clears it afterwards.
    annotations.erase(annotations.begin() + text_edit.focus_anno_idx);
    return true;
}

void HandleFocusAnnotationEdit()
{
    Annotation* a = Focus();
    if (!a) return;
    const KindInfo* k = KindOf(*a);
    if (!k) return;
    CopyString(k->text, 64, Line(*a, 0).c_str());
    UpdateSongInfoAnnotation(static_cast<Annotation::Flags>(k->bit), k->text, false);
    // A change to the tempo text also recomputes ComputeSecsPerNote.
    if (k->bit == Annotation::Tempo) ComputeSecsPerNote();
}

void SetTextCursorPos(float x)
{
    const Annotation* a = Focus();
    if (!a) return;
    const std::string line = Line(*a, text_edit.text_line_pos);
    const float s = a->height_in_pnts;
    int pos = 0; // a byte offset at the start of a character
    // Steps through whole characters and stops at the first one whose midpoint is at or right of
    // x. Example: if x is past the midpoint of the first character but before that of the second,
    // pos ends at the second character's start.
    for (size_t i = 0; i < line.size();) {
        const int len = CharacterLength(line.c_str() + i);
        const float before = codes.GetTextWidth(line.c_str(), s, static_cast<int>(i));
        const float own = codes.GetTextWidth(line.c_str() + i, s, len);
        if (a->x + before + own / 2 >= x) break;
        i += static_cast<size_t>(len);
        pos = static_cast<int>(i);
    }
    text_edit.text_cursor_pos = pos;
}

void FinishAnnotationEdit()
{
    if (text_edit.focus_anno_idx == -1) return;
    // The blank block is erased before the undo step is recorded.
    EraseFocusAnnotationIfBlank();
    if (text_edit.annotation_edited) {
        RecordEdit("edit text");
        text_edit.annotation_edited = false;
    }
    // The focus is cleared after the erase, since the erase finds the block through the focus
    // index.
    text_edit.focus_anno_idx = -1;
    text_edit.text_anchor_line = -1;
}

bool AnnotationTextKey(int key, int mods)
{
    Annotation* a = Focus();
    if (!a) return false;
    // song_info decides the one-line rule and the 63-byte limit below.
    const bool song_info = (a->flags & kKindBits) != 0;
    std::string line = Line(*a, text_edit.text_line_pos);
    const int n = static_cast<int>(line.size());
    // Clamped because the cursor may be past the end of this line, for example after moving to a
    // shorter one; n is the length before any selection is removed.
    text_edit.text_cursor_pos = std::clamp(text_edit.text_cursor_pos, 0, n);
    const bool control = (mods & GLFW_MOD_CONTROL) != 0;
    // Each of these four keys returns true even when it does nothing, for example Ctrl+C without a
    // selection.
    if (control && (key == GLFW_KEY_A || key == GLFW_KEY_C || key == GLFW_KEY_X || key == GLFW_KEY_V)) {
        if (key == GLFW_KEY_A) { // the block's text
            text_edit.text_anchor_line = 0, text_edit.text_anchor_pos = 0;
            text_edit.text_line_pos = static_cast<int>(a->lines.size()) - 1;
            text_edit.text_cursor_pos = static_cast<int>(Line(*a, text_edit.text_line_pos).size());
        } else if (key == GLFW_KEY_V) {
            // The pasted lines between the text before the cursor and the text after it.
            std::vector<std::string> pasted = PastedLines(MacGetClipboardText(), song_info);
            DeleteSelection(*a);
            const std::string at = Line(*a, text_edit.text_line_pos);
            const std::string head = at.substr(0, static_cast<size_t>(text_edit.text_cursor_pos));
            const std::string tail = at.substr(static_cast<size_t>(text_edit.text_cursor_pos));
            // Only the first pasted line is kept in a song-information block, so the trim applies
            // to it alone. FitUtf8 cuts it to the room left after head and tail, and that room is
            // taken as 0 when they already use 63 bytes or more.
            if (song_info) // one line, within the field's 63 bytes
                pasted[0].resize(FitUtf8(pasted[0].c_str(), 63 - std::min<size_t>(63, head.size() + tail.size())));
            // Example: head "ab", tail "cd" and pasted {"X","Y"} give lines "abX" and "Ycd", with
            // the cursor at position 1 of the second. A single "X" gives "abXcd" with the cursor
            // at 3.
            const size_t end = (pasted.size() == 1 ? head.size() : 0) + pasted.back().size();
            pasted.front().insert(0, head);
            pasted.back() += tail;
            for (size_t i = 0; i < pasted.size(); i++) {
                if (i > 0)
                    a->lines.insert(
                        a->lines.begin() + text_edit.text_line_pos + static_cast<int>(i), std::vector<char> { '\0' });
                SetLine(*a, text_edit.text_line_pos + static_cast<int>(i), pasted[i]);
            }
            text_edit.text_line_pos += static_cast<int>(pasted.size()) - 1;
            text_edit.text_cursor_pos = static_cast<int>(end);
            Modified(true);
        } else if (Selecting()) {
            MacSetClipboardText(SelectedText());
            if (key == GLFW_KEY_X) {
                DeleteSelection(*a);
                Modified(true);
            }
        }
        Blink();
        RequestRedraw(kLayoutPane);
        return true;
    }
    // GLFW reports letter keys as uppercase codes, so the case is chosen from Shift and Caps Lock.
    // The byte inserted here is a first guess that AnnotationCharacter then replaces.
    if (key >= 32 && key <= 126 && !control) {
        if (DeleteSelection(*a)) { // typing replaces the selection
            line = Line(*a, text_edit.text_line_pos);
            Modified(false);
        }
        // At 63 bytes the key is taken but no byte is inserted.
        if (song_info && static_cast<int>(line.size()) >= 63) return true;
        const bool shift = (mods & GLFW_MOD_SHIFT) != 0, caps = (mods & GLFW_MOD_CAPS_LOCK) != 0;
        const char c = static_cast<char>(shift != caps ? key : std::tolower(key));
        line.insert(line.begin() + text_edit.text_cursor_pos, c);
        SetLine(*a, text_edit.text_line_pos, line);
        // Records where the guessed byte went, so the character event that follows can overwrite
        // it.
        text_edit.overwrite_text_pos = text_edit.text_cursor_pos;
        text_edit.text_cursor_pos++;
        Modified(false);
        return true;
    }
    switch (key) {
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        if (song_info) return true;
        // The line is read again after the selection is removed, so the split uses the text that
        // is left.
        if (DeleteSelection(*a)) line = Line(*a, text_edit.text_line_pos);
        a->lines.insert(a->lines.begin() + text_edit.text_line_pos + 1, std::vector<char> { '\0' });
        // The part after the cursor is stored in a new line first, before the current line is cut
        // short.
        SetLine(*a, text_edit.text_line_pos + 1, line.substr(static_cast<size_t>(text_edit.text_cursor_pos)));
        SetLine(*a, text_edit.text_line_pos, line.substr(0, static_cast<size_t>(text_edit.text_cursor_pos)));
        text_edit.text_line_pos++;
        text_edit.text_cursor_pos = 0;
        Modified(true);
        return true;
    case GLFW_KEY_BACKSPACE:
        if (DeleteSelection(*a)) { // the selection goes
        } else if (text_edit.text_cursor_pos > 0) {
            // PreviousCharacterStart steps back over a whole multibyte character, not one byte.
            const int from = PreviousCharacterStart(line.c_str(), text_edit.text_cursor_pos);
            line.erase(line.begin() + from, line.begin() + text_edit.text_cursor_pos);
            SetLine(*a, text_edit.text_line_pos, line);
            text_edit.text_cursor_pos = from;
        } else if (text_edit.text_line_pos > 0) {
            // Backspace at the start of a line joins it onto the line above, and the cursor lands
            // where the two lines meet.
            const std::string above = Line(*a, text_edit.text_line_pos - 1);
            SetLine(*a, text_edit.text_line_pos - 1, above + line);
            a->lines.erase(a->lines.begin() + text_edit.text_line_pos);
            text_edit.text_line_pos--;
            text_edit.text_cursor_pos = static_cast<int>(above.size());
        } else {
            // Backspace at the very start of the text changes nothing, so the edit is not marked.
            return true;
        }
        Modified(true);
        return true;
    case GLFW_KEY_DELETE:
        if (DeleteSelection(*a)) { // the selection goes
        } else if (text_edit.text_cursor_pos < n) {
            line.erase(line.begin() + text_edit.text_cursor_pos,
                line.begin() + text_edit.text_cursor_pos + CharacterLength(line.c_str() + text_edit.text_cursor_pos));
            SetLine(*a, text_edit.text_line_pos, line);
        } else if (text_edit.text_line_pos + 1 < static_cast<int>(a->lines.size())) {
            // Delete at the end of a line pulls the next line up into this one.
            SetLine(*a, text_edit.text_line_pos, line + Line(*a, text_edit.text_line_pos + 1));
            a->lines.erase(a->lines.begin() + text_edit.text_line_pos + 1);
        } else {
            return true;
        }
        Modified(true);
        return true;
    case GLFW_KEY_RIGHT:
        MoveFrom(mods);
        // At the end of a line the cursor wraps to the start of the next line; at the end of the
        // last line it stays where it is.
        if (text_edit.text_cursor_pos < n) {
            text_edit.text_cursor_pos += CharacterLength(line.c_str() + text_edit.text_cursor_pos);
            Blink();
        } else if (text_edit.text_line_pos + 1 < static_cast<int>(a->lines.size())) {
            text_edit.text_line_pos++;
            text_edit.text_cursor_pos = 0;
        }
        return true;
    case GLFW_KEY_LEFT:
        MoveFrom(mods);
        if (text_edit.text_cursor_pos > 0) {
            text_edit.text_cursor_pos = PreviousCharacterStart(line.c_str(), text_edit.text_cursor_pos);
            Blink();
        } else if (text_edit.text_line_pos > 0) {
            text_edit.text_line_pos--;
            text_edit.text_cursor_pos = static_cast<int>(Line(*a, text_edit.text_line_pos).size());
        }
        return true;
    case GLFW_KEY_DOWN:
    case GLFW_KEY_UP: {
        MoveFrom(mods);
        const int to = text_edit.text_line_pos + (key == GLFW_KEY_DOWN ? 1 : -1);
        if (to < 0 || to >= static_cast<int>(a->lines.size())) return true;
        // The horizontal position is measured on the current line, and the line is changed before
        // SetTextCursorPos so that it searches the target line for the nearest boundary.
        const float x = a->x + codes.GetTextWidth(line.c_str(), a->height_in_pnts, text_edit.text_cursor_pos);
        text_edit.text_line_pos = to;
        SetTextCursorPos(x);
        Blink();
        return true;
    }
    case GLFW_KEY_HOME:
        MoveFrom(mods);
        text_edit.text_cursor_pos = 0;
        // With Control, Home and End go to the start or end of the whole text, not just the line.
        if (mods & GLFW_MOD_CONTROL) text_edit.text_line_pos = 0;
        Blink();
        return true;
    case GLFW_KEY_END:
        MoveFrom(mods);
        // The line is set before the cursor so that the length is taken from the target line.
        if (mods & GLFW_MOD_CONTROL) text_edit.text_line_pos = static_cast<int>(a->lines.size()) - 1;
        text_edit.text_cursor_pos = static_cast<int>(Line(*a, text_edit.text_line_pos).size());
        Blink();
        return true;
    default:
        return false;
    }
}

void AnnotationCharacter(unsigned int codepoint)
{
    // The key's event put a stand-in byte at text_edit.overwrite_text_pos; the character replaces it with its UTF-8
    // bytes. A character without a key (an input method) is inserted at the cursor.
    Annotation* a = Focus();
    // Characters below 32, 127 and code points without a Cp1252 form are ignored, and any guessed
    // byte stays in place.
    if (!a || codepoint < 32 || codepoint == 127 || Cp1252OfCodepoint(codepoint) < 0) return;
    const bool keyed = text_edit.overwrite_text_pos >= 0;
    if (!keyed && DeleteSelection(*a)) Modified(false); // an input method's character replaces the selection
    std::string line = Line(*a, text_edit.text_line_pos);
    // A guessed byte only counts when it is still inside the line; otherwise the character is
    // inserted at the clamped cursor.
    const bool replaces = keyed && text_edit.overwrite_text_pos < static_cast<int>(line.size());
    const int at = replaces ? text_edit.overwrite_text_pos
                            : std::clamp(text_edit.text_cursor_pos, 0, static_cast<int>(line.size()));
    std::string bytes;
    AppendUtf8(bytes, codepoint);
    std::string changed = line;
    // Replaces exactly one byte, the ASCII guess, with the character's UTF-8 bytes, which may be
    // up to four.
    changed.replace(static_cast<size_t>(at), replaces ? 1 : 0, bytes);
    const bool song_info = (a->flags & kKindBits) != 0;
    // When the whole character does not fit, the guessed byte is removed and nothing is inserted.
    if (song_info && changed.size() > 63) { // the field holds 63 bytes: no character half
        if (replaces) {
            line.erase(static_cast<size_t>(at), 1);
            SetLine(*a, text_edit.text_line_pos, line);
            text_edit.text_cursor_pos = at;
        }
        text_edit.overwrite_text_pos = -1;
        HandleFocusAnnotationEdit();
        RequestRedraw(kLayoutPane);
        return;
    }
    SetLine(*a, text_edit.text_line_pos, changed);
    text_edit.text_cursor_pos = at + static_cast<int>(bytes.size());
    text_edit.overwrite_text_pos = -1;
    // When a guess was replaced, the key event already marked the edit, so this only mirrors and
    // redraws; a character from an input method marks the edit itself.
    if (!replaces) {
        Modified(false);
        return;
    }
    HandleFocusAnnotationEdit();
    RequestRedraw(kLayoutPane);
}

void CreateAnnotationAtMouse()
{
    float x, y;
    MouseLayoutPoint(x, y);
    Annotation a;
    // A new block has height 3 and no flags, so it is neither a song-information block nor a
    // Blocker.
    a.x = x, a.y = y, a.height_in_pnts = 3, a.flags = 0;
    a.lines.push_back({ '\0' });
    ScopedEdit e(EditScope::AnnotationText);
    annotations.push_back(a);
    text_edit.focus_anno_idx = static_cast<int>(annotations.size()) - 1;
    text_edit.text_line_pos = text_edit.text_cursor_pos = 0;
    text_edit.text_anchor_line = -1;
    // annotation_edited starts false, so a block left blank is erased at the end of the edit
    // without an "edit text" step.
    text_edit.annotation_edited = false;
    Blink();
    RequestRedraw(kLayoutPane);
}

bool RemoveAnnotationAtMouse()
{
    float x, y;
    MouseLayoutPoint(x, y);
    const int i = ComputeHotAnnotationIndex(x, y);
    if (i < 0) return false;
    ScopedEdit e(EditScope::Annotations, "remove annotation");
    // Removing a song-information block also empties the buffer that mirrors it.
    if (const KindInfo* k = KindOf(annotations[static_cast<size_t>(i)])) k->text[0] = '\0';
    annotations.erase(annotations.begin() + i);
    return true;
}

bool ToggleAnnotationOverlapAtMouse()
{
    float x, y;
    MouseLayoutPoint(x, y);
    const int i = ComputeHotAnnotationIndex(x, y);
    if (i < 0) return false;
    ScopedEdit e(EditScope::Annotations, "toggle overlap");
    // Flips Blocker each time, so pressing O twice restores the original state.
    annotations[static_cast<size_t>(i)].flags ^= Annotation::Blocker;
    return true;
}

bool PressOnAnnotation(bool left, bool double_click)
{
    float x, y;
    MouseLayoutPoint(x, y);
    // Ending the edit may erase a blank block, which shifts the indices, so the hit test runs only
    // after it.
    FinishAnnotationEdit(); // every press ends an edit (an erased block is gone before the search)
    const int i = ComputeHotAnnotationIndex(x, y);
    if (i < 0) return false;
    Annotation& a = annotations[static_cast<size_t>(i)];
    if (left && double_click) {
        text_edit.focus_anno_idx = i;
        text_edit.annotation_edited = false;
        latched.left_double_clicked = false;
        PlaceCursorAt(a, x, y);
        SelectAround(a, false); // the word under the pointer; a third click takes the line
        // Sets the press count to 2 as if two presses had just occurred, so a third press within
        // the double-click time selects the line.
        last_text_press = Now(), text_presses = 2;
        Blink();
        mouse.drag = DragMode::None;
        return true;
    }
    // The starting position or height is stored so that release and overlay can tell whether the
    // block changed.
    text_edit.dragging_anno_idx = i;
    if (left) {
        mouse.drag = DragMode::AnnotationMove;
        text_edit.initial_anno_x = a.x, text_edit.initial_anno_y = a.y;
    } else {
        mouse.drag = DragMode::AnnotationResize;
        text_edit.initial_anno_height_in_pnts = a.height_in_pnts;
    }
    return true;
}

void DragAnnotation()
{
    // The ScopedEdit made on each step only marks the change; the undo step is recorded once, in
    // ReleaseAnnotation.
    if (text_edit.dragging_anno_idx < 0 || text_edit.dragging_anno_idx >= static_cast<int>(annotations.size())) return;
    if (mouse.drag != DragMode::AnnotationMove && mouse.drag != DragMode::AnnotationResize) return;
    ScopedEdit e(EditScope::Annotations);
    Annotation& a = annotations[static_cast<size_t>(text_edit.dragging_anno_idx)];
    const float aspect = PaneAspect(shell.window_width, shell.window_height);
    if (mouse.drag == DragMode::AnnotationMove) {
        a.x += (mouse.x - mouse.old_x) * camera.lzoom * aspect;
        // Mouse y grows downward (the overlay flips it with 1 - mouse.y), so it is subtracted to
        // move the block up the layout.
        a.y += (mouse.old_y - mouse.y) * camera.lzoom;
    } else {
        // Horizontal pointer motion scales the height, which is kept between 0.5 and 50 points.
        a.height_in_pnts = std::clamp(a.height_in_pnts + (mouse.x - mouse.old_x) * camera.lzoom, 0.5f, 50.0f);
    }
    // Once moved or resized by hand, the block loses AutoPlaced.
    a.flags &= static_cast<uint8_t>(~Annotation::AutoPlaced);
}

void ReleaseAnnotation(bool left)
{
    if (text_edit.dragging_anno_idx >= 0 && text_edit.dragging_anno_idx < static_cast<int>(annotations.size())) {
        const Annotation& a = annotations[static_cast<size_t>(text_edit.dragging_anno_idx)];
        // A step is recorded only when the released button matches the drag mode and the value
        // really changed, so a plain click adds no undo step.
        if (left && mouse.drag == DragMode::AnnotationMove
            && (a.x != text_edit.initial_anno_x || a.y != text_edit.initial_anno_y))
            RecordEdit("move annotation");
        if (!left && mouse.drag == DragMode::AnnotationResize
            && a.height_in_pnts != text_edit.initial_anno_height_in_pnts)
            RecordEdit("resize annotation");
    }
    if (mouse.drag == DragMode::AnnotationMove || mouse.drag == DragMode::AnnotationResize) mouse.drag = DragMode::None;
    text_edit.dragging_anno_idx = -1;
}

AnnotationOverlay UpdateAnnotationOverlay(uint64_t now)
{
    AnnotationOverlay o;
    if (const Annotation* a = Focus()) {
        const TextBox b = AnnotationBox(*a);
        o.kind = AnnotationOverlay::Editing;
        o.box = { b.left - 0.75f, b.right + 0.75f, b.bottom, b.top };
        // The signed cast makes the difference negative while text_cursor_time is in the future.
        // After a toggle at t, the next toggle comes at t+0.5 s, while Blink's first toggle comes
        // after 0.25 s.
        if (static_cast<int64_t>(now - text_edit.text_cursor_time) > 250000000) {
            text_edit.show_text_cursor = !text_edit.show_text_cursor;
            text_edit.text_cursor_time = now + 250000000;
        }
        if (Selecting()) {
            const float s = a->height_in_pnts, asc = codes.GetTextAscent(s), desc = codes.GetTextDescent(s);
            TextPoint from, to;
            SelectionRange(from, to);
            for (int l = from.line; l <= to.line; l++) {
                const std::string line = Line(*a, l);
                const float base = a->y - static_cast<float>(l) * codes.GetTextAdvanceY(s);
                const float x0 = a->x + codes.GetTextWidth(line.c_str(), s, l == from.line ? from.pos : 0);
                const float x1 = a->x
                    + codes.GetTextWidth(line.c_str(), s, l == to.line ? to.pos : static_cast<int>(line.size()))
                    + (l == to.line ? 0 : 0.3f * s); // a line break selected
                o.selection.push_back({ x0, x1, base + desc, base + asc });
            }
        }
        if (text_edit.show_text_cursor) {
            const float s = a->height_in_pnts, asc = codes.GetTextAscent(s), desc = codes.GetTextDescent(s);
            const float base = a->y - static_cast<float>(text_edit.text_line_pos) * codes.GetTextAdvanceY(s);
            o.cursor = true;
            o.cursor_x
                = a->x + codes.GetTextWidth(Line(*a, text_edit.text_line_pos).c_str(), s, text_edit.text_cursor_pos);
            // The cursor line is shortened by a tenth of the ascent-to-descent span at each end.
            o.cursor_y0 = base + desc + 0.1f * (asc - desc);
            o.cursor_y1 = base + asc - 0.1f * (asc - desc);
        }
        SetStatusText("%s - %s", KindOf(*a) ? KindOf(*a)->status : "Edit annotation text", msg::kFinishTextEdit);
        return o;
    }
    float x, y;
    MouseLayoutPoint(x, y);
    int hot = -1;
    // The first block hit wins, and a block being dragged stays hot even when the pointer outruns
    // it.
    for (int i = 0; i < static_cast<int>(annotations.size()) && hot < 0; i++) {
        const bool dragged = (mouse.drag == DragMode::AnnotationMove || mouse.drag == DragMode::AnnotationResize)
            && i == text_edit.dragging_anno_idx;
        const TextBox b = AnnotationBox(annotations[static_cast<size_t>(i)]);
        if (dragged || (x >= b.left && x <= b.right && y >= b.bottom && y <= b.top)) hot = i;
    }
    const int w = shell.window_width, h = shell.window_height;
    const float my = (1 - mouse.y) * static_cast<float>(h);
    // my is measured in pixels from the bottom of the window; nothing is shown over the side panel
    // or below splitter.y + 10.
    if (hot < 0 || mouse.x * static_cast<float>(w) < kSidePanelWidth || my < static_cast<float>(splitter.y + 10))
        return o;
    const Annotation& a = annotations[static_cast<size_t>(hot)];
    o.kind = AnnotationOverlay::Hot;
    o.box = AnnotationBox(a);
    o.blocker = (a.flags & Annotation::Blocker) != 0;
    const KindInfo* k = KindOf(a);
    const bool changed = (mouse.drag == DragMode::AnnotationMove
                             && (a.x != text_edit.initial_anno_x || a.y != text_edit.initial_anno_y))
        || (mouse.drag == DragMode::AnnotationResize && a.height_in_pnts != text_edit.initial_anno_height_in_pnts);
    // The kind label is hidden once the current drag has moved or resized the block.
    if (k && !changed) o.label = k->label;
    SetStatusText("Left/right click and drag to move/resize annotation, left double-click to edit");
    return o;
}
