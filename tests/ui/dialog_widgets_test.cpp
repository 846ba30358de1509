// The dialog widget set without a GL context: focus and Tab order, Enter, clicks and tabs, label cutting
// and the long hover, the edit box's editing start, typing, selection and caret keys with repeat,
// sliders, and the scrolling column.
#include "ui/dialog_widgets.h"

#include "ui/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kFontPath = std::string(LUDRA_BINARY_DIR) + "/fonts/Verdana.ttf";

int fake_now = 10000;
int FakeClock()
{
    return fake_now;
}

std::vector<std::string> printed;

class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bitmap;
        ASSERT_TRUE(font.Bake(kFontPath.c_str(), 15, 512, &bitmap));
        Imgui::InitParams params;
        params.font = &font;
        ui.Init(params, 1024, 768);
        ui.clock_ms = FakeClock;
        ui.painter.text = [](const Font*, float, float, const char* s, float, float, float) { printed.push_back(s); };
        fake_now = 10000;
        printed.clear();
    }
    // One frame: the widgets of draw, between Begin and End.
    template <typename F> void Frame(F draw)
    {
        ui.Begin(false);
        draw();
        ui.End();
    }
    void Key(int key, int character = Imgui::kNoCharacter, int mods = 0)
    {
        ui.key = key;
        ui.character = character;
        ui.mods = mods;
    }

    Font font;
    Imgui ui;
    char text[64] = "";
};

TEST_F(Dialog, TabMovesFocusInDrawingOrderAndShiftTabGoesBack)
{
    const auto three = [&] {
        ui.DoButton(1, 0, 100, 50, 20, "A");
        ui.DoButton(2, 0, 70, 50, 20, "B");
        ui.DoButton(3, 0, 40, 50, 20, "C");
    };
    Frame(three);
    EXPECT_EQ(ui.focus_id, 1) << "with no focus the first widget drawn takes it";
    Key(Imgui::kTab);
    Frame(three);
    EXPECT_EQ(ui.focus_id, 2);
    Key(Imgui::kTab);
    Frame(three);
    Key(Imgui::kTab);
    Frame(three); // Tab on the last widget clears the focus
    EXPECT_EQ(ui.focus_id, 0);
    Frame(three);
    EXPECT_EQ(ui.focus_id, 1) << "and the first widget of the next frame takes it";
    Key(Imgui::kTab, 255, Imgui::kShift);
    Frame(three);
    EXPECT_EQ(ui.focus_id, 3) << "Shift+Tab on the first widget: the last of the previous frame";
}

TEST_F(Dialog, EnterActivatesTheFocusedButtonAndClicksNeedPressAndReleaseOnIt)
{
    bool a = false, b = false;
    const auto two = [&] {
        a = ui.DoButton(1, 0, 100, 50, 20, "A");
        b = ui.DoButton(2, 100, 100, 50, 20, "B");
    };
    Key(Imgui::kEnter);
    Frame(two);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    // A press on A released over B activates neither.
    ui.mouse_x = 10, ui.mouse_y = 90, ui.mouse_button = true;
    Frame(two);
    ui.mouse_x = 110;
    Frame(two);
    ui.mouse_button = false;
    Frame(two);
    EXPECT_FALSE(a || b);
    // A press on empty space moved onto B and released: nothing.
    ui.mouse_x = 500, ui.mouse_button = true;
    Frame(two);
    ui.mouse_x = 110;
    Frame(two);
    ui.mouse_button = false;
    Frame(two);
    EXPECT_FALSE(b);
    // Press and release on B.
    ui.mouse_button = true;
    Frame(two);
    EXPECT_FALSE(b);
    ui.mouse_button = false;
    Frame(two);
    EXPECT_TRUE(b);
    EXPECT_EQ(ui.focus_id, 2);
}

TEST_F(Dialog, TabButtonFiresWhileHeldAButtonOnRelease)
{
    int tab_fired = 0;
    ui.mouse_x = 10, ui.mouse_y = 90, ui.mouse_button = true;
    for (int i = 0; i < 3; i++)
        Frame([&] { tab_fired += ui.DoPrefsTabButton(1, 0, 100, 126, 41, "Audio", false); });
    EXPECT_EQ(tab_fired, 3);
}

TEST_F(Dialog, LongLabelsAreCutUntilTheMouseRestsOnThem)
{
    const char* label = "Restore Defaults and much more";
    const auto button = [&] { ui.DoButton(1, 0, 100, 80, 20, label); };
    ui.mouse_x = 10, ui.mouse_y = 90;
    Frame(button);
    ASSERT_FALSE(printed.empty());
    const std::string cut = printed.back();
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LT(cut.size(), std::strlen(label) + 3);
    Frame(button); // the hover time starts once the widget is hot in two frames in a row
    fake_now += 600;
    Frame(button);
    EXPECT_EQ(printed.back(), label) << "after 500 ms of rest the whole label shows";
    ui.mouse_x = 500;
    Frame(button);
    Frame(button);
    EXPECT_EQ(printed.back(), cut);
}

