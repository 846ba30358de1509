// The MusicXML writer (pugixml builds the document; libzip packs .mxl).
#include "engrave/musicxml_export.h"
#include "platform/errors.h"

#include "engrave/beat_patterns.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "platform/replacing_file.h"
#include "score/gm_drums.h"
#include "score/road_map.h"
#include "score/score.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kDivisions = 48; // per quarter note: Ludra's positions are 48ths

// "D4".."G5" for line values 0..5 in half steps, read in the treble clef.
void DisplayPitch(float line, std::string& step, int& octave)
{
    static const char* const kSteps[11] = { "D", "E", "F", "G", "A", "B", "C", "D", "E", "F", "G" };
    static const int kOctaves[11] = { 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5 };
    const int i = std::clamp(static_cast<int>(std::lround(line * 2)), 0, 10);
    step = kSteps[i];
    octave = kOctaves[i];
}

struct Head {
    const char* name; // nullptr: the plain filled head
    bool hollow;
};
Head HeadOf(int glyph)
{
    switch (glyph) {
    case Codes::kNoteH:
        return { "normal", true };
    case Codes::kNoteX:
        return { "x", false };
    case Codes::kNoteXC:
        return { "circle-x", false };
    case Codes::kNoteC:
        return { "normal", true };
    case Codes::kNoteT:
        return { "triangle", false };
    case Codes::kNoteTH:
        return { "triangle", true };
    case Codes::kNoteD:
        return { "diamond", false };
    case Codes::kNoteDH:
        return { "diamond", true };
    default:
        return { nullptr, false };
    }
}

// The instrument of a track's stroke: one per track and General MIDI key.
std::string InstrumentId(int track, int key)
{
    return "P1-T" + std::to_string(track + 1) + "K" + std::to_string(key);
}

// The note type of a duration in 48ths (already scaled back from a tuplet), with a dot when it has one.
bool TypeOf(int normal, const char*& type, bool& dot)
{
    static const struct {
        int length;
        const char* type;
        bool dot;
    } kTypes[] = { { 192, "whole", false }, { 144, "half", true }, { 96, "half", false }, { 72, "quarter", true },
        { 48, "quarter", false }, { 36, "eighth", true }, { 24, "eighth", false }, { 18, "16th", true },
        { 12, "16th", false }, { 9, "32nd", true }, { 6, "32nd", false }, { 3, "64th", false } };
    for (const auto& t : kTypes)
        if (t.length == normal) {
            type = t.type, dot = t.dot;
            return true;
        }
    // A length no single note has: the longest type within it.
    for (const auto& t : kTypes)
        if (!t.dot && t.length <= normal) {
            type = t.type, dot = false;
            return true;
        }
    type = "64th", dot = false;
    return false;
}

// A sticking letter, written as a lyric under the note.
void AddSticking(pugi::xml_node note, const char* hand)
{
    pugi::xml_node lyric = note.append_child("lyric");
    lyric.append_attribute("number") = 1;
    lyric.append_child("syllabic").text().set("single");
    lyric.append_child("text").text().set(hand);
}

// pugixml's output into a string.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// How a note or rest is written: its length in divisions and as a type, its voice, its triplet and beams.
struct NoteShape {
    int duration;
    int voice;
    const char* type; // "quarter", "16th"
    bool dot = false;
    bool triplet = false; // three in the time of two
    const char* tuplet = nullptr; // "start" or "stop" on a triplet's first and last member
    std::vector<std::pair<int, const char*>> beams; // level, "begin" / "continue" / "end" / "forward hook"
};

