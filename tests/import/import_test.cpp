// The import as a whole: messages in the log, track remapping, tempo, the new document, whole tab files in
// the styles tabbers use, and input of any kind.
#include "engrave/notation_key.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "editing/edit.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "import/tab_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>

namespace {

// The import command's steps without its dialogs: read the tab, then open the document it gives.
ImportResult ImportAndOpen(const std::string& text)
{
    ImportResult r = ImportTabText(text);
    OpenDocument(std::move(r.document), "");
    return r;
}

class Import : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultPrefs(); }
    void TearDown() override { SetDefaultPrefs(); }
    static int Notes(int track)
    {
        int n = 0;
        for (const ::Bar& bar : bars)
            for (const auto& cell : bar.notes)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    n += (cell.note_flags[track][p] & NOTE_PRESENT) != 0;
        return n;
    }
    // The log line of a line: its messages after the "// " column.
    static std::string Messages(const ImportResult& r, size_t line)
    {
        const std::string& l = r.annotated_lines.at(line);
        return l.substr(l.find("// ") + 3);
    }
};

} // namespace

TEST_F(Import, MessagesAreJoinedOncePerLineAfterThePaddedText)
{
    const ImportResult r = ImportAndOpen("HH|x x-|x-x-x-x-x-|\n\nBD|o-o-o-o---\n");
    ASSERT_EQ(r.annotated_lines.size(), 3u);
    // The staff test runs twice over each line; its message appears once, after the text padded to the
    // longest line.
    EXPECT_EQ(r.annotated_lines[2],
        "BD|o-o-o-o---      // Last '-' found after the last '|', please check the last bar ends with a '|'");
    EXPECT_EQ(r.annotated_lines[1], std::string(19, ' ') + "// ");
    EXPECT_EQ(Messages(r, 0),
        "Unknown tab symbol ' ' for Hi-Hat, placing a default note for that drum | Bar #2: No time count and "
        "unexpected length (10), discarding the bar. Was there badly formed time couting information?");
    EXPECT_EQ(r.messages, 3);
    const ImportResult clean = ImportAndOpen("HH|x-x-|\n");
    EXPECT_TRUE(clean.annotated_lines.empty()) << "no log without messages";
    EXPECT_EQ(clean.messages, 0);
}

TEST_F(Import, TracksOffTheGridMoveToTheirAlternates)
{
    // The default notation key has a Crash row but no China row.
    ImportResult r = ImportAndOpen("CC|x-------|\nCh|x---x---|\n");
    EXPECT_EQ(Notes(Cells::China), 0);
    EXPECT_EQ(Notes(Cells::Crash), 2) << "where both had a note, one note with both flags";
    EXPECT_EQ(bars[0].notes[0].note_volumes[Cells::Crash][0], 190);
    EXPECT_NE(r.remap_report.find("Remapped track \"China\" to \"Crash\".\n"), std::string::npos) << r.remap_report;
    EXPECT_EQ(r.remap_report.rfind("Some tracks are not defined on the notation grid", 0), 0u);

    // Without a pedal row the pedal notes are lost; without both crash rows the chain runs in a circle.
    std::memset(doc_settings.notation_key_grid + 13 * kNotationKeyColumns, 0, kNotationKeyColumns); // Hi-hat Pedal
    std::memset(doc_settings.notation_key_grid + 15 * kNotationKeyColumns, 0, kNotationKeyColumns); // Crash
    UpdateTracksFromNotationKey(false);
    r = ImportAndOpen("HF|x-x-|\nCh|x---|\n");
    EXPECT_EQ(Notes(Cells::HihatPedal), 0);
    EXPECT_EQ(Notes(Cells::China) + Notes(Cells::Crash) + Notes(Cells::Crash2), 0);
    EXPECT_NE(r.remap_report.find("Discarded track \"Hi-hat Pedal\".\n"), std::string::npos) << r.remap_report;
    EXPECT_NE(r.remap_report.find("Discarded track \"China\".\n"), std::string::npos) << r.remap_report;
}

TEST_F(Import, TempoSongInformationAndTheNewDocument)
{
    struct Case {
        const char* header;
        const char* text;
        float secs;
    };
    for (const Case& c :
        { Case { "Tempo: 5\n", "5", 6.0f }, Case { "Tempo: 2000\n", "2000", 0.06f }, Case { "", "100", 0.6f } }) {
        MarkUnsavedChanges("edit");
        CopyString(drx_file_name, sizeof drx_file_name, "/tmp/old.drx");
        const ImportResult r = ImportAndOpen(std::string(c.header) + "Title: Song\nHH|x-x-|\n");
        EXPECT_STREQ(doc_settings.tempo, c.text);
        EXPECT_FLOAT_EQ(secs_per_note, c.secs);
        EXPECT_STREQ(doc_settings.title, "Song");
        EXPECT_STREQ(doc_settings.subtitle, "");
        EXPECT_STREQ(drx_file_name, "");
        EXPECT_FALSE(made_unsaved_changes);
        EXPECT_EQ(undo_tip, 0);
        EXPECT_EQ(r.bars, 1);
        EXPECT_FALSE(strips.empty());
    }
    // A tab saved as Windows-1252 (a real tab's typographic apostrophe) reads as it was meant; UTF-8 stays.
    ImportAndOpen("Title: Mookie\x92s Last Christmas\nHH|x-x-|\n");
    EXPECT_STREQ(doc_settings.title, "Mookie\xe2\x80\x99s Last Christmas");
    ImportAndOpen("Title: Mookie\xe2\x80\x99s Last Christmas\nHH|x-x-|\n");
    EXPECT_STREQ(doc_settings.title, "Mookie\xe2\x80\x99s Last Christmas");
    // The song information is on the first page: title and tempo.
    int kinds = 0;
    for (const Annotation& a : annotations)
        kinds |= a.flags & 124;
    EXPECT_EQ(kinds, Annotation::Title | Annotation::Tempo);
}

