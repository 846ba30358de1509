// Tab bars to score bars: time from the written count (simple or compound time) or from the bar's width,
// hit symbols to notes, and the bar blocks' repeat instructions to repeat signs, simile bars, written-out
// copies or first and second endings. A bar that cannot be read becomes an empty 4/4 bar.
#include "import/tab_parser.h"
#include "score/cells.h"

#include <algorithm>
#include <string>

namespace {

// Characters that mark a step of the time count: digits and the subdivision marks. Columns up to
// the next one belong to the same step.
bool IsCountChar(char c)
{
    return (c >= '0' && c <= '9') || c == '&' || c == '+' || c == 'a' || c == 'e';
}

// Subdivision marks are counted per beat group to tell simple from compound time.
bool IsSubdivisionChar(char c)
{
    return c == 'e' || c == 'a' || c == '+' || c == '&';
}

// A tick within a 48-tick quarter note can hold a hit only when subdiv_indices gives it a
// non-negative grid position.
bool IsValidTick(int t)
{
    return t >= 0 && t < 48 && subdiv_indices[t] >= 0;
}

// Quarter notes of a bar that has no time count, by its width in columns; 0 for a width not listed.
int QuartersForWidth(size_t width)
{
    // Widths are column counts of a bar without a time count. BarToSongBar divides the quarters
    // over the columns, so width 16 maps to 4 quarters of 12 ticks per column.
    switch (width) {
    case 2:
    case 6:
        return 2;
    case 3:
    case 9:
        return 3;
    case 4:
    case 8:
    case 12:
    case 16:
    case 32:
    case 64:
        return 4;
    case 15:
    case 20:
    case 30:
        return 5;
    case 18:
    case 24:
        return 6;
    case 14:
    case 28:
        return 7;
    case 27:
    case 36:
        return 9;
    case 40:
        return 10;
    case 44:
        return 11;
    case 52:
        return 13;
    default:
        return 0;
    }
}

// A value-initialised cell, used for every new quarter note.
Cells::QuarterNote EmptyCell()
{
    Cells::QuarterNote cell {};
    return cell;
}

} // namespace

// Only the single flag values 1, 2 and 4 are stored; other flags, tracks or positions are ignored
// silently. A later hit on the same track and position overwrites the earlier one. Volume and
// openness are clamped to a byte, and openness is kept for the hi-hat track only.
void AddNote(Cells::QuarterNote& cell, const TabParser::TabSymbolToDrx& symbol, int position)
{
    if (symbol.flags != 1 && symbol.flags != 2 && symbol.flags != 4) return;
    if (symbol.track < 0 || symbol.track >= Cells::kNumTracks || position < 0 || position >= Cells::kNumPositions)
        return;
    cell.note_flags[symbol.track][position] = static_cast<uint8_t>(symbol.flags | NOTE_PRESENT);
    cell.note_volumes[symbol.track][position] = static_cast<uint8_t>(std::clamp(symbol.volume, 0, 255));
    if (symbol.track == Cells::Hihat)
        cell.hihat_openness[position] = static_cast<uint8_t>(std::clamp(symbol.openness, 0, 255));
}

// Used when the tab has no bar blocks or the song would otherwise be empty.
void AddEmptyFourFourBar(std::vector<::Bar>& song, bool begin_repeat, bool end_repeat)
{
    ::Bar bar = MakeEmptyBar(4);
    bar.width = 68;
    bar.begin_repeat = begin_repeat;
    bar.end_repeat = end_repeat;
    song.push_back(std::move(bar));
}

void AddBar(std::vector<::Bar>& song, const ::Bar& bar)
{
    song.push_back(bar);
}

void AddBar(std::vector<::Bar>& song, ::Bar&& bar)
{
    song.push_back(std::move(bar));
}

// Unknown symbols are reported on their line and replaced by the drum's '*' entry. Without that
// entry, the hit is dropped.
void TabParser::PlaceHit(const Bar& tab_bar, int line, Token drum, char ch, Cells::QuarterNote& cell, int position)
{
    (void)tab_bar;
    const auto it = symbol_table.find({ drum, ch });
    if (it != symbol_table.end()) {
        AddNote(cell, it->second, position);
        return;
    }
    const auto name = drum_names.find(drum);
    PrintError(static_cast<size_t>(line),
        std::string("Unknown tab symbol '") + ch + "' for " + (name != drum_names.end() ? name->second : std::string())
            + ", placing a default note for that drum");
    const auto fallback = symbol_table.find({ drum, '*' });
    if (fallback != symbol_table.end()) AddNote(cell, fallback->second, position);
}

