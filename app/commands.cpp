// The commands that ask the user something: the unsaved-changes question, "save as" and the tab import.
#include "app/commands.h"
#include "engrave/pane_geometry.h"
#include "engrave/codes.h"

#include "app/annotation_editing.h"
#include "app/edit.h"
#include "platform/messages.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "audio/audio_export.h"
#include "audio/midi_export.h"
#include "engrave/musicxml_export.h"
#include "engrave/layout_pane.h"
#include "app/views.h"
#include "audio/playback.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "score/document.h"
#include "app/settings.h"
#include "score/undo.h"
#include "tabimport/tab_parser.h"
#include "tabimport/midi_import.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Returns true only when the user picks Cancel, or picks Yes for an unnamed document and then
// cancels the save chooser. With no unsaved changes it returns false without asking.
bool HandleUnsavedChanges()
{
    if (!made_unsaved_changes) return false;
    char question[1200];
    // A document with a file name is named in the question. A name longer than the 1200-byte
    // buffer is cut off by snprintf rather than overflowing.
    if (drx_file_name[0])
        std::snprintf(question, sizeof question, msg::kSaveChangesTo, drx_file_name);
    else
        std::snprintf(question, sizeof question, "%s", msg::kSaveChanges);
    const int answer = MacMessageBoxYesNoCancel(question);
    if (answer == kAnswerCancel) return true;
    if (answer == kAnswerNo) return false;
    // Yes with an existing path saves in place and lets the calling command go on; the save's own
    // result is not looked at here.
    if (drx_file_name[0]) {
        SaveDrxFile(drx_file_name);
        return false;
    }
    // Yes without a path goes through the chooser, and cancelling the chooser cancels the calling
    // command.
    return !DoSaveAsFile();
}

bool DoSaveAsFile()
{
    // Playback is stopped before the modal chooser opens.
    if (playing.load()) StopPlaying();
    std::string path = SuggestedPath("drx");
    if (!MacSaveFileDialog("Save", msg::kChooseDrx, { "drx" }, false, path)) return false;
    // Returns true once the chooser is confirmed, whether or not the write succeeds; only a
    // successful write makes the path the document's name and retitles the window.
    if (SaveDrxFile(path.c_str())) {
        CopyString(drx_file_name, sizeof drx_file_name, path.c_str());
        UpdateWindowTitle();
    }
    return true;
}

