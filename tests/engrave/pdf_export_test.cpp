// PDF export: pages, page numbers, the embedded font subset, glyphs as form objects, the picture of a
// page (and of heads side by side on a shared staff position), and that a failed export never replaces an
// older file.
#include "engrave/annotations.h"
#include "engrave/codes.h"
#include "platform/messages.h"
#include "engrave/layout_pane.h"
#include "engrave/page_picture.h"
#include "platform/resources.h"
#include "platform/scripted.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "tests/common/pictures.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <stb_image.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Path(const std::string& name)
{
    return scripted::TempHome() + "/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Reference(const char* name)
{
    return std::string(LUDRA_SOURCE_DIR) + "/tests/engrave/reference/" + name;
}

class PdfExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        FontPaths fonts;
        ASSERT_TRUE(FindFontFolder(FontFolders(), fonts));
        codes.SetPdfFontPath(fonts.pdf.c_str());
        scripted::Reset();
    }
    // A groove of `count` bars with sticking, accents, a flam, triplets and repeats, and the song
    // information on the first page.
    static void Groove(int count)
    {
        bars.assign(static_cast<size_t>(count), MakeEmptyBar(4));
        for (size_t b = 0; b < bars.size(); b++) {
            for (int q = 0; q < 4; q++) {
                auto& cell = bars[b].notes[q];
                for (int p : { 0, 6 }) {
                    cell.note_flags[Codes::Hihat][p] = NOTE_PRESENT | (p ? NOTE_LEFT : NOTE_RIGHT);
                    cell.note_volumes[Codes::Hihat][p] = 190;
                }
                const int drum = q % 2 ? Codes::Snare : Codes::Kick;
                cell.note_flags[drum][0] = NOTE_PRESENT;
                cell.note_volumes[drum][0] = q == 3 ? 230 : 190;
            }
            if (b % 4 == 2)
                for (int p : { 0, 4, 8 }) {
                    bars[b].notes[2].note_flags[Codes::HighTom][p] = NOTE_PRESENT;
                    bars[b].notes[2].note_volumes[Codes::HighTom][p] = 190;
                }
            if (b % 4 == 3) bars[b].notes[1].note_flags[Codes::Snare][0] |= NOTE_FLAM;
        }
        if (count > 2) bars[1].begin_repeat = bars[2].end_repeat = true;
        annotations.clear();
        UpdateAllSongInfoAnnotations();
        ComputeAllCodeExtents();
        ComputeLayoutStrips();
    }
};

} // namespace

TEST_F(PdfExport, ThreePagesWithNumbersFontSubsetAndFormObjects)
{
    Groove(120);
    ASSERT_EQ(strips.back().page, 2) << "the groove fills three pages";
    const std::string pdf = Path("three.pdf");
    ASSERT_TRUE(ExportPdf(pdf.c_str()));

    const CommandRun info = RunCommand("pdfinfo '" + pdf + "'");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("595 x 842 pts (A4)"), std::string::npos);

    const CommandRun text = RunCommand("pdftotext -layout '" + pdf + "' -");
    ASSERT_EQ(text.status, 0);
    for (const char* number : { "1/3", "2/3", "3/3" })
        EXPECT_NE(text.output.find(number), std::string::npos) << number;
    EXPECT_NE(text.output.find("Title"), std::string::npos);
    EXPECT_NE(text.output.find("R L"), std::string::npos) << "sticking letters are text";

    // One embedded subset of the page font, and nothing but form objects for the music symbols.
    const CommandRun fonts = RunCommand("pdffonts '" + pdf + "'");
    const std::regex subset(R"(\+LiberationSans-Bold\s+TrueType\s+WinAnsi\s+yes\s+yes)");
    EXPECT_TRUE(std::regex_search(fonts.output, subset)) << fonts.output;
    EXPECT_EQ(std::count(fonts.output.begin(), fonts.output.end(), '\n'), 3) << "one font";
    const std::string bytes = ReadFile(pdf);
    const std::regex form(R"(/Subtype\s*/Form)");
    EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), form), std::sregex_iterator()), 40);
    EXPECT_FALSE(std::regex_search(bytes, std::regex(R"(/Subtype\s*/Image)")));
    EXPECT_EQ(bytes.find("/FontFile2"), bytes.rfind("/FontFile2"));
}

