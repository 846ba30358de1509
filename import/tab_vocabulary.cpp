// The importer's vocabulary: the 37 kinds of word with their keywords in dictionary order, the generic
// drum names, and the dictionary query that finds every keyword on a line. The query is linear in the
// line's length: one pass finds every keyword occurrence (by first character), the numbers after a
// position come from a table of where the next digit is, and the overlap test uses a prefix maximum of
// the token ends.
#include "import/tab_parser.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// This is one row of the vocabulary. The order of a row's keywords sets priority: the query tries
// keywords by token value and then in list order, and the first kept token covering a column wins.
struct KindWords {
    Token token;
    const char* name; // generic drum name, or null
    std::vector<const char*> keywords;
};

const std::vector<KindWords>& Vocabulary()
{
    // The table is built once on first use. HiHatSplash has a drum name but no keywords, so it
    // never enters the dictionary. Rows with a null name, including RideBell, get no generic drum
    // name.
    static const std::vector<KindWords> words = {
        { Title, nullptr, { "Song Title", "Song", "Title" } },
        { Composer, nullptr, { "Composer", "Drums", "Artist", "Band", "Drummer", "Written by", "Music" } },
        { Transcriber, nullptr,
            { "Tabber", "Tabs", "Made By", "Made by", "Tabbed by", "Tabbed By", "Transcription", "Transcribed by" } },
        { Timing, nullptr, { "Timing", "Time Counting", "Time Signature" } },
        { Tempo, nullptr, { "Tempo", "tempo", "Beat", "BPM", "Bpm", "bpm" } },
        { Repeat, nullptr, { "Repeat", "repeat", "Play", "play", "X", "x" } },
        { Ending, nullptr, { "." } },
        { Snare1, "Snare Drum 1",
            { "Snare Drum 1", "Snare Drum One", "Snare Drum #1", "Snare Drum Primary", "Primary Snare Drum",
                "First Snare Drum", "1st Snare Drum", "Snare Drum 1st", "Snare Drum", "1st SnD", "SnD 1st", "SnD #1",
                "SnD 1", "SnD", "SN", "Sn", "sn", "SD", "Sd", "sd", "S1", "S", "s" } },
        { Snare2, "Snare Drum 2",
            { "Snare Drum 2", "Snare Drum Two", "Snare Drum #2", "Second Snare Drum", "2nd Snare Drum",
                "Secondary Snare Drum", "Snare Drum Secondary", "Snare Drum Second", "Snare Drum 2nd", "2nd SnD",
                "SnD 2nd", "SnD 2", "SnD #2", "Snare", "SnD2", "S2" } },
        { Tom1, "Tom 1",
            { "Primary Tom", "Tom Primary", "First Tom", "Tom One", "1st Tom", "Tom #1", "Tom 1", "Tom1", "Tom", "T1",
                "t1", "T", "t" } },
        { Tom2, "Tom 2",
            { "Secondary Tom", "Tom Secondary", "Second Tom", "Tom Two", "2nd Tom", "Tom #2", "Tom 2", "Tom2", "T2",
                "t2" } },
        { Tom3, "Tom 3",
            { "Tom 3", "Tom3", "Tom Three", "Tome #3", "Big Tom", "Large Tom", "Third Tom", "3rd Tom", "T3", "t3" } },
        { Tom4, "Tom 4", { "Tom 4", "Tom4", "Tom Four", "Tome #4", "Fourth Tom", "4th Tom", "T4", "t4" } },
        { Tom5, "Tom 5", { "Tom 5", "Tom5", "Tom Five", "Tome #5", "Fifth Tom", "5th Tom", "T5", "t5" } },
        { VeryHighTom, "Very High Tom",
            { "Very Small Tom", "Very High Tom", "VHT", "VHt", "vHT", "vHt", "vht", "VST", "VSt", "vST", "vSt",
                "vst" } },
        { HighTom, "High Tom", { "Small Tom", "High Tom", "HT", "Ht", "ht", "ST", "St", "st" } },
        { MidTom, "Medium Tom", { "Medium Tom", "Mid Tom", "MT", "Mt", "mt" } },
        { FloorTom1, "Floor Tom 1",
            { "Floor Tom 1", "FloorTom1", "Floor Tom One", "Floor Tom #1", "First Floor Tom", "1st Floor Tom", "FlT1",
                "FT1", "FT", "Ft", "ft", "f", "F" } },
        { FloorTom2, "Floor Tom 2",
            { "Floor Tom 2", "FloorTom2", "Floor Tom Two", "Floor Tom #2", "Second Floor Tom", "2nd Floor Tom", "FlT2",
                "FT2", "Ft2", "ft2", "F2", "f2" } },
        { BassDrum1, "Bass Drum 1",
            { "Bass Drum 1", "Bass Drum One", "Bass Drum #1", "Bass Drum Primary", "Primary Bass Drum",
                "First Bass Drum", "1st Bass Drum", "Bass Drum 1st", "Bass Drum", "1st BD", "BD 1st", "1st Bd",
                "Bd 1st", "BD #1", "Bd #1", "Kick", "BD#1", "BD 1", "Bd 1", "BD1", "Bd1", "bd1", "B1", "BD", "B1", "Bd",
                "bd", "B", "b", "K", "k" } },
        { BassDrum2, "Bass Drum 2",
            { "Bass Drum 2", "Bass Drum Two", "Bass Drum #2", "Second Bass Drum", "2nd Bass Drum",
                "Secondary Bass Drum", "Bass Drum Secondary", "Bass Drum Second", "Bass Drum 2nd", "2nd BD", "BD 2nd",
                "2nd Bd", "Bd 2nd", "Bd #2", "BD #2", "BD 2", "Bd 2", "bd 2", "BD2", "Bd2", "bd2", "B2", "b2" } },
        { HiHat, "Hi-Hat", { "Hi Hat", "HiHat", "Hi-Hat", "HH", "Hh", "hh", "H", "h" } },
        { HiHatFoot, "Hi-Hat Foot",
            { "Hi Hat Foot", "Hi Hat with Foot", "Hi Hat w/ Foot", "HiHat Foot", "HHf", "HF", "Hf" } },
        { HiHatSplash, "Hi-Hat Splash", {} },
        { Crash1, "Crash Cymbal",
            { "Crash Cymbal 1", "Crash Cymbal", "Cymbal 1", "Crash 1", "Cym1", "Cym", "Cr1", "cr1", "CC1", "Cc1", "cc1",
                "Cr", "cr", "CC", "Cc", "cc", "C1", "c1", "C", "c" } },
        { Crash2, "Crash Cymbal 2",
            { "Crash Cymbal 2", "Cymbal 2", "Crash 2", "Cym2", "Cr2", "cr2", "CC2", "Cc2", "cc2", "C2", "c2" } },
        { Crash3, "Crash Cymbal 3",
            { "Crash Cymbal 3", "Cymbal 3", "Crash 3", "Cym3", "Cr3", "cr3", "CC3", "Cc3", "cc3", "C3", "c3" } },
        { Ride, "Ride Cymbal", { "Ride Cymbal", "Ride", "RD", "Rd", "R" } },
        { RideBell, nullptr, { "Ride Bell", "RB", "Rb" } },
        { Splash1, "Splash Cymbal",
            { "Splash Cymbal 1", "Splash Cymbal", "Splash 1", "Splash", "SP1", "Sp1", "SP", "Sp" } },
        { Splash2, "Splash Cymbal 2", { "Splash Cymbal 2", "Splash 2", "SP2", "Sp2" } },
        { China, "China Cymbal", { "China Cymbal", "China", "Ch" } },
        { Percussion1, "Percussion 1",
            { "Percussion Line #1", "Percussion #1", "Percussion 1", "Percussion1", "Percussion One",
                "First Percussion", "1st Percussion", "Primary Percussion", "Percussion Primary", "Perc1" } },
        { Percussion2, "Percussion 2",
            { "Percussion Line #2", "Percussion #2", "Percussion 2", "Percussion2", "Percussion Two",
                "Second Percussion", "2nd Percussion", "Secondary Percussion", "Percussion Secondary", "Perc2" } },
        { Tambourine, "Tambourine", { "Tambourine", "Tamb", "Ta" } },
        { CowBell, "Cow Bell", { "Cow Bell", "CowB", "Cb" } },
        { WoodBlock, "Wood Block", { "Wood Block", "WoodB", "Wb" } },
    };
    return words;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal value of a run of digits; saturates instead of overflowing.
int RunValue(const std::string& line, uint64_t start, uint64_t end)
{
    // v never exceeds INT_MAX before being multiplied, so the long long cannot overflow. For
    // example, "99999999999" yields INT_MAX.
    long long v = 0;
    for (uint64_t i = start; i < end; i++) {
        v = v * 10 + (line[i] - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

// Where the next digit at or after each column is, and where digit runs end; built once per line that
// needs numbers, so that every lookup is constant time.
class NumberIndex {
public:
    // The index keeps a reference to the line, which must outlive it. The tables are built lazily
    // on the first lookup.
    explicit NumberIndex(const std::string& line)
        : line_(line)
    {
    }
    bool After(uint64_t& pos, uint64_t& end, int& number)
    {
        Build();
        const uint64_t n = line_.size();
        // A position past the line, or no digit from pos onward, gives kNoPosition and false.
        if (pos >= n || next_digit_[pos] == n) {
            pos = kNoPosition;
            return false;
        }
        pos = next_digit_[pos];
        uint64_t run_end = run_end_[pos];
        // Only the first 12 digits are valued, which keeps RunValue's loop short. Saturation
        // already caps the result.
        number = RunValue(line_, pos, std::min(run_end, pos + 12));
        // For "x 12" with pos 0, the digit is at 2 and the run ends at 4, which is the line's
        // length. So end becomes 3 and the number is 12.
        end = run_end == n ? n - 1 : run_end;
        return true;
    }

private:
    void Build()
    {
        if (built_) return;
        built_ = true;
        const uint64_t n = line_.size();
        // The extra entry at n is a sentinel meaning "no digit further right".
        next_digit_.assign(n + 1, static_cast<uint32_t>(n));
        run_end_.assign(n + 1, static_cast<uint32_t>(n));
        // This is one backward pass. For "a12b", next_digit_ is {1,1,2,4} and run_end_ is
        // {0,3,3,3}: a digit holds the end of its run, and a non-digit holds its own column.
        for (uint64_t i = n; i-- > 0;) {
            const bool d = IsDigit(line_[i]);
            next_digit_[i] = d ? static_cast<uint32_t>(i) : next_digit_[i + 1];
            run_end_[i] = d ? (i + 1 < n && IsDigit(line_[i + 1]) ? run_end_[i + 1] : static_cast<uint32_t>(i + 1))
                            : static_cast<uint32_t>(i);
        }
    }
    const std::string& line_;
    bool built_ = false;
    std::vector<uint32_t> next_digit_, run_end_;
};

// The tokens kept so far, for the overlap test: a new token is dropped when a kept token has start <= its
// start <= end. A few tokens are scanned; past that a Fenwick tree of the largest end over the start
// columns answers in logarithmic time, so that a long line full of tokens stays linear.
class SpanIndex {
public:
    explicit SpanIndex(uint64_t n)
        : n_(n)
    {
    }
    // Up to 32 spans are kept in a plain list. On the 33rd, the tree is allocated and every listed
    // span, the new one included, is replayed into it. From then on the list is unused.
    void Add(uint64_t start, uint64_t end)
    {
        if (tree_.empty()) {
            few_.push_back({ start, end });
            if (few_.size() <= 32) return;
            tree_.assign(n_ + 2, 0);
            for (const auto& [s, e] : few_)
                Insert(s, e);
            return;
        }
        Insert(start, end);
    }
    // This computes the largest end + 1 among tokens starting at or before s, which covers s when
    // it is at least s + 1. With a kept span from 3 to 7, s=7 gives 8 ≥ 8 (covered), and s=8 gives
    // 8 < 9 (free).
    bool Covers(uint64_t s) const
    {
        if (tree_.empty()) {
            for (const auto& [start, end] : few_)
                if (start <= s && s <= end) return true;
            return false;
        }
        uint64_t best = 0;
        // i & (~i + 1) is the lowest set bit of i. Subtracting it walks the prefix of start
        // columns 0 to s.
        for (uint64_t i = s + 1; i > 0; i -= i & (~i + 1))
            best = std::max(best, tree_[i]);
        return best >= s + 1;
    }

private:
    void Insert(uint64_t start, uint64_t end)
    {
        // Adding the lowest set bit walks up to every node whose range contains this start,
        // raising its maximum.
        for (uint64_t i = start + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] = std::max(tree_[i], end + 1);
    }
    uint64_t n_;
    std::vector<std::pair<uint64_t, uint64_t>> few_;
    std::vector<uint64_t> tree_; // by start column + 1: the largest end + 1
};

} // namespace

// These characters may border a keyword or precede a number. They decide whether a word stands
// alone.
bool IsSeparator(char ch)
{
    return ch == ' ' || ch == '(' || ch == ')' || ch == '-' || ch == ':' || ch == '=' || ch == '|';
}

bool FindNumberAfter(const std::string& line, uint64_t& pos, uint64_t& end, int& number)
{
    // Each call builds a fresh index, so it is linear in the line's length. DictionaryQuery shares
    // one index across a whole line instead.
    NumberIndex index(line);
    return index.After(pos, end, number);
}

bool FindNumberJustBefore(const std::string& line, uint64_t& pos, int& number)
{
    // pos may equal the line's length, so digits ending the line can be read.
    if (pos > line.size()) return false;
    uint64_t start = pos;
    while (start > 0 && IsDigit(line[start - 1]))
        start--;
    if (start == pos) return false;
    // As in NumberIndex, only the first 12 digits of the run are valued.
    number = RunValue(line, start, std::min(pos, start + 12));
    pos = start;
    return true;
}

void TabParser::BuildDictionaries()
{
    // Both maps are cleared first so that rebuilding does not duplicate keywords.
    dictionary.clear();
    drum_names.clear();
    for (const KindWords& k : Vocabulary()) {
        if (!k.keywords.empty()) {
            std::vector<std::string>& words = dictionary[k.token];
            for (const char* w : k.keywords)
                words.push_back(w);
        }
        if (k.name) drum_names[k.token] = k.name;
    }
}

// Keywords are numbered in the dictionary's order: by token value, then list order. This number is
// their priority in the query. The first byte is read as unsigned, so bytes 128 to 255 index
// safely, and empty keywords are skipped.
KeywordIndex::KeywordIndex(const Dictionary& dictionary)
{
    for (const auto& [token, words] : dictionary)
        for (const std::string& w : words) {
            if (w.empty()) continue;
            by_first[static_cast<unsigned char>(w[0])].push_back(static_cast<int>(keywords.size()));
            keywords.push_back({ token, w });
        }
}

TokenMap DictionaryQuery(const Dictionary& dictionary, const std::string& line)
{
    // This overload rebuilds the keyword index on every call.
    return DictionaryQuery(KeywordIndex(dictionary), line);
}

TokenMap DictionaryQuery(const KeywordIndex& index, const std::string& line)
{
    TokenMap found;
    const uint64_t n = line.size();
    if (n == 0) return found;
    const auto& keywords = index.keywords;

    // One pass finds the occurrences of every keyword, each search going on after its last occurrence;
    // then they are ordered by keyword (dictionary order), left to right within one keyword.
    std::vector<std::pair<int, uint64_t>> hits;
    // Occurrences of one keyword never overlap. For example, "cc" in "ccc" is found only at 0.
    std::vector<uint64_t> next_allowed(keywords.size(), 0);
    for (uint64_t c = 0; c < n; c++)
        for (int k : index.by_first[static_cast<unsigned char>(line[c])]) {
            const std::string& w = keywords[static_cast<size_t>(k)].text;
            // The length check comes before compare so that the comparison never runs past the
            // line.
            if (c < next_allowed[static_cast<size_t>(k)] || n - c < w.size() || line.compare(c, w.size(), w) != 0)
                continue;
            hits.push_back({ k, c });
            next_allowed[static_cast<size_t>(k)] = c + w.size();
        }
    // The stable sort keeps the left-to-right order within one keyword while ordering the hits by
    // priority.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    NumberIndex numbers(line);
    SpanIndex spans(n);
    // A word boundary is either the line's edge or a separator.
    const auto free_before = [&](uint64_t s) { return s == 0 || IsSeparator(line[s - 1]); };
    const auto free_after = [&](uint64_t e) { return e >= n || IsSeparator(line[e]); };
    for (const auto& [k, s] : hits) {
        const Token token = keywords[static_cast<size_t>(k)].token;
        const std::string& w = keywords[static_cast<size_t>(k)].text;
        {
            const uint64_t e = s + w.size();
            TokenFound t { token, s, e, 0 };
            bool keep = false;
            // The dot is kept only when a run of digits ends just before it and one of '|', '/' or
            // '(' precedes that run. The token then starts at that delimiter. For example, "|2."
            // gives start 0, end 3 and number 2. No word boundary is checked.
            if (token == Ending) {
                uint64_t start = s;
                int number = 0;
                if (FindNumberJustBefore(line, start, number) && start > 0) {
                    const char before = line[start - 1];
                    if (before == '|' || before == '/' || before == '(') {
                        t.start = start - 1;
                        t.number = number;
                        keep = true;
                    }
                }
            } else if (token == Repeat && (w == "X" || w == "x")) {
                uint64_t start = s, end = 0;
                int number = 0;
                if (FindNumberJustBefore(line, start, number)) {
                    t.start = start;
                    t.number = number;
                    keep = true;
                } else {
                    uint64_t pos = e;
                    if (numbers.After(pos, end, number)) {
                        t.end = end;
                        t.number = number;
                        keep = true;
                    }
                }
            } else if (token == Repeat) {
                uint64_t pos = e, end = 0;
                int number = 0;
                // Other repeat words need boundaries on both sides and a number somewhere after
                // them. An 'x' or 'X' directly after that number is included in the token.
                if (free_before(s) && free_after(e) && numbers.After(pos, end, number)) {
                    t.end = end + (end < n && (line[end] == 'x' || line[end] == 'X') ? 1 : 0);
                    const bool repeat = w == "Repeat" || w == "repeat";
                    // "Repeat N" plays N + 1 times, while "Play N" plays N times. The INT_MAX
                    // guard keeps the addition from overflowing. For example, "Repeat 2" gives 3,
                    // and "Play 2x" gives 2 with its end at 7.
                    t.number = repeat && number < INT_MAX ? number + 1 : number;
                    keep = true;
                }
            } else {
                keep = free_before(s) && free_after(e);
            }
            // Higher-priority tokens are tested and kept first. A later token whose start falls
            // within a kept token, or right at its end, is therefore discarded.
            if (!keep || spans.Covers(t.start)) continue;
            spans.Add(t.start, t.end);
            found.emplace(t.start, t);
        }
    }
    return found;
}

TabParser::TabParser()
{
    BuildDictionaries();
    // The range from Tom1 to FloorTom2 spans the numbered toms, VeryHighTom, HighTom, MidTom and
    // FloorTom1. Each starts as unused.
    for (int t = Tom1; t <= FloorTom2; t++)
        tom_used[static_cast<Token>(t)] = false;
}
