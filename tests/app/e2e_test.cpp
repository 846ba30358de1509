// The real program under Xvfb, driven from outside with xdotool: a click writes a note where it lands, the
// title gains its asterisk, Control+Z takes it back, Control+S saves through the real chooser, B inserts
// a bar, the bar and side-panel buttons work, About opens and closes, a title typed into the preferences
// is saved. The saved document is checked with
// ludra-convert --info.
#include "app/toolbar.h"
#include "app/views.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"
#include "ui/font.h"
#include "ui/widgets.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// These tests wait for states, never for an amount of time: a title, a file, a picture that changed or
// stands still. The pauses below are only how often they look; a state not reached in 40 s is a failure.
constexpr auto kLookAgain = std::chrono::milliseconds(100);
struct Patience {
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    bool Left() const { return std::chrono::steady_clock::now() < end; }
};

// Waits until the window's title is the given one; returns the last title seen.
std::string WaitForTitle(const std::string& window, const std::string& title)
{
    std::string seen;
    for (Patience patience; patience.Left();) {
        seen = Trim(RunCommand("xdotool getwindowname " + window).output);
        if (seen == title) break;
        std::this_thread::sleep_for(kLookAgain);
    }
    return seen;
}

// A screenshot of the window as PNG bytes, without the start-up notice's band at the top (the notice
// fades by itself) and the status line at the bottom (its messages end by themselves).
std::string Shot(const std::string& window)
{
    return RunCommand("import -window " + window + " -crop 1024x658+0+88 +repage png:- 2>/dev/null").output;
}

// The picture once it stands still: two screenshots in a row are equal. Empty when it keeps changing.
std::string Settled(const std::string& window)
{
    std::string previous = Shot(window);
    for (Patience patience; patience.Left();) {
        std::this_thread::sleep_for(kLookAgain);
        std::string next = Shot(window);
        if (!next.empty() && next == previous) return next;
        previous = std::move(next);
    }
    return "";
}

// The first picture that differs from `before`; empty when none does.
std::string WaitForChange(const std::string& window, const std::string& before)
{
    for (Patience patience; patience.Left();) {
        std::string shot = Shot(window);
        if (!shot.empty() && shot != before) return shot;
        std::this_thread::sleep_for(kLookAgain);
    }
    return "";
}

// Whether the picture stays `still` over `looks` more screenshots (a check that nothing moves: a slow
// machine makes it look longer, never fail).
bool StaysStill(const std::string& window, const std::string& still, int looks)
{
    for (int i = 0; i < looks; i++) {
        std::this_thread::sleep_for(kLookAgain);
        if (Shot(window) != still) return false;
    }
    return true;
}

// Types the path into a chooser's name field and presses Return, again until the chooser has gone (keys
// typed before it was ready, or a Return taken by a completion popup, only cost another round of 30 looks).
void EnterInChooser(const std::string& chooser, const std::string& title, const std::string& path)
{
    for (int round = 0; round < 5; round++) {
        RunCommand("xdotool key ctrl+a");
        RunCommand("xdotool type --delay 20 '" + path + "'");
        Settled(chooser);
        RunCommand("xdotool key Return");
        for (int look = 0; look < 30; look++) {
            if (RunCommand("xdotool search --onlyvisible --name '^" + title + "$'").output.empty()) return;
            std::this_thread::sleep_for(kLookAgain);
        }
    }
}

// One xdotool step, then the window stands still again.
void Xdo(const std::string& window, const std::string& args)
{
    RunCommand("xdotool " + args);
    Settled(window);
}

pid_t StartProgram(char* home)
{
    const pid_t program = fork();
    if (program == 0) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
        setenv("XDG_STATE_HOME", (std::string(home) + "/.local/state").c_str(), 1);
        execl(LUDRA_BINARY_DIR "/ludra", "ludra", nullptr);
        _exit(127);
    }
    return program;
}

} // namespace

TEST(EndToEnd, SplitterScrollPlaybackAndEscape)
{
    char home[] = "/tmp/ludra-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    const pid_t program = StartProgram(home);
    ASSERT_GT(program, 0);
    const std::string window
        = Trim(RunCommand("timeout 30 xdotool search --sync --onlyvisible --name '^Ludra$' | head -n 1").output);
    ASSERT_FALSE(window.empty());
    std::string before = Settled(window);
    RunCommand("xdotool key ctrl+r"); // a random score to play
    EXPECT_FALSE(WaitForChange(window, before).empty()) << "a random score";

    // The splitter follows a drag of its band.
    before = Settled(window);
    Xdo(window, "mousemove --window " + window + " 700 384");
    Xdo(window, "mousedown 1");
    Xdo(window, "mousemove_relative 0 -100");
    Xdo(window, "mouseup 1");
    std::string after = Settled(window);
    EXPECT_FALSE(before.empty());
    EXPECT_NE(before, after) << "the splitter moved";

    // Horizontal wheel steps scroll the editor.
    Xdo(window, "mousemove --window " + window + " 500 700");
    before = Settled(window);
    RunCommand("xdotool click --repeat 5 7");
    EXPECT_FALSE(WaitForChange(window, before).empty()) << "the editor scrolled";

    // S plays with the views following; the marker moves; Escape stops and everything stands still.
    Xdo(window, "mousemove --window " + window + " 300 600");
    before = Settled(window);
    RunCommand("xdotool key s");
    const std::string playing = WaitForChange(window, before);
    EXPECT_FALSE(playing.empty()) << "playback started";
    EXPECT_FALSE(WaitForChange(window, playing).empty()) << "the playback marker moved";
    RunCommand("xdotool key Escape");
    const std::string stopped = Settled(window);
    EXPECT_FALSE(stopped.empty()) << "stopped: the picture stands still";
    EXPECT_TRUE(StaysStill(window, stopped, 15)) << "stopped: nothing moves";
    EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0) << "Escape while playing stops playback, it does not quit";

    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    RunCommand(std::string("rm -rf '") + home + "'");
}

