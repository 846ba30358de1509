// The songs of the Guitar Pro 3-5 writer as Guitar Pro 7 files: the score XML (GPIF) with its flat lists of
// bars, voices, beats, notes and rhythms, zipped as Content/score.gpif. The drum track's articulation list
// holds the song's keys from the highest down, so that a list index is never the built-in kit's.
#pragma once

#include "tests/common/guitar_pro_writer.h"

#include <zip.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// An articulation of the writer's kit: the key (or, above 90, Guitar Pro's id) and what it plays.
struct GpifArticulation {
    // id is written as the input and Midi number of a note, and out as the output MIDI number the
    // articulation plays.
    int id, out;
    const char* name;
};

// Returns one of the four named entries when id matches; any other id maps to itself as "Hit", so
// 36 gives {36, 36, "Hit"} and 91 gives {91, 38, "Snare (rim shot)"}.
inline GpifArticulation GpifArticulationOf(int id)
{
    static const GpifArticulation kNamed[] = { { 91, 38, "Snare (rim shot)" }, { 92, 46, "Hi-Hat (half)" },
        { 97, 49, "Crash high (choke)" }, { 58, 58, "Vibraslap (hit)" } };
    for (const GpifArticulation& a : kNamed)
        if (a.id == id) return a;
    return { id, id, "Hit" };
}

