// The table of file formats and what follows from it (see file_formats.h).
#include "editing/file_formats.h"

#include "audio/ffmpeg_module.h"
#include "engrave/layout_pane.h"
#include "engrave/musicxml_export.h"
#include "engrave/pdf_module.h"
#include "engrave/picture_module.h"
#include "platform/messages.h"
#include "import/guitar_pro_import.h"
#include "import/midi_import.h"
#include "import/musicxml_import.h"
#include "import/tab_parser.h"

#include <cstdio>
#include <strings.h>

// Takes what follows the last '/', or the whole path when there is none: "songs/groove.mid" gives
// "groove.mid". Only '/' is treated as a separator.
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Gives "s" for every count but 1, zero included, so the messages read "0 bars", "1 bar", "2
// bars".
const char* Plural(int n)
{
    return n == 1 ? "" : "s";
}

// [SECTION] Readers

ReadResult ReadDocument(const char* path, const ReadOptions&)
{
    // A document file: imported stays false, and read mirrors ReadDrxFile's success with its error
    // beside it.
    ReadResult r;
    r.read = ReadDrxFile(path, r.document, &r.error);
    return r;
}

ReadResult ReadTab(const char* path, const ReadOptions&)
{
    // A tab reader has no failing case here: read and imported are both set true, and the tab's
    // message count goes into the summary instead.
    ImportResult tab = ImportTab(path);
    ReadResult r;
    r.read = r.imported = true;
    r.document = std::move(tab.document);
    // One buffer serves both the summary and the counts; snprintf cuts a longer line short at 1200
    // bytes rather than overrunning it.
    char text[1200];
    std::snprintf(text, sizeof text, msg::kTabImported, FileName(path).c_str(), tab.bars, Plural(tab.bars),
        tab.messages, Plural(tab.messages));
    r.summary = text;
    std::snprintf(
        text, sizeof text, "%d bar%s, %d message%s", tab.bars, Plural(tab.bars), tab.messages, Plural(tab.messages));
    r.counts = text;
    r.remap_report = std::move(tab.remap_report);
    r.report_lines = std::move(tab.annotated_lines);
    r.report_suffix = ".annotated.txt";
    r.report_title = "annotated log";
    // Only the tab reader sets this, so ludra-convert mentions an annotated log that was not asked
    // for only after a tab.
    r.mention_unwritten_report = true;
    return r;
}

// A MIDI or MusicXML import's result: its counts in the summary, its report beside the imported file.
template <typename Import> ReadResult FromImport(const char* path, Import import)
{
    // Works for any import result with the fields used below. On failure it returns with only
    // read, imported and error set; the document and the texts stay empty.
    ReadResult r;
    r.imported = true;
    r.read = import.read;
    r.error = std::move(import.error);
    if (!r.read) return r;
    r.document = std::move(import.document);
    char text[1200];
    // Here the counts come without plural words, while counts gets them: 1 bar, 2 notes gives "1
    // bar, 2 notes, 0 moved, 0 dropped".
    std::snprintf(text, sizeof text, msg::kNotesImported, FileName(path).c_str(), import.bars, import.notes,
        import.moved, import.dropped);
    r.summary = text;
    std::snprintf(text, sizeof text, "%d bar%s, %d note%s, %d moved, %d dropped", import.bars, Plural(import.bars),
        import.notes, Plural(import.notes), import.moved, import.dropped);
    r.counts = text;
    r.remap_report = std::move(import.remap_report);
    r.report_lines = std::move(import.annotated_lines);
    r.report_suffix = ".import.txt";
    r.report_title = "import report";
    return r;
}

ReadResult ReadMidi(const char* path, const ReadOptions&)
{
    return FromImport(path, ImportMidi(path));
}

ReadResult ReadMusicXml(const char* path, const ReadOptions& options)
{
    // An empty part lets the MusicXML import choose its percussion part.
    return FromImport(path, ImportMusicXml(path, options.part));
}

