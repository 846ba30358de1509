// The bindings table: the help overlays show every binding and fit the window, the hints name the keys
// the table binds, and B duplicates the bar under the mouse as the duplicate button does.
#include "editing/bar_editing.h"
#include "editing/commands.h"
#include "app/bindings.h"
#include "app/help_overlays.h"
#include "app/hints.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "engrave/pane_geometry.h"
#include "score/undo.h"
#include "ui/font.h"

#include "windowless_shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Used only to measure label widths for LayOutHelpOverlays; it is baked in the first test.
Font overlay_font;

// The width callback handed to the overlay layout, so labels are sized with the font the test
// baked.
float OverlayWidth(const char* text)
{
    return overlay_font.GetWidth(text);
}

// Finds the row with exactly this key and these modifiers that has a run function; rows without
// one are skipped. With no match, the failure is recorded and kBindings[0] is returned, so the
// caller still gets a reference.
const Binding& BindingOfKey(int key, int mods)
{
    for (size_t i = 0; i < kNumBindings; i++)
        if (kBindings[i].key == key && kBindings[i].mods == mods && kBindings[i].run) return kBindings[i];
    ADD_FAILURE() << "no binding for key " << key;
    return kBindings[0];
}

// Compares bars by simile, width and note count, then by the raw bytes of each note as a
// Cells::BaseQuarterNote. Other Bar fields, such as the repeat flags, are not compared.
bool SameBars(const std::vector<Bar>& a, const std::vector<Bar>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].simile != b[i].simile || a[i].width != b[i].width || a[i].notes.size() != b[i].notes.size())
            return false;
        for (size_t k = 0; k < a[i].notes.size(); k++)
            if (std::memcmp(&a[i].notes[k], &b[i].notes[k], sizeof(Cells::BaseQuarterNote)) != 0) return false;
    }
    return true;
}

} // namespace

TEST(Bindings, TheOverlaysShowEveryBindingAndFitTheWindow)
{
    std::vector<uint8_t> bitmap;
    // The test cannot go on without this system font, so a failed Bake stops it.
    ASSERT_TRUE(overlay_font.Bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, 512, &bitmap));
    for (const auto& [w, h] : { std::pair<int, int> { 1024, 768 }, std::pair<int, int> { 1280, 1024 } }) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        SetUpWindowlessShell();
        // Set to -1 so the stored width cannot equal the new width before the callback gets it.
        shell.old_w = -1;
        framebuffer_size_callback(nullptr, w, h);
        shell.window_width = w, shell.window_height = h;
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        // Every overlay label, with its position, for this window size.
        const std::vector<HelpLabel> labels = LayOutHelpOverlays(w, h, OverlayWidth);
        // Every binding is named with its key and what it does (the side panel's buttons show the key).
        for (size_t i = 0; i < kNumBindings; i++) {
            const Binding& b = kBindings[i];
            bool found = false;
            // A binding counts as shown when a label holds its key name and either holds its
            // description or is exactly the key name. The second case covers the labels of
            // side-panel buttons.
            for (const HelpLabel& l : labels)
                found = found
                    || (l.text.find(b.shown) != std::string::npos
                        && (l.text.find(b.does) != std::string::npos || l.text == b.shown));
            EXPECT_TRUE(found) << b.shown << ": " << b.does;
        }
        // Every side-panel button is explained: its key, or what it does.
        for (Icon icon : { icon_new_file, icon_open_file, icon_save_file, icon_save_as_file, icon_import_tab,
                 icon_export_pdf, icon_export_wav, icon_export_score, icon_record, icon_undo, icon_redo,
                 icon_save_layout, icon_restore_layout, icon_preferences, icon_help, icon_about, icon_exit }) {
            const Binding* b = BindingOfButton(icon);
            ASSERT_TRUE(b) << "the side panel's button " << icon << " has no row";
            bool found = false;
            for (const HelpLabel& l : labels)
                found = found || l.text == (b->shown[0] ? b->shown : b->does);
            EXPECT_TRUE(found) << b->does;
        }
        // Whole, inside the window above the status line, right of the side panel, none over another.
        for (size_t i = 0; i < labels.size(); i++) {
            const HelpLabel& l = labels[i];
            EXPECT_GE(l.x0, kSidePanelWidth) << l.text;
            EXPECT_LE(l.x1, w) << l.text;
            EXPECT_GE(l.y0, kStatusLineHeight) << l.text;
            EXPECT_LE(l.y1, h) << l.text;
            for (size_t j = 0; j < i; j++) {
                const HelpLabel& m = labels[j];
                // This is a strict rectangle-overlap check, so labels that only share an edge
                // pass.
                EXPECT_FALSE(l.x0 < m.x1 && m.x0 < l.x1 && l.y0 < m.y1 && m.y0 < l.y1)
                    << "\"" << l.text << "\" over \"" << m.text << "\"";
            }
        }
    }
}

