// The texts the program shows the user in message boxes and the status line, in one place.
#pragma once

#include <string>

namespace msg {

// A failure's message with the reason the system or a writer gave ("No space left on device"), when there is one.
inline std::string WithReason(const char* message, const std::string& reason)
{
    return reason.empty() ? std::string(message) : std::string(message) + "\n\n" + reason;
}

constexpr const char* kFontsMissing
    = "Could not load fonts:\n\"Verdana.ttf\"\n\"Verdana Bold.ttf\"\n\"Arial Bold.ttf\"\n\n"
      "Please make sure these fonts are installed and enabled.";
constexpr const char* kReady = "Ready";
constexpr const char* kFileOpenFailed = "File open failed";
constexpr const char* kFileSaveFailed = "File save failed";
constexpr const char* kFileExportFailed
    = "File export failed - if file is open in another program, please close it and retry";

constexpr const char* kSaveChangesTo = "Do you want to save changes to \"%s\" ?";
constexpr const char* kSaveChanges = "Do you want to save changes?";
constexpr const char* kChooseDrx = "Choose a Ludra file (*.drx)";
constexpr const char* kChoosePdf = "Choose a PDF file (*.pdf)";
constexpr const char* kChooseTab = "Choose an ASCII drum tab (*.txt, *.tab) or a MIDI file (*.mid, *.midi)";
constexpr const char* kCouldNotSave = "Could not save \"%s\"";
// Over the drum names of the editor: for the named line, and for the strip.
constexpr const char* kDrumNameHint
    = "X / Z or the wheel choose the drum this line enters; click a note again to change it";
constexpr const char* kDrumNamesHint = "The drum each line enters: X / Z or the wheel over a line choose it";
// While a text block on the page is edited, after what is edited.
constexpr const char* kFinishTextEdit = "click outside the text to finish";
// After an export, in the status line: the file's name and its pages or length.
constexpr const char* kExportedPdf = "Exported %s (%d page%s)";
constexpr const char* kExportedWav = "Exported %s (%d:%02d)";
constexpr const char* kExportedScore = "Exported %s";
// MIDI import: a file that cannot be read as MIDI, and what an import did (status line).
constexpr const char* kMidiImportFailed = "\"%s\" could not be imported: %s";
constexpr const char* kNotesImported = "Imported %s: %d bars, %d notes, %d moved, %d dropped";
// The audio export's chooser.
constexpr const char* kChooseAudioExport = "Choose a WAV, FLAC, Ogg Vorbis or MP3 file";
constexpr const char* kExportAsHeard = "Export as heard (practice speed, loop, count-in, click beats, mixer)";
// The score export's chooser.
constexpr const char* kChooseScoreExport = "Choose a MusicXML (*.musicxml, *.mxl) or MIDI (*.mid) file";
// The desktop could not open a file for us (xdg-open missing or failing): what and where it is.
constexpr const char* kCouldNotOpenManual = "The manual could not be opened. It is the file\n%s";
constexpr const char* kCouldNotOpenReport = "The import report could not be opened. It was saved as\n%s";
// After an import: what it did, where its report is (with a button that opens it).
constexpr const char* kTabImported = "Imported %s: %d bar%s, %d message%s";
constexpr const char* kImportReportWritten = "The import report is in\n%s";
constexpr const char* kImportReportOff
    = "No import report was saved (Preferences -> Audio -> Import: \"Save import report\").";
constexpr const char* kOpenReport = "_Open report";
constexpr const char* kOk = "_OK";

// The preferences dialog.
constexpr const char* kNoSavedPrefs = "No saved preferences to restore";
constexpr const char* kPrefsSaveFailed = "Could not save the preferences";
constexpr const char* kHiHatRowsFollowClosed = "To disable the \"Half-open hi-hat\" or \"Open hi-hat\" track, you must "
                                               "disable the \"Closed hi-hat\" track instead.";
constexpr const char* kTrackNotEmpty = "\"%s\" track is not empty. Disabling this track will delete the notes from "
                                       "it. Are you sure you want to continue?";

// Console messages of the sample bank (standard output).
constexpr const char* kEmbeddedWavFailed = "Audio error: can't load embedded wav sample";
constexpr const char* kEmbeddedOggFailed = "Audio error: can't load embedded ogg sample";
constexpr const char* kSampleLoadFailed = "Audio error: can't load sample \"%s\"\n";
constexpr const char* kSongLoadFailed = "Audio error: can't load song \"%s\"\n";
// A bar operation that would leave the road map unplayable is not done; %s is the reason.
constexpr const char* kRoadMapWouldBreak = "Not done: the road map could not be played (%s)";
constexpr const char* kNoEndRepeat = "Warning: no corresponding end repeat bar found!";
constexpr const char* kNoStartRepeat = "Warning: no corresponding start repeat bar found!";
constexpr const char* kPlaybackUnavailable = "Playback unavailable - please wait for audio data to load...";
// Practising (status line and dialog).
constexpr const char* kLoopOn = "Loop on: bars %d-%d";
constexpr const char* kLoopOff = "Loop off";
constexpr const char* kSpeed = "Speed %d %%";
constexpr const char* kTrainerNow = "now at %d %%";
constexpr const char* kMixerEmpty = "(the song has no strokes yet)";
constexpr const char* kSongSilencedBySpeed
    = "The backing song is silent while the speed is not 100 % (it could not be stretched)";
constexpr const char* kRecoveryOffer
    = "Ludra closed without saving your work on %s. A copy of it was kept.\n\nRestore it as unsaved work, or discard "
      "the copy?";
constexpr const char* kSavePrefsForNewWork = "Save these preferences for new work?";
constexpr const char* kExportingAudio = "Exporting %s: %d%% (press escape to abort)";

// The click cycle on a line of the editor, as the help shows it (the code's table: ClickAdvances).
constexpr const char* kClickCycle
    = "empty place: add the line's drum, again: its next drums, then none; on a note: remove it, again: the next drums";

constexpr const char* kNoSound = "ludra: playback runs silently:";
constexpr const char* kNoSoundDevice = "ludra: no sound device could be opened; playback runs silently";

// After the drum's name on an empty score's staff: how to enter a note.
constexpr const char* kEmptyEditorHint = " - click a line to add its drum";
constexpr const char* kEmptyEditorHintChoices
    = " - click a line to add its drum; X / Z or the wheel choose another drum of the line:";

// Recording from a kit.
constexpr const char* kNothingRecorded = "Nothing was recorded";
constexpr const char* kNothingRecordedAfterCountIn = "Nothing was recorded after the count-in";
constexpr const char* kTakeNotPlaced = "The take could not be placed";
constexpr const char* kTakeRecorded = "Recorded %d bar%s from bar %d: %d stroke%s (%d moved more than a 64th)";
constexpr const char* kNoMidiInputChosen
    = "No MIDI input is chosen: choose your kit on the MIDI Input page of the preferences";
constexpr const char* kMidiInputFailed = "Could not open the MIDI input \"%s\": %s";
constexpr const char* kRecordingFrom = "Recording from bar %d: play after the count-in (F6, Esc or the button stops)";
constexpr const char* kTakeReport = "; report: %s";
constexpr const char* kNoMidiInputs = "No MIDI inputs: is the kit connected and switched on?";
constexpr const char* kLearnHitPad = "Hit a pad on the kit, then click the drum it should enter";
constexpr const char* kLearnPadHit = "Key %d: click the drum it should enter";

} // namespace msg
