// MusicXML import as passes: unpack (.mxl) and parse, find the parts, choose the percussion part(s), read
// each measure's attributes, barlines, directions and notes into bars and strokes, name every stroke's drum,
// read the loudness, place the strokes on the editor's grid, and finish the document with its report.
#include "import/musicxml_import.h"

#include "engrave/annotations.h"
#include "engrave/codes.h"
#include "import/import_report.h"
#include "import/imported_document.h"
#include "import/import_volumes.h"
#include "import/midi_import.h"
#include "import/zip_archive.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "score/gm_drums.h"
#include "score/road_map.h"
#include "score/score.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

namespace {

// The first chosen part builds at most this many bars; its measures past the limit are not read,
// and later parts stop where its bar list ends.
constexpr int kMaxBars = 10000;
// A measure's divisions are clamped to this, so a note's start in quarters (its cursor in
// divisions over divisions) stays finite and meaningful.
constexpr int kMaxDivisions = 1 << 20; // divisions per quarter note beyond any notation program's

// [SECTION] Unpacking

// The score inside an .mxl container: the container's rootfile, else its first .musicxml or .xml outside
// META-INF. At most kMaxMusicXmlSize, and no more than a hundred times the container (a zip bomb unpacks no
// further).
bool Unzip(const uint8_t* data, size_t size, std::string& xml, std::string* error)
{
    // The container is opened once; every read below is bounded by the same limit.
    const ZipArchive archive(data, size);
    if (!archive.open()) return Fail(error, "a damaged compressed MusicXML file (.mxl)");
    // The limit grows with the container. A 10,000-byte .mxl may unpack to at most 1,000,000 +
    // 1,048,576 bytes, or kMaxMusicXmlSize if that is smaller.
    const size_t limit = std::min(kMaxMusicXmlSize, size * 100 + (1u << 20));
    std::string root, text;
    // The rootfile path is used only when container.xml can be read within the limit and parses.
    // Otherwise root stays empty and the scan below chooses the score.
    if (archive.Read(archive.Find("META-INF/container.xml"), limit, text)) {
        pugi::xml_document c;
        if (c.load_buffer(text.data(), text.size()))
            root = c.child("container").child("rootfiles").child("rootfile").attribute("full-path").value();
    }
    // The scan runs only while index is negative, so a rootfile found by name is used as it
    // stands.
    long long index = root.empty() ? -1 : archive.Find(root.c_str());
    // The loop stops at the first entry that qualifies, because index is then no longer negative.
    for (long long i = 0; index < 0 && i < archive.Count(); i++) {
        const std::string name = archive.Name(i);
        // The suffix test ignores case, so "SCORE.XML" and "song.MusicXML" both qualify.
        const bool xml_name = (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".xml") == 0)
            || (name.size() > 9 && strcasecmp(name.c_str() + name.size() - 9, ".musicxml") == 0);
        // The rfind at position 0 is a prefix test. It keeps container.xml and other META-INF
        // entries from being taken as the score.
        if (xml_name && name.rfind("META-INF/", 0) != 0) index = i;
    }
    // Fail stores the message, and its result is returned as the failure.
    if (index < 0) return Fail(error, "a compressed MusicXML file (.mxl) without a score");
    if (!archive.Read(index, limit, xml)) return Fail(error, "a damaged or too large compressed MusicXML file (.mxl)");
    return true;
}

// [SECTION] Drums

struct Instrument {
    // The names are matched against drum words. The key is midi-unpitched less one, so MusicXML's
    // 1..128 becomes 0..127.
    std::string name, sound;
    int key = -1; // General MIDI key (midi-unpitched - 1), -1 none
};

// Part holds what Parse and ReadPartList learn of a part, and what DrumOf and ChooseParts judge it
// by. Rests are not counted in notes. A part with a percussion clef or midi-unpitched instruments
// but no notes is not percussion.
struct Part {
    std::string id, name;
    std::map<std::string, Instrument> instruments;
    std::vector<pugi::xml_node> measures; // the nodes holding each measure's contents
    int notes = 0, unpitched = 0;
    bool percussion_clef = false, unpitched_instruments = false;
    std::set<int> positions; // of its unpitched notes: one alone makes a part of one drum, named by the part
    bool Percussion() const { return unpitched > 0 || ((percussion_clef || unpitched_instruments) && notes > 0); }
};

// strcasestr makes the word test ignore case, so "Snare" in "Acoustic SNARE Drum" matches.
bool Contains(const std::string& text, const char* word)
{
    return strcasestr(text.c_str(), word) != nullptr;
}

// A drum by an instrument's name or sound id, as notation programs name them; -1 none. Our own drum names
// first (they tell apart drums that share a General MIDI key).
int TrackOfName(const std::string& name, const std::string& sound, uint8_t* openness)
{
    // An exact match with a track's own name or drum name wins over every General MIDI key and
    // word below.
    for (int t = 0; t < Cells::kNumTracks; t++)
        if (strcasecmp(name.c_str(), track_names[t]) == 0 || strcasecmp(name.c_str(), DrumName(t)) == 0) return t;
    // These two exact names fix the hi-hat's openness before the looser word search could read
    // "open" from any other name.
    if (strcasecmp(name.c_str(), "Closed Hi-hat") == 0) return Cells::Hihat;
    if (strcasecmp(name.c_str(), "Open Hi-hat") == 0) {
        *openness = kHihatOpen;
        return Cells::Hihat;
    }
    struct Word {
        const char* word;
        int track;
    };
    // The first word found wins, so order matters. "pedal" comes before "hi-hat", "rim" before
    // "snare", "low tom" before "tom", "bell" before "ride", and "cymbal" last. "Pedal Hi-hat" is
    // the pedal, "Snare Rim" a rimshot, and "Crash Cymbal" a crash.
    static const Word kWords[] = { { "pedal", Cells::HihatPedal }, { "foot", Cells::HihatPedal },
        { "hi-hat", Cells::Hihat }, { "hihat", Cells::Hihat }, { "hi hat", Cells::Hihat },
        { "side stick", Cells::CrossStick }, { "side-stick", Cells::CrossStick }, { "cross", Cells::CrossStick },
        { "rim", Cells::Rimshot }, { "snare", Cells::Snare }, { "bass", Cells::Kick }, { "kick", Cells::Kick },
        { "floor", Cells::FloorTom }, { "low tom", Cells::FloorTom }, { "mid", Cells::MidTom },
        { "high tom", Cells::HighTom }, { "tom", Cells::MidTom }, { "bell", Cells::RideBell }, { "ride", Cells::Ride },
        { "crash", Cells::Crash }, { "splash", Cells::Splash }, { "china", Cells::China }, { "chinese", Cells::China },
        { "cowbell", Cells::Cowbell }, { "tambourine", Cells::Tambourine }, { "cymbal", Cells::Crash } };
    // The instrument's name is searched before its sound id. An empty text matches nothing.
    for (const std::string& text : { name, sound })
        for (const Word& w : kWords)
            if (!text.empty() && Contains(text, w.word)) {
                if (w.track == Cells::Hihat && Contains(text, "open")) *openness = kHihatOpen;
                // "bell" precedes "cowbell" in the table, so a cowbell would match the ride bell
                // first. This test sends a bell named with "cow" and without "ride" to the
                // cowbell.
                if (w.track == Cells::RideBell && !Contains(text, "ride") && Contains(text, "cow"))
                    return Cells::Cowbell;
                return w.track;
            }
    return -1;
}