// Rebuilds the bar from scratch and returns false when it must be discarded; the caller then puts
// an empty 4/4 bar in its place. A non-empty time count is tried first. A count that can't be
// interpreted falls through to the width rule, but a count that fails part way discards the bar
// outright.
bool TabParser::BarToSongBar(const Bar& tab_bar, ::Bar& bar, bool begin_repeat, bool end_repeat)
{
    bar = ::Bar();
    bar.begin_repeat = begin_repeat;
    bar.end_repeat = end_repeat;
    bar.simile = 0;
    const std::string prefix = "Bar #" + std::to_string(tab_bar.number);
    const std::string& count = tab_bar.timing;
    // A negative timing line is clamped to 0, so messages about the count then land on the first
    // line of the log.
    const size_t timing_line = static_cast<size_t>(std::max(tab_bar.timing_line, 0));

    if (!count.empty()) {
        // Beat groups: each starts at a digit; text before the first digit is a group of its own.
        struct Group {
            size_t start, length;
            int subdivisions;
        };
        std::vector<Group> groups;
        // Example: " 1e+a2e+a" gives groups at 0 (the space alone), 1 ("1e+a", 3 marks) and 5
        // ("2e+a", 3 marks). The first character always opens a group, even when it is not a
        // digit.
        for (size_t i = 0; i < count.size(); i++) {
            const bool digit = count[i] >= '0' && count[i] <= '9';
            if (i == 0 || digit) groups.push_back({ i, 0, 0 });
            groups.back().length++;
            if (IsSubdivisionChar(count[i])) groups.back().subdivisions++;
        }
        const bool leading = !(count[0] >= '0' && count[0] <= '9');
        // Only text after the leading group decides the metre. A count with no digit at all is not
        // interpretable.
        bool interpretable = groups.size() > (leading ? 1u : 0u);
        int span = 48, factor = 1;
        if (interpretable) {
            bool any_two = false, any_one_or_three = false, any_simple = false;
            for (size_t g = leading ? 1 : 0; g < groups.size(); g++) {
                const int c = groups[g].subdivisions;
                any_two |= c == 2;
                any_one_or_three |= c == 1 || c == 3;
                any_simple |= c == 0 || c == 1 || c == 3;
            }
            // Groups with 0, 1 or 3 marks and none with 2 mean simple time, where a group fills 48
            // ticks. Groups with 2 marks and none with 1 or 3 mean compound time: span 144 with
            // factor 2, so a group like "1+a" fills 72 ticks. Any other mix is not interpretable.
            if (!any_two && any_simple) {
                span = 48, factor = 1;
            } else if (any_two && !any_one_or_three) {
                span = 144, factor = 2;
            } else {
                interpretable = false;
            }
        }
        if (interpretable) {
            last_timing = count;
            std::vector<Cells::QuarterNote> cells;
            cells.reserve(4); // most bars have four beats: no reallocation on the way
            cells.push_back(EmptyCell());
            int t = 0, k = 0;
            size_t g = 0;
            // The position t advances by k ticks per column, not per count character. At each
            // count character, k becomes the span divided by marks+1, times the columns up to the
            // next count character, times the factor. Example, simple time: "1e+a" gives w=4 and
            // k=12, so 4 columns make 48 ticks; "1 + " gives w=4, k=12, 4 columns.
            for (size_t i = 0; i < count.size(); i++) {
                while (g + 1 < groups.size() && i >= groups[g + 1].start)
                    g++;
                if (IsCountChar(count[i])) {
                    size_t next = i + 1;
                    while (next < count.size() && !IsCountChar(count[next]))
                        next++;
                    const long long d = static_cast<long long>(next - i);
                    const long long w = (groups[g].subdivisions + 1) * d * factor;
                    // Example: a group "1e+ae" among plain groups has 4 marks, so w=5, and 48 is
                    // not divisible by 5.
                    if (w > span || span % w != 0) {
                        PrintError(timing_line,
                            prefix + ", beat #" + std::to_string(g)
                                + ": Can't interpret the time count, discarding the bar");
                        return false;
                    }
                    k = static_cast<int>(span / w);
                }
                // Staff lines shorter than the count read as rests. A dash, space or tab is a
                // rest. Any other character is looked up by PlaceHit.
                for (const auto& [key, text] : tab_bar.staff_text) {
                    const char ch = i < text.size() ? text[i] : '-';
                    if (ch == '-' || ch == ' ' || ch == '\t') continue;
                    // A hit whose tick has no grid position discards the whole bar, not just the
                    // hit.
                    if (!IsValidTick(t)) {
                        PrintError(static_cast<size_t>(key.first),
                            prefix + ": Can't match hit to time count, discarding the bar");
                        return false;
                    }
                    PlaceHit(tab_bar, key.first, key.second, ch, cells.back(), subdiv_indices[t]);
                }
                t += k;
                // Reaching 48 ticks closes the quarter note. The remainder is kept, since compound
                // steps of 24 or 36 may cross it. A new cell is opened only if columns remain, so
                // a full last beat adds no empty cell.
                if (t >= 48) {
                    t -= 48;
                    if (i + 1 < count.size()) {
                        if (static_cast<int>(cells.size()) >= kMaxQuarterNotesPerBar) {
                            PrintError(timing_line,
                                prefix + ": More than " + std::to_string(kMaxQuarterNotesPerBar)
                                    + " beats in the time count, discarding the bar");
                            return false;
                        }
                        cells.push_back(EmptyCell());
                    }
                }
            }
            bar.notes = std::move(cells);
            // Width is one editor unit block per quarter-note cell actually filled.
            bar.width = static_cast<float>(bar.notes.size()) * kEditorUnitsPerQuarterNote;
            return true;
        }
        PrintError(timing_line, prefix + ": Cannot interpret the time count trying without it.");
    }

    // Without a count: the quarter notes follow from the bar's width.
    if (tab_bar.staff_text.empty()) return false;
    const auto& [first_key, first_text] = *tab_bar.staff_text.begin();
    // The first staff line alone sets the bar's width and so its quarter notes. Columns of longer
    // lines beyond the last cell are ignored.
    const size_t width = first_text.size();
    const size_t first_line = static_cast<size_t>(first_key.first);
    if (width == 0) {
        PrintError(first_line, prefix + ": Zero length bar, discarding it.");
        return false;
    }
    const int quarters = QuartersForWidth(width);
    if (quarters == 0) {
        PrintError(first_line,
            prefix + ": No time count and unexpected length (" + std::to_string(width)
                + "), discarding the bar. Was there badly formed time couting information?");
        return false;
    }
    std::vector<Cells::QuarterNote> cells(static_cast<size_t>(quarters), EmptyCell());
    // Ticks per column. For every listed width the division is exact: width 16 gives 4 quarters
    // and 12 ticks, width 9 gives 3 quarters and 16 ticks, width 32 gives 6 ticks.
    const int k = quarters * 48 / static_cast<int>(width);
    for (const auto& [key, text] : tab_bar.staff_text) {
        int t = 0;
        size_t cell = 0;
        for (size_t i = 0; i < text.size() && cell < cells.size(); i++) {
            const char ch = text[i];
            // Here only a dash is a rest; spaces and tabs reach PlaceHit as symbols.
            if (ch != '-') {
                if (!IsValidTick(t)) {
                    PrintError(
                        static_cast<size_t>(key.first), prefix + ": Can't match hit to time count, discarding the bar");
                    return false;
                }
                PlaceHit(tab_bar, key.first, key.second, ch, cells[cell], subdiv_indices[t]);
            }
            t += k;
            // After 48 ticks the column counter starts the next quarter note; with the exact
            // widths above this lands on 48 exactly.
            if (t > 47) {
                t = 0;
                cell++;
            }
        }
    }
    bar.notes = std::move(cells);
    bar.width = static_cast<float>(quarters) * kEditorUnitsPerQuarterNote;
    return true;
}

