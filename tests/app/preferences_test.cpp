// The preferences dialog's logic without a window: committing typed numbers, the sample folder boxes
// that reload a key when their text changed, the notation key grid's rules and its question before
// notes are deleted.
#include "app/preferences.h"
#include "app/recorder.h"
#include "editing/recording.h"

#include "editing/commands.h"
#include "editing/edit.h"
#include "app/editor_interaction.h"
#include "app/shell.h"
#include "app/toolbar.h"
#include "audio/sound.h"
#include "engrave/codes.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "tests/common/dialog_widgets.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Prefs : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted::Reset();
        SetDefaultPrefs();
        codes.LoadGlyphs();
        UpdateTracksFromNotationKey(false);
        bars.assign(4, MakeEmptyBar(4));
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
        ResetUndo();
        FillPreferenceEditStrings();
        prefs_dialog.editbox_id = -1;
        prefs_dialog.have_last_samples_folder_name = false;
    }
    void TearDown() override { sound.WaitForSamplesToLoad(true); }
};

TEST_F(Prefs, StartOffsetIsClampedAndWrittenBack)
{
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    };
    for (const Case c :
        { Case { "abc", 0, "0" }, Case { "2000000", 1000000, "1000000" }, Case { "-75", -75, "-75" } }) {
        std::strcpy(prefs_dialog.song_start_offset_str, c.typed);
        UpdateAudioEditBoxes();
        EXPECT_EQ(doc_settings.song_start_offset, c.stored) << c.typed;
        EXPECT_STREQ(prefs_dialog.song_start_offset_str, c.shown) << c.typed;
    }
    ResetUndo();
    UpdateAudioEditBoxes();
    EXPECT_FALSE(made_unsaved_changes) << "an unchanged value marks nothing";
}

TEST_F(Prefs, PageFormattingValuesAreClampedAndOnlyChangesRelayout)
{
    ResetUndo();
    UpdatePageFormattingEditBoxes();
    EXPECT_FALSE(made_unsaved_changes);
    std::strcpy(PrefsRowText("LeftAndRightPageMargin"), "0.5");
    std::strcpy(PrefsRowText("StaffWidth"), "600");
    std::strcpy(PrefsRowText("BlendFactor"), "x");
    UpdatePageFormattingEditBoxes();
    EXPECT_FLOAT_EQ(doc_settings.horz_margin, 0.7f);
    EXPECT_FLOAT_EQ(doc_settings.strip_width, 500);
    EXPECT_FLOAT_EQ(doc_settings.blend_factor, 0);
    EXPECT_STREQ(PrefsRowText("LeftAndRightPageMargin"), "0.7");
    EXPECT_STREQ(PrefsRowText("StaffWidth"), "500");
    EXPECT_EQ(strip_width_slider_val, 10000);
    EXPECT_NEAR(page_width, 500 + 2 * 0.7f * 500 / 200, 1e-3f);
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(UndoLabel(), "Undo change page formatting");
}

TEST_F(Prefs, FolderBoxReloadsItsKeyWhenTheFocusLeavesAfterAChange)
{
    TrackSampleFolderFocus(kSampleFolderBoxIds); // KickA's box gets the focus
    std::strcpy(prefs_dialog.samples_folder_edits[0], "/nowhere/kicks");
    TrackSampleFolderFocus(10001); // then KickB's
    EXPECT_EQ(user_prefs.samples_folder_names[0], "/nowhere/kicks");
    user_prefs.samples_folder_names[1] = "unchanged marker";
    TrackSampleFolderFocus(kSampleFolderBoxIds); // back without a change in KickB
    EXPECT_EQ(user_prefs.samples_folder_names[1], "unchanged marker") << "nothing typed: nothing reloaded";
    std::strcpy(prefs_dialog.samples_folder_edits[0], "/NOWHERE/KICKS");
    TrackSampleFolderFocus(0);
    EXPECT_EQ(user_prefs.samples_folder_names[0], "/nowhere/kicks") << "only the letter case changed: nothing reloaded";
}