// The staff position of a display step and octave: 0 the space below the staff (D4) .. 10 the space above (G5).
int PositionOf(const char* step, int octave)
{
    // The step's index in this string counts staff steps from C.
    static const char kSteps[] = "CDEFGAB";
    // A step that is empty or not a letter A..G gives -100. That matches no entry of kPositions
    // and no written track's line.
    const char* at = *step ? std::strchr(kSteps, std::toupper(static_cast<unsigned char>(step[0]))) : nullptr;
    if (!at) return -100;
    // D4 gives (4 - 4) * 7 + 1 - 1 = 0, and G5 gives 7 + 4 - 1 = 10. The octave clamp keeps an
    // absurd octave from overflowing the product.
    return (std::clamp(octave, -10, 20) - 4) * 7 + static_cast<int>(at - kSteps) - 1;
}

// What a notation program writes for the General MIDI drums by position and head (MuseScore 3's drum set),
// for notes that name no instrument.
struct PositionHead {
    int position;
    const char* head;
    int key;
};
// The table is searched in order; a note takes the first entry whose position and head both match.
// The keys are resolved through GmKeyTrack, so the kit's drums decide the track.
const PositionHead kPositions[] = { { 2, "normal", 36 }, { 6, "x", 37 }, { 6, "normal", 38 }, { 4, "normal", 43 },
    { 10, "x", 42 }, { 0, "x", 44 }, { 7, "normal", 45 }, { 8, "x", 46 }, { 8, "normal", 47 }, { 9, "normal", 48 },
    { 11, "x", 49 }, { 9, "x", 51 }, { 12, "x", 52 }, { 9, "diamond", 53 }, { 7, "diamond", 54 },
    { 8, "inverted triangle", 56 }, { 7, "x", 59 } };

// v within lo..hi (lo for a value no number gives).
double Within(double v, double lo, double hi)
{
    // A NaN fails v >= lo and gives lo. Within(NaN, 1, 127) is 1, and Within(200, 1, 127) is 127.
    return v >= lo ? (v <= hi ? v : hi) : lo;
}

// A note's, backup's or forward's duration in divisions: a number from 0 to a million, else 0.
double Duration(pugi::xml_node node)
{
    // A note without a duration reads as 0. A negative, oversized or NaN duration also gives 0, so
    // it moves no cursor.
    const double d = node.child("duration").text().as_double();
    return d >= 0 && d <= 1e6 ? d : 0;
}

// [SECTION] The import

using Stroke = ScoreStroke;

// The public methods must run in the order ImportMusicXmlData calls them: Parse, ChooseParts,
// ReadMeasures, ReadLoudness, Finish. Each one reads what the one before it filled in: parts_,
// chosen_, song_ and strokes_.
class MusicXmlImporter {
public:
    explicit MusicXmlImporter(MusicXmlImportResult& result)
        : result_(result)
    {
    }
    // Parse unpacks an .mxl when needed, parses the XML, and gathers each part's measures with
    // counts of its notes. It returns false with result_.error set when the data is no MusicXML
    // score.
    bool Parse(const uint8_t* data, size_t size);
    // ChooseParts takes the part named by wanted (any case), or else the percussion part or parts
    // by their notes.
    bool ChooseParts(const std::string& wanted);
    // ReadMeasures builds the bars from the first chosen part, gathers the strokes of every chosen
    // part, and resolves measure repeats and jumps.
    void ReadMeasures();
    void ReadLoudness();
    void Finish();

private:
    void ReadPartList();
    void ReadPart(Part& part, bool structure);
    // ReadNote adds one stroke for a note whose drum is known, with its hi-hat openness, loudness
    // and hand.
    void ReadNote(Part& part, pugi::xml_node note, int bar, double quarter);
    // The drum of a note (-1 none); counted in the report when count is set.
    int DrumOf(const Part& part, pugi::xml_node note, uint8_t& openness, bool count);
    void SetRepeatCounts();
    void ReadDirection(pugi::xml_node direction, int bar);
    void ReadBarline(pugi::xml_node barline, int bar);
    // Place returns the bars with the strokes placed on the grid, and adds the moves, drops and
    // collisions to the counts.
    std::vector<Bar> Place();
    // RoadMapCheck strips the repeats, endings, marks and jumps that cannot be played, and reports
    // it.
    void RoadMapCheck(std::vector<Bar>& song);

    MusicXmlImportResult& result_;
    // root_ and every Part::measures node point into doc_. The nodes stay valid only while doc_
    // holds the document Parse loaded.
    pugi::xml_document doc_;
    pugi::xml_node root_;
    std::vector<Part> parts_;
    // These are indices into parts_. The first one builds the song's structure.
    std::vector<size_t> chosen_;
    std::vector<std::string> report_;
    // Every key named by a part's midi-unpitched is set here. GmKeyTrack reads it to choose among
    // drums that share a key.
    bool used_keys_[128] = {};

