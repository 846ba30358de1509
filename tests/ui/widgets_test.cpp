// The immediate-mode widgets without a GL context: press and click rules, hot and active ids, sliders,
// the side panel's geometry, the hints they write, and the embedded icon images.
#include "ui/widgets.h"

#include "app/hints.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "audio/playback.h"
#include "score/undo.h"
#include "tests/common/allocation_counter.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the widgets draw: filled rectangles and icon quads.
struct Drawn {
    std::vector<std::vector<int>> rects; // x0, y0, x1, y1, r, g, b
    std::vector<Icon> icons;
    std::vector<float> alphas;
} drawn;

class Widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawn = {};
        imgui::painter.rect = [](int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t) {
            drawn.rects.push_back({ x0, y0, x1, y1, r, g, b });
        };
        imgui::painter.icon = [](Icon icon, float, float, float, float, float alpha, float) {
            drawn.icons.push_back(icon);
            drawn.alphas.push_back(alpha);
        };
        imgui::mouse_x = imgui::mouse_y = 0;
        imgui::mouse_button = 0;
        imgui::hot_id = imgui::active_id = 0;
        InstallWidgetHints();
        status_line.text[0] = 0;
        status_line.shortcut_icon = 0;
        status_line.shortcut_key = 0;
        status_line.disabled = false;
    }
    void TearDown() override { imgui::painter = {}; }

    // One frame with a single button at (100, 100), 16 x 16; returns whether it clicked.
    bool ButtonFrame(int mx, int my, bool held, bool disabled = false)
    {
        imgui::mouse_x = mx, imgui::mouse_y = my;
        imgui::mouse_button = held;
        imgui::Begin(800, 600);
        const bool clicked = imgui::DoButton(7, 100, 100, 16, 16, icon_insert_bar, 3, 3, disabled);
        imgui::End();
        return clicked;
    }
};

TEST_F(Widgets, ClickNeedsPressAndReleaseOnTheButton)
{
    EXPECT_FALSE(ButtonFrame(105, 105, false));
    EXPECT_FALSE(ButtonFrame(105, 105, true)); // pressed: active, no click yet
    EXPECT_EQ(imgui::active_id, 7);
    EXPECT_TRUE(ButtonFrame(105, 105, false)); // released over it
    EXPECT_EQ(imgui::active_id, 0);

    // Press, leave with the button held, release outside: nothing.
    ButtonFrame(105, 105, true);
    ButtonFrame(300, 300, true);
    EXPECT_EQ(imgui::active_id, 7); // stays active while held
    EXPECT_FALSE(ButtonFrame(300, 300, false));
    // Press, leave, come back and release over it: a click.
    ButtonFrame(105, 105, true);
    ButtonFrame(300, 300, true);
    ButtonFrame(105, 105, true);
    EXPECT_TRUE(ButtonFrame(105, 105, false));
}

TEST_F(Widgets, PressOnEmptySpaceBlocksWidgetsUntilRelease)
{
    ButtonFrame(300, 300, true);
    EXPECT_EQ(imgui::active_id, -1);
    drawn = {};
    EXPECT_FALSE(ButtonFrame(105, 105, true)); // dragged onto the button
    EXPECT_EQ(imgui::active_id, -1);
    // Hot but not pressed: no highlight at all while another press is under way.
    EXPECT_TRUE(drawn.rects.empty());
    EXPECT_FALSE(ButtonFrame(105, 105, false));
    EXPECT_EQ(imgui::active_id, 0);
}

TEST_F(Widgets, PressedHighlightColoursAndPadding)
{
    ButtonFrame(105, 105, false);
    ASSERT_EQ(drawn.rects.size(), 2u);
    EXPECT_EQ(drawn.rects[0], (std::vector<int> { 97, 97, 119, 119, 237, 199, 86 }));
    EXPECT_EQ(drawn.rects[1], (std::vector<int> { 98, 98, 118, 118, 249, 237, 187 }));
    drawn = {};
    ButtonFrame(105, 105, true);
    ButtonFrame(105, 105, true);
    ASSERT_EQ(drawn.rects.size(), 4u);
    EXPECT_EQ(drawn.rects[2][4], 194);
    EXPECT_EQ(drawn.rects[3][4], 250);
}

TEST_F(Widgets, QuickClickBetweenFramesStillClicks)
{
    imgui::mouse_x = imgui::mouse_y = 105;
    imgui::MouseButtonEvent(true);
    imgui::MouseButtonEvent(false); // both before the next frame
    imgui::Begin(800, 600);
    EXPECT_FALSE(imgui::DoButton(7, 100, 100, 16, 16, icon_insert_bar, 3, 3, false));
    imgui::End();
    EXPECT_EQ(imgui::mouse_button, 0);
    imgui::Begin(800, 600);
    EXPECT_TRUE(imgui::DoButton(7, 100, 100, 16, 16, icon_insert_bar, 3, 3, false));
    imgui::End();
}