// own_list: the drum track's own articulation list (without it, notes name Guitar Pro's built-in kit's ids).
inline std::string WriteGpif(const GpSong& song, bool own_list = true)
{
    // Collects every note key of every measure, track, voice and beat, with duplicates merged and,
    // through std::greater, the highest first.
    std::set<int, std::greater<int>> keys;
    for (const auto& measure : song.beats)
        for (const auto& track : measure)
            for (const auto& voice : track)
                for (const GpBeat& b : voice)
                    for (const GpNote& n : b.notes)
                        keys.insert(n.key);
    std::map<int, int> index;
    std::string arts;
    for (int key : keys) {
        const GpifArticulation a = GpifArticulationOf(key);
        // Under C++17 the right side is evaluated before index[key] inserts, so the highest key
        // gets 0; keys {92, 38, 36} get 0, 1 and 2, matching the order of the articulations in
        // arts.
        index[key] = static_cast<int>(index.size());
        arts += "<Articulation><Name>" + std::string(a.name) + "</Name><InputMidiNumbers>" + std::to_string(a.id)
            + "</InputMidiNumbers><OutputMidiNumber>" + std::to_string(a.out) + "</OutputMidiNumber></Articulation>";
    }
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><GPIF><GPVersion>7</GPVersion><Score>"
                    "<Title><![CDATA[Song]]></Title><SubTitle><![CDATA[Live]]></SubTitle>"
                    "<Artist><![CDATA[The Band]]></Artist><Tabber><![CDATA[Tabber]]></Tabber></Score>";
    x += "<MasterTrack><Tracks>";
    // Track ids are 0 to n-1, separated by spaces, the same ids the Track elements below use.
    for (size_t t = 0; t < song.tracks.size(); t++)
        x += (t ? " " : "") + std::to_string(t);
    x += "</Tracks><Automations><Automation><Type>Tempo</Type><Bar>0</Bar><Value>96 2</Value></Automation>"
         "</Automations></MasterTrack><Tracks>";
    for (size_t t = 0; t < song.tracks.size(); t++) {
        const bool drums = song.tracks[t].drums;
        x += "<Track id=\"" + std::to_string(t) + "\"><Name><![CDATA[" + song.tracks[t].name + "]]></Name>";
        // Drum tracks carry the shared articulation list only when own_list is set; without it,
        // notes name their kit piece only through the Midi property.
        if (!drums)
            x += "<InstrumentSet><Type>electricGuitar</Type></InstrumentSet>";
        else if (own_list)
            x += "<InstrumentSet><Type>drumKit</Type><Elements><Element><Articulations>" + arts
                + "</Articulations></Element></Elements></InstrumentSet>";
        else
            x += "<InstrumentSet><Type>drumKit</Type></InstrumentSet>";
        // Drum tracks get primary channel 9 and all other tracks channel 0.
        x += "<MidiConnection><PrimaryChannel>" + std::string(drums ? "9" : "0") + "</PrimaryChannel></MidiConnection>";
        x += "</Track>";
    }
    x += "</Tracks><MasterBars>";
    // The names follow the order of GpSong::directions; the first five are written as targets, the
    // rest as jumps.
    static const char* const kDirections[19]
        = { "Coda", "DoubleCoda", "Segno", "SegnoSegno", "Fine", "DaCapo", "DaCapoAlCoda", "DaCapoAlDoubleCoda",
              "DaCapoAlFine", "DaSegno", "DaSegnoAlCoda", "DaSegnoAlDoubleCoda", "DaSegnoAlFine", "DaSegnoSegno",
              "DaSegnoSegnoAlCoda", "DaSegnoSegnoAlDoubleCoda", "DaSegnoSegnoAlFine", "DaCoda", "DaDoubleCoda" };
    // The meter carries over: a measure with a zero numerator or denominator keeps the last value,
    // starting from 4/4.
    int numerator = 4, denominator = 4;
    std::string bar_list, voices, beats, notes, rhythms;
    // These are running ids for the flat lists; bars, voices and beats refer to one another by
    // them, so each id is used once and then incremented.
    int bar_id = 0, voice_id = 0, beat_id = 0, note_id = 0, rhythm_id = 0;
    static const char* const kValues[] = { "Whole", "Half", "Quarter", "Eighth", "16th", "32nd", "64th" };
    // Appends a Rhythm and returns its id, so every beat gets its own rhythm. duration runs from
    // -2 to 4, so duration + 2 indexes kValues and 0 gives "Quarter". The tuplet denominator is 2
    // for 3, 4 for tuplets below 8 and 8 otherwise, so a quintuplet is 5:4.
    const auto rhythm = [&](int duration, bool dotted, int tuplet) {
        std::string r
            = "<Rhythm id=\"" + std::to_string(rhythm_id) + "\"><NoteValue>" + kValues[duration + 2] + "</NoteValue>";
        if (dotted) r += "<AugmentationDot count=\"1\"/>";
        if (tuplet) {
            const int den = tuplet == 3 ? 2 : tuplet < 8 ? 4 : 8;
            r += "<PrimaryTuplet num=\"" + std::to_string(tuplet) + "\" den=\"" + std::to_string(den) + "\"/>";
        }
        rhythms += r + "</Rhythm>";
        return rhythm_id++;
    };
    static const char* const kDynamics[8] = { "PPP", "PP", "P", "MP", "MF", "F", "FF", "FFF" };
    // A beat of the notes that have at least `grace` grace notes (0: the beat itself).
    const auto beat = [&](const GpBeat& b, int grace) {
        // The dynamic defaults to F; in the main beat, each note with flag 0x10 overrides it with
        // its dynamic clamped to 1..8 (PPP..FFF), so 6 gives F and the last such note wins.
        std::string dynamic = "F", list;
        for (const GpNote& n : b.notes) {
            // In a grace beat, only notes with at least `grace` grace notes take part: with notes
            // of 2 and 1 graces, the grace-2 beat holds only the first note.
            if (grace && n.graces < grace) continue;
            if ((n.flags & 0x10) && !grace) dynamic = kDynamics[std::clamp(n.dynamic, 1, 8) - 1];
            std::string note = "<Note id=\"" + std::to_string(note_id) + "\">";
            // Ties, accents, ghost and dead marks go on the main beat only; grace copies carry the
            // bare note.
            if (!grace && n.type == 2) note += "<Tie origin=\"false\" destination=\"true\"/>";
            if (!grace && (n.flags & 0x40)) note += "<Accent>8</Accent>";
            if (!grace && (n.flags & 0x02)) note += "<Accent>4</Accent>";
            if (!grace && (n.flags & 0x04)) note += "<AntiAccent>Normal</AntiAccent>";
            // The articulation index goes in only with own_list, while the Midi property below is
            // always written.
            if (own_list)
                note += "<InstrumentArticulation>" + std::to_string(index[n.key]) + "</InstrumentArticulation>";
            note += "<Properties><Property name=\"Midi\"><Number>" + std::to_string(GpifArticulationOf(n.key).id)
                + "</Number></Property>";
            if (!grace && n.type == 3) note += "<Property name=\"Muted\"><Enable/></Property>";
            notes += note + "</Properties></Note>";
            list += (list.empty() ? "" : " ") + std::to_string(note_id++);
        }
        std::string out = "<Beat id=\"" + std::to_string(beat_id) + "\"><Rhythm ref=\""
            + std::to_string(grace ? rhythm(3, false, 0) : rhythm(b.duration, b.dotted, b.tuplet)) + "\"/>";
        if (grace) out += "<GraceNotes>BeforeBeat</GraceNotes>";
        // A rest, or a beat without notes, is written without a Notes element, though its notes
        // are still added to the Notes list.
        if (!b.rest && !list.empty()) out += "<Notes>" + list + "</Notes>";
        beats += out + "<Dynamic>" + dynamic + "</Dynamic></Beat>";
        return beat_id++;
    };
    for (size_t m = 0; m < song.measures.size(); m++) {
        const GpMeasure& h = song.measures[m];
        if (h.numerator) numerator = h.numerator;
        if (h.denominator) denominator = h.denominator;
        x += "<MasterBar><Time>" + std::to_string(numerator) + "/" + std::to_string(denominator) + "</Time>";
        // The count is repeat_end itself, which is the total number of passes.
        if (h.repeat_start || h.repeat_end)
            x += std::string("<Repeat start=\"") + (h.repeat_start ? "true" : "false") + "\" end=\""
                + (h.repeat_end ? "true" : "false") + "\" count=\"" + std::to_string(h.repeat_end) + "\"/>";
        if (h.ending) {
            x += "<AlternateEndings>";
            // ending is a bit mask in which bit e means ending e + 1, so mask 6 writes "2 3 ".
            for (int e = 0; e < 8; e++)
                if (h.ending & (1 << e)) x += std::to_string(e + 1) + " ";
            x += "</AlternateEndings>";
        }
        if (h.triplet_feel)
            x += "<TripletFeel>" + std::string(h.triplet_feel == 1 ? "Triplet8th" : "Triplet16th") + "</TripletFeel>";
        if (!h.marker.empty()) x += "<Section><Text><![CDATA[" + h.marker + "]]></Text></Section>";
        std::string directions;
        // directions[d] holds a 1-based measure number, or -1 when unused, so a direction lands on
        // measure m when it equals m + 1.
        for (int d = 0; d < 19; d++)
            if (song.directions[static_cast<size_t>(d)] == static_cast<int>(m) + 1)
                directions
                    += std::string(d < 5 ? "<Target>" : "<Jump>") + kDirections[d] + (d < 5 ? "</Target>" : "</Jump>");
        if (!directions.empty()) x += "<Directions>" + directions + "</Directions>";
        x += "<Bars>";
        // song.beats[m][t] must exist for every measure and track.
        for (size_t t = 0; t < song.tracks.size(); t++) {
            std::string voice_ids;
            for (const std::vector<GpBeat>& voice : song.beats[m][t]) {
                if (voice.empty()) {
                    // An empty voice is written as -1 in the bar's voice list.
                    voice_ids += " -1";
                    continue;
                }
                std::string list;
                for (const GpBeat& b : voice) {
                    int graces = 0;
                    for (const GpNote& n : b.notes)
                        graces = std::max(graces, n.graces);
                    // Grace beats come before the main beat, the deepest first: a note with 2
                    // graces gives the g = 2 beat, then g = 1, then the beat itself.
                    for (int g = graces; g >= 1; g--)
                        list += " " + std::to_string(beat(b, g));
                    list += " " + std::to_string(beat(b, 0));
                }
                // substr(1) drops the leading space; a voice that reaches this point has at least
                // one beat.
                voices
                    += "<Voice id=\"" + std::to_string(voice_id) + "\"><Beats>" + list.substr(1) + "</Beats></Voice>";
                voice_ids += " " + std::to_string(voice_id++);
            }
            // The bar lists its two voice entries followed by two -1, four entries in all;
            // substr(1) drops the leading space that both branches add.
            bar_list += "<Bar id=\"" + std::to_string(bar_id) + "\"><Clef>Neutral</Clef><Voices>" + voice_ids.substr(1)
                + " -1 -1</Voices></Bar>";
            x += (t ? " " : "") + std::to_string(bar_id++);
        }
        x += "</Bars></MasterBar>";
    }
    // The flat lists follow the master bars in the order Bars, Voices, Beats, Notes, Rhythms.
    return x + "</MasterBars><Bars>" + bar_list + "</Bars><Voices>" + voices + "</Voices><Beats>" + beats
        + "</Beats><Notes>" + notes + "</Notes><Rhythms>" + rhythms + "</Rhythms></GPIF>";
}