    // The song's structure, read from the first chosen part.
    std::vector<Bar> song_;
    std::vector<int> measure_repeat_; // per bar: the measure repeat in force (0, 1 or 2)
    std::vector<int> bar_of_measure_; // per measure of the first part: its bar (-1: joined to the bar before)
    std::vector<bool> times_given_; // per bar: its end repeat says how often it is played
    uint16_t open_ending_ = 0; // the passes of an ending that has begun and not ended
    std::vector<Stroke> strokes_;
    // It stays 0 until a tempo is read. The first metronome or sound tempo found wins, and later
    // ones are ignored.
    int bpm_ = 0;
    // The jump flags are set by words ("al coda", "al fine", D.S./D.C. written without a sound)
    // and resolved once in ReadMeasures.
    bool jump_al_coda_ = false, jump_al_fine_ = false, jump_words_ = false;
    Jump jump_ = Jump::None;
    int jump_bar_ = -1;
    std::map<std::string, int> meters_; // "6/8" -> quarters, reported once each
    // Each key is how a dropped note was described (instrument, or position and head), counted for
    // the report.
    std::map<std::string, int> dropped_positions_;
    std::map<std::string, int> drums_named_; // "Snare Drum -> Snare"
    std::map<std::string, int> dynamics_marks_;
    Remarks moved_lines_ { "strokes moved" };
    Remarks unplaced_lines_ { "strokes not placed" };
    // graces_ counts flam or drag groups attached to strokes. long_graces_ counts those of three
    // or more graces, which become drags.
    int graces_ = 0, long_graces_ = 0, collisions_ = 0;
    std::string title_, subtitle_, composer_, transcriber_;
};

bool MusicXmlImporter::Parse(const uint8_t* data, size_t size)
{
    // The size is checked before unpacking. Unzip applies its own limit to what the archive
    // expands to.
    if (size > kMaxMusicXmlSize) return Fail(&result_.error, "the file is too large for a drum part");
    std::string unpacked;
    // These four bytes are the zip local-file signature that .mxl containers start with. Plain XML
    // never starts with them.
    if (size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0) {
        if (!Unzip(data, size, unpacked, &result_.error)) return false;
        // data now points into unpacked, which lives until Parse returns. load_buffer copies the
        // buffer, so doc_ keeps nothing of it.
        data = reinterpret_cast<const uint8_t*>(unpacked.data());
        size = unpacked.size();
    }
    // pugixml expands no entity a document declares, and reads no external file.
    const pugi::xml_parse_result parsed = doc_.load_buffer(data, size, pugi::parse_default);
    if (!parsed)
        return Fail(&result_.error,
            Format("not a MusicXML file (XML error at byte %td: %s)", parsed.offset, parsed.description()));
    // A partwise score is tried first. Only when it has no score-partwise root is score-timewise
    // looked for.
    root_ = doc_.child("score-partwise");
    const bool timewise = !root_;
    if (timewise) root_ = doc_.child("score-timewise");
    if (!root_) return Fail(&result_.error, "not a MusicXML score (no score-partwise or score-timewise)");
    ReadPartList();
    // The measures of each part: a partwise part's measures, or a timewise measure's part.
    std::map<std::string, size_t> by_id;
    for (size_t i = 0; i < parts_.size(); i++)
        by_id[parts_[i].id] = i;
    // A part id the part list does not name gets a new Part named by its id. The pointer returned
    // is used at once, because the push_back can move parts_.
    const auto part_of = [&](const char* id) -> Part* {
        auto it = by_id.find(id);
        if (it == by_id.end()) { // a part the part list does not name
            Part p;
            p.id = p.name = id;
            parts_.push_back(p);
            it = by_id.emplace(id, parts_.size() - 1).first;
        }
        return &parts_[it->second];
    };
    // Partwise measures are the part's measure elements. Timewise ones are the part elements
    // inside each measure, and both are read alike afterwards.
    if (!timewise) {
        for (pugi::xml_node p : root_.children("part"))
            for (pugi::xml_node m : p.children("measure"))
                part_of(p.attribute("id").value())->measures.push_back(m);
    } else {
        for (pugi::xml_node m : root_.children("measure"))
            for (pugi::xml_node p : m.children("part"))
                part_of(p.attribute("id").value())->measures.push_back(p);
    }
    // This pass counts notes and unpitched notes, and looks for percussion clefs. Percussion() and
    // ChooseParts judge the parts by these counts.
    for (Part& part : parts_) {
        for (pugi::xml_node m : part.measures) {
            for (pugi::xml_node n : m.children("note")) {
                if (n.child("rest")) continue;
                part.notes++;
                if (const pugi::xml_node u = n.child("unpitched")) {
                    part.unpitched++;
                    // Only the first two distinct positions are kept. DrumOf needs only to know
                    // whether there is exactly one.
                    if (part.positions.size() < 2)
                        part.positions.insert(
                            PositionOf(u.child_value("display-step"), u.child("display-octave").text().as_int(4)));
                }
            }
            for (pugi::xml_node a : m.children("attributes"))
                for (pugi::xml_node c : a.children("clef"))
                    part.percussion_clef |= std::strcmp(c.child_value("sign"), "percussion") == 0;
        }
    }
    if (timewise) report_.push_back("a timewise score, read measure by measure");
    return true;
}

void MusicXmlImporter::ReadPartList()
{
    for (pugi::xml_node sp : root_.child("part-list").children("score-part")) {
        Part p;
        p.id = sp.attribute("id").value();
        p.name = sp.child_value("part-name");
        if (p.name.empty()) p.name = p.id;
        for (pugi::xml_node si : sp.children("score-instrument")) {
            // operator[] creates the instrument. A midi-instrument below with the same id adds its
            // key to the same entry.
            Instrument& in = p.instruments[si.attribute("id").value()];
            in.name = si.child_value("instrument-name");
            in.sound = si.child_value("instrument-sound");
        }
        for (pugi::xml_node mi : sp.children("midi-instrument")) {
            const pugi::xml_node u = mi.child("midi-unpitched");
            if (!u) continue;
            // Keys outside 0..127 after the shift, including a text that is not a number (0 - 1 =
            // -1), are skipped.
            const int key = u.text().as_int() - 1;
            if (key < 0 || key > 127) continue;
            p.instruments[mi.attribute("id").value()].key = key;
            p.unpitched_instruments = true;
            used_keys_[key] = true;
        }
        parts_.push_back(p);
    }
    // Without a work title, the movement title becomes the title and the subtitle is left empty by
    // the swap.
    const pugi::xml_node work = root_.child("work");
    title_ = work.child_value("work-title");
    subtitle_ = root_.child_value("movement-title");
    if (title_.empty()) title_.swap(subtitle_);
    // The first composer and the first transcriber or arranger are kept. Later creators of the
    // same kind are ignored.
    for (pugi::xml_node c : root_.child("identification").children("creator")) {
        const char* type = c.attribute("type").value();
        if (std::strcmp(type, "composer") == 0 && composer_.empty()) composer_ = c.child_value();
        if ((std::strcmp(type, "transcriber") == 0 || std::strcmp(type, "arranger") == 0) && transcriber_.empty())
            transcriber_ = c.child_value();
    }
}

