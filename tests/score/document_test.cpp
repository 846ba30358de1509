// Documents: field-by-field round trips, version 0, refused magics, damaged files that leave the open
// document alone, and saves that never destroy the previous file.
#include "document_fixture.h"
#include "editing/edit.h"
#include "engrave/codes.h"

#include "engrave/notation_key.h"

#include "platform/platform.h"
#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Path(const std::string& name)
{
    return scripted::TempHome() + "/" + name;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Truncating lets a shorter file replace a longer one left at the same path by an earlier
    // case.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Messages that are the text, or the text followed by a reason.
int MessagesShown(const char* text)
{
    int n = 0;
    for (const auto& d : scripted::ShownDialogs())
        n += d.text == text || d.text.rfind(std::string(text) + "\n\n", 0) == 0;
    return n;
}

class Documents : public ::testing::Test {
protected:
    // Each test starts with no recorded dialogs and a new default document, because the score,
    // settings and history are shared globals that one test would otherwise pass on to the next.
    void SetUp() override
    {
        scripted::Reset();
        NewScore();
    }
};

} // namespace

TEST_F(Documents, SaveAndOpenKeepEveryField)
{
    VariedScore();
    // Fills the title buffer with 63 characters, the longest a file accepts; a stored length of 64
    // is refused in the damaged-file test.
    CopyString(doc_settings.title, sizeof doc_settings.title, std::string(63, 'T').c_str()); // the longest title
    CopyString(doc_settings.subtitle, sizeof doc_settings.subtitle, "");
    CopyString(doc_settings.tempo, sizeof doc_settings.tempo, "132");
    CopyString(doc_settings.song_file_name, sizeof doc_settings.song_file_name, "/music/song.ogg");
    doc_settings.draw_grid_lines = true;
    doc_settings.song_start_offset = -250;
    doc_settings.song_volume = 333;
    doc_settings.click_enabled = true;
    doc_settings.notation_key_grid[100] = 1;
    doc_settings.number_once_per_strip = false;
    doc_settings.horz_margin = 12.5f;
    doc_settings.duration_factor = 0.25f;
    const std::string path = Path("every-field.drx");
    ASSERT_TRUE(SaveDrxFile(path.c_str()));

    NewScore();
    ASSERT_TRUE(OpenDrxFile(path.c_str()));
    // Serialising after the open and comparing with the saved bytes checks every field at once;
    // the lines after it spot-check derived values.
    EXPECT_EQ(SerializeDrx(), ReadAll(path)) << "every field comes back: saving again gives the same bytes";
    EXPECT_EQ(std::string(doc_settings.title), std::string(63, 'T'));
    // The tempo string "132" becomes 60 / 132, about 0.4545 seconds per note.
    EXPECT_FLOAT_EQ(secs_per_note, 60.0f / 132);
    // A margin of 12.5 widens the page by 2 * 12.5 * 150 / 200 = 18.75, to 168.75.
    EXPECT_FLOAT_EQ(page_width, 150 + 2 * 12.5f * 150 / 200);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_TRUE(bars[1].line_break);
    EXPECT_EQ(bars[1].notes[2].note_flags[Cells::Kick][11], NOTE_PRESENT | NOTE_DRAG);
    EXPECT_EQ(bars[0].notes[1].hihat_openness[0], 128);
    EXPECT_EQ(annotations.size(), 2u);
    EXPECT_STREQ(drx_file_name, path.c_str());
    // Opening names the document after the file, marks it unchanged and empties the undo history.
    EXPECT_FALSE(made_unsaved_changes);
    EXPECT_EQ(undo_head, 0);
    EXPECT_EQ(undo_tip, 0);
    EXPECT_EQ(MessagesShown("File open failed") + MessagesShown("File save failed"), 0);
}

TEST_F(Documents, EmptySongInformationIsFiveZeroLengths)
{
    for (char* s : { doc_settings.title, doc_settings.subtitle, doc_settings.composer, doc_settings.transcriber,
             doc_settings.tempo })
        s[0] = '\0';
    // After the four-byte "DRX1" magic, the five empty strings take twenty zero bytes, four per
    // length.
    const std::vector<uint8_t> file = SerializeDrx();
    const std::vector<uint8_t> expected
        = { 'D', 'R', 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 24), expected);
    Document doc;
    ASSERT_TRUE(ParseDrx(file.data(), file.size(), doc, nullptr));
    EXPECT_STREQ(doc.settings.title, "");
    EXPECT_STREQ(doc.settings.tempo, "");
}

