// Editing the text blocks: typing, line splits and joins, selecting with keys and the mouse, the clipboard,
// the 63-character limit of song information, character events, one undo state per edit, erasing blank
// blocks, moving, resizing and removing.
#include "app/annotation_editing.h"
#include "editing/commands.h"
#include "engrave/codes.h"
#include "engrave/annotations.h"
#include "app/input.h"
#include "app/panes.h"
#include "engrave/pane_geometry.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "platform/platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class AnnotationEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        shell.window_width = 1024, shell.window_height = 768, splitter.y = 384;
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        text_edit.focus_anno_idx = -1;
        text_edit.text_anchor_line = -1;
    }
    void TearDown() override { text_edit.focus_anno_idx = -1, text_edit.text_anchor_line = -1; }
    // A user block with the given lines, being edited with the cursor at (line, pos).
    static void EditBlock(std::vector<std::string> lines, int line, int pos)
    {
        Annotation a;
        a.x = 10, a.y = -40, a.height_in_pnts = 3;
        for (const std::string& l : lines) {
            a.lines.emplace_back(l.begin(), l.end());
            a.lines.back().push_back('\0');
        }
        annotations.push_back(a);
        text_edit.focus_anno_idx = static_cast<int>(annotations.size()) - 1;
        text_edit.text_line_pos = line, text_edit.text_cursor_pos = pos;
        text_edit.annotation_edited = false;
    }
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (const auto& l : annotations[static_cast<size_t>(text_edit.focus_anno_idx)].lines)
            out.push_back(l.data());
        return out;
    }
};

} // namespace

TEST_F(AnnotationEditing, LinesSplitAndJoin)
{
    struct Case {
        std::vector<std::string> lines;
        int line, pos, key;
        std::vector<std::string> after;
        int after_line, after_pos;
        bool marked;
    };
    const Case cases[] = {
        { { "abcd" }, 0, 2, GLFW_KEY_ENTER, { "ab", "cd" }, 1, 0, true },
        { { "ab", "cd" }, 1, 0, GLFW_KEY_BACKSPACE, { "abcd" }, 0, 2, true },
        { { "ab", "cd" }, 0, 2, GLFW_KEY_DELETE, { "abcd" }, 0, 2, true },
        { { "ab", "cd" }, 0, 0, GLFW_KEY_BACKSPACE, { "ab", "cd" }, 0, 0, false },
        { { "ab", "cd" }, 1, 2, GLFW_KEY_DELETE, { "ab", "cd" }, 1, 2, false },
        { { "ab" }, 0, 1, GLFW_KEY_X, { "axb" }, 0, 2, true },
    };
    for (const Case& c : cases) {
        SetUp();
        EditBlock(c.lines, c.line, c.pos);
        EXPECT_TRUE(AnnotationTextKey(c.key, 0));
        EXPECT_EQ(Lines(), c.after);
        EXPECT_EQ(text_edit.text_line_pos, c.after_line);
        EXPECT_EQ(text_edit.text_cursor_pos, c.after_pos);
        EXPECT_EQ(made_unsaved_changes, c.marked);
        text_edit.focus_anno_idx = -1;
    }
}

