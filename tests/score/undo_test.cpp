// The undo history: its depth and memory budget, dropping redo entries, the saved state derived from the
// history and the settings, and the title's asterisk.
#include "document_fixture.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include <gtest/gtest.h>

namespace {

// The window's title for the document's state now.
std::string Title()
{
    return WindowTitle(drx_file_name, made_unsaved_changes);
}

// One edit: the first cell's Snare note at position `n` of the first bar, recorded as an undo state.
void Edit(int n)
{
    bars[0].notes[0].note_flags[Cells::Snare][n % 12] ^= NOTE_PRESENT;
    bars[0].width = 68.0f + static_cast<float>(n);
    MarkUnsavedChanges(("edit " + std::to_string(n)).c_str());
}

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override { NewScore(); }
    void TearDown() override { undo_budget_bytes = kUndoBudgetBytes; }
};

} // namespace

TEST_F(UndoHistory, AThousandEditsUndoBackToTheFirstState)
{
    const float first = bars[0].width;
    for (int i = 1; i <= kMaxUndoSteps; i++)
        Edit(i);
    EXPECT_EQ(undo_head, kMaxUndoSteps);
    EXPECT_EQ(UndoLabel(), "Undo edit 1000");
    for (int i = 0; i < kMaxUndoSteps; i++)
        Undo();
    EXPECT_EQ(undo_head, 0);
    EXPECT_FLOAT_EQ(bars[0].width, first);
    EXPECT_FALSE(made_unsaved_changes) << "back at the state the document started in";
    EXPECT_EQ(RedoLabel(), "Redo edit 1");
    for (int i = 0; i < kMaxUndoSteps; i++)
        Redo();
    EXPECT_FLOAT_EQ(bars[0].width, 68 + kMaxUndoSteps);

    Edit(1001); // one step more than the history keeps: the oldest state goes
    EXPECT_EQ(undo_head, kMaxUndoSteps);
    EXPECT_STREQ(undo_stack[0].label, "edit 1");
}

TEST_F(UndoHistory, TheMemoryBudgetDropsTheOldestButKeepsTen)
{
    Edit(1);
    WaitForSaveUndoDataThread();
    const size_t entry = undo_stack[1].snapshot.size();
    undo_budget_bytes = 20 * entry + entry / 2; // room for twenty snapshots
    for (int i = 2; i <= 40; i++)
        Edit(i);
    WaitForSaveUndoDataThread();
    // The newest snapshot is written after the trim, and snapshots differ by a few bytes.
    EXPECT_NEAR(static_cast<double>(undo_stack.size()), 21, 1);
    EXPECT_STREQ(undo_stack.back().label, "edit 40");
    EXPECT_LE(UndoHistoryBytes(), undo_budget_bytes + 2 * entry);

    undo_budget_bytes = 1; // nothing fits: the last ten steps stay all the same
    Edit(41);
    EXPECT_EQ(undo_stack.size(), 1u + kMinUndoSteps);
    EXPECT_STREQ(undo_stack.front().label, "edit 31");
}

TEST_F(UndoHistory, AnEditAfterUndoDropsTheRedoEntries)
{
    Edit(1);
    Edit(2);
    Edit(3);
    Undo();
    Undo();
    EXPECT_EQ(undo_tip, 3);
    Edit(7);
    EXPECT_EQ(undo_head, 2);
    EXPECT_EQ(undo_tip, 2);
    Undo();
    EXPECT_FLOAT_EQ(bars[0].width, 69);
    Redo();
    EXPECT_FLOAT_EQ(bars[0].width, 75);
}

// The document is unsaved exactly while its state is not the saved one: the history's position, a change
// still in progress, and the settings the history does not follow all count.
TEST_F(UndoHistory, TheSavedStateIsDerived)
{
    const std::string path = std::string(LUDRA_BINARY_DIR) + "/undo-saved.drx";
    EXPECT_FALSE(made_unsaved_changes);
    Edit(1);
    EXPECT_EQ(Title(), "*Ludra");
    Edit(2);
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    EXPECT_FALSE(made_unsaved_changes);
    EXPECT_EQ(Title(), path + " - Ludra");

    Undo(); // away from the saved state
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(Title(), "*" + path + " - Ludra");
    Redo(); // back to it
    EXPECT_FALSE(made_unsaved_changes);
    EXPECT_EQ(Title(), path + " - Ludra");
    Undo();
    Undo(); // past it
    EXPECT_TRUE(made_unsaved_changes);
    Redo();
    Redo();
    EXPECT_FALSE(made_unsaved_changes);

    // A setting outside the history: unsaved until it is back where the file has it, whatever undo does.
    doc_settings.click_enabled = !doc_settings.click_enabled;
    MarkSettingsChanged();
    EXPECT_TRUE(made_unsaved_changes);
    Undo();
    Redo();
    EXPECT_TRUE(made_unsaved_changes) << "undo does not touch the click";
    doc_settings.click_enabled = !doc_settings.click_enabled;
    MarkSettingsChanged();
    EXPECT_FALSE(made_unsaved_changes);

    // A change in progress (typing, dragging) is unsaved before it records its entry.
    bars[0].width = 99;
    MarkUnsavedChanges(nullptr);
    EXPECT_TRUE(made_unsaved_changes);
    MarkUnsavedChanges("drag");
    EXPECT_TRUE(made_unsaved_changes);
    Undo();
    EXPECT_FALSE(made_unsaved_changes);

    // An edit after undoing to the saved state drops the saved entry's successors, not its mark.
    Undo();
    Edit(5);
    Undo();
    EXPECT_TRUE(made_unsaved_changes) << "the state before the saved one";
}

TEST_F(UndoHistory, ResetLeavesOneEntryTheFileHasOrNot)
{
    Edit(1);
    Edit(2);
    ResetUndo();
    EXPECT_EQ(undo_head, 0);
    EXPECT_EQ(undo_tip, 0);
    EXPECT_STREQ(undo_stack[0].label, "");
    EXPECT_FALSE(made_unsaved_changes);
    WaitForSaveUndoDataThread();
    EXPECT_TRUE(temp_undo_data.empty()) << "the worker hands its buffer back";
    EXPECT_GT(undo_stack[0].snapshot.size(), 8u);

    ResetUndo(false); // an import: work nobody saved yet
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(Title(), "*Ludra");
}
