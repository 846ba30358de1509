// The practice commands and dialog: the loop over the bar range, the speed steps, and the dialog's two
// columns (loop, speed, trainer, count-in and click on the left; the mixer on the right); the settings in
// layout.ini.
#include "app/practice_dialog.h"

#include "app/bar_range.h"
#include "app/editor_interaction.h"
#include "app/status_line.h"
#include "app/toolbar.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "platform/messages.h"
#include "score/ini_file.h"
#include "score/score.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"

#include <algorithm>
#include <cstdio>

// The dialog's state; its drum list is filled each time the dialog opens.
PracticeDialog practice_dialog;

namespace {

// The panel's size in pixels; PracticeDialogPanel centres it in the window.
constexpr int kPanelWidth = 880, kPanelHeight = 600;

// A number with - and + buttons around it; returns the step taken (0 none).
int Stepper(int id, int x, int y, const char* format, int value)
{
    // Callers scale the returned step, for example by 5 for the percentage fields.
    return prefs_imgui.DoStepper(id, x, y, format, value);
}

// Adds the step and clamps the result into low..high. For example, 48 bumped by 5 with a high of
// 50 stores 50.
void Bump(std::atomic<int>& value, int by, int low, int high)
{
    value.store(std::clamp(value.load() + by, low, high));
}

// The drums the song plays, in the notation key's order.
std::vector<int> DrumsPlayed()
{
    // One flag per track. A track is flagged at its first note present anywhere in the song, and
    // tracks already flagged are not searched again.
    bool played[Cells::kNumTracks] = {};
    for (const Bar& b : bars)
        for (const Cells::QuarterNote& cell : b.notes)
            for (int k = 0; k < Cells::kNumTracks; k++)
                if (!played[k])
                    for (int p = 0; p < Cells::kNumPositions; p++)
                        if (cell.note_flags[k][p] & NOTE_PRESENT) {
                            played[k] = true;
                            break;
                        }
    // The order follows the notation key's rows. Rows with no track (a negative index) are
    // skipped, and a track reached by several rows is listed once.
    std::vector<int> drums;
    for (int row = 0; row < kNumNotationKeyRows; row++) {
        const int k = TrackOfNotationKeyRow(row);
        if (k >= 0 && played[k] && std::find(drums.begin(), drums.end(), k) == drums.end()) drums.push_back(k);
    }
    return drums;
}

} // namespace

// Turning the loop off only clears the flag. Turning it on takes its bars from BarsToActOn; if
// that gives no first bar, the loop is bar 0 alone. An empty song leaves the loop off. The status
// line shows the bars numbered from 1. If music is playing, it fades out and restarts at the
// loop's first bar with the current follow setting.
void ToggleLoop(int bar)
{
    if (practice.loop) {
        practice.loop = false;
        ShowStatusMessage("%s", msg::kLoopOff);
        return;
    }
    int first = -1, last = -1;
    BarsToActOn(bar, first, last);
    if (first < 0) first = last = 0;
    if (bars.empty()) return;
    practice.loop = true;
    practice.loop_first = first, practice.loop_last = last;
    ShowStatusMessage(msg::kLoopOn, first + 1, last + 1);
    if (playing.load()) {
        sound.FadeOut();
        StartPlaying(first, 0, 0, editor.quant, autoscroll.load(), true);
    }
}

// The speed stays within kMinSpeedPercent..kMaxSpeedPercent, and the status line shows the result.
void StepSpeed(int percent)
{
    Bump(practice.speed_percent, percent, kMinSpeedPercent, kMaxSpeedPercent);
    ShowStatusMessage(msg::kSpeed, practice.speed_percent.load());
}

// The drum list is taken once per opening, so edits made while the dialog is open are not
// reflected in it. A bar range becomes the loop's bounds only while the loop is off, so an active
// loop keeps its bars.
void OpenPracticeDialog()
{
    practice_dialog.drums = DrumsPlayed();
    if (HasBarRange() && !practice.loop) practice.loop_first = bar_range.first, practice.loop_last = bar_range.last;
    ActivateDialog(kPracticeDialog);
}

