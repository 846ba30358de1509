// MIDI export of a score with every mark, read back with our MIDI reader: the conductor (title, tempo,
// time signatures), channel 10, the General MIDI keys, the hi-hat's pedal, velocity bands per volume
// class with and without humanising, grace strokes where playback puts them, repeats and simile bars
// played as playback plays them, and reproducible files from a seed.
#include "audio/midi_export.h"
#include "audio/playback.h"
#include "engrave/codes.h"
#include "score/gm_drums.h"
#include "score/score.h"
#include "editing/settings.h"

#include "tests/common/marks_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Note {
    uint32_t tick;
    int key, velocity, pedal; // pedal: the CC 4 value just before, -1 none
};

MidiFile ReadBack(const MidiExportOptions& options)
{
    const std::vector<uint8_t> bytes = WriteMidiFile(BuildMidiExport(options));
    MidiFile file;
    int warnings = -1;
    EXPECT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), file, nullptr, &warnings));
    EXPECT_EQ(warnings, 0);
    return file;
}

std::vector<Note> Notes(const MidiFile& file)
{
    std::vector<Note> notes;
    int pedal = -1;
    for (const MidiEvent& e : file.tracks.at(1).events) {
        if (e.status == 0xFF) continue;
        EXPECT_EQ(e.status & 0x0F, 9) << "channel 10";
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 4) pedal = e.data2;
        if ((e.status & 0xF0) != 0x90) continue;
        notes.push_back({ e.tick, e.data1, e.data2, pedal });
        pedal = -1;
    }
    return notes;
}

int Count(const std::vector<Note>& notes, int key)
{
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.key == key; }));
}

const Note* At(const std::vector<Note>& notes, uint32_t tick, int key)
{
    for (const Note& n : notes)
        if (n.tick == tick && n.key == key) return &n;
    return nullptr;
}

} // namespace

TEST(MidiExport, TheScorePlaysAsPlaybackPlaysIt)
{
    MarksFixture();
    const MidiFile file = ReadBack({});
    ASSERT_EQ(file.tracks.size(), 2u);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 480);

    // The conductor: the title, 100 quarter notes a minute, 4/4 then 3/4 for the one bar in 3/4.
    std::vector<std::string> conductor;
    for (const MidiEvent& e : file.tracks[0].events) {
        char text[64];
        if (e.data1 == 0x58)
            std::snprintf(text, sizeof text, "%u time %d/4", e.tick, e.bytes.at(0));
        else if (e.data1 == 0x51)
            std::snprintf(text, sizeof text, "%u tempo %d", e.tick, e.bytes[0] << 16 | e.bytes[1] << 8 | e.bytes[2]);
        else
            std::snprintf(text, sizeof text, "%u name %s", e.tick, std::string(e.bytes.begin(), e.bytes.end()).c_str());
        conductor.push_back(text);
    }
    EXPECT_EQ(conductor,
        (std::vector<std::string> {
            "0 name Fixture", "0 tempo 600000", "0 time 4/4", "9600 time 3/4", "11040 time 4/4" }));

    const std::vector<Note> notes = Notes(file);
    // Played as 0 1 0 1 1 3 4 5 4 5: the crash of bar 4 twice, the kicks of bars 0, 3 and 5.
    EXPECT_EQ(Count(notes, 49), 2);
    EXPECT_EQ(Count(notes, 36), 2 * 2 + 1 + 2);
    EXPECT_EQ(Count(notes, 51), 3 * 3 + 1) << "bar 1's triplet ride, played three times, and the 3/4 bar's";
    EXPECT_NE(At(notes, 9600, 36), nullptr) << "the 3/4 bar starts after five bars of four quarters";
    EXPECT_NE(At(notes, 11040, 49), nullptr);

    // Positions land on whole ticks: 32nds every 60 ticks (with the 16th's), triplets every 160.
    for (uint32_t t : { 1920u + 960, 1920u + 960 + 60, 1920u + 960 + 180, 1920u + 960 + 300 })
        EXPECT_NE(At(notes, t, 38), nullptr) << t;
    for (uint32_t t : { 1920u + 1440, 1920u + 1440 + 160, 1920u + 1440 + 320 })
        EXPECT_NE(At(notes, t, 51), nullptr) << t;

    // Velocities from the stored volumes: ghost 12, normal 95, accent 115.
    EXPECT_EQ(At(notes, 480, 38)->velocity, 115);
    EXPECT_EQ(At(notes, 0, 36)->velocity, 95);
    EXPECT_EQ(At(notes, 1440 + 240, 38)->velocity, 12);

    // The hi-hat: closed 42, half open and open 46, each after its pedal position.
    EXPECT_EQ(At(notes, 0, 42)->pedal, 127);
    EXPECT_EQ(At(notes, 1920 + 960, 46)->pedal, 63);
    EXPECT_EQ(At(notes, 1920 + 1440, 46)->pedal, 0);

    // Graces before their main stroke as playback plays them (at 100 per minute 0.6 s a quarter): a flam
    // 30 ms early at half the level, a drag's two strokes 120 and 60 ms early at 0.4 of it.
    const Note* flam = At(notes, 1440 + 240 - 24, 38);
    ASSERT_NE(flam, nullptr);
    EXPECT_EQ(flam->velocity, 6);
    const Note* drag1 = At(notes, 1920 - 96, 38);
    const Note* drag2 = At(notes, 1920 - 48, 38);
    ASSERT_TRUE(drag1 && drag2);
    EXPECT_EQ(drag1->velocity, 38);
    EXPECT_EQ(drag2->velocity, 38);

    // Every note ends: a note-off after each note-on of its key, before the key's next stroke.
    std::map<int, int> sounding;
    for (const MidiEvent& e : file.tracks[1].events) {
        if ((e.status & 0xF0) == 0x90) {
            EXPECT_EQ(sounding[e.data1]++, 0) << "key " << int(e.data1) << " at " << e.tick;
        }
        if ((e.status & 0xF0) == 0x80) sounding[e.data1]--;
    }
    for (const auto& [key, n] : sounding)
        EXPECT_EQ(n, 0) << key;
}