ReadResult ReadGuitarPro(const char* path, const ReadOptions& options)
{
    // An empty track lets the Guitar Pro import choose its drum track.
    return FromImport(path, ImportGuitarPro(path, options.track));
}

// [SECTION] Writers

bool WriteDocument(const char* path, const WriteOptions&, WriteResult*, std::string* error)
{
    // Each writer fits its export call to the common write signature, ignoring the options and
    // results it has no use for.
    return WriteDrxFile(path, error);
}

bool WritePdf(const char* path, const WriteOptions&, WriteResult* result, std::string* error)
{
    // The page count goes into result->pages for the status line and ludra-convert.
    return ExportPdf(path, &result->pages, error);
}

// One instance per audio type, so each audio row can hold its own plain function pointer.
template <AudioFileType type>
bool WriteAudio(const char* path, const WriteOptions& options, WriteResult* result, std::string* error)
{
    return ExportAudio(path, type, options.audio, &result->seconds, error);
}

bool WriteMidi(const char* path, const WriteOptions& options, WriteResult*, std::string* error)
{
    return ExportMidi(path, options.midi, error);
}

bool WriteMusicXml(const char* path, const WriteOptions&, WriteResult*, std::string* error)
{
    return ExportMusicXml(path, error);
}

bool WritePictures(const char* path, const WriteOptions& options, WriteResult* result, std::string* error)
{
    // The picture export fills result->files, one name per page written.
    return ExportPagePictures(path, options.picture, &result->files, error);
}

// All audio rows share this one pointer and both picture rows share kPictures: FormatHelp compares
// writing_help by pointer, so sharing the constant is what makes each set one run described once.
const char* const kPlayed = "the score played with the built-in drums";
const char* const kPictures = "the pages as pictures: NAME-1.png, NAME-2.png, ...";

// A writer's module loaded (FileFormat::load_module).
template <class Calls, const Calls* (*Module)(std::string*)> bool LoadModule()
{
    // The module counts as loaded when its getter returns non-null; passing null for the error
    // means the reason is not collected here, and the writer reports it later.
    return Module(nullptr) != nullptr;
}
constexpr auto LoadPdfModule = LoadModule<PdfCalls, PdfModule>;
constexpr auto LoadPictureModule = LoadModule<PictureCalls, PictureModule>;
constexpr auto LoadFfmpegModule = LoadModule<FfmpegCalls, FfmpegModule>;

} // namespace

