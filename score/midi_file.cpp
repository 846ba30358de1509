// The SMF codec. Reading follows the file's own lengths only as far as the buffer goes, and recovers from
// what real files get wrong in the ways the interchange notes list.
#include "score/midi_file.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstring>

namespace {

// Big-endian, the byte order of SMF headers and chunk lengths; each caller has already checked
// that four bytes remain.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8
        | p[3];
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Data bytes that follow a channel status.
int DataBytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Reads within one track's bytes. Byte returns 0 past the end, so a truncated event reads zeros
// instead of leaving the buffer. Peek has no check and is called only after AtEnd was tested.
class Cursor {
public:
    Cursor(const uint8_t* p, size_t n)
        : p_(p)
        , n_(n)
    {
    }
    bool AtEnd() const { return i_ >= n_; }
    size_t Left() const { return n_ - i_; }
    uint8_t Peek() const { return p_[i_]; }
    uint8_t Byte() { return i_ < n_ ? p_[i_++] : 0; }
    // A variable-length quantity; false when the bytes end inside it.
    bool Vlq(uint32_t& v)
    {
        v = 0;
        // At most four bytes (28 bits), high group first: 0x81 0x48 gives 200. After four
        // continuation bytes, the next byte is left for the caller.
        for (int k = 0; k < 4; k++) {
            if (AtEnd()) return false;
            const uint8_t b = p_[i_++];
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return true; // a fifth continuation byte: take what four gave
    }
    std::vector<uint8_t> Bytes(uint32_t len)
    {
        // Never takes more than is left, so a declared length past the end yields only the
        // remainder.
        const size_t take = std::min<size_t>(len, Left());
        std::vector<uint8_t> out(p_ + i_, p_ + i_ + take);
        i_ += take;
        return out;
    }

private:
    const uint8_t* p_;
    size_t n_, i_ = 0;
};

// One track's events; true when it ended with its end-of-track event.
bool ReadTrack(const uint8_t* p, size_t n, MidiTrack& track, int& warnings)
{
    Cursor c(p, n);
    track.events.reserve(n / 4); // channel events take three or four bytes
    uint32_t tick = 0;
    uint8_t running = 0;
    bool resync = false; // skipped to a status byte: its delta time was lost
    while (!c.AtEnd()) {
        uint32_t delta = 0;
        // After a resync the cursor already sits on a status byte, so no delta is read and the
        // event keeps the previous tick.
        if (!resync && !c.Vlq(delta)) break;
        resync = false;
        tick += delta;
        // A delta at the very end leaves the loop, which is counted below as a missing end of
        // track.
        if (c.AtEnd()) break;
        uint8_t status = c.Peek();
        if (status & 0x80) {
            c.Byte();
        } else if (running) {
            status = running; // running status, also after a meta or sysex (illegal, but seen)
        } else {
            // Data bytes where no status can apply: skip to the next status byte.
            while (!c.AtEnd() && !(c.Peek() & 0x80))
                c.Byte();
            warnings++;
            resync = true;
            continue;
        }
        MidiEvent e;
        e.tick = tick;
        e.status = status;
        if (status == kMidiMetaStatus) {
            e.data1 = c.Byte();
            uint32_t len;
            if (!c.Vlq(len)) break;
            // A meta length past the buffer counts a warning and keeps the truncated data. The
            // end-of-track event is not stored, so WriteMidiFile, which appends its own, writes
            // exactly one.
            if (len > c.Left()) warnings++;
            e.bytes = c.Bytes(len);
            if (e.data1 == kMidiEndOfTrack) return true; // events after the end of track are ignored
            track.events.push_back(std::move(e));
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            if (!c.Vlq(len)) break;
            e.bytes = c.Bytes(len);
            track.events.push_back(std::move(e));
        } else if (status >= 0xF0) {
            // The byte is dropped and no data is consumed; the next pass reads a delta from the
            // byte after it.
            warnings++; // a system real-time or common byte has no place in a file
        } else {
            // Only channel statuses set running status, so it survives meta and sysex events.
            running = status;
            e.data1 = c.Byte() & 0x7F;
            if (DataBytes(status) == 2) e.data2 = c.Byte() & 0x7F;
            // A note-on of velocity 0 is stored as a note-off on the same channel: 0x93 60 0
            // becomes 0x83 60 0. running keeps 0x93, so following data bytes still decode as
            // note-ons.
            if ((status & 0xF0) == 0x90 && e.data2 == 0) e.status = static_cast<uint8_t>(0x80 | (status & 0x0F));
            track.events.push_back(std::move(e));
        }
    }
    // Reached on every exit except the end-of-track event, including a track cut inside a delta or
    // a length.
    warnings++; // no end of track
    return false;
}

} // namespace

MidiEvent MidiChannelEvent(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiEvent e;
    e.tick = tick, e.status = status, e.data1 = data1, e.data2 = data2;
    return e;
}

MidiEvent MidiMetaEvent(uint32_t tick, uint8_t type, std::vector<uint8_t> data)
{
    MidiEvent e;
    e.tick = tick, e.status = kMidiMetaStatus, e.data1 = type, e.bytes = std::move(data);
    return e;
}

MidiEvent MidiTextEvent(uint32_t tick, uint8_t type, const std::string& text)
{
    return MidiMetaEvent(tick, type, std::vector<uint8_t>(text.begin(), text.end()));
}

void AppendMidiVlq(std::vector<uint8_t>& out, uint32_t value)
{
    // Masks to 28 bits, the four-byte limit, so 0x10000000 is written as 0. Groups are gathered
    // low first and written high first, with the continuation bit on all but the last: 200 gives
    // 0x81 0x48, and 0 gives the single byte 0x00.
    value &= 0x0FFFFFFF;
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n > 1)
        out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
}

