// The import command: chooser, unsaved-changes question, one message with the summary, the remap report and
// where the report was written (beside the imported file, else in the report folder), and its button.
#include "editing/commands.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"
#include "import/tab_parser.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "engrave/codes.h"
#include "score/midi_file.h"

#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

// After an import one message says what it did and where its report is, with a button that opens it: the
// report beside the imported file, else in the report folder, else the reason; none when reports are off.
TEST(ImportCommand, OneMessageWithTheReportBesideTheFile)
{
    SetDefaultPrefs();
    ResetUndo();
    scripted::Reset();
    EXPECT_TRUE(user_prefs.save_log_file) << "reports are on by default";
    const std::string dir = scripted::TempHome() + "/tabs", fallback = scripted::TempHome() + "/reports";
    RunCommand("rm -rf '" + dir + "' '" + fallback + "'; mkdir -p '" + dir + "' '" + fallback + "'");
    CopyString(user_prefs.log_folder, sizeof user_prefs.log_folder, fallback.c_str());
    const std::string messy = dir + "/messy.txt";
    std::ofstream(messy, std::ios::binary) << "HH|x-x-x-x-x-|\n\nCh|x-------|\n";
    const auto import = [&](int answer) {
        scripted::Reset();
        if (made_unsaved_changes) scripted::QueueQuestionAnswer(kAnswerNo); // the earlier import's work
        scripted::QueueQuestionAnswer(answer); // the summary's button
        scripted::QueueChooserAnswer(messy);
        DoImportTab();
        return scripted::ShownDialogs().back();
    };

    // Beside the file: the message names it and its button opens it.
    scripted::Shown shown = import(kAnswerYes);
    EXPECT_EQ(scripted::ShownDialogs()[0].kind, "open");
    EXPECT_EQ(shown.kind, "question") << "one message, with the Open report button";
    EXPECT_EQ(shown.text.rfind("Imported messy.txt: 2 bars, 1 message", 0), 0u) << shown.text;
    EXPECT_NE(shown.text.find("Remapped track \"China\" to \"Crash\"."), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("The import report is in\n" + messy + ".annotated.txt"), std::string::npos);
    ASSERT_EQ(scripted::OpenedTargets().size(), 1u);
    EXPECT_EQ(scripted::OpenedTargets()[0], messy + ".annotated.txt");
    std::ifstream in(messy + ".annotated.txt");
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.substr(0, 17), "HH|x-x-x-x-x-|// ");
    EXPECT_NE(written.find("unexpected length (10)"), std::string::npos);
    std::ifstream tab(messy);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(tab)), std::istreambuf_iterator<char>()).substr(0, 14),
        "HH|x-x-x-x-x-|")
        << "the imported file is untouched";

    // Where the report cannot be written beside the file (here a folder stands in its way): the report
    // folder, and the message says so; OK opens nothing.
    std::remove((messy + ".annotated.txt").c_str());
    RunCommand("mkdir '" + messy + ".annotated.txt'");
    shown = import(kAnswerNo);
    EXPECT_NE(shown.text.find("The import report is in\n" + fallback + "/messy.txt.annotated.txt"), std::string::npos)
        << shown.text;
    EXPECT_TRUE(scripted::OpenedTargets().empty());

    // Nowhere to write it: the reason, in a plain message.
    CopyString(user_prefs.log_folder, sizeof user_prefs.log_folder, (scripted::TempHome() + "/missing").c_str());
    shown = import(kAnswerNo);
    EXPECT_EQ(shown.kind, "message");
    EXPECT_NE(shown.text.find("Could not save \"" + messy + ".annotated.txt\""), std::string::npos) << shown.text;

    // Reports off: the summary alone, saying so.
    user_prefs.save_log_file = false;
    shown = import(kAnswerNo);
    EXPECT_EQ(shown.kind, "message");
    EXPECT_NE(shown.text.find("No import report was saved"), std::string::npos) << shown.text;
    EXPECT_TRUE(made_unsaved_changes) << "an import holds work nobody saved yet";

    // Unsaved changes: cancelling the question cancels the import.
    scripted::Reset();
    MarkUnsavedChanges("add note");
    scripted::QueueQuestionAnswer(kAnswerCancel);
    DoImportTab();
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].text, "Do you want to save changes?");
    EXPECT_TRUE(made_unsaved_changes);
    RunCommand("rm -rf '" + dir + "' '" + fallback + "'");
    SetDefaultPrefs();
}

TEST(ImportCommand, MidiFilesImportWithTheirReport)
{
    SetDefaultPrefs();
    ResetUndo();
    scripted::Reset();
    // Two kicks and a snare on channel 10, and a key no drum plays.
    MidiFile midi;
    midi.tracks.resize(1);
    midi.tracks[0].events = { MidiChannelEvent(0, 0x99, 36, 95), MidiChannelEvent(480, 0x99, 38, 115),
        MidiChannelEvent(960, 0x99, 36, 95), MidiChannelEvent(960, 0x99, 90, 95) };
    const std::string path = scripted::TempHome() + "/groove.mid";
    const std::vector<uint8_t> bytes = WriteMidiFile(midi);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    user_prefs.save_log_file = true;
    scripted::QueueChooserAnswer(path);
    scripted::QueueQuestionAnswer(kAnswerNo); // the summary: OK
    DoImportTab();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0].notes[1].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    EXPECT_STREQ(drx_file_name, "") << "a new, unnamed document";
    EXPECT_STREQ(CurrentStatusMessage(Now()), "Imported groove.mid: 1 bars, 3 notes, 0 moved, 1 dropped");
    ASSERT_EQ(scripted::ShownDialogs().size(), 2u) << "the chooser, then one message";
    EXPECT_EQ(
        scripted::ShownDialogs()[1].text.rfind("Imported groove.mid: 1 bars, 3 notes, 0 moved, 1 dropped", 0), 0u);
    std::ifstream in(path + ".import.txt");
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("key 90: 1 note dropped"), std::string::npos) << report;

    // A file that is not MIDI: a message, and the open document stays.
    const std::string bad = scripted::TempHome() + "/bad.mid";
    std::ofstream(bad) << "not midi";
    scripted::Reset();
    scripted::QueueQuestionAnswer(kAnswerNo);
    scripted::QueueChooserAnswer(bad);
    DoImportTab();
    ASSERT_EQ(scripted::ShownDialogs().size(), 3u);
    EXPECT_NE(scripted::ShownDialogs()[2].text.find("could not be imported: not a MIDI file"), std::string::npos);
    EXPECT_TRUE(bars[0].notes[1].note_flags[Cells::Snare][0] & NOTE_PRESENT);
    user_prefs.save_log_file = false;
}