const std::vector<FileFormat>& FileFormats()
{
    // Built once on the first call. Fields in order: name, reading_name, extensions, listed, read,
    // write, group, flags, reading_help, writing_help, load_module. MusicXML names only 2 of its 3
    // extensions, so ".xml" is accepted but never listed.
    static const std::vector<FileFormat> formats = {
        { "Ludra document", nullptr, { "drx" }, 1, ReadDocument, WriteDocument, WriteGroup::Document, 0,
            "Ludra document", nullptr },
        { "Drum tab", "Drum tabs", { "txt", "tab" }, 2, ReadTab, nullptr, WriteGroup::None, 0, "ASCII drum tab",
            nullptr },
        { "PDF", nullptr, { "pdf" }, 1, nullptr, WritePdf, WriteGroup::Pdf, kNeedsPageFont, nullptr, nullptr,
            LoadPdfModule },
        { kAudioFileTypes[0].name, nullptr, { kAudioFileTypes[0].extension }, 1, nullptr,
            WriteAudio<AudioFileType::Wav>, WriteGroup::Audio, kNeedsSamples, nullptr, kPlayed },
        { kAudioFileTypes[1].name, nullptr, { kAudioFileTypes[1].extension }, 1, nullptr,
            WriteAudio<AudioFileType::Flac>, WriteGroup::Audio, kNeedsSamples, nullptr, kPlayed, LoadFfmpegModule },
        { kAudioFileTypes[2].name, nullptr, { kAudioFileTypes[2].extension, "oga" }, 1, nullptr,
            WriteAudio<AudioFileType::Ogg>, WriteGroup::Audio, kNeedsSamples, nullptr, kPlayed, LoadFfmpegModule },
        { kAudioFileTypes[3].name, nullptr, { kAudioFileTypes[3].extension }, 1, nullptr,
            WriteAudio<AudioFileType::Mp3>, WriteGroup::Audio, kNeedsSamples, nullptr, kPlayed, LoadFfmpegModule },
        { "MIDI", "MIDI files", { "mid", "midi" }, 1, ReadMidi, WriteMidi, WriteGroup::Score, kTakesHumanize,
            "MIDI drum part", "General MIDI drums, as the score plays" },
        { "MusicXML", "MusicXML", { "musicxml", "mxl", "xml" }, 2, ReadMusicXml, WriteMusicXml, WriteGroup::Score,
            kTakesPart, "MusicXML score: its percussion part (--part chooses another)",
            "MusicXML 4.0, a percussion part as engraved" },
        { "Guitar Pro", "Guitar Pro", { "gp", "gpx", "gp5", "gp4", "gp3" }, 5, ReadGuitarPro, nullptr, WriteGroup::None,
            kTakesTrack, "Guitar Pro 3-8: its drum track (--track chooses another)", nullptr },
        { "PNG", nullptr, { "png" }, 1, nullptr, WritePictures, WriteGroup::Pictures,
            kNeedsPageFont | kTakesPictureOptions, nullptr, kPictures, LoadPictureModule },
        { "SVG", nullptr, { "svg" }, 1, nullptr, WritePictures, WriteGroup::Pictures,
            kNeedsPageFont | kTakesPictureOptions | kTakesSvgText, nullptr, kPictures, LoadPictureModule },
    };
    return formats;
}

const FileFormat* FormatOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash, as in "my.dir/file", is no extension, so the result is null.
    // "file." yields an empty extension, which matches no row.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    const std::string ext = path.substr(dot + 1);
    // The first row with a matching extension wins, compared without case: "GROOVE.MID" finds the
    // MIDI row.
    for (const FileFormat& f : FileFormats())
        for (const std::string& e : f.extensions)
            if (strcasecmp(e.c_str(), ext.c_str()) == 0) return &f;
    return nullptr;
}

const FileFormat& ImportFormatOfPath(const std::string& path)
{
    const FileFormat* format = FormatOfPath(path);
    // A row counts only if it has both a reader and an import name: the .drx row has no
    // reading_name and write-only rows such as PDF have no reader, so those paths fall through to
    // the tab reader here.
    if (format && format->read && format->reading_name) return *format;
    for (const FileFormat& f : FileFormats())
        if (f.read == ReadTab) return f;
    return FileFormats()[0]; // not reached: the table has its tab row
}

namespace {

// ".a, .b, .c or .d"
std::string JoinList(const std::vector<std::string>& extensions)
{
    // {"txt","tab","mid"} gives ".txt, .tab or .mid"; a single entry gives ".txt", and none gives
    // "".
    std::string list;
    for (size_t i = 0; i < extensions.size(); i++) {
        if (i > 0) list += i + 1 == extensions.size() ? " or " : ", ";
        list += "." + extensions[i];
    }
    return list;
}

void AddListed(const FileFormat& f, std::vector<std::string>& out)
{
    // Only the first `listed` extensions are named in lists and help; the others are still matched
    // by FormatOfPath.
    out.insert(out.end(), f.extensions.begin(), f.extensions.begin() + f.listed);
}

} // namespace

std::string ReadableExtensionList()
{
    std::vector<std::string> list;
    // Two passes over the table: rows with an import name first, then the readers without one (the
    // document).
    for (bool imported : { true, false })
        for (const FileFormat& f : FileFormats())
            if (f.read && (f.reading_name != nullptr) == imported) AddListed(f, list);
    return JoinList(list);
}