void AppendMidiFileHeader(std::vector<uint8_t>& out, int format, int tracks, int division)
{
    out.insert(out.end(), { 'M', 'T', 'h', 'd' });
    PutU32(out, 6);
    PutU16(out, static_cast<uint16_t>(format));
    PutU16(out, static_cast<uint16_t>(tracks));
    // A negative (SMPTE) division is stored as its 16-bit two's complement, which ReadMidiFile
    // turns back into the same negative value.
    PutU16(out, static_cast<uint16_t>(division));
}

void AppendMidiEvent(std::vector<uint8_t>& data, uint32_t& tick, const MidiEvent& e)
{
    // Each delta is counted from the latest tick written so far. An event earlier than that gets
    // delta 0 and does not move tick back: ticks 100, 50, 120 give deltas 100, 0, 20.
    AppendMidiVlq(data, e.tick >= tick ? e.tick - tick : 0);
    tick = std::max(tick, e.tick);
    data.push_back(e.status);
    if (e.status == kMidiMetaStatus) {
        data.push_back(e.data1);
        AppendMidiVlq(data, static_cast<uint32_t>(e.bytes.size()));
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    } else if (e.status == 0xF0 || e.status == 0xF7) {
        AppendMidiVlq(data, static_cast<uint32_t>(e.bytes.size()));
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    } else {
        data.push_back(e.data1 & 0x7F);
        if (DataBytes(e.status) == 2) data.push_back(e.data2 & 0x7F);
    }
}

void AppendMidiTrackEnd(std::vector<uint8_t>& data)
{
    // Delta 0, the meta status, the end-of-track type and a zero length.
    const uint8_t end[] = { 0x00, kMidiMetaStatus, kMidiEndOfTrack, 0x00 };
    data.insert(data.end(), end, end + 4);
}