namespace {

// The part after the last '/', or the whole string when there is none, e.g. "/music/beat.drx"
// gives "beat.drx".
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string SuggestedPath(const char* extension)
{
    std::string folder, name;
    const std::string document = drx_file_name;
    const size_t slash = document.find_last_of('/');
    // A document name with no '/' also takes the new-document branch.
    if (!document.empty() && slash != std::string::npos) {
        folder = document.substr(0, slash);
        name = FileName(document);
        const size_t dot = name.find_last_of('.');
        // The extension is dropped only when the dot is not the first character, so ".hidden"
        // stays whole while "beat.drx" becomes "beat".
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    } else {
        MacGetDocumentDirectory(folder);
        // '/' and control characters become '-'. Trailing spaces and dots are trimmed, so a title
        // "AC/DC.." gives "AC-DC".
        for (char c : ExportedSongInfo().title) // the song's title as a file name
            name += c == '/' || static_cast<unsigned char>(c) < 32 ? '-' : c;
        while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
            name.pop_back();
        // An empty name, or one starting with a dot, falls back to "Untitled".
        if (name.empty() || name[0] == '.') name = "Untitled";
    }
    // For example, "/music/beat.drx" with "pdf" suggests "/music/beat.pdf".
    return folder + "/" + name + "." + extension;
}

namespace {

// An import's report, beside the imported file as NAME.EXT<suffix> or, where that folder cannot be written,
// in the log folder; the path written, or empty with the reason in *error.
std::string WriteImportReport(
    const std::string& imported, const std::vector<std::string>& lines, const char* suffix, std::string* error)
{
    const std::string beside = imported + suffix;
    if (WriteAnnotatedLog(beside, lines, error)) return beside;
    const std::string fallback = std::string(log_folder) + "/" + FileName(imported) + suffix;
    // The fallback is skipped when it is the same path, e.g. a file imported from the log folder
    // itself, so the same failing write is not tried twice. On double failure, *error holds the
    // reason from the last attempt.
    if (fallback != beside && WriteAnnotatedLog(fallback, lines, error)) return fallback;
    return "";
}

// After an import: one message with what it did and where its report is, and a button that opens it.
void ShowImportSummary(std::string text, const std::string& remap_report, const std::vector<std::string>& lines,
    const std::string& imported, const char* suffix)
{
    if (!remap_report.empty()) text += "\n\n" + remap_report;
    std::string report;
    // With reports switched off, the message only says so and no file is written.
    if (!save_log_file) {
        text += "\n\n";
        text += msg::kImportReportOff;
    } else if (!lines.empty()) {
        std::string error;
        report = WriteImportReport(imported, lines, suffix, &error);
        char where[1200];
        // Both locations failed: the message names the path beside the file, with the reason.
        if (report.empty()) {
            std::snprintf(where, sizeof where, msg::kCouldNotSave, (imported + suffix).c_str());
            text += "\n\n" + msg::WithReason(where, error);
        } else {
            std::snprintf(where, sizeof where, msg::kImportReportWritten, report.c_str());
            text += "\n\n" + std::string(where);
        }
    }
    if (report.empty()) {
        MacMessageBox(text.c_str());
        return;
    }
    // Only the "open report" button goes on to open the file; OK or closing the box ends here.
    if (MacMessageBoxChoice(text.c_str(), msg::kOpenReport, msg::kOk, false) != kAnswerYes) return;
    // Opening reports back through the callback, which speaks up only on failure.
    MacOpenWithDefaultApp(report.c_str(), [](const std::string& opened_path, bool opened) {
        if (opened) return;
        char message[1200];
        std::snprintf(message, sizeof message, msg::kCouldNotOpenReport, opened_path.c_str());
        MacMessageBox(message);
    });
}

} // namespace

bool IsMidiPath(const std::string& path)
{
    // FileTypeOfPath gives the index of the matching type; with a single MIDI entry, 0 means a
    // .mid or .midi extension.
    return FileTypeOfPath(path, { { "MIDI", { "mid", "midi" } } }) == 0;
}

void ImportFile(const std::string& path)
{
    char summary[1200];
    if (IsMidiPath(path)) {
        MidiImportResult result = ImportMidi(path.c_str());
        // A MIDI file that cannot be read leaves the current document open and only shows the
        // reason.
        if (!result.read) {
            std::snprintf(summary, sizeof summary, msg::kMidiImportFailed, path.c_str(), result.error.c_str());
            MacMessageBox(summary);
            return;
        }
        // The imported score opens with an empty path, as an import. Both cameras are then reset
        // to its start, which must follow OpenDocument so they see the new bars.
        OpenDocument(std::move(result.document), "", DocumentOrigin::Import);
        ResetLayoutCamera(false, PaneWidth(window_width), window_height);
        ShowFirstEditorBar(PaneWidth(window_width), window_height);
        std::snprintf(summary, sizeof summary, msg::kMidiImported, FileName(path).c_str(), result.bars, result.notes,
            result.moved, result.dropped);
        ShowStatusMessage("%s", summary);
        // The report goes beside the source, e.g. "/t/song.mid" gives "/t/song.mid.import.txt".
        ShowImportSummary(summary, result.remap_report, result.annotated_lines, path, ".import.txt");
        return;
    }
    // Any path that is not MIDI is read as a tab. No failure case is checked here, so a document
    // is always opened.
    ImportResult result = ImportTab(path.c_str());
    OpenDocument(std::move(result.document), "", DocumentOrigin::Import);
    ResetLayoutCamera(false, PaneWidth(window_width), window_height);
    ShowFirstEditorBar(PaneWidth(window_width), window_height);
    // Plural endings: 1 bar gives "bar", and 2 bars give "bars"; the same holds for messages.
    std::snprintf(summary, sizeof summary, msg::kTabImported, FileName(path).c_str(), result.bars,
        result.bars == 1 ? "" : "s", result.messages, result.messages == 1 ? "" : "s");
    ShowStatusMessage("%s", summary);
    ShowImportSummary(summary, result.remap_report, result.annotated_lines, path, ".annotated.txt");
}

void DoImportTab()
{
    if (playing.load()) StopPlaying();
    // Playback stops and the unsaved-changes question comes before the chooser; cancelling that
    // question ends the command.
    if (HandleUnsavedChanges()) return;
    std::string path;
    if (!MacOpenFileDialogWithTypes("Open", msg::kChooseTab,
            { { "All supported files", { "txt", "tab", "mid", "midi" } }, { "Drum tabs", { "txt", "tab" } },
                { "MIDI files", { "mid", "midi" } } },
            path))
        return;
    ImportFile(path);
}

void DoExportPdfCommand()
{
    std::string path;
    int pages = 0;
    if (DoExportPdf(&path, &pages, SuggestedPath("pdf")))
        ShowStatusMessage(msg::kExportedPdf, FileName(path).c_str(), pages, pages == 1 ? "" : "s");
}

void DoExportAudioCommand()
{
    std::string path;
    double seconds = 0;
    if (!DoExportAudio(&path, &seconds, SuggestedPath("wav"))) return;
    // Rounded to whole seconds, so 125.6 s becomes 126 and is shown as 2 minutes 6 seconds.
    const int s = static_cast<int>(seconds + 0.5);
    ShowStatusMessage(msg::kExportedWav, FileName(path).c_str(), s / 60, s % 60);
}

void DoExportScoreCommand()
{
    if (playing.load()) StopPlaying();
    const std::vector<FileType> types = { { "MusicXML", { "musicxml", "mxl" } }, { "MIDI", { "mid" } } };
    std::string path = SuggestedPath("musicxml");
    int type = 0;
    if (!MacSaveFileDialogWithTypes("Export score", msg::kChooseScoreExport, types, path, type)) return;
    std::string error;
    // The chosen type is an index into types: 0 is MusicXML, anything else MIDI.
    if (type == 0) {
        if (!ExportMusicXml(path.c_str(), &error)) {
            MacMessageBox(msg::WithReason(msg::kFileExportFailed, error).c_str());
            return;
        }
        ShowStatusMessage(msg::kExportedScore, FileName(path).c_str());
        return;
    }
    MidiExportOptions options;
    options.humanise = humanise_exported_midi;
    // A fresh seed for each export makes every humanised file differ.
    options.seed = std::random_device()(); // a new variation for every export
    if (!ExportMidi(path.c_str(), options, &error)) {
        MacMessageBox(msg::WithReason(msg::kFileExportFailed, error).c_str());
        return;
    }
    ShowStatusMessage(msg::kExportedScore, FileName(path).c_str());
}

void DoOpenFile()
{
    if (playing.load()) StopPlaying();
    if (HandleUnsavedChanges()) return;
    std::string path;
    if (!MacOpenFileDialog("Open", msg::kChooseDrx, { "drx" }, false, path)) return;
    // The cameras move only when the file was opened, so a failed open keeps the current view.
    if (OpenDrxFile(path.c_str())) {
        ResetLayoutCamera(false, PaneWidth(window_width), window_height);
        ShowFirstEditorBar(PaneWidth(window_width), window_height);
    }
}

void DoSave()
{
    if (drx_file_name[0])
        SaveDrxFile(drx_file_name);
    else
        DoSaveAsFile();
}

void DoUndo()
{
    // Any annotation being edited is finished first, so its text is part of the history before a
    // step is taken.
    FinishAnnotationEdit();
    // undo_head counts the steps behind the current state; undo_tip marks how far redo can go.
    if (undo_head > 0) StepHistory(true);
}

void DoRedo()
{
    FinishAnnotationEdit();
    if (undo_head < undo_tip) StepHistory(false);
}

void DoExit()
{
    // The window closes only when the question was not cancelled and a window exists.
    if (!HandleUnsavedChanges() && glfw_window) glfwSetWindowShouldClose(glfw_window, GLFW_TRUE);
}

void DoRandomScore()
{
    // A refused or cancelled new document stops here, before anything random is drawn.
    if (!DoNewFile()) return;
    // Between 1 and 500 bars.
    const int count = 1 + std::rand() % 500;
    Document doc = NewDocument();
    std::vector<Bar>& out = doc.score.bars;
    out.clear();
    for (int b = 0; b < count; b++) {
        // Seven bars in eight have 4 quarters; the rest have 1 to 5.
        const int quarters = std::rand() % 8 ? 4 : 1 + std::rand() % 5;
        Bar bar = MakeEmptyBar(quarters);
        for (Codes::QuarterNote& cell : bar.notes) {
            const int kinds[] = { 1, 2, 3, 4, 6, 8 };
            int positions[8];
            // Each quarter takes one of six subdivisions; the positions array holds up to 8
            // entries.
            const int n = SubdivisionPositions(kinds[std::rand() % 6], positions);
            for (int k = 0; k < n; k++) {
                const int p = positions[k];
                std::vector<float> lines_used;
                for (int t = 0; t < Codes::kNumTracks; t++) {
                    // Each written track gets a note with a 1 in 5 chance.
                    if (!codes.IsTrackWritten(t) || std::rand() % 5) continue;
                    const float line = codes.tracks[t].line;
                    // Only one track per staff line is used at any position, so notes never share
                    // a line.
                    if (std::find(lines_used.begin(), lines_used.end(), line) != lines_used.end()) continue;
                    lines_used.push_back(line);
                    uint8_t flags = NOTE_PRESENT;
                    // One note in 40 gets a flam or a drag. Tracks that are not foot tracks also
                    // get a hand.
                    if (std::rand() % 40 == 0) flags |= std::rand() % 2 ? NOTE_FLAM : NOTE_DRAG;
                    if (!IsFootTrack(t)) flags |= std::rand() % 2 ? NOTE_LEFT : NOTE_RIGHT;
                    cell.note_flags[t][p] = flags;
                    // Volumes: three in four normal, one in eight accented, one in eight ghost.
                    cell.note_volumes[t][p] = std::rand() % 4 ? kNormalVolume
                        : std::rand() % 2                     ? kAccentVolume
                                                              : kGhostVolume;
                    if (t == Codes::Hihat && std::rand() % 3 == 0)
                        cell.hihat_openness[p] = std::rand() % 2 ? kHihatHalfOpen : kHihatOpen;
                }
            }
        }
        // The drawn notes are sometimes replaced by MakeEmptyBar with a second argument. The 2
        // case needs index above 1 and a previous bar with simile 0, and it wins when both fire.
        if (b > 0 && std::rand() % 25 == 0) bar = MakeEmptyBar(quarters, 1);
        if (b > 1 && out[b - 1].simile == 0 && std::rand() % 40 == 0) bar = MakeEmptyBar(quarters, 2);
        out.push_back(std::move(bar));
    }
    // b + 3 < count keeps the end bar in range: the end lands 1 to 3 bars after the start, e.g.
    // count 10 allows starts up to 6 and ends up to 9.
    for (int b = 0; b + 3 < count; b++)
        if (std::rand() % 30 == 0) {
            out[b].begin_repeat = true;
            out[b + 1 + std::rand() % 3].end_repeat = true;
        }
    OpenDocument(std::move(doc), "", DocumentOrigin::New);
    ResetLayoutCamera(false, PaneWidth(window_width), window_height);
    ShowFirstEditorBar(PaneWidth(window_width), window_height);
}
