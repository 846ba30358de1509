// The real program under Xvfb, driven from outside with xdotool: a click writes a note where it lands, the
// title gains its asterisk, Control+Z takes it back, Control+S saves through the real chooser, B inserts
// a bar, the bar and side-panel buttons work, About opens and closes, a title typed into the preferences
// is saved. The saved document is checked with
// ludra-convert --info.
#include "app/views.h"
#include "app/drum_names.h"
#include "engrave/pane_geometry.h"
#include "ui/font.h"
#include "ui/widgets.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "app/settings.h"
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

// Waits until the window's title is the given one; returns the last title seen.
std::string WaitForTitle(const std::string& window, const std::string& title)
{
    std::string seen;
    for (int i = 0; i < 100; i++) {
        seen = Trim(RunCommand("xdotool getwindowname " + window).output);
        if (seen == title) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
}

void Xdo(const std::string& args)
{
    RunCommand("xdotool " + args);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// A screenshot of the window as PNG bytes.
std::string Shot(const std::string& window)
{
    return RunCommand("import -window " + window + " png:- 2>/dev/null").output;
}

// Two screenshots: one after `wait` milliseconds, the other `gap` milliseconds later.
std::pair<std::string, std::string> TwoShots(const std::string& window, int wait, int gap)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    std::string first = Shot(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    return { first, Shot(window) };
}

pid_t StartProgram(char* home)
{
    const pid_t program = fork();
    if (program == 0) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Xdo("key ctrl+r"); // a random score to play
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The splitter follows a drag of its band.
    std::string before = Shot(window);
    Xdo("mousemove --window " + window + " 700 384");
    Xdo("mousedown 1");
    Xdo("mousemove_relative 0 -100");
    Xdo("mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string after = Shot(window);
    EXPECT_FALSE(before.empty());
    EXPECT_NE(before, after) << "the splitter moved";

    // Horizontal wheel steps scroll the editor.
    Xdo("mousemove --window " + window + " 500 700");
    before = Shot(window);
    for (int i = 0; i < 5; i++)
        Xdo("click 7");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    after = Shot(window);
    EXPECT_NE(before, after) << "the editor scrolled";

    // S plays with the views following; the marker moves; Escape stops and everything stands still.
    Xdo("mousemove --window " + window + " 300 600");
    Xdo("key s");
    const auto playing_shots = TwoShots(window, 700, 1500);
    EXPECT_NE(playing_shots.first, playing_shots.second) << "the playback marker moved";
    Xdo("key Escape");
    const auto stopped_shots = TwoShots(window, 1500, 800);
    EXPECT_EQ(stopped_shots.first, stopped_shots.second) << "stopped: nothing moves";
    EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0) << "Escape while playing stops playback, it does not quit";

    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    RunCommand(std::string("rm -rf '") + home + "'");
}

// The side panel's buttons by their slot from the top, in a 768-pixel window.
constexpr int kSaveSlot = 2, kUndoSlot = 8, kPreferencesSlot = 12, kAboutSlot = 14;
std::string SlotY(int slot)
{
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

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
    splitter_frac = 0.5f;
    splitter_y = h / 2;
    SetEditorZoomFromSplitter();
    CenterEditorVertically(h);
    const float px_per_unit = static_cast<float>(h) / camera.ezoom;
    const float x = music_left + (9 + 1) * px_per_unit; // content of bar 0 starts at 9
    const float y = (camera.epan_y + camera.ezoom / 2 - (codes.tracks[Codes::Snare].line - 4.5f)) * px_per_unit;
    (void)w;
    const std::string at = "mousemove --window " + window + " " + std::to_string(static_cast<int>(x)) + " "
        + std::to_string(static_cast<int>(y));

    Xdo(at);
    Xdo("mousemove_relative 1 0");
    Xdo("click 1");
    EXPECT_EQ(WaitForTitle(window, "*Ludra"), "*Ludra") << "a click changes the document";
    Xdo("key ctrl+z");
    EXPECT_EQ(WaitForTitle(window, "Ludra"), "Ludra") << "undo returns to the saved state";

    Xdo("mousemove_relative 60 0"); // another cell ends the click run there
    Xdo(at);
    Xdo("mousemove_relative 1 0");
    Xdo("click 1");
    const std::string path = std::string(home) + "/groove.drx";
    Xdo("key ctrl+s");
    const std::string chooser
        = Trim(RunCommand("timeout 20 xdotool search --sync --onlyvisible --name '^Save$' | head -n 1").output);
    ASSERT_FALSE(chooser.empty()) << "the save chooser did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Xdo("windowfocus --sync " + chooser);
    Xdo("key ctrl+a");
    Xdo("type --delay 20 '" + path + "'");
    Xdo("key Return");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    CommandRun info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 1"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("\"notes\": {\"Snare\": 1}"), std::string::npos) << info.output;

    // The widgets: the duplicate button under bar 0, then Save in the side panel.
    const float row_top = (camera.epan_y + camera.ezoom / 2 + 12) * px_per_unit;
    const float bar0_left = music_left + 1 * px_per_unit;
    Xdo("mousemove --window " + window + " " + std::to_string(static_cast<int>(bar0_left + 23 + 8)) + " "
        + std::to_string(static_cast<int>(row_top + 8)));
    Xdo("click 1");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra") << "the duplicate button";
    Xdo("mousemove --window " + window + " 24 " + SlotY(kSaveSlot));
    Xdo("click 1");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra") << "the side panel's Save";
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 2"), std::string::npos) << info.output;

    Xdo(at);
    Xdo("key b");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra");
    Xdo("key ctrl+s");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("\"bar_count\": 3"), std::string::npos) << info.output;

    // The side panel's Undo.
    Xdo("mousemove --window " + window + " 24 " + SlotY(kUndoSlot));
    Xdo("click 1");
    EXPECT_EQ(WaitForTitle(window, "*" + path + " - Ludra"), "*" + path + " - Ludra") << "the side panel's Undo";

    // About opens over the window and Escape closes it without quitting.
    Xdo("mousemove --window " + window + " 24 " + SlotY(kAboutSlot));
    const std::string before_about = Shot(window);
    Xdo("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(Shot(window), before_about) << "the About page is shown";
    Xdo("key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Shot(window), before_about) << "the About page closed";
    EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0);

    // The preferences: a click into the Title box, typing, Escape; the saved document has the new title.
    Xdo("mousemove --window " + window + " 24 " + SlotY(kPreferencesSlot));
    Xdo("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Xdo("mousemove --window " + window + " 700 182");
    Xdo("click 1");
    Xdo("type --delay 30 'Groove'");
    Xdo("key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Xdo("key ctrl+s");
    EXPECT_EQ(WaitForTitle(window, path + " - Ludra"), path + " - Ludra");
    info = RunCommand(std::string("'") + LUDRA_BINARY_DIR + "/ludra-convert' --info '" + path + "'");
    EXPECT_NE(info.output.find("TitleGroove"), std::string::npos) << info.output;

    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    RunCommand(std::string("rm -rf '") + home + "'");
}
