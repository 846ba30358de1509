// The recovery copy on an injected clock: written a minute after the last change of unsaved work, gone with
// a save; a copy left by a program that no longer runs is offered at start, restored as unsaved work under
// its file's name, discarded, or kept when the question is closed.
#include "editing/recovery.h"

#include "editing/edit.h"
#include "editing/settings.h"
#include "engrave/codes.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "score/document.h"
#include "score/undo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Clock values handed to RecoveryStep and returned by RecoveryDeadline are in nanoseconds, so 100
// * kSecond is the clock reading a hundred seconds in.
constexpr uint64_t kSecond = 1'000'000'000ull;

// A path that exists but cannot be opened for reading also counts as absent here.
bool Exists(const std::string& path)
{
    std::ifstream in(path);
    return static_cast<bool>(in);
}

// Each call is its own ScopedEdit on the first bar's snare, so each one is a separate change that
// leaves the work unsaved and restarts the recovery minute.
void AddNote(int position)
{
    ScopedEdit e(EditScope::Notes, "add note");
    bars[0].notes[0].note_flags[Cells::Snare][position] = NOTE_PRESENT;
    bars[0].notes[0].note_volumes[Cells::Snare][position] = kNormalVolume;
}

// A process id no program runs under.
long DeadPid()
{
    // Signal 0 sends nothing and only checks the id; ESRCH means no process has it, whereas EPERM
    // would mean one exists. The search steps down by 7 and returns 0 if every id it tries is in
    // use, which the test rejects with ASSERT_GT.
    for (long pid = 4000000; pid > 1000; pid -= 7)
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return pid;
    return 0;
}

class Recovery : public ::testing::Test {
protected:
    // Each test starts from a fresh new document with queued dialog answers cleared, and keeps the
    // state directory, which is where copies left by other processes are written and looked for.
    void SetUp() override
    {
        scripted::Reset();
        SetDefaultPrefs();
        codes.LoadGlyphs();
        OpenDocument(NewDocument(), "", DocumentOrigin::New);
        std::string folder;
        MacGetStateDirectory(folder);
        state = folder;
    }
    // The copy is deleted after each test so that the next test does not find this process's copy.
    void TearDown() override { DeleteRecoveryCopy(); }
    std::string state;
};

} // namespace

TEST_F(Recovery, WrittenAMinuteAfterTheLastChangeAndDeletedOnSave)
{
    const std::string copy = RecoveryCopyPath();
    RecoveryStep(100 * kSecond);
    EXPECT_EQ(RecoveryDeadline(), UINT64_MAX) << "nothing unsaved: nothing due";
    AddNote(0);
    // With the change at 200 s, the first step after it sets the deadline to 200 + 60 = 260 s.
    RecoveryStep(200 * kSecond);
    EXPECT_EQ(RecoveryDeadline(), 260 * kSecond);
    AddNote(3); // a later change starts the minute again
    // The step at 230 s sees the second change, so the deadline moves to 230 + 60 = 290 s. At 289
    // s nothing is written yet, and the copy appears exactly at 290 s.
    RecoveryStep(230 * kSecond);
    RecoveryStep(289 * kSecond);
    EXPECT_FALSE(Exists(copy));
    RecoveryStep(290 * kSecond);
    ASSERT_TRUE(Exists(copy));
    Document doc;
    ASSERT_TRUE(ReadDrxFile(copy.c_str(), doc, nullptr));
    EXPECT_TRUE(doc.score.bars[0].notes[0].note_flags[Cells::Snare][3] & NOTE_PRESENT) << "the work as it stands";
    EXPECT_EQ(RecoveryDeadline(), UINT64_MAX) << "written: nothing due until the next change";

    const std::string path = scripted::TempHome() + "/recovered-song.drx";
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    EXPECT_FALSE(Exists(copy)) << "saved work needs no copy";
    // The name file sits beside the copy, with the last four characters (".drx") replaced by
    // ".path".
    EXPECT_FALSE(Exists(copy.substr(0, copy.size() - 4) + ".path"));
}

TEST_F(Recovery, ALeftCopyIsOfferedRestoredDiscardedOrKept)
{
    const long pid = DeadPid();
    ASSERT_GT(pid, 0);
    // The copy is named after a process id that no program runs under, so OfferRecovery treats it
    // as left behind.
    const std::string left = state + "/recovery-" + std::to_string(pid) + ".drx";
    const std::string song = scripted::TempHome() + "/my-song.drx";
    const auto leave_copy = [&] {
        MakeDirectories(state, 0700);
        bars[0].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
        bars[0].notes[0].note_volumes[Cells::Kick][0] = kNormalVolume;
        ASSERT_TRUE(WriteDrxFile(left.c_str(), nullptr));
        // The name file holds the path of the song the copy came from. That file is never created,
        // so restoring must not write it.
        std::ofstream(left.substr(0, left.size() - 4) + ".path") << song;
        // A fresh document replaces the kick just written, so only a restore can bring the kick
        // back into bars.
        OpenDocument(NewDocument(), "", DocumentOrigin::New);
    };

    leave_copy();
    scripted::QueueQuestionAnswer(kAnswerCancel); // the question closed: asked again next time
    EXPECT_FALSE(OfferRecovery());
    EXPECT_TRUE(Exists(left));

    scripted::QueueQuestionAnswer(kAnswerNo); // Discard
    EXPECT_FALSE(OfferRecovery());
    EXPECT_FALSE(Exists(left));

    leave_copy();
    // This clears the dialogs shown by the two earlier offers, so only the restore question is
    // counted below.
    scripted::Reset();
    scripted::QueueQuestionAnswer(kAnswerYes); // Restore
    EXPECT_TRUE(OfferRecovery());
    ASSERT_EQ(scripted::ShownDialogs().size(), 1u);
    EXPECT_NE(scripted::ShownDialogs()[0].text.find("\"" + song + "\""), std::string::npos);
    EXPECT_TRUE(bars[0].notes[0].note_flags[Cells::Kick][0] & NOTE_PRESENT);
    EXPECT_EQ(std::string(drx_file_name), song) << "under its file's name";
    EXPECT_TRUE(made_unsaved_changes) << "as unsaved work: the file itself is untouched";
    EXPECT_FALSE(Exists(song));
    EXPECT_FALSE(Exists(left));
    EXPECT_TRUE(Exists(RecoveryCopyPath())) << "the copy is this program's now";
    DeleteRecoveryCopy(); // a clean close
    EXPECT_FALSE(Exists(RecoveryCopyPath()));
}
