// ludra-convert: Ludra's conversions from the command line, without a window.
//   ludra-convert INPUT OUTPUT     formats chosen by the files' extensions
//   ludra-convert --info IN.drx    a JSON summary of a document
//   ludra-convert --dump-editor IN.drx   the editor pane's engraving records as text
//   ludra-convert --dump-pages IN.drx    the pages' records as PDF export writes them
//   ludra-convert SONG.txt OUT [--log FILE]   tab import; the annotated log goes to FILE
// Exit status: 0 done (also when a tab had problems: they are in the log), 1 the input cannot be read or
// the output cannot be written (message on stderr), 2 the command line was wrong.
#include "editing/edit.h"
#include "editing/file_formats.h"
#include "editing/settings.h"
#include "audio/practice.h"
#include "audio/sound.h"
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "engrave/page_picture.h"
#include "platform/resources.h"
#include "score/document.h"
#include "score/undo.h"
#include "import/tab_parser.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <cerrno>
#include <malloc.h>
#include <unistd.h>

namespace {

const char* const kUsage
    = "usage: ludra-convert [--help] [--version] [--info DOCUMENT.drx] [--dump-editor DOCUMENT.drx]\n"
      "                     [--dump-pages DOCUMENT.drx] [--thumbnail SIZE DOCUMENT.drx OUT.png]\n"
      "                     INPUT OUTPUT [--log FILE] [--humanize SEED] [--page N] [--dpi D] [--width PX] [--crop]\n"
      "                     [--svg-text] [--multi-bar-rests] [--part N|NAME]\n"
      "                     [--track N|NAME] [--speed PCT] [--count-in BARS] [--click BEATS]\n"
      "                     [--mute DRUMS] [--solo DRUMS] [--loop FIRST-LAST --times N]\n";

// The help, with the formats as the table has them.
std::string Help()
{
    return "ludra-convert - convert drum tabs and Ludra documents without opening a window\n"
           "\n"
           "usage: ludra-convert INPUT OUTPUT [--log FILE] [--humanize SEED]\n"
           "\n"
           "The formats follow the file extensions:\n"
        + FormatHelp(78)
        + "\n"
          "options:\n"
          "  --info DOCUMENT.drx   print a JSON summary of a document\n"
          "  --dump-editor DOCUMENT.drx\n"
          "                        print the editor pane's engraving of the whole song, one\n"
          "                        record per line (true line thicknesses, no window needed)\n"
          "  --dump-pages DOCUMENT.drx\n"
          "                        print the records PDF export writes, page by page\n"
          "  --log FILE            with a tab as INPUT: write the annotated copy of the tab\n"
          "                        (the importer's remarks beside each line) to FILE; with a\n"
          "                        MIDI or MusicXML file: the import report (drums, meter,\n"
          "                        notes moved)\n"
          "  --humanize SEED       with a .mid OUTPUT: vary the velocities as playback does,\n"
          "                        from SEED (the same seed gives the same file)\n"
          "  --page N              with a .png or .svg OUTPUT: only page N, written as OUTPUT\n"
          "  --dpi D               pixels per inch of the page (150 unless given)\n"
          "  --width PX            the picture's width in pixels (wins over --dpi)\n"
          "  --crop                only the music: the page trimmed to its staves\n"
          "  --svg-text            with a .svg OUTPUT: text as editable text in the page\n"
          "                        font (by default drawn from the font's outlines)\n"
          "  --part N|NAME         with a MusicXML INPUT: import part N (1 the first) or the\n"
          "                        part of that name instead of the percussion part chosen\n"
          "  --track N|NAME        with a Guitar Pro INPUT: import track N (1 the first) or the\n"
          "                        track of that name instead of the drum track chosen\n"
          "  --speed PCT           with an audio OUTPUT: play at PCT percent of the song's\n"
          "                        tempo (25 to 200)\n"
          "  --count-in BARS       with an audio OUTPUT: a count-in of 1 or 2 bars first\n"
          "  --click BEATS         with an audio OUTPUT: the click on, in quarter, eighth,\n"
          "                        sixteenth or triplet notes\n"
          "  --mute DRUMS          with an audio OUTPUT: leave these drums out; DRUMS is a\n"
          "                        comma list of drum names (as --info names them) and\n"
          "                        groups: kick, snare, hihat, toms, cymbals, all\n"
          "  --solo DRUMS          with an audio OUTPUT: only these drums\n"
          "  --loop FIRST-LAST --times N\n"
          "                        with an audio OUTPUT: bars FIRST to LAST (from 1), N times\n"
          "  --multi-bar-rests     on the pages and in MusicXML: a run of empty bars as one\n"
          "                        multi-bar rest (as the Page Formatting preference does)\n"
          "  --thumbnail SIZE DOCUMENT.drx OUT.png\n"
          "                        the first page as a PNG whose larger side is SIZE pixels\n"
          "                        (what file managers show)\n"
          "  --help                show this text\n"
          "  --version             show the version\n"
          "\n"
          "exit status: 0 done, 1 the conversion failed, 2 wrong command line\n";
}

int Failure(const char* path, const std::string& why, const char* verb = "cannot open")
{
    std::fprintf(stderr, "ludra-convert: %s \"%s\": %s\n", verb, path, why.c_str());
    return 1;
}

// A number written as people write them: digits, with a decimal point only where a fraction is allowed
// (no sign, exponent, hexadecimal, "inf" or "nan", which strtod would take).
bool PlainNumber(const char* text, bool fraction)
{
    bool digits = false, point = false;
    for (const char* p = text; *p; p++) {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && fraction && !point)
            point = true;
        else
            return false;
    }
    return digits && std::strlen(text) <= 12;
}

