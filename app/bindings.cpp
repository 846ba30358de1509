// The bindings table and the key actions. Keys act on the bar under the mouse or latch an edit at the hot
// cell for the next frame (the editing step applies it), as the mouse does.
#include "editing/edit.h"
#include "app/bindings.h"
#include "score/undo.h"

#include "app/annotation_editing.h"
#include "app/bar_range.h"
#include "app/practice_dialog.h"
#include "app/recorder.h"
#include "app/road_map_menu.h"
#include "editing/bar_editing.h"
#include "app/camera.h"
#include "editing/commands.h"
#include "app/editor_interaction.h"
#include "app/input.h"
#include "editing/note_clipboard.h"
#include "app/playback_view.h"
#include "editing/settings.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/toolbar.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/pane_geometry.h"
#include "engrave/page_layout.h"
#include "platform/messages.h"
#include "score/redraw.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

// After a bar was inserted by key: the editor shows the new bar when the mouse is over it.
void ShowInsertedBar(int bar)
{
    // The editor view moves to the new bar only while the mouse is over the editor pane; a key
    // pressed over the pages leaves the editor where it was.
    if (MouseOverEditorPane()) ShowEditorBar(bar);
}

// The note-grid keys 1, 2, 3, 4, 6 and 8 land here. Guides are refreshed before the redraw is
// requested, so the editor draws the lines of the new grid.
void SetQuant(int q)
{
    editor.quant = q;
    RefreshGuides();
    RequestRedraw(kEditorPane);
}

// The 0 key passes the current count unchanged, which refits the pages at that count; = and - pass
// one more or one fewer. The pages get the pane's width and the full window height.
void PagesPerRow(int n)
{
    SetNumPagesPerRow(n, PaneWidth(shell.window_width), shell.window_height);
}

// True only while playback runs with autoscroll on. Both atomics are read afresh on each call.
bool Following()
{
    return playing.load() && autoscroll.load();
}

// [SECTION] Actions

void InsertEmptyBar(const KeyContext& c)
{
    // Edits to bars wait for stopped playback and need a bar under the mouse. The new bar sits
    // right after it, so with the mouse on index 3 the editor is asked to show index 4.
    if (!c.idle || c.bar < 0) return;
    InsertBar(c.bar, false);
    ShowInsertedBar(c.bar + 1);
}

// The true flag makes InsertBar copy the bar under the mouse rather than insert an empty one;
// CanDuplicateBar decides whether that bar may be copied.
void DuplicateBar(const KeyContext& c)
{
    if (!c.idle || !CanDuplicateBar(c.bar)) return;
    InsertBar(c.bar, true);
    ShowInsertedBar(c.bar + 1);
}

// Shows c.bar + 1 after the repeat, as the inserting keys do.
void RepeatOneBar(const KeyContext& c)
{
    if (!c.idle || !CanRepeatBar(c.bar)) return;
    RepeatBar(c.bar);
    ShowInsertedBar(c.bar + 1);
}

// The pair is the bar under the mouse and the one before it, passed by the first of the two. With
// the mouse on index 5, RepeatTwoBars gets 4 after CanRepeatTwoBars has checked 5.
void RepeatTwo(const KeyContext& c)
{
    if (!c.idle || !CanRepeatTwoBars(c.bar)) return;
    RepeatTwoBars(c.bar - 1);
    ShowInsertedBar(c.bar + 1);
}

// On the pages, R first removes a text block under the mouse, and that works during playback. Only
// when no block was removed does it remove the bar, which needs stopped playback. This is why the
// text block's R row in the table has no action of its own.
void RemoveBlockOrBar(const KeyContext& c)
{
    if (MouseOverLayoutPane() && RemoveAnnotationAtMouse()) return;
    if (c.idle && CanRemoveBar(c.bar)) RemoveBar(c.bar);
}

// Toggles, so a second press on the same bar takes the mark away again.
void BeginRepeat(const KeyContext& c)
{
    if (c.idle && c.bar >= 0) ToggleBeginRepeat(c.bar);
}

void EndRepeat(const KeyContext& c)
{
    if (c.idle && c.bar >= 0) ToggleEndRepeat(c.bar);
}

void LineBreak(const KeyContext& c)
{
    if (c.idle && c.bar >= 0) ToggleLineBreak(c.bar);
}

// The same check guards both directions of the beat change.
void FewerBeats(const KeyContext& c)
{
    if (c.idle && CanChangeNotesInBar(c.bar)) DecreaseNotesInBar(c.bar);
}