// The middle of a side panel button, in a 768-pixel window.
std::string SlotY(Icon icon)
{
    int slot = 0;
    while (slot < imgui::kSidePanelSlots - 1 && kSidePanelButtons[slot].icon != icon)
        slot++;
    const imgui::SlotBox b = imgui::SidePanelSlot(slot, 768);
    return std::to_string((b.top + b.bottom) / 2);
}

TEST(EndToEnd, ClickUndoSaveAndInsertABar)
{
    char home[] = "/tmp/ludra-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    const pid_t program = StartProgram(home);
    ASSERT_GT(program, 0);
    const std::string window
        = Trim(RunCommand("timeout 30 xdotool search --sync --onlyvisible --name '^Ludra$' | head -n 1").output);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    Settled(window);

    // Where the snare line of the first quarter note lies in a 1024 x 768 window with the splitter in the
    // middle: the editor shows 74.13 world units of height, and the first bar begins one unit right of the
    // drum names (measured with the program's font).
    SetDefaultPrefs();
    Font names_font;
    std::vector<uint8_t> bitmap;
    ASSERT_TRUE(names_font.Bake((std::string(LUDRA_BINARY_DIR) + "/fonts/Verdana.ttf").c_str(), 13, 512, &bitmap));
    keys_font = &names_font;
    const float music_left = static_cast<float>(kSidePanelWidth + 1 + DrumNameStripWidth());
    keys_font = nullptr;
    const int w = 1024, h = 768;
    splitter.frac = 0.5f;
    splitter.y = h / 2;
    SetEditorZoomFromSplitter();
    CenterEditorVertically(h);
    const float px_per_unit = static_cast<float>(h) / camera.ezoom;
    const float x = music_left + (9 + 1) * px_per_unit; // content of bar 0 starts at 9
    const float y = (camera.epan_y + camera.ezoom / 2 - (codes.tracks[Cells::Snare].line - 4.5f)) * px_per_unit;
    (void)w;
    const std::string at = "mousemove --window " + window + " " + std::to_string(static_cast<int>(x)) + " "
        + std::to_string(static_cast<int>(y));

    Xdo(window, at);
    Xdo(window, "mousemove_relative 1 0");
    Xdo(window, "click 1");
    EXPECT_EQ(WaitForTitle(window, "*Ludra"), "*Ludra") << "a click changes the document";
    Xdo(window, "key ctrl+z");
    EXPECT_EQ(WaitForTitle(window, "Ludra"), "Ludra") << "undo returns to the saved state";

    Xdo(window, "mousemove_relative 60 0"); // another cell ends the click run there
    Xdo(window, at);
    Xdo(window, "mousemove_relative 1 0");
    Xdo(window, "click 1");
    const std::string path = std::string(home) + "/groove.drx";
    Xdo(window, "key ctrl+s");
    const std::string chooser
        = Trim(RunCommand("timeout 20 xdotool search --sync --onlyvisible --name '^Save$' | head -n 1").output);
    ASSERT_FALSE(chooser.empty()) << "the save chooser did not appear";
    Settled(chooser); // drawn, its name field ready
    RunCommand("xdotool windowfocus --sync " + chooser);
    EnterInChooser(chooser, "Save", path);
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    CommandRun info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 1"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("\"notes\": {\"Snare\": 1}"), std::string::npos) << info.output;

    // The widgets: the duplicate button under bar 0, then Save in the side panel.
    const float row_top = (camera.epan_y + camera.ezoom / 2 + 12) * px_per_unit;
    const float bar0_left = music_left + 1 * px_per_unit;
    Xdo(window,
        "mousemove --window " + window + " " + std::to_string(static_cast<int>(bar0_left + 23 + 8)) + " "
            + std::to_string(static_cast<int>(row_top + 8)));
    Xdo(window, "click 1");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra") << "the duplicate button";
    Xdo(window, "mousemove --window " + window + " 24 " + SlotY(icon_save_file));
    Xdo(window, "click 1");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra") << "the side panel's Save";
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 2"), std::string::npos) << info.output;

    Xdo(window, at);
    Xdo(window, "key b");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra");
    Xdo(window, "key ctrl+s");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 3"), std::string::npos) << info.output;

    // The side panel's Undo.
    Xdo(window, "mousemove --window " + window + " 24 " + SlotY(icon_undo));
    Xdo(window, "click 1");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra") << "the side panel's Undo";

    // About opens over the window and Escape closes it without quitting.
    Xdo(window, "mousemove --window " + window + " 24 " + SlotY(icon_about));
    const std::string before_about = Settled(window);
    Xdo(window, "click 1");
    EXPECT_NE(Settled(window), before_about) << "the About page is shown";
    Xdo(window, "key Escape");
    EXPECT_EQ(Settled(window), before_about) << "the About page closed";
    EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0);

    // The preferences: a click into the Title box, typing, Escape; the saved document has the new title.
    Xdo(window, "mousemove --window " + window + " 24 " + SlotY(icon_preferences));
    Xdo(window, "click 1");
    Xdo(window, "mousemove --window " + window + " 700 182");
    Xdo(window, "click 1");
    Xdo(window, "type --delay 30 'Groove'");
    Xdo(window, "key Escape");
    Xdo(window, "key ctrl+s");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("TitleGroove"), std::string::npos) << info.output;

    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    RunCommand(std::string("rm -rf '") + home + "'");
}
