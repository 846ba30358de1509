// The preference values the program starts with, kept in one place. The settings files read over these
// defaults once they exist.
#pragma once

#include "data/sample_data.h"
#include "score/document.h"

#include <array>
#include <string>

#include <cstdint>
#include <vector>

// The preferences that are not part of the document (main thread): prefs.ini and the dialog write them.
struct UserPreferences {
    // What a new song starts with ("For new songs" on the General page); its title and subtitle are always
    // the placeholders. Empty composer: the placeholder; empty tempo: 100.
    char new_song_composer[64] = {}, new_song_transcriber[64] = {}, new_song_tempo[64] = {};
    char log_folder[1024] = {}; // where an import's report goes when the imported file's folder cannot be written
    bool save_log_file = false; // an import writes its report (beside the imported file)
    bool humanise_exported_midi = false; // MIDI exported from the window varies its velocities as playback does
    bool show_drum_names = false; // the label strip that names the drum of each line in the editor
    // The drum sample folder of every sample key ("<default>", a path, or empty).
    std::array<std::string, kNumSampleKeys> samples_folder_names;
    // Recording from an electronic kit: the MIDI input (a name --list-midi-inputs prints; empty none), the
    // kit map's preset, the input's latency taken off every stroke, whether a take replaces the bars it
    // covers (else merges), whether the built-in kit sounds what is played, the count-in before a take.
    char midi_input_port[256] = {}, kit_map[64] = {};
    char kit_keys[1200] = {}; // the keys changed from the preset: "40=38 60=-" (see ChosenKitMap)
    int32_t input_latency_ms = 0, record_count_in_bars = 1;
    bool record_replaces = true, monitor_input = false;
};
extern UserPreferences user_prefs;

// Sets every preference (the new songs' information, audio, notation key, page formatting, log options) to its
// default and recomputes what derives from them ("Restore Defaults"; the open song's information stays).
void SetDefaultPreferenceValues();
// The program's state before any document: the default preferences and a new song's information.
void SetDefaultPrefs();
// The song information of a new song: placeholders for title and subtitle, the "For new songs" values.
void SetNewSongInfo(DocumentSettings& s);

// [SECTION] The table of preferences
// Every value of prefs.ini that is one field: its place in the file, its default, and its row in the
// preferences dialog. The sample folders and the notation key are written by their own code (a key per
// sample, two per key row). Adding a preference: a row here; its field where its user lives.

enum class PrefType : uint8_t {
    Text, // a char array, written as it stands
    Bool, // "Yes" / "No"
    Percent, // a volume of 0..1000 (the slider's steps), written as 0..100
    Int, // clamped into [low, high] when read
    Float, // clamped into [low, high] when read, written with %g
};

// The dialog's pages, in the order of its tabs.
enum class PrefsPage : int8_t { General, Audio, DrumSamples, NotationKey, PageFormatting, MidiInput, None };

// What a value changed in the dialog needs besides the change itself.
enum class PrefEffect : uint8_t {
    None,
    RedrawEditor,
    RedrawLayout,
    Relayout, // the bars move on the pages
    EditorWidth, // the drum-name strip comes or goes: the editor's pan is clamped again
    Volumes, // the mixer takes the volumes
};

struct Preference {
    const char* section; // in prefs.ini
    const char* key;
    PrefType type;
    void* field; // a preference of the program, or a field of doc_settings (a document setting)
    int size; // Text: the array's size
    double default_value; // Bool (0, 1), Percent, Int, Float
    const char* default_text; // Text; kDocumentsFolder: the user's documents folder
    float low, high; // Int, Float: the range a read value is clamped into
    // The dialog's row (page None: drawn by its page's own code, or not in the dialog). Positions are
    // the page's: the widget's x, the label's and the widget's y; the label ends 5 pixels left of x.
    // The rows of a page are drawn and reached by Tab from the top down.
    PrefsPage page;
    const char* label;
    int x, label_y, box_y, w; // w: an edit box's width
    PrefEffect effect;
    const char* browse_prompt; // a Text row with a folder chooser ("...") right of its box

    bool InDocument() const;
    bool& AsBool() const { return *static_cast<bool*>(field); }
    int32_t& AsInt() const { return *static_cast<int32_t*>(field); }
    float& AsFloat() const { return *static_cast<float*>(field); }
    char* AsText() const { return static_cast<char*>(field); }
};

constexpr const char* kDocumentsFolder = "<documents>";

// The table, in the order of prefs.ini.
const std::vector<Preference>& Preferences();
// The row of a key, or nullptr.
const Preference* FindPreference(const char* key);