// Centres the panel. For example, a 1280 by 800 window gives left 200, right 1080, bottom 100 and
// top 700.
void PracticeDialogPanel(int w, int h, int& left, int& bottom, int& right, int& top)
{
    left = w / 2 - kPanelWidth / 2, right = left + kPanelWidth;
    bottom = h / 2 - kPanelHeight / 2, top = bottom + kPanelHeight;
}

// Immediate-mode drawing: each frame draws every widget and applies any click in the same call. y
// walks down the left column from top - 60; the mixer column starts again at the same height.
void DrawPracticeDialog(int w, int h)
{
    Imgui& g = prefs_imgui;
    int left, bottom, right, top;
    PracticeDialogPanel(w, h, left, bottom, right, top);
    g.SetFramebufferSize(w, h);
    g.Begin(false);
    g.DoBoldText(left + 20, top - 20, "Practice");
    const int lx = left + 120, x = left + 130;

    // The loop and the speed.
    int y = top - 60;
    prefs_imgui.DoLabel(lx, y - 2, "Loop:");
    char loop[64];
    std::snprintf(loop, sizeof loop, "bars %d-%d", practice.loop_first + 1, practice.loop_last + 1);
    // Clicking goes through ToggleLoop, so turning the loop on here also restarts playback when
    // music is playing.
    if (prefs_imgui.DoToggle(kPracticeLoopId, x, y, practice.loop, loop)) ToggleLoop(practice.loop_first);
    y -= 36;
    prefs_imgui.DoLabel(lx, y - 2, "Speed:");
    if (const int step = Stepper(kPracticeSlowerId, x, y, "%d %%", practice.speed_percent.load())) StepSpeed(5 * step);

    // The trainer.
    y -= 46;
    prefs_imgui.DoLabel(lx, y - 2, "Trainer:");
    if (prefs_imgui.DoToggle(kPracticeTrainerId, x, y, practice.trainer.load(), "raise the speed while looping"))
        practice.trainer = !practice.trainer.load();
    y -= 34;
    prefs_imgui.DoLabel(lx, y - 2, "from");
    // The trainer's start and target move in steps of 5 within the speed range. The step is kept
    // in 1..50 and the count of loops in 1..99, the same ranges ReadPractice clamps to.
    Bump(practice.trainer_start, 5 * Stepper(kPracticeTrainerIds, x, y, "%d %%", practice.trainer_start.load()),
        kMinSpeedPercent, kMaxSpeedPercent);
    g.DoText(x + 130, y - 2, "by");
    Bump(practice.trainer_step, Stepper(kPracticeTrainerIds + 2, x + 160, y, "%d %%", practice.trainer_step.load()), 1,
        50);
    y -= 34;
    prefs_imgui.DoLabel(lx, y - 2, "every");
    Bump(practice.trainer_every, Stepper(kPracticeTrainerIds + 4, x, y, "%d loops", practice.trainer_every.load()), 1,
        99);
    g.DoText(x + 130, y - 2, "up to");
    Bump(practice.trainer_target,
        5 * Stepper(kPracticeTrainerIds + 6, x + 180, y, "%d %%", practice.trainer_target.load()), kMinSpeedPercent,
        kMaxSpeedPercent);
    // The speed currently heard is shown only while the trainer is on and music is playing.
    if (practice.trainer.load() && playing.load())
        g.DoText(x, y - 34, msg::kTrainerNow, practice.heard_speed_percent.load());

    // The count-in and the click.
    y -= 80;
    prefs_imgui.DoLabel(lx, y - 2, "Count-in:");
    // There are three labels, one for each n from 0 to 2, so the loop relies on kMaxCountInBars
    // being no more than 2.
    static const char* const kBars[3] = { "none", "1 bar", "2 bars" };
    for (int n = 0; n <= kMaxCountInBars; n++) {
        char label[16];
        // The chosen choice is shown in brackets, for example "[1 bar]".
        std::snprintf(label, sizeof label, practice.count_in_bars == n ? "[%s]" : "%s", kBars[n]);
        if (g.DoButton(kPracticeCountInIds + n, x + 80 * n, y, 74, 25, label)) practice.count_in_bars = n;
    }
    y -= 34;
    if (prefs_imgui.DoToggle(kPracticeEveryPassId, x, y, practice.count_in_every_pass, "before every loop"))
        practice.count_in_every_pass = !practice.count_in_every_pass;
    y -= 46;
    prefs_imgui.DoLabel(lx, y - 2, "Click:");
    // The four click beats are values 0 to 3, matching the 0..3 clamp in ReadPractice.
    static const char* const kBeats[4] = { "quarters", "eighths", "16ths", "triplets" };
    for (int b = 0; b < 4; b++) {
        char label[16];
        std::snprintf(label, sizeof label, practice.click_beat.load() == b ? "[%s]" : "%s", kBeats[b]);
        if (g.DoButton(kPracticeClickIds + b, x + 82 * b, y, 78, 25, label)) practice.click_beat = b;
    }
    y -= 34;
    if (prefs_imgui.DoToggle(kPracticeAccentId, x, y, practice.accent_downbeat.load(), "accent the downbeat"))
        practice.accent_downbeat = !practice.accent_downbeat.load();

    // The mixer: "mute my drum" by group, then each drum the song plays.
    const int mx = left + 470;
    y = top - 60;
    g.DoBoldText(mx, y + 18, "Mixer");
    g.DoText(mx, y - 2, "Mute my drum:");
    const std::vector<DrumGroup>& groups = DrumGroups();
    // A group's toggle is on only when every track in it is muted. A click sets all of them to the
    // opposite, so a partly muted group becomes fully muted.
    for (size_t i = 0; i < groups.size(); i++) {
        bool all = true;
        for (int k : groups[i].tracks)
            all = all && practice.muted[k].load();
        if (prefs_imgui.DoToggle(kPracticeGroupIds + static_cast<int>(i), mx + 120 + 130 * static_cast<int>(i % 2),
                y - 30 * static_cast<int>(i / 2), all, groups[i].label))
            for (int k : groups[i].tracks)
                practice.muted[k] = !all;
    }
    // Groups sit two to a row. For example, 5 groups take 3 rows, so y drops by 90 plus a 16-pixel
    // gap.
    y -= 30 * static_cast<int>((groups.size() + 1) / 2) + 16;
    g.DoText(mx + 150, y, "mute  solo   level");
    y -= 30;
    // At most 12 drums get a row; any further drums played are not listed.
    for (size_t i = 0; i < practice_dialog.drums.size() && i < 12; i++, y -= 30) {
        const int k = practice_dialog.drums[i], id = static_cast<int>(i);
        g.DoText(mx, y - 2, "%s", DrumName(k));
        if (g.DoButton(kPracticeMuteIds + id, mx + 150, y, 23, 23, practice.muted[k].load() ? "X" : ""))
            practice.muted[k] = !practice.muted[k].load();
        if (g.DoButton(kPracticeSoloIds + id, mx + 196, y, 23, 23, practice.soloed[k].load() ? "X" : ""))
            practice.soloed[k] = !practice.soloed[k].load();
        int level = practice.level[k].load();
        // The slider edits a copy, which is stored only when the slider reports a change.
        if (g.DoSlider(kPracticeLevelIds + id, mx + 240, y - 4, 120, 16, level, 100, 5)) practice.level[k] = level;
        g.DoText(mx + 368, y - 2, "%d", practice.level[k].load());
    }
    // With no drums, the message takes the place of the first row.
    if (practice_dialog.drums.empty()) g.DoText(mx, y - 2, "%s", msg::kMixerEmpty);

    if (g.DoButton(kPracticeCloseId, right - 96, bottom + 30, 80, 27, "Close")) CloseDialog();
    g.End();
}

