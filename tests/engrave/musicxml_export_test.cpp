// MusicXML export of the score with every mark, read back with the XML library: every voice fills its
// measures, every instrument referenced exists with its General MIDI key, heads, accents, ghost notes,
// graces, sticking, hi-hat marks, repeats, measure repeats with their music, time changes, the tempo and
// the line break; and the .mxl container.
#include "engrave/musicxml_export.h"
#include "engrave/page_layout.h"
#include "platform/scripted.h"

#include "tests/common/marks_fixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

int Count(pugi::xml_node root, const char* xpath)
{
    return static_cast<int>(root.select_nodes(xpath).size());
}

} // namespace

TEST(MusicXml, TheFixtureReadsBackWithEveryStructure)
{
    MarksFixture();
    ComputeAllCodeExtents();
    pugi::xml_document doc;
    const std::string xml = BuildMusicXml();
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml.substr(0, 400);
    const pugi::xml_node score = doc.child("score-partwise");
    ASSERT_TRUE(score);
    EXPECT_STREQ(score.attribute("version").value(), "4.0");
    EXPECT_STREQ(score.child("work").child_value("work-title"), "Fixture");
    EXPECT_FALSE(score.child("movement-title")) << "the placeholder subtitle is left out";
    EXPECT_EQ(Count(score, "identification/creator"), 0) << "and the placeholder composer";

    // Instruments: each referenced one exists, on channel 10 with its key counted from 1.
    std::map<std::string, int> keys;
    for (const pugi::xpath_node& n : score.select_nodes("part-list/score-part/midi-instrument")) {
        EXPECT_EQ(n.node().child("midi-channel").text().as_int(), 10);
        keys[n.node().attribute("id").value()] = n.node().child("midi-unpitched").text().as_int() - 1;
    }
    std::set<int> used;
    for (const pugi::xpath_node& n : score.select_nodes("//note/instrument")) {
        const std::string id = n.node().attribute("id").value();
        ASSERT_TRUE(keys.count(id)) << id;
        used.insert(keys[id]);
    }
    EXPECT_EQ(used, (std::set<int> { 36, 38, 42, 46, 49, 51 }));

    // Measures: the seven bars give eight measures (the two-bar repeat is two); every voice fills its
    // measure: n quarters of 48 divisions, graces taking none.
    const pugi::xml_node part = score.child("part");
    std::vector<pugi::xml_node> measures;
    for (pugi::xml_node m : part.children("measure"))
        measures.push_back(m);
    ASSERT_EQ(measures.size(), 8u);
    const int quarters[8] = { 4, 4, 4, 3, 4, 4, 4, 4 };
    for (size_t i = 0; i < measures.size(); i++) {
        SCOPED_TRACE("measure " + std::to_string(i + 1));
        std::map<int, int> filled;
        for (pugi::xml_node n : measures[i].children("note"))
            if (!n.child("chord") && !n.child("grace"))
                filled[n.child("voice").text().as_int()] += n.child("duration").text().as_int();
        for (const auto& [voice, total] : filled)
            EXPECT_EQ(total, quarters[i] * 48) << "voice " << voice;
        const pugi::xml_node backup = measures[i].child("backup");
        if (backup) {
            EXPECT_EQ(backup.child("duration").text().as_int(), quarters[i] * 48);
        }
        EXPECT_EQ(filled.size(), i == 3 ? 2u : 1u) << "the split cell of the 3/4 bar gives a second voice";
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
    EXPECT_STREQ(measures[4].child("print").attribute("new-system").value(), "yes");

    // Marks.
    EXPECT_GE(Count(part, "//notehead[text()='x']"), 8) << "hi-hat heads";
    EXPECT_GE(Count(part, "//notehead[text()='circle-x']"), 1) << "the crash";
    EXPECT_GE(Count(part, "//notehead[@parentheses='yes']"), 1) << "the ghost note";
    EXPECT_GE(Count(part, "//articulations/accent"), 2);
    EXPECT_GE(Count(part, "//grace[@slash='yes']"), 1) << "the flam";
    EXPECT_GE(Count(part, "//note[grace[not(@slash)]]"), 2) << "the drag's two strokes";
    EXPECT_GE(Count(part, "//lyric/text[text()='R']"), 1);
    EXPECT_GE(Count(part, "//lyric/text[text()='L']"), 1);
    EXPECT_GE(Count(part, "//technical/open-string"), 1);
    EXPECT_GE(Count(part, "//technical/half-muted"), 1);
    EXPECT_GE(Count(part, "//time-modification[actual-notes=3]"), 3) << "the triplet";
    EXPECT_GE(Count(part, "//tuplet[@type='start']"), 1);
    EXPECT_GE(Count(part, "//type[text()='32nd']"), 8);
    EXPECT_GE(Count(part, "//note[not(grace)]/beam[@number=1][text()='begin']"), 4) << "eighths beamed in pairs";
    EXPECT_GE(Count(part, "//note[not(grace)]/beam[@number=3]"), 4) << "the 32nds' third beam";
    EXPECT_EQ(Count(part, "//beam[@number>3]"), 0);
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
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(bytes.substr(38, 34), "application/vnd.recordare.musicxml");
    EXPECT_NE(bytes.find("META-INF/container.xml"), std::string::npos);
    std::remove(path.c_str());
}