int UsageError(const char* what)
{
    std::fprintf(stderr, "ludra-convert: %s\n%s", what, kUsage);
    return 2;
}

// Makes the document at path the open one, over the default preferences.
bool OpenFile(const char* path, std::string* error)
{
    SetDefaultPrefs();
    Document doc;
    if (!ReadDrxFile(path, doc, error)) return false;
    OpenDocument(std::move(doc), path);
    return true;
}

// The page text of a PDF is set in the bold sans-serif font the program embeds.
bool SetPdfFont()
{
    FontPaths fonts;
    if (!FindFontFolder(FontFolders(), fonts)) {
        std::fprintf(stderr, "ludra-convert: the font \"Arial Bold.ttf\" for PDF text is missing\n");
        return false;
    }
    codes.SetPdfFontPath(fonts.pdf.c_str());
    return true;
}

// A progress bar on stderr while it is a terminal.
void ShowProgress(int percent)
{
    char bar[41];
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%%s", bar, percent, percent == 100 ? "\n" : "");
}

// The built-in samples (each decoded when it first plays), the click and the backing song, for a render
// without an output device.
void LoadSamples()
{
    sound.decode_on_first_play = true;
    sound.LoadClick();
    sound.LoadAllSamples(DefaultSampleFolders(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    sound.WaitForSamplesToLoad(true);
    sound.WaitForSong();
}

// Reads an import or a document as the open document; prints what an import did and writes its report to
// log_path. 0, or the exit status.
int Read(const FileFormat& format, const char* path, const char* log_path, const ReadOptions& options)
{
    SetDefaultPrefs();
    ReadResult result = format.read(path, options);
    if (!result.read) return Failure(path, result.error);
    OpenDocument(std::move(result.document), result.imported ? "" : path);
    if (!result.imported) return 0;
    std::printf("%s: %s\n", path, result.counts.c_str());
    if (!result.remap_report.empty()) std::fputs(result.remap_report.c_str(), stderr);
    if (result.report_lines.empty()) return 0;
    if (log_path) {
        std::string error;
        if (!WriteAnnotatedLog(log_path, result.report_lines, &error)) return Failure(log_path, error, "cannot write");
        std::printf("%s: %s\n", result.report_title, log_path);
    } else if (result.mention_unwritten_report) {
        std::printf("%s not written (use --log FILE)\n", result.report_title);
    }
    return 0;
}

// Writes the open document; prints the pictures' files.
int Write(const FileFormat& format, const char* path, WriteOptions options)
{
    if ((format.flags & kNeedsPageFont) && !SetPdfFont()) return 1;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    if (format.flags & kNeedsSamples) {
        LoadSamples();
        if (terminal) options.audio.progress = ShowProgress; // never aborted: the render's default
    }
    WriteResult result;
    std::string error;
    const bool written = format.write(path, options, &result, &error);
    if ((format.flags & kNeedsSamples) && terminal) std::fputc('\n', stderr);
    if (!written) return Failure(path, error, "cannot write");
    for (const std::string& file : result.files)
        std::printf("%s\n", file.c_str());
    return 0;
}

// A module loaded on a thread of its own while the document is read (the two cores share the start-up);
// joined when the job ends. The job's own call of the module then finds it loaded, or waits for it.
class ModuleLoading {
public:
    explicit ModuleLoading(bool (*load)())
    {
        if (load) thread_ = std::thread(load);
    }
    ~ModuleLoading()
    {
        if (thread_.joinable()) thread_.join();
    }
    ModuleLoading(const ModuleLoading&) = delete;
    ModuleLoading& operator=(const ModuleLoading&) = delete;

private:
    std::thread thread_;
};

// The commands that are not conversions (--version, --help, --dump-editor, --dump-pages, --info,
// --thumbnail): their exit status, or -1 when the arguments ask for a conversion.
int RunCommand(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ludra-convert %s\n", LUDRA_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    for (const char* option : { "--dump-editor", "--dump-pages" }) {
        if (argc < 2 || std::strcmp(argv[1], option) != 0) continue;
        if (argc != 3) return UsageError((std::string(option) + " takes one document").c_str());
        std::string error;
        if (!OpenFile(argv[2], &error)) return Failure(argv[2], error);
        std::fputs((option[7] == 'e' ? DumpEditor() : DumpPages()).c_str(), stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--info") == 0) {
        if (argc != 3) return UsageError("--info takes one document");
        Document doc;
        std::string error;
        if (!ReadDrxFile(argv[2], doc, &error)) return Failure(argv[2], error);
        std::fputs(DocumentInfoJson(doc).c_str(), stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--thumbnail") == 0) {
        char* end = nullptr;
        const long size = argc == 5 ? std::strtol(argv[2], &end, 10) : 0;
        if (argc != 5 || !PlainNumber(argv[2], false) || size < 8 || size > 2048)
            return UsageError("--thumbnail takes a size of 8 to 2048 pixels, a document and a .png file");
        const FileFormat* png = FormatOfPath(argv[4]);
        const ModuleLoading module(png ? png->load_module : nullptr);
        std::string error;
        if (!OpenFile(argv[3], &error)) return Failure(argv[3], error);
        if (!SetPdfFont()) return 1;
        if (!WriteThumbnail(argv[4], static_cast<int>(size), &error)) return Failure(argv[4], error, "cannot write");
        return 0;
    }
    return -1;
}

// A conversion's arguments: INPUT OUTPUT with options anywhere.
struct Conversion {
    std::vector<const char*> files;
    const char* log_path = nullptr;
    WriteOptions options;
    bool humanize_given = false;
    bool picture_options = false;
    bool multi_bar_rests = false;
    ReadOptions read;
    // Practice options (audio output): what was given, checked against the song once it is read.
    bool practice_given = false, click_given = false;
    int loop_first = 0, loop_last = 0, loop_times = 0;
    std::vector<int> muted, soloed;
};

// A whole number within [low, high] written plainly; false otherwise.
bool WholeNumber(const char* text, int low, int high, int& value)
{
    if (!PlainNumber(text, false)) return false;
    const double v = std::strtod(text, nullptr);
    if (!(v >= low && v <= high)) return false;
    value = static_cast<int>(v);
    return true;
}

// Reads the options; a usage error's exit status, or 0.
int ParseConversion(int argc, char** argv, Conversion& c)
{
    MidiExportOptions& midi = c.options.midi;
    PagePictureOptions& picture = c.options.picture;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--log") == 0) {
            if (i + 1 >= argc) return UsageError("--log takes a file");
            c.log_path = argv[++i];
        } else if (std::strcmp(argv[i], "--humanize") == 0) {
            char* end = nullptr;
            if (i + 1 >= argc) return UsageError("--humanize takes a seed");
            const unsigned long seed = std::strtoul(argv[++i], &end, 10);
            if (!*argv[i] || *end || seed > 0xFFFFFFFFul) return UsageError("--humanize takes a number as its seed");
            midi.humanise = c.humanize_given = true;
            midi.seed = static_cast<uint32_t>(seed);
        } else if (std::strcmp(argv[i], "--page") == 0 || std::strcmp(argv[i], "--dpi") == 0
            || std::strcmp(argv[i], "--width") == 0) {
            const std::string option = argv[i];
            const char* text = i + 1 < argc ? argv[++i] : "";
            const double value = PlainNumber(text, option == "--dpi") ? std::strtod(text, nullptr) : 0;
            if (!(value >= 1 && value <= 100000)) return UsageError((option + " takes a positive number").c_str());
            if (option == "--page") picture.page = static_cast<int>(value);
            if (option == "--dpi") picture.dpi = value;
            if (option == "--width") picture.width = static_cast<int>(value);
            c.picture_options = true;
        } else if (std::strcmp(argv[i], "--crop") == 0) {
            picture.crop = c.picture_options = true;
        } else if (std::strcmp(argv[i], "--svg-text") == 0) {
            picture.svg_text = true;
        } else if (std::strcmp(argv[i], "--part") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--part takes a part's number or name");
            c.read.part = argv[++i];
        } else if (std::strcmp(argv[i], "--track") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--track takes a track's number or name");
            c.read.track = argv[++i];
        } else if (std::strcmp(argv[i], "--multi-bar-rests") == 0) {
            c.multi_bar_rests = true;
        } else if (std::strcmp(argv[i], "--speed") == 0) {
            int percent = 0;
            if (i + 1 >= argc || !WholeNumber(argv[++i], kMinSpeedPercent, kMaxSpeedPercent, percent))
                return UsageError("--speed takes a percentage of 25 to 200");
            practice.speed_percent = percent;
            c.practice_given = true;
        } else if (std::strcmp(argv[i], "--count-in") == 0) {
            if (i + 1 >= argc || !WholeNumber(argv[++i], 0, kMaxCountInBars, practice.count_in_bars))
                return UsageError("--count-in takes 0, 1 or 2 bars");
            c.practice_given = true;
        } else if (std::strcmp(argv[i], "--click") == 0) {
            ClickBeat beat = ClickBeat::Eighth;
            if (i + 1 >= argc || !ParseClickBeat(argv[++i], beat))
                return UsageError("--click takes quarter, eighth, sixteenth or triplet");
            practice.click_beat = static_cast<int>(beat);
            c.practice_given = c.click_given = true;
        } else if (std::strcmp(argv[i], "--mute") == 0 || std::strcmp(argv[i], "--solo") == 0) {
            const std::string option = argv[i];
            std::string error;
            std::vector<int>& drums = option == "--mute" ? c.muted : c.soloed;
            if (i + 1 >= argc) return UsageError((option + " takes a comma list of drums").c_str());
            if (!ParseDrumList(argv[++i], drums, &error)) return UsageError((option + ": " + error).c_str());
            c.practice_given = true;
        } else if (std::strcmp(argv[i], "--loop") == 0) {
            const char* text = i + 1 < argc ? argv[++i] : "";
            const char* dash = std::strchr(text, '-');
            const std::string first(text, dash ? static_cast<size_t>(dash - text) : 0);
            if (!dash || !WholeNumber(first.c_str(), 1, 1 << 20, c.loop_first)
                || !WholeNumber(dash + 1, 1, 1 << 20, c.loop_last) || c.loop_last < c.loop_first)
                return UsageError("--loop takes the first and last bar, as 5-8");
            c.practice_given = true;
        } else if (std::strcmp(argv[i], "--times") == 0) {
            if (i + 1 >= argc || !WholeNumber(argv[++i], 1, Practice::kMaxLoopPasses, c.loop_times))
                return UsageError("--times takes a number of passes of 1 to 999");
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return UsageError((std::string("unknown option ") + argv[i]).c_str());
        } else {
            c.files.push_back(argv[i]);
        }
    }
    if (c.files.size() != 2) return UsageError("expected an input and an output file");
    if ((c.loop_first > 0) != (c.loop_times > 0)) return UsageError("--loop and --times go together");
    return 0;
}

// Checks the formats and the options against them, then reads and writes.
int Convert(const Conversion& c)
{
    const char* input = c.files[0];
    const char* output = c.files[1];
    struct stat input_stat;
    if (stat(input, &input_stat) == 0 && S_ISDIR(input_stat.st_mode))
        return Failure(input, "it is a folder, not a document");
    const FileFormat* in = FormatOfPath(input);
    const FileFormat* out = FormatOfPath(output);
    if (c.log_path && in && !in->reading_name)
        return UsageError("--log is for tab, MIDI, MusicXML and Guitar Pro imports");
    if (!in || !in->read)
        return UsageError(
            ("cannot read \"" + std::string(input) + "\": use a " + ReadableExtensionList() + " file").c_str());
    if (!out || !out->write)
        return UsageError(
            ("cannot write \"" + std::string(output) + "\": use a " + WritableExtensionList() + " file").c_str());
    if (c.picture_options && !(out->flags & kTakesPictureOptions))
        return UsageError("--page, --dpi, --width and --crop are for .png and .svg output");
    if (c.options.picture.svg_text && !(out->flags & kTakesSvgText)) return UsageError("--svg-text is for .svg output");
    if (c.humanize_given && !(out->flags & kTakesHumanize)) return UsageError("--humanize is for MIDI output");
    if (!c.read.part.empty() && !(in->flags & kTakesPart)) return UsageError("--part is for MusicXML input");
    if (!c.read.track.empty() && !(in->flags & kTakesTrack)) return UsageError("--track is for Guitar Pro input");
    if (c.practice_given && !(out->flags & kNeedsSamples))
        return UsageError("--speed, --count-in, --click, --mute, --solo and --loop are for audio output");
    if (FILE* f = std::fopen(input, "rb")) {
        std::fclose(f);
    } else {
        return Failure(input, std::strerror(errno));
    }
    if (in->group == WriteGroup::Document && out->group == WriteGroup::Document) {
        // A copy needs no engraving: the document read is the document written.
        Document doc;
        std::string error;
        if (!ReadDrxFile(input, doc, &error)) return Failure(input, error);
        if (!WriteDrxFile(doc, output, &error)) return Failure(output, error, "cannot write");
        return 0;
    }
    const ModuleLoading module(out->load_module);
    if (const int status = Read(*in, input, c.log_path, c.read)) return status;
    if (c.multi_bar_rests) {
        multi_bar_rests = true;
        ComputeLayoutStrips();
    }
    WriteOptions options = c.options;
    if (c.practice_given) {
        if (c.loop_last > static_cast<int>(bars.size()))
            return UsageError(("--loop: the song has " + std::to_string(bars.size()) + " bars").c_str());
        practice.loop = c.loop_first > 0;
        practice.loop_first = c.loop_first - 1, practice.loop_last = c.loop_last - 1;
        practice.loop_passes = c.loop_times;
        for (int k : c.muted)
            practice.muted[k] = true;
        for (int k : c.soloed)
            practice.soloed[k] = true;
        if (c.click_given) doc_settings.click_enabled = true; // the render's own: the document is not saved
        options.audio.practice = &practice;
    }
    return Write(*out, output, options);
}

} // namespace

int main(int argc, char** argv)
{
    // Under a file-size limit a write then fails with "File too large" and the usual failure path runs
    // (message, temporary file removed) instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A conversion lives for one job: memory it frees stays in the heap for what comes next (a score's
    // decoded snapshot for its engraving, the engraving for the PDF) instead of going back to the system
    // and being faulted in again, page by page.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    keep_undo_history = false; // nothing is undone in a conversion
    const int status = RunCommand(argc, argv);
    if (status >= 0) return status;
    Conversion conversion;
    if (const int usage = ParseConversion(argc, argv, conversion)) return usage;
    return Convert(conversion);
}
