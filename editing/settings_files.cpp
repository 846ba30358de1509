// Writing and reading prefs.ini. The writer lays the file out as the reader expects; the reader takes
// each key it finds, clamps numbers into the ranges the program works with, and keeps notation-key values
// inside their row's group.
#include "editing/settings_files.h"
#include "engrave/editor_pane.h"

#include "engrave/annotations.h"
#include "audio/sound.h"
#include "engrave/notation_key.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/ini_file.h"
#include "score/score.h"
#include "editing/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indexes notation_key_row_keys directly, so row must lie in 0..kNumNotationKeyRows-1; the name is
// the prefix of the row's two keys, name + "Line" and name + "Glyph".
std::string RowName(int row)
{
    return notation_key_row_keys[row];
}

// Builds prefs.ini in memory: sections are separated by a blank line, each value goes on its own
// line as "key = value", and the text ends without a newline, e.g. "[General]\nKey =
// 1\n\n[Audio]".
struct Writer {
    std::string text;
    bool first_section = true;
    void Section(const char* name)
    {
        if (!first_section) text += "\n\n";
        first_section = false;
        text += std::string("[") + name + "]";
    }
    void Value(const char* key, const std::string& value) { text += std::string("\n") + key + " = " + value; }
    void Bool(const char* key, bool v) { Value(key, v ? "Yes" : "No"); }
    void Int(const char* key, int v) { Value(key, std::to_string(v)); }
    // %g keeps at most six significant digits, so 1.2345678 is written as 1.23457 and reads back
    // rounded.
    void Float(const char* key, float v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        Value(key, buf);
    }
};

// A key that is missing leaves target as it was; only a value the file actually holds is copied
// in.
void ReadString(IniFile& ini, const char* section, const char* key, char* target, int size)
{
    std::string value;
    if (ini.GetString(section, key, value)) CopyString(target, size, value.c_str());
}

void ReadValue(IniFile& ini, const Preference& p)
{
    switch (p.type) {
    case PrefType::Text:
        ReadString(ini, p.section, p.key, p.AsText(), p.size);
        break;
    case PrefType::Bool:
        ini.GetBool(p.section, p.key, p.AsBool());
        break;
    // The field holds 0..1000 and the file 0..100: a read 75 is stored as 750, and a read 250 is
    // clamped to 100 and stored as 1000.
    case PrefType::Percent: {
        int v = p.AsInt() / 10;
        if (ini.GetInt(p.section, p.key, v)) p.AsInt() = std::clamp(v, 0, 100) * 10;
        break;
    }
    // low and high are floats in the table and are cut to int before clamping; with low 0 and high
    // 500, a read 900 is stored as 500.
    case PrefType::Int: {
        int v = p.AsInt();
        if (ini.GetInt(p.section, p.key, v))
            p.AsInt() = std::clamp(v, static_cast<int>(p.low), static_cast<int>(p.high));
        break;
    }
    case PrefType::Float: {
        float v = p.AsFloat();
        if (ini.GetFloat(p.section, p.key, v)) p.AsFloat() = std::clamp(v, p.low, p.high);
        break;
    }
    }
}

void WriteValue(Writer& w, const Preference& p)
{
    switch (p.type) {
    case PrefType::Text:
        w.Value(p.key, p.AsText());
        break;
    case PrefType::Bool:
        w.Bool(p.key, p.AsBool());
        break;
    case PrefType::Percent:
        w.Int(p.key, p.AsInt() / 10);
        break;
    case PrefType::Int:
        w.Int(p.key, p.AsInt());
        break;
    case PrefType::Float:
        w.Float(p.key, p.AsFloat());
        break;
    }
}

