// The score model: bars of quarter-note cells, the text blocks of the engraved pages, the song
// information and the document settings. Plain data shared by the whole program; every change follows
// the edit protocol written down in docs/ARCHITECTURE.md.
#pragma once

#include "score/cells.h"
#include "score/redraw.h"

#include <cstdint>
#include <string>
#include <vector>

// Note bits, one byte per track and position in BaseQuarterNote::note_flags.
enum NoteBits : uint8_t {
    NOTE_PRESENT = 0x01, // a stroke at this position
    NOTE_FLAM = 0x02, // one grace note; excludes NOTE_DRAG
    NOTE_DRAG = 0x04, // two grace notes; excludes NOTE_FLAM
    NOTE_LEFT = 0x08, // sticking "L"; excludes NOTE_RIGHT
    NOTE_RIGHT = 0x10, // sticking "R"; excludes NOTE_LEFT
    NOTE_CANDIDATE = 0x20, // only in the editor's preview copy of a bar: the note a click would add
};

// Volumes the editor writes, and how every reader classifies a volume.
constexpr uint8_t kAccentVolume = 230;
constexpr uint8_t kNormalVolume = 190;
constexpr uint8_t kGhostVolume = 25;
enum class VolumeClass { Ghost, Normal, Accent };
VolumeClass ClassifyVolume(int volume);
// The "change note volume" cycle: normal -> accent -> ghost -> normal.
uint8_t NextVolume(int volume);

// Hi-hat openness values the editor writes, and the classes the engraver reads.
constexpr uint8_t kHihatClosed = 0;
constexpr uint8_t kHihatHalfOpen = 128;
constexpr uint8_t kHihatOpen = 255;
enum class OpennessClass { Closed, HalfOpen, Open };
OpennessClass ClassifyOpenness(int openness);

// Positions inside a quarter note: subdivs[p] is position p's offset in 48ths; subdiv_indices maps an
// offset (0..47) back to its position, or -1.
extern const int subdivs[Cells::kNumPositions];
extern const int subdiv_indices[48];
// The positions of a regular division of a cell into k parts, by k, for the k the editor offers (1, 2, 3,
// 4, 6, 8); -1 after the set and for every other k.
extern const int subdiv_remap[9][8];
// The same positions copied to out; returns how many (0 for any other k).
int SubdivisionPositions(int k, int out[8]);

extern const char* const track_names[Cells::kNumTracks];
constexpr int kNumNotationKeyRows = 25;
// The drums' names wherever the program shows them, one per notation-key row ("Half-open hi-hat").
extern const char* const notation_key_track_names[kNumNotationKeyRows];
// The rows' keys in prefs.ini ("HalfOpenHH"), spelt as files have always had them.
extern const char* const notation_key_row_keys[kNumNotationKeyRows];
// A track's shown name: its row's ("Hi-hat" for the hi-hat track, whose rows name its openness).
const char* DrumName(int track);
// The notation key's rows in order: the kicks, snares and toms (tracks 0..9), the hi-hat's three rows, then
// tracks 10..21. A track's row (the hi-hat's: its closed row), and a row's track.
int NotationKeyRowOfTrack(int track);
int TrackOfNotationKeyRow(int row);
// The hi-hat's row name for an entry or openness: closed, half open or open.
const char* HihatRowName(bool half_open, bool open);
// The notation key's three hi-hat rows (the closed hi-hat is the Hi-hat track).
constexpr int kClosedHihatRow = 10, kHalfOpenHihatRow = 11, kOpenHihatRow = 12;
// Kick, Kick 2, Hi-hat Pedal and Hi-hat Splash never carry sticking.
bool IsFootTrack(int track);

// The road map's marks of a bar (score/road_map.h says how they are played).
enum RoadMark : uint8_t {
    kSegno = 1, // at the bar's start: where a D.S. goes back to
    kCoda = 2, // at the bar's start: the coda, where "To Coda" goes
    kToCoda = 4, // at the bar's end: after a D.S. or D.C. al Coda, on to the coda
    kFine = 8, // at the bar's end: after a D.S. or D.C. al Fine, the song ends here
};
// The jump written at a bar's end, taken once.
enum class Jump : uint8_t { None, DaCapo, DaCapoAlCoda, DaCapoAlFine, DalSegno, DalSegnoAlCoda, DalSegnoAlFine };
constexpr int kDefaultRepeatCount = 2, kMaxRepeatCount = 99;
constexpr int kMaxPasses = 16; // the highest pass an ending can name

struct Bar {
    // Its cells; their count is the time signature n/4, 1..99. A simile bar plays other bars and holds no
    // cells: its count is repeat_quarters (QuarterCount gives either).
    std::vector<Cells::QuarterNote> notes;
    int repeat_quarters = 0;
    float width = 68.0f; // editor width, 17 units per quarter note by default
    bool begin_repeat = false;
    bool end_repeat = false;
    bool line_break = false;
    int simile = 0; // 0 ordinary, 1 one-bar repeat sign, 2 two-bar repeat sign
    // The road map (all at their defaults: the bar has none).
    int repeat_count = kDefaultRepeatCount; // an end repeat: how often its section is played, 2..99
    uint16_t endings = 0; // the passes of its repeated section the bar is played on (bit n - 1: pass n); 0 all
    uint8_t marks = 0; // RoadMark bits
    Jump jump = Jump::None;
    std::string section; // a section or rehearsal mark boxed above the staff ("Verse", "A"); empty none
};

