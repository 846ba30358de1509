// Commands that finish without a visible change say so: the exports name the file written and its
// pages or length in the status line for three seconds, over the hint under the mouse, M says whether the click is on,
// and a file the desktop could not open is named in a message box with where it lies.
#include "app/bindings.h"
#include "editing/commands.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/toolbar.h"
#include "audio/practice.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "score/score.h"
#include "score/undo.h"

#include "windowless_shell.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class Feedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpWindowlessShell();
        scripted::Reset();
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        clock_offset_ns = 0;
    }
    void TearDown() override
    {
        clock_offset_ns = 0;
        scripted::Reset();
    }
    static std::string Message() { return CurrentStatusMessage(Now()) ? CurrentStatusMessage(Now()) : ""; }
    // Moves the program's clock on by ms milliseconds.
    static void Wait(int64_t ms) { clock_offset_ns += ms * 1000000; }
};

} // namespace

TEST_F(Feedback, AFailedExportSaysWhyAndACancelledOneSaysNothing)
{
    // A folder that does not exist: nothing is written, and the command says so.
    scripted::QueueChooserAnswer(scripted::TempHome() + "/no-such-folder/out.pdf");
    EXPECT_FALSE(DoExportPdf());
    ASSERT_EQ(scripted::ShownDialogs().size(), 2u);
    EXPECT_EQ(scripted::ShownDialogs()[0].kind, "save");
    EXPECT_EQ(scripted::ShownDialogs()[0].text, "Choose a PDF file (*.pdf)");
    EXPECT_EQ(scripted::ShownDialogs()[0].extensions, std::vector<std::string> { "pdf" });
    EXPECT_EQ(scripted::ShownDialogs()[1].text, std::string(msg::kFileExportFailed) + "\n\nNo such file or directory")
        << "the message and the reason";
    EXPECT_FALSE(DoExportPdf()) << "cancelled";
    EXPECT_EQ(scripted::ShownDialogs().size(), 3u) << "no message after cancelling";
}

TEST_F(Feedback, ExportsNameTheFileAndItsSizeForThreeSeconds)
{
    const std::string pdf = scripted::TempHome() + "/groove.pdf", wav = scripted::TempHome() + "/groove.wav";
    scripted::QueueChooserAnswer(pdf);
    DoExportPdfCommand();
    EXPECT_EQ(Message(), "Exported groove.pdf (1 page)");
    Wait(2900);
    EXPECT_EQ(Message(), "Exported groove.pdf (1 page)");
    // The hint of the button under the mouse does not hide it (only a drag's text would).
    SetStatusText("Export PDF");
    EXPECT_STREQ(StatusLineText(Now()), "Exported groove.pdf (1 page)");
    OverwriteStatusText("Bar width 20");
    EXPECT_STREQ(StatusLineText(Now()), "Bar width 20");
    status_line.text[0] = '\0';
    Wait(200);
    EXPECT_EQ(Message(), "") << "gone after three seconds: the line says Ready again";
    SetStatusText("Export PDF");
    EXPECT_STREQ(StatusLineText(Now()), "Export PDF");
    status_line.text[0] = '\0';

    // One empty 4/4 bar at 100 quarter notes a minute lasts 2.4 seconds.
    scripted::QueueChooserAnswer(wav);
    DoExportAudioCommand();
    EXPECT_EQ(Message(), "Exported groove.wav (0:02)");
    // As heard: at half speed, the bar looped three times (the chooser's check box).
    practice.speed_percent = 50;
    practice.loop = true, practice.loop_passes = 3;
    scripted::QueueChooserAnswer(wav);
    scripted::QueueChooserOption(true);
    DoExportAudioCommand();
    EXPECT_EQ(Message(), "Exported groove.wav (0:14)");
    // Unchecked, the score as written; a loop without a count of passes is written a few times as heard.
    practice.loop_passes = 0;
    scripted::QueueChooserAnswer(wav);
    scripted::QueueChooserOption(false);
    DoExportAudioCommand();
    EXPECT_EQ(Message(), "Exported groove.wav (0:02)");
    scripted::QueueChooserAnswer(wav);
    scripted::QueueChooserOption(true);
    DoExportAudioCommand();
    EXPECT_EQ(Message(), "Exported groove.wav (0:19)") << kLoopPassesExported << " passes of 4.8 s";
    EXPECT_EQ(practice.loop_passes, 0) << "the practice settings stay as they were";
    practice.Reset();
    std::remove(pdf.c_str());
    std::remove(wav.c_str());

    // A cancelled chooser writes nothing and says nothing.
    Wait(3100);
    scripted::QueueChooserAnswer("");
    DoExportPdfCommand();
    EXPECT_EQ(Message(), "");
}

