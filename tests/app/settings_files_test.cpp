// The settings files: the reader's rules, the preferences written and read back, hand-edited values.
#include "score/ini_file.h"
#include "score/score.h"
#include "editing/recording.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "editing/settings_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The value goes under a General section. When the key is not found, out keeps the value it came
// in with.
bool Bool(const std::string& value, bool& out)
{
    IniFile ini;
    ini.InitFromText("[General]\nFlag = " + value);
    return ini.GetBool("General", "Flag", out);
}

} // namespace

TEST(IniFile, ValuesSectionsAndComments)
{
    struct Case {
        const char* value;
        bool found, result;
    };
    // Leading spaces and letter case are ignored, and off, no and 0 read as false. Any other
    // non-empty value, even "x", reads as true. An empty value counts as not found and leaves the
    // true it started with.
    for (const Case& c : { Case { "  off", true, false }, Case { "No", true, false }, Case { "0", true, false },
             Case { "yes", true, true }, Case { "1", true, true }, Case { "x", true, true },
             Case { "", false, true } }) {
        bool v = true;
        EXPECT_EQ(Bool(c.value, v), c.found) << c.value;
        EXPECT_EQ(v, c.result) << c.value;
    }
    IniFile ini;
    // The first line begins with ";", so its key is a comment. The lower-case [general] section
    // matches first, which hides the later [General] section's "second".
    ini.InitFromText("; Key = commented\n[general]\nkey = lower\n[Other]\nOnly = there\n[General]\nKey = second\n"
                     "[Page Formatting]\nDurationFactor = 0.25");
    std::string s;
    ASSERT_TRUE(ini.GetString("General", "Key", s));
    EXPECT_EQ(s, "lower") << "letter case is ignored; the first section of that name is the one searched";
    EXPECT_FALSE(ini.GetString("General", "Only", s)) << "a key of another section";
    float f = 0;
    EXPECT_TRUE(ini.GetFloat("Page Formatting", "DurationFactor", f)) << "the last line has no line feed";
    EXPECT_FLOAT_EQ(f, 0.25f);
    int i = 7;
    // N has nothing after "=", and M holds text that does not parse as a number.
    ini.InitFromText("[A]\nN =\nM = nan\n");
    EXPECT_FALSE(ini.GetInt("A", "N", i));
    EXPECT_EQ(i, 7) << "an empty value leaves the setting";
    EXPECT_FALSE(ini.GetFloat("A", "M", f)) << "a value that is no number";
}

TEST(PrefsFile, WrittenAndReadBack)
{
    // The defaults are checked first, so the values read back later are known to come from the
    // written text and not from the reset.
    SetDefaultPrefs();
    EXPECT_STREQ(doc_settings.tempo, "100");
    EXPECT_EQ(doc_settings.song_volume, 250);
    EXPECT_EQ(doc_settings.samples_volume, 700);
    EXPECT_EQ(doc_settings.click_volume, 400);
    // Change a few values, write, reset, read back.
    CopyString(user_prefs.new_song_composer, sizeof user_prefs.new_song_composer, "AC/DC");
    // The title belongs to the open song, so PrefsText leaves it out, as the find below checks.
    CopyString(doc_settings.title, sizeof doc_settings.title, "Back In Black"); // the open song's: not a preference
    doc_settings.strip_width = 180;
    doc_settings.click_enabled = true;
    user_prefs.samples_folder_names[4] = "/home/me/snares";
    // The first kNotationKeyColumns entries are the kick row. Zeroing them makes that row write
    // its keys with empty values.
    std::memset(doc_settings.notation_key_grid, 0, kNotationKeyColumns); // the kick row: no line, no glyph
    const std::string text = PrefsText();
    EXPECT_NE(text.find("KickLine = \n"), std::string::npos) << "an empty row writes empty values";
    EXPECT_NE(text.back(), '\n') << "no line feed after the last value";
    EXPECT_EQ(text.find("Back In Black"), std::string::npos);
    SetDefaultPrefs();
    ReadPrefsText(text);
    EXPECT_STREQ(user_prefs.new_song_composer, "AC/DC");
    // The title was never written, so after the reset it keeps its default.
    EXPECT_STREQ(doc_settings.title, "Title");
    EXPECT_FLOAT_EQ(doc_settings.strip_width, 180);
    EXPECT_TRUE(doc_settings.click_enabled);
    EXPECT_EQ(user_prefs.samples_folder_names[4], "/home/me/snares");
    for (int c = 0; c < kNotationKeyColumns; c++)
        EXPECT_EQ(doc_settings.notation_key_grid[c], 0) << "the kick row stays empty";
    // This is row 2, column 4 of the grid, which the defaults fill and the written text carries
    // back.
    EXPECT_EQ(doc_settings.notation_key_grid[2 * kNotationKeyColumns + 4], 1) << "the snare row as written";
    SetDefaultPrefs();
}