class Writer {
public:
    // Writes the whole score to out, the measures one at a time (memory does not grow with the song).
    void Build(pugi::xml_writer& out);

private:
    void PartList(pugi::xml_node score);
    // A measure of bar shown_bar (a simile bar's measures show the bars they repeat as source).
    void Measure(pugi::xml_node part, int number, const Bar& source, int shown_bar, bool first_of_bar, bool last_of_bar,
        int simile_kind);
    // One voice of one quarter: the notes of mask in cell, the beat pattern's rests, types, beams, tuplets.
    void Quarter(pugi::xml_node measure, const Cells::BaseQuarterNote& cell, int mask, int voice);
    // The first voice of a bar: an empty bar is one measure rest; empty quarters merge into whole and half
    // rests as the pages group them.
    void UpperVoice(pugi::xml_node measure, const Bar& bar);
    // The second voice: the split cells' lower notes, the time between them skipped (nothing printed).
    void LowerVoice(pugi::xml_node measure, const Bar& bar);
    // A rest, or the strokes of cell at position p, in the shape given.
    void Rest(pugi::xml_node measure, const NoteShape& shape);
    void Strokes(pugi::xml_node measure, const Cells::BaseQuarterNote& cell, int p, const NoteShape& shape);
    // A direction above the staff; its direction-type node, which the caller fills.
    pugi::xml_node Direction(pugi::xml_node measure);
    // The ending mark of a barline: the passes as its number ("1,2,3") and, where it starts, as text.
    void Ending(pugi::xml_node barline, uint16_t endings, const char* type);
    void Jumps(pugi::xml_node measure, const Bar& bar);

    std::map<std::string, std::pair<std::string, int>> instruments_; // id -> name, key
    int quarters_ = -1; // the time signature in force
    int last_simile_ = 0; // the measure repeat in force (0 none)
    std::vector<int> rest_runs_; // the pages' multi-bar rests (empty when they are not drawn)
    bool break_next_ = false;
};

void AddTimeModification(pugi::xml_node note)
{
    pugi::xml_node tm = note.append_child("time-modification");
    tm.append_child("actual-notes").text().set(3);
    tm.append_child("normal-notes").text().set(2);
}

void AddTuplet(pugi::xml_node notations, const char* type)
{
    pugi::xml_node t = notations.append_child("tuplet");
    t.append_attribute("type") = type;
    t.append_attribute("bracket") = "yes"; // the pages always draw it
}

void Writer::Rest(pugi::xml_node measure, const NoteShape& shape)
{
    pugi::xml_node n = measure.append_child("note");
    n.append_child("rest");
    n.append_child("duration").text().set(shape.duration);
    n.append_child("voice").text().set(shape.voice);
    n.append_child("type").text().set(shape.type);
    if (shape.dot) n.append_child("dot");
    if (shape.triplet) AddTimeModification(n);
    if (shape.tuplet) AddTuplet(n.append_child("notations"), shape.tuplet);
}