TEST(MidiExport, HumanisedVelocitiesStayInTheirBandsAndFollowTheSeed)
{
    MarksFixture();
    std::srand(7);
    const int before = std::rand();
    const std::vector<uint8_t> a = WriteMidiFile(BuildMidiExport({ true, 42 }));
    std::srand(7);
    EXPECT_EQ(std::rand(), before) << "the export's own generator, never the global one";
    EXPECT_EQ(WriteMidiFile(BuildMidiExport({ true, 42 })), a) << "the same seed, the same file";
    EXPECT_NE(WriteMidiFile(BuildMidiExport({ true, 43 })), a);
    EXPECT_EQ(WriteMidiFile(BuildMidiExport({})), WriteMidiFile(BuildMidiExport({ false, 99 })))
        << "without humanising the seed does not matter";

    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(a.data(), a.size(), file, nullptr));
    const std::vector<Note> notes = Notes(file);
    bool varied = false;
    for (const Note& n : notes) {
        varied = varied || (n.key == 42 && n.velocity != 95);
        if (n.tick == 480 && n.key == 38) {
            EXPECT_GE(n.velocity, 102) << "accents stay accents";
        }
        if (n.tick == 1440 + 240 && n.key == 38) {
            EXPECT_LE(n.velocity, 25) << "ghosts stay ghosts";
        }
        if (n.tick == 0 && n.key == 36) {
            EXPECT_GT(n.velocity, 25);
            EXPECT_LT(n.velocity, 102);
        }
    }
    EXPECT_TRUE(varied);
}

TEST(MidiExport, GeneralMidiKeysOfEveryTrack)
{
    const struct {
        int track;
        uint8_t openness;
        int key;
    } keys[] = { { Cells::Kick, 0, 36 }, { Cells::Kick2, 0, 35 }, { Cells::Snare, 0, 38 }, { Cells::Rimshot, 0, 40 },
        { Cells::CrossStick, 0, 37 }, { Cells::VeryHighTom, 0, 50 }, { Cells::HighTom, 0, 48 },
        { Cells::MidTom, 0, 45 }, { Cells::FloorTom, 0, 43 }, { Cells::FloorTom2, 0, 41 }, { Cells::HihatPedal, 0, 44 },
        { Cells::HihatSplash, 0, 46 }, { Cells::Crash, 0, 49 }, { Cells::Crash2, 0, 57 }, { Cells::Crash3, 0, 57 },
        { Cells::Splash, 0, 55 }, { Cells::Splash2, 0, 55 }, { Cells::Ride, 0, 51 }, { Cells::RideBell, 0, 53 },
        { Cells::China, 0, 52 }, { Cells::Cowbell, 0, 56 }, { Cells::Tambourine, 0, 54 }, { Cells::Hihat, 84, 42 },
        { Cells::Hihat, 85, 46 }, { Cells::Hihat, 255, 46 } };
    for (const auto& k : keys)
        EXPECT_EQ(GmDrumKey(k.track, k.openness), k.key) << k.track << " " << int(k.openness);
    EXPECT_EQ(GmVelocity(25), 12);
    EXPECT_EQ(GmVelocity(190), 95);
    EXPECT_EQ(GmVelocity(230), 115);
    EXPECT_EQ(GmVelocity(0), 1);
}

