// The MIDI Input page of the preferences: the kit's port (the ports listed when the page opens), the kit
// map's preset, the recording settings, and the table of what each key plays: a key chosen by its number
// or learnt by striking its pad, then the drum it should enter clicked.
#include "app/preferences.h"

#include "app/recorder.h"
#include "app/status_line.h"
#include "editing/recording.h"
#include "editing/settings.h"
#include "platform/messages.h"
#include "score/score.h"
#include "ui/dialog_widgets.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The drums a key can enter, as the General MIDI key the quantiser reads for each.
struct KeyDrum {
    const char* name;
    int gm;
};
constexpr KeyDrum kKeyDrums[] = { { "Kick", 36 }, { "Kick 2", 35 }, { "Snare", 38 }, { "Rimshot", 40 },
    { "Cross stick", 37 }, { "Very high tom", 50 }, { "High tom", 48 }, { "Mid tom", 45 }, { "Floor tom", 43 },
    { "Floor tom 2", 41 }, { "Hi-hat closed", 42 }, { "Hi-hat open", 46 }, { "Hi-hat pedal", 44 }, { "Crash", 49 },
    { "Crash 2", 57 }, { "Splash", 55 }, { "Ride", 51 }, { "Ride bell", 53 }, { "China", 52 }, { "Cowbell", 56 },
    { "Tambourine", 54 }, { "Nothing", -1 } };

const char* DrumOfGm(int gm)
{
    for (const KeyDrum& d : kKeyDrums)
        if (d.gm == gm) return d.name;
    return gm < 0 ? "nothing" : "another drum";
}

void ListPorts()
{
    std::string why;
    prefs_dialog.midi_ports = ListMidiInputs(&why);
    prefs_dialog.midi_ports_listed = true;
    recorder.failed_port.clear(); // a kit switched on since is opened again
}

} // namespace