void Writer::Strokes(pugi::xml_node measure, const Cells::BaseQuarterNote& cell, int p, const NoteShape& shape)
{
    const int voice = shape.voice;
    // The strokes at p, top line first; graces of flams and drags before the chord.
    std::vector<int> tracks;
    for (int k = Codes::kNumTracks - 1; k >= 0; k--) {
        const int t = codes.ordered_tracks[k].track;
        if (codes.IsTrackWritten(t) && (cell.note_flags[t][p] & NOTE_PRESENT)) tracks.push_back(t);
    }
    const auto unpitched = [](pugi::xml_node n, int t) {
        std::string step;
        int octave;
        DisplayPitch(codes.tracks[t].line, step, octave);
        pugi::xml_node u = n.append_child("unpitched");
        u.append_child("display-step").text().set(step.c_str());
        u.append_child("display-octave").text().set(octave);
    };
    for (int t : tracks) {
        const uint8_t f = cell.note_flags[t][p];
        if (!(f & (NOTE_FLAM | NOTE_DRAG))) continue;
        const int key = GmDrumKey(t, t == Codes::Hihat ? cell.hihat_openness[p] : 0);
        const int graces = (f & NOTE_FLAM) ? 1 : 2;
        for (int g = 0; g < graces; g++) {
            pugi::xml_node n = measure.append_child("note");
            pugi::xml_node grace = n.append_child("grace");
            if (graces == 1) grace.append_attribute("slash") = "yes";
            unpitched(n, t);
            n.append_child("instrument").append_attribute("id") = InstrumentId(t, key).c_str();
            n.append_child("voice").text().set(voice);
            n.append_child("type").text().set(graces == 1 ? "eighth" : "16th");
            n.append_child("stem").text().set(voice == 1 ? "up" : "down");
            if (graces == 2) {
                for (int level = 1; level <= 2; level++) {
                    pugi::xml_node b = n.append_child("beam");
                    b.append_attribute("number") = level;
                    b.text().set(g == 0 ? "begin" : "end");
                }
            }
            if (f & (NOTE_LEFT | NOTE_RIGHT)) AddSticking(n, (f & NOTE_LEFT) ? "R" : "L"); // the other hand
        }
    }
    bool first = true;
    for (int t : tracks) {
        const uint8_t f = cell.note_flags[t][p];
        const int volume = cell.note_volumes[t][p];
        const int key = GmDrumKey(t, t == Codes::Hihat ? cell.hihat_openness[p] : 0);
        pugi::xml_node n = measure.append_child("note");
        char dynamics[16];
        std::snprintf(dynamics, sizeof dynamics, "%.1f", GmVelocity(volume) / 90.0 * 100.0);
        n.append_attribute("dynamics") = dynamics;
        if (!first) n.append_child("chord");
        unpitched(n, t);
        n.append_child("duration").text().set(shape.duration);
        n.append_child("instrument").append_attribute("id") = InstrumentId(t, key).c_str();
        n.append_child("voice").text().set(voice);
        n.append_child("type").text().set(shape.type);
        if (shape.dot) n.append_child("dot");
        if (shape.triplet) AddTimeModification(n);
        n.append_child("stem").text().set(voice == 1 ? "up" : "down");
        const Head head = HeadOf(codes.HeadGlyph(cell, t, p));
        const bool ghost = ClassifyVolume(volume) == VolumeClass::Ghost;
        if (head.name || ghost) {
            pugi::xml_node h = n.append_child("notehead");
            h.text().set(head.name ? head.name : "normal");
            if (head.hollow) h.append_attribute("filled") = "no";
            if (ghost) h.append_attribute("parentheses") = "yes";
        }
        if (first)
            for (const auto& [level, kind] : shape.beams) {
                pugi::xml_node b = n.append_child("beam");
                b.append_attribute("number") = level;
                b.text().set(kind);
            }
        const bool accent = ClassifyVolume(volume) == VolumeClass::Accent;
        const int mark = t == Codes::Hihat ? static_cast<int>(ClassifyOpenness(cell.hihat_openness[p])) : 0;
        if (accent || mark || (first && shape.tuplet)) {
            pugi::xml_node notations = n.append_child("notations");
            if (first && shape.tuplet) AddTuplet(notations, shape.tuplet);
            if (accent) // where the pages draw it: over the upper voice, under the lower
                notations.append_child("articulations").append_child("accent").append_attribute("placement")
                    = voice == 1 ? "above" : "below";
            if (mark == static_cast<int>(OpennessClass::Open))
                notations.append_child("technical").append_child("open-string");
            if (mark == static_cast<int>(OpennessClass::HalfOpen))
                notations.append_child("technical").append_child("half-muted");
        }
        if (f & (NOTE_LEFT | NOTE_RIGHT)) AddSticking(n, (f & NOTE_LEFT) ? "L" : "R");
        first = false;
    }
}

