// Standard MIDI Files (SMF 1.0): the events of every track with absolute ticks, written and read by our
// own small codec. The reader takes what real files contain — running status, note-ons of velocity 0,
// truncated or mis-sized tracks, a missing end of track, unknown chunks, a RIFF wrapper, a long header —
// without reading past its buffer; the writer makes what every reader accepts (no running status, an end
// of track on each track).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
    uint32_t tick = 0; // absolute, from the start of the track
    uint8_t status = 0; // 0x80..0xEF a channel event, 0xFF a meta event, 0xF0/0xF7 a sysex
    uint8_t data1 = 0, data2 = 0; // a channel event's data bytes; a meta event's type in data1
    std::vector<uint8_t> bytes; // a meta or sysex event's data
};

struct MidiTrack {
    std::vector<MidiEvent> events; // in tick order (the writer keeps equal ticks in the order given)
};

struct MidiFile {
    int format = 1;
    int division = 480; // ticks per quarter note; negative: SMPTE (-fps in the high byte, ticks per frame low)
    std::vector<MidiTrack> tracks;
};

// A meta event's status byte and the meta-event types this program reads and writes.
constexpr uint8_t kMidiMetaStatus = 0xFF;
enum MidiMetaType : uint8_t {
    kMidiTrackName = 0x03,
    kMidiEndOfTrack = 0x2F,
    kMidiTempo = 0x51, // microseconds per quarter note, 3 bytes
    kMidiTimeSignature = 0x58, // numerator, log2 denominator, clocks per click, 32nds per quarter
};

// Events to add to a track.
MidiEvent MidiChannelEvent(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2);
MidiEvent MidiMetaEvent(uint32_t tick, uint8_t type, std::vector<uint8_t> data);
MidiEvent MidiTextEvent(uint32_t tick, uint8_t type, const std::string& text);

// The file's bytes. Every track gets its end-of-track event after its last event.
std::vector<uint8_t> WriteMidiFile(const MidiFile& file);
// The pieces WriteMidiFile is made of, for writers that stream a track: the file header, one event after
// the previous one's tick (no running status), and a track's end.
void AppendMidiFileHeader(std::vector<uint8_t>& out, int format, int tracks, int division);
void AppendMidiEvent(std::vector<uint8_t>& data, uint32_t& tick, const MidiEvent& event);
void AppendMidiTrackEnd(std::vector<uint8_t>& data);
// A track chunk: its header with data's length, then data.
void AppendMidiTrack(std::vector<uint8_t>& out, const std::vector<uint8_t>& data);
// Reads a file; false with a reason in error when it holds no MIDI data at all. Problems inside tracks
// that could be read around are counted in warnings (when given).
bool ReadMidiFile(const uint8_t* data, size_t size, MidiFile& file, std::string* error, int* warnings = nullptr);

// Variable-length quantities (at most four bytes, 0x0FFFFFFF).
void AppendMidiVlq(std::vector<uint8_t>& out, uint32_t value);