// Writes the [Practice] section as "Key = value" lines, with Yes or No for flags; for example,
// "Speed = 80".
std::string PracticeText()
{
    std::string text = "[Practice]\n";
    char line[96];
    const auto add = [&](const char* key, int value) {
        std::snprintf(line, sizeof line, "%s = %d\n", key, value);
        text += line;
    };
    add("Speed", practice.speed_percent.load());
    add("CountIn", practice.count_in_bars);
    text += std::string("CountInEveryLoop = ") + (practice.count_in_every_pass ? "Yes" : "No") + "\n";
    add("ClickBeat", practice.click_beat.load());
    text += std::string("AccentDownbeat = ") + (practice.accent_downbeat.load() ? "Yes" : "No") + "\n";
    text += std::string("Trainer = ") + (practice.trainer.load() ? "Yes" : "No") + "\n";
    add("TrainerStart", practice.trainer_start.load());
    add("TrainerStep", practice.trainer_step.load());
    add("TrainerEvery", practice.trainer_every.load());
    add("TrainerTarget", practice.trainer_target.load());
    // The mixer: the drums that differ from full level, unmuted and not soloed, by their row keys.
    for (int k = 0; k < Cells::kNumTracks; k++) {
        // Only settings that differ from the defaults are written. The keys are built from the
        // track's notation key row, for example "Mute" followed by the row's key.
        const char* key = notation_key_row_keys[NotationKeyRowOfTrack(k)];
        if (practice.muted[k].load()) text += std::string("Mute") + key + " = Yes\n";
        if (practice.soloed[k].load()) text += std::string("Solo") + key + " = Yes\n";
        if (practice.level[k].load() != 100) {
            std::snprintf(line, sizeof line, "Level%s = %d\n", key, practice.level[k].load());
            text += line;
        }
    }
    return text;
}