void Writer::Quarter(pugi::xml_node measure, const Cells::BaseQuarterNote& cell, int mask, int voice)
{
    if (mask == 0) {
        Rest(measure, { kDivisions, voice, "quarter" });
        return;
    }
    BeatPattern pattern;
    const bool has_pattern = GetBeatPattern(mask, pattern); // none: a single stroke on the beat
    struct Event {
        int tick, position; // position -1: a rest
    };
    std::vector<Event> events;
    for (int p = 0; p < Cells::kNumPositions; p++)
        if (mask & (1 << p)) events.push_back({ subdivs[p], p });
    if (has_pattern)
        for (const BeatPattern::Rest& r : pattern.rests)
            events.push_back({ r.tick, -1 });
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    // Triplet groups by their middle tick: the first half beat (16ths), the whole beat (8ths), the second.
    struct Group {
        int start, end, unit;
    };
    std::vector<Group> groups;
    for (int middle : pattern.triplets)
        groups.push_back(middle == 8 ? Group { 0, 24, 8 } : middle == 16 ? Group { 0, 48, 16 } : Group { 24, 48, 8 });
    const auto group_of = [&](int tick) -> const Group* {
        for (const Group& g : groups)
            if (tick >= g.start && tick < g.end && (tick - g.start) % g.unit == 0) return &g;
        return nullptr;
    };
    // Each group's tuplet starts at its first member and stops at its last, rest or note.
    std::vector<const char*> tuplets(events.size(), nullptr);
    for (const Group& g : groups) {
        int first = -1, last = -1;
        for (size_t i = 0; i < events.size(); i++)
            if (group_of(events[i].tick) == &g) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
        if (first < 0 || first == last) continue;
        tuplets[static_cast<size_t>(first)] = "start";
        tuplets[static_cast<size_t>(last)] = "stop";
    }
    for (size_t i = 0; i < events.size(); i++) {
        const Event& e = events[i];
        const int end = i + 1 < events.size() ? events[i + 1].tick : kDivisions;
        const int duration = end - e.tick;
        const Group* g = group_of(e.tick);
        NoteShape shape { duration, voice, nullptr };
        TypeOf(g ? duration * 3 / 2 : duration, shape.type, shape.dot);
        if (has_pattern && std::find(pattern.dots.begin(), pattern.dots.end(), e.tick) != pattern.dots.end())
            shape.dot = true;
        shape.triplet = g != nullptr;
        shape.tuplet = tuplets[i];
        if (e.position < 0) {
            Rest(measure, shape);
            continue;
        }
        std::vector<std::pair<int, const char*>>& beams = shape.beams;
        for (const BeatPattern::Beam& b : pattern.beams) {
            bool note_at_end = false;
            for (const Event& o : events)
                note_at_end = note_at_end || (o.position >= 0 && o.tick == b.end);
            const int number = std::max(b.level, 1); // 1 the eighths' beam, 2 the 16ths', 3 the 32nds'
            if (b.start == e.tick)
                beams.push_back({ number, note_at_end && b.end != b.start ? "begin" : "forward hook" });
            else if (b.end == e.tick && note_at_end)
                beams.push_back({ number, "end" });
            else if (b.start < e.tick && e.tick < b.end)
                beams.push_back({ number, "continue" });
        }
        std::sort(beams.begin(), beams.end());
        Strokes(measure, cell, e.position, shape);
    }
}