TEST_F(Documents, VersionZeroOpensWithoutLineBreaks)
{
    std::vector<uint8_t> file = DocumentHeaderBytes();
    // Turning the magic's last byte to '0' makes this a version 0 header, whose bar records lack
    // the line-break byte (line_break -1 in PayloadBuilder::Bar).
    file[3] = '0';
    PayloadBuilder p;
    p.I32(2);
    p.Bar(68, 0, 4, -1);
    p.Bar(51, 0, 3, -1);
    p.I32(0);
    const std::vector<uint8_t> snapshot = p.Wrapped();
    file.insert(file.end(), snapshot.begin(), snapshot.end());
    const std::string path = Path("old.drx");
    WriteAll(path, file);
    ASSERT_TRUE(OpenDrxFile(path.c_str()));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FALSE(bars[0].line_break || bars[1].line_break);
    EXPECT_EQ(bars[1].notes.size(), 3u);
}

// Every failed open says why, and the open document stays.
TEST_F(Documents, FailedOpensSayWhy)
{
    VariedScore();
    const std::string folder = Path("a-folder.drx");
    ASSERT_TRUE(MakeDirectories(folder, 0755));
    const struct {
        const char* magic; // nullptr: no file written
        std::string path;
        const char* reason;
    } cases[] = {
        { "DRX3", Path("magic.drx"), "made by a newer version of Ludra" },
        { "DRX9", Path("magic.drx"), "made by a newer version of Ludra" },
        { "DRXA", Path("magic.drx"), "not a Ludra document" },
        { "XRX1", Path("magic.drx"), "not a Ludra document" },
        { "drx1", Path("magic.drx"), "not a Ludra document" },
        { "DR", Path("magic.drx"), "not a Ludra document" },
        { nullptr, folder, "it is a folder, not a document" },
        { nullptr, Path("does-not-exist.drx"), "No such file or directory" },
    };
    for (const auto& c : cases) {
        scripted::Reset();
        // The file is the current document with its first bytes replaced. A magic shorter than
        // four bytes also cuts the file to its own length, so "DR" gives a two-byte file.
        if (c.magic) {
            std::vector<uint8_t> file = SerializeDrx();
            std::memcpy(file.data(), c.magic, std::min<size_t>(4, std::strlen(c.magic)));
            if (std::strlen(c.magic) < 4) file.resize(std::strlen(c.magic));
            WriteAll(c.path, file);
        }
        EXPECT_FALSE(OpenDrxFile(c.path.c_str())) << c.path;
        // Each refusal shows exactly one dialog, with its reason after a blank line.
        ASSERT_EQ(scripted::ShownDialogs().size(), 1u) << c.path;
        EXPECT_EQ(scripted::ShownDialogs()[0].text, std::string("File open failed\n\n") + c.reason)
            << (c.magic ? c.magic : c.path);
    }
    EXPECT_EQ(bars.size(), 4u) << "the open document stays";
}