// A key missing from the file leaves the current value unchanged, and each number read is clamped
// to the same range the dialog allows.
void ReadPractice(IniFile& ini)
{
    const auto number = [&](const char* key, std::atomic<int>& value, int low, int high) {
        int v = value.load();
        if (ini.GetInt("Practice", key, v)) value = std::clamp(v, low, high);
    };
    const auto flag = [&](const char* key, std::atomic<bool>& value) {
        bool v = value.load();
        if (ini.GetBool("Practice", key, v)) value = v;
    };
    number("Speed", practice.speed_percent, kMinSpeedPercent, kMaxSpeedPercent);
    int count_in = practice.count_in_bars;
    // count_in_bars is read through a local int because it is not one of the atomic fields the
    // number lambda takes.
    if (ini.GetInt("Practice", "CountIn", count_in)) practice.count_in_bars = std::clamp(count_in, 0, kMaxCountInBars);
    ini.GetBool("Practice", "CountInEveryLoop", practice.count_in_every_pass);
    number("ClickBeat", practice.click_beat, 0, 3);
    flag("AccentDownbeat", practice.accent_downbeat);
    flag("Trainer", practice.trainer);
    number("TrainerStart", practice.trainer_start, kMinSpeedPercent, kMaxSpeedPercent);
    number("TrainerStep", practice.trainer_step, 1, 50);
    number("TrainerEvery", practice.trainer_every, 1, 99);
    number("TrainerTarget", practice.trainer_target, kMinSpeedPercent, kMaxSpeedPercent);
    for (int k = 0; k < Cells::kNumTracks; k++) {
        // Uses the same row keys as PracticeText, so a saved file reads back to the same mixer.
        const std::string key = notation_key_row_keys[NotationKeyRowOfTrack(k)];
        flag(("Mute" + key).c_str(), practice.muted[k]);
        flag(("Solo" + key).c_str(), practice.soloed[k]);
        number(("Level" + key).c_str(), practice.level[k], 0, 100);
    }
}