void TabParser::BarBlocksToSong(std::vector<::Bar>& song)
{
    // A tab with no bar blocks still yields one empty 4/4 bar.
    if (bar_blocks.empty()) {
        AddEmptyFourFourBar(song, false, false);
        return;
    }
    bool stopped = false;
    // Appends unless the song is full; the first refusal is reported against the bar's first staff line.
    const auto room = [&](const Bar& tab_bar) {
        if (static_cast<int>(song.size()) < kMaxSongBars) return true;
        // Only the first refusal is reported, and none if too_many_bars is already set. Once
        // stopped, every loop below ends.
        if (!stopped && !too_many_bars && !tab_bar.staff_text.empty())
            PrintError(static_cast<size_t>(tab_bar.staff_text.begin()->first.first),
                "Too many bars, ignoring the rest of the tab");
        stopped = true;
        return false;
    };
    // A bar that fails to convert becomes an empty 4/4 bar that keeps its repeat flags, so the
    // repeat structure survives.
    const auto convert = [&](const Bar& tab_bar, bool begin, bool end) {
        ::Bar bar;
        if (!BarToSongBar(tab_bar, bar, begin, end)) {
            bar = MakeEmptyBar(4);
            bar.begin_repeat = begin;
            bar.end_repeat = end;
        }
        return bar;
    };

    const int count = static_cast<int>(bar_blocks.size());
    // While a block's earlier bars are replayed for a later ending, jump_back_to holds that
    // ending's block and return_after the last block to replay.
    int jump_back_to = -1, return_after = -1; // J and D
    bool replaying = false;
    for (int c = 0; c < count && !stopped;) {
        const BarBlock& block = bar_blocks[static_cast<size_t>(c)];
        const int plays = block.play_count;
        const int e = block.ending;
        // Example: blocks [A with section_start, first ending, block with ending 2] at c=2 give
        // d=0, so start is 0. A plays again, then control returns to c=2. Since c now equals
        // jump_back_to, the ending plays instead of jumping again. Song: A, first ending, A,
        // second ending.
        if (plays > 0 && e >= 2 && c != jump_back_to && e <= c) {
            const int d = c - e;
            int start = -1;
            for (int b = d; b >= 0; b--) {
                // Scanning back stops after an earlier ending or at a section start. When neither
                // is found before block 0, start stays -1 and no replay happens.
                if (bar_blocks[static_cast<size_t>(b)].ending != 0) {
                    start = b + 1;
                    break;
                }
                if (bar_blocks[static_cast<size_t>(b)].section_start) {
                    start = b;
                    break;
                }
            }
            if (start >= 0 && start <= d) {
                jump_back_to = c;
                return_after = d;
                replaying = true;
                c = start;
                continue;
            }
        }

        const size_t n = block.bars.size();
        if (plays > 0 && n > 0) {
            // Two plays become repeat signs around the block's bars; more plays become simile bars
            // or written-out copies.
            const bool twice = plays == 2;
            if (n == 1) {
                if (room(block.bars[0])) {
                    ::Bar bar = convert(block.bars[0], twice, twice);
                    const int quarters = static_cast<int>(bar.notes.size());
                    AddBar(song, std::move(bar));
                    // Example: one bar played 4 times gives the bar and 3 simile bars of the same
                    // quarter count, each 34 units wide. Two plays give a single bar with both
                    // repeat signs.
                    for (int p = 1; p < plays && plays >= 3 && room(block.bars[0]); p++) {
                        ::Bar simile = MakeEmptyBar(quarters, 1);
                        simile.width = 34;
                        AddBar(song, std::move(simile));
                    }
                }
            } else if (n == 2) {
                if (room(block.bars[0])) AddBar(song, convert(block.bars[0], twice, false));
                if (room(block.bars[1])) {
                    ::Bar second = convert(block.bars[1], false, twice);
                    const int quarters = static_cast<int>(second.notes.size());
                    AddBar(song, std::move(second));
                    // Two bars played 3 or more times give both bars, then plays-1 two-bar simile
                    // bars sized by the second bar.
                    for (int p = 1; p < plays && plays >= 3 && room(block.bars[1]); p++) {
                        ::Bar simile = MakeEmptyBar(quarters, 2);
                        simile.width = 68;
                        AddBar(song, std::move(simile));
                    }
                }
            } else {
                // Three or more bars are written out: with 2 plays once, between repeat signs on
                // the first and last bar; otherwise plays times, so 3 plays of 4 bars give 12
                // bars.
                const int times = twice ? 1 : plays;
                for (int p = 0; p < times && !stopped; p++)
                    for (size_t i = 0; i < n && room(block.bars[i]); i++)
                        AddBar(song, convert(block.bars[i], twice && i == 0, twice && i + 1 == n));
            }
        }

        // After the last replayed block, control returns to the ending block that started the
        // replay.
        if (replaying && c == return_after) {
            replaying = false;
            c = jump_back_to;
        } else {
            c++;
        }
    }
    // Blocks that all play zero times leave no bar; a song always has one.
    if (song.empty()) AddEmptyFourFourBar(song, false, false);
}