void DoMidiInputPrefs(int x, int y)
{
    Imgui& g = prefs_imgui;
    recorder.page_wants_input = true; // open on the chosen port: the last key struck shows, Learn hears it
    if (!prefs_dialog.midi_ports_listed) ListPorts();
    int id = kMidiInputIds;

    // The kit: its port, its map.
    PrefsHeading(x, y, "Kit");
    PrefsLabel(x + 105, y - 32, "Input:");
    std::vector<std::string> choices = { "" };
    choices.insert(choices.end(), prefs_dialog.midi_ports.begin(), prefs_dialog.midi_ports.end());
    const std::string chosen = user_prefs.midi_input_port;
    if (!chosen.empty() && std::find(choices.begin(), choices.end(), chosen) == choices.end())
        choices.push_back(chosen); // kept by name while the kit is away
    const int at = static_cast<int>(std::find(choices.begin(), choices.end(), chosen) - choices.begin());
    const int count = static_cast<int>(choices.size());
    int step = g.DoButton(id, x + 110, y - 13, 25, 23, "<") ? -1 : 0;
    if (g.DoButton(id + 1, x + 450, y - 13, 25, 23, ">")) step = 1;
    const bool missing = !chosen.empty() && at >= count - 1 && at > static_cast<int>(prefs_dialog.midi_ports.size());
    g.DoText(x + 142, y - 15, "%s%s",
        chosen.empty() ? (prefs_dialog.midi_ports.empty() ? msg::kNoMidiInputs : "none") : chosen.c_str(),
        missing ? " (not there)" : "");
    if (step) {
        const std::string& next = choices[static_cast<size_t>((at + step + count) % count)];
        std::snprintf(user_prefs.midi_input_port, sizeof user_prefs.midi_input_port, "%s", next.c_str());
        recorder.failed_port.clear();
    }
    if (g.DoButton(id + 2, x + 482, y - 13, 60, 23, "Rescan")) ListPorts();

    PrefsLabel(x + 105, y - 64, "Kit map:");
    int px = x + 110;
    for (size_t k = 0; k < KitMapPresets().size(); k++) {
        const KitMap& preset = KitMapPresets()[k];
        const bool on = preset.name == ChosenKitMap().name && !user_prefs.kit_keys[0];
        if (g.DoToggle(id + 3 + static_cast<int>(k), px, y - 45, on, preset.name.c_str()))
            ChooseKitMapPreset(preset.name);
        px += 150;
    }
    if (user_prefs.kit_keys[0]) g.DoText(px, y - 47, "(keys changed)");

    // Recording.
    PrefsHeading(x, y - 110, "Recording");
    PrefsLabel(x + 105, y - 142, "Count-in:");
    user_prefs.record_count_in_bars = std::clamp(user_prefs.record_count_in_bars
            + g.DoStepper(id + 10, x + 110, y - 123, user_prefs.record_count_in_bars == 1 ? "%d bar" : "%d bars",
                user_prefs.record_count_in_bars),
        0, kMaxCountInBars);
    PrefsLabel(x + 365, y - 142, "Latency:");
    user_prefs.input_latency_ms = std::clamp(
        user_prefs.input_latency_ms + 5 * g.DoStepper(id + 12, x + 370, y - 123, "%d ms", user_prefs.input_latency_ms),
        -500, 500);
    if (g.DoToggle(id + 14, x + 110, y - 155, user_prefs.record_replaces, "a take replaces the bars it covers"))
        user_prefs.record_replaces = !user_prefs.record_replaces;
    if (g.DoToggle(
            id + 15, x + 110, y - 185, user_prefs.monitor_input, "play what the kit sends with the built-in kit"))
        user_prefs.monitor_input = !user_prefs.monitor_input;

    // The keys: one chosen (by number or by its pad), then the drum it enters.
    PrefsHeading(x, y - 235, "Keys");
    if (prefs_dialog.learning && recorder.last_key >= 0) {
        prefs_dialog.midi_key = recorder.last_key;
        prefs_dialog.learning = false;
        ShowStatusMessage(msg::kLearnPadHit, prefs_dialog.midi_key);
    }
    const KitMap map = ChosenKitMap();
    PrefsLabel(x + 105, y - 267, "Key:");
    prefs_dialog.midi_key = std::clamp(
        prefs_dialog.midi_key + g.DoStepper(id + 16, x + 110, y - 248, "%d", prefs_dialog.midi_key), 0, 127);
    g.DoText(x + 240, y - 250, "plays %s", DrumOfGm(map.key[static_cast<size_t>(prefs_dialog.midi_key)]));
    if (g.DoButton(id + 18, x + 450, y - 248, 92, 23, prefs_dialog.learning ? "Listening" : "Learn")) {
        prefs_dialog.learning = !prefs_dialog.learning;
        recorder.last_key = -1;
        if (prefs_dialog.learning) ShowStatusMessage("%s", msg::kLearnHitPad);
    }
    // The drums, three columns: each with the keys that play it.
    const int n = static_cast<int>(sizeof kKeyDrums / sizeof kKeyDrums[0]);
    for (int i = 0; i < n; i++) {
        const KeyDrum& d = kKeyDrums[i];
        const int bx = x + (i % 3) * 182, by = y - 285 - (i / 3) * 27;
        std::string label = d.name;
        std::string keys;
        for (size_t k = 0; k < 128 && d.gm >= 0; k++)
            if (map.key[k] == d.gm) keys += (keys.empty() ? "" : ",") + std::to_string(k);
        if (!keys.empty()) label += " (" + keys + ")";
        if (map.key[static_cast<size_t>(prefs_dialog.midi_key)] == d.gm) label = "> " + label;
        if (g.DoButton(kMidiKeyDrumIds + i, bx, by, 176, 23, label.c_str())) {
            SetKitKey(prefs_dialog.midi_key, d.gm);
            prefs_dialog.learning = false;
        }
    }
}
