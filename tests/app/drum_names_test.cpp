// The drum names at the editor's left edge: which rows are named and with what, for the default notation
// key and after the choices and key changes that alter them; and the leftmost view, which keeps bar 1
// right of them at every window size, whatever moves the camera.
#include "app/camera.h"
#include "editing/commands.h"
#include "app/drum_names.h"
#include "app/editor_interaction.h"
#include "app/input.h"
#include "editing/settings.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "app/views.h"
#include "engrave/codes.h"
#include "engrave/notation_key.h"
#include "engrave/pane_geometry.h"
#include "score/undo.h"
#include "ui/font.h"

#include "windowless_shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Font names_font;

// A stroke of track on the first beat.
void Put(int track, uint8_t openness = 0)
{
    Cells::QuarterNote& cell = bars[0].notes[0];
    cell.note_flags[track][0] = NOTE_PRESENT;
    cell.note_volumes[track][0] = kNormalVolume;
    if (track == Cells::Hihat) cell.hihat_openness[0] = openness;
}

class DrumNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bitmap;
        ASSERT_TRUE(names_font.Bake((std::string(LUDRA_BINARY_DIR) + "/fonts/Verdana.ttf").c_str(), 13, 512, &bitmap));
        keys_font = &names_font;
        SetUpWindowlessShell();
        shell.old_w = -1;
        framebuffer_size_callback(nullptr, 1024, 768);
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
    }
    void TearDown() override { keys_font = nullptr; }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const DrumNameLabel& l : DrumNameLabels(shell.window_width, shell.window_height))
            texts.push_back(l.text);
        return texts;
    }
    // The mouse over the row of track t in the editor, right of the names.
    static void MouseOnRow(int t)
    {
        mouse.x = 0.5f;
        mouse.y = (camera.epan_y + camera.ezoom / 2 - (codes.tracks[t].line - 4.5f)) / camera.ezoom;
        editor.hot_cell = ComputeHotCell();
        editor.guides_alpha = 1;
    }
};

} // namespace

TEST_F(DrumNames, CloseRowsNameOnlyTheRowUnderTheMouseAndTheRowsWithNotes)
{
    bars[0].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
    bars[0].notes[1].note_flags[Cells::Snare][0] = NOTE_PRESENT;
    mouse.x = mouse.y = 0; // away from the editor
    EXPECT_EQ(Texts(), (std::vector<std::string> { "Snare", "Kick" }));
    MouseOnRow(Cells::Hihat);
    EXPECT_EQ(Texts(), (std::vector<std::string> { "Closed hi-hat", "Snare", "Kick" }));
    const std::vector<DrumNameLabel> labels = DrumNameLabels(shell.window_width, shell.window_height);
    EXPECT_TRUE(labels[0].hot);
    for (size_t i = 1; i < labels.size(); i++)
        EXPECT_GE(labels[i - 1].y - labels[i].y, 14) << "a name never covers another";
}

// At the usual size (rows about 10 pixels apart, names 14 high): every row with notes in view is named,
// by the drum its notes use, names moved apart where they would cover each other; the row under the mouse
// says what a click enters.
TEST_F(DrumNames, RowsWithNotesAreNamedByTheirNotes)
{
    struct Case {
        const char* name;
        void (*setup)();
        std::vector<std::string> expected; // top first
        const char* hot; // the hot name, or nullptr
    };
    const Case cases[] = {
        { "toms in view",
            [] {
                for (int t :
                    { Cells::Hihat, Cells::HighTom, Cells::MidTom, Cells::Snare, Cells::FloorTom, Cells::Kick })
                    Put(t);
                mouse.x = mouse.y = 0;
            },
            { "Closed hi-hat", "High tom", "Mid tom", "Snare", "Floor tom", "Kick" }, nullptr },
        { "the mouse below the staff keeps the kick named",
            [] {
                Put(Cells::Kick);
                MouseOnRow(Cells::HihatPedal);
            },
            { "Kick", "Hi-hat pedal" }, "Hi-hat pedal" },
        { "a line of closed hi-hats while half open is chosen",
            [] {
                Put(Cells::Hihat);
                MouseOnRow(Cells::Hihat);
                AdvanceTrack(false);
                mouse.x = mouse.y = 0;
            },
            { "Closed hi-hat" }, nullptr },
        { "the hot row says what a click enters",
            [] {
                Put(Cells::Hihat);
                MouseOnRow(Cells::Hihat);
                AdvanceTrack(false);
            },
            { "Half-open hi-hat" }, "Half-open hi-hat" },
        { "a line of open hi-hats",
            [] {
                Put(Cells::Hihat, kHihatOpen);
                mouse.x = mouse.y = 0;
            },
            { "Open hi-hat" }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DoNewFile());
        editor.half_open_hihat_active = editor.open_hihat_active = false;
        c.setup();
        const std::vector<DrumNameLabel> labels = DrumNameLabels(shell.window_width, shell.window_height);
        std::vector<std::string> texts;
        for (const DrumNameLabel& l : labels) {
            texts.push_back(l.text);
            EXPECT_EQ(l.hot, c.hot && l.text == c.hot) << l.text;
        }
        EXPECT_EQ(texts, c.expected);
        for (size_t i = 1; i < labels.size(); i++) {
            EXPECT_GE(labels[i - 1].y - labels[i].y, 14 - 1e-3) << "a name never covers another";
            EXPECT_GT(labels[i - 1].row_y, labels[i].row_y) << "in the rows' order";
        }
    }
    editor.half_open_hihat_active = editor.open_hihat_active = false;
}