bool MusicXmlImporter::ChooseParts(const std::string& wanted)
{
    std::vector<std::string> list;
    for (const Part& p : parts_)
        list.push_back(p.name);
    const std::string names = JoinNames(list);
    if (!wanted.empty()) {
        // A part asked for by name is the only part chosen. A name that matches none fails and
        // lists the part names.
        if (const int i = IndexNamed(list, wanted); i >= 0) chosen_ = { static_cast<size_t>(i) };
        if (chosen_.empty()) return Fail(&result_.error, "no part \"" + wanted + "\" (its parts: " + names + ")");
    } else {
        std::vector<size_t> drums;
        for (size_t i = 0; i < parts_.size(); i++)
            if (parts_[i].Percussion()) drums.push_back(i);
        if (drums.empty())
            return Fail(&result_.error,
                "no percussion part in this file (its parts: " + (names.empty() ? std::string("none") : names) + ")");
        // Parts of one drum each (a snare part, a bass drum part) make one score together.
        bool single_drums = drums.size() > 1;
        for (size_t i : drums)
            single_drums = single_drums && parts_[i].instruments.size() <= 1;
        if (single_drums) {
            chosen_ = drums;
        } else {
            // Otherwise the part with the most notes is chosen. On a tie the earlier part wins,
            // because only a larger count replaces best.
            size_t best = drums[0];
            for (size_t i : drums)
                if (parts_[i].notes > parts_[best].notes) best = i;
            chosen_ = { best };
            for (size_t i : drums)
                if (i != best)
                    report_.push_back(Format("part \"%s\" (%d notes) left out: --part chooses another",
                        parts_[i].name.c_str(), parts_[i].notes));
        }
    }
    for (size_t i : chosen_)
        report_.push_back(Format("part \"%s\": %d notes", parts_[i].name.c_str(), parts_[i].notes));
    // Unchosen parts that are percussion were already reported as left out. This reports the
    // others as not drums.
    for (size_t i = 0; i < parts_.size(); i++)
        if (std::find(chosen_.begin(), chosen_.end(), i) == chosen_.end() && !parts_[i].Percussion())
            report_.push_back(Format("part \"%s\" is not a drum part", parts_[i].name.c_str()));
    return true;
}

// DrumOf tries each source in turn until one gives a track. First the instrument's own drum names,
// then its General MIDI key, then words in its name and sound. Last comes the note's staff
// position and notehead, tried only for parts of at most one instrument.
int MusicXmlImporter::DrumOf(const Part& part, pugi::xml_node note, uint8_t& openness, bool count)
{
    const Instrument* in = nullptr;
    const char* id = note.child("instrument").attribute("id").value();
    // An instrument id the part does not list leaves in null, so the note is read by position.
    if (*id) {
        const auto it = part.instruments.find(id);
        if (it != part.instruments.end()) in = &it->second;
    } else if (part.instruments.size() == 1) {
        in = &part.instruments.begin()->second; // a part of one drum
    }
    Instrument named; // a part of one drum that names no instrument: its part's name says which
    // Parse kept the part's distinct positions. Exactly one, with no instruments, means a one-drum
    // part, which is named by the part's name.
    if (!in && part.instruments.empty() && part.positions.size() == 1) {
        named.name = part.name;
        in = &named;
    }
    int track = -1;
    std::string how;
    if (in) {
        track = TrackOfName(in->name, "", &openness); // our own names first: two drums may share a key
        if (track < 0 && in->key >= 0) {
            track = GmKeyTrack(in->key, used_keys_);
            if (track == Cells::Hihat && GmKeyIsOpenHihat(in->key)) openness = kHihatOpen;
        }
        if (track < 0) track = TrackOfName(in->name, in->sound, &openness);
        how = in->name.empty() ? in->sound : in->name;
        if (in->key >= 0) how += Format(" (key %d)", in->key);
    }
    // Unpitched notes by their display position; a pitched part chosen by the user by its pitches.
    const pugi::xml_node u = note.child("unpitched") ? note.child("unpitched") : note.child("pitch");
    const char* step = u.child_value(u.child("display-step") ? "display-step" : "step");
    const int octave = u.child(u.child("display-octave") ? "display-octave" : "octave").text().as_int(4);
    const int position = PositionOf(step, octave);
    std::string head = note.child_value("notehead");
    // An empty, normal or slash head all read as "normal", which is how kPositions names them.
    if (head.empty() || head == "normal" || head == "slash") head = "normal";
    if (track < 0 && part.instruments.size() <= 1 && u) {
        // By position: what notation programs write, then our notation key.
        for (const PositionHead& p : kPositions)
            if (track < 0 && p.position == position && head == p.head) {
                track = GmKeyTrack(p.key, used_keys_);
                if (track == Cells::Hihat && GmKeyIsOpenHihat(p.key)) openness = kHihatOpen;
            }
        // As a last resort, the note is matched to a track our notation writes on the same line.
        // Twice the line, rounded, equals the position. An x or cross head must meet a track with
        // an x glyph, and any other head a track without one.
        for (int t = 0; t < Cells::kNumTracks && track < 0; t++)
            if (codes.IsTrackWritten(t) && std::lround(codes.tracks[t].line * 2) == position) {
                const bool x = head == "x" || head == "cross";
                if (x == (codes.tracks[t].glyph == Codes::kNoteX || codes.tracks[t].glyph == Codes::kNoteXC)) track = t;
            }
        how = Format("%s%d, %s head", step, octave, head.c_str());
    }
    if (track < 0) {
        // Grace notes call this with count false, so only main notes are counted in the report.
        if (count) dropped_positions_[how.empty() ? "a note without a drum" : how]++;
        return -1;
    }
    // Notes are grouped by how the drum was found and which drum it became, such as "Snare (key
    // 37) → Snare", and counted once per group.
    if (count) drums_named_[how + " \u2192 " + DrumName(track)]++;
    return track;
}