// The file streams its drum track: its bytes are the built file's, plain and humanised.
TEST(MidiExport, TheStreamedFileIsTheBuiltOne)
{
    MarksFixture();
    const std::string path = std::string(LUDRA_BINARY_DIR) + "/streamed.mid";
    for (const MidiExportOptions options : { MidiExportOptions { false, 0 }, MidiExportOptions { true, 5 } }) {
        std::string error;
        ASSERT_TRUE(ExportMidi(path.c_str(), options, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file, WriteMidiFile(BuildMidiExport(options))) << options.humanise;
    }
    SetDefaultPrefs();
}

// The drum track is made a few bars at a time: forty bars of hi-hat 32nds with a drag on every downbeat
// (its grace strokes reaching back between the 32nds of the bar before, across every window's edge) give
// the same strokes in every bar after the first, each a bar later.
TEST(MidiExport, GraceNotesCrossTheWindowsInOrder)
{
    MarksFixture();
    bars.assign(40, MakeEmptyBar(4));
    for (Bar& bar : bars) {
        for (auto& cell : bar.notes)
            for (int p : { 0, 1, 3, 5, 6, 7, 9, 11 }) {
                cell.note_flags[Cells::Hihat][p] = NOTE_PRESENT;
                cell.note_volumes[Cells::Hihat][p] = kNormalVolume;
            }
        bar.notes[0].note_flags[Cells::Snare][0] = NOTE_PRESENT | NOTE_DRAG;
        bar.notes[0].note_volumes[Cells::Snare][0] = kAccentVolume;
    }
    const MidiFile file = ReadBack({});
    const std::vector<Note> notes = Notes(file);
    std::vector<std::vector<Note>> by_bar(40);
    for (const Note& n : notes) {
        const uint32_t bar = n.tick / 1920 + (n.key == 38 && n.velocity < 115 ? 1 : 0); // graces: the next bar's
        ASSERT_LT(bar, 40u);
        by_bar[bar].push_back({ n.tick + 1920 * 40 - 1920 * bar, n.key, n.velocity, n.pedal });
    }
    for (size_t b = 2; b < by_bar.size(); b++) {
        ASSERT_EQ(by_bar[b].size(), by_bar[1].size()) << "bar " << b;
        for (size_t i = 0; i < by_bar[b].size(); i++) {
            EXPECT_EQ(by_bar[b][i].tick, by_bar[1][i].tick) << "bar " << b << " stroke " << i;
            EXPECT_EQ(by_bar[b][i].key, by_bar[1][i].key) << "bar " << b << " stroke " << i;
        }
        if (HasFailure()) break;
    }
    // And the events are in time order (the file's deltas never go back).
    uint32_t last = 0;
    for (const MidiEvent& e : file.tracks[1].events) {
        EXPECT_GE(e.tick, last);
        last = e.tick;
    }
    SetDefaultPrefs();
}

// A road map is played in its order: a section three times, then D.C. al Fine back to the first bar.
TEST(MidiExport, ARoadMapPlaysInItsOrder)
{
    MarksFixture();
    bars.assign(3, MakeEmptyBar(4));
    const int tracks[] = { Cells::Kick, Cells::Snare, Cells::Crash };
    for (int b = 0; b < 3; b++) {
        bars[static_cast<size_t>(b)].notes[0].note_flags[tracks[b]][0] = NOTE_PRESENT;
        bars[static_cast<size_t>(b)].notes[0].note_volumes[tracks[b]][0] = 190;
    }
    bars[1].end_repeat = true;
    bars[1].repeat_count = 3;
    bars[0].marks = kFine;
    bars[2].jump = Jump::DaCapoAlFine;
    ComputeAllCodeExtents();
    ComputePlaybackBarSequence(); // 0 1 0 1 0 1 2 0
    const std::vector<Note> notes = Notes(ReadBack({}));
    EXPECT_EQ(Count(notes, 36), 4);
    EXPECT_EQ(Count(notes, 38), 3);
    EXPECT_EQ(Count(notes, 49), 1);
    EXPECT_NE(At(notes, 7 * 4 * 480, 36), nullptr) << "the eighth bar played is the first again";
}
