// MusicXML import: our own export comes back exactly (every mark, the road map, simile bars, the song
// information; plain and compressed), the sample files of the MusicXML test suite, a table of small
// scores for the reading rules, and damaged files refused with their reason.
#include "import/musicxml_import.h"

#include "engrave/codes.h"
#include "engrave/musicxml_export.h"
#include "platform/scripted.h"
#include "score/road_map.h"
#include "score/score.h"

#include "tests/common/marks_fixture.h"
#include "tests/common/note_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

MusicXmlImportResult Import(const std::string& xml, const std::string& part = "")
{
    // The string's bytes go in with their explicit size, so zero bytes inside it reach the
    // importer; the four-byte "PK\x03\x04" header below keeps all four bytes this way. An empty
    // part name is the default: with it, a file of only pitched parts is refused, while a given
    // name such as "1" or "Bass" selects or fails on that part.
    return ImportMusicXmlData(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), part);
}

std::vector<std::string> Notes(const std::vector<Bar>& song)
{
    // Note lines of every bar, so a sent score and a read one compare line by line and a failure
    // shows the first differing bar.
    return NoteLines(song, 0xff);
}

// The bars' structure and road map as one line each.
std::vector<std::string> Structure(const std::vector<Bar>& song)
{
    std::vector<std::string> out;
    for (const Bar& b : song) {
        // The line is cut at 160 characters by snprintf rather than overflowing; both sides of a
        // comparison are cut the same way.
        char line[160];
        // The three %s fields sit together, so a bar with no repeat signs and no break prints two
        // spaces before "count". For example, "4/4 simile 0  count 2 endings 2 marks 0 jump 0
        // \"\"". A break adds " break" with its own leading space.
        std::snprintf(line, sizeof line, "%d/4 simile %d %s%s%s count %d endings %d marks %d jump %d \"%s\"",
            QuarterCount(b), b.simile, b.begin_repeat ? "|:" : "", b.end_repeat ? ":|" : "",
            b.line_break ? " break" : "", b.repeat_count, b.endings, b.marks, static_cast<int>(b.jump),
            b.section.c_str());
        out.push_back(line);
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string
    // rather than an exception.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A partwise score of one part with the given part-list entries and measures.
std::string Score(const std::string& part_list, const std::string& measures)
{
    // The part_list text goes inside score-part after the name, which is where score-instrument
    // and midi-instrument entries belong. The measures go inside the part P1. Score("", "") gives
    // a part named Drums with no measures at all.
    return "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list><score-part id=\"P1\"><part-name>Drums"
           "</part-name>"
        + part_list + "</score-part></part-list><part id=\"P1\">" + measures + "</part></score-partwise>";
}

std::string Unpitched(const char* step, int octave)
{
    // For example, Unpitched("C", 5) is the display position step C, octave 5, with nothing naming
    // the instrument.
    return std::string("<unpitched><display-step>") + step + "</display-step><display-octave>" + std::to_string(octave)
        + "</display-octave></unpitched>";
}

// With divisions 4 a quarter has duration 4, so four Note(..., 4) fill the 4/4 bar and a duration
// of 16 is the whole bar.
const char* const kFourFour = "<attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                              "</time><clef><sign>percussion</sign></clef></attributes>";

} // namespace

TEST(MusicXmlImport, OurExportComesBackExactly)
{
    RoadMapFixture();
    // A break on the fourth bar checks that the flag survives, since Structure prints it.
    bars[3].line_break = true;
    CopyString(doc_settings.subtitle, sizeof doc_settings.subtitle, "Take 2");
    CopyString(doc_settings.composer, sizeof doc_settings.composer, "A. Drummer");
    CopyString(doc_settings.transcriber, sizeof doc_settings.transcriber, "B. Writer");
    std::snprintf(doc_settings.tempo, sizeof doc_settings.tempo, "%s", "96");
    ComputeSecsPerNote();
    ComputeAllCodeExtents();
    std::string why;
    // The road map is validated before export, so a failure here points at the fixture rather than
    // at the import.
    ASSERT_TRUE(ValidRoadMap(bars, &why)) << why;
    // A copy taken before export, so the comparisons are against the bars as sent.
    const std::vector<Bar> sent = bars;

    const std::string plain = BuildMusicXml();
    const std::string mxl = scripted::TempHome() + "/round-trip.mxl";
    // The same score also goes out as a compressed .mxl in a temporary home. Its bytes pass
    // through the same byte-level Import with no hint of their kind, so the importer must tell the
    // two containers apart by content.
    ASSERT_TRUE(ExportMusicXml(mxl.c_str(), &why)) << why;
    for (const std::string& file : { plain, ReadFile(mxl) }) {
        SCOPED_TRACE(file == plain ? "plain" : "compressed");
        const MusicXmlImportResult r = Import(file);
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(Notes(r.document.score.bars), Notes(sent));
        EXPECT_EQ(Structure(r.document.score.bars), Structure(sent));
        // An exact round trip: no stroke had to move onto the grid and none was dropped.
        EXPECT_EQ(r.moved, 0);
        EXPECT_EQ(r.dropped, 0);
        const DocumentSettings& s = r.document.settings;
        // The title is not set here, yet it must come back as "Fixture".
        EXPECT_STREQ(s.title, "Fixture");
        EXPECT_STREQ(s.subtitle, "Take 2");
        EXPECT_STREQ(s.composer, "A. Drummer");
        EXPECT_STREQ(s.transcriber, "B. Writer");
        EXPECT_STREQ(s.tempo, "96");
    }
}

namespace {

// The strokes of bars as "bar.quarter+48ths drum volume flags" (the offset in 48ths of a quarter, the
// hi-hat's openness after it), in time order.
std::vector<std::string> Strokes(const std::vector<Bar>& song)
{
    return StrokeLines(song, true);
}

std::string Note(const std::string& inner, int duration, const char* extra = "")
{
    // The extra text goes right after "<note>", before inner, where <grace/> and <chord/> belong.
    // Callers needing a child elsewhere insert into the result by offset: 6 is just after
    // "<note>", and 6 + s.size() is just after the display position and instrument reference.
    return "<note>" + std::string(extra) + inner + "<duration>" + std::to_string(duration) + "</duration></note>";
}

} // namespace

// Small scores for the reading rules: which drum, where, how loud, and the bars.
TEST(MusicXmlImport, ReadingRules)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    // S is named only by its midi-unpitched key and a name with no sound; T is named by its
    // instrument-sound. Both are expected to resolve, to Snare and Mid tom.
    const std::string snare_and_tom = "<score-instrument id=\"S\"><instrument-name>Caisse claire</instrument-name>"
                                      "</score-instrument><score-instrument id=\"T\"><instrument-name>Tom A"
                                      "</instrument-name><instrument-sound>drum.tom-tom</instrument-sound>"
                                      "</score-instrument><midi-instrument id=\"S\"><midi-unpitched>39</midi-unpitched>"
                                      "</midi-instrument>";
    // Note bodies: a display position plus the instrument reference that names the drum.
    const std::string s = Unpitched("C", 5) + "<instrument id=\"S\"/>",
                      t = Unpitched("E", 5) + "<instrument id=\"T\"/>";
    const std::string rest = "<note><rest/><duration>4</duration></note>";
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> strokes;
        // How many strokes the importer is expected to report as shifted to reach a place on its
        // grid.
        int moved = 0;
    };
    // Case one: an accent gives volume 230, a parenthesised head gives 25, and a plain stroke 190.
    // The lyric L gives flags 8, and the direction R, placed before the fourth note, gives that
    // note flags 16. In the tuplet case each note lasts 4/20 of a quarter, that is 9.6 48ths. The
    // raw places 0, 9.6, 19.2, 28.8 and 38.4 land on 0, 12, 18, 30 and 36, so four of them move.
    // The forward of 60 fills the bar to 80 = 4 × 20.
    const Case cases[] = {
        { "midi-unpitched, then the instrument's sound; accents, ghosts and sticking",
            Score(snare_and_tom,
                "<measure>" + std::string(kFourFour)
                    + Note(s, 4, "").insert(6, "<notations><articulations><accent/></articulations></notations>")
                    + "<note>" + t + "<duration>4</duration><notehead parentheses=\"yes\">normal</notehead></note>"
                    + "<note>" + s + "<duration>4</duration><lyric><text>L</text></lyric></note>"
                    + "<direction placement=\"below\"><direction-type><words>R</words></direction-type></direction>"
                    + Note(s, 4) + "</measure>"),
            { "1.1+0 Snare 230 0", "1.2+0 Mid tom 25 0", "1.3+0 Snare 190 8", "1.4+0 Snare 190 16" } },
        { "display position and head when nothing names the drum",
            Score("",
                "<measure>" + std::string(kFourFour) + Note(Unpitched("G", 5) + "<notehead>x</notehead>", 4)
                    + Note(Unpitched("F", 4), 4) + Note(Unpitched("E", 5) + "<notehead>x</notehead>", 4) + rest
                    + "</measure>"),
            { "1.1+0 Hi-hat 190 0 open 0", "1.2+0 Kick 190 0", "1.3+0 Hi-hat 190 0 open 255" } },
        { "a tie is one stroke; a chord and a second voice",
            Score(snare_and_tom,
                "<measure>" + std::string(kFourFour) + Note(s, 4, "").insert(6 + s.size(), "<tie type=\"start\"/>")
                    + Note(s, 4, "").insert(6 + s.size(), "<tie type=\"stop\"/>") + Note(s, 8)
                    + "<backup><duration>16</duration></backup>" + Note(t, 8, "") + Note(t, 8, "<chord/>")
                    + "</measure>"),
            { "1.1+0 Snare 190 0", "1.1+0 Mid tom 190 0", "1.3+0 Snare 190 0" } },
        { "graces: one a flam, two a drag",
            Score(snare_and_tom,
                "<measure>" + std::string(kFourFour) + "<note><grace slash=\"yes\"/>" + s + "</note>" + Note(s, 4)
                    + "<note><grace/>" + s + "</note><note><grace/>" + s + "</note>" + Note(s, 4) + rest + rest
                    + "</measure>"),
            { "1.1+0 Snare 190 2", "1.2+0 Snare 190 4" } },
        { "a 5:4 tuplet on the nearest places of the grid",
            Score(snare_and_tom,
                "<measure><attributes><divisions>20</divisions></attributes>" + Note(s, 4) + Note(s, 4) + Note(s, 4)
                    + Note(s, 4) + Note(s, 4) + "<forward><duration>60</duration></forward></measure>"),
            { "1.1+0 Snare 190 0", "1.1+12 Snare 190 0", "1.1+18 Snare 190 0", "1.1+30 Snare 190 0",
                "1.1+36 Snare 190 0" },
            4 },
        { "6/8 is three quarters; eighths in it",
            Score(snare_and_tom,
                "<measure><attributes><divisions>2</divisions><time><beats>6</beats><beat-type>8</beat-type></time>"
                "</attributes>"
                    + Note(s, 1) + Note(s, 1) + Note(s, 4) + "</measure>"),
            { "1.1+0 Snare 190 0", "1.1+24 Snare 190 0", "1.2+0 Snare 190 0" } },
    };
    // Each case must read, give exactly its stroke lines and report its moved count. A failure
    // prints the whole XML with the error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MusicXmlImportResult r = Import(c.xml);
        ASSERT_TRUE(r.read) << r.error << "\n" << c.xml;
        EXPECT_EQ(Strokes(r.document.score.bars), c.strokes);
        EXPECT_EQ(r.moved, c.moved);
    }
}