// Text edits like text: Shift with the arrows, Home and End selects, typing and the editing keys replace
// the selection, Ctrl+A selects the block, Ctrl+C / X / V go through the desktop's clipboard; the mouse
// selects a word with a double click, the line with a triple click.
TEST_F(AnnotationEditing, SelectionKeysAndTheClipboard)
{
    struct Step {
        int key, mods;
    };
    constexpr int S = GLFW_MOD_SHIFT, C = GLFW_MOD_CONTROL;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int line, pos;
        std::vector<Step> steps;
        std::vector<std::string> after;
        const char* clipboard; // after the steps
    };
    const Case cases[] = {
        { "Shift+Left twice, then typing replaces", { "abcd" }, 0, 3,
            { { GLFW_KEY_LEFT, S }, { GLFW_KEY_LEFT, S }, { GLFW_KEY_X, 0 } }, { "axd" }, "" },
        { "Shift+End, Backspace", { "abcd" }, 0, 1, { { GLFW_KEY_END, S }, { GLFW_KEY_BACKSPACE, 0 } }, { "a" }, "" },
        { "Shift+Home, Delete", { "abcd" }, 0, 2, { { GLFW_KEY_HOME, S }, { GLFW_KEY_DELETE, 0 } }, { "cd" }, "" },
        { "an arrow without Shift ends the selection", { "abcd" }, 0, 2,
            { { GLFW_KEY_HOME, S }, { GLFW_KEY_RIGHT, 0 }, { GLFW_KEY_X, 0 } }, { "axbcd" }, "" },
        { "Shift+Down over a line break, Ctrl+X", { "ab", "cd" }, 0, 1, { { GLFW_KEY_DOWN, S }, { GLFW_KEY_X, C } },
            { "ad" }, "b\nc" },
        { "Ctrl+A, Ctrl+C copies the block", { "ab", "cd" }, 0, 0, { { GLFW_KEY_A, C }, { GLFW_KEY_C, C } },
            { "ab", "cd" }, "ab\ncd" },
        { "Ctrl+A, Enter replaces everything", { "ab", "cd" }, 1, 1, { { GLFW_KEY_A, C }, { GLFW_KEY_ENTER, 0 } },
            { "", "" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MacSetClipboardText("");
        EditBlock(c.lines, c.line, c.pos);
        for (const Step& s : c.steps)
            EXPECT_TRUE(AnnotationTextKey(s.key, s.mods));
        EXPECT_EQ(Lines(), c.after);
        EXPECT_EQ(MacGetClipboardText(), c.clipboard);
        text_edit.focus_anno_idx = -1;
    }

    // Pasting: lines from the clipboard at the cursor, replacing the selection; a character outside the
    // program's set is left out.
    SetUp();
    EditBlock({ "one two" }, 0, 4);
    text_edit.text_anchor_line = 0, text_edit.text_anchor_pos = 7; // "two" selected
    MacSetClipboardText("three\r\nfour\xe2\x99\xa9");
    EXPECT_TRUE(AnnotationTextKey(GLFW_KEY_V, C));
    EXPECT_EQ(Lines(), (std::vector<std::string> { "one three", "four" }));
    EXPECT_EQ(text_edit.text_line_pos, 1);
    EXPECT_EQ(text_edit.text_cursor_pos, 4);
    EXPECT_TRUE(made_unsaved_changes);
    text_edit.focus_anno_idx = -1;

    // The mouse: presses over the edited block place the cursor; a double click selects the word under
    // the pointer, a triple click the line.
    SetUp();
    EditBlock({ "one two three" }, 0, 0);
    const Annotation& a = annotations.back();
    const TextBox box = AnnotationBox(a);
    const float s = a.height_in_pnts;
    const float word_x = a.x + codes.GetTextWidth("one tw", s, -1); // inside "two"
    const float y = (box.bottom + box.top) / 2;
    // The mouse over layout point (word_x, y), through the view the mouse is read in.
    const LayoutView v = MakeLayoutView(
        camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width, shell.window_height, splitter.y);
    const float edge = static_cast<float>(kSidePanelWidth) / static_cast<float>(shell.window_width);
    mouse.x = edge + (word_x - v.left) / (v.right - v.left) * (1 - edge);
    mouse.y = (y - v.top) / (v.bottom - v.top);
    const uint64_t t = 1000000000000ull;
    ASSERT_TRUE(PressInEditedText(t));
    EXPECT_FALSE(HasTextSelection());
    ASSERT_TRUE(PressInEditedText(t + 100000000));
    EXPECT_EQ(SelectedText(), "two");
    ASSERT_TRUE(PressInEditedText(t + 200000000));
    EXPECT_EQ(SelectedText(), "one two three");
    mouse.drag = DragMode::None;
    text_edit.focus_anno_idx = -1;
}

TEST_F(AnnotationEditing, SongInformationIsOneLineOf63CharactersAndMirrored)
{
    text_edit.focus_anno_idx = 0; // the title block of the new document
    ASSERT_TRUE(annotations[0].flags & Annotation::Title);
    text_edit.text_line_pos = 0, text_edit.text_cursor_pos = 5;
    EXPECT_TRUE(AnnotationTextKey(GLFW_KEY_ENTER, 0));
    EXPECT_EQ(annotations[0].lines.size(), 1u) << "Enter does nothing in a song-information block";
    // Shift and 1 guess "1" in the US layout; the character event makes it "!", in the title too.
    EXPECT_TRUE(AnnotationTextKey(GLFW_KEY_1, GLFW_MOD_SHIFT));
    AnnotationCharacter('!');
    EXPECT_STREQ(doc_settings.title, "Title!");
    EXPECT_STREQ(annotations[0].lines[0].data(), "Title!");
    const std::string full(63, 'a');
    annotations[0].lines[0].assign(full.begin(), full.end());
    annotations[0].lines[0].push_back('\0');
    text_edit.text_cursor_pos = 63;
    AnnotationTextKey(GLFW_KEY_B, 0);
    EXPECT_EQ(std::string(annotations[0].lines[0].data()), full);
    AnnotationTextKey(GLFW_KEY_BACKSPACE, 0);
    EXPECT_EQ(std::string(annotations[0].lines[0].data()), std::string(62, 'a'));

    // Characters beyond ASCII: a key's stand-in takes the character's bytes, a character without a key
    // (an input method) goes in at the cursor, and what would pass 63 bytes is not typed at all.
    annotations[0].lines[0] = { 'M', '\0' };
    text_edit.text_cursor_pos = 1;
    AnnotationTextKey(GLFW_KEY_APOSTROPHE, 0);
    AnnotationCharacter(0x2019);
    AnnotationCharacter('s'); // no key: inserted
    EXPECT_STREQ(doc_settings.title, "M\xe2\x80\x99s");
    EXPECT_EQ(text_edit.text_cursor_pos, 5);
    AnnotationTextKey(GLFW_KEY_LEFT, 0);
    AnnotationTextKey(GLFW_KEY_BACKSPACE, 0);
    EXPECT_STREQ(doc_settings.title, "Ms") << "the quote goes whole";
    AnnotationCharacter(0x2192); // an arrow: outside the set
    EXPECT_STREQ(doc_settings.title, "Ms");
    const std::string nearly(62, 'a');
    annotations[0].lines[0].assign(nearly.begin(), nearly.end());
    annotations[0].lines[0].push_back('\0');
    text_edit.text_cursor_pos = 62;
    AnnotationTextKey(GLFW_KEY_E, 0);
    AnnotationCharacter(0xE9); // two bytes: would be 64
    EXPECT_EQ(std::string(annotations[0].lines[0].data()), nearly);
}

TEST_F(AnnotationEditing, AnEditIsOneUndoStepAndABlankBlockGoes)
{
    const size_t count = annotations.size();
    ResetUndo();
    CreateAnnotationAtMouse();
    FinishAnnotationEdit();
    EXPECT_EQ(annotations.size(), count) << "a block left blank is erased";
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(undo_tip, 0) << "without an undo state";

    CreateAnnotationAtMouse();
    for (int key : { GLFW_KEY_A, GLFW_KEY_B, GLFW_KEY_C })
        AnnotationTextKey(key, 0);
    FinishAnnotationEdit();
    EXPECT_EQ(annotations.size(), count + 1);
    EXPECT_STREQ(annotations.back().lines[0].data(), "abc");
    EXPECT_EQ(undo_tip, 1);
    EXPECT_STREQ(undo_stack[1].label, "edit text");
}

TEST_F(AnnotationEditing, MovingResizingAndRemoving)
{
    // Move the title: it is no longer placed automatically.
    text_edit.dragging_anno_idx = 0;
    mouse.drag = DragMode::AnnotationMove;
    text_edit.initial_anno_x = annotations[0].x, text_edit.initial_anno_y = annotations[0].y;
    mouse.old_x = 0.5f, mouse.x = 0.6f, mouse.old_y = mouse.y = 0.3f;
    DragAnnotation();
    EXPECT_FALSE(annotations[0].flags & Annotation::AutoPlaced);
    ReleaseAnnotation(true);
    EXPECT_STREQ(undo_stack[undo_tip].label, "move annotation");
    EXPECT_EQ(mouse.drag, DragMode::None);
    // Resizing holds between 0.5 and 50.
    text_edit.dragging_anno_idx = 0;
    mouse.drag = DragMode::AnnotationResize;
    mouse.old_x = 0, mouse.x = 1000;
    DragAnnotation();
    EXPECT_FLOAT_EQ(annotations[0].height_in_pnts, 50);
    mouse.old_x = 1000, mouse.x = -5000;
    DragAnnotation();
    EXPECT_FLOAT_EQ(annotations[0].height_in_pnts, 0.5f);
    ReleaseAnnotation(false);
    EXPECT_STREQ(undo_stack[undo_tip].label, "resize annotation");

    // R over the tempo block empties the tempo but keeps the playback speed.
    const Annotation& t = annotations.back();
    ASSERT_TRUE(t.flags & Annotation::Tempo);
    const TextBox box = AnnotationBox(t);
    // Put the mouse on the block through the layout camera.
    ResetLayoutCamera(false, shell.window_width - 50, shell.window_height);
    const LayoutView v = MakeLayoutView(
        camera.lpan_x, camera.lpan_y, camera.lzoom, shell.window_width, shell.window_height, splitter.y);
    const float edge = 50.0f / static_cast<float>(shell.window_width);
    mouse.x = edge + ((box.left + box.right) / 2 - v.left) / (v.right - v.left) * (1 - edge);
    mouse.y = (v.top - (box.bottom + box.top) / 2) / (v.top - v.bottom);
    const float secs = secs_per_note;
    EXPECT_TRUE(RemoveAnnotationAtMouse());
    EXPECT_STREQ(doc_settings.tempo, "");
    EXPECT_FLOAT_EQ(secs_per_note, secs);
    EXPECT_STREQ(undo_stack[undo_tip].label, "remove annotation");
}