void AppendMidiTrack(std::vector<uint8_t>& out, const std::vector<uint8_t>& data)
{
    out.insert(out.end(), { 'M', 'T', 'r', 'k' });
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> WriteMidiFile(const MidiFile& file)
{
    std::vector<uint8_t> out;
    AppendMidiFileHeader(out, file.format, static_cast<int>(file.tracks.size()), file.division);
    for (const MidiTrack& track : file.tracks) {
        std::vector<uint8_t> data;
        // Ticks are absolute within each track, so the delta base restarts at zero for every
        // track.
        uint32_t tick = 0;
        for (const MidiEvent& e : track.events)
            AppendMidiEvent(data, tick, e);
        AppendMidiTrackEnd(data);
        AppendMidiTrack(out, data);
    }
    return out;
}

bool ReadMidiFile(const uint8_t* data, size_t size, MidiFile& file, std::string* error, int* warnings_out)
{
    int warnings = 0;
    // Resetting first means every failure returns with an empty file. warnings_out is written only
    // after the chunk scan, so it is untouched when the header is rejected.
    file = MidiFile();
    // A RIFF MIDI file (RMID) wraps the SMF in its "data" chunk.
    if (size >= 20 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
        size_t i = 12;
        bool found = false;
        // RIFF chunks have little-endian lengths and are padded to even sizes (len & 1). The SMF
        // is the body of the "data" chunk, cut to what the buffer holds.
        while (i + 8 <= size) {
            const uint32_t len
                = data[i + 4] | data[i + 5] << 8 | data[i + 6] << 16 | static_cast<uint32_t>(data[i + 7]) << 24;
            if (std::memcmp(data + i, "data", 4) == 0) {
                data += i + 8;
                size = std::min<size_t>(len, size - i - 8);
                found = true;
                break;
            }
            i += 8 + static_cast<size_t>(len) + (len & 1);
        }
        if (!found) {
            return Fail(error, "a RIFF file without MIDI data");
        }
    }
    // 14 bytes cover "MThd", the header length and the three 16-bit fields read below.
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) {
        return Fail(error, "not a MIDI file");
    }
    const uint32_t header = U32(data + 4);
    if (header < 6) {
        return Fail(error, "a MIDI header too short");
    }
    file.format = U16(data + 8);
    const int declared = U16(data + 10);
    const uint16_t division = U16(data + 12);
    // The high bit selects SMPTE: 0xE728 is stored as -(0x10000 - 0xE728) = -6360.
    file.division = (division & 0x8000) ? -static_cast<int>((0x10000 - division)) : division;
    if (division == 0) {
        return Fail(error, "a MIDI file with no time division");
    }
    // A header longer than 6 bytes is skipped by its declared length, capped to the buffer, so
    // extra fields are ignored.
    size_t i = 8 + std::min<size_t>(header, size - 8);
    while (i + 8 <= size) {
        // A chunk type is four letters; anything else means the last length was too small: find the next
        // track.
        bool letters = true;
        for (int k = 0; k < 4; k++)
            letters = letters && data[i + k] >= 0x20 && data[i + k] < 0x7F;
        if (!letters) {
            warnings++;
            const uint8_t* next = nullptr;
            // Searches from the next byte for "MTrk"; when none is left, reading stops with the
            // tracks found so far.
            for (size_t k = i + 1; k + 4 <= size && !next; k++)
                if (std::memcmp(data + k, "MTrk", 4) == 0) next = data + k;
            if (!next) break;
            i = static_cast<size_t>(next - data);
            continue;
        }
        const uint32_t len = U32(data + i + 4);
        const bool is_track = std::memcmp(data + i, "MTrk", 4) == 0;
        const size_t available = size - i - 8;
        if (len > available) warnings++;
        // A chunk longer than the buffer is read only as far as the buffer goes, after which i
        // reaches size and the loop ends. Chunks other than tracks are skipped by their length.
        const size_t take = std::min<size_t>(len, available);
        if (is_track) {
            MidiTrack track;
            // ReadTrack's result is not used: a track without its end is kept, and the warning for
            // it is already counted.
            ReadTrack(data + i + 8, take, track, warnings);
            file.tracks.push_back(std::move(track));
        }
        i += 8 + take;
    }
    // A track count different from the header's only adds a warning; the tracks actually found are
    // kept.
    if (static_cast<int>(file.tracks.size()) != declared) warnings++;
    if (warnings_out) *warnings_out = warnings;
    if (file.tracks.empty()) {
        return Fail(error, "a MIDI file without tracks");
    }
    return true;
}