// Text beyond ASCII prints as itself: Windows-1252's characters in the page font, a character outside the
// set as a visible "?", and a centred title is centred by its real width.
TEST_F(PdfExport, TextBeyondAsciiPrintsAndMeasuresRight)
{
    CopyString(doc_settings.title, sizeof doc_settings.title,
        "Mookie\xe2\x80\x99s Last Christmas \xe2\x80\x94 caf\xc3\xa9 \xe2\x82\xac"
        "5");
    CopyString(doc_settings.composer, sizeof doc_settings.composer, "Bj\xc3\xb6rk \xe2\x86\x92 Me");
    Groove(2);
    const std::string pdf = Path("text.pdf");
    ASSERT_TRUE(ExportPdf(pdf.c_str()));
    const CommandRun text = RunCommand("pdftotext -layout '" + pdf + "' -");
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.output.find("Mookie\xe2\x80\x99s Last Christmas \xe2\x80\x94 caf\xc3\xa9 \xe2\x82\xac"
                               "5"),
        std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("Bj\xc3\xb6rk ? Me"), std::string::npos) << text.output;

    // The title's words span a box centred on the page (595 points wide).
    const CommandRun boxes = RunCommand("pdftotext -bbox '" + pdf + "' -");
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    double left = 0, right = 0;
    for (auto it = std::sregex_iterator(boxes.output.begin(), boxes.output.end(), word); it != std::sregex_iterator();
         ++it) {
        const std::string w = (*it)[3];
        if (w.rfind("Mookie", 0) == 0) left = std::stod((*it)[1]);
        if (w
            == "\xe2\x82\xac"
               "5")
            right = std::stod((*it)[2]);
    }
    ASSERT_GT(right, left);
    EXPECT_NEAR((left + right) / 2, 595.0 / 2, 2) << left << " .. " << right;
}