void MoreBeats(const KeyContext& c)
{
    if (c.idle && CanChangeNotesInBar(c.bar)) IncreaseNotesInBar(c.bar);
}

// Not gated on playback: the width can be reset while playing.
void ResetWidth(const KeyContext& c)
{
    if (c.bar >= 0) ResetBarSize(c.bar);
}

// Starts only when no other drag runs. It records the bar and its width at the start, so the mouse
// code can size the bar from that width until it ends the drag.
void StartBarResize(const KeyContext& c)
{
    if (mouse.drag != DragMode::None || c.bar < 0) return;
    mouse.drag = DragMode::BarWidth;
    mouse.resize_bar_idx = c.bar;
    mouse.initial_editor_width = bars[c.bar].width;
}

// The flip sits in its own block so the ScopedEdit's lifetime covers only the setting. The status
// message then reads the value after the flip. The key works whether or not playback runs.
void ToggleClick(const KeyContext&)
{
    {
        ScopedEdit e(EditScope::Settings); // the click is part of the document
        doc_settings.click_enabled = !doc_settings.click_enabled;
    }
    ShowStatusMessage(doc_settings.click_enabled ? "Click track on" : "Click track off");
}

void ShowBarOnPage(const KeyContext& c)
{
    // While the views follow playback, the pages already track the playing bar, so L does nothing
    // then.
    if (!Following() && c.bar >= 0) CenterLayoutOnBar(c.bar);
}

// One press does just the first thing that applies: stop recording, else stop playback, else clear
// the bar range, else exit. Exiting happens only when the shell allows Esc to exit and
// TakeExportEscape returns false. Recording is toggled with -1 as the bar, which means no bar
// under the mouse.
void EscapeKey(const KeyContext&)
{
    if (recorder.recording) {
        ToggleRecording(-1);
    } else if (playing.load()) {
        StopPlaying();
    } else if (HasBarRange()) {
        ClearBarRange();
    } else if (shell.allow_esc_to_exit) {
        if (!TakeExportEscape()) DoExit();
    }
}

// With notes selected, the key deletes them only when playback is stopped, and it never falls
// through to the single note. Without a selection, it latches the removal of the hot note for the
// next frame's editing step, whether or not playback runs.
void DeleteKey(const KeyContext& c)
{
    if (HasSelection()) {
        if (c.idle) DeleteSelection();
        return;
    }
    latched.commit_remove_note = true;
}

// A note selection takes precedence. Without one, only the pages copy a whole bar; in the editor
// without a selection the key does nothing.
void CopyKey(const KeyContext& c)
{
    if (!c.idle) return;
    if (HasSelection())
        ProcessSelection(true, false);
    else if (MouseOverLayoutPane())
        CopyBar(c.bar);
}

// Uses the same order as CopyKey: the selection first, else the bar under the mouse on the pages.
void CutKey(const KeyContext& c)
{
    if (!c.idle) return;
    if (HasSelection())
        CutSelection();
    else if (MouseOverLayoutPane())
        CutBar(c.bar);
}

void PasteKey(const KeyContext& c)
{
    if (!c.idle) return;
    // A bar paste needs the mouse on the pages, a copied bar with notes and a bar under the mouse.
    // Any other case latches Ctrl+V for the editing step, for example over the pages when the bar
    // clipboard is empty.
    if (MouseOverLayoutPane() && !sel_layout_bar.notes.empty() && c.bar >= 0)
        PasteBar(c.bar);
    else
        latched.key_ctrl_v = true;
}

// The road map's keys act on the bar range, else on the bar under the mouse: marks at a bar's start on its
// first bar, those at its end on its last.
template <typename Act> void OnBars(const KeyContext& c, Act act)
{
    int first, last;
    BarsToActOn(c.bar, first, last);
    // BarsToActOn gives -1 for first when there is no range and no bar under the mouse; every
    // road-map action also waits for stopped playback.
    if (c.idle && first >= 0) act(first, last);
}

void PlayCountUp(const KeyContext& c)
{
    // Play counts belong to the end of a passage, so they are stepped on the last bar of the
    // range.
    OnBars(c, [](int, int last) { StepRepeatCount(last, 1); });
}

void PlayCountDown(const KeyContext& c)
{
    OnBars(c, [](int, int last) { StepRepeatCount(last, -1); });
}

void NextEnding(const KeyContext& c)
{
    // Endings span the whole range, first to last.
    OnBars(c, [](int first, int last) { CycleEndings(first, last); });
}