std::string WritableExtensionList()
{
    std::vector<std::string> list;
    for (const FileFormat& f : FileFormats())
        if (f.write) AddListed(f, list);
    return JoinList(list);
}

namespace {

// "  LABEL   " then the words, wrapped to width with the continuation under the first word.
std::string Wrapped(const char* label, const std::string& text, int width)
{
    // The label is padded to 10 columns ("  INPUT   "); a longer label is cut at 10. Words split
    // on single spaces. A word is never broken, so a word wider than width still sits alone on its
    // line, and the first word always follows the label.
    const std::string indent(10, ' ');
    std::string out = "  " + std::string(label);
    out.resize(10, ' ');
    size_t column = out.size(), start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // With column 60 and a 5-letter word at width 64, 60+1+5 exceeds 64, so the word starts a
        // new line under the first word.
        if (!first && column + 1 + word.size() > static_cast<size_t>(width)) {
            out += "\n" + indent;
            column = indent.size();
        } else if (!first) {
            out += ' ';
            column++;
        }
        out += word;
        column += word.size();
        first = false;
        // Steps over the space; after the last word start passes the end and the loop stops.
        start = end + 1;
    }
    return out + "\n";
}

} // namespace

std::string FormatHelp(int width)
{
    std::string input, output;
    for (bool imported : { true, false }) // imports first, then documents
        for (const FileFormat& f : FileFormats()) {
            if (!f.read || (f.reading_name != nullptr) != imported) continue;
            std::vector<std::string> own(f.extensions.begin(), f.extensions.begin() + f.listed);
            if (!input.empty()) input += ", ";
            // Each read format adds its listed extensions and its help: ".mid or .midi (MIDI drum
            // part)".
            input += JoinList(own) + " (" + f.reading_help + ")";
        }
    const std::vector<FileFormat>& all = FileFormats();
    for (size_t i = 0; i < all.size(); i++) {
        if (!all[i].write) continue;
        // Extensions of every written format join one comma list, each with its dot.
        for (int k = 0; k < all[i].listed; k++)
            output += (output.empty() ? "." : ", .") + all[i].extensions[static_cast<size_t>(k)];
        // A run of formats with the same words is described once, after its last.
        size_t next = i + 1;
        // Finds the next written row, skipping rows such as Guitar Pro that have no writer, so PNG
        // and SVG still form one run and give ".png, .svg (the pages as pictures: ...)". Rows with
        // null help, such as .drx and .pdf, get no parentheses.
        while (next < all.size() && !all[next].write)
            next++;
        const char* help = all[i].writing_help;
        if (help && (next == all.size() || all[next].writing_help != help)) output += std::string(" (") + help + ")";
    }
    return Wrapped("INPUT", input, width) + Wrapped("OUTPUT", output, width);
}

std::vector<FileType> ImportChooserTypes()
{
    // The first type gathers every extension of every imported format, not only the listed ones;
    // each imported format then follows as its own type.
    std::vector<FileType> types(1, FileType { "All supported files", {} });
    for (const FileFormat& f : FileFormats()) {
        if (!f.read || !f.reading_name) continue;
        types.push_back({ f.reading_name, f.extensions });
        types[0].extensions.insert(types[0].extensions.end(), f.extensions.begin(), f.extensions.end());
    }
    return types;
}

std::vector<const FileFormat*> FormatsOfGroup(WriteGroup group)
{
    std::vector<const FileFormat*> formats;
    // Only rows with a writer qualify, in table order, which is the order the group's chooser
    // shows.
    for (const FileFormat& f : FileFormats())
        if (f.write && f.group == group) formats.push_back(&f);
    return formats;
}

std::vector<FileType> ChooserTypes(const std::vector<const FileFormat*>& formats)
{
    std::vector<FileType> types;
    // Each type takes the format's name and all its extensions, in the order the formats were
    // given.
    for (const FileFormat* f : formats)
        types.push_back({ f->name, f->extensions });
    return types;
}
