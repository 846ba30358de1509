// The import command: chooser, unsaved-changes question, the annotated log where the preferences say, the
// disabled-log notice once per run, and the remap report.
#include "app/commands.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "app/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"
#include "tabimport/tab_parser.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "engrave/codes.h"
#include "score/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::string WriteTab(const std::string& name, const std::string& text)
{
    const std::string path = scripted::TempHome() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(ImportCommand, LogNoticeAndReport)
{
    SetDefaultPrefs();
    ResetUndo();
    scripted::Reset();
    previously_showed_warning = false;
    const std::string messy = WriteTab("messy.txt", "HH|x-x-x-x-x-|\n\nCh|x-------|\n");

    // Log saving off: the notice once per run, however many imports report something.
    save_log_file = false;
    scripted::QueueChooserAnswer(messy);
    DoImportTab();
    EXPECT_TRUE(made_unsaved_changes) << "an import holds work nobody saved yet";
    scripted::QueueQuestionAnswer(kAnswerNo); // the next import asks before it replaces it
    scripted::QueueChooserAnswer(messy);
    DoImportTab();
    std::vector<std::string> texts;
    for (const auto& d : scripted::ShownDialogs())
        texts.push_back(d.kind + ": " + d.text);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "open: Choose an ASCII drum tab (*.txt, *.tab) or a MIDI file (*.mid, *.midi)");
    EXPECT_EQ(scripted::ShownDialogs()[0].extensions, (std::vector<std::string> { "txt", "tab", "mid", "midi" }));
    EXPECT_NE(texts[1].find("Remapped track \"China\" to \"Crash\"."), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2],
        "message: Log saving is disabled - to save \"annotated-tab.txt\", see Preferences -> Audio -> Tab Import");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                  [](const std::string& t) { return t.find("Log saving") != std::string::npos; }),
        1);
    EXPECT_EQ(texts[3], "question: Do you want to save changes?");
    EXPECT_STREQ(drx_file_name, "");
    EXPECT_TRUE(made_unsaved_changes);

    // Log saving on: the log is written and opened with the default application.
    scripted::Reset();
    save_log_file = true;
    auto_open_log_file = true;
    CopyString(log_folder, sizeof log_folder, scripted::TempHome().c_str());
    scripted::QueueQuestionAnswer(kAnswerNo);
    scripted::QueueChooserAnswer(messy);
    DoImportTab();
    const std::string log = scripted::TempHome() + "/annotated-tab.txt";
    std::ifstream in(log);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.substr(0, 17), "HH|x-x-x-x-x-|// ");
    EXPECT_NE(written.find("unexpected length (10)"), std::string::npos);
    ASSERT_EQ(scripted::OpenedTargets().size(), 1u);
    EXPECT_EQ(scripted::OpenedTargets()[0], log);

    // A log folder that cannot be written: the message with the path and the reason.
    scripted::Reset();
    CopyString(log_folder, sizeof log_folder, (scripted::TempHome() + "/missing").c_str());
    scripted::QueueQuestionAnswer(kAnswerNo);
    scripted::QueueChooserAnswer(messy);
    DoImportTab();
    bool said = false;
    for (const auto& d : scripted::ShownDialogs())
        said |= d.text
            == "Could not save \"" + scripted::TempHome() + "/missing/annotated-tab.txt\"\n\nNo such file or directory";
    EXPECT_TRUE(said);

    // Unsaved changes: cancelling the question cancels the import.
    scripted::Reset();
    MarkUnsavedChanges("add note");
    scripted::QueueQuestionAnswer(kAnswerCancel);
    DoImportTab();
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].text, "Do you want to save changes?");
    EXPECT_TRUE(made_unsaved_changes);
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
    save_log_file = true;
    auto_open_log_file = false;
    CopyString(log_folder, sizeof log_folder, scripted::TempHome().c_str());
    scripted::QueueChooserAnswer(path);
    DoImportTab();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0].notes[1].note_flags[Codes::Snare][0] & NOTE_PRESENT);
    EXPECT_STREQ(drx_file_name, "") << "a new, unnamed document";
    EXPECT_STREQ(CurrentStatusMessage(Now()), "Imported groove.mid: 1 bars, 3 notes, 0 moved, 1 dropped");
    std::ifstream in(scripted::TempHome() + "/midi-import-report.txt");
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
    EXPECT_TRUE(bars[0].notes[1].note_flags[Codes::Snare][0] & NOTE_PRESENT);
    save_log_file = false;
}