TEST_F(DrumNames, EveryRowIsNamedWhenTheyCanBeReadAndFollowsTheChoices)
{
    camera.ezoom = 20; // about 19 pixels from a line to the next space
    CenterEditorVertically(shell.window_height);
    mouse.x = mouse.y = 0;
    struct Case {
        const char* name;
        void (*change)();
        std::vector<std::string> expected; // top row first
    };
    const Case cases[] = {
        { "the default key", [] {},
            { "Closed hi-hat", "High tom", "Mid tom", "Snare", "Floor tom", "Kick", "Hi-hat pedal" } },
        { "X on the snare line enters the cross stick",
            [] {
                MouseOnRow(Cells::Snare);
                AdvanceTrack(false);
                mouse.x = mouse.y = 0;
            },
            { "Closed hi-hat", "High tom", "Mid tom", "Cross stick", "Floor tom", "Kick", "Hi-hat pedal" } },
        { "X on the hi-hat line enters it half open",
            [] {
                MouseOnRow(Cells::Hihat);
                AdvanceTrack(false);
                mouse.x = mouse.y = 0;
            },
            { "Half-open hi-hat", "High tom", "Mid tom", "Snare", "Floor tom", "Kick", "Hi-hat pedal" } },
        { "a key without the high tom: its line enters the ride",
            [] {
                for (int c = 0; c < kNotationKeyColumns; c++)
                    doc_settings.notation_key_grid[Cells::HighTom * kNotationKeyColumns + c] = 0;
                UpdateTracksFromNotationKey(false);
            },
            { "Closed hi-hat", "Ride", "Mid tom", "Snare", "Floor tom", "Kick", "Hi-hat pedal" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultPrefs();
        editor.half_open_hihat_active = editor.open_hihat_active = false;
        c.change();
        EXPECT_EQ(Texts(), c.expected);
    }
    SetDefaultPrefs();
}

TEST_F(DrumNames, BarOneStaysRightOfTheNamesAtEveryWindowSize)
{
    const std::pair<int, int> sizes[]
        = { { 640, 480 }, { 1024, 768 }, { 1100, 900 }, { 1280, 1024 }, { 1920, 1080 }, { 2560, 1600 } };
    const auto bar_one = [] { return EditorPixelX(0, shell.window_width, shell.window_height); };
    const auto music_left = [] { return static_cast<float>(kSidePanelWidth + 1 + DrumNameStripWidth()); };
    const auto settle = [] {
        for (int i = 0; i < 300; i++)
            SmoothCameras(0.02f);
    };
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        framebuffer_size_callback(nullptr, w, h);
        shell.window_width = w, shell.window_height = h;
        ASSERT_TRUE(DoNewFile()); // New shows bar 1 one unit right of the names
        const float unit = static_cast<float>(h) / camera.ezoom;
        EXPECT_NEAR(bar_one(), music_left() + unit, 1);
        HandleArrowKey(GLFW_KEY_LEFT); // Left at bar 1 would centre it
        settle();
        EXPECT_NEAR(bar_one(), music_left() + unit, 1);
        camera.target_epan_x -= 100; // a drag or the wheel to the left
        ClampEditorPanTarget();
        settle();
        EXPECT_NEAR(bar_one(), music_left() + unit, 1);
        // Whatever changes the editor's width or the strip's keeps the leftmost view where it was: E twice,
        // the names switched off and on, a resize.
        struct Path {
            const char* name;
            void (*change)(int w, int h);
        };
        const Path paths[] = {
            { "E twice",
                [](int, int) {
                    ToggleEditorPaneCollapsed();
                    ToggleEditorPaneCollapsed();
                } },
            { "the names off and on",
                [](int, int) {
                    user_prefs.show_drum_names = false;
                    ClampEditorPanTarget();
                    for (int i = 0; i < 5; i++)
                        SmoothCameras(0.02f);
                    user_prefs.show_drum_names = true;
                    ClampEditorPanTarget();
                } },
            { "a resize",
                [](int w0, int h0) {
                    framebuffer_size_callback(nullptr, w0 + 37, h0 - 41);
                    shell.window_width = w0 + 37, shell.window_height = h0 - 41;
                } },
            { "a resize back",
                [](int w0, int h0) {
                    framebuffer_size_callback(nullptr, w0, h0);
                    shell.window_width = w0, shell.window_height = h0;
                } },
        };
        for (const Path& p : paths) {
            SCOPED_TRACE(p.name);
            p.change(w, h);
            settle();
            EXPECT_NEAR(bar_one(), music_left() + static_cast<float>(shell.window_height) / camera.ezoom, 1);
        }
    }
    // Without the names, bar 1 starts one unit right of the side panel.
    user_prefs.show_drum_names = false;
    ASSERT_TRUE(DoNewFile());
    EXPECT_NEAR(bar_one(), kSidePanelWidth + static_cast<float>(shell.window_height) / camera.ezoom, 1);
    user_prefs.show_drum_names = true;
}
