// The undo history: ten entries, dropping redo entries, saved marks and the title's asterisk.
#include "document_fixture.h"
#include "app/edit.h"
#include "engrave/codes.h"

#include <gtest/gtest.h>

namespace {

std::string title_shown;
void CaptureTitle(const char* t)
{
    title_shown = t;
}

// One edit: the first cell's Snare note at position `n` of the first bar, recorded as an undo state.
void Edit(int n)
{
    bars[0].notes[0].note_flags[Codes::Snare][n % 12] ^= NOTE_PRESENT;
    bars[0].width = 68.0f + static_cast<float>(n);
    MarkUnsavedChanges(("edit " + std::to_string(n)).c_str());
}

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_title_sink = CaptureTitle;
        NewScore();
    }
    void TearDown() override { window_title_sink = nullptr; }
};

} // namespace

TEST_F(UndoHistory, TenEditsThenNineUndosReachTheFirstEdit)
{
    for (int i = 1; i <= 10; i++)
        Edit(i);
    EXPECT_EQ(undo_head, 9);
    EXPECT_EQ(undo_tip, 9);
    EXPECT_EQ(UndoLabel(), "Undo edit 10");
    for (int i = 0; i < 9; i++)
        Undo();
    EXPECT_EQ(undo_head, 0);
    EXPECT_FLOAT_EQ(bars[0].width, 69) << "the state after the first edit; the one before it is gone";
    EXPECT_STREQ(undo_stack[0].label, "edit 1");
    EXPECT_EQ(RedoLabel(), "Redo edit 2");
    for (int i = 0; i < 9; i++)
        Redo();
    EXPECT_FLOAT_EQ(bars[0].width, 78);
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

TEST_F(UndoHistory, TheAsteriskFollowsTheSavedState)
{
    const std::string path = std::string(LUDRA_BINARY_DIR) + "/undo-saved.drx";
    EXPECT_FALSE(made_unsaved_changes);
    Edit(1);
    EXPECT_EQ(title_shown, "*Ludra");
    Edit(2);
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    EXPECT_FALSE(made_unsaved_changes);
    EXPECT_EQ(title_shown, path + " - Ludra");
    CopyString(drx_file_name, sizeof drx_file_name, path.c_str());

    Undo(); // away from the saved state
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(title_shown, "*" + path + " - Ludra");
    Redo(); // back to it
    EXPECT_FALSE(made_unsaved_changes);
    EXPECT_EQ(title_shown, path + " - Ludra");
    Undo();
    Undo(); // the opened state is no longer the saved one
    EXPECT_TRUE(made_unsaved_changes);
}

TEST_F(UndoHistory, ResetLeavesOneSavedEntry)
{
    Edit(1);
    Edit(2);
    ResetUndo();
    EXPECT_EQ(undo_head, 0);
    EXPECT_EQ(undo_tip, 0);
    EXPECT_STREQ(undo_stack[0].label, "");
    EXPECT_FALSE(undo_stack[0].unsaved);
    WaitForSaveUndoDataThread();
    EXPECT_TRUE(temp_undo_data.empty()) << "the worker hands its buffer back";
    EXPECT_GT(undo_stack[0].snapshot.size(), 8u);
}
