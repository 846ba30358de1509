// The MIDI file codec: the reference file read event by event, what real files get wrong read around
// (a table of damaged files), variable-length quantities, and files written and read back.
#include "score/midi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Spaces only group the digits for reading and are removed first. Each following pair becomes one
// byte, and an odd digit left at the end is dropped.
std::vector<uint8_t> Hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Format 1, 480 ticks, tempo 100, 4/4; drums with CC 4, running status and note-ons of velocity 0.
const std::string kExample = "4D546864000000060001000201E0"
                             "4D54726B0000001C 00FF0304536F6E67 00FF51030927C0 00FF580404021808 8F00FF2F00"
                             "4D54726B0000003F 00FF03054472756D73 00B9047F 0099245F 002A5F 3C2400 002A00"
                             " 81342A5F 3C2A00 8134265F 002A5F 3C2600 002A00 8134B90400 00992E5F 3C2E00 8134FF2F00";

// The tick is printed in decimal, the status as two hex digits and the data bytes in decimal,
// which gives strings such as "60 89 36 0".
std::string Describe(const MidiEvent& e)
{
    char text[64];
    std::snprintf(text, sizeof text, "%u %02X %d %d", e.tick, e.status, e.data1, e.data2);
    return text;
}

} // namespace

TEST(MidiFile, ReadsTheReferenceFile)
{
    const std::vector<uint8_t> bytes = Hex(kExample);
    MidiFile file;
    // Starting at -1 proves that ReadMidiFile wrote the count, instead of the 0 merely being left
    // over.
    int warnings = -1;
    ASSERT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), file, nullptr, &warnings));
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 480);
    ASSERT_EQ(file.tracks.size(), 2u);
    ASSERT_EQ(file.tracks[0].events.size(), 3u);
    EXPECT_EQ(std::string(file.tracks[0].events[0].bytes.begin(), file.tracks[0].events[0].bytes.end()), "Song");
    // 0x09 * 65536 + 0x27 * 256 + 0xC0 = 589824 + 9984 + 192 = 600000 µs per quarter, which is 100
    // bpm.
    EXPECT_EQ(file.tracks[0].events[1].bytes, (std::vector<uint8_t> { 0x09, 0x27, 0xC0 })) << "600000 µs";
    std::vector<std::string> drums;
    for (const MidiEvent& e : file.tracks[1].events)
        if (e.status != 0xFF) drums.push_back(Describe(e));
    const std::vector<std::string> expected = { "0 B9 4 127", "0 99 36 95", "0 99 42 95", "60 89 36 0", "60 89 42 0",
        "240 99 42 95", "300 89 42 0", "480 99 38 95", "480 99 42 95", "540 89 38 0", "540 89 42 0", "720 B9 4 0",
        "720 99 46 95", "780 89 46 0" };
    EXPECT_EQ(drums, expected);
}

