// The document commands: new, open, save, import, export, undo and redo, with their questions, choosers
// and messages. The window's part (its cameras, the status line, the text being typed) goes through
// window_hooks.
#include "editing/commands.h"
#include "engrave/codes.h"

#include "editing/edit.h"
#include "platform/messages.h"
#include "editing/file_formats.h"
#include "engrave/layout_pane.h"
#include "audio/playback.h"
#include "audio/practice.h"
#include "engrave/editor_pane.h"
#include "engrave/page_layout.h"
#include "platform/platform.h"
#include "score/document.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "import/tab_parser.h"

#include <algorithm>
#include <cstdarg>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs the document commands the menus and keys call. Each command that replaces the open document
// first stops playback, then asks HandleUnsavedChanges, which returns true when the user cancels
// and the command must stop; only then does OpenDocument take the new document and ShowDocument
// reset the window. Every export goes through Export, which puts the suggested format first, asks
// for a path, picks the format and writes it. exporting_format and escape_aborted_export are set
// during an audio export and read by its progress callback and by TakeExportEscape. Each
// window_hooks member is checked for null before it is called.
WindowHooks window_hooks;

namespace {

// The window's part of showing another document: its cameras start at the beginning.
void ShowDocument()
{
    if (window_hooks.show_document) window_hooks.show_document();
}

// A command's result in the status line.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...)
{
    // Without a status hook the message is dropped; vsnprintf cuts longer text to 1199 bytes.
    if (!window_hooks.status_message) return;
    char text[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    window_hooks.status_message(text);
}

} // namespace

// False only when the user cancelled at the unsaved-changes question, so DoRandomScore can stop
// there too.
bool DoNewFile()
{
    if (playing.load()) StopPlaying();
    if (HandleUnsavedChanges()) return false;
    OpenDocument(NewDocument(), "", DocumentOrigin::New);
    ShowDocument();
    color_sticks = false;
    return true;
}

// Returns true when the command that asked must not go on. "No" discards the changes. "Yes" saves
// a named document in place; an unnamed one goes to the Save As chooser, and cancelling that
// chooser counts as cancelling here.
bool HandleUnsavedChanges()
{
    if (!made_unsaved_changes) return false;
    char question[1200];
    if (drx_file_name[0])
        std::snprintf(question, sizeof question, msg::kSaveChangesTo, drx_file_name);
    else
        std::snprintf(question, sizeof question, "%s", msg::kSaveChanges);
    const int answer = MacMessageBoxYesNoCancel(question);
    if (answer == kAnswerCancel) return true;
    if (answer == kAnswerNo) return false;
    if (drx_file_name[0]) {
        SaveDrxFile(drx_file_name);
        return false;
    }
    return !DoSaveAsFile();
}

// True once a path was chosen; the document takes the new name only when SaveDrxFile reports
// success.
bool DoSaveAsFile()
{
    if (playing.load()) StopPlaying();
    std::string path = SuggestedPath("drx");
    if (!MacSaveFileDialog("Save", msg::kChooseDrx, { "drx" }, false, path)) return false;
    if (SaveDrxFile(path.c_str())) {
        CopyString(drx_file_name, sizeof drx_file_name, path.c_str());
    }
    return true;
}

// With a document "/a/Songs/Groove.drx" and "pdf" this gives "/a/Songs/Groove.pdf". Without a path
// containing a slash it uses the document folder and the title: "A/B. " becomes "A-B. ", then
// trailing spaces and dots are dropped, leaving "A-B". An empty name, or one starting with a dot,
// becomes "Untitled".
std::string SuggestedPath(const char* extension)
{
    std::string folder, name;
    const std::string document = drx_file_name;
    const size_t slash = document.find_last_of('/');
    if (!document.empty() && slash != std::string::npos) {
        folder = document.substr(0, slash);
        name = FileName(document);
        const size_t dot = name.find_last_of('.');
        // dot > 0 keeps a name such as ".groove" whole instead of emptying it.
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    } else {
        MacGetDocumentDirectory(folder);
        for (char c : ExportedSongInfo().title) // the song's title as a file name
            name += c == '/' || static_cast<unsigned char>(c) < 32 ? '-' : c;
        while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
            name.pop_back();
        if (name.empty() || name[0] == '.') name = "Untitled";
    }
    return folder + "/" + name + "." + extension;
}

namespace {

// An import's report, beside the imported file as NAME.EXT<suffix> or, where that folder cannot be written,
// in the log folder; the path written, or empty with the reason in *error.
std::string WriteImportReport(
    const std::string& imported, const std::vector<std::string>& lines, const char* suffix, std::string* error)
{
    // The log folder is tried only when it gives a different path; *error then holds the reason of
    // the last failed write.
    const std::string beside = imported + suffix;
    if (WriteAnnotatedLog(beside, lines, error)) return beside;
    const std::string fallback = std::string(user_prefs.log_folder) + "/" + FileName(imported) + suffix;
    if (fallback != beside && WriteAnnotatedLog(fallback, lines, error)) return fallback;
    return "";
}

// After an import: one message with what it did and where its report is, and a button that opens it.
void ShowImportSummary(std::string text, const std::string& remap_report, const std::vector<std::string>& lines,
    const std::string& imported, const char* suffix)
{
    if (!remap_report.empty()) text += "\n\n" + remap_report;
    std::string report;
    // The report is written only when logging is on and there are lines; in every other case, and
    // when writing failed, report stays empty.
    if (!user_prefs.save_log_file) {
        text += "\n\n";
        text += msg::kImportReportOff;
    } else if (!lines.empty()) {
        std::string error;
        report = WriteImportReport(imported, lines, suffix, &error);
        char where[1200];
        if (report.empty()) {
            std::snprintf(where, sizeof where, msg::kCouldNotSave, (imported + suffix).c_str());
            text += "\n\n" + msg::WithReason(where, error);
        } else {
            std::snprintf(where, sizeof where, msg::kImportReportWritten, report.c_str());
            text += "\n\n" + std::string(where);
        }
    }
    // Without a written report a plain message is shown; otherwise the user may open the report,
    // and a failed open gets its own message.
    if (report.empty()) {
        MacMessageBox(text.c_str());
        return;
    }
    if (MacMessageBoxChoice(text.c_str(), msg::kOpenReport, msg::kOk, false) != kAnswerYes) return;
    MacOpenWithDefaultApp(report.c_str(), [](const std::string& opened_path, bool opened) {
        if (opened) return;
        char message[1200];
        std::snprintf(message, sizeof message, msg::kCouldNotOpenReport, opened_path.c_str());
        MacMessageBox(message);
    });
}

} // namespace

void ImportFile(const std::string& path)
{
    // A failed read leaves the open document untouched and shows the path and the reader's error.
    ReadResult result = ImportFormatOfPath(path).read(path.c_str(), ReadOptions {});
    if (!result.read) {
        char message[1200];
        std::snprintf(message, sizeof message, msg::kMidiImportFailed, path.c_str(), result.error.c_str());
        MacMessageBox(message);
        return;
    }
    OpenDocument(std::move(result.document), "", DocumentOrigin::Import);
    ShowDocument();
    // The summary goes both to the status line and into the message box that follows.
    Say("%s", result.summary.c_str());
    ShowImportSummary(result.summary, result.remap_report, result.report_lines, path, result.report_suffix);
}

void OpenOrImportFile(const std::string& path)
{
    // Only a format that can read and has a reading name is imported; every other path is opened
    // as a drx file, whatever its extension.
    const FileFormat* format = FormatOfPath(path);
    if (format && format->read && format->reading_name) {
        ImportFile(path);
        return;
    }
    if (OpenDrxFile(path.c_str())) {
        ShowDocument();
    }
}

void DoImportTab()
{
    if (playing.load()) StopPlaying();
    if (HandleUnsavedChanges()) return;
    std::string path;
    if (!MacOpenFileDialogWithTypes("Open", msg::kChooseTab, ImportChooserTypes(), path)) return;
    ImportFile(path);
}

namespace {

// Non-null only while format->write runs, so ShowExportProgress stays silent at any other time.
const FileFormat* exporting_format; // the format an export in progress writes (its progress names it)
// Cleared when each audio export starts and by TakeExportEscape.
bool escape_aborted_export; // Escape ended the last audio export: the same press must not close the window

// An audio export's progress in the window's title, "Exporting MP3: 40%".
void ShowExportProgress(int percent)
{
    if (!window_hooks.show_title || !exporting_format) return;
    // The title is cut to 95 bytes.
    char title[96];
    std::snprintf(title, sizeof title, msg::kExportingAudio, exporting_format->name, percent);
    window_hooks.show_title(title);
}

// Polled by the audio writer through should_abort; it remembers the press so the window's own
// Escape handling can skip it.
bool EscapeAbortsExport()
{
    if (!MacIsEscPressed()) return false;
    escape_aborted_export = true;
    return true;
}

// Asks for a file of one of the group's formats (the suggested one first) and writes the open document to
// it: the format its name's extension says, else the type chosen. A failure is shown; false then and when
// the chooser was cancelled.
// With `heard` the chooser asks whether to export as heard (practice's settings) and the export follows.
bool Export(WriteGroup group, const char* title, const char* message, const std::string& suggested,
    WriteOptions options, std::string* path, WriteResult* result, bool* heard = nullptr)
{
    std::vector<const FileFormat*> formats = FormatsOfGroup(group);
    const FileFormat* suggested_format = FormatOfPath(suggested);
    // stable_partition moves the suggested format to the front and keeps the others in order; a
    // suggested path with no known format moves nothing.
    std::stable_partition(formats.begin(), formats.end(), [&](const FileFormat* f) { return f == suggested_format; });
    *path = suggested;
    int chosen = 0;
    // With one format the plain chooser is used, chosen stays 0 and heard is never asked.
    if (formats.size() == 1) {
        if (!MacSaveFileDialog(title, message, formats[0]->extensions, false, *path)) return false;
    } else if (!MacSaveFileDialogWithTypes(title, message, ChooserTypes(formats), *path, chosen,
                   heard ? msg::kExportAsHeard : nullptr, heard)) {
        return false;
    }
    if (heard && *heard) options.audio.practice = &practice;
    // The typed extension wins when it belongs to the group; otherwise the chosen type is used,
    // its index clamped into the list.
    const FileFormat* format = FormatOfPath(*path);
    if (!format || format->group != group)
        format = formats[static_cast<size_t>(std::clamp(chosen, 0, static_cast<int>(formats.size()) - 1))];
    std::string error;
    exporting_format = format;
    const bool written = format->write(path->c_str(), options, result, &error);
    exporting_format = nullptr;
    // The title is restored whether the write succeeded or not, since progress may have replaced
    // it.
    if (window_hooks.show_title) // the document's title again after the progress
        window_hooks.show_title(WindowTitle(drx_file_name, made_unsaved_changes).c_str());
    if (!written) {
        MacMessageBox(msg::WithReason(msg::kFileExportFailed, error).c_str());
        return false;
    }
    return true;
}

} // namespace

// written and pages may be null; they are filled only on success.
bool DoExportPdf(std::string* written, int* pages, const std::string& suggested)
{
    std::string path;
    WriteResult result;
    if (!Export(WriteGroup::Pdf, "Save", msg::kChoosePdf, suggested, {}, &path, &result)) return false;
    if (written) *written = path;
    if (pages) *pages = result.pages;
    return true;
}

void DoExportPdfCommand()
{
    std::string path;
    int pages = 0;
    // pages == 1 drops the plural "s" in the message.
    if (DoExportPdf(&path, &pages, SuggestedPath("pdf")))
        Say(msg::kExportedPdf, FileName(path).c_str(), pages, pages == 1 ? "" : "s");
}

void DoExportAudioCommand()
{
    if (playing.load()) StopPlaying();
    std::string path;
    WriteResult result;
    WriteOptions options;
    options.audio.progress = ShowExportProgress;
    options.audio.should_abort = EscapeAbortsExport;
    escape_aborted_export = false;
    // As heard, an endless loop is written a few times, or as often as the trainer takes to reach its target
    // and then as often again at the target.
    const int passes = practice.loop_passes;
    // Only an endless loop (loop_passes 0) gets a count. With the trainer going from 80 to 120 by
    // 5 every 4 passes, steps = (40 + 4) / 5 = 8, giving (8 + 1) * 4 = 36 passes; a target below
    // the start gives steps 0, so every passes.
    if (practice.loop && passes == 0) {
        const int step = std::max(1, practice.trainer_step.load()), every = std::max(1, practice.trainer_every.load());
        const int steps
            = std::max(0, (practice.trainer_target.load() - practice.trainer_start.load() + step - 1) / step);
        practice.loop_passes = practice.trainer.load() ? (steps + 1) * every : kLoopPassesExported;
    }
    bool heard = false;
    const bool exported = Export(WriteGroup::Audio, "Export audio", msg::kChooseAudioExport, SuggestedPath("wav"),
        options, &path, &result, &heard);
    // The user's own pass count is put back whether or not the export happened.
    practice.loop_passes = passes;
    if (!exported) return;
    // Rounded to whole seconds: 125.6 becomes 126, shown as 2:06.
    const int s = static_cast<int>(result.seconds + 0.5);
    Say(msg::kExportedWav, FileName(path).c_str(), s / 60, s % 60);
}

void DoExportScoreCommand()
{
    if (playing.load()) StopPlaying();
    WriteOptions options;
    options.midi.humanise = user_prefs.humanise_exported_midi;
    // A fresh seed for each export, so the humanised timing differs each time.
    options.midi.seed = std::random_device()(); // a new variation for every export
    std::string path;
    WriteResult result;
    if (!Export(WriteGroup::Score, "Export score", msg::kChooseScoreExport, SuggestedPath("musicxml"), options, &path,
            &result))
        return;
    Say(msg::kExportedScore, FileName(path).c_str());
}

void DoOpenFile()
{
    if (playing.load()) StopPlaying();
    if (HandleUnsavedChanges()) return;
    std::string path;
    if (!MacOpenFileDialog("Open", msg::kChooseDrx, { "drx" }, false, path)) return;
    if (OpenDrxFile(path.c_str())) {
        ShowDocument();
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
    // Text being typed is finished before the history moves; the counters then keep the step
    // within the recorded history.
    if (window_hooks.finish_text_edit) window_hooks.finish_text_edit();
    if (undo_head > 0) StepHistory(true);
}

void DoRedo()
{
    if (window_hooks.finish_text_edit) window_hooks.finish_text_edit();
    if (undo_head < undo_tip) StepHistory(false);
}

void DoExit()
{
    // The window closes only when the unsaved-changes question was not cancelled.
    if (!HandleUnsavedChanges() && window_hooks.close_window) window_hooks.close_window();
}

void DoRandomScore()
{
    // DoNewFile asks about unsaved changes first; the random document then replaces the new one.
    if (!DoNewFile()) return;
    // Between 1 and 500 bars; seven in eight bars have 4 quarters, the rest 1 to 5.
    const int count = 1 + std::rand() % 500;
    Document doc = NewDocument();
    std::vector<Bar>& out = doc.score.bars;
    out.clear();
    for (int b = 0; b < count; b++) {
        const int quarters = std::rand() % 8 ? 4 : 1 + std::rand() % 5;
        Bar bar = MakeEmptyBar(quarters);
        for (Cells::QuarterNote& cell : bar.notes) {
            const int kinds[] = { 1, 2, 3, 4, 6, 8 };
            int positions[8];
            const int n = SubdivisionPositions(kinds[std::rand() % 6], positions);
            for (int k = 0; k < n; k++) {
                const int p = positions[k];
                std::vector<float> lines_used;
                for (int t = 0; t < Cells::kNumTracks; t++) {
                    // Each written track gets a note with chance 1 in 5 per position, at most one
                    // note per staff line; flams or drags come 1 in 40, hands only on non-foot
                    // tracks.
                    if (!codes.IsTrackWritten(t) || std::rand() % 5) continue;
                    const float line = codes.tracks[t].line;
                    if (std::find(lines_used.begin(), lines_used.end(), line) != lines_used.end()) continue;
                    lines_used.push_back(line);
                    uint8_t flags = NOTE_PRESENT;
                    if (std::rand() % 40 == 0) flags |= std::rand() % 2 ? NOTE_FLAM : NOTE_DRAG;
                    if (!IsFootTrack(t)) flags |= std::rand() % 2 ? NOTE_LEFT : NOTE_RIGHT;
                    cell.note_flags[t][p] = flags;
                    // Three in four notes are normal; the rest are split evenly between accent and
                    // ghost.
                    cell.note_volumes[t][p] = std::rand() % 4 ? kNormalVolume
                        : std::rand() % 2                     ? kAccentVolume
                                                              : kGhostVolume;
                    if (t == Cells::Hihat && std::rand() % 3 == 0)
                        cell.hihat_openness[p] = std::rand() % 2 ? kHihatHalfOpen : kHihatOpen;
                }
            }
        }
        // A simile bar replaces the built bar and drops its notes: one-bar repeats need a bar
        // before them, two-bar repeats need two bars before them and a previous bar that is not a
        // simile bar.
        if (b > 0 && std::rand() % 25 == 0) bar = MakeEmptyBar(quarters, 1);
        if (b > 1 && out[b - 1].simile == 0 && std::rand() % 40 == 0) bar = MakeEmptyBar(quarters, 2);
        out.push_back(std::move(bar));
    }
    // b + 3 < count keeps the end repeat, at most three bars after b, inside the song.
    for (int b = 0; b + 3 < count; b++)
        if (std::rand() % 30 == 0) {
            out[b].begin_repeat = true;
            out[b + 1 + std::rand() % 3].end_repeat = true;
        }
    OpenDocument(std::move(doc), "", DocumentOrigin::New);
    ShowDocument();
}

bool TakeExportEscape()
{
    // Reading clears the flag, so one Escape press is taken only once.
    const bool taken = escape_aborted_export;
    escape_aborted_export = false;
    return taken;
}