// The window's title shows an audio export's progress under the name of its format, then the document's.
TEST_F(Feedback, TheExportsTitleNamesItsFormat)
{
    static std::vector<std::string> titles;
    titles.clear();
    void (*const window_title)(const char*) = window_hooks.show_title;
    window_hooks.show_title = [](const char* t) { titles.push_back(t); };
    const std::string path = scripted::TempHome() + "/title.mp3";
    scripted::QueueChooserAnswer(path);
    DoExportAudioCommand();
    window_hooks.show_title = window_title;
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles.front().rfind("Exporting MP3: ", 0), 0u) << titles.front();
    EXPECT_EQ(titles.back().find("Exporting"), std::string::npos) << "the document's title again";
    std::remove(path.c_str());
}

TEST_F(Feedback, TheClickKeySaysWhetherTheClickIsOn)
{
    doc_settings.click_enabled = false;
    for (const char* expected : { "Click track on", "Click track off" }) {
        ASSERT_TRUE(DispatchKey(GLFW_KEY_M, 0));
        EXPECT_EQ(Message(), expected);
    }
}

TEST_F(Feedback, AFileTheDesktopCannotOpenIsNamedInAMessageBox)
{
    scripted::SetOpenSucceeds(true);
    DoHelp();
    MacPollOpenResults();
    EXPECT_TRUE(scripted::ShownDialogs().empty()) << "opened: nothing to say";

    scripted::SetOpenSucceeds(false);
    DoHelp();
    EXPECT_TRUE(scripted::ShownDialogs().empty()) << "the answer comes with a later frame";
    MacPollOpenResults();
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    const std::string text = scripted::ShownDialogs()[0].text;
    EXPECT_NE(text.find("The manual could not be opened"), std::string::npos) << text;
    EXPECT_NE(text.find("manual/manual.html"), std::string::npos) << text;
}

// Choosers start where the work is: the document's folder and name with the format's extension (a new song:
// the documents folder and its title, or "Untitled"); the import chooser offers every supported file first.
TEST_F(Feedback, ChoosersStartWithTheDocumentsFolderAndName)
{
    std::string documents;
    MacGetDocumentDirectory(documents);
    const auto suggested = [](void (*command)()) {
        scripted::Reset();
        command(); // the chooser is cancelled: nothing is written
        return scripted::ShownDialogs().empty() ? std::string() : scripted::ShownDialogs().back().suggested;
    };
    const auto save_as = [] { DoSaveAsFile(); };
    EXPECT_EQ(suggested(save_as), documents + "/Untitled.drx") << "a new song with the placeholder title";
    CopyString(doc_settings.title, sizeof doc_settings.title, "Night / Day");
    EXPECT_EQ(suggested(save_as), documents + "/Night - Day.drx");
    EXPECT_EQ(suggested(DoExportPdfCommand), documents + "/Night - Day.pdf");

    CopyString(drx_file_name, sizeof drx_file_name, "/srv/band/groove.drx");
    EXPECT_EQ(suggested(save_as), "/srv/band/groove.drx");
    EXPECT_EQ(suggested(DoExportPdfCommand), "/srv/band/groove.pdf");
    EXPECT_EQ(suggested(DoExportAudioCommand), "/srv/band/groove.wav");
    EXPECT_EQ(suggested(DoExportScoreCommand), "/srv/band/groove.musicxml");
    drx_file_name[0] = '\0';

    scripted::Reset();
    DoImportTab();
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_EQ(scripted::ShownDialogs()[0].type_names,
        (std::vector<std::string> { "All supported files", "Drum tabs", "MIDI files", "MusicXML", "Guitar Pro" }));
}