// The files of a zip archive, deflated, in memory.
inline std::vector<uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& files)
{
    zip_error_t error;
    zip_error_init(&error);
    // This is an empty in-memory buffer source, and zip_source_keep adds a reference so it
    // outlives zip_close, which writes the finished archive into it.
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(memory);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : files)
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, data.data(), data.size(), 0), ZIP_FL_ENC_UTF_8);
    zip_close(archive);
    std::vector<uint8_t> out;
    // Reopens the source to read back the archive by seeking to the end for its size, rewinding
    // and reading it all; if opening fails, the result stays empty.
    if (zip_source_open(memory) == 0) {
        zip_source_seek(memory, 0, SEEK_END);
        out.resize(static_cast<size_t>(zip_source_tell(memory)));
        zip_source_seek(memory, 0, SEEK_SET);
        zip_source_read(memory, out.data(), out.size());
        zip_source_close(memory);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(memory);
    zip_error_fini(&error);
    return out;
}

// A Guitar Pro 7 file (.gp) of the song.
inline std::vector<uint8_t> WriteGuitarPro7(const GpSong& song, bool list = true)
{
    // The archive holds a VERSION file and the score; list is passed as own_list.
    return Zip({ { "VERSION", "7.0" }, { "Content/score.gpif", WriteGpif(song, list) } });
}
