// Line analysis: which lines are staff, repeat and timing lines; systems (line blocks) with their
// optional repeat and timing lines, checked for aligned bar lines; bars cut at the bar lines; and runs of
// bars that share a repeat instruction (bar blocks).
#include "import/tab_parser.h"

#include <algorithm>

namespace {

// Characters that bound a span on a repeat line: both parentheses, both slashes and the bar pipe.
// They are used both to recognize a repeat line and to collect its delimiter columns.
bool IsRepeatDelimiter(char c)
{
    return c == '(' || c == ')' || c == '/' || c == '\\' || c == '|';
}

} // namespace

// A staff line has at least one '-' and one '|', and its leftmost token is a drum starting at
// column 5 or earlier. A '-' outside the outermost pipes only logs a warning; the line still
// counts. For example "HH|x-x-|" has its HiHat token at 0, first pipe at 2 and first dash at 3, so
// it is accepted with no message. The method is not const because it reports problems through
// PrintError.
bool TabParser::IsStaffLine(int line)
{
    const std::string& text = tab_lines[static_cast<size_t>(line)];
    const size_t dash = text.find('-'), pipe = text.find('|');
    if (dash == std::string::npos || pipe == std::string::npos) return false;
    const TokenMap& tokens = line_tokens[static_cast<size_t>(line)];
    if (!tokens.empty() && IsDrumToken(tokens.begin()->second.token) && tokens.begin()->second.start <= 5) {
        if (dash < pipe)
            PrintError(static_cast<size_t>(line),
                "First '-' found before the first '|', please check the first bar starts with a '|'");
        if (text.rfind('|') < text.rfind('-'))
            PrintError(static_cast<size_t>(line),
                "Last '-' found after the last '|', please check the last bar ends with a '|'");
        return true;
    }
    // A line with dashes and pipes but no leading drum is reported only when it is not one of the
    // other two kinds of line a system may carry.
    if (!IsRepeatLine(line) && !IsTimingLine(line))
        PrintError(static_cast<size_t>(line),
            "Possible staff line but drum unknown '" + text.substr(0, pipe) + "'. This could generate unwanted bars.");
    return false;
}

bool TabParser::IsRepeatLine(int line) const
{
    const TokenMap& tokens = line_tokens[static_cast<size_t>(line)];
    if (tokens.empty()) return false;
    const std::string& text = tab_lines[static_cast<size_t>(line)];
    // Any delimiter is enough, so a plain '|' satisfies this check. A Repeat or Ending token is
    // still required.
    if (std::none_of(text.begin(), text.end(), IsRepeatDelimiter)) return false;
    return std::any_of(tokens.begin(), tokens.end(),
        [](const auto& t) { return t.second.token == Repeat || t.second.token == Ending; });
}

bool TabParser::IsTimingLine(int line) const
{
    const std::string& text = tab_lines[static_cast<size_t>(line)];
    // The test does not look at positions: a '1', a '2' and any one of "()|" anywhere on the line
    // qualify it, as in "|1 + 2 + |".
    return text.find('1') != std::string::npos && text.find('2') != std::string::npos
        && text.find_first_of("()|") != std::string::npos;
}

ColumnSet TabParser::FindPipeLocations(int line) const
{
    ColumnSet pipes;
    const std::string& text = tab_lines[static_cast<size_t>(line)];
    // Scanning left to right yields ascending columns, each once, as ColumnSet requires.
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '|') pipes.push_back(i);
    return pipes;
}

ColumnSet TabParser::FindPipeLocationsRepeat(int line) const
{
    ColumnSet pipes;
    const std::string& text = tab_lines[static_cast<size_t>(line)];
    for (size_t i = 0; i < text.size(); i++)
        if (IsRepeatDelimiter(text[i])) pipes.push_back(i);
    return pipes;
}

