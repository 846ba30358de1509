// A writer of Guitar Pro 3, 4 and 5 files, as much as the tests and benchmarks need: tracks, measure
// headers with meters, repeats, endings and markers, the GP5 directions, and beats of notes with their
// marks (accents, ghost notes, dynamics, ties, dead notes, grace notes) and tuplets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// flags is written as the note's flag byte, with 0x08 added when graces is set; dynamic is written
// only with flag 0x10.
struct GpNote {
    int key;
    uint8_t flags = 0x20; // 0x02 heavy accent, 0x04 ghost, 0x10 dynamic, 0x40 accent
    int type = 1; // 1 normal, 2 tie, 3 dead
    int dynamic = 6;
    int graces = 0; // grace notes before it (a GP3-5 file holds one)
};
struct GpBeat {
    int duration = 0; // -2 whole .. 4 64th
    bool dotted = false;
    int tuplet = 0;
    bool rest = false;
    std::vector<GpNote> notes;
};
struct GpMeasure {
    int numerator = 0, denominator = 0; // 0: as before
    bool repeat_start = false;
    int repeat_end = 0; // GP5: total passes; GP3/4: passes after the first
    int ending = 0; // GP5: bit mask; GP3/4: number
    std::string marker;
    int triplet_feel = 0; // 1 eighths, 2 sixteenths (GP3/4: the whole song's, if any bar has one)
};
struct GpTrack {
    std::string name;
    bool drums = true;
};
struct GpSong {
    int version = 5;
    std::vector<GpMeasure> measures;
    std::vector<GpTrack> tracks;
    // beats[measure][track][voice]
    std::vector<std::vector<std::array<std::vector<GpBeat>, 2>>> beats;
    // For each of the 19 directions, this holds a 1-based measure number, or -1 (set by the
    // constructor) when unused; only GP5 files carry them, as 16-bit values.
    std::array<int, 19> directions;
    GpSong() { directions.fill(-1); }
};