TEST_F(Widgets, OverlappingButtonsOnlyFirstIsHotButSlidersAndPanelIgnoreThat)
{
    imgui::mouse_x = imgui::mouse_y = 105;
    imgui::mouse_button = 1;
    imgui::Begin(800, 600);
    imgui::DoButton(1, 100, 100, 16, 16, icon_insert_bar, 0, 0, false);
    imgui::DoButton(2, 95, 95, 16, 16, icon_remove_bar, 0, 0, false);
    EXPECT_EQ(imgui::active_id, 1);
    int value = 0;
    imgui::DoSlider(3, 100, 100, 54, 7, value, 100, "slider", false);
    EXPECT_EQ(imgui::hot_id, 3); // the slider claims the mouse although a button was hot
    imgui::End();
}

TEST_F(Widgets, DisabledButtonShowsGreyedHintAndNeverClicks)
{
    EXPECT_FALSE(ButtonFrame(105, 105, true, true));
    EXPECT_EQ(imgui::active_id, -1); // the press belongs to no widget
    EXPECT_FALSE(ButtonFrame(105, 105, false, true));
    EXPECT_STREQ(status_line.text, "Insert empty bar after this bar");
    EXPECT_TRUE(status_line.disabled);
    EXPECT_FLOAT_EQ(drawn.alphas.back(), 0.3f);
}

TEST_F(Widgets, SliderMapsTheMouseOntoItsRange)
{
    struct Case {
        int mouse_x;
        int expected;
    };
    // x = 10, w = 54, max = 10000: 26 pixels in gives 26 x 10000 / 53.
    for (const Case c :
        { Case { 36, 4905 }, Case { -500, 0 }, Case { 5000, 10000 }, Case { 10, 0 }, Case { 63, 10000 } }) {
        int value = 1234;
        imgui::active_id = 0;
        imgui::mouse_x = 20, imgui::mouse_y = 12, imgui::mouse_button = 1;
        imgui::Begin(800, 600);
        imgui::DoSlider(4, 10, 10, 54, 7, value, 10000, "Change staff width", false); // the press
        imgui::End();
        imgui::mouse_x = c.mouse_x;
        imgui::Begin(800, 600);
        imgui::DoSlider(4, 10, 10, 54, 7, value, 10000, "Change staff width", false);
        imgui::End();
        EXPECT_EQ(value, c.expected) << "mouse x " << c.mouse_x;
    }
    // The same position on the next frame is no change.
    int value = 0;
    imgui::active_id = 4;
    imgui::mouse_x = 36;
    imgui::Begin(800, 600);
    EXPECT_TRUE(imgui::DoSlider(4, 10, 10, 54, 7, value, 10000, "", false));
    imgui::End();
    imgui::Begin(800, 600);
    EXPECT_FALSE(imgui::DoSlider(4, 10, 10, 54, 7, value, 10000, "", false));
    imgui::End();
    // Disabled: the value never moves.
    imgui::Begin(800, 600);
    EXPECT_FALSE(imgui::DoSlider(4, 10, 10, 54, 7, value, 10000, "locked", true));
    imgui::End();
}

TEST_F(Widgets, EverySidePanelButtonIsReachableAboveTheStatusLine)
{
    // From 744 pixels up the panel looks as designed (42-pixel slots, the last one at y 680..712); lower
    // windows get closer slots and smaller icons, so that the last buttons never fall under the status line.
    for (const int h : { 480, 600, 620, 701, 743, 744, 768, 1024 }) {
        SCOPED_TRACE(h);
        for (int i = 0; i < imgui::kSidePanelSlots; i++) {
            const imgui::SlotBox b = imgui::SidePanelSlot(i, h);
            EXPECT_TRUE(b.shown);
            EXPECT_LE(b.bottom, h - 22);
            EXPECT_GE(b.right - b.left, 16);
            if (i > 0) {
                EXPECT_GE(b.top, imgui::SidePanelSlot(i - 1, h).bottom);
            }
        }
        const imgui::SlotBox exit = imgui::SidePanelSlot(imgui::kSidePanelSlots - 1, h);
        if (h >= 744) {
            EXPECT_EQ(exit.top, 680);
            EXPECT_EQ(exit.bottom, 712);
        }
        imgui::mouse_x = (exit.left + exit.right) / 2;
        imgui::mouse_y = (exit.top + exit.bottom) / 2;
        imgui::Begin(640, h);
        imgui::DoSidePanelButton(35, imgui::kSidePanelSlots - 1, icon_exit, false);
        EXPECT_EQ(imgui::hot_id, 35);
        imgui::End();
    }
}