void Writer::Measure(pugi::xml_node part, int number, const Bar& source, int shown_bar, bool first_of_bar,
    bool last_of_bar, int simile_kind)
{
    const Bar& shown = bars[static_cast<size_t>(shown_bar)];
    const bool ending_starts
        = shown.endings != 0 && (shown_bar == 0 || bars[static_cast<size_t>(shown_bar) - 1].endings != shown.endings);
    const bool ending_ends = shown.endings != 0
        && (shown_bar + 1 == static_cast<int>(bars.size())
            || bars[static_cast<size_t>(shown_bar) + 1].endings != shown.endings);
    pugi::xml_node m = part.append_child("measure");
    m.append_attribute("number") = number;
    if (break_next_ && first_of_bar) {
        m.append_child("print").append_attribute("new-system") = "yes";
        break_next_ = false;
    }
    if (first_of_bar && (shown.begin_repeat || ending_starts)) {
        pugi::xml_node b = m.append_child("barline");
        b.append_attribute("location") = "left";
        if (shown.begin_repeat) b.append_child("bar-style").text().set("heavy-light");
        if (ending_starts) Ending(b, shown.endings, "start");
        if (shown.begin_repeat) b.append_child("repeat").append_attribute("direction") = "forward";
    }
    if (first_of_bar) {
        if (!shown.section.empty()) Direction(m).append_child("rehearsal").text().set(shown.section.c_str());
        if (shown.marks & kSegno) {
            pugi::xml_node d = Direction(m);
            d.append_child("segno");
            d.parent().append_child("sound").append_attribute("segno") = "segno";
        }
        if (shown.marks & kCoda) {
            pugi::xml_node d = Direction(m);
            d.append_child("coda");
            d.parent().append_child("sound").append_attribute("coda") = "coda";
        }
    }
    const int n = QuarterCount(source);
    const bool first_measure = quarters_ < 0;
    const bool time_change = n != quarters_;
    const bool repeat_change = first_of_bar && simile_kind != last_simile_;
    const int rest_run = first_of_bar && static_cast<size_t>(shown_bar) < rest_runs_.size()
        ? rest_runs_[static_cast<size_t>(shown_bar)]
        : 0;
    if (first_measure || time_change || repeat_change || rest_run > 0) {
        pugi::xml_node a = m.append_child("attributes");
        if (first_measure) a.append_child("divisions").text().set(kDivisions);
        if (time_change) {
            pugi::xml_node time = a.append_child("time");
            time.append_child("beats").text().set(n);
            time.append_child("beat-type").text().set(4);
        }
        if (first_measure) a.append_child("clef").append_child("sign").text().set("percussion");
        if (repeat_change && last_simile_) {
            pugi::xml_node r = a.append_child("measure-style").append_child("measure-repeat");
            r.append_attribute("type") = "stop";
        }
        if (repeat_change && simile_kind) {
            pugi::xml_node r = a.append_child("measure-style").append_child("measure-repeat");
            r.append_attribute("type") = "start";
            if (simile_kind == 2) r.append_attribute("slashes") = 2;
            r.text().set(simile_kind);
        }
        if (rest_run > 0) a.append_child("measure-style").append_child("multiple-rest").text().set(rest_run);
        quarters_ = n;
        if (first_of_bar) last_simile_ = simile_kind;
    }
    if (first_measure) {
        pugi::xml_node d = m.append_child("direction");
        d.append_attribute("placement") = "above";
        pugi::xml_node metronome = d.append_child("direction-type").append_child("metronome");
        metronome.append_child("beat-unit").text().set("quarter");
        const double bpm = 60.0 / (secs_per_note > 0 ? secs_per_note : 0.6);
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::round(bpm * 100) / 100);
        metronome.append_child("per-minute").text().set(text);
        d.append_child("sound").append_attribute("tempo") = text;
    }
    // The voices as the engraver writes them: a cell mixing duple and triplet strokes in a half beat
    // gives its triplet strokes to a second voice, stems down.
    UpperVoice(m, source);
    bool split = false;
    for (const Cells::QuarterNote& cell : source.notes) {
        int masks[2];
        split = split || codes.VoiceMasks(cell, masks) == 2;
    }
    if (split) {
        m.append_child("backup").append_child("duration").text().set(n * kDivisions);
        LowerVoice(m, source);
    }
    if (last_of_bar) Jumps(m, shown);
    if (last_of_bar && (shown.end_repeat || ending_ends)) {
        pugi::xml_node b = m.append_child("barline");
        b.append_attribute("location") = "right";
        if (shown.end_repeat) b.append_child("bar-style").text().set("light-heavy");
        if (ending_ends) Ending(b, shown.endings, shown.end_repeat ? "stop" : "discontinue");
        if (shown.end_repeat) {
            pugi::xml_node r = b.append_child("repeat");
            r.append_attribute("direction") = "backward";
            if (shown.repeat_count != kDefaultRepeatCount && shown.endings == 0)
                r.append_attribute("times") = shown.repeat_count;
        }
    }
    if (last_of_bar && shown.line_break) break_next_ = true;
}