TEST_F(Prefs, NotationKeyRowsFollowTheirRules)
{
    // Default key: Snare (row 2) is written; Kick 2 (row 1) is not.
    EXPECT_TRUE(IsTrackRowValid(2));
    EXPECT_FALSE(IsTrackRowValid(1));
    EXPECT_FALSE(NotationKeyCellReacts(2, 20));
    EXPECT_FALSE(NotationKeyCellReacts(2, 21));
    EXPECT_FALSE(NotationKeyCellReacts(11, 3)) << "the half-open row has no line of its own";
    EXPECT_TRUE(NotationKeyCellReacts(11, 21));
    EXPECT_TRUE(NotationKeyCellReacts(12, 20));

    // Setting a cell clears the others of its group.
    ClickNotationKeyCell(1, 4);
    ClickNotationKeyCell(1, 6);
    EXPECT_EQ(doc_settings.notation_key_grid[1 * kNotationKeyColumns + 4], 0);
    EXPECT_EQ(doc_settings.notation_key_grid[1 * kNotationKeyColumns + 6], 1);

    // A set cell of the open hi-hat row explains instead of changing.
    int open_cell = -1;
    for (int c = 11; c < kNotationKeyColumns; c++)
        if (doc_settings.notation_key_grid[12 * kNotationKeyColumns + c]) open_cell = c;
    ASSERT_GE(open_cell, 0);
    ClickNotationKeyCell(12, open_cell);
    EXPECT_EQ(doc_settings.notation_key_grid[12 * kNotationKeyColumns + open_cell], 1);
    ASSERT_FALSE(scripted::ShownDialogs().empty());
    EXPECT_EQ(scripted::ShownDialogs().back().kind, "message");
}

TEST_F(Prefs, DisablingATrackWithNotesAsksFirst)
{
    bars[1].notes[2].note_volumes[Cells::Snare][0] = 128;
    int line_cell = -1;
    for (int c = 0; c <= 10; c++)
        if (doc_settings.notation_key_grid[2 * kNotationKeyColumns + c]) line_cell = c;
    ASSERT_GE(line_cell, 0);

    scripted::QueueQuestionAnswer(kAnswerNo);
    ClickNotationKeyCell(2, line_cell);
    EXPECT_EQ(doc_settings.notation_key_grid[2 * kNotationKeyColumns + line_cell], 1) << "No keeps the grid";
    EXPECT_EQ(bars[1].notes[2].note_volumes[Cells::Snare][0], 128);
    EXPECT_NE(scripted::ShownDialogs().back().text.find("\"Snare\" track is not empty"), std::string::npos);

    scripted::QueueQuestionAnswer(kAnswerYes);
    ClickNotationKeyCell(2, line_cell);
    EXPECT_EQ(doc_settings.notation_key_grid[2 * kNotationKeyColumns + line_cell], 0);
    EXPECT_EQ(bars[1].notes[2].note_volumes[Cells::Snare][0], 0) << "Yes removes the track's notes";
    EXPECT_FALSE(IsTrackRowValid(2));

    // One edit holds the key and the notes it took: the engraver follows at once, and leaving the page
    // records nothing more.
    EXPECT_FALSE(codes.IsTrackWritten(Cells::Snare));
    EXPECT_EQ(UndoLabel(), "Undo clear notation key row");
    CommitPreferencesPage(3);
    EXPECT_EQ(undo_head, 1);
}

} // namespace

namespace {

// The dialog's pages driven through their widgets at the dialog's positions (1024 x 768 window: the
// page origin is at (333, 611), y up), without drawing.
class PrefsDialog : public Prefs {
protected:
    void SetUp() override
    {
        Prefs::SetUp();
        InitDialogWidgets(font);
        prefs_imgui.focus_id = 0;
        prefs_dialog.page = 0;
        ResetUndo();
    }
    void TearDown() override
    {
        prefs_imgui.CleanUp();
        prefs_dialog.page = 0;
        Prefs::TearDown();
    }
    static void Frame() { DrawPreferences(1024, 768); }
    static void Click(int x, int y)
    {
        prefs_imgui.mouse_x = x, prefs_imgui.mouse_y = y;
        prefs_imgui.MouseButtonEvent(true);
        Frame();
        prefs_imgui.MouseButtonEvent(false);
        Frame();
    }
    static void Type(const char* text)
    {
        for (const char* c = text; *c; c++) {
            prefs_imgui.key = *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
            prefs_imgui.character = *c;
            Frame();
        }
    }
    Font font;
};

} // namespace

TEST_F(PrefsDialog, TypedTempoFollowsAtOnceAndIsOneEditWhenTheBoxLosesTheFocus)
{
    Frame();
    Click(600, 611 - 148 - 10); // the Tempo box, right of its text
    for (int i = 0; i < 3; i++) {
        prefs_imgui.key = Imgui::kBackspace;
        Frame();
    }
    Type("90");
    EXPECT_STREQ(doc_settings.tempo, "90");
    EXPECT_NEAR(secs_per_note, 0.6667f, 1e-4f);
    bool tempo_block = false;
    for (const Annotation& a : annotations)
        if ((a.flags & Annotation::Tempo) && !a.lines.empty())
            tempo_block = std::string(a.lines[0].data()).find("90") != std::string::npos;
    EXPECT_TRUE(tempo_block) << "the tempo block on the page follows";
    EXPECT_TRUE(made_unsaved_changes);
    EXPECT_EQ(undo_head, 0) << "still typing";
    Click(600, 611 - 114 - 10); // the Transcriber box
    EXPECT_EQ(UndoLabel(), "Undo edit tempo");
    EXPECT_EQ(undo_head, 1) << "the whole typing is one edit";
}