void ReadAll(IniFile& ini)
{
    // The values for new songs. Files from before they had their own keys kept the open song's composer,
    // transcriber and tempo there (and its title and subtitle, which are ignored): those still serve.
    ReadString(ini, "General", "Composer", user_prefs.new_song_composer, sizeof user_prefs.new_song_composer);
    ReadString(ini, "General", "Transcriber", user_prefs.new_song_transcriber, sizeof user_prefs.new_song_transcriber);
    ReadString(ini, "General", "Tempo", user_prefs.new_song_tempo, sizeof user_prefs.new_song_tempo);
    // The empty string is how a new song asks for the composer placeholder, so a file holding the
    // placeholder itself is turned into that empty string.
    if (std::strcmp(user_prefs.new_song_composer, kComposerPlaceholder) == 0) user_prefs.new_song_composer[0] = '\0';
    // The table is read after the General keys above, so any table row that writes the same fields
    // overrides them.
    for (const Preference& p : Preferences())
        ReadValue(ini, p);

    for (int k = 0; k < kNumSampleKeys; k++) {
        std::string value;
        // A missing key leaves that sample's folder as it was; a longer value is cut to 1023
        // characters.
        if (ini.GetString("Drum Samples", samples_keys[k], value))
            user_prefs.samples_folder_names[static_cast<size_t>(k)] = value.substr(0, 1023);
    }

    // The notation key: the grid is rebuilt from the values found; values outside a group are dropped.
    bool any = false;
    uint8_t grid[kNumNotationKeyRows * kNotationKeyColumns] = {};
    for (int row = 0; row < kNumNotationKeyRows; row++) {
        int line = -1, glyph = -1;
        const std::string name = RowName(row);
        // line and glyph start at -1, so a missing or unreadable key sets no cell; columns 0..10
        // are the line group and 11..21 the glyph group, and a value in the wrong group, e.g.
        // Glyph = 5, is dropped.
        if (ini.GetInt("Notation Key", (name + "Line").c_str(), line)) any = true;
        if (ini.GetInt("Notation Key", (name + "Glyph").c_str(), glyph)) any = true;
        std::string empty;
        // PrefsText writes an empty value for a row with no cell in a group; reading Line as text
        // also counts such a row as found, so a file whose rows are all empty clears the grid
        // instead of keeping the current one.
        any |= ini.GetString("Notation Key", (name + "Line").c_str(), empty);
        if (line >= 0 && line <= 10) grid[row * kNotationKeyColumns + line] = 1;
        if (glyph >= 11 && glyph <= 21) grid[row * kNotationKeyColumns + glyph] = 1;
    }
    // Without any notation-key value the grid stays as it was; otherwise it is replaced whole, so
    // rows absent from the file end with no cells.
    if (any) std::memcpy(doc_settings.notation_key_grid, grid, sizeof grid);
}

// apply gates the two heavier steps, loading every sample folder and computing the layout strips;
// audio settings, tracks, page formatting and code extents are updated either way, and both panes
// are redrawn.
void Apply(bool apply)
{
    ApplyAudioSettings();
    if (apply) sound.LoadAllSamples(user_prefs.samples_folder_names);
    UpdateTracksFromNotationKey(false);
    ApplyPageFormatting();
    ComputeAllCodeExtents();
    if (apply) ComputeLayoutStrips();
    RequestRedraw(kBothPanes);
}

} // namespace

std::string PrefsText()
{
    Writer w;
    // The table's sections, with the sample folders and the notation key between them.
    for (const char* section :
        { "General", "Audio", "Drum Samples", "Notation Key", "Page Formatting", "MIDI Input" }) {
        w.Section(section);
        for (const Preference& p : Preferences())
            if (std::strcmp(p.section, section) == 0) WriteValue(w, p);
        // The sample folders follow that section's table rows, one key per sample in samples_keys
        // order.
        if (std::strcmp(section, "Drum Samples") == 0)
            for (int k = 0; k < kNumSampleKeys; k++)
                w.Value(samples_keys[k], user_prefs.samples_folder_names[static_cast<size_t>(k)]);
        if (std::strcmp(section, "Notation Key") != 0) continue;
        for (int row = 0; row < kNumNotationKeyRows; row++) {
            std::string line, glyph;
            // Only the first set cell of each group is written: a row with line cells 3 and 7 set
            // writes Line = 3, and a row with none writes an empty value.
            for (int c = 0; c <= 10 && line.empty(); c++)
                if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) line = std::to_string(c);
            for (int c = 11; c <= 21 && glyph.empty(); c++)
                if (doc_settings.notation_key_grid[row * kNotationKeyColumns + c]) glyph = std::to_string(c);
            w.Value((RowName(row) + "Line").c_str(), line);
            w.Value((RowName(row) + "Glyph").c_str(), glyph);
        }
    }
    return w.text;
}

bool SavePrefs()
{
    const std::string text = PrefsText();
    // The whole text goes to WriteFileReplacing in one call, and its result is what SavePrefs
    // returns.
    return WriteFileReplacing(MacGetLudraPath("prefs.ini", true).c_str(), text.data(), text.size(), nullptr);
}

void RestorePrefs(bool defaults, bool apply)
{
    IniFile ini;
    // With defaults, or when prefs.ini cannot be opened, every preference is reset; otherwise only
    // the keys the file holds change what the program has.
    if (defaults || !ini.Init(MacGetLudraPath("prefs.ini", false).c_str())) {
        SetDefaultPreferenceValues();
        Apply(apply);
        return;
    }
    ReadAll(ini);
    Apply(apply);
}

void ReadPrefsText(const std::string& text)
{
    // Unlike RestorePrefsFromText, nothing is applied afterwards, so only the preference and
    // document fields change.
    IniFile ini;
    ini.InitFromText(text);
    ReadAll(ini);
}

void RestorePrefsFromText(const std::string& text, bool apply)
{
    IniFile ini;
    ini.InitFromText(text);
    ReadAll(ini);
    Apply(apply);
}