pugi::xml_node Writer::Direction(pugi::xml_node measure)
{
    pugi::xml_node d = measure.append_child("direction");
    d.append_attribute("placement") = "above";
    return d.append_child("direction-type");
}

void Writer::Ending(pugi::xml_node barline, uint16_t endings, const char* type)
{
    std::string number;
    for (int p = 1; p <= kMaxPasses; p++)
        if (endings & (1u << (p - 1))) number += (number.empty() ? "" : ",") + std::to_string(p);
    const std::string text = EndingText(endings);
    pugi::xml_node e = barline.append_child("ending");
    e.append_attribute("number") = number.c_str();
    e.append_attribute("type") = type;
    if (std::strcmp(type, "start") == 0) e.text().set(text.c_str());
}

// The words and sounds at a bar's end: To Coda, Fine, and the jump.
void Writer::Jumps(pugi::xml_node measure, const Bar& bar)
{
    const auto words = [&](const char* text, const char* attribute, const char* value) {
        pugi::xml_node d = Direction(measure);
        d.append_child("words").text().set(text);
        d.parent().append_child("sound").append_attribute(attribute) = value;
    };
    if (bar.marks & kToCoda) words("To Coda", "tocoda", "coda");
    if (bar.marks & kFine) words("Fine", "fine", "yes");
    if (bar.jump != Jump::None) {
        const bool segno = JumpsToSegno(bar.jump);
        words(JumpName(bar.jump), segno ? "dalsegno" : "dacapo", segno ? "segno" : "yes");
    }
}

void Writer::UpperVoice(pugi::xml_node measure, const Bar& bar)
{
    const int n = static_cast<int>(bar.notes.size());
    const auto empty = [&](int k, int count) {
        for (int j = k; j < k + count; j++)
            if (codes.CellMask(bar.notes[static_cast<size_t>(j)]) != 0) return false;
        return true;
    };
    if (n > 0 && empty(0, n)) {
        pugi::xml_node note = measure.append_child("note");
        note.append_child("rest").append_attribute("measure") = "yes";
        note.append_child("duration").text().set(n * kDivisions);
        note.append_child("voice").text().set(1);
        return;
    }
    for (int k = 0; k < n;) {
        if (k % 4 == 0 && k + 3 < n && empty(k, 4)) {
            Rest(measure, { 4 * kDivisions, 1, "whole" });
            k += 4;
        } else if (k % 2 == 0 && k + 1 < n && empty(k, 2)) {
            Rest(measure, { 2 * kDivisions, 1, "half" });
            k += 2;
        } else {
            int masks[2];
            codes.VoiceMasks(bar.notes[static_cast<size_t>(k)], masks);
            Quarter(measure, bar.notes[static_cast<size_t>(k)], masks[0], 1);
            k++;
        }
    }
}

void Writer::LowerVoice(pugi::xml_node measure, const Bar& bar)
{
    int skipped = 0;
    const auto skip = [&] {
        if (!skipped) return;
        pugi::xml_node f = measure.append_child("forward");
        f.append_child("duration").text().set(skipped);
        f.append_child("voice").text().set(2);
        skipped = 0;
    };
    for (const Cells::QuarterNote& cell : bar.notes) {
        int masks[2];
        if (codes.VoiceMasks(cell, masks) != 2) {
            skipped += kDivisions;
            continue;
        }
        skip();
        Quarter(measure, cell, masks[1], 2);
    }
    skip();
}

