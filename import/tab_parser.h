// TabParser: the ASCII drum tab importer. One parser is made per import: it reads the file's lines,
// finds the words of its vocabulary on each line, gathers the song information, decides which score
// track each drum of the tab goes to, groups the drum lines into systems and bars, and converts the bars
// into score bars. Every problem is noted against its line for the annotated log; nothing stops it.
//
//   tab_vocabulary.cpp   tokens, keywords and the dictionary query
//   tab_lines.cpp        staff, repeat and timing lines, line blocks, bars and bar blocks
//   tab_drums.cpp        song information, tom counting, drum tracks and hit symbols
//   tab_convert.cpp      tab bars to score bars, repeats and endings
//   tab_import.cpp       reading the file, the messages, the log, the track remapping and the command
#pragma once

#include "score/cells.h"
#include "score/document.h"
#include "score/score.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The kinds of word the importer knows: song-information labels, repeat instructions and drums.
enum Token : int {
    Title,
    Composer,
    Transcriber,
    Timing,
    Tempo,
    Repeat,
    Ending,
    Snare1,
    Snare2,
    Tom1,
    Tom2,
    Tom3,
    Tom4,
    Tom5,
    VeryHighTom,
    HighTom,
    MidTom,
    FloorTom1,
    FloorTom2,
    BassDrum1,
    BassDrum2,
    HiHat,
    HiHatFoot,
    HiHatSplash,
    Crash1,
    Crash2,
    Crash3,
    Ride,
    RideBell,
    Splash1,
    Splash2,
    China,
    Percussion1,
    Percussion2,
    Tambourine,
    CowBell,
    WoodBlock,
    kNumTokens
};
inline bool IsDrumToken(Token t)
{
    return t >= Snare1 && t <= WoodBlock;
}

// One word of the vocabulary found in a line.
struct TokenFound {
    Token token;
    uint64_t start; // first column (for Repeat and Ending it can lie before the keyword)
    uint64_t end; // one past the last column
    int number; // Repeat: times to play; Ending: the ending number; otherwise 0
};
using TokenMap = std::map<uint64_t, TokenFound>; // by start column
using Dictionary = std::map<Token, std::vector<std::string>>;

constexpr uint64_t kNoPosition = UINT64_MAX;

bool IsSeparator(char ch);
// The first digit at or after pos: pos becomes its column, number the value of its run of digits, end one
// past the run (the column of the line's last character when the run reaches the end). False (pos =
// kNoPosition) when there is no digit.
bool FindNumberAfter(const std::string& line, uint64_t& pos, uint64_t& end, int& number);
// The run of digits ending just before pos: pos becomes its start; false (pos unchanged) when empty.
bool FindNumberJustBefore(const std::string& line, uint64_t& pos, int& number);
// The keywords in dictionary order, and by first character the keywords that may start there.
struct KeywordIndex {
    struct Keyword {
        Token token;
        std::string text;
    };
    explicit KeywordIndex(const Dictionary& dictionary);
    std::vector<Keyword> keywords;
    std::vector<int> by_first[256];
};
// Every word of the dictionary in the line, by start column, with the separator, number and overlap
// rules; linear in the line's length.
TokenMap DictionaryQuery(const Dictionary& dictionary, const std::string& line);
TokenMap DictionaryQuery(const KeywordIndex& index, const std::string& line);

// Columns in ascending order, each once.
using ColumnSet = std::vector<uint64_t>;

// A song stops growing at this many bars: a damaged or hostile file (one endless staff line, huge repeat
// counts) must not exhaust the memory; no real tab comes near it.
constexpr int kMaxSongBars = 10000;

struct SongInfo {
    std::string title, composer, transcriber;
    int tempo = 0; // beats per minute, 0 when not given
};