void RoadMarkKey(const KeyContext& c, RoadMark mark)
{
    // Segno and coda mark a bar's start and go on the first bar, while To Coda and Fine go on the
    // last. With a range of 4 to 7, key 5 toggles a segno at 4 and key 9 toggles To Coda at 7.
    OnBars(c, [mark](int first, int last) { ToggleRoadMark(mark == kSegno || mark == kCoda ? first : last, mark); });
}

void NextJump(const KeyContext& c)
{
    // Jumps are cycled at the end of the range.
    OnBars(c, [](int, int last) { CycleJump(last); });
}

void RehearsalLetter(const KeyContext& c)
{
    // Rehearsal letters mark the start, so they go on the first bar.
    OnBars(c, [](int first, int) { ToggleRehearsalLetter(first); });
}

void SelectBarKey(const KeyContext& c)
{
    if (c.idle) SelectBar(c.bar);
}

} // namespace

// The overlays list the rows of an area in this order; rows with the same "does" next to each other are
// listed once with their keys together.
const Binding kBindings[] = {
    // Entering notes.
    { kMouseLeft, 0, "Left click", msg::kClickCycle, HelpArea::Editor, kNoButton, nullptr },
    { GLFW_KEY_SPACE, 0, "Space", "as a click at the mouse", HelpArea::Editor, kNoButton,
        [](const KeyContext&) { latched.key_space = true; } },
    { kMouseRight, 0, "Right click", "cycle the volume (ghost, normal, accent)", HelpArea::Editor, kNoButton, nullptr },
    { GLFW_KEY_A, 0, "A", "accent", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_a = true; } },
    { GLFW_KEY_N, 0, "N", "normal", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_n = true; } },
    { GLFW_KEY_G, 0, "G", "ghost", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_g = true; } },
    { kMouseMiddle, 0, "Middle click", "cycle the grace notes (flam, drag, none)", HelpArea::Editor, kNoButton,
        nullptr },
    { GLFW_KEY_F, 0, "F", "flam", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_f = true; } },
    { GLFW_KEY_D, 0, "D", "drag", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_d = true; } },
    { GLFW_KEY_Y, 0, "Y", "left hand", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_y = true; } },
    { GLFW_KEY_U, 0, "U", "right hand", HelpArea::Editor, kNoButton, [](const KeyContext&) { latched.key_u = true; } },
    { GLFW_KEY_X, 0, "X", "next drum of the line (for the next click; notes stay)", HelpArea::Editor, kNoButton,
        [](const KeyContext&) { AdvanceTrack(false); } },
    { GLFW_KEY_Z, 0, "Z", "previous drum of the line (for the next click)", HelpArea::Editor, kNoButton,
        [](const KeyContext&) { AdvanceTrack(true); } },
    { GLFW_KEY_DELETE, 0, "Delete", "remove the note (or the selected notes)", HelpArea::Editor, kNoButton, DeleteKey },
    { GLFW_KEY_BACKSPACE, 0, "Backspace", "remove the note (or the selected notes)", HelpArea::Editor, kNoButton,
        DeleteKey },
    { GLFW_KEY_1, 0, "1", "note grid", HelpArea::Button, icon_quant_1, [](const KeyContext&) { SetQuant(1); } },
    { GLFW_KEY_2, 0, "2", "note grid", HelpArea::Button, icon_quant_2, [](const KeyContext&) { SetQuant(2); } },
    { GLFW_KEY_3, 0, "3", "note grid", HelpArea::Button, icon_quant_3, [](const KeyContext&) { SetQuant(3); } },
    { GLFW_KEY_4, 0, "4", "note grid", HelpArea::Button, icon_quant_4, [](const KeyContext&) { SetQuant(4); } },
    { GLFW_KEY_6, 0, "6", "note grid", HelpArea::Button, icon_quant_5, [](const KeyContext&) { SetQuant(6); } },
    { GLFW_KEY_8, 0, "8", "note grid", HelpArea::Button, icon_quant_6, [](const KeyContext&) { SetQuant(8); } },
    // Selecting and the clipboard.
    { kMouseDrag, 0, "Drag", "select notes", HelpArea::Editor, kNoButton, nullptr },
    { GLFW_KEY_A, kWithControl, "Ctrl+A", "select the bar", HelpArea::Editor, kNoButton, SelectBarKey },
    { GLFW_KEY_C, kWithControl, "Ctrl+C", "copy", HelpArea::Editor, kNoButton, CopyKey },
    { GLFW_KEY_X, kWithControl, "Ctrl+X", "cut", HelpArea::Editor, kNoButton, CutKey },
    { GLFW_KEY_V, kWithControl, "Ctrl+V", "paste", HelpArea::Editor, kNoButton, PasteKey },
    // Bars.
    { GLFW_KEY_I, 0, "I", "insert an empty bar", HelpArea::Button, icon_insert_bar, InsertEmptyBar },
    { GLFW_KEY_B, 0, "B", "duplicate the bar", HelpArea::Button, icon_duplicate_bar, DuplicateBar },
    { GLFW_KEY_R, 0, "R", "remove the bar", HelpArea::Button, icon_remove_bar, RemoveBlockOrBar },
    { GLFW_KEY_RIGHT_BRACKET, 0, "]", "more beats", HelpArea::Button, icon_increase_notes, MoreBeats },
    { GLFW_KEY_LEFT_BRACKET, 0, "[", "fewer beats", HelpArea::Button, icon_decrease_notes, FewerBeats },
    { GLFW_KEY_C, 0, "C", "repeat the bar", HelpArea::Button, icon_repeat_bar, RepeatOneBar },
    { GLFW_KEY_V, 0, "V", "repeat two bars", HelpArea::Button, icon_repeat_two_bars, RepeatTwo },
    { GLFW_KEY_COMMA, 0, ",", "begin repeat", HelpArea::Button, icon_begin_repeat, BeginRepeat },
    { GLFW_KEY_PERIOD, 0, ".", "end repeat", HelpArea::Button, icon_end_repeat, EndRepeat },
    { GLFW_KEY_K, 0, "K", "line break after the bar", HelpArea::Editor, kNoButton, LineBreak },
    // The road map: on the bar range, else on the bar under the mouse.
    { kMouseLeft, 0, "Click / drag bar numbers", "select bars (Shift+click extends)", HelpArea::Layout, kNoButton,
        nullptr },
    { GLFW_KEY_H, 0, "H", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, PlayCountUp },
    { GLFW_KEY_H, kWithShift, "Shift+H",
        "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter", HelpArea::Layout, kNoButton,
        PlayCountDown },
    { GLFW_KEY_J, 0, "J", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, NextEnding },
    { GLFW_KEY_5, 0, "5", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, [](const KeyContext& c) { RoadMarkKey(c, kSegno); } },
    { GLFW_KEY_7, 0, "7", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, [](const KeyContext& c) { RoadMarkKey(c, kCoda); } },
    { GLFW_KEY_9, 0, "9", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, [](const KeyContext& c) { RoadMarkKey(c, kToCoda); } },
    { GLFW_KEY_SEMICOLON, 0, ";", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, [](const KeyContext& c) { RoadMarkKey(c, kFine); } },
    { GLFW_KEY_APOSTROPHE, 0, "'", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, NextJump },
    { GLFW_KEY_SLASH, 0, "/", "road map: play count up, down; ending; segno, coda, To Coda, Fine; jump; letter",
        HelpArea::Layout, kNoButton, RehearsalLetter },
    { GLFW_KEY_F3, 0, "F3", "road map", HelpArea::Button, icon_road_map,
        [](const KeyContext& c) {
            // Works like OnBars but opens the menu for the range, or for the bar under the mouse,
            // and passes both ends.
            int first, last;
            BarsToActOn(c.bar, first, last);
            if (c.idle && first >= 0) OpenRoadMapMenu(first, last);
        } },
    { GLFW_KEY_F4, 0, "F4", "loop the selected bars on / off", HelpArea::Button, icon_loop,
        [](const KeyContext& c) { ToggleLoop(c.bar); } },
    { GLFW_KEY_LEFT_BRACKET, kWithShift, "Shift+[", "slower", HelpArea::Button, icon_slower,
        [](const KeyContext&) { StepSpeed(-5); } },
    { GLFW_KEY_RIGHT_BRACKET, kWithShift, "Shift+]", "faster", HelpArea::Button, icon_faster,
        [](const KeyContext&) { StepSpeed(5); } },
    { GLFW_KEY_F5, 0, "F5", "practice: loop, speed, trainer, count-in, click, mixer", HelpArea::Button, icon_practice,
        [](const KeyContext& c) {
            // The dialog opens whether playback is stopped or running.
            if (c.idle || playing.load()) OpenPracticeDialog();
        } },
    { GLFW_KEY_F6, 0, "F6", "record from the kit: count-in, play, F6 again (or Esc) to stop", HelpArea::Button,
        icon_record, [](const KeyContext& c) { ToggleRecording(c.bar); } },
    { GLFW_KEY_W, 0, "W", "reset the bar's width", HelpArea::Editor, kNoButton, ResetWidth },
    { GLFW_KEY_Q, 0, "Q held", "drag to resize the bar", HelpArea::Editor, kNoButton, StartBarResize },
    // Playback.
    { GLFW_KEY_P, 0, "P", "play from the mouse", HelpArea::Button, icon_play,
        [](const KeyContext&) { TogglePlaybackByKey(false); } },
    { GLFW_KEY_S, 0, "S", "play, the views following", HelpArea::Button, icon_play_autoscroll,
        [](const KeyContext&) { TogglePlaybackByKey(true); } },
    { GLFW_KEY_M, 0, "M", "click track on / off", HelpArea::Editor, kNoButton, ToggleClick },
    { GLFW_KEY_L, 0, "L", "show the bar on the page", HelpArea::Button, icon_eye, ShowBarOnPage },
    // Views.
    { GLFW_KEY_LEFT, 0, "Left", "previous bar", HelpArea::Button, icon_editor_left,
        [](const KeyContext&) { HandleArrowKey(GLFW_KEY_LEFT); } },
    { GLFW_KEY_RIGHT, 0, "Right", "next bar", HelpArea::Button, icon_editor_right,
        [](const KeyContext&) { HandleArrowKey(GLFW_KEY_RIGHT); } },
    { GLFW_KEY_UP, 0, "Up", "scroll the pages up", HelpArea::Button, icon_layout_up,
        [](const KeyContext&) { HandleArrowKey(GLFW_KEY_UP); } },
    { GLFW_KEY_DOWN, 0, "Down", "scroll the pages down", HelpArea::Button, icon_layout_down,
        [](const KeyContext&) { HandleArrowKey(GLFW_KEY_DOWN); } },
    { GLFW_KEY_E, 0, "E", "hide / show the editor", HelpArea::Button, icon_box_open,
        [](const KeyContext&) { ToggleEditorPaneCollapsed(); } },
    { GLFW_KEY_0, 0, "0", "fit the pages", HelpArea::Button, icon_frame_pages,
        [](const KeyContext&) { PagesPerRow(num_pages_per_row); } },
    { GLFW_KEY_EQUAL, 0, "=", "more pages per row", HelpArea::Button, icon_increase_pages,
        [](const KeyContext&) { PagesPerRow(num_pages_per_row + 1); } },
    { GLFW_KEY_MINUS, 0, "-", "fewer pages per row", HelpArea::Button, icon_decrease_pages,
        [](const KeyContext&) { PagesPerRow(num_pages_per_row - 1); } },
    { kMouseWheel, 0, "Wheel", "the drum of the line (below the staff: the note grid)", HelpArea::Editor, kNoButton,
        nullptr },
    // The pages.
    { kMouseDrag, 0, "Drag", "pan", HelpArea::Layout, kNoButton, nullptr },
    { kMouseRightDrag, 0, "Right drag", "zoom", HelpArea::Layout, kNoButton, nullptr },
    { kMouseWheel, 0, "Wheel", "scroll", HelpArea::Layout, kNoButton, nullptr },
    { kMouseDoubleClick, 0, "Double click a bar", "show it in the editor", HelpArea::Layout, kNoButton, nullptr },
    { GLFW_KEY_T, 0, "T", "add a text block at the mouse", HelpArea::Layout, kNoButton,
        [](const KeyContext&) {
            // Creates a text block only when the mouse is over the pages; elsewhere the key does
            // nothing.
            if (MouseOverLayoutPane()) CreateAnnotationAtMouse();
        } },
    { kMouseDoubleClick, 0, "Double click a text block", "edit its text", HelpArea::Layout, kNoButton, nullptr },
    { kMouseDrag, 0, "Drag / right drag a text block", "move / resize it", HelpArea::Layout, kNoButton, nullptr },
    { GLFW_KEY_O, 0, "O", "the music avoids the text block or not", HelpArea::Layout, kNoButton,
        [](const KeyContext&) { ToggleAnnotationOverlapAtMouse(); } },
    { GLFW_KEY_R, 0, "R", "remove the text block", HelpArea::Layout, kNoButton, nullptr }, // the bar's R row acts
    // Files and the program.
    { GLFW_KEY_N, kWithControl, "Ctrl+N", "new", HelpArea::Button, icon_new_file,
        [](const KeyContext&) { DoNewFile(); } },
    { GLFW_KEY_O, kWithControl, "Ctrl+O", "open", HelpArea::Button, icon_open_file,
        [](const KeyContext&) { DoOpenFile(); } },
    { GLFW_KEY_S, kWithControl, "Ctrl+S", "save", HelpArea::Button, icon_save_file,
        [](const KeyContext&) { DoSave(); } },
    { GLFW_KEY_S, kWithControl | kWithShift, "Ctrl+Shift+S", "save as", HelpArea::Button, icon_save_as_file,
        [](const KeyContext&) { DoSaveAsFile(); } },
    // Buttons without a key: beside the button the overlay says, in a word or two, what they do.
    { 0, 0, "", "import tab, MIDI", HelpArea::Button, icon_import_tab, nullptr },
    { 0, 0, "", "export PDF", HelpArea::Button, icon_export_pdf, nullptr },
    { 0, 0, "", "export audio", HelpArea::Button, icon_export_wav, nullptr },
    { 0, 0, "", "MusicXML, MIDI", HelpArea::Button, icon_export_score, nullptr },
    { 0, 0, "", "save layout", HelpArea::Button, icon_save_layout, nullptr },
    { 0, 0, "", "restore layout", HelpArea::Button, icon_restore_layout, nullptr },
    { 0, 0, "", "preferences", HelpArea::Button, icon_preferences, nullptr },
    { 0, 0, "", "about Ludra", HelpArea::Button, icon_about, nullptr },
    { GLFW_KEY_Z, kWithControl, "Ctrl+Z", "undo", HelpArea::Button, icon_undo, [](const KeyContext&) { DoUndo(); } },
    { GLFW_KEY_Y, kWithControl, "Ctrl+Y", "redo", HelpArea::Button, icon_redo, [](const KeyContext&) { DoRedo(); } },
    { GLFW_KEY_R, kWithControl, "Ctrl+R", "a random test score", HelpArea::Window, kNoButton,
        [](const KeyContext&) { DoRandomScore(); } },
    { GLFW_KEY_F1, 0, "F1", "the manual", HelpArea::Button, icon_help, [](const KeyContext&) { DoHelp(); } },
    { GLFW_KEY_F2, 0, "F2", "these overlays", HelpArea::Window, kNoButton,
        [](const KeyContext&) { toolbar.draw_help_overlays = !toolbar.draw_help_overlays; } },
    { GLFW_KEY_Q, kWithControl, "Ctrl+Q", "quit", HelpArea::Button, icon_exit, [](const KeyContext&) { DoExit(); } },
    { GLFW_KEY_ESCAPE, 0, "Esc", "stop playback, clear bars, else quit", HelpArea::Window, kNoButton, EscapeKey },
};
// The count is taken from the array itself, so it stays right as rows are added. The header
// declares it extern.
const size_t kNumBindings = sizeof kBindings / sizeof kBindings[0];