bool TabParser::IsValidLineBlock(LineBlock& block)
{
    // The repeat and timing pipes are filled first so that they can be checked against the staff
    // pipes below.
    if (block.repeat_line >= 0) block.repeat_pipes = FindPipeLocationsRepeat(block.repeat_line);
    if (block.timing_line >= 0) block.timing_pipes = FindPipeLocations(block.timing_line);
    const ColumnSet first = FindPipeLocations(block.first_line);
    for (int line = block.first_line + 1; line <= block.last_line; line++)
        if (FindPipeLocations(line) != first) {
            PrintError(static_cast<size_t>(block.first_line), "Misaligned block of staff lines start");
            PrintError(static_cast<size_t>(block.last_line), "Misaligned block of staff lines end");
            return false;
        }
    block.staff_pipes = first;
    // binary_search depends on the staff pipes being ascending. An empty set passes, which covers
    // a system without that kind of line.
    const auto within_staff = [&](const ColumnSet& pipes) {
        return std::all_of(
            pipes.begin(), pipes.end(), [&](uint64_t p) { return std::binary_search(first.begin(), first.end(), p); });
    };
    // A misaligned repeat or timing line is detached from the system, but the system stays valid.
    if (!within_staff(block.repeat_pipes)) {
        PrintError(static_cast<size_t>(block.repeat_line),
            "Repetition information not aligned with the staff lines, ignoring it");
        block.repeat_line = -1;
        block.repeat_pipes.clear();
    }
    if (!within_staff(block.timing_pipes)) {
        PrintError(
            static_cast<size_t>(block.timing_line), "Timing information not aligned with the staff lines, ignoring it");
        block.timing_line = -1;
        block.timing_pipes.clear();
    }
    return true;
}

std::vector<TabParser::BarBlock> TabParser::LineBlockToBarBlocks(const LineBlock& block)
{
    std::vector<BarBlock> result;
    // Bars lie between neighbouring staff pipes, so fewer than two pipes give no bars.
    if (block.staff_pipes.size() < 2) return result;
    const std::string& first = tab_lines[static_cast<size_t>(block.first_line)];

    std::vector<Bar> cut;
    std::vector<uint64_t> left_columns;
    int number = 1;
    for (size_t p = 0; p + 1 < block.staff_pipes.size(); p++, number++) {
        // bars_cut counts across every system. Once the cap is reached, this and every later
        // system stop at once, and the message is printed only the first time.
        if (bars_cut >= kMaxSongBars) {
            if (!too_many_bars)
                PrintError(static_cast<size_t>(block.first_line), "Too many bars, ignoring the rest of the tab");
            too_many_bars = true;
            break;
        }
        bars_cut++;
        const uint64_t left = block.staff_pipes[p], right = block.staff_pipes[p + 1];
        uint64_t start = left, stop = right;
        // A space next to a bar line on the first staff line narrows the bar for every line of the
        // system. For "| x-x- |" the pipes are at 0 and 7, so start=1 and stop=6, and the bar text
        // is columns 2 to 5, "x-x-".
        if (left + 1 < first.size() && first[left + 1] == ' ') start = left + 1;
        if (right < first.size() && right > 0 && first[right - 1] == ' ') stop = right - 1;
        Bar bar;
        const auto columns = [&](const std::string& text) {
            // The text lies strictly between start and stop, clipped to this line's length. It is
            // empty when no column lies between them or the line ends first.
            if (start + 1 >= stop || start + 1 >= text.size()) return std::string();
            return text.substr(start + 1, std::min<uint64_t>(stop, text.size()) - (start + 1));
        };
        for (int line = block.first_line; line <= block.last_line; line++) {
            const TokenMap& tokens = line_tokens[static_cast<size_t>(line)];
            // A staff line's drum is its leftmost token, with Snare1 when it has none. Keying by
            // the line as well keeps two lines of the same drum apart.
            const Token drum = tokens.empty() ? Snare1 : tokens.begin()->second.token;
            bar.staff_text[{ line, drum }] = columns(tab_lines[static_cast<size_t>(line)]);
        }
        if (block.timing_line >= 0) {
            const std::string& timing = tab_lines[static_cast<size_t>(block.timing_line)];
            // A timing line that does not reach past the bar's right edge leaves bar.timing empty.
            if (timing.size() > stop) bar.timing = columns(timing);
        }
        bar.repeat_line = block.repeat_line;
        bar.timing_line = block.timing_line;
        bar.number = number;
        cut.push_back(std::move(bar));
        // This runs parallel to cut. The left pipe of each bar is matched against the repeat spans
        // below.
        left_columns.push_back(left);
    }

    // Without a repeat line, all bars form one block with the default play count of 1 and no
    // ending.
    if (block.repeat_line < 0) {
        BarBlock all;
        all.bars = std::move(cut);
        result.push_back(std::move(all));
        return result;
    }

    // Repeat spans: between two repeat delimiters, the last repeat or ending token inside them.
    struct Span {
        uint64_t a, b;
        Token token;
        int number;
    };
    // The map is keyed by the left delimiter, so spans are walked left to right and a later token
    // in the same pair replaces an earlier one.
    std::map<uint64_t, Span> spans;
    for (const auto& [column, t] : line_tokens[static_cast<size_t>(block.repeat_line)]) {
        (void)column;
        if (t.token != Repeat && t.token != Ending) continue;
        // The first pair of neighbouring delimiters around the token: the first whose right one is at or
        // after its end, if its left one is at or before its start.
        const ColumnSet& pipes = block.repeat_pipes;
        if (pipes.size() < 2) continue;
        // The search starts after the first delimiter so that right - 1 always exists. For pipes
        // {0,10,20} and a token at columns 12 to 14, right is 20 and its left neighbour is 10 ≤
        // 12, giving the span [10,20].
        const auto right = std::lower_bound(pipes.begin() + 1, pipes.end(), t.end);
        if (right == pipes.end() || *(right - 1) > t.start) continue;
        spans[*(right - 1)] = { *(right - 1), *right, t.token, t.number };
    }

    BarBlock building;
    auto span = spans.begin();
    bool in_span = false; // the block under construction belongs to the current span
    // Only the first and third branches consume a bar. The second closes the current block and
    // moves to the next span without advancing i. For pipes {0,5,10,15} and span [5,15] with
    // Repeat 3, the bar at 0 forms one block and the bars at 5 and 10 form a block that plays 3
    // times.
    for (size_t i = 0; i < cut.size();) {
        const uint64_t left = left_columns[i];
        if (span == spans.end() || left < span->second.a) {
            building.bars.push_back(std::move(cut[i]));
            i++;
        } else if (left >= span->second.b) {
            result.push_back(std::move(building));
            building = BarBlock();
            in_span = false;
            ++span;
        } else {
            if (!in_span) {
                if (!building.bars.empty()) result.push_back(std::move(building));
                building = BarBlock();
                // An ending block keeps play count 1 and stores the ending number. A repeat count
                // is clamped to kMaxPlayCount.
                if (span->second.token == Ending) {
                    building.ending = span->second.number;
                } else if (span->second.number > kMaxPlayCount) {
                    PrintError(static_cast<size_t>(block.repeat_line),
                        "Repeat count " + std::to_string(span->second.number) + " is too large, playing it "
                            + std::to_string(kMaxPlayCount) + " times");
                    building.play_count = kMaxPlayCount;
                } else {
                    building.play_count = span->second.number;
                }
                in_span = true;
            }
            building.bars.push_back(std::move(cut[i]));
            i++;
        }
    }
    // This flushes the bars after the last span, or the open span block when the bars run out
    // inside it.
    if (!building.bars.empty()) result.push_back(std::move(building));
    return result;
}

