// Practising: the loop (F4: the bar range, or the bar under the mouse), the speed (Shift+[ and Shift+], the
// band's buttons) and the practice dialog (F5, the band's button): loop, speed, speed trainer, count-in,
// the click's beats and accent, and the drum mixer with "mute my drum" per group. Playback reads the
// settings (audio/practice.h); layout.ini keeps them. Drawn with the dialog widget set prefs_imgui.
#pragma once

#include <string>
#include <vector>

// shell.dialog_icon while the dialog is shown (it has no picture).
constexpr int kPracticeDialog = -3;

// Globals — main thread. The drums the open dialog's mixer lists (those the song plays).
struct PracticeDialog {
    std::vector<int> drums;
};
extern PracticeDialog practice_dialog;

// Widget ids of the dialog.
enum PracticeDialogId : int {
    kPracticeLoopId = 21000,
    kPracticeSlowerId,
    kPracticeFasterId,
    kPracticeTrainerId,
    kPracticeTrainerIds, // start -/+, step -/+, every -/+, target -/+
    kPracticeCountInIds = kPracticeTrainerIds + 8, // 0, 1, 2 bars
    kPracticeEveryPassId = kPracticeCountInIds + 3,
    kPracticeClickIds, // quarters, eighths, sixteenths, triplets
    kPracticeAccentId = kPracticeClickIds + 4,
    kPracticeGroupIds, // mute my drum: kick, snare, hi-hat, toms, cymbals
    kPracticeMuteIds = kPracticeGroupIds + 8,
    kPracticeSoloIds = kPracticeMuteIds + 32,
    kPracticeLevelIds = kPracticeSoloIds + 32,
    kPracticeCloseId = kPracticeLevelIds + 32,
};

// Switches the loop on over the bar range (or `bar`, or the first bar) or off; playing, playback starts
// again at the passage (or goes on without the loop from where it is).
void ToggleLoop(int bar);
// The speed up or down by `percent` (25 to 200 %), heard from the next buffer.
void StepSpeed(int percent);
void OpenPracticeDialog();
// One frame of the dialog in a virtual window of w by h pixels (y up).
void DrawPracticeDialog(int w, int h);
void PracticeDialogPanel(int w, int h, int& left, int& bottom, int& right, int& top);

// The practice settings as layout.ini's [Practice] section, and back (missing keys keep their defaults).
std::string PracticeText();
class IniFile;
void ReadPractice(IniFile& ini);
