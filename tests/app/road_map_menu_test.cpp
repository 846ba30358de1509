// The road-map menu without a window: each control changes the bars it names as one edit, and the bar
// range it acts on comes from the bar numbers.
#include "app/road_map_menu.h"

#include "app/bar_range.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "editing/commands.h"
#include "editing/edit.h"
#include "editing/settings.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"
#include "platform/scripted.h"
#include "score/undo.h"
#include "tests/common/dialog_widgets.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RoadMapMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted::Reset();
        SetDefaultPrefs();
        codes.LoadGlyphs();
        bars.assign(5, MakeEmptyBar(4)); // |: 1 2 :| 3 4 5
        bars[0].begin_repeat = true;
        bars[1].end_repeat = true;
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
        ResetUndo();
        InitDialogWidgets(font);
        RoadMapMenuPanel(1024, 768, left, bottom, right, top);
        x = left + 130;
    }
    void TearDown() override
    {
        shell.show_preferences = false;
        prefs_imgui.CleanUp();
        ClearBarRange();
    }
    static void Frame() { DrawRoadMapMenu(1024, 768); }
    // A click inside the widget whose top-left corner is (wx, wy) (y up).
    static void Click(int wx, int wy)
    {
        prefs_imgui.mouse_x = wx + 5, prefs_imgui.mouse_y = wy - 5;
        prefs_imgui.MouseButtonEvent(true);
        Frame();
        prefs_imgui.MouseButtonEvent(false);
        Frame();
    }
    Font font;
    int left = 0, bottom = 0, right = 0, top = 0, x = 0;
};

} // namespace

TEST_F(RoadMapMenuTest, EachControlIsOneEditOnTheBarsItNames)
{
    OpenRoadMapMenu(1, 2);
    Frame();
    const int count_y = top - 60, endings_y = count_y - 40, marks_y = endings_y - 80, jump_y = marks_y - 70;
    Click(x + 100, count_y); // play count +
    EXPECT_EQ(bars[2].repeat_count, 2) << "the last bar has no end repeat: no count";
    OpenRoadMapMenu(1, 1);
    Frame();
    Click(x + 100, count_y);
    EXPECT_EQ(bars[1].repeat_count, 3);
    EXPECT_EQ(UndoLabel(), "Undo change repeat count");

    Click(x, endings_y); // pass 1
    EXPECT_EQ(bars[1].endings, 1);
    Click(x, marks_y); // segno at the first bar
    EXPECT_TRUE(bars[1].marks & kSegno);
    EXPECT_EQ(UndoLabel(), "Undo add road mark");
    Click(x + 160, marks_y - 30); // Fine at the last bar
    EXPECT_TRUE(bars[1].marks & kFine);
    Click(x + 260, jump_y - 30); // D.S. al Fine: the third of the second row
    EXPECT_EQ(bars[1].jump, Jump::DalSegnoAlFine);
    Click(x, jump_y); // none
    EXPECT_EQ(bars[1].jump, Jump::None);

    // The section mark, typed and set with Enter.
    Click(x, jump_y - 110);
    for (const char c : std::string("Verse")) {
        prefs_imgui.key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        prefs_imgui.character = c;
        Frame();
    }
    prefs_imgui.key = Imgui::kEnter;
    Frame();
    EXPECT_EQ(bars[1].section, "Verse");
    EXPECT_EQ(UndoLabel(), "Undo set section mark");
    Undo();
    EXPECT_TRUE(bars[1].section.empty());
}

TEST_F(RoadMapMenuTest, BarNumbersMakeTheRange)
{
    float start = 0;
    for (int i = 0; i < 3; i++)
        start += ComputeFullBarWidth(i);
    EXPECT_EQ(EditorBarNumberAt(start + 0.2f, 0.8f), 3);
    EXPECT_EQ(EditorBarNumberAt(start + 0.2f, -2), -1) << "on the staff: notes, not the number";
    EXPECT_EQ(EditorBarNumberAt(start + 5, 0.8f), -1);
    const Strip& s = strips[0];
    EXPECT_EQ(LayoutBarNumberAt(LayoutBarStart(s, 2), -s.staff_y + 0.8f), 2);
    EXPECT_EQ(LayoutBarNumberAt(LayoutBarStart(s, 2) + 6, -s.staff_y + 0.8f), -1);

    SelectBars(3, 1); // Shift+click back from bar 4 to bar 2
    int first, last;
    BarsToActOn(0, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    bars.resize(3); // the bars went: the range shrinks with them
    ClampBarRange();
    EXPECT_EQ(bar_range.last, 2);
    bars.resize(1);
    BarsToActOn(0, first, last);
    EXPECT_EQ(first, 0) << "no range left: the bar itself";
    EXPECT_FALSE(HasBarRange());
}