TEST(Bindings, HintsNameTheKeysTheTableBinds)
{
    // Turned on for the loop and off at its end, so later tests start without it.
    shell.allow_esc_to_exit = true;
    const struct {
        const char* shown;
        int icon;
    } kCaps[] = { { "Up", icon_key_up }, { "Down", icon_key_down }, { "Left", icon_key_left },
        { "Right", icon_key_right }, { "F1", icon_blank_key_f1 }, { "F3", kKeyCapF3 }, { "F4", kKeyCapF4 },
        { "F5", kKeyCapF5 }, { "F6", kKeyCapF6 }, { "Esc", icon_blank_key_esc } };
    for (size_t i = 0; i < kNumBindings; i++) {
        const Binding& b = kBindings[i];
        if (b.button == kNoButton) continue;
        SCOPED_TRACE(b.shown);
        // Cleared before each row so that a hint writing nothing shows as zeros. The side-panel
        // hint is asked only when the button hint wrote neither field.
        status_line.shortcut_icon = 0, status_line.shortcut_key = 0;
        WriteButtonHint(b.button, false);
        if (!status_line.shortcut_icon && !status_line.shortcut_key) WriteSidePanelHint(b.button, false);
        const std::string shown = b.shown;
        if (shown.empty()) {
            EXPECT_EQ(status_line.shortcut_icon, 0) << "a button without a key names none";
            EXPECT_EQ(status_line.shortcut_key, 0);
        } else if (shown.size() == 1) {
            EXPECT_EQ(status_line.shortcut_key, shown[0]);
        } else if (shown.rfind("Ctrl+Shift+", 0) == 0) {
            EXPECT_EQ(status_line.shortcut_icon, icon_blank_key_ctrl);
            EXPECT_TRUE(status_line.shortcut_shift);
            EXPECT_EQ(status_line.shortcut_key, shown[11]);
        } else if (shown.rfind("Shift+", 0) == 0) {
            EXPECT_EQ(status_line.shortcut_icon, icon_blank_key_shift);
            EXPECT_EQ(status_line.shortcut_key, shown[6]);
        } else if (shown.rfind("Ctrl+", 0) == 0) {
            EXPECT_EQ(status_line.shortcut_icon, icon_blank_key_ctrl);
            EXPECT_FALSE(status_line.shortcut_shift);
            EXPECT_EQ(status_line.shortcut_key, shown[5]);
        } else {
            int icon = 0;
            for (const auto& c : kCaps)
                if (shown == c.shown) icon = c.icon;
            EXPECT_NE(icon, 0) << "a key the hints cannot show";
            EXPECT_EQ(status_line.shortcut_icon, icon);
        }
    }
    shell.allow_esc_to_exit = false;
    // Empties the text the hint calls left in the status line.
    status_line.text[0] = '\0';
}