void Writer::PartList(pugi::xml_node score)
{
    // Every track and key the score strikes, in track order.
    for (const Bar& bar : bars) {
        if (bar.simile != 0) continue;
        for (const Cells::QuarterNote& cell : bar.notes)
            for (int t = 0; t < Codes::kNumTracks; t++)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    if (codes.IsTrackWritten(t) && (cell.note_flags[t][p] & NOTE_PRESENT)) {
                        const uint8_t openness = t == Codes::Hihat ? cell.hihat_openness[p] : 0;
                        const int key = GmDrumKey(t, openness);
                        std::string name = track_names[t];
                        if (t == Codes::Hihat) name = key == 42 ? "Closed Hi-hat" : "Open Hi-hat";
                        instruments_[InstrumentId(t, key)] = { name, key };
                    }
    }
    pugi::xml_node part = score.append_child("part-list").append_child("score-part");
    part.append_attribute("id") = "P1";
    part.append_child("part-name").text().set("Drums");
    for (const auto& [id, info] : instruments_) {
        pugi::xml_node si = part.append_child("score-instrument");
        si.append_attribute("id") = id.c_str();
        si.append_child("instrument-name").text().set(info.first.c_str());
    }
    for (const auto& [id, info] : instruments_) {
        pugi::xml_node mi = part.append_child("midi-instrument");
        mi.append_attribute("id") = id.c_str();
        mi.append_child("midi-channel").text().set(10);
        mi.append_child("midi-unpitched").text().set(info.second + 1); // counted from 1
    }
}

void Writer::Build(pugi::xml_writer& out)
{
    if (multi_bar_rests) rest_runs_ = MultiRestRuns(bars);
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node score = doc.append_child("score-partwise");
    score.append_attribute("version") = "4.0";
    const ExportSongInfo song = ExportedSongInfo();
    if (!song.title.empty()) score.append_child("work").append_child("work-title").text().set(song.title.c_str());
    if (!song.subtitle.empty()) score.append_child("movement-title").text().set(song.subtitle.c_str());
    pugi::xml_node identification = score.append_child("identification");
    if (!song.composer.empty()) {
        pugi::xml_node c = identification.append_child("creator");
        c.append_attribute("type") = "composer";
        c.text().set(song.composer.c_str());
    }
    if (!song.transcriber.empty()) {
        pugi::xml_node c = identification.append_child("creator");
        c.append_attribute("type") = "transcriber";
        c.text().set(song.transcriber.c_str());
    }
    identification.append_child("encoding").append_child("software").text().set("Ludra");
    PartList(score);
    score.append_child("part").append_attribute("id") = "P1";

    // Written without indentation: the head up to the empty part element ("<part id="P1"/>"), which then
    // takes the measures one at a time (each built in a small document whose memory the next one reuses),
    // then the rest of the head.
    StringWriter head;
    doc.save(head, "", pugi::format_raw);
    const size_t at = head.text.find("<part id=\"P1\"");
    const size_t close = at == std::string::npos ? at : head.text.find("/>", at);
    if (close == std::string::npos) {
        out.write(head.text.data(), head.text.size());
        return;
    }
    static const char kOpen[] = "<part id=\"P1\">", kClose[] = "</part>";
    out.write(head.text.data(), at);
    out.write(kOpen, sizeof kOpen - 1);
    pugi::xml_document measure;
    const auto flush = [&] {
        for (pugi::xml_node m : measure.children())
            m.print(out, "", pugi::format_raw);
        measure.reset();
    };
    int number = 1;
    SimileSources similes;
    for (int i = 0; i < static_cast<int>(bars.size()); i++) {
        const Bar& bar = bars[static_cast<size_t>(i)];
        int sources[2];
        const int count = similes.Next(bar, i, sources);
        if (bar.simile == 0) {
            Measure(measure, number++, bar, i, true, true, 0);
            flush();
            continue;
        }
        // A simile bar: its one or two measures written out, marked as a measure repeat.
        for (int k = 0; k < count; k++) {
            Measure(measure, number++, bars[static_cast<size_t>(sources[k])], i, k == 0, k == count - 1, bar.simile);
            flush();
        }
        if (count == 0) {
            Measure(measure, number++, bar, i, true, true, 0);
            flush();
        }
    }
    out.write(kClose, sizeof kClose - 1);
    out.write(head.text.data() + close + 2, head.text.size() - close - 2);
}