// The PDF's document information is the song's; the placeholders of a new document are left out.
TEST_F(PdfExport, TheDocumentInformationIsTheSongsWithoutPlaceholders)
{
    Groove(4);
    struct Case {
        const char *title, *subtitle, *composer;
        std::vector<std::string> lines, absent; // lines of pdfinfo's output
    };
    const Case cases[] = {
        { "Title", "Subtitle", "Composer", { "Creator:         Ludra " LUDRA_VERSION },
            { "Title:", "Subject:", "Author:" } },
        { "Back in Bl\xc3\xa4"
          "ck",
            "Intro", "J. Drummer",
            { "Title:           Back in Bl\xc3\xa4"
              "ck",
                "Subject:         Intro", "Author:          J. Drummer", "Creator:         Ludra " LUDRA_VERSION },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CopyString(doc_settings.title, sizeof doc_settings.title, c.title);
        CopyString(doc_settings.subtitle, sizeof doc_settings.subtitle, c.subtitle);
        CopyString(doc_settings.composer, sizeof doc_settings.composer, c.composer);
        const std::string pdf = Path("info.pdf");
        ASSERT_TRUE(ExportPdf(pdf.c_str()));
        const CommandRun info = RunCommand("pdfinfo '" + pdf + "'");
        for (const std::string& line : c.lines)
            EXPECT_NE(info.output.find(line + "\n"), std::string::npos) << line << "\n" << info.output;
        for (const std::string& key : c.absent)
            EXPECT_EQ(("\n" + info.output).find("\n" + key), std::string::npos) << key << "\n" << info.output;
    }
}

TEST_F(PdfExport, FirstPageLooksLikeItsReference)
{
    Groove(24);
    const std::string pdf = Path("page.pdf"), png = std::string(LUDRA_BINARY_DIR) + "/pdf-page";
    ASSERT_TRUE(ExportPdf(pdf.c_str()));
    const CommandRun run = RunCommand("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    int ink = 0;
    const double share = DifferingShare(png + ".png", Reference("pdf-page.png"), 48, &ink);
    EXPECT_GT(ink, 2000) << "the page has music on it";
    EXPECT_LT(share, 0.005) << "look at " << png << ".png (when it is right, copy it to the reference)";
}

// Drums sharing a staff position, struck together, as the page shows them: ride with high tom (plain, ghost,
// accented, with a flam, in a triplet), crash with an open and a closed hi-hat, the pedal under them.
TEST_F(PdfExport, SharedStaffPositionsLookLikeTheirReference)
{
    bars.assign(2, MakeEmptyBar(4));
    const auto put = [](int bar, int q, int track, int p, uint8_t volume = 190, uint8_t bits = 0) {
        Codes::QuarterNote& cell = bars[static_cast<size_t>(bar)].notes[static_cast<size_t>(q)];
        cell.note_flags[track][p] = NOTE_PRESENT | bits;
        cell.note_volumes[track][p] = volume;
    };
    for (int q = 0; q < 4; q++)
        for (int p : { 0, 6 }) {
            put(0, q, Codes::Ride, p, q == 1 && p ? 40 : q == 2 && !p ? 230 : 190, q == 3 && p ? NOTE_FLAM : 0);
            put(0, q, Codes::HighTom, p);
        }
    for (int p : { 0, 4, 8 }) {
        put(1, 0, Codes::Ride, p);
        put(1, 0, Codes::HighTom, p);
    }
    put(1, 1, Codes::Crash, 0, 230);
    put(1, 1, Codes::Hihat, 0);
    bars[1].notes[1].hihat_openness[0] = kHihatOpen;
    put(1, 2, Codes::Crash, 0);
    put(1, 2, Codes::Hihat, 0);
    put(1, 2, Codes::HihatPedal, 0);
    put(1, 3, Codes::Kick, 0);
    annotations.clear();
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    const std::string png = std::string(LUDRA_BINARY_DIR) + "/shared-positions.png";
    PagePictureOptions options;
    options.page = 1;
    options.crop = true;
    options.dpi = 200;
    std::string error;
    ASSERT_TRUE(ExportPagePictures(png, options, nullptr, &error)) << error;
    EXPECT_LT(DifferingShare(png, Reference("shared-positions.png")), 0.005)
        << "look at " << png << " (when it is right, copy it to the reference)";
}

TEST_F(PdfExport, FailuresLeaveAnOlderFileAlone)
{
    Groove(8);
    // A folder that does not exist: nothing is written (the command's message: tests/app/feedback_test.cpp).
    const std::string missing = Path("no-such-folder/out.pdf");
    EXPECT_FALSE(ExportPdf(missing.c_str()));

    // A disk that fills up while the file is written (a file size limit stands in for it): the older
    // file of that name stays as it was and no temporary file remains.
    const std::string pdf = Path("full.pdf");
    {
        std::ofstream(pdf) << "older";
    }
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ExportPdf(pdf.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(pdf), "older");
    const CommandRun left = RunCommand("ls '" + scripted::TempHome() + "' | grep -c 'full.pdf.'");
    EXPECT_EQ(left.output, "0\n") << "no temporary file left behind";

    // Success replaces it.
    EXPECT_TRUE(ExportPdf(pdf.c_str()));
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
}

TEST_F(PdfExport, AFontPathLongerThan63CharactersIsKept)
{
    Groove(2);
    FontPaths fonts;
    ASSERT_TRUE(FindFontFolder(FontFolders(), fonts));
    const std::string folder = Path("a-folder-whose-name-makes-the-font-path-much-longer-than-sixty-three-characters");
    mkdir(folder.c_str(), 0755);
    const std::string font = folder + "/Arial Bold.ttf";
    ASSERT_EQ(symlink(fonts.pdf.c_str(), font.c_str()), 0);
    ASSERT_GT(font.size(), 63u);
    codes.SetPdfFontPath(font.c_str());
    const std::string pdf = Path("long.pdf");
    ASSERT_TRUE(ExportPdf(pdf.c_str()));
    const CommandRun fonts_run = RunCommand("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts_run.output.find("LiberationSans-Bold"), std::string::npos) << fonts_run.output;
}
