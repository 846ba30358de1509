// The playing order of the road map: a walk over the bars with a pass counter for the repeated section and
// one jump, bounded by the bars' counts.
#include "score/road_map.h"

#include "platform/errors.h"
#include "platform/messages.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whether a jump ends at "To Coda" or at Fine; the walk and the validation test the jump's kind
// through these two.
bool AlCoda(Jump j)
{
    return j == Jump::DaCapoAlCoda || j == Jump::DalSegnoAlCoda;
}

bool AlFine(Jump j)
{
    return j == Jump::DaCapoAlFine || j == Jump::DalSegnoAlFine;
}

// The index of the first bar whose marks hold the given bit, or -1 when no bar has it; a D.S. and
// "To Coda" always go to the first such bar, even when later bars carry the mark too.
int FirstBarWith(const std::vector<Bar>& song, uint8_t mark)
{
    for (int i = 0; i < static_cast<int>(song.size()); i++)
        if (song[static_cast<size_t>(i)].marks & mark) return i;
    return -1;
}

} // namespace

// None, and any value outside the enum, falls out of the switch to the empty string.
const char* JumpName(Jump jump)
{
    switch (jump) {
    case Jump::DaCapo:
        return "D.C.";
    case Jump::DaCapoAlCoda:
        return "D.C. al Coda";
    case Jump::DaCapoAlFine:
        return "D.C. al Fine";
    case Jump::DalSegno:
        return "D.S.";
    case Jump::DalSegnoAlCoda:
        return "D.S. al Coda";
    case Jump::DalSegnoAlFine:
        return "D.S. al Fine";
    case Jump::None:
        break;
    }
    return "";
}

// Keeps the last set bit among the 16 a pass can name: passes 1 and 3 (bits 0 and 2) give 3, and
// bits above pass 16 are ignored.
int HighestPass(uint16_t endings)
{
    int highest = 0;
    for (int p = 1; p <= kMaxPasses; p++)
        if (endings & (1u << (p - 1))) highest = p;
    return highest;
}

// A pass with set neighbours on both sides is skipped, and a pass that ends a run is written after
// an en dash. Passes 1, 2, 3 and 5 give "1.", skip 2, add the dash and "3.", then ", 5."; passes 1
// and 2 alone give "1." and the dash with "2.".
std::string EndingText(uint16_t endings)
{
    std::string text;
    for (int p = 1; p <= kMaxPasses; p++) {
        if (!(endings & (1u << (p - 1)))) continue;
        const bool before = p > 1 && (endings & (1u << (p - 2)));
        const bool after = p < kMaxPasses && (endings & (1u << p));
        if (before && after) continue;
        if (before)
            text += "\u2013" + std::to_string(p) + ".";
        else
            text += (text.empty() ? "" : ", ") + std::to_string(p) + ".";
    }
    return text;
}

bool JumpsToSegno(Jump jump)
{
    return jump == Jump::DalSegno || jump == Jump::DalSegnoAlCoda || jump == Jump::DalSegnoAlFine;
}

bool HasRoadMap(const Bar& bar)
{
    return bar.repeat_count != kDefaultRepeatCount || bar.endings != 0 || bar.marks != 0 || bar.jump != Jump::None
        || !bar.section.empty();
}