bool DispatchKey(int key, int mods)
{
    // Control and Super both count as kWithControl, so Ctrl+S and Super+S run the same row. Any
    // other modifier, such as Alt, is ignored.
    const int control = (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) ? kWithControl : 0;
    const int shift = (mods & GLFW_MOD_SHIFT) ? kWithShift : 0;
    // A binding with Shift first; a key with Shift that has none runs as without it (as it always has).
    for (const int m : { control | shift, control }) {
        // A row matches on its key, its exact modifiers and a non-null action. Rows without an
        // action are skipped, so on the pages R reaches the bar's R row, RemoveBlockOrBar.
        for (const Binding& b : kBindings) {
            if (b.key != key || b.mods != m || !b.run) continue;
            // The context is built for each press: the bar under the mouse now, and playback
            // sampled once so the action sees a single value.
            KeyContext c;
            c.bar = ComputeMouseBarIndex();
            c.idle = !playing.load();
            b.run(c);
            // Only the first matching row runs, so where two rows share a key, the table order
            // decides.
            return true;
        }
        // Without Shift both passes would test the same modifiers, so there is only one pass. With
        // Shift, the second pass drops it: Shift+B has no row and runs B's duplicate, while
        // Shift+H finds its own row and counts down.
        if (!shift) break;
    }
    // False when no row with an action matches, in either pass.
    return false;
}

// Returns the first row naming the icon. That includes the rows with no key, whose key is 0 and
// whose shown text is empty.
const Binding* BindingOfButton(Icon icon)
{
    for (const Binding& b : kBindings)
        if (b.button == icon) return &b;
    return nullptr;
}
