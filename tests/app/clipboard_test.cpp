// The note clipboard: copying and cutting through the selection rectangle, the walk ending at a simile
// bar, pasting at a cell (replacing the notes of the staff line), notes that fall between positions, and
// the selection drag's scrolling at the pane's edges.
#include "app/editor_interaction.h"
#include "engrave/codes.h"
#include "app/input.h"
#include "app/selection_drag.h"
#include "editing/note_clipboard.h"
#include "app/camera.h"
#include "engrave/pane_geometry.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/editor_pane.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#include "windowless_shell.h"

#include <gtest/gtest.h>

namespace {

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpWindowlessShell();
        bars.assign(4, MakeEmptyBar(4));
        Put(0, 0, Cells::Snare, 0);
        Put(0, 1, Cells::Kick, 6);
        Put(0, 3, Cells::Hihat, 3);
        ComputeAllCodeExtents();
        ResetUndo();
        note_clipboard.sel_notes.clear();
    }
    static void Put(int bar, int quarter, int track, int p)
    {
        bars[bar].notes[quarter].note_flags[track][p] = NOTE_PRESENT;
        bars[bar].notes[quarter].note_volumes[track][p] = 190;
    }
    static bool Has(int bar, int quarter, int track, int p)
    {
        return (bars[bar].notes[quarter].note_flags[track][p] & NOTE_PRESENT) != 0;
    }
};

} // namespace

TEST_F(Clipboard, CopyCutAndTheSimileBarEnd)
{
    codes.SetSelectionBox(0, 0.0001f, 0, 0.0001f);
    EXPECT_FALSE(HasSelection()) << "a rectangle below 0.001 is no selection";
    EXPECT_FALSE(ProcessSelection(true, false));
    EXPECT_TRUE(note_clipboard.sel_notes.empty());

    SelectBar(0);
    EXPECT_FALSE(ProcessSelection(true, false)) << "copying removes nothing";
    ASSERT_GE(note_clipboard.sel_notes.size(), 4u);
    EXPECT_EQ(note_clipboard.offset_subdiv, 0);
    EXPECT_TRUE(note_clipboard.sel_notes[0].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    EXPECT_TRUE(note_clipboard.sel_notes[3].note_flags[Cells::Hihat][3] & NOTE_PRESENT);
    EXPECT_FALSE(HasSelection()) << "the rectangle is used up";

    // Copying over two bars with a simile bar between them stops at the simile bar.
    bars[1] = MakeEmptyBar(4, 1);
    Put(2, 0, Cells::Snare, 0);
    codes.SetSelectionBox(0, ComputeEditorTotalWidth(), -1.25f, 5.25f);
    ProcessSelection(true, false);
    EXPECT_LE(note_clipboard.sel_notes.size(), 5u);

    // Cutting an empty region records nothing; cutting notes records "cut".
    SelectBar(3);
    CutSelection();
    EXPECT_EQ(undo_tip, 0);
    SelectBar(0);
    CutSelection();
    EXPECT_FALSE(Has(0, 0, Cells::Snare, 0));
    EXPECT_STREQ(undo_stack[undo_tip].label, "cut");
}

TEST_F(Clipboard, PasteReplacesTheLineAndMarksNotesBetweenPositions)
{
    SelectBar(0);
    ProcessSelection(true, false);
    // Paste at bar 2, quarter 1: the snare lands on its first position, over a cross stick (same line).
    Put(2, 1, Cells::CrossStick, 0);
    std::vector<Bar> preview;
    EXPECT_TRUE(PasteNotes(2, 1, 0, true, preview));
    EXPECT_TRUE(Has(2, 1, Cells::Snare, 0));
    EXPECT_FALSE(Has(2, 1, Cells::CrossStick, 0)) << "one note per line and position";
    EXPECT_TRUE(Has(2, 2, Cells::Kick, 6));
    EXPECT_TRUE(Has(3, 0, Cells::Hihat, 3)) << "the clipboard runs on into the next bar";
    EXPECT_STREQ(undo_stack[undo_tip].label, "paste notes");
    EXPECT_TRUE(note_clipboard.paste_markers.empty());

    // Notes from a sextuplet position pasted with the first on a 32nd position fall between positions.
    note_clipboard.sel_notes.assign(1, Cells::QuarterNote {});
    note_clipboard.sel_notes[0].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    note_clipboard.sel_notes[0].note_flags[Cells::Snare][2] = NOTE_PRESENT; // offset 8
    note_clipboard.offset_subdiv = 0;
    EXPECT_FALSE(PasteNotes(1, 0, 1, false, preview)) << "a preview commits nothing"; // first at 6, second at 14
    EXPECT_EQ(note_clipboard.paste_markers.size(), 1u);
    EXPECT_TRUE(preview[0].notes[0].note_flags[Cells::Snare][1] & NOTE_CANDIDATE) << "shown, not written";
    EXPECT_FALSE(Has(1, 0, Cells::Snare, 1));
}

TEST_F(Clipboard, TheDragScrollsAtThePaneEdges)
{
    const float start = LeftmostEditorPan(PaneWidth(shell.window_width), shell.window_height) + 20;
    camera.epan_x = camera.target_epan_x = start;
    const float edge = 50.0f / static_cast<float>(shell.window_width);
    StartSelectionDrag(400, 600);
    mouse.y = 0.8f;
    mouse.x = edge + 0.96f * (1 - edge);
    UpdateSelectionDrag();
    EXPECT_FLOAT_EQ(camera.target_epan_x, start + 0.32f);
    mouse.x = edge + 0.99f * (1 - edge);
    UpdateSelectionDrag();
    EXPECT_FLOAT_EQ(camera.target_epan_x, start + 0.96f);
    EXPECT_TRUE(HasSelection());
    mouse.drag = DragMode::None;
    ClearSelection();
}
