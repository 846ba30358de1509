// The beat pattern table, generated from the notation rule (see beat_patterns.h for the record layout).
//
// Values: a note or rest of d ticks (48 per quarter) is a 32nd (6), triplet 16th (8), 16th (12), triplet
// 8th (16), dotted 16th (18), 8th (24) or dotted 8th (36). Rule: an empty beat is a quarter rest; eighth
// triplets when the notes lie on 0, 16, 32 and one is a triplet-only tick; the whole beat on the sixteenth
// grid when the notes lie on 0, 12, 24, 36; otherwise each half beat by itself, as sixteenth triplets when
// it holds a triplet-only tick, else on the 32nd grid.
#include "engrave/beat_patterns.h"

#include <algorithm>
#include <mutex>

namespace {

const int kTick[12] = { 0, 6, 8, 12, 16, 18, 24, 30, 32, 36, 40, 42 };

bool IsTripletOnly(int tick)
{
    return tick == 8 || tick == 16 || tick == 32 || tick == 40;
}
bool IsDupleOnly(int tick)
{
    return tick % 6 == 0 && tick % 24 != 0 && !IsTripletOnly(tick);
}
bool OnSixteenthGrid(int tick)
{
    return tick % 12 == 0;
}

// 6: 32nd; 8, 12, 18: sixteenth values; 16, 24, 36: eighth values; 48: a quarter rest.
int RestKind(int length)
{
    if (length == 48) return 0;
    if (length == 6) return 3;
    return length == 16 || length == 24 || length == 36 ? 1 : 2;
}
int BeamsNeeded(int length)
{
    if (length == 6) return 3;
    return length == 16 || length == 24 || length == 36 ? 1 : 2;
}

struct Note {
    int tick, length;
    int half; // 0 or 1 in case 4 (halves notated apart), -1 when the whole beat is one unit
};

bool HasRecord(int mask)
{
    if (mask == 1) return false; // tick 0 alone
    for (int half = 0; half < 2; half++) {
        bool duple = false, triplet = false;
        for (int p = half * 6; p < half * 6 + 6; p++)
            if (mask & (1 << p)) duple |= IsDupleOnly(kTick[p]), triplet |= IsTripletOnly(kTick[p]);
        if (duple && triplet) return false;
    }
    return true;
}

BeatPattern Notate(int mask)
{
    BeatPattern r;
    std::vector<int> ticks;
    for (int p = 0; p < 12; p++)
        if (mask & (1 << p)) ticks.push_back(kTick[p]);
    auto add_rest = [&](int tick, int length) {
        r.rests.push_back({ tick, RestKind(length) });
        if (length == 18 || length == 36) r.dots.push_back(tick);
    };
    std::vector<Note> notes;
    auto add_notes = [&](const std::vector<int>& at, int end, int half, bool fixed_length, int length) {
        for (size_t i = 0; i < at.size(); i++) {
            const int d = fixed_length ? length : (i + 1 < at.size() ? at[i + 1] : end) - at[i];
            notes.push_back({ at[i], d, half });
            if (d == 18 || d == 36) r.dots.push_back(at[i]);
        }
    };
    const bool has_triplet = std::any_of(ticks.begin(), ticks.end(), IsTripletOnly);
    const bool whole_triplet
        = has_triplet && std::all_of(ticks.begin(), ticks.end(), [](int t) { return t % 16 == 0; });
    const bool whole_sixteenths = std::all_of(ticks.begin(), ticks.end(), OnSixteenthGrid);
    bool halves = false;

    if (ticks.empty()) {
        r.rests.push_back({ 0, 0 });
        return r;
    } else if (whole_triplet) {
        r.triplets.push_back(16);
        for (int t : { 0, 16, 32 })
            if (std::find(ticks.begin(), ticks.end(), t) == ticks.end()) add_rest(t, 16);
        add_notes(ticks, 48, -1, true, 16);
    } else if (whole_sixteenths) {
        if (ticks[0] > 0) add_rest(0, ticks[0]);
        add_notes(ticks, 48, -1, false, 0);
    } else {
        halves = true;
        for (int half = 0; half < 2; half++) {
            const int s = half * 24;
            std::vector<int> in;
            for (int t : ticks)
                if (t >= s && t < s + 24) in.push_back(t);
            if (std::any_of(in.begin(), in.end(), IsTripletOnly)) {
                r.triplets.push_back(half ? 32 : 8);
                for (int t : { s, s + 8, s + 16 })
                    if (std::find(in.begin(), in.end(), t) == in.end()) add_rest(t, 8);
                add_notes(in, s + 24, half, true, 8);
            } else if (in.empty()) {
                add_rest(s, 24);
            } else {
                if (in[0] > s) add_rest(s, in[0] - s);
                add_notes(in, s + 24, half, false, 0);
            }
        }
    }

    // The beam group: every note, except the lone note of a half that follows a rest off the sixteenth
    // grid, and the lone sixteenth-grid note of four masks that read better flagged.
    std::vector<Note> group;
    std::vector<Note> flagged;
    int excluded = -1;
    if (ticks == std::vector<int> { 12, 24, 30 } || ticks == std::vector<int> { 12, 30, 36 }
        || ticks == std::vector<int> { 12, 36, 42 })
        excluded = 12;
    if (ticks == std::vector<int> { 6, 18, 36 }) excluded = 36;
    for (const Note& n : notes) {
        bool out = n.tick == excluded;
        if (halves) {
            const int count = static_cast<int>(
                std::count_if(notes.begin(), notes.end(), [&](const Note& m) { return m.half == n.half; }));
            if (count == 1 && n.tick > n.half * 24 && !OnSixteenthGrid(n.tick)) out = true;
        }
        (out ? flagged : group).push_back(n);
    }
    if (group.size() == 1) flagged.push_back(group[0]), group.clear();
    for (const Note& n : flagged)
        r.flags.push_back({ n.tick, BeamsNeeded(n.length) });
    std::sort(r.flags.begin(), r.flags.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    if (group.size() < 2) return r;

    r.beams.push_back({ group.front().tick, 1, group.back().tick });
    for (int level = 2; level <= 3; level++) {
        const int stub = level == 2 ? 6 : 3;
        size_t i = 0;
        while (i < group.size()) {
            if (BeamsNeeded(group[i].length) < level) {
                i++;
                continue;
            }
            size_t j = i;
            while (j + 1 < group.size() && BeamsNeeded(group[j + 1].length) >= level
                && (!halves || group[j + 1].half == group[i].half))
                j++;
            if (j > i) {
                r.beams.push_back({ group[i].tick, level, group[j].tick });
            } else {
                // A run of one note: a stub towards the group's (or, by halves, the half's) inside.
                const Note& n = group[i];
                bool first, last;
                if (halves) {
                    first = std::find_if(group.begin(), group.end(), [&](const Note& m) { return m.half == n.half; })
                                ->tick
                        == n.tick;
                    last = std::find_if(group.rbegin(), group.rend(), [&](const Note& m) { return m.half == n.half; })
                               ->tick
                        == n.tick;
                } else {
                    first = i == 0;
                    last = i + 1 == group.size();
                }
                bool right = first && !last;
                if (first && last) right = n.half == 0;
                r.beams.push_back({ n.tick, level, n.tick + (right ? stub : -stub) });
            }
            i = j + 1;
        }
    }
    return r;
}

struct Table {
    int16_t offsets[4096];
    std::vector<int8_t> data;
};

const Table& TheTable()
{
    static Table table;
    static std::once_flag built;
    std::call_once(built, [] {
        for (int mask = 0; mask < 4096; mask++) {
            if (!HasRecord(mask)) {
                table.offsets[mask] = -1;
                continue;
            }
            table.offsets[mask] = static_cast<int16_t>(table.data.size());
            const BeatPattern p = Notate(mask);
            auto put = [&](int v) { table.data.push_back(static_cast<int8_t>(static_cast<uint8_t>(v))); };
            put(static_cast<int>(p.rests.size()));
            for (const auto& rest : p.rests)
                put(rest.tick | rest.kind << 6);
            put(static_cast<int>(p.dots.size()));
            for (int d : p.dots)
                put(d);
            put(static_cast<int>(p.flags.size()));
            for (const auto& f : p.flags)
                put(f.tick | f.kind << 6);
            put(static_cast<int>(p.triplets.size()));
            for (int t : p.triplets)
                put(t);
            put(static_cast<int>(p.beams.size()));
            for (const auto& b : p.beams)
                put(b.start | b.level << 6), put(b.end);
        }
    });
    return table;
}

} // namespace

const int16_t* BeatPatternOffsets()
{
    return TheTable().offsets;
}

const std::vector<int8_t>& BeatPatternData()
{
    return TheTable().data;
}

bool GetBeatPattern(int mask, BeatPattern& out)
{
    const Table& t = TheTable();
    if (mask < 0 || mask >= 4096 || t.offsets[mask] < 0) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(t.data.data()) + t.offsets[mask];
    out = BeatPattern {};
    for (int n = *p++; n > 0; n--, p++)
        out.rests.push_back({ *p & 63, *p >> 6 });
    for (int n = *p++; n > 0; n--, p++)
        out.dots.push_back(*p & 63);
    for (int n = *p++; n > 0; n--, p++)
        out.flags.push_back({ *p & 63, *p >> 6 });
    for (int n = *p++; n > 0; n--, p++)
        out.triplets.push_back(static_cast<int8_t>(*p));
    for (int n = *p++; n > 0; n--, p += 2)
        out.beams.push_back({ p[0] & 63, p[0] >> 6, static_cast<int8_t>(p[1]) });
    return true;
}