PlayingOrder MakePlayingOrder(const std::vector<Bar>& song)
{
    const int n = static_cast<int>(song.size());
    // The ordinary bars each simile bar stands for, by the bars' order (not by the playing order).
    std::vector<int> sources(2 * static_cast<size_t>(n), -1);
    std::vector<int> source_count(static_cast<size_t>(n), 0);
    SimileSources similes;
    // SimileSources must see the bars in their order, so every simile bar's sources are found in
    // one pass before the walk, which visits bars out of order and more than once; each bar owns
    // two slots in sources.
    for (int i = 0; i < n; i++)
        source_count[static_cast<size_t>(i)]
            = similes.Next(song[static_cast<size_t>(i)], i, &sources[2 * static_cast<size_t>(i)]);
    // The last pass of each run of bars with endings: what the endings take after a jump.
    std::vector<int> last_pass(static_cast<size_t>(n), 0);
    // Each maximal run of consecutive bars with endings gives all its bars the run's highest pass:
    // endings 1, 1, 2 give 2 to all three, so after a jump only the pass-2 bar plays. A bar
    // without endings keeps 0, and since j stays at i the step moves on by one.
    for (int i = 0; i < n;) {
        int j = i, highest = 0;
        for (; j < n && song[static_cast<size_t>(j)].endings != 0; j++)
            highest = std::max(highest, HighestPass(song[static_cast<size_t>(j)].endings));
        for (int k = i; k < j; k++)
            last_pass[static_cast<size_t>(k)] = highest;
        i = j > i ? j : i + 1;
    }

    PlayingOrder order;
    order.first_entry.assign(static_cast<size_t>(n), -1);
    int start = 0; // the repeated section's first bar; -1 after an end repeat until the next begin repeat
    int pass = 1;
    bool returning = false; // the walk is back at the section's start for another pass
    Jump jumped = Jump::None;
    // pc is the bar being played and pass the current section's pass; the walk ends past the last
    // bar, at Fine after al Fine, or when the order holds kMaxPlayedBars entries.
    for (int pc = 0; order.bars.size() < kMaxPlayedBars;) {
        if (pc >= n) {
            // A begin repeat that no end repeat closed is played twice to the end.
            if (jumped == Jump::None && start > 0 && pass < 2) {
                pass++;
                pc = start;
                returning = true;
                continue;
            }
            break;
        }
        const Bar& bar = song[static_cast<size_t>(pc)];
        // returning keeps the jump back to the section's first bar from counting as a new section,
        // which would reset pass to 1 and repeat without end. A new begin repeat while an earlier
        // one (not the song's start) is still open is reported, then takes its place.
        if (bar.begin_repeat && !returning) {
            if (start > 0 && jumped == Jump::None) std::printf("%s\n", msg::kNoEndRepeat);
            start = pc;
            pass = 1;
        }
        returning = false;
        // A bar with endings plays only when its endings hold the wanted pass, which after a jump
        // is its run's last pass; a skipped bar leaves before its end repeat is looked at, so the
        // repeat is skipped with it.
        if (bar.endings != 0) {
            const int wanted = jumped != Jump::None ? last_pass[static_cast<size_t>(pc)] : pass;
            if (wanted < 1 || !(bar.endings & (1u << (wanted - 1)))) {
                pc++;
                continue;
            }
        }
        // Only the first arrival is stored; later passes leave first_entry at the bar's earliest
        // entry.
        if (order.first_entry[static_cast<size_t>(pc)] < 0)
            order.first_entry[static_cast<size_t>(pc)] = static_cast<int>(order.bars.size());
        // A simile bar adds one entry per source bar, each naming the simile bar; with no sources
        // it adds none.
        if (bar.simile == 0) {
            order.bars.push_back({ pc, -1 });
        } else {
            for (int k = 0; k < source_count[static_cast<size_t>(pc)]; k++)
                order.bars.push_back({ sources[2 * static_cast<size_t>(pc) + static_cast<size_t>(k)], pc });
        }
        // The bar's entries are already added, so the jump happens at its end. jumped stays set
        // for the rest of the walk, so no second jump is taken; a D.S. whose segno is missing
        // finds -1 and goes on forward, yet still counts as jumped.
        if (jumped == Jump::None && bar.jump != Jump::None) {
            const bool segno
                = bar.jump == Jump::DalSegno || bar.jump == Jump::DalSegnoAlCoda || bar.jump == Jump::DalSegnoAlFine;
            const int target = segno ? FirstBarWith(song, kSegno) : 0;
            jumped = bar.jump;
            if (target >= 0) {
                pc = target;
                continue;
            }
        }
        if (jumped != Jump::None && (bar.marks & kToCoda) && AlCoda(jumped)) {
            const int coda = FirstBarWith(song, kCoda);
            // Only a coda after the current bar is taken, so this step never leads back.
            if (coda > pc) {
                pc = coda;
                continue;
            }
        }
        // The Fine bar's entries were added above, so it sounds before the order ends.
        if (jumped != Jump::None && (bar.marks & kFine) && AlFine(jumped)) break;
        // End repeats count only before a jump. With a count of 3 the walk goes back twice (pass 1
        // to 2, 2 to 3) and on pass 3 closes the section by setting start to -1; an end repeat met
        // while start is -1 is reported and played through.
        if (bar.end_repeat && jumped == Jump::None) {
            if (start == -1) {
                std::printf("%s\n", msg::kNoStartRepeat);
            } else if (pass < std::clamp(bar.repeat_count, 1, kMaxRepeatCount)) {
                pass++;
                pc = start;
                returning = true;
                continue;
            } else {
                start = -1;
            }
        }
        pc++;
    }
    // Bars never played point where the playing goes on after them.
    int next = static_cast<int>(order.bars.size());
    // Backwards, each unplayed bar takes the first entry of the next played bar after it: if bar 8
    // first sounds at entry 6, an unplayed bar 7 gets 6; unplayed bars at the song's end get the
    // order's length.
    for (int i = n - 1; i >= 0; i--) {
        int& entry = order.first_entry[static_cast<size_t>(i)];
        if (entry < 0)
            entry = next;
        else
            next = entry;
    }
    return order;
}