void TabParser::FindLineBlocks()
{
    const int count = static_cast<int>(tab_lines.size());
    for (int k = 0; k < count;) {
        // Lines that are not staff lines are skipped here, but IsStaffLine still logs them when
        // they look like unknown drums.
        if (!IsStaffLine(k)) {
            k++;
            continue;
        }
        LineBlock block;
        block.first_line = k;
        if (k > 0) {
            // A repeat line above is preferred over a timing line above. Only one of the two is
            // taken from above.
            if (IsRepeatLine(k - 1))
                block.repeat_line = k - 1;
            else if (IsTimingLine(k - 1))
                block.timing_line = k - 1;
        }
        int last = k;
        // A system is the longest run of consecutive staff lines.
        while (last + 1 < count && IsStaffLine(last + 1))
            last++;
        block.last_line = last;
        int next = last + 1;
        if (next < count) {
            // A line below of the same kind replaces the one found above. A repeat line above and
            // a timing line below are both kept.
            if (IsRepeatLine(next)) {
                block.repeat_line = next;
                next++;
            } else if (IsTimingLine(next)) {
                block.timing_line = next;
                next++;
            }
        }
        if (IsValidLineBlock(block))
            for (BarBlock& b : LineBlockToBarBlocks(block))
                bar_blocks.push_back(std::move(b));
        // Scanning resumes after the system and the line taken from below, so that line is not
        // tested as a staff line.
        k = next;
    }
}