// Appends values to b with the low byte first.
class Writer {
public:
    std::vector<uint8_t> b;
    void U8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    // Writes the low byte, then the high byte, so -1 becomes 0xFF 0xFF.
    void I16(int v) { U8(v & 0xff), U8((v >> 8) & 0xff); }
    void I32(int v)
    {
        for (int i = 0; i < 4; i++)
            U8((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    }
    void Zeros(size_t n) { b.insert(b.end(), n, 0); }
    // Writes a length byte, then the text, then zeros up to n bytes, so the field takes 1 + n
    // bytes whatever s holds; s must be no longer than n.
    void ByteStr(const std::string& s, size_t n)
    {
        U8(static_cast<int>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        Zeros(n - s.size());
    }
    // Writes a 32-bit length of s plus one, then a length byte, then the text: "Song" gives 05 00
    // 00 00 04 followed by the four letters.
    void IntByteStr(const std::string& s)
    {
        I32(static_cast<int>(s.size()) + 1);
        U8(static_cast<int>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
};

inline std::vector<uint8_t> WriteGuitarPro(const GpSong& song)
{
    Writer w;
    const int v = song.version;
    // Any version other than 3 or 4 gets the v5.00 header.
    w.ByteStr(v == 3 ? "FICHIER GUITAR PRO v3.00"
            : v == 4 ? "FICHIER GUITAR PRO v4.06"
                     : "FICHIER GUITAR PRO v5.00",
        30);
    for (const char* text : { "Song", "Live", "The Band", "", "" })
        w.IntByteStr(text);
    if (v == 5) w.IntByteStr("");
    w.IntByteStr(""); // copyright
    w.IntByteStr("Tabber");
    w.IntByteStr("");
    w.I32(0); // notices
    // GP3/4 store the triplet feel once for the whole song: 1 if any measure has one.
    if (v < 5) // the song's triplet feel
        w.U8(
            std::any_of(song.measures.begin(), song.measures.end(), [](const GpMeasure& m) { return m.triplet_feel; }));
    if (v >= 4) {
        w.I32(1);
        for (int i = 0; i < 5; i++)
            w.I32(0), w.I32(0);
    }
    if (v == 5) {
        w.Zeros(7 * 4 + 2);
        for (int i = 0; i < 11; i++)
            w.IntByteStr("");
    }
    w.I32(96); // tempo
    w.Zeros(v == 3 ? 4 : 5);
    w.Zeros(64 * 12);
    if (v == 5) {
        for (int d : song.directions)
            w.I16(d);
        w.I32(0);
    }
    w.I32(static_cast<int>(song.measures.size()));
    w.I32(static_cast<int>(song.tracks.size()));
    for (const GpMeasure& m : song.measures) {
        // The flags are 0x01 numerator, 0x02 denominator, 0x04 repeat start, 0x08 repeat end, 0x20
        // marker and, in GP3/4 only, 0x10 ending; their values follow in that order.
        int flags = (m.numerator ? 0x01 : 0) | (m.denominator ? 0x02 : 0) | (m.repeat_start ? 0x04 : 0)
            | (m.repeat_end ? 0x08 : 0) | (m.marker.empty() ? 0 : 0x20);
        if (v < 5 && m.ending) flags |= 0x10;
        w.U8(flags);
        if (m.numerator) w.U8(m.numerator);
        if (m.denominator) w.U8(m.denominator);
        if (m.repeat_end) w.U8(m.repeat_end);
        if (v < 5 && m.ending) w.U8(m.ending);
        if (!m.marker.empty()) w.IntByteStr(m.marker), w.Zeros(4);
        if (v == 5) {
            // In GP5, a meter change adds four zero bytes, and every measure then gets its ending
            // mask, triplet feel and a zero byte.
            if (flags & 0x03) w.Zeros(4);
            w.U8(m.ending);
            w.U8(m.triplet_feel);
            w.U8(0);
        }
    }
    for (const GpTrack& t : song.tracks) {
        w.U8(t.drums ? 0x01 : 0);
        w.ByteStr(t.name, 40);
        w.I32(6);
        w.Zeros(7 * 4);
        w.I32(1), w.I32(t.drums ? 10 : 1), w.I32(0), w.I32(24), w.I32(0), w.Zeros(4);
        if (v == 5) w.Zeros(45);
    }
    for (size_t m = 0; m < song.measures.size(); m++)
        for (size_t t = 0; t < song.tracks.size(); t++) {
            // GP5 writes a byte before each measure and track and then two voices; GP3/4 write one
            // voice.
            if (v == 5) w.U8(0);
            for (int voice = 0; voice < (v == 5 ? 2 : 1); voice++) {
                const std::vector<GpBeat>& beats = song.beats[m][t][static_cast<size_t>(voice)];
                w.I32(static_cast<int>(beats.size()));
                for (const GpBeat& beat : beats) {
                    // The beat flags are 0x40 rest (followed by 0x02), 0x20 tuplet (its 32-bit
                    // count follows the duration) and 0x01 dotted; the duration goes in as a byte,
                    // so -2 becomes 0xFE.
                    w.U8((beat.rest ? 0x40 : 0) | (beat.tuplet ? 0x20 : 0) | (beat.dotted ? 0x01 : 0));
                    if (beat.rest) w.U8(0x02);
                    w.U8(beat.duration & 0xff);
                    if (beat.tuplet) w.I32(beat.tuplet);
                    int mask = 0;
                    // The first note sets bit 6, the second bit 5 and so on, so two notes give
                    // 0x60; a beat holds at most seven notes.
                    for (size_t n = 0; n < beat.notes.size(); n++)
                        mask |= 1 << (6 - n);
                    w.U8(mask);
                    for (const GpNote& n : beat.notes) {
                        w.U8(n.flags | (n.graces ? 0x08 : 0));
                        w.U8(n.type);
                        if (n.flags & 0x10) w.U8(n.dynamic);
                        w.U8(n.key);
                        if (v == 5) w.U8(0);
                        // Grace data is one grace note on the same key, written as fixed bytes;
                        // GP4/5 add a zero after the first byte, and GP5 adds one more at the end.
                        if (n.graces) {
                            if (v == 3) {
                                w.U8(0x10);
                            } else {
                                w.U8(0x10), w.U8(0);
                            }
                            w.U8(n.key), w.U8(5), w.U8(0), w.U8(1);
                            if (v == 5) w.U8(0);
                        }
                    }
                    // GP5 ends every beat with two zero bytes.
                    if (v == 5) w.I16(0);
                }
            }
        }
    return w.b;
}