void MusicXmlImporter::ReadNote(Part& part, pugi::xml_node note, int bar, double quarter)
{
    uint8_t openness = 0;
    const int track = DrumOf(part, note, openness, true);
    if (track < 0) return;
    Stroke s;
    s.bar = bar;
    s.quarter = quarter;
    s.track = track;
    const pugi::xml_node notations = note.child("notations");
    const pugi::xml_node technical = notations.child("technical");
    // The technical marks are tested in this order, so the last one present wins. "stopped" closes
    // the hi-hat even when "open" is also written.
    if (track == Cells::Hihat) {
        if (technical.child("open-string") || technical.child("open")) openness = kHihatOpen;
        if (technical.child("half-muted")) openness = kHihatHalfOpen;
        if (technical.child("stopped")) openness = kHihatClosed;
        s.openness = openness;
    }
    const pugi::xml_node articulations = notations.child("articulations");
    const bool accent = articulations.child("accent") || articulations.child("strong-accent");
    const bool ghost = std::strcmp(note.child("notehead").attribute("parentheses").value(), "yes") == 0;
    const pugi::xml_attribute dynamics = note.attribute("dynamics");
    // The dynamics attribute wins over accent, and accent over a parenthesised ghost head.
    // Dynamics 100 gives velocity 90, and 150 gives 135, clamped to 127.
    s.velocity = dynamics ? static_cast<int>(std::lround(Within(dynamics.as_double() * 0.9, 1, 127)))
        : accent          ? 115
        : ghost           ? 12
                          : 95;
    // A lyric "R" or "L" (any case) under the note is read as the hand.
    const std::string hand = note.child("lyric").child_value("text");
    if (hand == "R" || hand == "r") s.bits |= NOTE_RIGHT;
    if (hand == "L" || hand == "l") s.bits |= NOTE_LEFT;
    strokes_.push_back(s);
}

void MusicXmlImporter::ReadBarline(pugi::xml_node barline, int bar)
{
    Bar& b = song_[static_cast<size_t>(bar)];
    const pugi::xml_node repeat = barline.child("repeat");
    const char* direction = repeat.attribute("direction").value();
    if (std::strcmp(direction, "forward") == 0) b.begin_repeat = true;
    if (std::strcmp(direction, "backward") == 0) {
        b.end_repeat = true;
        // A count below kDefaultRepeatCount or above kMaxRepeatCount is clamped and reported.
        // times_given_ marks an explicit count so SetRepeatCounts leaves it alone.
        const int times = repeat.attribute("times").as_int(kDefaultRepeatCount);
        b.repeat_count = std::clamp(times, kDefaultRepeatCount, kMaxRepeatCount);
        times_given_[static_cast<size_t>(bar)] = repeat.attribute("times") != nullptr;
        if (times != b.repeat_count)
            report_.push_back(
                Format("bar %d: a repeat played %d times is played %d times", bar + 1, times, b.repeat_count));
    }
    const pugi::xml_node ending = barline.child("ending");
    if (ending) {
        uint16_t passes = 0;
        const std::string numbers = ending.attribute("number").value();
        // The ending numbers become pass bits, and characters that begin no number are skipped.
        // Take "1, 2": 1 sets bit 0, the comma and space are stepped past, and 2 sets bit 1,
        // giving passes 3. Numbers beyond kMaxPasses set nothing.
        for (size_t i = 0; i < numbers.size();) {
            char* end = nullptr;
            const long n = std::strtol(numbers.c_str() + i, &end, 10);
            if (end == numbers.c_str() + i) {
                i++;
                continue;
            }
            if (n >= 1 && n <= kMaxPasses) passes = static_cast<uint16_t>(passes | (1u << (n - 1)));
            i = static_cast<size_t>(end - numbers.c_str());
        }
        const char* type = ending.attribute("type").value();
        // A start ending stays open. ReadPart copies it into each new bar until a stop or
        // discontinue closes it.
        if (std::strcmp(type, "start") == 0) open_ending_ = passes;
        if (passes) b.endings = passes;
        // A closing ending without numbers takes the passes of the open ending.
        if (std::strcmp(type, "stop") == 0 || std::strcmp(type, "discontinue") == 0) {
            b.endings = passes ? passes : open_ending_;
            open_ending_ = 0;
        }
    }
}