TEST_F(Documents, DamagedFilesAreRefusedAndTheOpenDocumentStays)
{
    VariedScore();
    const std::vector<uint8_t> good = SerializeDrx();
    const size_t header = DocumentHeaderBytes().size();
    // Overwrites one 32-bit value. Offset 4 holds the title's length, right after the magic.
    // Offsets header and header + 4 hold the snapshot wrapper's compressed and raw lengths.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + offset, &value, 4);
        return f;
    };
    // Keeps the real header and appends a hand-made uncompressed snapshot, so only the score part
    // is damaged.
    auto with_snapshot = [&](auto build) {
        std::vector<uint8_t> f(good.begin(), good.begin() + static_cast<long>(header));
        PayloadBuilder p;
        build(p);
        const std::vector<uint8_t> s = p.Wrapped();
        f.insert(f.end(), s.begin(), s.end());
        return f;
    };
    auto truncated
        = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)); };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> nan_margin = good;
    const float nan = NAN;
    // The float 28 bytes before the snapshot is the margin this case names.
    std::memcpy(nan_margin.data() + header - 28, &nan, 4);

    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        { "title longer than 63", patched(4, 64) },
        { "negative title length", patched(4, -1) },
        { "title running past the end", patched(4, 1 << 30) },
        { "cut inside the header", truncated(30) },
        { "cut inside the notation key", truncated(header - 100) },
        { "cut before the score", truncated(header) },
        { "cut inside the score", truncated(good.size() - 3) },
        { "a byte after the score", trailing },
        { "compressed length larger than the file", patched(header, static_cast<int32_t>(good.size() - header)) },
        { "raw length larger than the score", patched(header + 4, 100000) },
        { "margin not a number", nan_margin },
        { "no bars", with_snapshot([](PayloadBuilder& p) { p.I32(0), p.I32(0); }) },
        { "bar with 0 quarter notes", with_snapshot([](PayloadBuilder& p) { p.I32(1), p.Bar(68, 0, 0), p.I32(0); }) },
        { "repeat sign in the first bar",
            with_snapshot([](PayloadBuilder& p) { p.I32(1), p.Bar(34, 1, 4), p.I32(0); }) },
        { "bar count past the end", with_snapshot([](PayloadBuilder& p) { p.I32(50), p.Bar(68, 0, 4), p.I32(0); }) },
    };
    const std::string path = Path("damaged.drx");
    for (const auto& c : cases) {
        scripted::Reset();
        WriteAll(path, c.file);
        // ReadDrxFile supplies the expected reason. OpenDrxFile must then show that same text and
        // keep VariedScore's four bars, its two annotations and the title NewScore set.
        Document doc;
        std::string error;
        EXPECT_FALSE(ReadDrxFile(path.c_str(), doc, &error)) << c.what;
        EXPECT_FALSE(OpenDrxFile(path.c_str())) << c.what;
        ASSERT_EQ(scripted::ShownDialogs().size(), 1u) << c.what;
        EXPECT_EQ(scripted::ShownDialogs()[0].text, "File open failed\n\n" + error) << c.what;
        EXPECT_EQ(bars.size(), 4u) << c.what;
        EXPECT_EQ(annotations.size(), 2u) << c.what;
        EXPECT_STREQ(doc_settings.title, "Title") << c.what;
    }
}

TEST_F(Documents, AFailedSaveKeepsThePreviousFile)
{
    const std::string folder = Path("locked");
    ASSERT_TRUE(MakeDirectories(folder, 0755));
    const std::string path = folder + "/song.drx";
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    const std::vector<uint8_t> before = ReadAll(path);
    VariedScore();
    // Any save work on another thread has to finish before fork, because the child gets only the
    // calling thread.
    WaitForSaveUndoDataThread();

    // The folder is unwritable: as root, only for a process that gave up being root.
    chmod(folder.c_str(), 0555);
    // Root ignores the folder's 0555 mode, so the child first drops to uid 65534. Its exit status
    // reports the outcome; 0 means a refused save with exactly one message.
    const pid_t child = fork();
    if (child == 0) {
        if (getuid() == 0 && setuid(65534) != 0) _exit(3);
        const bool saved = SaveDrxFile(path.c_str());
        _exit(saved ? 1 : MessagesShown("File save failed") == 1 ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The mode is restored before any assertion, so a failure cannot leave the folder unwritable
    // for the saves below.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: no message, 3: could not drop root";
    EXPECT_EQ(ReadAll(path), before);

    // The disk fills up in the middle of the write.
    signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ was ignored just above, so writing past the limit set here makes the write fail with
    // EFBIG, reported as "File too large", instead of ending the process.
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 300; // the notation key alone is 550 bytes
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = SaveDrxFile(path.c_str());
    // The limit is restored right after the save, so reading back and later tests write normally.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_FALSE(saved);
    EXPECT_EQ(MessagesShown("File save failed"), 1);
    EXPECT_EQ(scripted::ShownDialogs().back().text, "File save failed\n\nFile too large") << "with the reason";
    EXPECT_EQ(ReadAll(path), before);

    // No temporary file is left behind.
    int entries = 0;
    // Names starting with a dot, among them . and .., are skipped. The single remaining entry must
    // be song.drx, so neither failed save left a temporary file behind.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir))
            entries += e->d_name[0] != '.';
        closedir(dir);
    }
    EXPECT_EQ(entries, 1);
    // A path whose folder does not exist is refused as well.
    EXPECT_FALSE(SaveDrxFile((folder + "/missing/song.drx").c_str()));
}

TEST_F(Documents, SaveReplacesAFileAndKeepsItsPermissions)
{
    const std::string path = Path("perm.drx");
    WriteAll(path, { 'o', 'l', 'd' });
    chmod(path.c_str(), 0640);
    // The save replaces an existing file but keeps its 0640 mode instead of giving it a new file's
    // mode.
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadAll(path), SerializeDrx());
}