TEST(Bindings, BDuplicatesTheBarAsTheDuplicateButtonDoes)
{
    SetUpWindowlessShell();
    // Four bars: a 4-beat bar with an accented snare that begins a repeat, a 3-beat bar that ends
    // it, the bar the cases call the two-bar repeat, and a 4-beat bar with a kick. Each call
    // builds a fresh copy.
    const auto score = [] {
        std::vector<Bar> b { MakeEmptyBar(4), MakeEmptyBar(3), MakeEmptyBar(3, 2), MakeEmptyBar(4) };
        b[0].notes[1].note_flags[Cells::Snare][0] = NOTE_PRESENT;
        b[0].notes[1].note_volumes[Cells::Snare][0] = kAccentVolume;
        b[0].begin_repeat = true;
        b[1].end_repeat = true;
        b[3].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
        b[3].notes[0].note_volumes[Cells::Kick][0] = kNormalVolume;
        return b;
    };
    const struct {
        const char* name;
        int bar;
        bool inserts;
    } cases[] = { { "plain bar", 0, true }, { "bar before a two-bar repeat", 1, true },
        { "the two-bar repeat", 2, false }, { "last bar", 3, true } };
    // For each case, the button path and the key path run on fresh copies with a reset history.
    // Both must leave the same bars and the same label at undo_head.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The button: the guard it is drawn with, then the insertion.
        bars = score();
        ResetUndo();
        // The button runs only when CanDuplicateBar allows it. For the two-bar repeat it does not,
        // so the score keeps four bars and the label stays the reset history's.
        if (CanDuplicateBar(c.bar)) InsertBar(c.bar, true);
        const std::vector<Bar> by_button = bars;
        const std::string button_label = undo_stack[undo_head].label;
        // The key.
        bars = score();
        ResetUndo();
        BindingOfKey(GLFW_KEY_B, 0).run(KeyContext { c.bar, true });
        EXPECT_TRUE(SameBars(bars, by_button));
        EXPECT_EQ(undo_stack[undo_head].label, button_label);
        EXPECT_EQ(bars.size(), c.inserts ? 5u : 4u);
        if (c.inserts) {
            // The copy is inserted after its original, so bars[bar + 1] must equal the original
            // bar. For example, with bar 0, bars[1] is the accented-snare bar.
            EXPECT_TRUE(SameBars({ bars[c.bar + 1] }, { score()[c.bar] }));
            EXPECT_EQ(button_label, "insert bar");
        }
    }
    // I still inserts an empty bar.
    bars = score();
    BindingOfKey(GLFW_KEY_I, 0).run(KeyContext { 0, true });
    EXPECT_TRUE(SameBars({ bars[1] }, { MakeEmptyBar(4) }));
}

// The desktop's keys: Ctrl+Shift+S saves as (Shift is part of the key; a key with Shift that has no row of
// its own runs as without it), Ctrl+Q quits after the unsaved-changes question.
TEST(Bindings, DesktopKeysAndShift)
{
    SetUpWindowlessShell();
    // Reset clears the queued answers and the record of shown dialogs, so the dialog counts below
    // start from zero.
    scripted::Reset();
    ResetUndo();
    ASSERT_TRUE(DoNewFile());
    const std::string path = scripted::TempHome() + "/keys.drx";
    // This queued path answers the save-as chooser; afterwards drx_file_name must be that path.
    scripted::QueueChooserAnswer(path);
    ASSERT_TRUE(DispatchKey(GLFW_KEY_S, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT));
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].kind, "save");
    EXPECT_STREQ(drx_file_name, path.c_str());
    // The document now has a path, so Ctrl+S adds no second dialog.
    ASSERT_TRUE(DispatchKey(GLFW_KEY_S, GLFW_MOD_CONTROL));
    EXPECT_EQ(scripted::ShownDialogs().size(), 1u) << "Ctrl+S saves to the file without asking";

    const bool click = doc_settings.click_enabled;
    // There is no Shift+M row, so the key runs M's binding and toggles the click, a change made
    // after the save.
    ASSERT_TRUE(DispatchKey(GLFW_KEY_M, GLFW_MOD_SHIFT)) << "Shift+M switches the click as M does";
    EXPECT_NE(doc_settings.click_enabled, click);

    // Cancel answers the quit question, so the test process keeps running. The question must be
    // the second dialog, after the save chooser.
    scripted::QueueQuestionAnswer(kAnswerCancel);
    ASSERT_TRUE(DispatchKey(GLFW_KEY_Q, GLFW_MOD_CONTROL));
    ASSERT_EQ(scripted::ShownDialogs().size(), 2u);
    EXPECT_EQ(scripted::ShownDialogs()[1].kind, "question") << "the unsaved change is asked about";
    // Removes the saved file and clears the scripted state for later tests.
    std::remove(path.c_str());
    scripted::Reset();
}