void MusicXmlImporter::ReadDirection(pugi::xml_node direction, int bar)
{
    Bar& b = song_[static_cast<size_t>(bar)];
    const pugi::xml_node sound = direction.child("sound");
    for (pugi::xml_node type : direction.children("direction-type")) {
        if (type.child("segno")) b.marks |= kSegno;
        // A coda sign whose sound has a tocoda attribute is a To Coda mark. Otherwise it is the
        // coda itself.
        if (type.child("coda")) b.marks |= sound.attribute("tocoda") ? kToCoda : kCoda;
        // Only the first rehearsal mark of a bar becomes its section. Control characters are
        // dropped, and the text stops at kMaxSectionMarkLength.
        if (const pugi::xml_node r = type.child("rehearsal"); r && b.section.empty()) {
            std::string text;
            for (const char* c = r.child_value(); *c && text.size() < kMaxSectionMarkLength; c++)
                if (static_cast<unsigned char>(*c) >= 0x20) text += *c;
            b.section = text;
        }
        // Dynamics marks are only counted for the report. Stroke loudness comes from the notes
        // alone.
        for (pugi::xml_node d : type.children("dynamics"))
            for (pugi::xml_node mark : d.children())
                dynamics_marks_[mark.name()]++;
        for (pugi::xml_node w : type.children("words")) {
            const std::string words = w.child_value();
            if (Contains(words, "al coda")) jump_al_coda_ = true;
            if (Contains(words, "al fine")) jump_al_fine_ = true;
            const bool ds = Contains(words, "D.S.") || Contains(words, "dal segno");
            const bool dc = Contains(words, "D.C.") || Contains(words, "da capo");
            // Words alone set the jump only when the sound element gives no dalsegno or dacapo.
            // jump_words_ then has the reading reported.
            if ((ds || dc) && !sound.attribute("dalsegno") && !sound.attribute("dacapo")) {
                jump_ = ds ? Jump::DalSegno : Jump::DaCapo;
                jump_bar_ = bar;
                jump_words_ = true;
            }
            if (strcasecmp(words.c_str(), "Fine") == 0 && !sound.attribute("fine")) b.marks |= kFine;
            if (strcasecmp(words.c_str(), "To Coda") == 0 && !sound.attribute("tocoda")) b.marks |= kToCoda;
        }
        // The metronome is converted to quarters a minute. A dotted quarter at 60 gives 60 * 1 *
        // 1.5 = 90. Unknown beat units count as quarters.
        if (const pugi::xml_node m = type.child("metronome"); m && bpm_ == 0) {
            const std::string unit = m.child_value("beat-unit");
            const double per = std::atof(m.child_value("per-minute"));
            double quarters = unit == "half" ? 2 : unit == "eighth" ? 0.5 : unit == "whole" ? 4 : 1;
            if (m.child("beat-unit-dot")) quarters *= 1.5;
            if (per > 0) bpm_ = static_cast<int>(std::lround(Within(per * quarters, 1, 1000)));
        }
    }
    if (sound) {
        if (sound.attribute("tempo") && bpm_ == 0)
            bpm_ = static_cast<int>(std::lround(Within(sound.attribute("tempo").as_double(), 1, 1000)));
        if (sound.attribute("segno")) b.marks |= kSegno;
        if (sound.attribute("coda")) b.marks |= kCoda;
        if (sound.attribute("tocoda")) b.marks |= kToCoda;
        if (sound.attribute("fine")) b.marks |= kFine;
        // Any dalsegno attribute sets the jump, but dacapo only when it is "yes". Either one
        // overrides a jump read from words.
        if (sound.attribute("dalsegno")) jump_ = Jump::DalSegno, jump_bar_ = bar;
        if (std::strcmp(sound.attribute("dacapo").value(), "yes") == 0) jump_ = Jump::DaCapo, jump_bar_ = bar;
    }
}