TEST_F(Widgets, HintsNameTheControlAndItsKey)
{
    struct Case {
        Icon icon;
        bool side_panel, disabled;
        const char* text;
        int icon_cap;
        char key;
    };
    shell.allow_esc_to_exit = true;
    autoscroll.store(true);
    const Case cases[] = {
        { icon_quant_5, false, false, "Quantize to sixteenth note triplets", 0, '6' },
        { icon_layout_up_disabled, false, true, "Scroll up", icon_key_up, 0 },
        { icon_play_disabled, false, true, "Playback unavailable - please wait for audio data to load...", 0, 0 },
        { icon_play, false, false, "Begin playback from this bar", 0, 'P' },
        { icon_stop, false, false, "Stop playback", 0, 'S' },
        { icon_begin_repeat, false, false, "Toggle begin repeat sign", 0, ',' },
        { icon_new_file, true, false, "New file", icon_blank_key_ctrl, 'N' },
        { icon_help, true, false, "Help", icon_blank_key_f1, 0 },
        { icon_exit, true, false, "Exit", icon_blank_key_ctrl, 'Q' },
        { icon_export_wav_disabled, true, true, "Export audio unavailable - please wait for audio data to load...", 0,
            0 },
        { icon_undo_disabled, true, true, "Undo", icon_blank_key_ctrl, 'Z' },
    };
    for (const Case& c : cases) {
        status_line.shortcut_icon = 99, status_line.shortcut_key = '?';
        if (c.side_panel)
            WriteSidePanelHint(c.icon, c.disabled);
        else
            WriteButtonHint(c.icon, c.disabled);
        EXPECT_STREQ(status_line.text, c.text);
        EXPECT_EQ(status_line.shortcut_icon, c.icon_cap) << c.text;
        EXPECT_EQ(status_line.shortcut_key, c.key) << c.text;
        EXPECT_EQ(status_line.disabled, c.disabled) << c.text;
    }
    shell.allow_esc_to_exit = false;
    autoscroll.store(false);
    WriteButtonHint(icon_stop, false);
    EXPECT_EQ(status_line.shortcut_key, 'P');
    // The undo hint names the change it would undo.
    ResetUndo();
    AddUndoState("insert bar");
    WriteSidePanelHint(icon_undo, false);
    EXPECT_STREQ(status_line.text, "Undo insert bar");
    ResetUndo();
    // Decorations write nothing.
    std::strcpy(status_line.text, "kept");
    WriteButtonHint(icon_arrow_to_layout, false);
    EXPECT_STREQ(status_line.text, "kept");
}

TEST_F(Widgets, AFrameOfWidgetsAllocatesNothing)
{
    if (!kAllocationsCounted) GTEST_SKIP() << "ThreadSanitizer replaces operator new";
    ResetUndo();
    AddUndoState("change ideal staff spacing"); // longer than any small-string buffer
    WaitForSaveUndoDataThread();
    int value = 5000;
    imgui::painter = {}; // the recording painter of the fixture allocates
    count_allocations = true;
    allocations = 0;
    // Over Undo, over Redo, over a bar button.
    for (const auto& [mx, my] :
        { std::pair { 20, 7 * 42 + 20 }, std::pair { 20, 8 * 42 + 20 }, std::pair { 105, 105 } }) {
        imgui::mouse_x = mx, imgui::mouse_y = my;
        imgui::Begin(1024, 768);
        for (int slot = 0; slot < 15; slot++)
            imgui::DoSidePanelButton(20 + slot, slot, static_cast<Icon>(icon_new_file + slot), false);
        for (int i = 0; i < 4; i++)
            imgui::DoSlider(1 + i, 186 + 62 * i, 380, 54, 7, value, 10000, "Change staff width", false);
        for (int b = 0; b < 12; b++)
            imgui::DoButton(35 + b, 100 + 23 * b, 100, 16, 16, static_cast<Icon>(icon_insert_bar + b), 3, 3, false);
        imgui::End();
    }
    count_allocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_STREQ(status_line.text, "Insert empty bar after this bar");
    ResetUndo();
}

TEST(Icons, EveryEmbeddedImageDecodesToItsSize)
{
    for (int i = 0; i < kNumIcons; i++) {
        const IconImage& image = GetIconImage(static_cast<Icon>(i));
        int w = 0, h = 0, n = 0;
        ASSERT_TRUE(stbi_info_from_memory(image.png, image.length, &w, &h, &n)) << image.name;
        EXPECT_EQ(w, image.width) << image.name;
        EXPECT_EQ(h, image.height) << image.name;
        EXPECT_EQ(n, image.channels) << image.name;
    }
    // The side panel's hover and pressed backgrounds are 64 x 64 RGB; their visible part is the top-left
    // 38 x 38.
    EXPECT_EQ(GetIconImage(icon_hot).channels, 3);
    EXPECT_EQ(GetIconImage(about_2).width, 1024);
    EXPECT_STREQ(GetIconImage(help_notice).name, "help_notice");
}

} // namespace