// The score streamed into a file (replacing it only when complete) through a buffer of a megabyte.
bool StreamMusicXml(const char* path, std::string* error)
{
    struct FileWriter : pugi::xml_writer {
        ReplacingFile file;
        std::string buffer;
        void write(const void* data, size_t size) override
        {
            buffer.append(static_cast<const char*>(data), size);
            if (buffer.size() >= (1u << 20)) Flush();
        }
        void Flush()
        {
            file.Write(buffer.data(), buffer.size()); // a failure is kept and named by Commit
            buffer.clear();
        }
    } out;
    if (!out.file.Begin(path, error)) return false;
    Writer().Build(out);
    out.Flush();
    return out.file.Commit(error);
}

// The .mxl container, made on disk so that memory does not grow with the score: the score is streamed into a
// temporary file, libzip builds the archive (the mimetype stored first, the container file, the score
// deflated) in a second one, and that is copied into the replacing output.
bool WriteMxl(const char* path, std::string* error)
{
    const auto fail = [&](const std::string& why) { return Fail(error, why); };
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::string xml_name = folder + "/ludra-score-XXXXXX", zip_name = folder + "/ludra-mxl-XXXXXX";
    char* xml_path = xml_name.data();
    char* zip_path = zip_name.data();
    const int xml_fd = mkstemp(xml_path);
    if (xml_fd < 0) return fail(std::strerror(errno));
    close(xml_fd);
    const int zip_fd = mkstemp(zip_path);
    if (zip_fd < 0) {
        const std::string why = std::strerror(errno);
        unlink(xml_path);
        return fail(why);
    }
    close(zip_fd);
    struct Cleanup {
        const char *a, *b;
        ~Cleanup()
        {
            unlink(a);
            unlink(b);
        }
    } cleanup { xml_path, zip_path };
    if (!StreamMusicXml(xml_path, error)) return false;
    int zerr = 0;
    zip_t* archive = zip_open(zip_path, ZIP_TRUNCATE, &zerr);
    if (!archive) return fail("the zip container could not be made");
    static const char kMime[] = "application/vnd.recordare.musicxml";
    static const char kContainer[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles><rootfile full-path=\"score.musicxml\" "
          "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>\n";
    const auto add = [&](const char* name, zip_source_t* s, bool store) {
        const zip_int64_t index = s ? zip_file_add(archive, name, s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            return false;
        }
        return zip_set_file_compression(
                   archive, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6)
            == 0;
    };
    bool ok = add("mimetype", zip_source_buffer(archive, kMime, sizeof kMime - 1, 0), true)
        && add("META-INF/container.xml", zip_source_buffer(archive, kContainer, sizeof kContainer - 1, 0), false)
        && add("score.musicxml", zip_source_file(archive, xml_path, 0, -1), false);
    if (!ok) {
        zip_discard(archive);
        return fail("the zip container could not be made");
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return fail("the zip container could not be written");
    }
    // The archive into the output, a megabyte at a time.
    ReplacingFile out;
    if (!out.Begin(path, error)) return false;
    FILE* in = std::fopen(zip_path, "rb");
    if (!in) return fail(std::strerror(errno));
    std::vector<char> chunk(1u << 20);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
        out.Write(chunk.data(), n);
    const bool read_ok = !std::ferror(in);
    std::fclose(in);
    if (!read_ok) return fail("the zip container could not be read back");
    return out.Commit(error);
}

} // namespace

std::string BuildMusicXml()
{
    StringWriter xml;
    Writer().Build(xml);
    return xml.text;
}

bool ExportMusicXml(const char* path, std::string* error)
{
    const size_t n = std::strlen(path);
    if (n >= 4 && strcasecmp(path + n - 4, ".mxl") == 0) return WriteMxl(path, error);
    return StreamMusicXml(path, error);
}
