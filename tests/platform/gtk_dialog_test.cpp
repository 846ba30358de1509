// The real GTK chooser and message boxes, driven from outside with xdotool under Xvfb.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Waits for a visible window with exactly this title and for it to stand still (`settle`: two equal
// screenshots in a row, looking every 0.1 s), focuses it and runs the xdotool actions, which may settle
// again, or `enter PATH`: type the path into the location field (Control+L, all selected) and press Return,
// again until the window has gone (keys typed before the chooser was ready, or a Return taken by a
// completion popup, only cost another round). The script goes through a file so that no shell quoting stands
// between it and xdotool.
std::thread Drive(const std::string& title, const std::string& actions)
{
    return std::thread([=] {
        char path[] = "/tmp/ludra-drive-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return;
        const std::string script = "W=$(timeout 20 xdotool search --sync --onlyvisible --name '^" + title
            + "$' | head -n 1)\n[ -n \"$W\" ] || exit 1\n"
              "settle() { a=; while :; do b=$(import -window \"$W\" png:- 2>/dev/null | md5sum); "
              "[ \"$a\" = \"$b\" ] && return; a=$b; sleep 0.1; done; }\n"
              "enter() { for i in 1 2 3 4 5; do xdotool key ctrl+l ctrl+a; xdotool type --delay 30 \"$1\"; settle; "
              "xdotool key Return; for j in $(seq 30); do xdotool search --onlyvisible --name '^"
            + title
            + "$' >/dev/null || return 0; sleep 0.1; done; done; return 1; }\n"
              "settle\nxdotool windowfocus --sync \"$W\"\n"
            + actions + "\n";
        if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) std::perror("write");
        close(fd);
        const std::string command = std::string("timeout 40 sh ") + path;
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool script failed:\n%s", script.c_str());
        unlink(path);
    });
}

} // namespace

TEST(GtkDialogs, ChooserTakesATypedPath)
{
    char dir_template[] = "/tmp/ludra-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string file = std::string(dir_template) + "/song.drx";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    std::thread driver = Drive("Open", "enter '" + file + "'");
    std::string path = "unchanged";
    const bool confirmed = MacOpenFileDialog("Open", "Choose a Ludra file (*.drx)", { "drx" }, false, path);
    driver.join();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(path, file);
}

TEST(GtkDialogs, QuestionAnswers)
{
    struct Case {
        const char* keys;
        int answer;
    };
    const Case cases[] = {
        { "Escape", kAnswerCancel }, // closing without a button is Cancel
        { "Return", kAnswerYes }, // Yes is the default button
    };
    for (const Case& c : cases) {
        std::thread driver = Drive("Ludra", std::string("xdotool key ") + c.keys);
        const int answer = MacMessageBoxYesNoCancel("Do you want to save changes?");
        driver.join();
        EXPECT_EQ(answer, c.answer) << c.keys;
    }
}

TEST(GtkDialogs, CancelledChooserLeavesThePath)
{
    std::thread driver = Drive("Save", "xdotool key Escape");
    std::string path = "unchanged";
    EXPECT_FALSE(MacSaveFileDialog("Save", "Choose a Ludra file (*.drx)", { "drx" }, false, path));
    driver.join();
    EXPECT_EQ(path, "unchanged");
}

TEST(GtkDialogs, SaveChooserWithTypesTakesTheTypeFromTheName)
{
    char dir_template[] = "/tmp/ludra-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::vector<FileType> types = { { "MusicXML", { "musicxml", "mxl" } }, { "MIDI", { "mid" } } };
    struct Case {
        std::string typed, path;
        int type;
    };
    const std::string dir = dir_template;
    const Case cases[] = {
        { dir + "/groove.mid", dir + "/groove.mid", 1 }, // the extension typed decides
        { dir + "/groove", dir + "/groove.musicxml", 0 }, // none typed: the selected (first) type's
    };
    for (const Case& c : cases) {
        std::thread driver = Drive("Export score", "enter '" + c.typed + "'");
        std::string path;
        int type = -1;
        const bool confirmed = MacSaveFileDialogWithTypes("Export score", "", types, path, type);
        driver.join();
        EXPECT_TRUE(confirmed) << c.typed;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(type, c.type);
    }
}