TEST_F(PrefsDialog, CancelledLogFolderChooserKeepsTheFolder)
{
    std::strcpy(user_prefs.log_folder, "/keep/this");
    Frame();
    Click(200, 384 + 259 - 41 - 10); // the Audio tab: import and export
    scripted::QueueChooserAnswer(""); // cancel
    Click(333 + 453 + 5, 611 - 383 - 5);
    ASSERT_FALSE(scripted::ShownDialogs().empty());
    EXPECT_EQ(scripted::ShownDialogs().back().kind, "folder");
    EXPECT_STREQ(user_prefs.log_folder, "/keep/this");
}

TEST_F(PrefsDialog, RestoreSavedWithoutAFileSaysSoAndChangesNothing)
{
    std::remove(MacGetLudraPath("prefs.ini", false).c_str());
    std::strcpy(doc_settings.title, "Kept");
    ResetUndo();
    Frame();
    Click(160, 384 - 171 - 5);
    ASSERT_FALSE(scripted::ShownDialogs().empty());
    EXPECT_EQ(scripted::ShownDialogs().back().text, "No saved preferences to restore");
    EXPECT_STREQ(doc_settings.title, "Kept");
    EXPECT_FALSE(made_unsaved_changes);
}

TEST_F(PrefsDialog, SwitchingPagesCommitsTheStartOffset)
{
    Click(200, 384 + 259 - 41 - 10); // the Audio tab
    EXPECT_EQ(prefs_dialog.page, 1);
    Click(600, 611 - 46 - 10); // the start offset box
    prefs_imgui.key = Imgui::kBackspace;
    Frame();
    Type("250");
    EXPECT_EQ(doc_settings.song_start_offset, 0) << "not yet: the page commits when it is left";
    Click(200, 384 + 259 - 4 * 41 - 10); // the Page Formatting tab
    EXPECT_EQ(prefs_dialog.page, 4);
    EXPECT_EQ(doc_settings.song_start_offset, 250);
    EXPECT_TRUE(made_unsaved_changes);
}

TEST_F(PrefsDialog, EnterCommitsTheStartOffsetInPlace)
{
    Click(200, 384 + 259 - 41 - 10); // the Audio tab
    Click(600, 611 - 46 - 10); // the start offset box
    prefs_imgui.key = 'A', prefs_imgui.character = 'a', prefs_imgui.mods = Imgui::kControl;
    Frame(); // Control+A: the whole value selected
    prefs_imgui.mods = 0;
    Type("125");
    EXPECT_EQ(doc_settings.song_start_offset, 0);
    prefs_imgui.key = Imgui::kEnter;
    Frame();
    EXPECT_EQ(prefs_dialog.page, 1);
    EXPECT_EQ(doc_settings.song_start_offset, 125);
    EXPECT_TRUE(made_unsaved_changes);
}

namespace {

// One note added through the edit protocol.
void AddNote()
{
    ScopedEdit e(EditScope::Notes, "add note");
    bars[0].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
    bars[0].notes[0].note_volumes[Cells::Kick][0] = kNormalVolume;
}

bool HasNote()
{
    return bars[0].notes[0].note_flags[Cells::Kick][0] != 0;
}

std::string TitleBlock(Annotation::Flags kind)
{
    for (const Annotation& a : annotations)
        if ((a.flags & kind) && !a.lines.empty()) return a.lines[0].data();
    return "";
}

} // namespace