// With structure set, only for the first chosen part, each measure creates or joins a bar, and
// bar_of_measure_ records which. Other parts put their measures in the bars the first part made
// and skip its joined measures.
void MusicXmlImporter::ReadPart(Part& part, bool structure)
{
    int divisions = 1, quarters = 4, repeat_kind = 0, repeat_measures = 0;
    bool break_before = false;
    int next_bar = 0;
    for (size_t mi = 0; mi < part.measures.size(); mi++) {
        const pugi::xml_node m = part.measures[mi];
        int bar;
        if (structure) {
            if (next_bar >= kMaxBars) break;
            // The second measure of a two-bar measure repeat joins the first's bar.
            const bool joined = repeat_kind == 2 && repeat_measures % 2 == 1;
            bar = joined ? next_bar - 1 : next_bar;
            bar_of_measure_.push_back(joined ? -1 : bar);
            if (!joined) {
                // A new bar takes the meter in force. A time element in this measure resizes it
                // below.
                song_.push_back(MakeEmptyBar(quarters));
                measure_repeat_.push_back(0);
                times_given_.push_back(false);
                if (open_ending_) song_.back().endings = open_ending_;
                next_bar++;
            }
        } else {
            if (mi >= bar_of_measure_.size()) break; // a part longer than the first: its rest left out
            bar = bar_of_measure_[mi];
            if (bar < 0) continue;
        }
        // last_start is where the last non-chord note began, so the chord notes that follow it
        // start there too.
        double cursor = 0, last_start = 0; // in divisions from the measure's start
        // Per voice: the graces waiting for their note (drum, how many, the main notes before them).
        struct Waiting {
            int track, count, generation;
        };
        std::map<int, std::vector<Waiting>> graces;
        std::map<int, int> generation; // per voice: the chords begun
        std::map<int, long> chord_first; // per voice: the first stroke of the chord being read, -1 none
        // When a chord ends, graces before it that no stroke of their drum took (graces written on another
        // line) go to its first stroke.
        const auto settle = [&](int voice) {
            std::vector<Waiting>& waiting = graces[voice];
            const auto stale = [&](const Waiting& w) { return w.generation < generation[voice]; };
            const auto last = std::find_if(waiting.rbegin(), waiting.rend(), stale);
            const auto it = chord_first.find(voice);
            if (last != waiting.rend() && it != chord_first.end() && it->second >= 0) {
                Stroke& first = strokes_[static_cast<size_t>(it->second)];
                if (!(first.bits & (NOTE_FLAM | NOTE_DRAG))) {
                    first.bits |= last->count == 1 ? NOTE_FLAM : NOTE_DRAG;
                    graces_++;
                    if (last->count > 2) long_graces_++;
                }
            }
            waiting.erase(std::remove_if(waiting.begin(), waiting.end(), stale), waiting.end());
        };
        const size_t strokes_before = strokes_.size();
        uint8_t pending_hand = 0;
        for (pugi::xml_node c : m.children()) {
            const std::string name = c.name();
            if (name == "attributes") {
                // Divisions persist from measure to measure until a new value is given. A zero or
                // missing value keeps the old one.
                if (const int d = c.child("divisions").text().as_int(); d > 0) divisions = std::min(d, kMaxDivisions);
                if (const pugi::xml_node time = c.child("time"); time && structure) {
                    const int beats = std::atoi(time.child_value("beats"));
                    const int type = time.child("beat-type").text().as_int(4);
                    // The quarters per bar are rounded up. 6/8 gives (24 + 7) / 8 = 3 exactly. 7/8
                    // gives 4, which is not exact, so it is reported once.
                    if (beats > 0 && beats < 1000 && type > 0 && type <= 64) {
                        const int q = std::clamp((beats * 4 + type - 1) / type, 1, 99);
                        if (q * type != beats * 4) meters_[Format("%d/%d", beats, type)] = q;
                        quarters = q;
                        // The bar was created before this measure's children were read. Its cells
                        // and width are rebuilt at the new length, and its road-map fields are
                        // kept.
                        const Bar fresh = MakeEmptyBar(quarters);
                        song_[static_cast<size_t>(bar)].notes = fresh.notes;
                        song_[static_cast<size_t>(bar)].width = fresh.width;
                    }
                }
                for (pugi::xml_node style : c.children("measure-style"))
                    if (const pugi::xml_node r = style.child("measure-repeat"); r && structure) {
                        const bool start = std::strcmp(r.attribute("type").value(), "start") == 0;
                        repeat_kind = start ? std::clamp(r.text().as_int(1), 1, 2) : 0;
                        repeat_measures = 0;
                    }
            } else if (name == "print" && structure) {
                // A new system or page on bar b breaks the line after bar b - 1. That flag is set
                // when the measure is finished.
                if (std::strcmp(c.attribute("new-system").value(), "yes") == 0
                    || std::strcmp(c.attribute("new-page").value(), "yes") == 0)
                    break_before = bar > 0;
            } else if (name == "barline" && structure) {
                ReadBarline(c, bar);
            } else if (name == "direction") {
                // Sticking written as words: "R" or "L" under the next note.
                const std::string words = c.child("direction-type").child_value("words");
                // Only words that are exactly "R" or "L" are kept as the hand. They go to the next
                // stroke made, and are cleared after it even when its lyric already gave a hand.
                if (words == "R" || words == "L") pending_hand = words[0] == 'R' ? NOTE_RIGHT : NOTE_LEFT;
                if (structure) ReadDirection(c, bar);
            } else if (name == "sound" && structure) {
                if (c.attribute("tempo") && bpm_ == 0)
                    bpm_ = static_cast<int>(std::lround(Within(c.attribute("tempo").as_double(), 1, 1000)));
            } else if (name == "backup") {
                // A backup past the measure's start stops at 0.
                cursor = std::max(0.0, cursor - Duration(c));
            } else if (name == "forward") {
                cursor += Duration(c);
            } else if (name == "note") {
                const int voice = c.child("voice").text().as_int(1);
                const bool chord = c.child("chord");
                const double duration = Duration(c);
                std::vector<Waiting>& waiting = graces[voice];
                // Consecutive graces of one drum since the last chord began form one group, which
                // is counted. A grace with no drum (track -1) forms a group too and can still make
                // a flam or drag through settle.
                if (c.child("grace")) {
                    if (c.child("rest")) continue;
                    uint8_t openness = 0;
                    const int track = DrumOf(part, c, openness, false);
                    if (waiting.empty() || waiting.back().track != track
                        || waiting.back().generation != generation[voice])
                        waiting.push_back({ track, 0, generation[voice] });
                    waiting.back().count++;
                    continue;
                }
                // Chord notes start where the note before them began and do not advance the
                // cursor.
                const double start = chord ? last_start : cursor;
                if (!chord) {
                    last_start = cursor;
                    cursor += duration;
                    // Graces wait for the chord that follows them, no longer.
                    if (chord_first.count(voice)) settle(voice);
                    generation[voice]++;
                    chord_first[voice] = -1;
                }
                if (c.child("rest")) continue;
                bool tied_on = false; // the second note of a tie is no new stroke
                // A note that ends a tie only lengthens its first note, so it makes no stroke.
                for (pugi::xml_node tie : c.children("tie"))
                    tied_on |= std::strcmp(tie.attribute("type").value(), "stop") == 0;
                if (tied_on) continue;
                const size_t before = strokes_.size();
                ReadNote(part, c, bar, start / divisions);
                // A note whose drum is not known makes no stroke and claims no graces.
                if (strokes_.size() == before) continue;
                if (chord_first[voice] < 0) chord_first[voice] = static_cast<long>(strokes_.size()) - 1;
                if (pending_hand && !(strokes_.back().bits & (NOTE_LEFT | NOTE_RIGHT)))
                    strokes_.back().bits |= pending_hand;
                pending_hand = 0;
                // The graces of this drum waiting in the voice make a flam (one) or a drag (two or more).
                const auto it = std::find_if(
                    waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.track == strokes_.back().track; });
                if (it != waiting.end()) {
                    strokes_.back().bits |= it->count == 1 ? NOTE_FLAM : NOTE_DRAG;
                    graces_++;
                    if (it->count > 2) long_graces_++;
                    waiting.erase(it);
                }
            }
        }
        // The graces map belongs to each measure, so graces after a measure's last chord go
        // nowhere.
        for (auto& [voice, first] : chord_first) // the measure's last chords end
            if (first >= 0) settle(voice);
        if (structure) {
            if (break_before && bar > 0) song_[static_cast<size_t>(bar) - 1].line_break = true;
            break_before = false;
            if (repeat_kind) {
                measure_repeat_[static_cast<size_t>(bar)] = repeat_kind;
                repeat_measures++;
            }
        }
        // A bar under a measure-repeat sign plays through the sign. The strokes just read for it
        // are discarded, in every part, by the first part's repeats.
        if (measure_repeat_[static_cast<size_t>(bar)] != 0) strokes_.resize(strokes_before); // the sign plays them
    }
}

void MusicXmlImporter::ReadMeasures()
{
    for (size_t k = 0; k < chosen_.size(); k++)
        ReadPart(parts_[chosen_[k]], k == 0);
    // A score without measures still gets one empty four-quarter bar, with the per-bar lists kept
    // the same length.
    if (song_.empty()) {
        song_.push_back(MakeEmptyBar(4));
        measure_repeat_.push_back(0);
        times_given_.push_back(false);
    }
    // The repeat counts are set before the simile bars below copy them.
    SetRepeatCounts();
    // A measure-repeat bar becomes a simile bar of the same length. Its repeat, break, endings,
    // marks and section are carried over.
    for (size_t b = 0; b < song_.size(); b++)
        if (measure_repeat_[b]) {
            const int q = QuarterCount(song_[b]);
            Bar simile = MakeEmptyBar(q, measure_repeat_[b]);
            simile.begin_repeat = song_[b].begin_repeat, simile.end_repeat = song_[b].end_repeat;
            simile.line_break = song_[b].line_break, simile.repeat_count = song_[b].repeat_count;
            simile.endings = song_[b].endings, simile.marks = song_[b].marks, simile.section = song_[b].section;
            song_[b] = std::move(simile);
        }
    if (jump_ != Jump::None && jump_bar_ >= 0 && jump_bar_ < static_cast<int>(song_.size())) {
        bool to_coda = false, fine = false;
        for (const Bar& b : song_)
            to_coda |= (b.marks & kToCoda) != 0, fine |= (b.marks & kFine) != 0;
        // Al coda wins if the words said it, or if a To Coda mark exists and the words did not say
        // al fine. Al fine is taken otherwise when the words or a Fine mark call for it. D.S.
        // words with a To Coda mark somewhere thus become DalSegnoAlCoda.
        const bool al_coda = jump_al_coda_ || (to_coda && !jump_al_fine_);
        const bool al_fine = !al_coda && (jump_al_fine_ || fine);
        const bool segno = jump_ == Jump::DalSegno;
        song_[static_cast<size_t>(jump_bar_)].jump = al_coda ? (segno ? Jump::DalSegnoAlCoda : Jump::DaCapoAlCoda)
            : al_fine                                        ? (segno ? Jump::DalSegnoAlFine : Jump::DaCapoAlFine)
                                                             : jump_;
        if (jump_words_) report_.push_back(Format("bar %d: the jump read from its words", jump_bar_ + 1));
    }
}