// The road map from barlines and directions, in a timewise score; the sample files of the MusicXML test suite.
TEST(MusicXmlImport, RoadMapsTimewiseScoresAndTheSampleFiles)
{
    SetDefaultPrefs();
    codes.LoadGlyphs();
    // A snare note of duration 16, the whole 4/4 bar at divisions 4, which the lambda appends to
    // every measure so each one is full.
    const std::string snare = Note(Unpitched("C", 5), 16);
    const auto measure
        = [&](const std::string& inside) { return "<measure><part id=\"P1\">" + inside + snare + "</part></measure>"; };
    // Timewise order nests parts inside measures, the reverse of Score's partwise layout, with the
    // same part id P1.
    const std::string timewise = "<?xml version=\"1.0\"?><score-timewise><part-list><score-part id=\"P1\"><part-name>"
                                 "Snare</part-name></score-part></part-list>"
        + measure(std::string(kFourFour)
            + "<direction><direction-type><segno/></direction-type><sound segno=\"s\"/></direction>"
              "<barline location=\"left\"><repeat direction=\"forward\"/></barline>")
        + measure("<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>"
                  "<barline location=\"right\"><ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/>"
                  "</barline>")
        + measure("<barline location=\"left\"><ending number=\"2\" type=\"start\"/></barline>"
                  "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline>")
        + measure("<direction><direction-type><words>Fine</words></direction-type></direction>")
        + measure("<direction><direction-type><words>D.S. al Fine</words></direction-type></direction>")
        + "</score-timewise>";
    MusicXmlImportResult r = Import(timewise);
    ASSERT_TRUE(r.read) << r.error;
    // The segno gives the first bar marks 1 and the forward repeat. The second bar's stop ending
    // and backward repeat give ending 1 and the end repeat. A discontinued second ending still
    // counts as ending 2. The words "Fine" give marks 8, and "D.S. al Fine" gives jump 6.
    EXPECT_EQ(Structure(r.document.score.bars),
        (std::vector<std::string> { "4/4 simile 0 |: count 2 endings 0 marks 1 jump 0 \"\"",
            "4/4 simile 0 :| count 2 endings 1 marks 0 jump 0 \"\"",
            "4/4 simile 0  count 2 endings 2 marks 0 jump 0 \"\"",
            "4/4 simile 0  count 2 endings 0 marks 8 jump 0 \"\"",
            "4/4 simile 0  count 2 endings 0 marks 0 jump 6 \"\"" }));
    // One stroke per measure, five measures.
    EXPECT_EQ(r.notes, 5) << "a part of one drum named by its part: the snare";

    const std::string folder = std::string(LUDRA_SOURCE_DIR) + "/tests/data/musicxml/";
    // Percussion by staff position: the cymbals' and triangle's parts of one drum each make one score.
    r = ImportMusicXml((folder + "lilypond-73a-Percussion.xml").c_str());
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.document.score.bars.size(), 2u);
    // Placed and dropped notes together must account for all six notes of the two parts.
    EXPECT_EQ(r.notes + r.dropped, 6) << "every note of the two parts placed or reported";
    // Pitched parts are refused with their names, and read by pitch when chosen.
    r = ImportMusicXml((folder + "lilypond-45b-RepeatWithAlternatives.xml").c_str());
    EXPECT_FALSE(r.read);
    EXPECT_EQ(r.error, "no percussion part in this file (its parts: MusicXML Part)");
    // The part is chosen here by "1" and, further down, by its name "MusicXML Part". Once chosen,
    // pitched notes are read instead of refused.
    r = ImportMusicXml((folder + "lilypond-45b-RepeatWithAlternatives.xml").c_str(), "1");
    ASSERT_TRUE(r.read) << r.error;
    // The same repeat-and-ending structure as the timewise score: the second bar ends the repeat
    // with ending 1, and the third bar carries ending 2.
    ASSERT_EQ(r.document.score.bars.size(), 4u);
    EXPECT_TRUE(r.document.score.bars[1].end_repeat);
    EXPECT_EQ(r.document.score.bars[1].endings, 1);
    EXPECT_EQ(r.document.score.bars[2].endings, 2);
    r = ImportMusicXml((folder + "lilypond-22d-Parenthesized-Noteheads.xml").c_str(), "MusicXML Part");
    ASSERT_TRUE(r.read) << r.error;
    int ghosts = 0;
    for (const std::string& line : Strokes(r.document.score.bars))
        ghosts += line.find(" 25 ") != std::string::npos;
    EXPECT_GT(ghosts, 0) << "parenthesised heads are ghost notes";
    r = ImportMusicXml((folder + "lilypond-24a-GraceNotes.xml").c_str(), "1");
    ASSERT_TRUE(r.read) << r.error;
    int graced = 0;
    for (const std::string& line : Strokes(r.document.score.bars))
        graced += line.back() != '0';
    EXPECT_GT(graced, 0) << "grace notes before a snare stroke make flams and drags";
}