class TabParser {
public:
    // What one hit symbol writes into a cell.
    struct TabSymbolToDrx {
        int track; // Cells::TrackType
        int flags; // 1 plain note, 2 flam, 4 drag
        int volume;
        int openness; // Hi-hat only
    };
    // One system: its staff lines with their optional repeat and timing lines.
    struct LineBlock {
        int repeat_line = -1, timing_line = -1;
        int first_line = 0, last_line = 0;
        ColumnSet repeat_pipes, staff_pipes, timing_pipes;
    };
    // One bar of one system.
    struct Bar {
        std::map<std::pair<int, Token>, std::string> staff_text; // by (staff line, drum)
        std::string timing;
        int repeat_line = -1, timing_line = -1;
        int number = 0; // 1-based position in its system
    };
    // A run of bars sharing one repeat instruction.
    struct BarBlock {
        std::vector<Bar> bars;
        int play_count = 1;
        bool section_start = true;
        int ending = 0;
    };

    TabParser();
    void BuildDictionaries();

    // [SECTION] Import (tab_import.cpp)
    int Process(const char* path, SongInfo& info, std::vector<::Bar>& song);
    // The same for a file already in memory (ludra-convert, tests and the fuzz target).
    int ProcessText(const std::string& text, SongInfo& info, std::vector<::Bar>& song);
    void PrintError(size_t line, const std::string& message);

    // [SECTION] Line analysis (tab_lines.cpp)
    bool IsStaffLine(int line);
    bool IsRepeatLine(int line) const;
    bool IsTimingLine(int line) const;
    ColumnSet FindPipeLocations(int line) const;
    ColumnSet FindPipeLocationsRepeat(int line) const;
    bool IsValidLineBlock(LineBlock& block);
    std::vector<BarBlock> LineBlockToBarBlocks(const LineBlock& block);
    void FindLineBlocks();

    // [SECTION] Drum mapping and song information (tab_drums.cpp)
    void GetInfo(SongInfo& info);
    void CountToms();
    static Token WhichGenericTom(int n);
    void TabTrackToDrxInit();

    // [SECTION] Conversion (tab_convert.cpp)
    void BarBlocksToSong(std::vector<::Bar>& song);
    bool BarToSongBar(const Bar& tab_bar, ::Bar& bar, bool begin_repeat, bool end_repeat);

    Dictionary dictionary;
    std::map<Token, std::string> drum_names;
    std::vector<std::string> tab_lines;
    std::vector<TokenMap> line_tokens;
    uint64_t max_line_length = 0;
    std::vector<std::string> annotated_lines;
    bool has_errors = false;
    int message_count = 0; // messages recorded (each once per line)
    std::vector<std::set<std::string>> noted_messages; // per line, the messages already in its log line
    std::vector<BarBlock> bar_blocks;
    std::map<Token, bool> tom_used;
    int tom_count = 0;
    std::map<Token, int> drum_tracks;
    std::map<std::pair<Token, char>, TabSymbolToDrx> symbol_table;
    std::string last_timing;
    int bars_cut = 0; // bars cut from systems so far (at most kMaxSongBars)
    bool too_many_bars = false;

private:
    void PlaceHit(const Bar& tab_bar, int line, Token drum, char ch, Cells::QuarterNote& cell, int position);
};

void AddNote(Cells::QuarterNote& cell, const TabParser::TabSymbolToDrx& symbol, int position);
void AddEmptyFourFourBar(std::vector<::Bar>& song, bool begin_repeat, bool end_repeat);
void AddBar(std::vector<::Bar>& song, const ::Bar& bar);
void AddBar(std::vector<::Bar>& song, ::Bar&& bar);

// The highest play count a repeat may ask for: more would write out absurd numbers of bars.
constexpr int kMaxPlayCount = 99;

// Moves notes of the song's tracks that the notation key does not show onto their alternates, or discards
// them; returns the report (empty when nothing was moved).
std::string RemapInvalidTracks(std::vector<::Bar>& song);

// What an import did, for the command and ludra-convert.
struct ImportResult {
    int bars = 0;
    int messages = 0;
    std::vector<std::string> annotated_lines; // the log's lines (without line feeds)
    std::string remap_report;
    Document document; // the song as a new document, to be opened with OpenDocument(document, "")
};
// Reads a tab file as a new document with the open document's settings (nothing of the open document
// changes; no dialogs).
ImportResult ImportTab(const char* path);
ImportResult ImportTabText(const std::string& text);
// Writes the annotated log; false (the reason in *error) when the file cannot be written.
bool WriteAnnotatedLog(const std::string& path, const std::vector<std::string>& lines, std::string* error = nullptr);