TEST_F(Dialog, TypingStartsEditingFirstThenInserts)
{
    const auto box = [&] { ui.DoEditBox(5, 0, 100, 200, 27, text, 5); };
    Frame(box); // takes the focus
    Key('A', 'a');
    bool changed = false;
    Frame([&] { changed = ui.DoEditBox(5, 0, 100, 200, 27, text, 5); });
    EXPECT_FALSE(changed);
    EXPECT_STREQ(text, "") << "the first key only starts editing";
    EXPECT_EQ(ui.edit_id, 5);
    for (const char c : std::string("abcdefg")) {
        Key(c - 'a' + 'A', c);
        Frame(box);
    }
    EXPECT_STREQ(text, "abcde") << "at most max_len characters";
    // A selection is replaced by the typed character even when the text is full.
    ui.sel_start = 1, ui.sel_end = 3, ui.caret = 3;
    Key('X', 'x');
    Frame(box);
    EXPECT_STREQ(text, "axde");
    EXPECT_EQ(ui.caret, 2);
    Key(Imgui::kBackspace);
    Frame(box);
    EXPECT_STREQ(text, "ade");
    Key('Z', 'z', Imgui::kControl); // with Control nothing is typed
    Frame(box);
    EXPECT_STREQ(text, "ade");
    Key(Imgui::kEnter); // commits the value and ends the edit
    Frame(box);
    EXPECT_EQ(ui.edit_id, -1);
    EXPECT_EQ(ui.committed_id, 5);
    Frame(box);
    EXPECT_EQ(ui.committed_id, 0) << "for one frame";
    // Control+A selects the whole text and edits it; the next character replaces it.
    Key('A', 'a', Imgui::kControl);
    Frame(box);
    EXPECT_EQ(ui.edit_id, 5);
    EXPECT_EQ(ui.sel_start, 0);
    EXPECT_EQ(ui.sel_end, 3);
    EXPECT_STREQ(text, "ade");
    Key('Q', 'q');
    Frame(box);
    EXPECT_STREQ(text, "q");
}

TEST_F(Dialog, KeysTypedFasterThanFramesAreAllTyped)
{
    const auto box = [&] { ui.DoEditBox(5, 0, 100, 200, 27, text, 20); };
    Frame(box);
    ui.edit_id = 5;
    for (const char c : std::string("Groove")) { // all between two frames
        ui.QueueKey(c >= 'a' ? c - 'a' + 'A' : c, 0);
        ui.QueueCharacter(c);
    }
    for (int i = 0; i < 6; i++)
        Frame(box);
    EXPECT_STREQ(text, "Groove");
}

// Characters beyond ASCII (Windows-1252's set) type as UTF-8, whole: the caret steps over them, Backspace
// and Delete take them whole, and a full box does not take a character half. Others are not typed.
TEST_F(Dialog, TypesWindows1252CharactersWhole)
{
    const auto box = [&] { ui.DoEditBox(5, 0, 100, 300, 27, text, 8); };
    Frame(box);
    ui.edit_id = 5;
    for (const int c : { int { 'M' }, 0x2019, int { 's' }, 0xE9, 0x2192 /* an arrow: not in the set */ }) {
        ui.QueueCharacter(c); // as an input method sends them, without a key
        Frame(box);
    }
    EXPECT_STREQ(text, "M\xe2\x80\x99s\xc3\xa9");
    EXPECT_EQ(ui.caret, 7);
    ui.QueueCharacter(0x2014); // three bytes: one is left
    Frame(box);
    EXPECT_STREQ(text, "M\xe2\x80\x99s\xc3\xa9") << "nothing cut inside a character";
    Key(Imgui::kBackspace);
    Frame(box);
    EXPECT_STREQ(text, "M\xe2\x80\x99s");
    ui.caret = 1;
    Key(Imgui::kDelete);
    Frame(box);
    EXPECT_STREQ(text, "Ms");
    std::strcpy(text, "\xe2\x80\x94x");
    ui.caret = 0;
    for (const int expected : { 3, 4 }) {
        ui.SetSpecialKey(Imgui::SpecialKey::Right, true);
        Frame(box);
        ui.SetSpecialKey(Imgui::SpecialKey::Right, false);
        EXPECT_EQ(ui.caret, expected) << "the caret steps over whole characters";
    }
    ui.SetSpecialKey(Imgui::SpecialKey::Left, true);
    Frame(box);
    ui.SetSpecialKey(Imgui::SpecialKey::Left, false);
    ui.SetSpecialKey(Imgui::SpecialKey::Left, true);
    Frame(box);
    ui.SetSpecialKey(Imgui::SpecialKey::Left, false);
    EXPECT_EQ(ui.caret, 0);
}