TEST(MusicXmlImport, DamagedFilesAreRefusedWithTheirReason)
{
    SetDefaultPrefs();
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // The "PK\x03\x04" bytes open a zip container; the 40 x's that follow cannot be a valid one.
    // The "not XML" bytes begin as a MIDI file does.
    const Case cases[] = {
        { "not XML", "MThd\x00\x00", "not a MusicXML file (XML error" },
        { "not a score", "<html><body/></html>", "not a MusicXML score" },
        { "no percussion part",
            Score("",
                "<measure><note><pitch><step>C</step><octave>4</octave></pitch>"
                "<duration>4</duration></note></measure>"),
            "no percussion part in this file (its parts: Drums)" },
        { "a part that is not there", Score("", ""), "no part \"Bass\" (its parts: Drums)" },
        { "a broken container", std::string("PK\x03\x04", 4) + std::string(40, 'x'), "a damaged compressed MusicXML" },
        // A document's own entities are never expanded: the billion laughs stay one unknown reference.
        { "entities",
            "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
            "<score-partwise><part-list><score-part id=\"P1\"><part-name>&b;</part-name></score-part></part-list>"
            "</score-partwise>",
            "no percussion part in this file (its parts: &b;)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the missing-part case asks for a named part, "Bass"; every other case lets the
        // importer choose.
        const MusicXmlImportResult r = Import(c.bytes, std::string(c.what) == "a part that is not there" ? "Bass" : "");
        EXPECT_FALSE(r.read);
        // rfind(says, 0) == 0 is a starts-with test, so any text after the expected reason is left
        // unchecked.
        EXPECT_EQ(r.error.rfind(c.says, 0), 0u) << r.error;
    }
}