namespace {

// Error text with a one-based bar number: index 3 gives "bar 4: " and the text.
std::string At(int bar, const std::string& what)
{
    return "bar " + std::to_string(bar + 1) + ": " + what;
}

// The runs of bars with endings that follow one another form a set; each run names its passes.
bool ValidEndings(const std::vector<Bar>& song, std::string* error)
{
    const int n = static_cast<int>(song.size());
    bool open = true; // inside a repeated section (the first starts with the song)
    for (int i = 0; i < n;) {
        const Bar& bar = song[static_cast<size_t>(i)];
        // Between endings the repeat signs open and close sections; a bar with both signs leaves
        // the section closed.
        if (bar.endings == 0) {
            if (bar.begin_repeat) open = true;
            if (bar.end_repeat) open = false;
            i++;
            continue;
        }
        // Endings need an open section, unless their first bar itself begins a repeat.
        if (!open && !bar.begin_repeat) return Fail(error, At(i, "endings outside a repeated section"));
        int end = i;
        while (end < n && song[static_cast<size_t>(end)].endings != 0)
            end++;
        uint16_t passes = 0;
        int count = 0, highest = 0;
        // Each stretch of bars with the same mask is one ending. Endings 1, 1, 2 are a pass-1
        // ending over two bars, which must close with an end repeat whose count becomes the
        // section's, then a pass-2 ending that may end without one since it is last.
        for (int run = i; run < end;) {
            const uint16_t mask = song[static_cast<size_t>(run)].endings;
            int last = run;
            while (last + 1 < end && song[static_cast<size_t>(last + 1)].endings == mask)
                last++;
            if (mask & passes) return Fail(error, At(run, "endings that repeat passes of the ones before"));
            passes |= mask;
            highest = std::max(highest, HighestPass(mask));
            for (int k = run; k <= last; k++) {
                const Bar& b = song[static_cast<size_t>(k)];
                // Only the set's first bar may begin a repeat, and an end repeat may stand only on
                // an ending's last bar.
                if (k > i && b.begin_repeat) return Fail(error, At(k, "a begin repeat inside the endings"));
                if (b.end_repeat && k != last) return Fail(error, At(k, "an end repeat inside an ending"));
            }
            const Bar& closing = song[static_cast<size_t>(last)];
            if (closing.end_repeat) {
                // The first end repeat of the set fixes the count and each later one must match
                // it.
                if (count != 0 && closing.repeat_count != count)
                    return Fail(error, At(last, "the end repeats of these endings differ in their counts"));
                count = closing.repeat_count;
            } else if (last + 1 < end) {
                return Fail(error, At(last, "an ending that another follows needs an end repeat"));
            }
            run = last + 1;
        }
        // A set needs at least one end repeat, and none of its passes may exceed the count: a
        // pass-3 ending under a count of 2 is refused.
        if (count == 0) return Fail(error, At(i, "endings without an end repeat"));
        if (highest > count)
            return Fail(error,
                At(i,
                    "an ending for pass " + std::to_string(highest) + " of a section played " + std::to_string(count)
                        + " times"));
        // A set of endings closes its section, so the next set needs its own begin repeat.
        open = false;
        i = end;
    }
    return true;
}

} // namespace

bool ValidRoadMap(const std::vector<Bar>& song, std::string* error)
{
    int jumps = 0;
    uint8_t marks = 0;
    Jump jump = Jump::None;
    for (int i = 0; i < static_cast<int>(song.size()); i++) {
        const Bar& bar = song[static_cast<size_t>(i)];
        // Per bar: the count in range and only on an end repeat, mark bits and jump among those
        // defined, and a section mark within the byte limit with no byte below 0x20; bytes of
        // multibyte UTF-8 characters are 0x80 or above and pass.
        if (bar.repeat_count < kDefaultRepeatCount || bar.repeat_count > kMaxRepeatCount)
            return Fail(error, At(i, "played " + std::to_string(bar.repeat_count) + " times (2 to 99 are possible)"));
        if (bar.repeat_count != kDefaultRepeatCount && !bar.end_repeat)
            return Fail(error, At(i, "a repeat count without an end repeat"));
        if (bar.marks & ~(kSegno | kCoda | kToCoda | kFine)) return Fail(error, At(i, "an unknown mark"));
        if (static_cast<int>(bar.jump) > static_cast<int>(Jump::DalSegnoAlFine))
            return Fail(error, At(i, "an unknown jump"));
        if (bar.section.size() > kMaxSectionMarkLength) return Fail(error, At(i, "a section mark that is too long"));
        for (char c : bar.section)
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(error, At(i, "a section mark with a control character"));
        // jump keeps the last jump seen; as more than one is refused below, the checks after the
        // loop see the only one.
        if (bar.jump != Jump::None) {
            jumps++;
            jump = bar.jump;
        }
        marks |= bar.marks;
    }
    // Song-wide checks: the jump's targets must be among the marks gathered from every bar; the
    // endings are checked last.
    if (jumps > 1) return Fail(error, "more than one D.S. or D.C.");
    if (JumpsToSegno(jump) && !(marks & kSegno)) return Fail(error, "a D.S. without a segno");
    if ((marks & kToCoda) && !(marks & kCoda)) return Fail(error, "\"To Coda\" without a coda");
    if (AlCoda(jump) && !(marks & kToCoda)) return Fail(error, "al Coda without \"To Coda\"");
    if (AlFine(jump) && !(marks & kFine)) return Fail(error, "al Fine without Fine");
    return ValidEndings(song, error);
}
