// Every file format Ludra reads or writes, in one table: its name, its extensions, how it is read (as a
// new document) or written (from the open document) and which command-line options it takes. The
// command line's help, checks and dispatch, the window's choosers and its drop handler all follow it.
// Adding a format: a row here, its reader or writer in its module, and its test.
#pragma once

#include "audio/audio_export.h"
#include "audio/midi_export.h"
#include "engrave/page_picture.h"
#include "platform/platform.h"
#include "score/document.h"

#include <string>
#include <vector>

// What reading a file gave: the document and what the import has to say about it.
struct ReadResult {
    bool read = false; // false: error says why
    std::string error;
    Document document;
    bool imported = false; // an import (a new, unsaved document) rather than a document file
    std::string summary; // one line: "Imported groove.mid: 12 bars, 96 notes, 3 moved, 0 dropped"
    std::string counts; // the same counts as ludra-convert prints them after the file's name
    std::string remap_report; // drums moved to other rows or dropped; empty when none
    std::vector<std::string> report_lines; // the import's report (the annotated tab, the MIDI report)
    const char* report_suffix = ""; // the report's name beside the imported file: NAME.EXT + suffix
    const char* report_title = ""; // how ludra-convert names it: "annotated log", "import report"
    bool mention_unwritten_report = false; // ludra-convert says when a report was not asked for
};

// What reading may take beside the path.
struct ReadOptions {
    std::string part; // MusicXML: the part to import (its number or name); empty: the import chooses
    std::string track; // Guitar Pro: the track to import (its number or name); empty: the import chooses
};

// What writing may take beside the path.
struct WriteOptions {
    MidiExportOptions midi;
    PagePictureOptions picture;
    ExportCallbacks audio; // progress and abort of an audio render (null: none)
};

// What a writer wrote: the files (pictures: one per page) and, where it applies, the pages or the length.
struct WriteResult {
    std::vector<std::string> files;
    int pages = 0;
    double seconds = 0;
};

// Where the window offers a format for writing: each group is one export command with its own chooser.
enum class WriteGroup { None, Document, Pdf, Audio, Score, Pictures };

// What a format needs or takes on the command line.
enum FormatFlags : unsigned {
    kNeedsPageFont = 1, // writing sets text in the PDF font
    kNeedsSamples = 2, // writing renders the score with the drum samples
    kTakesHumanize = 4, // --humanize
    kTakesPictureOptions = 8, // --page, --dpi, --width, --crop
    kTakesSvgText = 16, // --svg-text
    kTakesPart = 32, // --part (reading)
    kTakesTrack = 64, // --track (reading)
};

struct FileFormat {
    const char* name; // in a chooser's type list when writing ("MusicXML")
    const char* reading_name; // in the import chooser ("MIDI files"); null when not imported
    std::vector<std::string> extensions; // without the dot, any case; the first `listed` are the ones named
    int listed;
    // Reads path as a new document; null when the format is not read.
    ReadResult (*read)(const char* path, const ReadOptions& options);
    // Writes the open document to path; null when the format is not written.
    bool (*write)(const char* path, const WriteOptions& options, WriteResult* result, std::string* error);
    WriteGroup group;
    unsigned flags;
    const char* reading_help; // what ludra-convert's help says of it as INPUT ("ASCII drum tab"), or null
    const char* writing_help; // as OUTPUT, shared by the formats of a run ("the score played with ..."), or null
    // Loads the module the writer needs (false when it cannot: the writer then says why), or null: none.
    // ludra-convert calls it on another thread while it reads the document.
    bool (*load_module)() = nullptr;
};

// The table, in the order the command line names the formats.
const std::vector<FileFormat>& FileFormats();
// The format a path's extension names (any case), or null.
const FileFormat* FormatOfPath(const std::string& path);
// The import a path's extension names; any other file is read as a drum tab (a tab is any text).
const FileFormat& ImportFormatOfPath(const std::string& path);
// The listed extensions of the formats that are read (imports first, then documents) or written, for
// messages: ".txt, .tab, .mid or .drx".
std::string ReadableExtensionList();
std::string WritableExtensionList();
// ludra-convert's help lines for INPUT and OUTPUT, wrapped to width columns.
std::string FormatHelp(int width);
// A chooser's types: the formats imported (with "All supported files" first), or the formats of a group.
std::vector<FileType> ImportChooserTypes();
std::vector<const FileFormat*> FormatsOfGroup(WriteGroup group);
std::vector<FileType> ChooserTypes(const std::vector<const FileFormat*>& formats);
// A path's last part: the file's name without its folder.
std::string FileName(const std::string& path);