// Every change to the open document outside the grid is one edit: undoing a later note leaves it, undoing
// once more takes it back, and the page, the preferences and the asterisk agree at every step.
TEST_F(PrefsDialog, ChangesOutsideTheGridAreEditsThatUndoAndRedo)
{
    struct Case {
        const char* what;
        void (*change)(PrefsDialog&);
        bool (*changed)(); // the change shows in the document and in the dialog's values
        const char* label;
    };
    const Case cases[] = {
        { "composer typed on the General page",
            [](PrefsDialog&) {
                Frame();
                Click(600, 611 - 80 - 10); // the Composer box
                prefs_imgui.key = 'A', prefs_imgui.character = 'a', prefs_imgui.mods = Imgui::kControl;
                Frame();
                prefs_imgui.mods = 0;
                Type("Cozy");
                Click(600, 611 - 114 - 10); // the Transcriber box: the composer box loses the focus
            },
            [] {
                return std::strcmp(doc_settings.composer, "Cozy") == 0 && TitleBlock(Annotation::Composer) == "Cozy";
            },
            "edit composer" },
        { "staff width typed on the Page Formatting page",
            [](PrefsDialog&) {
                Click(200, 384 + 259 - 4 * 41 - 10); // the Page Formatting tab
                Click(600, 611 - 282 - 10); // the staff width box
                prefs_imgui.key = 'A', prefs_imgui.character = 'a', prefs_imgui.mods = Imgui::kControl;
                Frame();
                prefs_imgui.mods = 0;
                Type("200");
                Click(200, 384 + 259 - 10); // back to General: the page commits
            },
            [] { return doc_settings.strip_width == 200 && std::strcmp(PrefsRowText("StaffWidth"), "200") == 0; },
            "change page formatting" },
        { "margins typed on the Page Formatting page",
            [](PrefsDialog&) {
                Click(200, 384 + 259 - 4 * 41 - 10);
                Click(600, 611 - 177 - 10); // left and right
                prefs_imgui.key = 'A', prefs_imgui.character = 'a', prefs_imgui.mods = Imgui::kControl;
                Frame();
                prefs_imgui.mods = 0;
                Type("30");
                Click(200, 384 + 259 - 10);
            },
            [] {
                return doc_settings.horz_margin == 30 && std::strcmp(PrefsRowText("LeftAndRightPageMargin"), "30") == 0;
            },
            "change page formatting" },
        { "a notation-key row that takes the snare's notes",
            [](PrefsDialog&) {
                bars[1].notes[2].note_flags[Cells::Snare][0] = NOTE_PRESENT;
                bars[1].notes[2].note_volumes[Cells::Snare][0] = kNormalVolume;
                ResetUndo(); // the file as saved
                scripted::QueueQuestionAnswer(kAnswerYes);
                int line_cell = 0;
                for (int c = 0; c <= 10; c++)
                    if (doc_settings.notation_key_grid[2 * kNotationKeyColumns + c]) line_cell = c;
                ClickNotationKeyCell(2, line_cell);
            },
            [] { return !codes.IsTrackWritten(Cells::Snare) && bars[1].notes[2].note_volumes[Cells::Snare][0] == 0; },
            "clear notation key row" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        ASSERT_TRUE(c.changed());
        EXPECT_EQ(UndoLabel(), std::string("Undo ") + c.label);
        EXPECT_TRUE(made_unsaved_changes);
        AddNote();

        DoUndo(); // the note goes, the change stays
        EXPECT_FALSE(HasNote());
        EXPECT_TRUE(c.changed());
        EXPECT_TRUE(made_unsaved_changes);
        DoUndo(); // the change goes: the saved state again
        EXPECT_FALSE(c.changed());
        EXPECT_FALSE(made_unsaved_changes);
        DoRedo();
        EXPECT_TRUE(c.changed());
        EXPECT_TRUE(made_unsaved_changes);
        DoRedo();
        EXPECT_TRUE(HasNote());
        EXPECT_TRUE(c.changed());
        TearDown();
    }
}

// The preferences are for new work: a new song takes the "For New Songs" values (never the open song's
// information, backing song or offset), and closing the dialog after changing them asks whether to keep
// them.
TEST_F(PrefsDialog, NewSongsTakeTheirOwnValuesAndClosingAsksToSaveThem)
{
    std::remove(MacGetLudraPath("prefs.ini", false).c_str());
    CopyString(doc_settings.title, sizeof doc_settings.title, "Open Song");
    CopyString(doc_settings.song_file_name, sizeof doc_settings.song_file_name, "/music/backing.mp3");
    doc_settings.song_start_offset = 500;
    DoPreferences();
    Frame();
    Click(600, 611 - 262 - 10); // For New Songs: Composer
    Type("Cozy Powell");
    EXPECT_STREQ(user_prefs.new_song_composer, "Cozy Powell");
    EXPECT_STREQ(doc_settings.composer, "Composer") << "the open song's composer is its own";

    scripted::QueueQuestionAnswer(kAnswerCancel);
    CloseDialog();
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].text, "Save these preferences for new work?");
    EXPECT_FALSE(prefs_dialog.closing) << "Cancel keeps the dialog open";
    scripted::QueueQuestionAnswer(kAnswerYes);
    CloseDialog();
    EXPECT_TRUE(prefs_dialog.closing);
    std::ifstream in(MacGetLudraPath("prefs.ini", false));
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("NewSongComposer = Cozy Powell"), std::string::npos);
    EXPECT_EQ(saved.find("Open Song"), std::string::npos) << "the song information is the open song's";

    // Closing unchanged asks nothing.
    shell.show_preferences = false, prefs_dialog.closing = false;
    DoPreferences();
    scripted::Reset();
    CloseDialog();
    EXPECT_TRUE(scripted::ShownDialogs().empty());
    shell.show_preferences = false, prefs_dialog.closing = false;

    const Document doc = NewDocument();
    EXPECT_STREQ(doc.settings.title, "Title");
    EXPECT_STREQ(doc.settings.composer, "Cozy Powell");
    EXPECT_STREQ(doc.settings.song_file_name, "") << "a new song has no backing song";
    EXPECT_EQ(doc.settings.song_start_offset, 0);
    std::remove(MacGetLudraPath("prefs.ini", false).c_str());
}