TEST_F(Import, TabsAsTabbersWriteThem)
{
    struct Case {
        const char* what;
        const char* text;
        int bars;
        std::vector<std::pair<size_t, const char*>> messages; // line, its log messages
    };
    const Case cases[] = {
        { "a header and a groove under a count",
            "Song: Highway Song\nArtist: The Band\nTabbed by: me\nTempo: 120\n\n"
            "   1 + 2 + 3 + 4 + |1 + 2 + 3 + 4 + |\n"
            "C |x---------------|----------------|\nHH|--x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n"
            "S |----o-------o---|----o-------o---|\nB |o-------o-o-----|o-------o-o---o-|\n",
            2, {} },
        { "a chorus played four times",
            "Chorus\n   |----x4----------|\nHH |x-x-x-x-x-x-x-x-|\nSD |----o-------o---|\nBD |o-------o-------|\n", 4,
            {} },
        { "first and second endings",
            "  |1.              |2.              |\nHH|x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n"
            "SD|----o-------o---|----o---o-o-oooo|\nBD|o-------o-------|o-------o-------|\n",
            2, {} },
        { "toms named T1 T2 FT",
            "T1|o-o-o-o-----------------|\nT2|--------o-o-o-o---------|\nFT|----------------o-o-o-o-|\n"
            "BD|o-------o-------o-------|\n",
            1, {} },
        { "a messy file with lyrics and a misaligned system",
            "Intro (count in)\n\nI walk the line -- yeah\n\nHH|x-x-x-x-x-x-x-x-|x-x-x-x-x-x-x-x-|\n"
            "SD|----o-------o---|----o-------o--|\n\nla la la\nBD|o---o---o---o---|\nHH|x-x-x-x-x-x-x-x-|\n",
            1, { { 4, "Misaligned block of staff lines start" }, { 5, "Misaligned block of staff lines end" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult r = ImportAndOpen(c.text);
        EXPECT_EQ(r.bars, c.bars);
        EXPECT_EQ(r.messages, static_cast<int>(c.messages.size())) << (r.annotated_lines.empty() ? "" : Messages(r, 0));
        for (const auto& [line, text] : c.messages)
            EXPECT_EQ(Messages(r, line), text);
    }
    // The groove's header: composer and transcriber from their labels.
    ImportAndOpen(cases[0].text);
    EXPECT_STREQ(doc_settings.composer, "The Band");
    EXPECT_STREQ(doc_settings.transcriber, "me");
    EXPECT_STREQ(doc_settings.tempo, "120");
    EXPECT_EQ(Notes(Cells::Crash), 1);
    EXPECT_EQ(Notes(Cells::Hihat), 15);
}

TEST_F(Import, AnyInputFinishes)
{
    std::mt19937 rng(7);
    std::string binary(200000, '\0');
    for (char& ch : binary)
        ch = static_cast<char>(rng());
    std::string latin1 = "T\xeftel: Caf\xe9\nHH|x-x-|\n", utf8 = "Titel: Caf\xc3\xa9 \xe2\x99\xa9\nHH|x-x-|\n";
    std::string long_line(10 << 20, 'x');
    for (size_t i = 0; i < long_line.size(); i += 7)
        long_line[i] = "|-1.x 9"[i % 7];
    const std::string cases[] = { "", binary, "HH|x-x-|\rSD|--o-|\rBD|o---|\r", "HH|x-x-|\r\nSD|--o-|\nBD|o---|\r",
        latin1, utf8, "HH\t|x-x-|\n\tSD|--o-|\n", long_line, "HH|" + std::string(1 << 20, '-') + "|\n" };
    for (const std::string& text : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ImportResult r = ImportAndOpen(text);
        EXPECT_GE(r.bars, 1);
        EXPECT_LE(r.bars, kMaxSongBars);
        for (const ::Bar& bar : bars)
            ASSERT_TRUE(!bar.notes.empty() && bar.notes.size() <= 99u);
        (void)start;
    }
    // Line ends of every kind split lines: three systems of one line each.
    const ImportResult r = ImportAndOpen("HH|x-x-|\rSD|--o-|\rBD|o---|\r");
    EXPECT_EQ(r.bars, 1);
    EXPECT_EQ(Notes(Cells::Hihat) + Notes(Cells::Snare) + Notes(Cells::Kick), 4);
}