// The quarter notes of a bar: its cells, or a simile bar's count.
inline int QuarterCount(const Bar& bar)
{
    return bar.simile != 0 ? bar.repeat_quarters : static_cast<int>(bar.notes.size());
}
// Sets a bar's quarter-note count: cells for an ordinary bar (new ones empty), the count for a simile bar.
void SetQuarterCount(Bar& bar, int count);

// The ordinary bars each simile bar stands for, in playing order: the bar before a one-bar repeat; the two
// bars before a two-bar repeat (after a one-bar repeat, the bar it repeats twice). Fed every bar in order,
// it answers in constant time per bar (a run of thousands of simile bars costs no more than their count).
class SimileSources {
public:
    // Bar i (the bars are given in order from 0): for a simile bar, its sources in out and how many (none
    // when nothing before it can be repeated); 0 for an ordinary bar.
    int Next(const Bar& bar, int i, int out[2]);

private:
    int last_ = -1, before_last_ = -1; // the last two ordinary bars
    bool one_bar_repeat_since_ = false; // a one-bar repeat after the last ordinary bar
};

constexpr int kMaxQuarterNotesPerBar = 99;
constexpr float kEditorUnitsPerQuarterNote = 17.0f;

// A bar of `count` empty cells with the default width for its kind.
Bar MakeEmptyBar(int count, int simile = 0);
float DefaultBarWidth(const Bar& bar);
// Appends an empty cell (refused at 99) or drops the last one (refused at 1); the width scales with the count.
bool AddQuarterNote(Bar& bar);
bool RemoveQuarterNote(Bar& bar);

// Removing a note by clicking: flags and volume to 0, and on the Hi-hat track its openness too.
void RemoveNote(Cells::BaseQuarterNote& cell, int track, int position);
// Grace notes: toggles flam_or_drag (NOTE_FLAM or NOTE_DRAG), replacing the other kind.
void ToggleGraceNote(Cells::BaseQuarterNote& cell, int track, int position, uint8_t flam_or_drag);
// Sticking: toggles hand (NOTE_LEFT or NOTE_RIGHT), replacing the other one; false on a foot track.
bool ToggleSticking(Cells::BaseQuarterNote& cell, int track, int position, uint8_t hand);

struct Annotation {
    enum Flags : uint8_t {
        Blocker = 1, // music avoids this block
        AutoPlaced = 2, // placed from the page size while the song information changes
        Title = 4,
        Subtitle = 8,
        Composer = 16,
        Transcriber = 32,
        Tempo = 64,
    };
    float x = 0; // left edge, layout units
    float y = 0; // baseline of the first line, layout units, y up
    float height_in_pnts = 3;
    uint8_t flags = 0;
    std::vector<std::vector<char>> lines; // NUL-terminated lines
};

constexpr int kNotationKeyColumns = 22;

// The document settings: everything a document file holds beside its bars and text blocks.
struct DocumentSettings {
    // The song information; the tempo as typed (secs_per_note follows it).
    char title[64], subtitle[64], composer[64], transcriber[64], tempo[64];
    bool draw_grid_lines, number_editor_bars; // the editor pane
    char song_file_name[1024]; // the backing song, "" for none
    int32_t song_start_offset; // ms
    int32_t song_volume, samples_volume; // 0..1000
    bool click_enabled;
    int32_t click_volume; // 0..1000
    // The notation key: which staff line and head each drum row uses (see engrave/notation_key.h).
    uint8_t notation_key_grid[kNumNotationKeyRows * kNotationKeyColumns];
    // The pages: bar numbers, margins, staff width and spacing, and how the music spreads.
    bool number_pages, number_layout_bars, number_once_per_strip;
    float horz_margin, vert_margin, strip_width, min_staff_spacing, ideal_staff_spacing, blend_factor, duration_factor;
};

// Globals — the open document. Written only through the edit protocol (app/edit.h), document loading and
// undo on the main thread; read by the engraver, playback and the files.
extern std::vector<Bar> bars;
extern std::vector<Annotation> annotations;
extern DocumentSettings doc_settings;
extern float secs_per_note; // derived from doc_settings.tempo by ComputeSecsPerNote
// A hash of everything above that a document stores (cells, bar marks, text blocks, settings), for the
// debug check that every change went through an edit.
uint64_t ScoreFingerprint();

// A new song's title, subtitle and composer show these until the user types the song's own: they are
// placeholders, not data, and no export gives them out.
constexpr const char* kTitlePlaceholder = "Title";
constexpr const char* kSubtitlePlaceholder = "Subtitle";
constexpr const char* kComposerPlaceholder = "Composer";
// The open song's information as every export gives it: a placeholder or an empty field is "".
struct ExportSongInfo {
    std::string title, subtitle, composer, transcriber;
};
ExportSongInfo ExportedSongInfo();

// Seconds per quarter note for a tempo string: 60 / clamp(value, 10, 1000). The string is read as a
// decimal number independent of the locale; text that is not a number reads as 0.
float SecsPerNoteFromTempo(const char* tempo_text);
// secs_per_note from doc_settings.tempo; called whenever tempo changes or a document is opened.
void ComputeSecsPerNote();
// Copies text into a fixed string field, cut to fit, always NUL-terminated.
void CopyString(char* dst, int dst_size, const char* text);
