// Guitar Pro import as passes: read a 3-5 file's header, measure headers and tracks, then its blocks of beats
// (every read bounded by the buffer: a file that ends early keeps the bars read), or the score XML of a 6
// file (in its compressed file system) or a 7/8 file (in its zip);
// choose the drum track, turn its notes into strokes (3-5: the fret is the General MIDI key; 6: the element
// and variation; 7/8: the note's articulation in its track's list gives the key), read the loudness, place the strokes
// on the editor's grid and finish the document with its report.
#include "import/guitar_pro_import.h"

#include "import/gpx_container.h"
#include "import/import_report.h"
#include "import/import_volumes.h"
#include "import/imported_document.h"
#include "import/zip_archive.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "score/gm_drums.h"
#include "score/road_map.h"
#include "score/score.h"
#include "score/text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

// Caps the bars read by both the binary and the XML readers; a longer song is cut here and the
// report says so.
constexpr int kMaxBars = 10000;
// Upper bound only: ImportGuitarProData takes the smaller of this and a bound that grows with the
// file's size.
constexpr size_t kMaxGuitarProXmlSize = 64u << 20; // what a .gp's score may unpack to

// The file's bytes, read in order; a read past the end gives zeros and marks the reader failed.
class Bytes {
public:
    // Keeps only the pointer, so the bytes must outlive the reader; reading starts at offset 0,
    // not failed.
    Bytes(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    // Sticky: once set, nothing clears it, and every later read returns zeros or empty text.
    bool failed() const { return failed_; }
    // A count no file holds: the reading ends here.
    void Fail()
    {
        // Moving to the end as well makes left() zero, so no later size check can pass.
        failed_ = true;
        at_ = size_;
    }
    size_t at() const { return at_; }
    size_t left() const { return size_ - at_; }
    bool Take(size_t n)
    {
        // Written as n > size_ - at_ rather than at_ + n > size_ so that a huge n cannot wrap
        // around; at_ never exceeds size_, so the subtraction cannot underflow.
        if (failed_ || n > size_ - at_) {
            failed_ = true;
            at_ = size_;
            return false;
        }
        at_ += n;
        return true;
    }
    // The byte just taken sits at at_ - 1; a failed take gives 0.
    uint8_t U8() { return Take(1) ? data_[at_ - 1] : 0; }
    int I8() { return static_cast<int8_t>(U8()); }
    // Little-endian and signed: bytes FF FF give -1, bytes 10 00 give 16.
    int I16()
    {
        if (!Take(2)) return 0;
        return static_cast<int16_t>(data_[at_ - 2] | data_[at_ - 1] << 8);
    }
    int32_t I32()
    {
        // The bytes are combined as unsigned before the cast, so a high byte of 0x80 or more
        // becomes a negative value without a signed shift.
        if (!Take(4)) return 0;
        const uint8_t* p = data_ + at_ - 4;
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
            | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    // The result is dropped; a short file shows only through failed().
    void Skip(size_t n) { Take(n); }
    // Windows-1252 text as UTF-8.
    std::string Text(size_t n)
    {
        // Zero bytes are dropped and each other byte becomes its UTF-8 form, so the text can be
        // longer than n bytes; a failed take gives empty text.
        std::string out;
        if (!Take(n)) return out;
        for (size_t i = 0; i < n; i++)
            if (data_[at_ - n + i]) AppendUtf8(out, CodepointOfCp1252(data_[at_ - n + i]));
        return out;
    }
    // u8 length, then always n bytes.
    std::string ByteStr(size_t n)
    {
        // The length byte is capped at the field's width, so ByteStr(30) always takes 31 bytes:
        // with a length of 24 it reads 24 bytes of text and skips 6.
        const size_t len = std::min<size_t>(U8(), n);
        std::string text = Text(len);
        Skip(n - len);
        return text;
    }
    std::string IntStr()
    {
        const int32_t n = I32();
        // A negative length marks the reader failed without moving it; every later read then
        // returns zero.
        if (n < 0) {
            failed_ = true;
            return "";
        }
        return Text(static_cast<size_t>(n));
    }
    // i32 n, u8 length, then n - 1 bytes of which the first length are text.
    std::string IntByteStr()
    {
        // n counts the length byte as well as the text: n = 5 and length 3 read 3 bytes of text
        // and skip 1, 9 bytes in all.
        const int32_t n = I32();
        const size_t len = U8();
        // When n is 0 the length byte alone is trusted; when n is negative the reader is already
        // failed, so Text returns nothing.
        if (n < 1) {
            if (n < 0) failed_ = true;
            return Text(len);
        }
        const size_t take = std::min<size_t>(len, static_cast<size_t>(n) - 1);
        std::string text = Text(take);
        Skip(static_cast<size_t>(n) - 1 - take);
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};

// One per bar, in both the binary and the XML readers; the meter defaults to 4/4 and ReadHeader
// carries it over from the bar before.
struct Header {
    int numerator = 4, denominator = 4;
    bool repeat_start = false;
    int repeat_end = 0; // passes (0: no end repeat)
    // Bit e - 1 set means the bar is played on pass e.
    uint16_t endings = 0;
    std::string marker;
    // Only counted for the report; a nonzero value anywhere gives the shuffle remark.
    int triplet_feel = 0;
};

// notes counts the strokes collected for the track; ChooseTrack picks the drum track with the
// most.
struct Track {
    std::string name;
    bool drums = false;
    int notes = 0;
};

// A stroke of a track before it has a drum: its key and marks.
struct KeyStroke {
    // An index into headers_; strokes of bars past bars_read_ are skipped by Finish.
    int bar;
    // Quarter notes from the start of the bar; every note of one beat shares it.
    double quarter;
    // -1 when the file gives no key; TrackOf then drops the stroke unless its id is 91 or 92.
    int key;
    int dynamic; // 1..8, ppp..fff
    // Either overrides the volume read from the dynamic in Finish, the ghost last.
    bool accent, ghost;
    int graces; // grace notes before it
    int id = -1; // Guitar Pro 6-8: the articulation's id (91 rim shot, 92 half-open hi-hat, ...)
    int name = -1; // Guitar Pro 7-8: the articulation's name in the importer's list
};

// Guitar Pro 6-8's cymbal chokes (the ride, the second ride, splash, china, crashes): the score has no choke
// mark, they are played as plain strokes.
bool IsChoke(int id)
{
    // Only counted for the report: the stroke is still kept and placed.
    return id == 29 || (id >= 94 && id <= 98);
}

// The drum of a stroke: the rim shot and the half-open hi-hat by their articulation, the others by the key
// they play; -1 for a key no drum plays.
int TrackOf(const KeyStroke& k, const bool used[128], uint8_t& openness)
{
    // The two ids are tested before the key, so they find their drum even with a key of -1.
    if (k.id == 91) return Cells::Rimshot;
    if (k.id == 92) {
        // openness is written only for the hi-hat cases; the caller sets it to 0 first.
        openness = kHihatHalfOpen;
        return Cells::Hihat;
    }
    if (k.key < 0 || k.key >= 128) return -1;
    const int track = GmKeyTrack(k.key, used);
    if (track == Cells::Hihat && GmKeyIsOpenHihat(k.key)) openness = kHihatOpen;
    return track;
}

// Used in one of two orders: ReadHead then ReadBlocks for a 3-5 file, or ReadGpif for a 6-8 score;
// then ChooseTrack, then Finish only if it succeeded. Errors go to result_, which must outlive the
// importer.
class GuitarProImporter {
public:
    GuitarProImporter(GuitarProImportResult& result, const uint8_t* data, size_t size)
        : result_(result)
        , in_(data, size)
    {
    }
    bool ReadHead();
    void ReadBlocks();
    // Guitar Pro 6-8: the score XML (GPIF) in place of the head and blocks.
    bool ReadGpif(const std::string& xml);
    // An empty name picks the drum track with the most notes.
    bool ChooseTrack(const std::string& wanted);
    void Finish();

private:
    void ReadHeader(Header& h, int index);
    void ReadTrack(Track& t);
    double ReadBeat(int track, int bar, double at);
    void ReadNote(int track, int bar, double at);
    void SkipNoteEffects(bool& grace, int& grace_key);
    void SkipBeatEffects();
    void SkipMixTable(int bar);
    void SkipChord();
    void SkipBend();

    GuitarProImportResult& result_;
    Bytes in_;
    int version_ = 0; // 3, 4 or 5
    // Version 5.10 adds fields that the header, track and mix table readers skip.
    bool gp510_ = false;
    std::string title_, subtitle_, artist_, tabber_;
    // 120 until the file gives one; Finish clamps it to 20..400.
    int tempo_ = 120;
    // Set only by files before version 5; the per-bar feel comes from the headers.
    int global_triplet_feel_ = 0;
    // One slot per direction, in the order of the name table in ReadGpif; Finish reads each as a
    // 1-based bar number and ignores one outside the song, as the -1 both readers fill it with.
    int directions_[19];
    std::vector<Header> headers_;
    std::vector<Track> tracks_;
    // Parallel to tracks_; resized once the tracks are known, before any note is stored.
    std::vector<std::vector<KeyStroke>> track_strokes_;
    // -1 until ChooseTrack sets it; Finish indexes with it.
    int chosen_ = -1;
    // Only bars below this reach the song.
    int bars_read_ = 0;
    std::vector<std::string> report_;
    // Bar index to bpm; a later change in the same bar replaces the earlier, and at most 100 bars
    // are kept.
    std::map<int, int> tempo_changes_;
    // Shared by every track; KeyStroke::name and the dropped-note report index into it.
    std::vector<std::string> articulation_names_;
};

bool GuitarProImporter::ReadHead()
{
    // The version sits in a 30-byte field with its length byte, 31 bytes in all.
    const std::string version = in_.ByteStr(30);
    static const struct {
        const char* text;
        int version;
    } kVersions[]
        = { { "FICHIER GUITAR PRO v3.00", 3 }, { "FICHIER GUITAR PRO v4.00", 4 }, { "FICHIER GUITAR PRO v4.06", 4 },
              { "FICHIER GUITAR PRO L4.06", 4 }, { "FICHIER GUITAR PRO v5.00", 5 }, { "FICHIER GUITAR PRO v5.10", 5 } };
    // Any string not in the table leaves version_ at 0 and the file is refused.
    for (const auto& v : kVersions)
        if (version == v.text) version_ = v.version;
    if (version_ == 0) return Fail(&result_.error, "not a Guitar Pro file");
    gp510_ = version == "FICHIER GUITAR PRO v5.10";
    title_ = in_.IntByteStr();
    subtitle_ = in_.IntByteStr();
    artist_ = in_.IntByteStr();
    in_.IntByteStr(); // album
    in_.IntByteStr(); // words
    // Only version 5 has this extra text.
    if (version_ == 5) in_.IntByteStr(); // music
    in_.IntByteStr(); // copyright
    tabber_ = in_.IntByteStr();
    in_.IntByteStr(); // instructions
    const int32_t notices = in_.I32();
    // The count is checked before the loop so a damaged value cannot read a million strings.
    if (notices < 0 || notices > 1000) return Fail(&result_.error, "a damaged Guitar Pro file (its notice)");
    for (int i = 0; i < notices; i++)
        in_.IntByteStr();
    // Before version 5 a single byte gives the triplet feel for the whole song.
    if (version_ < 5) global_triplet_feel_ = in_.U8();
    if (version_ >= 4) {
        // Then five lyric lines, each a bar number and a text.
        in_.I32(); // the lyrics' track
        for (int i = 0; i < 5; i++)
            in_.I32(), in_.IntStr();
    }
    if (gp510_) in_.Skip(19);
    if (version_ == 5) {
        // A fixed block and then eleven texts in all are skipped.
        in_.Skip(7 * 4 + 2);
        for (int i = 0; i < 10; i++)
            in_.IntByteStr();
        in_.IntByteStr(); // the tempo's name
    }
    tempo_ = in_.I32();
    if (gp510_) in_.U8();
    // The key takes 4 bytes in version 3 and 5 in later ones.
    in_.Skip(version_ == 3 ? 4 : 5); // key
    // 64 channels of 12 bytes each.
    in_.Skip(64 * 12); // the MIDI channels
    // Files before version 5 have no directions, so every slot stays -1.
    std::fill(std::begin(directions_), std::end(directions_), -1);
    if (version_ == 5) {
        for (int& d : directions_)
            d = in_.I16();
        in_.I32(); // master reverb
    }
    const int32_t measures = in_.I32(), tracks = in_.I32();
    // Every header takes a byte and every track more than forty: a count beyond the file is damage.
    if (in_.failed() || measures < 1 || measures > 100000 || tracks < 1 || tracks > 128
        || static_cast<size_t>(measures) + static_cast<size_t>(tracks) * 40 > in_.left())
        return Fail(&result_.error, "a damaged Guitar Pro file (its bars and tracks)");
    // Headers are read in order, so ReadHeader can copy the meter of the one before.
    headers_.resize(static_cast<size_t>(measures));
    for (int m = 0; m < measures; m++)
        ReadHeader(headers_[static_cast<size_t>(m)], m);
    tracks_.resize(static_cast<size_t>(tracks));
    for (Track& t : tracks_)
        ReadTrack(t);
    // Tracks of a file that ends among them are not worth keeping, unlike the bars of the blocks.
    if (in_.failed()) return Fail(&result_.error, "a damaged Guitar Pro file (it ends in its tracks)");
    track_strokes_.resize(tracks_.size());
    return true;
}

void GuitarProImporter::ReadHeader(Header& h, int index)
{
    // A bar that does not change the meter keeps the one before it.
    if (index > 0) {
        h.numerator = headers_[static_cast<size_t>(index) - 1].numerator;
        h.denominator = headers_[static_cast<size_t>(index) - 1].denominator;
    }
    const uint8_t flags = in_.U8();
    if (flags & 0x01) h.numerator = in_.U8();
    if (flags & 0x02) h.denominator = in_.U8();
    h.repeat_start = flags & 0x04;
    // Before version 5 the stored count is one less than the passes, so 1 becomes 2; version 5
    // stores the passes.
    if (flags & 0x08) h.repeat_end = in_.U8() + (version_ < 5 ? 1 : 0);
    int ending_number = 0;
    // Only before version 5 does this flag carry a number; version 5 gives a bitmask below.
    if ((flags & 0x10) && version_ < 5) ending_number = in_.U8();
    if (flags & 0x20) {
        h.marker = in_.IntByteStr();
        in_.Skip(4); // colour
    }
    if (flags & 0x40) in_.Skip(2); // key
    if (version_ == 5) {
        // The beam groups follow only when the meter changes.
        if (flags & 0x03) in_.Skip(4); // beam groups
        h.endings = in_.U8();
        h.triplet_feel = in_.U8();
        in_.Skip(1);
    } else if (ending_number > 0) {
        // Every ending up to the number that no bar since the repeat's start has taken.
        uint16_t used = 0;
        // Starting from the bar before, it collects the endings of every bar back to and including
        // the one that starts the repeat; if this bar starts a repeat, nothing is collected.
        for (int m = index - 1; m >= 0 && !headers_[static_cast<size_t>(m) + 1].repeat_start; m--)
            used |= headers_[static_cast<size_t>(m)].endings;
        // Number 2 after a bar that took ending 1 gives ending 2 only; number 3 after nothing
        // gives endings 1 to 3. At most 8 are marked.
        for (int e = 1; e <= std::min(ending_number, 8); e++)
            if (!(used & (1u << (e - 1)))) h.endings = static_cast<uint16_t>(h.endings | (1u << (e - 1)));
    }
    // The numerator is clamped; an out-of-range denominator falls back to 4.
    h.numerator = std::clamp(h.numerator, 1, 99);
    if (h.denominator < 1 || h.denominator > 64) h.denominator = 4;
}

void GuitarProImporter::ReadTrack(Track& t)
{
    const uint8_t flags = in_.U8();
    // The name is a 40-byte field, 41 bytes with its length.
    t.name = in_.ByteStr(40);
    in_.I32(); // strings
    in_.Skip(7 * 4); // tuning
    in_.I32(); // port
    const int32_t channel = in_.I32();
    in_.Skip(4 + 4 + 4 + 4); // effect channel, frets, capo, colour
    // A drum track is one flagged so or sent on channel 10.
    t.drums = (flags & 0x01) || channel == 10;
    if (version_ == 5) {
        // Version 5 has 45 more bytes per track, and 5.10 two texts as well.
        in_.Skip(45);
        if (gp510_) {
            in_.Skip(4);
            in_.IntByteStr();
            in_.IntByteStr();
        }
    }
}

void GuitarProImporter::SkipBend()
{
    // Five bytes, then a count of points of 9 bytes each.
    in_.Skip(1 + 4);
    const int32_t points = in_.I32();
    // Over 1000 points is taken as damage rather than skipped.
    if (points < 0 || points > 1000) {
        in_.Fail(); // a damaged bend ends the reading
        return;
    }
    in_.Skip(static_cast<size_t>(points) * 9);
}

void GuitarProImporter::SkipChord()
{
    if (version_ == 5) {
        // Version 5 chords have a fixed size.
        in_.Skip(107);
        return;
    }
    const uint8_t format = in_.U8();
    // Format 1 is a fixed block whose size depends on the version; any other format is a name,
    // then a first fret that, when nonzero, is followed by six frets.
    if (format == 1) {
        in_.Skip(version_ == 3 ? 124 : 106);
        return;
    }
    in_.IntByteStr();
    if (in_.I32() != 0) in_.Skip(6 * 4);
}

void GuitarProImporter::SkipBeatEffects()
{
    // Version 3 has one flag byte; later versions two.
    if (version_ == 3) {
        const uint8_t f = in_.U8();
        if (f & 0x20) in_.Skip(1 + 4);
        if (f & 0x40) in_.Skip(2);
        return;
    }
    const uint8_t f1 = in_.U8(), f2 = in_.U8();
    if (f1 & 0x20) in_.Skip(1);
    if (f2 & 0x04) SkipBend();
    if (f1 & 0x40) in_.Skip(2);
    if (f2 & 0x02) in_.Skip(1);
}

void GuitarProImporter::SkipMixTable(int bar)
{
    in_.Skip(1); // instrument
    if (version_ == 5) in_.Skip(16);
    // Each of the six values that is not negative is followed later by a byte, skipped below.
    int8_t values[6];
    for (int8_t& v : values)
        v = static_cast<int8_t>(in_.I8());
    if (version_ == 5) in_.IntByteStr();
    const int32_t tempo = in_.I32();
    for (int8_t v : values)
        if (v >= 0) in_.Skip(1);
    if (tempo >= 0) {
        in_.Skip(1);
        if (gp510_) in_.Skip(1);
        // Only a tempo different from the song's is recorded, keyed by the bar index.
        if (tempo != tempo_ && tempo_changes_.size() < 100) tempo_changes_[bar] = tempo;
    }
    if (version_ >= 4) in_.Skip(1);
    if (version_ == 5) in_.Skip(1);
    if (gp510_) {
        in_.IntByteStr();
        in_.IntByteStr();
    }
}

void GuitarProImporter::SkipNoteEffects(bool& grace, int& grace_key)
{
    // Version 3 has one flag byte of note effects; later versions two.
    if (version_ == 3) {
        const uint8_t e = in_.U8();
        if (e & 0x01) SkipBend();
        if (e & 0x10) {
            grace = true;
            // A grace note marks the main note; it gives no stroke of its own.
            grace_key = in_.U8();
            in_.Skip(3);
        }
        return;
    }
    const uint8_t e1 = in_.U8(), e2 = in_.U8();
    if (e1 & 0x01) SkipBend();
    if (e1 & 0x10) {
        grace = true;
        grace_key = in_.U8();
        // Version 5 grace notes take one byte more.
        in_.Skip(version_ == 5 ? 4 : 3);
    }
    if (e2 & 0x04) in_.Skip(1);
    if (e2 & 0x08) in_.Skip(1);
    if (e2 & 0x10) {
        const uint8_t type = in_.U8();
        if (version_ == 5 && type == 2) in_.Skip(3);
        if (version_ == 5 && type == 3) in_.Skip(1);
    }
    if (e2 & 0x20) in_.Skip(2);
}

void GuitarProImporter::ReadNote(int track, int bar, double at)
{
    // The order of the reads follows the flag bits and must not change: type, then dynamic, then
    // fret.
    const uint8_t flags = in_.U8();
    int type = 1;
    if (flags & 0x20) type = in_.U8();
    if ((flags & 0x01) && version_ < 5) in_.Skip(2);
    int dynamic = 6;
    // Without a dynamic the note is forte (6); the value is clamped to 1..8 below.
    if (flags & 0x10) dynamic = in_.I8();
    int key = -1;
    // On a drum track the fret is the key; a note without one stays at -1 and is skipped.
    if (flags & 0x20) key = in_.I8();
    if (flags & 0x80) in_.Skip(2);
    // Version 5 keeps these 8 bytes only when bit 0x01 is set, where earlier versions keep 2 near
    // the start.
    if ((flags & 0x01) && version_ == 5) in_.Skip(8);
    if (version_ == 5) in_.U8();
    bool grace = false;
    int grace_key = -1;
    if (flags & 0x08) SkipNoteEffects(grace, grace_key);
    if (type == 2 || key < 0) return; // a tie holds the note before it
    // Bits 0x40 or 0x02 give the accent, 0x04 the ghost; a grace gives one grace.
    KeyStroke s { bar, at, key, std::clamp(dynamic, 1, 8), (flags & 0x40) || (flags & 0x02), (flags & 0x04) != 0,
        grace ? 1 : 0 };
    track_strokes_[static_cast<size_t>(track)].push_back(s);
    tracks_[static_cast<size_t>(track)].notes++;
}

double GuitarProImporter::ReadBeat(int track, int bar, double at)
{
    // An empty beat still reads its notes but takes no time.
    const uint8_t flags = in_.U8();
    bool empty = false;
    if (flags & 0x40) empty = in_.U8() == 0x00;
    // The duration is a power of two: -2 gives 4 quarters, 0 one, 2 a sixteenth; clamped to -2..6
    // so the length stays finite.
    const int duration = std::clamp(in_.I8(), -2, 6);
    double quarters = std::pow(2.0, -duration);
    if (flags & 0x01) quarters *= 1.5;
    if (flags & 0x20) {
        const int32_t n = in_.I32();
        // Other tuplet counts leave the length as it is: an eighth (0.5) in a quintuplet becomes
        // 0.5 * 4 / 5 = 0.4.
        if (n == 3) quarters *= 2.0 / 3;
        if (n >= 5 && n <= 7) quarters *= 4.0 / n;
        if (n >= 9 && n <= 13) quarters *= 8.0 / n;
    }
    if (flags & 0x02) SkipChord();
    if (flags & 0x04) in_.IntByteStr();
    if (flags & 0x08) SkipBeatEffects();
    if (flags & 0x10) SkipMixTable(bar);
    const uint8_t strings = in_.U8();
    // One note per string bit, from bit 6 down; each starts at the same position.
    for (int bit = 6; bit >= 0; bit--)
        if (strings & (1u << bit)) ReadNote(track, bar, at);
    // Version 5 beats end with two flag bytes, and bit 0x0800 adds one byte more.
    if (version_ == 5 && (in_.I16() & 0x0800)) in_.U8();
    return empty ? 0 : quarters;
}

void GuitarProImporter::ReadBlocks()
{
    const int measures = static_cast<int>(headers_.size()), tracks = static_cast<int>(tracks_.size());
    // The loop stops at the first failure; strokes of the bar being read stay stored but fall past
    // bars_read_ and are skipped by Finish.
    for (int m = 0; m < measures && m < kMaxBars && !in_.failed(); m++) {
        for (int t = 0; t < tracks && !in_.failed(); t++) {
            // Version 5 has two voices per bar, each restarting at the bar's start, after one
            // byte.
            const int voices = version_ == 5 ? 2 : 1;
            if (version_ == 5) in_.U8();
            for (int v = 0; v < voices && !in_.failed(); v++) {
                const int32_t beats = in_.I32();
                // A count over 4096 beats is taken as damage.
                if (beats < 0 || beats > 4096) {
                    in_.Fail(); // a damaged count ends the reading
                    break;
                }
                double at = 0;
                for (int b = 0; b < beats && !in_.failed(); b++)
                    at += ReadBeat(t, m, at);
            }
        }
        // Only a bar read to its end across every track counts.
        if (!in_.failed()) bars_read_ = m + 1;
    }
    // A failure is reported instead of refusing the file, so the bars read before it are kept.
    if (in_.failed())
        report_.push_back(
            Format("the file ends early or is damaged after bar %d: the bars after it are left out", bars_read_));
    else if (measures > kMaxBars)
        report_.push_back(Format("the song is cut after %d bars", kMaxBars));
}

// [SECTION] Guitar Pro 6-8: the score XML

// A node's text, its CDATA sections joined (Guitar Pro writes an empty one before the text).
std::string XmlText(pugi::xml_node node)
{
    // Comments and elements among the children are ignored.
    std::string text;
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

// Space-separated numbers ("0 98 196", "-1").
std::vector<long> Numbers(const char* text)
{
    // Stops at the first text that is not a number: "0 98 196" gives three, "" none; at most 4097
    // values are kept.
    std::vector<long> out;
    for (char* end = nullptr;; text = end) {
        const long v = std::strtol(text, &end, 10);
        if (end == text) break;
        out.push_back(v);
        if (out.size() > 4096) break;
    }
    return out;
}

// The key an articulation id plays in Guitar Pro's own kit, where it is not the id itself.
int KitOutput(int id)
{
    // An id not in the table, as 36, plays its own key.
    static const std::pair<int, int> kOut[] = { { 29, 59 }, { 30, 49 }, { 31, 40 }, { 33, 37 }, { 34, 38 }, { 83, 53 },
        { 84, 53 }, { 91, 38 }, { 92, 46 }, { 93, 51 }, { 94, 51 }, { 95, 55 }, { 96, 52 }, { 97, 49 }, { 98, 57 },
        { 99, 56 }, { 100, 56 }, { 101, 56 }, { 102, 56 }, { 103, 56 }, { 104, 60 }, { 105, 60 }, { 106, 61 },
        { 107, 61 }, { 108, 64 }, { 109, 64 }, { 110, 63 }, { 111, 54 }, { 112, 54 }, { 113, 54 }, { 114, 43 },
        { 115, 49 }, { 116, 49 }, { 117, 69 }, { 118, 70 }, { 119, 70 }, { 120, 70 }, { 122, 82 }, { 123, 53 },
        { 124, 62 }, { 125, 62 }, { 126, 59 }, { 127, 59 } };
    for (const auto& [from, to] : kOut)
        if (from == id) return to;
    return id;
}

// Guitar Pro 6's drum kit: the articulation id of an element and variation, -1 none.
int Gp6Articulation(long element, long variation)
{
    // Rows are elements, columns variations; -1 marks a variation an element lacks. Element 10,
    // variation 1 gives 92, which TrackOf reads as the half-open hi-hat.
    static const int kIds[17][3] = { { 35, -1, -1 }, { 38, 91, 37 }, { 99, 100, -1 }, { 56, 100, -1 }, { 102, 103, -1 },
        { 43, -1, -1 }, { 45, -1, -1 }, { 47, -1, -1 }, { 48, -1, -1 }, { 50, -1, -1 }, { 42, 92, 46 }, { 44, -1, -1 },
        { 57, 98, -1 }, { 49, 97, -1 }, { 55, 95, -1 }, { 51, 93, 53 }, { 52, 96, -1 } };
    // Any element or variation outside the table gives -1 and the note is dropped.
    if (element < 0 || element > 16 || variation < 0 || variation > 2) return -1;
    return kIds[element][variation];
}

int DynamicOf(const std::string& text)
{
    // Only these exact upper-case names are known; anything else is forte, as in the binary files.
    static const char* const kDynamics[8] = { "PPP", "PP", "P", "MP", "MF", "F", "FF", "FFF" };
    for (int i = 0; i < 8; i++)
        if (text == kDynamics[i]) return i + 1;
    return 6;
}

bool GuitarProImporter::ReadGpif(const std::string& xml)
{
    pugi::xml_document doc;
    // Reading XML resets the head's fields; the byte reader is not used.
    if (!doc.load_buffer(xml.data(), xml.size())) return Fail(&result_.error, "a damaged Guitar Pro score");
    const pugi::xml_node gpif = doc.child("GPIF");
    if (!gpif) return Fail(&result_.error, "not a Guitar Pro score");
    const pugi::xml_node score = gpif.child("Score");
    title_ = XmlText(score.child("Title"));
    subtitle_ = XmlText(score.child("SubTitle"));
    artist_ = XmlText(score.child("Artist"));
    tabber_ = XmlText(score.child("Tabber"));
    // Only the master bars set directions here.
    std::fill(std::begin(directions_), std::end(directions_), -1);

    // The objects by id.
    using Index = std::map<long, pugi::xml_node>;
    // A missing id attribute files the node under -1; a repeated id keeps the last node.
    const auto index = [&](const char* list, const char* item) {
        Index out;
        for (pugi::xml_node n : gpif.child(list).children(item))
            out[n.attribute("id").as_llong(-1)] = n;
        return out;
    };
    const Index tracks = index("Tracks", "Track"), bars = index("Bars", "Bar"), voices = index("Voices", "Voice"),
                beats = index("Beats", "Beat"), notes = index("Notes", "Note"), rhythms = index("Rhythms", "Rhythm");
    // A missing id gives an empty node, whose children and values read as empty, so a chain of
    // lookups ends in defaults rather than failing.
    const auto find = [](const Index& in, long id) {
        const auto it = in.find(id);
        return it == in.end() ? pugi::xml_node() : it->second;
    };

    // The tracks in the master track's order, each with its articulations' ids and keys.
    const pugi::xml_node master = gpif.child("MasterTrack");
    // Tracks are kept in this order, and each master bar's bar ids use the same positions.
    std::vector<long> order = Numbers(master.child_value("Tracks"));
    if (order.empty() || order.size() > 128) return Fail(&result_.error, "a Guitar Pro score without tracks");
    struct Articulation {
        int id, key, name;
    };
    std::vector<std::vector<Articulation>> articulations;
    // An id with no track gives an unnamed track that is not drums.
    for (long id : order) {
        const pugi::xml_node t = find(tracks, id);
        Track track;
        track.name = XmlText(t.child("Name"));
        const pugi::xml_node set = t.child("InstrumentSet");
        const std::string type = set.child_value("Type");
        // Any one of the four is enough; the primary channel is counted from 0 here, so 9 is the
        // drum channel.
        track.drums = type == "drumKit" || std::strcmp(t.child("Instrument").attribute("ref").value(), "drmkt") == 0
            || t.child("MidiConnection").child("PrimaryChannel").text().as_int(-1) == 9
            || t.child("GeneralMidi").child("PrimaryChannel").text().as_int(-1) == 9;
        std::vector<Articulation> list;
        // The articulations of all elements are flattened in order; a note's
        // InstrumentArticulation is an index into this list.
        for (pugi::xml_node e : set.child("Elements").children("Element"))
            for (pugi::xml_node a : e.child("Articulations").children("Articulation")) {
                const std::vector<long> in = Numbers(a.child_value("InputMidiNumbers"));
                articulation_names_.push_back(XmlText(a.child("Name")));
                // The id is the first input number, or -1 without one; the key is the output
                // number.
                list.push_back({ in.empty() ? -1 : static_cast<int>(in[0]),
                    a.child("OutputMidiNumber").text().as_int(-1), static_cast<int>(articulation_names_.size()) - 1 });
            }
        articulations.push_back(std::move(list));
        tracks_.push_back(track);
    }
    track_strokes_.resize(tracks_.size());

    // The tempo: the first tempo automation; later ones reported.
    bool tempo_set = false;
    // Only tempo automations count; the first sets the song's tempo whatever its bar.
    for (pugi::xml_node a : master.child("Automations").children("Automation")) {
        if (std::strcmp(a.child_value("Type"), "Tempo") != 0) continue;
        const std::vector<long> value = Numbers(a.child_value("Value"));
        static const double kUnit[6] = { 1, 0.5, 1, 1.5, 2, 3 };
        // The second value picks a unit scale, default 1: "60 4" gives 60 * 2 = 120 bpm; the
        // result is clamped to 1..1000.
        const long unit = value.size() > 1 ? std::clamp(value[1], 0L, 5L) : 2;
        const int bpm
            = value.empty() ? 120 : static_cast<int>(std::lround(std::clamp(value[0] * kUnit[unit], 1.0, 1000.0)));
        if (!tempo_set) {
            tempo_ = bpm, tempo_set = true;
        } else if (tempo_changes_.size() < 100) {
            tempo_changes_[a.child("Bar").text().as_int()] = bpm;
        }
    }

    // The master bars: the song's bars, each with a bar per track. Bars, voices, beats and notes may be
    // shared by many bars; Guitar Pro's own files refer to them less than once per 50 bytes, and a score
    // that refers to them more than once per 2 bytes is cut there, as the memory for its strokes would be.
    size_t budget = xml.size() / 2 + (1u << 16);
    bool exhausted = false;
    // Once the budget reaches zero, exhausted stays set and every later call refuses.
    const auto spend = [&] {
        exhausted = exhausted || budget == 0;
        return exhausted ? false : (budget--, true);
    };
    int m = 0;
    for (pugi::xml_node mb : gpif.child("MasterBars").children("MasterBar")) {
        if (m >= kMaxBars) {
            report_.push_back(Format("the song is cut after %d bars", kMaxBars));
            break;
        }
        Header h;
        // Numbers stops at the slash, so "3/4" gives 3 and the text after the slash gives 4; a bar
        // without Time copies the one before, the first keeps 4/4.
        if (const std::vector<long> time = Numbers(mb.child_value("Time")); !time.empty()) {
            h.numerator = static_cast<int>(std::clamp(time[0], 1L, 99L));
            const char* slash = std::strchr(mb.child_value("Time"), '/');
            const long den = slash ? std::strtol(slash + 1, nullptr, 10) : 4;
            h.denominator = den >= 1 && den <= 64 ? static_cast<int>(den) : 4;
        } else if (m > 0) {
            h.numerator = headers_.back().numerator, h.denominator = headers_.back().denominator;
        }
        const pugi::xml_node repeat = mb.child("Repeat");
        h.repeat_start = repeat.attribute("start").as_bool();
        // An end repeat plays at least twice; count defaults to 2.
        if (repeat.attribute("end").as_bool()) h.repeat_end = std::max(2, repeat.attribute("count").as_int(2));
        for (long e : Numbers(mb.child_value("AlternateEndings")))
            if (e >= 1 && e <= kMaxPasses) h.endings = static_cast<uint16_t>(h.endings | (1u << (e - 1)));
        const pugi::xml_node section = mb.child("Section");
        h.marker = XmlText(section.child("Text"));
        // A section without text falls back to its letter.
        if (h.marker.empty()) h.marker = XmlText(section.child("Letter"));
        h.triplet_feel = mb.child("TripletFeel") && std::strcmp(mb.child_value("TripletFeel"), "NoTripletFeel") != 0;
        static const char* const kDirections[19]
            = { "Coda", "DoubleCoda", "Segno", "SegnoSegno", "Fine", "DaCapo", "DaCapoAlCoda", "DaCapoAlDoubleCoda",
                  "DaCapoAlFine", "DaSegno", "DaSegnoAlCoda", "DaSegnoAlDoubleCoda", "DaSegnoAlFine", "DaSegnoSegno",
                  "DaSegnoSegnoAlCoda", "DaSegnoSegnoAlDoubleCoda", "DaSegnoSegnoAlFine", "DaCoda", "DaDoubleCoda" };
        for (pugi::xml_node d : mb.child("Directions").children())
            for (int k = 0; k < 19; k++)
                if (std::strcmp(d.child_value(), kDirections[k]) == 0) directions_[k] = m + 1;
        // Pushed before the beats so that a bar cut by the budget can be taken back.
        headers_.push_back(h);

        // Each track's bar: up to four voices of beats, grace beats before the beat they lead to.
        const std::vector<long> bar_ids = Numbers(mb.child_value("Bars"));
        // The bar ids pair with tracks_ by position; extra ids or tracks without one are skipped.
        for (size_t t = 0; t < tracks_.size() && t < bar_ids.size(); t++) {
            for (long voice_id : Numbers(find(bars, bar_ids[t]).child_value("Voices"))) {
                // A voice of -1 is an unused slot.
                if (voice_id < 0 || !spend()) continue;
                double at = 0;
                int graces = 0;
                for (long beat_id : Numbers(find(voices, voice_id).child_value("Beats"))) {
                    if (!spend()) break;
                    const pugi::xml_node beat = find(beats, beat_id);
                    const pugi::xml_node rhythm = find(rhythms, beat.child("Rhythm").attribute("ref").as_llong(-1));
                    static const std::pair<const char*, double> kValues[] = { { "Long", 16 }, { "DoubleWhole", 8 },
                        { "Whole", 4 }, { "Half", 2 }, { "Quarter", 1 }, { "Eighth", 0.5 }, { "16th", 0.25 },
                        { "32nd", 0.125 }, { "64th", 0.0625 }, { "128th", 0.03125 }, { "256th", 0.015625 } };
                    // An unknown note value counts as a quarter.
                    double length = 1;
                    for (const auto& [name, quarters] : kValues)
                        if (std::strcmp(rhythm.child_value("NoteValue"), name) == 0) length = quarters;
                    const int dots = std::clamp(rhythm.child("AugmentationDot").attribute("count").as_int(0), 0, 3);
                    // One dot multiplies by 1.5, two by 1.75, three by 1.875.
                    length *= 2 - std::pow(0.5, dots);
                    const pugi::xml_node tuplet = rhythm.child("PrimaryTuplet");
                    if (tuplet) {
                        const int num = tuplet.attribute("num").as_int(1), den = tuplet.attribute("den").as_int(1);
                        // An eighth in a triplet (num 3, den 2) becomes 0.5 * 2 / 3, a third of a
                        // quarter.
                        if (num >= 1 && num <= 64 && den >= 1 && den <= 64) length = length * den / num;
                    }
                    // A grace beat makes no strokes; it only counts toward the next real beat's
                    // graces.
                    const bool grace = beat.child("GraceNotes");
                    const int dynamic = DynamicOf(beat.child_value("Dynamic"));
                    bool struck = false;
                    for (long note_id : Numbers(beat.child_value("Notes"))) {
                        if (!spend()) break;
                        const pugi::xml_node note = find(notes, note_id);
                        // Checked before the grace test, so a tied grace note does not count.
                        if (note.child("Tie").attribute("destination").as_bool()) continue; // held, no new stroke
                        if (grace) {
                            struck = true;
                            continue;
                        }
                        int element = -1, variation = -1, midi = -1;
                        for (pugi::xml_node property : note.child("Properties").children("Property")) {
                            const char* name = property.attribute("name").value();
                            if (std::strcmp(name, "Element") == 0)
                                element = property.child("Element").text().as_int(-1);
                            if (std::strcmp(name, "Variation") == 0)
                                variation = property.child("Variation").text().as_int(-1);
                            if (std::strcmp(name, "Midi") == 0) midi = property.child("Number").text().as_int(-1);
                            // A Midi property overwrites a Fret whatever their order; a Fret is
                            // taken only while no Midi is read.
                            if (std::strcmp(name, "Fret") == 0 && midi < 0)
                                midi = property.child("Fret").text().as_int(-1);
                        }
                        int id = -1, key = -1, label = -1;
                        const long k = note.child("InstrumentArticulation").text().as_llong(-1);
                        // Guitar Pro 6 element first, then the track's articulation by index, then
                        // the raw MIDI number; a note with none keeps key -1 and is dropped.
                        if (element >= 0) {
                            id = Gp6Articulation(element, variation);
                            key = id < 0 ? -1 : KitOutput(id);
                        } else if (k >= 0 && static_cast<size_t>(k) < articulations[t].size()) {
                            const Articulation& a = articulations[t][static_cast<size_t>(k)];
                            id = a.id, key = a.key, label = a.name;
                        } else if (midi >= 0) {
                            id = midi;
                            key = KitOutput(midi);
                        }
                        // Either of bits 0x04 and 0x08 makes the accent.
                        const int accent = note.child("Accent").text().as_int(0);
                        KeyStroke s { m, at, key, dynamic, (accent & 0x0C) != 0, !note.child("AntiAccent").empty(),
                            graces };
                        s.id = id, s.name = label;
                        track_strokes_[t].push_back(s);
                        tracks_[t].notes++;
                    }
                    if (grace) {
                        // Consecutive grace beats each add one; a real beat resets the count after
                        // using it.
                        graces += struck ? 1 : 0;
                        continue; // grace beats take no time of the bar
                    }
                    graces = 0;
                    at += length;
                }
            }
        }
        // The bar being read is taken back whole; strokes already stored for it fall past
        // bars_read_ and are skipped by Finish.
        if (exhausted) {
            headers_.pop_back();
            report_.push_back(Format("the score refers to its beats more often than a file of its size can: the bars "
                                     "after bar %d are left out",
                m));
            break;
        }
        m++;
    }
    bars_read_ = m;
    // A score with no bar read is refused, unlike a binary file.
    if (m == 0) return Fail(&result_.error, "a Guitar Pro score without bars");
    return true;
}

bool GuitarProImporter::ChooseTrack(const std::string& wanted)
{
    std::vector<std::string> list;
    for (const Track& t : tracks_)
        list.push_back(t.name);
    const std::string names = JoinNames(list);
    if (!wanted.empty()) {
        chosen_ = IndexNamed(list, wanted);
        if (chosen_ < 0) return Fail(&result_.error, "no track \"" + wanted + "\" (its tracks: " + names + ")");
    } else {
        // Strictly more notes wins, so of two drum tracks with as many notes the first is kept.
        for (size_t i = 0; i < tracks_.size(); i++)
            if (tracks_[i].drums && (chosen_ < 0 || tracks_[i].notes > tracks_[static_cast<size_t>(chosen_)].notes))
                chosen_ = static_cast<int>(i);
        if (chosen_ < 0) return Fail(&result_.error, "no drum track in this file (its tracks: " + names + ")");
        // Every other drum track is named in the report so the user can ask for it.
        for (size_t i = 0; i < tracks_.size(); i++)
            if (tracks_[i].drums && static_cast<int>(i) != chosen_)
                report_.push_back(Format("drum track \"%s\" (%d notes) left out: --track chooses another",
                    tracks_[i].name.c_str(), tracks_[i].notes));
    }
    const Track& t = tracks_[static_cast<size_t>(chosen_)];
    // Inserted first so the chosen track heads the report.
    report_.insert(report_.begin(), Format("track %d \"%s\": %d notes", chosen_ + 1, t.name.c_str(), t.notes));
    return true;
}

void GuitarProImporter::Finish()
{
    // The bars: meters, repeats, endings, markers and the directions.
    std::vector<Bar> song;
    std::map<std::string, int> meters;
    int triplet_feel_bars = 0;
    for (int m = 0; m < bars_read_; m++) {
        const Header& h = headers_[static_cast<size_t>(m)];
        // The quarters a bar holds, rounded up: 7/8 gives (28 + 7) / 8 = 4, reported since 4 * 8
        // is not 28; 6/8 gives 3, exact, not reported.
        const int q = std::clamp((h.numerator * 4 + h.denominator - 1) / h.denominator, 1, 99);
        if (q * h.denominator != h.numerator * 4) meters[Format("%d/%d", h.numerator, h.denominator)] = q;
        Bar bar = MakeEmptyBar(q);
        bar.begin_repeat = h.repeat_start;
        if (h.repeat_end > 0) {
            bar.end_repeat = true;
            // The passes are clamped to the editor's range.
            bar.repeat_count = std::clamp(h.repeat_end, kDefaultRepeatCount, kMaxRepeatCount);
        }
        bar.endings = h.endings;
        // Control characters are dropped and the mark is cut at the section mark length.
        for (const char* c = h.marker.c_str(); *c && bar.section.size() < kMaxSectionMarkLength; c++)
            if (static_cast<unsigned char>(*c) >= 0x20) bar.section += *c;
        triplet_feel_bars += h.triplet_feel != 0;
        song.push_back(std::move(bar));
    }
    // A song needs at least one bar; an empty one of 4 quarters stands in.
    if (song.empty()) song.push_back(MakeEmptyBar(4));
    const auto at = [&](int index) -> Bar* {
        const int b = directions_[index] - 1;
        // directions_ holds 1-based bars, so -1 or a bar past the song gives null.
        return b >= 0 && b < static_cast<int>(song.size()) ? &song[static_cast<size_t>(b)] : nullptr;
    };
    static const struct {
        int index;
        uint8_t mark;
        Jump jump;
    } kDirections[] = { { 0, kCoda, Jump::None }, { 2, kSegno, Jump::None }, { 4, kFine, Jump::None },
        { 17, kToCoda, Jump::None }, { 5, 0, Jump::DaCapo }, { 6, 0, Jump::DaCapoAlCoda }, { 8, 0, Jump::DaCapoAlFine },
        { 9, 0, Jump::DalSegno }, { 10, 0, Jump::DalSegnoAlCoda }, { 12, 0, Jump::DalSegnoAlFine } };
    // If two jumps fall on one bar, the later entry of the table wins; marks combine.
    for (const auto& d : kDirections)
        if (Bar* b = at(d.index)) {
            b->marks |= d.mark;
            if (d.jump != Jump::None) b->jump = d.jump;
        }
    // These directions have no mark in the score, so only the report names them.
    for (int index : { 1, 3, 7, 11, 13, 14, 15, 16, 18 })
        if (at(index)) report_.push_back("a double coda or double segno direction is left out");
    std::string why;
    if (!ValidRoadMap(song, &why)) {
        // First only endings, marks and jumps are dropped; if the road map still fails, every
        // repeat count is reset as well.
        for (Bar& b : song)
            b.endings = 0, b.marks = 0, b.jump = Jump::None;
        report_.push_back("the road map could not be played (" + why + "): its endings, marks and jumps were left out");
        if (!ValidRoadMap(song, &why))
            for (Bar& b : song)
                b.repeat_count = kDefaultRepeatCount;
    }

    // The strokes: the fret is the General MIDI key.
    const std::vector<KeyStroke>& keys = track_strokes_[static_cast<size_t>(chosen_)];
    // Passed to GmKeyTrack together with each key.
    bool used[128] = {};
    for (const KeyStroke& k : keys)
        if (k.key >= 0 && k.key < 128) used[k.key] = true;
    std::vector<ScoreStroke> strokes;
    std::vector<const KeyStroke*> sources; // what each stroke was read from
    std::map<std::pair<int, int>, int> dropped; // (key, articulation name) -> notes
    std::map<std::pair<int, int>, int> drums; // (key, drum) -> strokes
    std::map<int, int> chokes; // drum -> strokes
    int graces = 0, long_graces = 0;
    for (const KeyStroke& k : keys) {
        // Strokes of bars not in the song are skipped without counting as dropped.
        if (k.bar >= static_cast<int>(song.size())) continue;
        uint8_t openness = 0;
        const int track = TrackOf(k, used, openness);
        if (track < 0) {
            dropped[{ k.key, k.name }]++;
            continue;
        }
        drums[{ k.key, track }]++;
        if (IsChoke(k.id)) chokes[track]++;
        // The dynamic maps to a volume of 15 + 16 * (dynamic - 1): ppp 15, forte 95, fff 127.
        ScoreStroke s { k.bar, k.quarter, track, 15 + 16 * (k.dynamic - 1) };
        s.openness = openness;
        // One grace gives a flam, two or more a drag.
        if (k.graces > 0) s.bits |= k.graces == 1 ? NOTE_FLAM : NOTE_DRAG, graces++;
        long_graces += k.graces > 2;
        strokes.push_back(s);
        sources.push_back(&k);
    }
    // Every stroke is offered to ReadStrokeVolumes; the lines it gives join the report.
    for (const std::string& line : ReadStrokeVolumes(strokes, [](const ScoreStroke&) { return true; }))
        report_.push_back(line);
    for (size_t j = 0; j < strokes.size(); j++) { // the accent and ghost marks decide where the file gives them
        if (sources[j]->accent) strokes[j].volume = kAccentVolume;
        if (sources[j]->ghost) strokes[j].volume = kGhostVolume;
    }
    Remarks moved_lines("strokes moved"), unplaced_lines("strokes not placed");
    // The placement fills the song's bars; its counts go to the result, and dropped keys are added
    // to its drops below.
    const PlacementCounts c = PlaceScoreStrokes(song, strokes, moved_lines, unplaced_lines);
    result_.moved = c.moved;
    result_.dropped = c.dropped;

    for (const auto& [drum, n] : drums)
        report_.push_back(
            Format("key %d \u2192 %s: %d note%s", drum.first, DrumName(drum.second), n, n == 1 ? "" : "s"));
    for (const auto& [drum, n] : chokes)
        report_.push_back(Format("%s: %d choke%s played as plain strokes (the score has no choke mark)", DrumName(drum),
            n, n == 1 ? "" : "s"));
    for (const auto& [what, n] : dropped) {
        const std::string name
            = what.second < 0 ? "" : " (\"" + articulation_names_[static_cast<size_t>(what.second)] + "\")";
        report_.push_back(Format("key %d%s: %d note%s dropped (no drum of the kit plays it)", what.first, name.c_str(),
            n, n == 1 ? "" : "s"));
        // Notes no drum plays count with the strokes the placement dropped.
        result_.dropped += n;
    }
    for (const auto& [meter, q] : meters)
        report_.push_back(Format("%s read as %d quarter notes a bar", meter.c_str(), q));
    for (const auto& [bar, bpm] : tempo_changes_)
        report_.push_back(
            Format("bar %d: a tempo change to %d left out (the first tempo is the song's)", bar + 1, bpm));
    if (global_triplet_feel_ || triplet_feel_bars)
        report_.push_back("a triplet feel (shuffle) is played by the file's own player: the notes are kept straight");
    if (graces)
        report_.push_back(Format("%d stroke%s with grace notes: flams and drags", graces, graces == 1 ? "" : "s"));
    if (long_graces)
        report_.push_back(
            Format("%d group%s of three or more grace notes read as drags", long_graces, long_graces == 1 ? "" : "s"));
    ImportedSongInfo info;
    info.title = title_, info.subtitle = subtitle_, info.composer = artist_, info.transcriber = tabber_;
    // An out-of-range tempo, as 0 or a damaged value, is clamped to 20..400.
    info.bpm = std::clamp(tempo_, 20, 400);
    CompleteScoreImport(result_, report_, std::move(song), info, c.collisions, unplaced_lines, moved_lines);
}

} // namespace

GuitarProImportResult ImportGuitarProData(const uint8_t* data, size_t size, const std::string& track)
{
    GuitarProImportResult result;
    // Checked before any unpacking, so the bounds below start from a bounded size.
    if (size > kMaxGuitarProSize) {
        result.error = "the file is too large for a drum part";
        return result;
    }
    // What the score XML of a 6-8 file may unpack to: Guitar Pro 8's XML is some 30 times its zip.
    const size_t limit = std::min(kMaxGuitarProXmlSize, size * 64 + (1u << 20));
    std::string xml;
    // The leading four bytes decide the kind: a zip, a Guitar Pro 6 file system, or otherwise the
    // binary format.
    if (size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0) {
        // Guitar Pro 7 and 8: a zip holding the score XML.
        const ZipArchive archive(data, size);
        // One message covers a zip that will not open and a score that cannot be found or read
        // within the limit.
        if (!archive.open() || !archive.Read(archive.Find("Content/score.gpif"), limit, xml)) {
            result.error = "a damaged Guitar Pro 7 or 8 file (.gp)";
            return result;
        }
        return ImportGuitarProScore(xml, track);
    }
    if (size >= 4 && (std::memcmp(data, "BCFZ", 4) == 0 || std::memcmp(data, "BCFS", 4) == 0)) {
        // Guitar Pro 6: a file system, compressed or not, holding the score XML.
        if (!GpxScore(data, size, limit, xml)) {
            result.error = "a damaged Guitar Pro 6 file (.gpx)";
            return result;
        }
        return ImportGuitarProScore(xml, track);
    }
    // Guitar Pro 3-5: the binary file.
    GuitarProImporter import(result, data, size);
    // ReadHead leaves its error in result.
    if (!import.ReadHead()) return result;
    import.ReadBlocks();
    // ReadBlocks never refuses; a damaged file keeps the bars read and reports the rest.
    if (import.ChooseTrack(track)) import.Finish();
    return result;
}

GuitarProImportResult ImportGuitarProScore(const std::string& xml, const std::string& track)
{
    GuitarProImportResult result;
    // The importer's byte reader is empty; ReadGpif reads only the XML.
    GuitarProImporter import(result, nullptr, 0);
    if (import.ReadGpif(xml) && import.ChooseTrack(track)) import.Finish();
    return result;
}

GuitarProImportResult ImportGuitarPro(const char* path, const std::string& track)
{
    std::vector<uint8_t> bytes;
    GuitarProImportResult r;
    // The file is read with the same size cap as the data import checks.
    if (!ReadWholeFile(path, kMaxGuitarProSize, bytes, &r.error)) return r;
    return ImportGuitarProData(bytes.data(), bytes.size(), track);
}