TEST(MidiFile, ReadsAroundWhatRealFilesGetWrong)
{
    // Format 0, one track, 480 ticks per quarter (0x01E0).
    const std::string header = "4D546864000000060000000101E0";
    struct Case {
        const char* name;
        std::string hex;
        bool reads;
        std::vector<std::string> events; // the first track's channel events
    };
    // reads = false means ReadMidiFile must fail and fill in the error. Otherwise only the channel
    // events of the first track are compared, so a case passes when what follows a problem is
    // skipped or when later tracks are found.
    const Case cases[] = {
        { "running status after a meta event", header + "4D54726B0000000D 0099245F 00FF0100 002600 00FF2F00", true,
            { "0 99 36 95", "0 89 38 0" } },
        { "a data byte before any status", header + "4D54726B0000000C 00402400 0099245F 00FF2F00", true,
            { "0 99 36 95" } },
        { "the file ends inside the track", header + "4D54726B00000040 0099245F 3C8924", true,
            { "0 99 36 95", "60 89 36 0" } },
        { "no end of track", header + "4D54726B00000004 0099245F", true, { "0 99 36 95" } },
        { "a length too small, the next track found",
            "4D546864000000060001000201E0"
            "4D54726B00000004 0099245F 3C892400 00FF2F00 4D54726B00000008 0099265F00FF2F00",
            true, { "0 99 36 95" } },
        { "an unknown chunk and a long header",
            "4D5468640000000800000001E7280000 58595A5A00000002ABCD"
            "4D54726B00000008 0099245F00FF2F00",
            true, { "0 99 36 95" } },
        { "events after the end of track", header + "4D54726B0000000C 0099245F 00FF2F00 0099265F", true,
            { "0 99 36 95" } },
        { "not MIDI", "52494646000000005741564566", false, {} },
        { "a header without tracks", header, false, {} },
        { "a header cut short", "4D546864000000", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Hex(c.hex);
        MidiFile file;
        std::string error;
        // ASSERT, because after an unexpected result the track vector may not hold what the loop
        // below indexes.
        ASSERT_EQ(ReadMidiFile(bytes.data(), bytes.size(), file, &error), c.reads) << error;
        if (!c.reads) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        std::vector<std::string> events;
        for (const MidiEvent& e : file.tracks[0].events)
            if (e.status != 0xFF) events.push_back(Describe(e));
        EXPECT_EQ(events, c.events);
    }
    // A SMPTE division is kept as it is (25 frames of 40 ticks).
    const std::vector<uint8_t> smpte = Hex("4D5468640000000600000001E728 4D54726B00000004 00FF2F00");
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(smpte.data(), smpte.size(), file, nullptr));
    // The division word is read as a signed 16-bit value: 0xE728 - 0x10000 = -0x18D8.
    EXPECT_EQ(file.division, -0x18D8);
    // A RIFF MIDI file's data chunk.
    std::vector<uint8_t> smf = Hex(kExample),
                         rmid = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a',
                             static_cast<uint8_t>(smf.size()), 0, 0, 0 };
    // kExample is 14 + 36 + 71 = 121 bytes, so its length fits in the low byte of the
    // little-endian data-chunk size. The RIFF size is left 0, and the reader accepts it.
    rmid.insert(rmid.end(), smf.begin(), smf.end());
    ASSERT_TRUE(ReadMidiFile(rmid.data(), rmid.size(), file, nullptr));
    // The same MidiFile is read into again. Two tracks rather than three shows that reading
    // replaces the earlier content.
    EXPECT_EQ(file.tracks.size(), 2u);
}

TEST(MidiFile, WritesWhatItReadsBack)
{
    const struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } vlqs[] = { { 0, { 0x00 } }, { 127, { 0x7F } }, { 128, { 0x81, 0x00 } }, { 180, { 0x81, 0x34 } },
        { 480, { 0x83, 0x60 } }, { 1920, { 0x8F, 0x00 } }, { 0x0FFFFFFF, { 0xFF, 0xFF, 0xFF, 0x7F } } };
    // Seven bits per byte, most significant first, with the top bit set on all but the last byte.
    // For example 180 = 1 * 128 + 52 gives 81 34, and 0x0FFFFFFF is the largest value that four
    // bytes hold.
    for (const auto& v : vlqs) {
        std::vector<uint8_t> out;
        AppendMidiVlq(out, v.value);
        EXPECT_EQ(out, v.bytes) << v.value;
    }
    MidiFile file;
    file.tracks.resize(2);
    // The conductor track carries a track-name text event (type 0x03) and a tempo of 600000 µs per
    // quarter.
    file.tracks[0].events = { MidiTextEvent(0, 0x03, "Groove"), MidiMetaEvent(0, 0x51, { 0x09, 0x27, 0xC0 }) };
    file.tracks[1].events = { MidiChannelEvent(0, 0xB9, 4, 127), MidiChannelEvent(0, 0x99, 42, 95),
        MidiChannelEvent(60, 0x89, 42, 0), MidiChannelEvent(200000, 0x99, 38, 12) };
    // Ticks are absolute. Writing turns them into deltas, and 200000 needs a three-byte quantity.
    const std::vector<uint8_t> bytes = WriteMidiFile(file);
    // The header, then the conductor with its end of track.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14), Hex("4D546864000000060001000201E0"));
    MidiFile again;
    int warnings = -1;
    ASSERT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), again, nullptr, &warnings));
    EXPECT_EQ(warnings, 0) << "every track ends properly, no running status";
    ASSERT_EQ(again.tracks.size(), 2u);
    ASSERT_EQ(again.tracks[1].events.size(), 4u);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(Describe(again.tracks[1].events[i]), Describe(file.tracks[1].events[i]));
}