TEST_F(Documents, InfoSummarisesTheDocument)
{
    VariedScore();
    CopyString(doc_settings.title, sizeof doc_settings.title, "Say \"hi\"\\");
    Document doc;
    const std::vector<uint8_t> file = SerializeDrx();
    ASSERT_TRUE(ParseDrx(file.data(), file.size(), doc, nullptr));
    const std::string json = DocumentInfoJson(doc);
    for (const char* part : { "\"title\": \"Say \\\"hi\\\"\\\\\"", "\"bar_count\": 4", "\"beats\": 3",
             "\"notes\": {\"Snare\": 1, \"Hi-hat\": 1}", "\"line_break\": true", "\"simile\": 2",
             "{\"kind\": \"title\", \"lines\": [\"Song\"]}", "\"lines\": [\"first line\", \"\", \"third\"]" })
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST(DocumentInfo, CountsTheMarksOfEveryDrum)
{
    Document doc {}; // settings zeroed
    doc.score.bars.assign(2, MakeEmptyBar(2));
    Cells::QuarterNote& a = doc.score.bars[0].notes[0];
    Cells::QuarterNote& b = doc.score.bars[0].notes[1];
    const auto put = [](Cells::QuarterNote& cell, int t, int p, uint8_t flags, uint8_t volume) {
        cell.note_flags[t][p] = static_cast<uint8_t>(NOTE_PRESENT | flags);
        cell.note_volumes[t][p] = volume;
    };
    // Expected Snare counts: accent 1 and ghost 1 from the volumes, flam 1, drag 1, left 2 (a's
    // drag and b's note) and right 1.
    put(a, Cells::Snare, 0, NOTE_FLAM | NOTE_RIGHT, kAccentVolume);
    put(a, Cells::Snare, 6, NOTE_DRAG | NOTE_LEFT, kGhostVolume);
    put(b, Cells::Snare, 0, NOTE_LEFT, kNormalVolume);
    for (int p : { 0, 3, 6, 9 })
        put(a, Cells::Hihat, p, 0, kNormalVolume);
    // Position 0 keeps its default openness and counts as closed, which gives closed 1, half_open
    // 1 and open 2 over the four hi-hat notes.
    a.hihat_openness[3] = kHihatHalfOpen;
    a.hihat_openness[6] = kHihatOpen;
    a.hihat_openness[9] = kHihatOpen;
    // A simile bar's cells are not played or written: they do not count.
    doc.score.bars[1].simile = 1;
    put(doc.score.bars[1].notes[0], Cells::Kick, 0, 0, kAccentVolume);
    const std::string json = DocumentInfoJson(doc);
    // The whole block is matched, so Kick, whose only note sits in the simile bar, must have no
    // entry at all, and each drum's keys must come in this order.
    const std::string marks
        = "\"marks\": {\n"
          "    \"Snare\": {\"accents\": 1, \"ghosts\": 1, \"flams\": 1, \"drags\": 1, \"left\": 2, "
          "\"right\": 1},\n"
          "    \"Hi-hat\": {\"accents\": 0, \"ghosts\": 0, \"flams\": 0, \"drags\": 0, \"left\": 0, "
          "\"right\": 0, \"closed\": 1, \"half_open\": 1, \"open\": 2}\n  },\n";
    EXPECT_NE(json.find(marks), std::string::npos) << json;
    EXPECT_NE(json.find("\"bar_count\": 2"), std::string::npos) << "the keys before stay";

    doc.score.bars.clear();
    // Without bars, the marks object is empty.
    EXPECT_NE(DocumentInfoJson(doc).find("\"marks\": {},\n"), std::string::npos);
}

TEST_F(Documents, TheTracksAreRebuiltOnlyForADifferentNotationKey)
{
    const std::string path = Path("key.drx");
    ASSERT_TRUE(SaveDrxFile(path.c_str()));
    codes.InvalidateTrack(Cells::Kick); // a marker: survives only when the key is not applied again
    ASSERT_TRUE(OpenDrxFile(path.c_str()));
    EXPECT_FALSE(codes.IsTrackWritten(Cells::Kick)) << "same key: not rebuilt";

    // Changing one byte of the open document's key makes it differ from the file's. The next open
    // then rebuilds the tracks and restores that byte to the file's 0.
    doc_settings.notation_key_grid[22 * kNotationKeyColumns + 5] = 1; // one byte differs from the file's key
    ASSERT_TRUE(OpenDrxFile(path.c_str()));
    EXPECT_TRUE(codes.IsTrackWritten(Cells::Kick)) << "a different key: rebuilt";
    EXPECT_EQ(doc_settings.notation_key_grid[22 * kNotationKeyColumns + 5], 0);
}
