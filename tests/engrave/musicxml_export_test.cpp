// MusicXML export of the score with every mark, validated against the MusicXML 4.0 schema and read back with
// the XML library: every voice fills its measures, every instrument referenced exists with its General MIDI
// key, heads, accents, ghost notes, graces, sticking, hi-hat marks, repeats, measure repeats with their
// music, time changes, the tempo and the line break; a table of bars for rests, tuplets and mark placement;
// and the .mxl container.
#include "engrave/musicxml_export.h"
#include "engrave/page_layout.h"
#include "platform/scripted.h"

#include "tests/common/marks_fixture.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

// The number of nodes the XPath expression selects, counted from root.
int Count(pugi::xml_node root, const char* xpath)
{
    return static_cast<int>(root.select_nodes(xpath).size());
}

void WriteText(const std::string& path, const std::string& text)
{
    // Written in binary so the bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// The MusicXML 4.0 schema kept with the tests, unpacked once into the temporary folder.
std::string SchemaFolder()
{
    // A function-local static, so the archive is unpacked only once per process into the temporary
    // home, and every call after that returns the same folder.
    static const std::string folder = [] {
        const std::string home = scripted::TempHome();
        RunCommand("tar -xzf '" + std::string(LUDRA_SOURCE_DIR) + "/tests/data/musicxml-4.0.tar.gz' -C '" + home + "'");
        return home + "/musicxml-4.0";
    }();
    return folder;
}

// xmllint's verdict on a file against one of the schemas.
testing::AssertionResult Validates(const std::string& path, const char* schema = "musicxml.xsd")
{
    // xmllint exits with 0 only when the file is valid against the schema; in every other case its
    // output becomes the failure message.
    const CommandRun run
        = RunCommand("xmllint --noout --schema '" + SchemaFolder() + "/" + schema + "' '" + path + "'");
    if (run.status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << run.output;
}

// The score's MusicXML, validated, parsed into doc.
void ExportValidated(pugi::xml_document& doc, const std::string& name)
{
    // The export is written to a file because xmllint validates files; the string itself is what
    // gets parsed.
    const std::string xml = BuildMusicXml();
    const std::string path = scripted::TempHome() + "/" + name + ".musicxml";
    WriteText(path, xml);
    // A failed validation is recorded without stopping, so the parse and the checks still run and
    // can show more.
    EXPECT_TRUE(Validates(path));
    // A failed parse returns from this helper only; the first 400 characters of the output show
    // what went wrong.
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml.substr(0, 400);
}

// The voices of one measure: each fills the measure (notes that are not chord members or graces, and
// forwards), every tuplet started is stopped in its voice, and every note between (rests included) carries
// its time modification.
void CheckVoices(pugi::xml_node measure, int quarters)
{
    std::map<int, int> filled;
    std::map<int, bool> open;
    for (pugi::xml_node n : measure.children()) {
        const std::string name = n.name();
        // A forward advances only its own voice's time, just as a note does.
        if (name == "forward") filled[n.child("voice").text().as_int()] += n.child("duration").text().as_int();
        // Graces take no time and are skipped whole, so they are neither counted nor checked for
        // tuplets.
        if (name != "note" || n.child("grace")) continue;
        const int voice = n.child("voice").text().as_int();
        // A chord member shares the time of the note before it, so only the first note of a chord
        // adds its duration.
        if (!n.child("chord")) filled[voice] += n.child("duration").text().as_int();
        const pugi::xml_node tuplet = n.child("notations").child("tuplet");
        const std::string type = tuplet.attribute("type").value();
        if (type == "start") {
            EXPECT_FALSE(open[voice]) << "a tuplet started inside another, voice " << voice;
            open[voice] = true;
        }
        // The check comes after a start and before a stop, so the first and the last member of a
        // tuplet are both required to carry the time modification.
        if (open[voice]) {
            EXPECT_TRUE(n.child("time-modification")) << "a member without its time modification";
        }
        if (type == "stop") {
            EXPECT_TRUE(open[voice]) << "a tuplet stopped that was not started, voice " << voice;
            open[voice] = false;
        }
    }
    // Each voice that appears must total the measure's quarters at 48 divisions a quarter; a 3/4
    // measure, for instance, must come to 144.
    for (const auto& [voice, total] : filled)
        EXPECT_EQ(total, quarters * 48) << "voice " << voice;
    for (const auto& [voice, started] : open)
        EXPECT_FALSE(started) << "a tuplet left open in voice " << voice;
}

} // namespace

TEST(MusicXml, TheFixtureReadsBackWithEveryStructure)
{
    MarksFixture();
    // A transcriber is set so that the test can check its creator element.
    CopyString(doc_settings.transcriber, sizeof doc_settings.transcriber, "A. Transcriber");
    ComputeAllCodeExtents();
    pugi::xml_document doc;
    ExportValidated(doc, "fixture");
    const pugi::xml_node score = doc.child("score-partwise");
    ASSERT_TRUE(score);
    EXPECT_STREQ(score.attribute("version").value(), "4.0");
    EXPECT_STREQ(score.child("work").child_value("work-title"), "Fixture");
    // The fixture's subtitle and composer are placeholders, and the export leaves both out.
    EXPECT_FALSE(score.child("movement-title")) << "the placeholder subtitle is left out";
    EXPECT_EQ(Count(score, "identification/creator[@type='composer']"), 0) << "and the placeholder composer";
    EXPECT_STREQ(
        score.select_node("identification/creator[@type='transcriber']").node().text().get(), "A. Transcriber");

    // Instruments: each referenced one exists, on channel 10 with its key counted from 1.
    std::map<std::string, int> keys;
    for (const pugi::xpath_node& n : score.select_nodes("part-list/score-part/midi-instrument")) {
        EXPECT_EQ(n.node().child("midi-channel").text().as_int(), 10);
        // midi-unpitched counts from 1, so subtracting 1 gives the key as counted from 0.
        keys[n.node().attribute("id").value()] = n.node().child("midi-unpitched").text().as_int() - 1;
    }
    std::set<int> used;
    for (const pugi::xpath_node& n : score.select_nodes("//note/instrument")) {
        const std::string id = n.node().attribute("id").value();
        // Every instrument a note refers to must be declared in the part list.
        ASSERT_TRUE(keys.count(id)) << id;
        used.insert(keys[id]);
    }
    // The set of keys used must be exactly these six.
    EXPECT_EQ(used, (std::set<int> { 36, 38, 42, 46, 49, 51 }));

    // Measures: the seven bars give eight measures (the two-bar repeat is two); every voice fills its
    // measure: n quarters of 48 divisions, graces taking none.
    const pugi::xml_node part = score.child("part");
    std::vector<pugi::xml_node> measures;
    for (pugi::xml_node m : part.children("measure"))
        measures.push_back(m);
    ASSERT_EQ(measures.size(), 8u);
    // The fourth measure is the 3/4 bar; every other measure has four quarters.
    const int quarters[8] = { 4, 4, 4, 3, 4, 4, 4, 4 };
    for (size_t i = 0; i < measures.size(); i++) {
        SCOPED_TRACE("measure " + std::to_string(i + 1));
        CheckVoices(measures[i], quarters[i]);
        const pugi::xml_node backup = measures[i].child("backup");
        // A backup, when present, rewinds the whole measure, because the second voice starts at
        // the beginning of the measure.
        if (backup) {
            EXPECT_EQ(backup.child("duration").text().as_int(), quarters[i] * 48);
        }
        // Only the fourth measure, which holds the split cell, has a second voice.
        EXPECT_EQ(Count(measures[i], "note[voice=2]") > 0, i == 3) << "the split cell of the 3/4 bar: a second voice";
    }
    // Attributes: divisions, 4/4 and the percussion clef first, 3/4 and 4/4 where they change.
    EXPECT_EQ(measures[0].child("attributes").child("divisions").text().as_int(), 48);
    EXPECT_STREQ(measures[0].child("attributes").child("clef").child_value("sign"), "percussion");
    EXPECT_EQ(measures[3].child("attributes").child("time").child("beats").text().as_int(), 3);
    EXPECT_EQ(measures[4].child("attributes").child("time").child("beats").text().as_int(), 4);
    EXPECT_STREQ(measures[0].select_node("direction/sound").node().attribute("tempo").value(), "100");
    // Repeats, measure repeats (with their music) and the line break after the 3/4 bar.
    EXPECT_STREQ(
        measures[0].select_node("barline[@location='left']/repeat").node().attribute("direction").value(), "forward");
    EXPECT_STREQ(
        measures[1].select_node("barline[@location='right']/repeat").node().attribute("direction").value(), "backward");
    EXPECT_STREQ(
        measures[2].select_node("attributes/measure-style/measure-repeat").node().attribute("type").value(), "start");
    EXPECT_GT(Count(measures[2], "note[not(rest)]"), 10) << "the repeated bar written out";
    EXPECT_EQ(Count(measures[3], "attributes/measure-style/measure-repeat[@type='stop']"), 1);
    EXPECT_STREQ(
        measures[6].select_node("attributes/measure-style/measure-repeat").node().attribute("slashes").value(), "2");
    // The line break after the 3/4 bar becomes a new system on the fifth measure.
    EXPECT_STREQ(measures[4].child("print").attribute("new-system").value(), "yes");

    // Marks.
    EXPECT_GE(Count(part, "//notehead[text()='x']"), 8) << "hi-hat heads";
    EXPECT_GE(Count(part, "//notehead[text()='circle-x']"), 1) << "the crash";
    EXPECT_GE(Count(part, "//notehead[@parentheses='yes']"), 1) << "the ghost note";
    EXPECT_GE(Count(part, "//articulations/accent[@placement='above']"), 2);
    EXPECT_GE(Count(part, "//grace[@slash='yes']"), 1) << "the flam";
    EXPECT_GE(Count(part, "//note[grace[not(@slash)]]"), 2) << "the drag's two strokes";
    EXPECT_GE(Count(part, "//lyric/text[text()='R']"), 1);
    EXPECT_GE(Count(part, "//lyric/text[text()='L']"), 1);
    EXPECT_EQ(Count(part, "//note[voice=2][rest][duration>=48]"), 0) << "no filler rests in the second voice";
    EXPECT_GE(Count(part, "//technical/open-string"), 1);
    EXPECT_GE(Count(part, "//technical/half-muted"), 1);
    EXPECT_GE(Count(part, "//time-modification[actual-notes=3]"), 3) << "the triplet";
    EXPECT_GE(Count(part, "//tuplet[@type='start']"), 1);
    EXPECT_GE(Count(part, "//type[text()='32nd']"), 8);
    EXPECT_GE(Count(part, "//note[not(grace)]/beam[@number=1][text()='begin']"), 4) << "eighths beamed in pairs";
    EXPECT_GE(Count(part, "//note[not(grace)]/beam[@number=3]"), 4) << "the 32nds' third beam";
    EXPECT_EQ(Count(part, "//beam[@number>3]"), 0);
}

// Bars as a drummer reads them: each case a small score, its MusicXML validated, every measure's voices
// checked as above, then what the case is about.
TEST(MusicXml, RestsTupletsAndMarksAsThePagesShowThem)
{
    using Check = std::function<void(pugi::xml_node part)>;
    // Lists the rests of voice 1 in order, each as "measure" when it is a measure rest and as its
    // type otherwise, separated by spaces.
    const auto rests = [](pugi::xml_node m) {
        std::string s;
        for (pugi::xml_node n : m.children("note"))
            if (n.child("rest") && n.child_value("voice") == std::string("1"))
                s += std::string(n.child("rest").attribute("measure") ? "measure" : n.child_value("type")) + " ";
        return s;
    };
    const struct Case {
        const char* name;
        std::vector<int> quarters;
        std::function<void()> notes;
        Check check;
    } cases[] = {
        { "a triplet opening with a rest", { 4 },
            [] {
                // Ride on ticks 4 and 8 only, so the triplet's first third is a rest.
                for (int p : { 4, 8 })
                    PutMark(0, 0, Codes::Ride, p);
            },
            [](pugi::xml_node part) {
                const pugi::xml_node first = part.select_node("measure/note").node();
                EXPECT_TRUE(first.child("rest"));
                EXPECT_STREQ(first.select_node("notations/tuplet").node().attribute("type").value(), "start");
            } },
        { "a triplet ending with a rest", { 4 },
            [] {
                for (int p : { 0, 4 })
                    PutMark(0, 0, Codes::Ride, p);
            },
            [](pugi::xml_node part) {
                // The tuplet element sits inside notations inside its note, so two steps up reach
                // the note.
                const pugi::xml_node stop = part.select_node("//tuplet[@type='stop']").node().parent().parent();
                EXPECT_TRUE(stop.child("rest"));
                // At 48 divisions a quarter, a third of a quarter is 16.
                EXPECT_EQ(stop.child("duration").text().as_int(), 16);
            } },
        { "empty bars in 4/4, 3/4 and 5/4: one measure rest each", { 4, 3, 5 }, [] {},
            [&](pugi::xml_node part) {
                // 4, 3 and 5 quarters at 48 each.
                const int lengths[3] = { 192, 144, 240 };
                int i = 0;
                for (pugi::xml_node m : part.children("measure")) {
                    EXPECT_EQ(rests(m), "measure ");
                    EXPECT_EQ(m.select_node("note/duration").node().text().as_int(), lengths[i++]);
                }
            } },
        { "half-empty bars: rests merged by the beat grouping", { 4, 4, 6 },
            [] {
                // A stroke on quarter 0 of a 4/4 bar, on quarter 3 of another, and on quarter 5 of
                // a 6/4 bar.
                PutMark(0, 0, Codes::Kick, 0);
                PutMark(1, 3, Codes::Kick, 0);
                PutMark(2, 5, Codes::Kick, 0);
            },
            [&](pugi::xml_node part) {
                std::vector<std::string> seen;
                for (pugi::xml_node m : part.children("measure"))
                    seen.push_back(rests(m));
                // The rests group with the beat, so the first bar gets a quarter then a half, the
                // second a half then a quarter, and the 6/4 bar a whole then a quarter.
                EXPECT_EQ(seen, (std::vector<std::string> { "quarter half ", "half quarter ", "whole quarter " }));
            } },
        { "a two-voice cell: the second voice skips the rest of the bar", { 3 },
            [] {
                // Two strokes on different ticks of the middle cell, the ride accented, which the
                // export writes as two voices.
                PutMark(0, 1, Codes::Snare, 1);
                PutMark(0, 1, Codes::Ride, 2, 0, kAccentVolume);
            },
            [](pugi::xml_node part) {
                // Voice 2 forwards past the first and the last quarter of the bar instead of
                // writing rests for them.
                EXPECT_EQ(Count(part, "measure/forward[voice=2][duration=48]"), 2) << "before and after the cell";
                EXPECT_EQ(Count(part, "measure/note[voice=2][rest][duration>=48]"), 0);
                EXPECT_EQ(Count(part, "//note[voice=2]//accent[@placement='below']"), 1);
            } },
        { "graces carry the other hand's letter; accents above the upper voice", { 4 },
            [] {
                // A flam played with R and a drag played with L.
                PutMark(0, 0, Codes::Snare, 0, NOTE_FLAM | NOTE_RIGHT, kAccentVolume);
                PutMark(0, 1, Codes::Snare, 0, NOTE_DRAG | NOTE_LEFT);
            },
            [](pugi::xml_node part) {
                // The flam's one grace gets L, the other hand, and the drag's two graces both get
                // R.
                EXPECT_EQ(Count(part, "//note[grace][lyric/text='L']"), 1) << "the flam's grace, before R";
                EXPECT_EQ(Count(part, "//note[grace][lyric/text='R']"), 2) << "the drag's two, before L";
                EXPECT_EQ(Count(part, "//note[not(grace)][lyric/text='R']//accent[@placement='above']"), 1);
            } },
        { "ride with high tom, crash with hi-hat: both strokes of each pair", { 4 },
            [] {
                PutMark(0, 0, Codes::Ride, 0);
                PutMark(0, 0, Codes::HighTom, 0);
                PutMark(0, 1, Codes::Crash, 0);
                // Each pair of strokes shares a tick, so each pair becomes one note and one chord
                // member, two chord members in all.
                PutMark(0, 1, Codes::Hihat, 0, 0, kNormalVolume, kHihatOpen);
            },
            [](pugi::xml_node part) { EXPECT_EQ(Count(part, "//note[chord]"), 2); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a case depends on is reset before it is built: the preferences and the bars.
        SetDefaultPrefs();
        bars.clear();
        for (int n : c.quarters)
            bars.push_back(MakeEmptyBar(n));
        c.notes();
        ComputeAllCodeExtents();
        pugi::xml_document doc;
        ExportValidated(doc, "case");
        const pugi::xml_node part = doc.child("score-partwise").child("part");
        size_t i = 0;
        for (pugi::xml_node m : part.children("measure"))
            CheckVoices(m, c.quarters[i++]);
        // The export must write one measure for each bar, no more and no fewer.
        EXPECT_EQ(i, c.quarters.size());
        c.check(part);
    }
}

TEST(MusicXml, TheCompressedContainer)
{
    MarksFixture();
    ComputeAllCodeExtents();
    const std::string path = scripted::TempHome() + "/fixture.mxl";
    std::string error;
    ASSERT_TRUE(ExportMusicXml(path.c_str(), &error)) << error;
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    // A zip whose first entry is the stored mimetype.
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The name follows the 30-byte fixed part of the local header, and the stored content follows
    // the 8-byte name directly, which holds only when the entry is uncompressed and has no extra
    // field.
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(bytes.substr(38, 34), "application/vnd.recordare.musicxml");
    // Its container file validates.
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(archive);
    zip_file_t* entry = zip_fopen(archive, "META-INF/container.xml", 0);
    ASSERT_TRUE(entry);
    // The container is read into a 4096-byte buffer and then cut to the number of bytes actually
    // read.
    std::string container(4096, '\0');
    const zip_int64_t n = zip_fread(entry, container.data(), container.size());
    zip_fclose(entry);
    zip_close(archive);
    ASSERT_GT(n, 0);
    container.resize(static_cast<size_t>(n));
    WriteText(scripted::TempHome() + "/container.xml", container);
    // The container is checked against its own schema from the same unpacked folder.
    EXPECT_TRUE(Validates(scripted::TempHome() + "/container.xml", "container.xsd"));
    // The archive is removed so that later tests start without it.
    std::remove(path.c_str());
}

// The road map as MusicXML writes it: counts, endings, segno, coda, the jumps with their words and sounds,
// and the section mark; the file stays valid.
TEST(MusicXml, TheRoadMapIsWrittenWithItsSounds)
{
    RoadMapFixture();
    ComputeAllCodeExtents();
    pugi::xml_document doc;
    ExportValidated(doc, "road-map");
    const pugi::xml_node part = doc.child("score-partwise").child("part");
    // XPath positions count from 1, so measure[2] is the second measure.
    EXPECT_EQ(Count(part, "measure[2]/barline/repeat[@direction='backward'][@times='3']"), 1);
    EXPECT_EQ(Count(part, "measure[4]/barline/repeat[@times]"), 0) << "an ending's repeat has no count";
    EXPECT_STREQ(part.select_node("measure[4]/barline/ending[@type='start']").node().attribute("number").value(), "1");
    EXPECT_EQ(Count(part, "measure[4]/barline/ending[@type='stop']"), 1) << "a first ending closes";
    const pugi::xml_node second = part.select_node("measure[5]/barline/ending[@type='start']").node();
    EXPECT_STREQ(second.attribute("number").value(), "2,3");
    // The text of an ending that covers passes 2 and 3 joins them with an en dash.
    EXPECT_STREQ(second.child_value(), "2.\u20133.");
    // The last ending starts but is not closed.
    EXPECT_EQ(Count(part, "measure[5]/barline/ending[@type='discontinue']"), 1) << "the last one stays open";
    EXPECT_EQ(Count(part, "measure[1]/direction/direction-type/segno"), 1);
    EXPECT_EQ(Count(part, "measure[1]/direction/sound[@segno='segno']"), 1);
    EXPECT_STREQ(part.select_node("measure[1]/direction/direction-type/rehearsal").node().child_value(), "Verse");
    EXPECT_EQ(Count(part, "measure[5]/direction/sound[@tocoda='coda']"), 1);
    EXPECT_STREQ(part.select_node("measure[6]/direction/direction-type/words").node().child_value(), "D.S. al Coda");
    EXPECT_EQ(Count(part, "measure[6]/direction/sound[@dalsegno='segno']"), 1);
    EXPECT_EQ(Count(part, "measure[7]/direction/sound[@coda='coda']"), 1);
}

TEST(MusicXml, MultiBarRestsAsThePagesDrawThem)
{
    MarksFixture();
    // Only the first two bars of the fixture are kept, with their repeats and line breaks removed
    // so that nothing interrupts the run.
    bars.resize(2);
    for (Bar& bar : bars)
        bar.begin_repeat = bar.end_repeat = bar.line_break = false;
    for (int i = 0; i < 4; i++)
        bars.push_back(MakeEmptyBar(4));
    // The break after the fifth bar ends the run of empty measures 3 to 5, which leaves measure 6
    // on its own.
    bars[4].line_break = true; // the run is measures 3..5; measure 6 stands alone
    ComputeAllCodeExtents();
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on ? "drawn" : "not drawn");
        // A global switch; it is set back to false after the loop so that later tests export
        // without it.
        multi_bar_rests = on;
        pugi::xml_document doc;
        ExportValidated(doc, "multi-rest");
        const pugi::xml_node part = doc.child("score-partwise").child("part");
        // With the switch on, one multiple-rest style marks the run; with it off, there is none.
        EXPECT_EQ(Count(part, "measure/attributes/measure-style/multiple-rest"), on ? 1 : 0);
        if (on) {
            EXPECT_STREQ(part.select_node("measure[3]//multiple-rest").node().child_value(), "3");
        }
        // Even when they are drawn as one rest, each bar remains its own measure.
        EXPECT_EQ(Count(part, "measure"), 6) << "every bar is still a measure";
    }
    multi_bar_rests = false;
}