void MusicXmlImporter::ReadLoudness()
{
    // With no strokes there is nothing to read, so no loudness lines are added.
    if (strokes_.empty()) return;
    // Every stroke takes part. Graces here are flags on their main stroke, not strokes of their
    // own.
    for (const std::string& line : ReadStrokeVolumes(strokes_, [](const Stroke&) { return true; }))
        report_.push_back(line);
}

std::vector<Bar> MusicXmlImporter::Place()
{
    // The strokes are placed into a copy, so song_ keeps only the structure.
    std::vector<Bar> song = song_;
    const PlacementCounts c = PlaceScoreStrokes(song, strokes_, moved_lines_, unplaced_lines_);
    result_.moved += c.moved;
    result_.dropped += c.dropped;
    collisions_ += c.collisions;
    return song;
}

// An end repeat with endings and no count of its own is played as often as its endings' highest pass.
void MusicXmlImporter::SetRepeatCounts()
{
    const int n = static_cast<int>(song_.size());
    for (int e = 0; e < n; e++) {
        Bar& end = song_[static_cast<size_t>(e)];
        if (!end.end_repeat || times_given_[static_cast<size_t>(e)] || end.endings == 0) continue;
        int first = e, last = e;
        while (first > 0 && song_[static_cast<size_t>(first) - 1].endings != 0
            && !song_[static_cast<size_t>(first) - 1].end_repeat)
            first--;
        while (last + 1 < n && song_[static_cast<size_t>(last) + 1].endings != 0
            && !song_[static_cast<size_t>(last) + 1].begin_repeat)
            last++;
        int highest = 0;
        for (int b = first; b <= last; b++)
            highest = std::max(highest, HighestPass(song_[static_cast<size_t>(b)].endings));
        end.repeat_count = std::clamp(highest, kDefaultRepeatCount, kMaxRepeatCount);
    }
}

void MusicXmlImporter::RoadMapCheck(std::vector<Bar>& song)
{
    std::string why;
    // A valid road map is kept whole.
    if (ValidRoadMap(song, &why)) return;
    // First the endings, marks and jumps are removed, and repeat counts reset except on end
    // repeats. If the map is still not valid, every repeat count falls back to the default.
    for (Bar& b : song)
        b.repeat_count = b.end_repeat ? b.repeat_count : kDefaultRepeatCount, b.endings = 0, b.marks = 0,
        b.jump = Jump::None;
    report_.push_back("the road map could not be played (" + why + "): its endings, marks and jumps were left out");
    if (!ValidRoadMap(song, &why))
        for (Bar& b : song)
            b.repeat_count = kDefaultRepeatCount;
}

void MusicXmlImporter::Finish()
{
    std::vector<Bar> song = Place();
    // The road map is checked after placing, on the bars the document will get.
    RoadMapCheck(song);
    for (const auto& [meter, q] : meters_)
        report_.push_back(Format("%s read as %d quarter notes a bar", meter.c_str(), q));
    // The tempo defaults to 120 when none was read. The 1..1000 reading of directions is then
    // narrowed to 20..400.
    if (bpm_ <= 0) bpm_ = 120, report_.push_back("no tempo: 120 a minute");
    bpm_ = std::clamp(bpm_, 20, 400);
    for (const auto& [how, n] : drums_named_)
        report_.push_back(Format("%s: %d note%s", how.c_str(), n, n == 1 ? "" : "s"));
    for (const auto& [where, n] : dropped_positions_) {
        report_.push_back(Format("%s: %d note%s dropped (no drum of the kit)", where.c_str(), n, n == 1 ? "" : "s"));
        result_.dropped += n;
    }
    if (graces_) report_.push_back(Format("%d grace note group%s: flams and drags", graces_, graces_ == 1 ? "" : "s"));
    if (long_graces_)
        report_.push_back(Format(
            "%d group%s of three or more grace notes read as drags", long_graces_, long_graces_ == 1 ? "" : "s"));
    for (const auto& [mark, n] : dynamics_marks_)
        report_.push_back(Format("dynamics mark %s (%d): shown in the file, not applied", mark.c_str(), n));
    // The fields are given in the order ImportedSongInfo declares them: title, subtitle, composer,
    // transcriber, tempo.
    const ImportedSongInfo info { title_, subtitle_, composer_, transcriber_, bpm_ };
    CompleteScoreImport(result_, report_, std::move(song), info, collisions_, unplaced_lines_, moved_lines_);
}

} // namespace

MusicXmlImportResult ImportMusicXmlData(const uint8_t* data, size_t size, const std::string& part)
{
    MusicXmlImportResult result;
    MusicXmlImporter import(result);
    // A failed parse or part choice returns with result.error set, and nothing after it runs.
    if (!import.Parse(data, size) || !import.ChooseParts(part)) return result;
    import.ReadMeasures();
    import.ReadLoudness();
    import.Finish();
    return result;
}

MusicXmlImportResult ImportMusicXml(const char* path, const std::string& part)
{
    std::vector<uint8_t> bytes;
    MusicXmlImportResult r;
    // ReadWholeFile is given the same size limit Parse checks, so a larger file fails before it is
    // read.
    if (!ReadWholeFile(path, kMaxMusicXmlSize, bytes, &r.error)) return r;
    return ImportMusicXmlData(bytes.data(), bytes.size(), part);
}