TEST_F(Dialog, ArrowsMoveAndExtendTheSelection)
{
    std::strcpy(text, "abcdefgh");
    const auto box = [&] { ui.DoEditBox(5, 0, 100, 300, 27, text, 60); };
    Frame(box);
    ui.edit_id = 5;
    struct Case {
        int caret, sel_start, sel_end;
        Imgui::SpecialKey key;
        bool shift;
        int expect_caret, expect_start, expect_end;
    };
    const Case cases[] = {
        { 3, 1, 3, Imgui::SpecialKey::Left, false, 3, 0, 0 },
        { 3, 1, 3, Imgui::SpecialKey::Left, true, 2, 1, 2 },
        { 2, 2, 5, Imgui::SpecialKey::Home, true, 0, 0, 2 },
        { 5, 2, 5, Imgui::SpecialKey::Home, true, 0, 0, 2 },
        { 5, 2, 5, Imgui::SpecialKey::End, true, 8, 5, 8 },
        { 2, 2, 5, Imgui::SpecialKey::End, true, 8, 5, 8 },
        { 4, 0, 0, Imgui::SpecialKey::Right, true, 5, 4, 5 },
        { 0, 0, 0, Imgui::SpecialKey::Left, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        ui.caret = c.caret, ui.sel_start = c.sel_start, ui.sel_end = c.sel_end;
        ui.mods = c.shift ? Imgui::kShift : 0;
        ui.SetSpecialKey(c.key, true);
        Frame(box);
        ui.SetSpecialKey(c.key, false);
        EXPECT_EQ(ui.caret, c.expect_caret) << "case from caret " << c.caret;
        EXPECT_EQ(ui.sel_start, c.expect_start) << "case from caret " << c.caret;
        EXPECT_EQ(ui.sel_end, c.expect_end) << "case from caret " << c.caret;
    }
}

TEST_F(Dialog, HeldLeftRepeatsAfter400ThenEvery50Milliseconds)
{
    std::strcpy(text, "abcdefgh");
    const auto box = [&] { ui.DoEditBox(5, 0, 100, 300, 27, text, 60); };
    Frame(box);
    ui.edit_id = 5;
    ui.caret = 8;
    ui.SetSpecialKey(Imgui::SpecialKey::Left, true);
    std::vector<int> carets;
    for (int t : { 0, 100, 399, 400, 420, 450, 500 }) {
        fake_now = 10000 + t;
        Frame(box);
        carets.push_back(ui.caret);
    }
    EXPECT_EQ(carets, (std::vector<int> { 7, 7, 7, 6, 6, 5, 4 }));
}

TEST_F(Dialog, SliderKeysAndDrag)
{
    int value = 500;
    const auto slider = [&] { return ui.DoSlider(1, 10, 100, 340, 11, value, 1000, 1); };
    ui.SetSpecialKey(Imgui::SpecialKey::Right, true);
    for (int i = 0; i < 3; i++)
        Frame(slider);
    EXPECT_EQ(value, 503) << "one step in every frame while held";
    ui.SetSpecialKey(Imgui::SpecialKey::Right, false);
    ui.SetSpecialKey(Imgui::SpecialKey::End, true);
    Frame(slider);
    EXPECT_EQ(value, 1000);
    ui.SetSpecialKey(Imgui::SpecialKey::End, false);
    ui.mouse_x = 10 + 170, ui.mouse_y = 95, ui.mouse_button = true;
    Frame(slider);
    EXPECT_EQ(value, 501);
    ui.mouse_x = 10 + 339;
    Frame(slider);
    EXPECT_EQ(value, 1000);
}

TEST_F(Dialog, TrackPressScrollsTheColumnOnePagePerPress)
{
    ui.SetFramebufferSize(1024, 200);
    ui.Init({ &font, &font, false, 15, 10, 10, 140, 32, 9 }, 1024, 200);
    ui.clock_ms = FakeClock;
    const auto column = [&] {
        for (int i = 0; i < 20; i++)
            ui.DoButton(i + 1, Imgui::FullGap, "Row");
    };
    Frame(column);
    Frame(column); // the content (20 rows) is taller than the window: a scroll bar
    const float top = ui.scroll_pos;
    EXPECT_FLOAT_EQ(top, 200);
    // Scroll down one page with a press below the thumb, then one press above it goes back.
    ui.mouse_x = 3, ui.mouse_y = 5, ui.mouse_button = true;
    Frame(column);
    const float down = ui.scroll_pos;
    EXPECT_LT(down, top);
    Frame(column);
    EXPECT_FLOAT_EQ(ui.scroll_pos, down) << "one page per press";
    ui.mouse_button = false;
    Frame(column);
    ui.mouse_y = 199, ui.mouse_button = true;
    Frame(column);
    EXPECT_FLOAT_EQ(ui.scroll_pos, top);
}

} // namespace