// A file written before the values for new songs had their own keys: its composer, transcriber and tempo
// serve new songs; its title and subtitle (the open song's then) are ignored, and so is the placeholder.
TEST(PrefsFile, AnOlderFileGivesNewSongsItsComposerAndTempo)
{
    SetDefaultPrefs();
    // The placeholder composer "Composer" is dropped and becomes empty, while the transcriber and
    // tempo move into the new-song values.
    ReadPrefsText("[General]\nTitle = Hells Bells\nSubtitle = Live\nComposer = Composer\nTranscriber = Me\n"
                  "Tempo = 120\n");
    EXPECT_STREQ(doc_settings.title, "Title");
    EXPECT_STREQ(doc_settings.subtitle, "Subtitle");
    EXPECT_STREQ(user_prefs.new_song_composer, "") << "the placeholder names nobody";
    EXPECT_STREQ(user_prefs.new_song_transcriber, "Me");
    EXPECT_STREQ(user_prefs.new_song_tempo, "120");
    SetDefaultPrefs();
}

TEST(PrefsFile, HandEditedValuesStayInRange)
{
    SetDefaultPrefs();
    // Each value is clamped: 5000 becomes 1000, -3 becomes 50, 9 becomes 1, and the 200-character
    // transcriber is cut to 63 characters. KickLine 99 and KickGlyph 3 are dropped, leaving the
    // kick row zero, while SnareLine 5 sets column 5 of row 2.
    ReadPrefsText("[Audio]\nSongVolumePercent = 5000\n[Page Formatting]\nStaffWidth = -3\nBlendFactor = 9\n"
                  "[Notation Key]\nKickLine = 99\nKickGlyph = 3\nSnareLine = 5\n[General]\nNewSongTranscriber = "
        + std::string(200, 'x'));
    EXPECT_EQ(doc_settings.song_volume, 1000);
    EXPECT_FLOAT_EQ(doc_settings.strip_width, 50);
    EXPECT_FLOAT_EQ(doc_settings.blend_factor, 1);
    EXPECT_EQ(std::string(user_prefs.new_song_transcriber).size(), 63u);
    for (int c = 0; c < kNotationKeyColumns; c++)
        EXPECT_EQ(doc_settings.notation_key_grid[c], 0) << "values outside their group are dropped";
    EXPECT_EQ(doc_settings.notation_key_grid[2 * kNotationKeyColumns + 5], 1);
    SetDefaultPrefs();
}

// The recording settings: a file without them reads as the defaults; written, they come back; wild values
// are kept in range.
TEST(PrefsFile, RecordingSettings)
{
    SetDefaultPrefs();
    // With no MIDI Input section in the text, every recording setting below reads as its default.
    ReadPrefsText("[General]\nNewSongTempo = 90\n");
    EXPECT_STREQ(user_prefs.midi_input_port, "");
    EXPECT_STREQ(user_prefs.kit_map, "General MIDI");
    EXPECT_EQ(user_prefs.record_count_in_bars, 1);
    EXPECT_TRUE(user_prefs.record_replaces);
    EXPECT_FALSE(user_prefs.monitor_input);
    std::snprintf(user_prefs.midi_input_port, sizeof user_prefs.midi_input_port, "JACK: kit:out");
    std::snprintf(user_prefs.kit_map, sizeof user_prefs.kit_map, "Roland TD");
    user_prefs.input_latency_ms = 12, user_prefs.record_replaces = false;
    SetKitKey(60, 43); // a pad the preset does not know enters the floor tom
    SetKitKey(55, -1); // the crash's edge enters nothing
    // Only keys that differ from the preset are kept, listed in rising key order, with "-" for a
    // key that enters nothing.
    EXPECT_STREQ(user_prefs.kit_keys, "55=- 60=43");
    const std::string text = PrefsText();
    SetDefaultPrefs();
    ReadPrefsText(text);
    EXPECT_STREQ(user_prefs.midi_input_port, "JACK: kit:out");
    EXPECT_STREQ(user_prefs.kit_map, "Roland TD");
    EXPECT_EQ(user_prefs.input_latency_ms, 12);
    EXPECT_FALSE(user_prefs.record_replaces);
    const KitMap map = ChosenKitMap();
    EXPECT_EQ(map.key[60], 43);
    EXPECT_EQ(map.key[55], -1);
    EXPECT_EQ(map.key[52], 57) << "the other keys as the preset has them";
    // Setting a key back to the preset's value removes its entry. Here 60 goes back to -1 and 55
    // back to 49, so the list ends up empty.
    SetKitKey(60, -1); // back as the preset has it: no change kept
    SetKitKey(55, 49);
    EXPECT_STREQ(user_prefs.kit_keys, "");
    // Hand-edited nonsense is passed over.
    ReadPrefsText("[MIDI Input]\nKitKeys = 300=1 x=y 40=38 41=999\n");
    EXPECT_EQ(ChosenKitMap().key[40], 38);
    EXPECT_EQ(ChosenKitMap().key[41], -1);
    // Out-of-range numbers are clamped: 99999 ms becomes 500, and -4 count-in bars becomes 0.
    ReadPrefsText("[MIDI Input]\nLatencyInMs = 99999\nCountInBars = -4\n");
    EXPECT_EQ(user_prefs.input_latency_ms, 500);
    EXPECT_EQ(user_prefs.record_count_in_bars, 0);
    // The defaults are restored because these settings are globals that later tests read.
    SetDefaultPrefs();
}