// In a 640 x 480 window the dialog is drawn scaled down to fit, and the mouse reaches its widgets through
// the same scale: a click on Close (in window pixels) closes it.
TEST_F(PrefsDialog, TheDialogFitsASmallWindow)
{
    const DialogView v = DialogViewOf(640, 480);
    ASSERT_LT(v.k, 1);
    // The panel (754 x 566 around the dialog's centre) inside the window.
    const float left = (static_cast<float>(v.w) / 2 - 401) * v.k, right = (static_cast<float>(v.w) / 2 + 353) * v.k;
    const float bottom = (static_cast<float>(v.h) / 2 - 295) * v.k, top = (static_cast<float>(v.h) / 2 + 271) * v.k;
    EXPECT_GE(left, 0);
    EXPECT_LE(right, 640);
    EXPECT_GE(bottom, 0);
    EXPECT_LE(top, 480);
    EXPECT_EQ(DialogViewOf(1024, 768).k, 1) << "a window large enough draws it as it is";

    shell.window_width = 640, shell.window_height = 480;
    prefs_imgui.SetFramebufferSize(v.w, v.h);
    DoPreferences();
    DrawPreferences(v.w, v.h);
    // Close: 126 x 27 with its top-left corner at (cx - 357, cy - 237) of the virtual window, y up.
    const double vx = v.w / 2 - 357 + 63, vy = v.h / 2 - 237 - 13;
    SetDialogMouse(vx * v.k, 480 - 1 - vy * v.k);
    prefs_imgui.MouseButtonEvent(true);
    DrawPreferences(v.w, v.h);
    prefs_imgui.MouseButtonEvent(false);
    DrawPreferences(v.w, v.h);
    EXPECT_TRUE(prefs_dialog.closing);
    shell.show_preferences = false, prefs_dialog.closing = false;
    shell.window_width = 1024, shell.window_height = 768;
}

// The MIDI Input page: a preset chosen, a pad learnt (struck on the kit, then the drum it should enter
// clicked) and the recording settings stepped within their range.
TEST_F(PrefsDialog, TheMidiInputPageChoosesAMapAndLearnsAPad)
{
    Frame();
    Click(200, 384 + 259 - 5 * 41 - 10); // the MIDI Input tab
    ASSERT_EQ(prefs_dialog.page, 5);
    EXPECT_TRUE(prefs_dialog.midi_ports_listed) << "the ports are listed when the page opens";
    Click(333 + 260 + 10, 611 - 45 - 10); // the second preset
    EXPECT_STREQ(user_prefs.kit_map, "Roland TD");
    Click(333 + 450 + 20, 611 - 248 - 10); // Learn
    EXPECT_TRUE(prefs_dialog.learning);
    recorder.input.OpenInjected();
    recorder.input.Receive({ 0, 0x99, 60, 100 }); // a pad the preset does not know
    RecorderFrameStep();
    Frame();
    EXPECT_EQ(prefs_dialog.midi_key, 60);
    Click(333 + 364 + 20, 611 - 285 - 2 * 27 - 10); // the floor tom
    EXPECT_FALSE(prefs_dialog.learning);
    EXPECT_EQ(ChosenKitMap().key[60], 43);
    EXPECT_STREQ(user_prefs.kit_map, "Roland TD") << "the preset stays, with a key changed";
    for (int i = 0; i < 4; i++)
        Click(333 + 110 + 92 + 10, 611 - 123 - 10); // count-in +
    EXPECT_EQ(user_prefs.record_count_in_bars, 2);
    Click(333 + 110 + 10, 611 - 155 - 10); // merge instead of replace
    EXPECT_FALSE(user_prefs.record_replaces);
    recorder.input.Close();
    SetDefaultPrefs();
}
