// ludra-convert's command line: exit statuses and messages.
#include "score/document.h"
#include "score/midi_file.h"
#include "engrave/codes.h"
#include "editing/edit.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#include "tests/common/pictures.h"
#include "tests/common/run_command.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <stb_image.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

CommandRun Convert(const std::string& args)
{
    return RunCommand(std::string("'") + LUDRA_CONVERT + "' " + args);
}

} // namespace

TEST(ConvertCli, ExitStatusAndMessages)
{
    const std::string missing = std::string(LUDRA_BINARY_DIR) + "/no-such-file.txt";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        { "--version", 0, std::string("ludra-convert ") + LUDRA_VERSION },
        { "--help", 0, "usage: ludra-convert INPUT OUTPUT" },
        { "", 2, "expected an input and an output file" },
        { "a.txt", 2, "expected an input and an output file" },
        { "a.txt b.pdf c.wav", 2, "expected an input and an output file" },
        { "--frobnicate a.txt b.pdf", 2, "unknown option --frobnicate" },
        { "a.doc b.pdf", 2, "use a .txt, .tab, .mid, .musicxml, .mxl, .gp, .gpx, .gp5, .gp4, .gp3 or .drx file" },
        { "a.txt b.gif", 2, "use a .drx, .pdf, .wav, .flac, .ogg, .mp3, .mid, .musicxml, .mxl, .png or .svg file" },
        { "a.txt b.pdf --humanize 3", 2, "--humanize is for MIDI output" },
        { "a.txt b.mid --humanize x3", 2, "--humanize takes a number as its seed" },
        { "'" + missing + "' out.pdf", 1, "cannot open" },
    };
    for (const Case& c : cases) {
        const CommandRun run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
        if (c.status == 2) {
            EXPECT_EQ(run.output.find("usage:"), run.output.find('\n') + 1) << "one-line message, then usage";
        }
    }
}

TEST(ConvertCli, DocumentsAreCheckedRewrittenAndSummarised)
{
    SetDefaultPrefs();
    bars.assign(2, MakeEmptyBar(4));
    bars[1].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string in = dir + "/cli-in.drx", out = dir + "/cli-out.drx", bad = dir + "/cli-bad.drx";
    ASSERT_TRUE(WriteDrxFile(in.c_str(), nullptr));
    std::vector<uint8_t> bytes = SerializeDrx();
    WaitForSaveUndoDataThread();
    bytes.push_back(0);
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));

    CommandRun run = Convert("'" + in + "' '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream a(in, std::ios::binary), b(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

    // A committed document (a tab import with notes, accents, flams, a tempo and song information) comes
    // back byte for byte: the stored cell layout is the file format.
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    run = Convert("'" + fixture + "' '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream c(fixture, std::ios::binary), d(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(c), {}), std::string(std::istreambuf_iterator<char>(d), {}));

    run = Convert("--info '" + in + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"bar_count\": 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"notes\": {\"Kick\": 1}"), std::string::npos) << run.output;

    for (const std::string& args : { "'" + bad + "' '" + out + "'", "--info '" + bad + "'" }) {
        run = Convert(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.output.find("the score is damaged"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Convert("--info").status, 2);
}

TEST(ConvertCli, DocumentsBecomePdfPagesAndPageDumps)
{
    SetDefaultPrefs();
    annotations.clear();
    bars.assign(20, MakeEmptyBar(4));
    for (Bar& bar : bars)
        bar.line_break = true; // one strip per bar, twelve to a page: two pages
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string in = dir + "/cli-pages.drx", pdf = dir + "/cli-pages.pdf";
    ASSERT_TRUE(WriteDrxFile(in.c_str(), nullptr));
    std::remove(pdf.c_str());

    CommandRun run = Convert("'" + in + "' '" + pdf + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    run = RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_NE(run.output.find("Pages:           2"), std::string::npos) << run.output;

    run = Convert("--dump-pages '" + in + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("page 1\nsheet ", 0), 0u) << run.output.substr(0, 200);
    EXPECT_NE(run.output.find("\npage 2\nsheet "), std::string::npos);
    EXPECT_EQ(run.output.find("\npage 3\n"), std::string::npos);
    // u = 172.5 / 220; the sheet spans x -11.25 .. 161.25 and y down to -225.214; "1/2" is 2847 font units
    // wide at size 3u.
    EXPECT_NE(run.output.find("text 153.277 -220.510 0.001148 \"1/2\""), std::string::npos)
        << "the page number, right-aligned 6u inside the sheet, 6u above its bottom";

    run = Convert("'" + in + "' '" + dir + "/no-such-folder/out.pdf'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
    EXPECT_EQ(Convert("--dump-pages").status, 2);
}

TEST(ConvertCli, DocumentsRenderToWav)
{
    SetDefaultPrefs();
    annotations.clear();
    bars.assign(2, MakeEmptyBar(4));
    bars[0].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
    bars[0].notes[0].note_volumes[Cells::Kick][0] = 190;
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string in = dir + "/cli-sound.drx", wav = dir + "/cli-sound.wav";
    ASSERT_TRUE(WriteDrxFile(in.c_str(), nullptr));
    std::remove(wav.c_str());
    CommandRun run = Convert("'" + in + "' '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "") << "no progress bar when stderr is not a terminal";
    run = RunCommand(
        "ffprobe -v error -show_entries stream=sample_rate,channels,bits_per_sample -of csv=p=0 '" + wav + "'");
    EXPECT_EQ(run.output, "44100,2,16\n");
    // Two bars at 100 per minute: 4.8 s (the kick has died away by then), in whole buffers of 256 frames.
    run = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + wav + "'");
    EXPECT_GT(std::stod(run.output), 4.8);
    EXPECT_LT(std::stod(run.output), 4.9);
}

// Audio from a fresh process (humanisation's draws and the layer toggles start as in every new process):
// the WAV's bytes are fixed, whatever makes rendering faster; FLAC holds exactly those samples, Ogg and
// MP3 decode to their length, all with the song's title and composer.
TEST(ConvertCli, DocumentsRenderToWavFlacOggAndMp3)
{
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string out = std::string(LUDRA_BINARY_DIR) + "/cli-audio";
    const auto decoded
        = [](const std::string& file) { return RunCommand("ffmpeg -v error -i '" + file + "' -f s16le -").output; };
    CommandRun run = Convert("'" + fixture + "' '" + out + ".wav'");
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunCommand("sha256sum < '" + out + ".wav'");
    EXPECT_EQ(run.output.substr(0, 64), "9068a2a243a3ccff2a921c66cc42d49d59ca0f62a2329e604ce3f8705ad2cee9")
        << "the WAV of the fixture changed";
    const std::string wav_samples = decoded(out + ".wav");
    ASSERT_EQ(wav_samples.size() % 4, 0u);
    const long wav_frames = static_cast<long>(wav_samples.size() / 4);
    ASSERT_GT(wav_frames, 44100 * 5);

    struct Case {
        const char* extension;
        const char* codec;
        long more_frames; // the most the decoded length may exceed the WAV's
    };
    const Case cases[] = {
        { "flac", "flac", 0 }, { "ogg", "vorbis", 0 },
        { "mp3", "mp3", 1152 + 1105 }, // a frame, and the encoder's delay and padding if not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string file = out + "." + c.extension;
        run = Convert("'" + fixture + "' '" + file + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        run = RunCommand(
            "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + file + "'");
        EXPECT_EQ(run.output, std::string(c.codec) + ",44100,2\n");
        run = RunCommand("ffprobe -v error -show_entries format_tags=title,composer:stream_tags=title,composer -of "
                         "default=nw=1:nk=1 '"
            + file + "'");
        EXPECT_NE(run.output.find("Fixture Groove\nLudra"), std::string::npos) << run.output;
        const std::string samples = decoded(file);
        const long frames = static_cast<long>(samples.size() / 4);
        EXPECT_GE(frames, wav_frames);
        EXPECT_LE(frames, wav_frames + c.more_frames);
        if (std::string(c.codec) == "flac") {
            EXPECT_TRUE(samples == wav_samples) << "lossless";
        }
    }
}

// FFmpeg comes as a module opened on first use: a conversion that needs none never loads it, and without
// the module a compressed audio export says which module and packages it needs and writes nothing.
// Each module's libraries are loaded only by the jobs that need them, and a job whose module is missing says
// which module and which packages, writing nothing; a job that needs no module runs without any.
TEST(ConvertCli, ModulesAreLoadedOnlyByTheirJobsAndAMissingOneSaysWhatIsMissing)
{
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string out = std::string(LUDRA_BINARY_DIR) + "/cli-no-module";
    const std::string without = "LUDRA_MODULE_DIR=/nonexistent ";
    struct Case {
        const char* output; // extension or options with the file
        const char* module; // the module the job needs, null: none
        const char* package; // a package its message names
        const char* libraries; // what the job may load, the first its module's own (FFmpeg brings cairo)
    };
    const Case cases[] = {
        { ".mp3", "libludra-ffmpeg.so", "libavformat59", "libavcodec libcairo libfreetype" },
        { ".flac", "libludra-ffmpeg.so", "libavformat59", "libavcodec libcairo libfreetype" },
        { ".pdf", "libludra-pdf.so", "libpodofo0.9.8", "libpodofo libfreetype" },
        { ".png", "libludra-pictures.so", "libcairo2", "libcairo libfreetype" },
        { ".svg", "libludra-pictures.so", "libfreetype6", "libcairo libfreetype" },
        { ".wav", nullptr, nullptr, nullptr },
        { ".mid", nullptr, nullptr, nullptr },
        { ".musicxml", nullptr, nullptr, nullptr },
        { ".drx", nullptr, nullptr, nullptr },
    };
    const char* const every_library[] = { "libavcodec", "libpodofo", "libcairo", "libfreetype", "libportaudio",
        "librtmidi", "librubberband", "libasound", "libjack", "libgtk" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string file = out + (c.module ? c.output : std::string("-plain") + c.output);
        RunCommand("rm -f '" + file + "' '" + out + "-1.png' '" + out + "-1.svg'");
        CommandRun run = RunCommand(without + "'" + LUDRA_CONVERT + "' '" + fixture + "' '" + file + "'");
        if (c.module) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.output.find(c.module), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(c.package), std::string::npos) << run.output;
            EXPECT_NE(RunCommand("ls '" + out + "'*" + c.output).status, 0) << "nothing written";
        } else {
            EXPECT_EQ(run.status, 0) << "needs no module: " << run.output;
        }
        // Which shared libraries the job maps, with its modules where they are.
        run = RunCommand("env -u LD_PRELOAD LD_DEBUG=files '" + std::string(LUDRA_CONVERT) + "' '" + fixture + "' '"
            + file + "' 2>&1 | grep 'file=' ");
        for (const char* library : every_library) {
            const std::string allowed = c.libraries ? c.libraries : "";
            const bool loaded = run.output.find(std::string("file=") + library) != std::string::npos;
            if (allowed.rfind(library, 0) == 0) {
                EXPECT_TRUE(loaded) << library;
            } else if (allowed.find(library) == std::string::npos) {
                EXPECT_FALSE(loaded) << library;
            }
        }
    }
    const CommandRun version = RunCommand("env -u LD_PRELOAD LD_DEBUG=files '" + std::string(LUDRA_CONVERT)
        + "' --version 2>&1 | grep -o 'file=[^ ]*' | sort -u | wc -l");
    EXPECT_LE(std::stoi(version.output), 12) << "--version maps few libraries";
}

// What each job writes is the same, byte for byte, however it comes to load its libraries: the files of a
// fixture as they were written before the libraries moved into modules (a PDF apart from its date and id).
TEST(ConvertCli, OutputsAreTheBytesTheyWere)
{
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string dir = std::string(LUDRA_BINARY_DIR) + "/cli-same-bytes";
    RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    struct Case {
        const char* arguments; // OUT is the output's path
        const char* output;
        uint64_t hash; // FNV-1a of the bytes
        size_t size;
    };
    const Case cases[] = {
        { "OUT", "out.pdf", 0xbbd967ae3d303ec0, 28536 },
        { "OUT", "out.wav", 0xe4af75d798625eaf, 1092652 },
        { "OUT --speed 80 --count-in 1 --click eighth", "slow.wav", 0xa807e06e72e5ff26, 1851436 },
        { "OUT", "out.flac", 0x995501a5cc5a3fa0, 434808 },
        { "OUT", "out.mid", 0xfb92ed97d51a8a9b, 402 },
        { "OUT", "out.musicxml", 0x680702a9e89d4ce7, 9711 },
        { "OUT", "out.drx", 0x7b5f4253f146953b, 988 },
        { "OUT --page 1", "page.svg", 0x90cf381017b39e6d, 16702 },
        { "OUT --page 1", "page.png", 0xc65289eeb9dded96, 26282 },
        { "--thumbnail 128 FIXTURE OUT", "thumb.png", 0x355cbffe1b0d1934, 1076 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string path = dir + "/" + c.output;
        std::string arguments = c.arguments;
        if (arguments.find("FIXTURE") == std::string::npos) arguments = "FIXTURE " + arguments;
        arguments.replace(arguments.find("FIXTURE"), 7, "'" + fixture + "'");
        arguments.replace(arguments.find("OUT"), 3, "'" + path + "'");
        const CommandRun run = Convert(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A PDF's creation date and file id differ from run to run: their digits are set to 0.
        for (const std::string key : { "/CreationDate(D:", "/ID[<" })
            for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
                for (size_t i = at + key.size(); i < bytes.size() && (bytes[i] != ')' && bytes[i] != ']'); i++)
                    if (std::isxdigit(static_cast<unsigned char>(bytes[i]))) bytes[i] = '0';
        uint64_t hash = 0xcbf29ce484222325;
        for (const char b : bytes)
            hash = (hash ^ static_cast<unsigned char>(b)) * 0x100000001b3;
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
    }
}

// Play-along tracks: the practice options change the speed, add a count-in, loop bars, choose the click's
// beats and leave drums out; the strokes land where the options put them (onsets after silence, in frames).
TEST(ConvertCli, PracticeOptionsWritePlayAlongTracks)
{
    SetDefaultPrefs();
    annotations.clear();
    bars.assign(2, MakeEmptyBar(4)); // 100 a minute: 2.4 s a bar, 105840 frames
    bars[0].notes[0].note_flags[Cells::Kick][0] = NOTE_PRESENT;
    bars[0].notes[0].note_volumes[Cells::Kick][0] = 190;
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string in = dir + "/cli-practice.drx", wav = dir + "/cli-practice.wav";
    ASSERT_TRUE(WriteDrxFile(in.c_str(), nullptr));
    // Where the sound starts again after at least 2000 silent frames.
    const auto onsets = [&](double& seconds) {
        const std::string pcm = RunCommand("ffmpeg -v error -i '" + wav + "' -f s16le -").output;
        const int16_t* s = reinterpret_cast<const int16_t*>(pcm.data());
        const long frames = static_cast<long>(pcm.size() / 4);
        seconds = static_cast<double>(frames) / 44100;
        std::vector<long> out;
        long silent = 2000;
        for (long f = 0; f < frames; f++) {
            const bool sounding = s[2 * f] != 0 || s[2 * f + 1] != 0;
            if (sounding && silent >= 2000) out.push_back(f);
            silent = sounding ? 0 : silent + 1;
        }
        return out;
    };
    struct Case {
        const char* options;
        std::vector<long> onsets;
        double seconds; // the song's length with them (the render ends within a buffer of 256 frames)
    };
    const long bar = 105840, beat = bar / 4;
    const Case cases[] = {
        { "", { 0 }, 4.8 },
        { "--speed 50", { 0 }, 9.6 },
        { "--speed 200 --loop 1-2 --times 2", { 0, bar }, 4.8 },
        { "--loop 1-1 --times 3", { 0, bar, 2 * bar }, 7.2 },
        { "--count-in 1 --mute kick", { 0, beat, 2 * beat, 3 * beat }, 7.2 },
        { "--count-in 2 --solo snare,hihat", { 0, beat, 2 * beat, 3 * beat, 4 * beat, 5 * beat, 6 * beat, 7 * beat },
            9.6 },
        { "--click quarter --mute all", { 0, beat, 2 * beat, 3 * beat, 4 * beat, 5 * beat, 6 * beat, 7 * beat }, 4.8 },
        { "--mute Kick", {}, 4.8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::remove(wav.c_str());
        const CommandRun run = Convert("'" + in + "' '" + wav + "' " + c.options);
        ASSERT_EQ(run.status, 0) << run.output;
        double seconds = 0;
        const std::vector<long> heard = onsets(seconds);
        ASSERT_EQ(heard.size(), c.onsets.size());
        for (size_t i = 0; i < heard.size(); i++) // the click's first sample is silent
            EXPECT_NEAR(heard[i], c.onsets[i], 1) << i;
        EXPECT_GE(seconds, c.seconds);
        EXPECT_LT(seconds, c.seconds + 0.1);
    }

    const struct {
        const char* options;
        const char* says;
    } refusals[] = {
        { "--speed 10", "--speed takes a percentage of 25 to 200" },
        { "--count-in 3", "--count-in takes 0, 1 or 2 bars" },
        { "--click waltz", "--click takes quarter, eighth, sixteenth or triplet" },
        { "--mute bongo", "--mute: no drum or group \"bongo\" (valid: kick, snare, hihat, toms, cymbals, all, Kick, " },
        { "--loop 2-1 --times 2", "--loop takes the first and last bar, as 5-8" },
        { "--loop 1-2", "--loop and --times go together" },
        { "--loop 1-5 --times 2", "--loop: the song has 2 bars" },
    };
    for (const auto& r : refusals) {
        const CommandRun run = Convert("'" + in + "' '" + wav + "' " + r.options);
        EXPECT_EQ(run.status, 2) << r.options;
        EXPECT_NE(run.output.find(r.says), std::string::npos) << r.options << "\n" << run.output;
    }
    const CommandRun pdf = Convert("'" + in + "' '" + dir + "/cli-practice.pdf' --speed 50");
    EXPECT_NE(pdf.output.find("are for audio output"), std::string::npos) << pdf.output;
}

// A new song's title, subtitle and composer are placeholders: no audio file names them.
TEST(ConvertCli, ANewSongsPlaceholdersAreNoTags)
{
    SetDefaultPrefs();
    Document doc = NewDocument();
    EXPECT_STREQ(doc.settings.composer, "Composer");
    const std::string drx = std::string(LUDRA_BINARY_DIR) + "/cli-new-song.drx";
    ASSERT_TRUE(WriteDrxFile(doc, drx.c_str(), nullptr));
    for (const char* extension : { "flac", "ogg", "mp3" }) {
        SCOPED_TRACE(extension);
        const std::string file = std::string(LUDRA_BINARY_DIR) + "/cli-new-song." + extension;
        CommandRun run = Convert("'" + drx + "' '" + file + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        run = RunCommand("ffprobe -v error -show_entries format_tags:stream_tags -of default=nw=1 '" + file + "'");
        for (const char* placeholder : { "Title", "Subtitle", "Composer" })
            EXPECT_EQ(run.output.find(std::string("=") + placeholder + "\n"), std::string::npos) << run.output;
    }
}

// Every output, written where it cannot be: the failure says why, exits 1, keeps the older file and leaves
// no temporary file. The read-only folder and the full disk are small file systems mounted in a private
// namespace (`unshare`; those rows are skipped where it is not allowed); the size limit is `ulimit -f 0`.
TEST(ConvertCli, FailedWritesSayWhyAndLeaveNothingBehind)
{
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string dir = std::string(LUDRA_BINARY_DIR) + "/cli-failing";
    const std::string tab = std::string(LUDRA_BINARY_DIR) + "/cli-failing.txt";
    const std::string copy = std::string(LUDRA_BINARY_DIR) + "/cli-failing.drx";
    std::ofstream(tab) << "HH|x-x-x-x-|x-x-x-x-x-|\nSD|----o---|----o-----|\n"; // a remark: a log to write
    RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    const bool namespaces = RunCommand("unshare -rm true").status == 0;
    struct Place {
        const char* name;
        const char* reason;
        bool needs_namespace;
        std::string before, after; // shell lines around the conversion (DIR is the folder)
    };
    const Place places[] = {
        { "read-only folder", "Read-only file system", true, "mount -o remount,ro \"$DIR\"", "" },
        { "size limit", "File too large", false, "ulimit -f 0", "" },
        { "full disk", "No space left on device", true, "dd if=/dev/zero of=\"$DIR/filler\" bs=4k 2>/dev/null; true",
            "rm -f \"$DIR/filler\"" },
    };
    struct Output {
        std::string file; // in DIR
        std::string input; // converted into it
        bool log; // the file is --log's, the output goes elsewhere
    };
    const Output outputs[] = {
        { "out.drx", fixture, false },
        { "out.pdf", fixture, false },
        { "out.wav", fixture, false },
        { "out.flac", fixture, false },
        { "out.mp3", fixture, false },
        { "log.txt", tab, true },
    };
    for (const Place& place : places) {
        if (place.needs_namespace && !namespaces) {
            std::printf("skipped: %s (no private mount namespace here)\n", place.name);
            continue;
        }
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(place.name) + ", " + output.file);
            const std::string target = "$DIR/" + output.file;
            const std::string convert = "'" + std::string(LUDRA_CONVERT) + "' '" + output.input + "' "
                + (output.log ? "'" + copy + "' --log \"" + target + "\"" : "\"" + target + "\"");
            // A small file system of its own when the namespace allows, so that the rows do not meet.
            const std::string script = "DIR='" + dir + "'\n"
                + (namespaces ? "mount -t tmpfs -o size=256k none \"$DIR\" || exit 9\n" : "")
                + "printf 'the older file' > \"" + target + "\"\n" + place.before + "\n( " + convert
                + " ); echo \"status=$?\"\n" + place.after + "\necho \"content=$(cat \"" + target
                + "\")\"\necho \"files=$(ls \"$DIR\" | tr '\\n' ' ')\"\n";
            {
                std::ofstream(dir + ".sh") << script;
            }
            const CommandRun run = RunCommand((namespaces ? "unshare -rm sh '" : "sh '") + dir + ".sh' 2>&1");
            EXPECT_NE(run.output.find("status=1\n"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(place.reason), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("content=the older file\n"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("files=" + output.file + " \n"), std::string::npos) << "no temporary file left\n"
                                                                                          << run.output;
            if (!namespaces) RunCommand("rm -f '" + dir + "'/*");
        }
    }
}

// A folder given as the document to read is called a folder.
TEST(ConvertCli, AFolderIsNotADocument)
{
    const std::string dir = std::string(LUDRA_BINARY_DIR) + "/cli-folder.drx";
    RunCommand("mkdir -p '" + dir + "'");
    for (const std::string& args : { "'" + dir + "/' out.pdf", "--info '" + dir + "'" }) {
        const CommandRun run = Convert(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.output.find("it is a folder"), std::string::npos) << run.output;
    }
}

namespace {

// The horizontal resolution a PNG records (its pHYs chunk, in pixels per metre), -1 without one.
long PixelsPerMetre(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = png.find("pHYs");
    if (at == std::string::npos || at + 13 > png.size() || png[at + 12] != 1) return -1;
    long ppm = 0;
    for (int b = 0; b < 4; b++)
        ppm = ppm << 8 | static_cast<unsigned char>(png[at + 4 + b]);
    return ppm;
}

std::pair<int, int> PictureSize(const std::string& path)
{
    int w = 0, h = 0, n = 0;
    return stbi_info(path.c_str(), &w, &h, &n) ? std::make_pair(w, h) : std::make_pair(0, 0);
}

} // namespace

// The pages as pictures: PNG against its reference, SVG with each glyph and character defined once and
// drawn like the PNG (or with real text), every page numbered without --page, the crop, the thumbnail, the
// resolution each PNG records, and the options' errors.
TEST(ConvertCli, PagesBecomePicturesAndThumbnails)
{
    const std::string fixture = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string dir = std::string(LUDRA_BINARY_DIR) + "/cli-pictures";
    RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    const auto convert = [&](const std::string& args) { return Convert("'" + fixture + "' " + args); };

    CommandRun run = convert("'" + dir + "/page.png' --page 1 --width 600");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PictureSize(dir + "/page.png"), std::make_pair(600, 849));
    const std::string reference = std::string(LUDRA_SOURCE_DIR) + "/tests/app/reference/page-1.png";
    EXPECT_LT(DifferingShare(dir + "/page.png", reference), 0.005)
        << "look at " << dir << "/page.png; when it is right, copy it to " << reference;

    // The SVG at 150 dpi: every glyph and character a path defined once and reused, no text that needs the
    // font, drawn as the PNG is.
    run = convert("'" + dir + "/page.svg' --page 1 --dpi 150");
    ASSERT_EQ(run.status, 0) << run.output;
    pugi::xml_document svg;
    ASSERT_TRUE(svg.load_file((dir + "/page.svg").c_str())) << "well-formed";
    std::set<std::string> defined;
    for (pugi::xml_node path : svg.child("svg").child("defs").children("path"))
        EXPECT_TRUE(defined.insert(std::string("#") + path.attribute("id").value()).second) << "defined once";
    int uses = 0;
    for (pugi::xpath_node use : svg.select_nodes("//use")) {
        uses++;
        EXPECT_EQ(defined.count(use.node().attribute("xlink:href").value()), 1u);
    }
    EXPECT_GT(uses, static_cast<int>(defined.size())) << "glyphs are reused";
    EXPECT_TRUE(svg.select_nodes("//text").empty());
    EXPECT_FALSE(svg.select_nodes("//defs/path[starts-with(@id, 't')]").empty()) << "the characters' outlines";
    ASSERT_EQ(convert("'" + dir + "/page150.png' --page 1 --dpi 150").status, 0);
    run = RunCommand("rsvg-convert -b white -o '" + dir + "/svg.png' '" + dir + "/page.svg'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_LT(DifferingShare(dir + "/svg.png", dir + "/page150.png"), 0.005) << "the SVG looks like the PNG";
    // --svg-text keeps the text as text.
    ASSERT_EQ(convert("'" + dir + "/text.svg' --page 1 --svg-text").status, 0);
    ASSERT_TRUE(svg.load_file((dir + "/text.svg").c_str()));
    EXPECT_FALSE(svg.select_nodes("//text").empty());

    run = convert("'" + dir + "/all.png' --dpi 72");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, dir + "/all-1.png\n") << "every page, numbered";
    EXPECT_EQ(PictureSize(dir + "/all-1.png"), std::make_pair(595, 842));

    run = convert("'" + dir + "/crop.png' --page 1 --crop --width 600");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto crop = PictureSize(dir + "/crop.png");
    EXPECT_EQ(crop.first, 600);
    EXPECT_GT(crop.second, 100);
    EXPECT_LT(crop.second, 849 / 2) << "trimmed to the music";

    run = Convert("--thumbnail 128 '" + fixture + "' '" + dir + "/thumb.png'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PictureSize(dir + "/thumb.png"), std::make_pair(90, 128));

    // Each PNG says its resolution, so that it is placed at its size on paper: pixels per metre from --dpi,
    // or from the pixels across the page's (or the crop's) width.
    EXPECT_EQ(PixelsPerMetre(dir + "/page150.png"), 5906);
    EXPECT_EQ(PixelsPerMetre(dir + "/all-1.png"), 2835);
    EXPECT_EQ(PixelsPerMetre(dir + "/page.png"), 2858) << "600 pixels across 595 points";
    EXPECT_GT(PixelsPerMetre(dir + "/crop.png"), 2858) << "600 pixels across less than the page";
    EXPECT_EQ(PixelsPerMetre(dir + "/thumb.png"), 431) << "128 pixels down 842 points";

    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const Case errors[] = {
        { "'" + dir + "/x.png' --page 9", 1, "there is no page 9" },
        { "'" + dir + "/x.pdf' --crop", 2, "are for .png and .svg output" },
        { "'" + dir + "/x.png' --width 0", 2, "--width takes a positive number" },
        { "'" + dir + "/x.png' --page 1.5", 2, "--page takes a positive number" },
        { "'" + dir + "/x.png' --svg-text", 2, "--svg-text is for .svg output" },
    };
    for (const Case& c : errors) {
        run = convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    EXPECT_EQ(Convert("--thumbnail 2 a.drx b.png").status, 2);
}

TEST(ConvertCli, TabsImportWithTheirLog)
{
    const std::string dir = LUDRA_BINARY_DIR;
    const std::string tab = dir + "/cli-song.txt", drx = dir + "/cli-song.drx", log = dir + "/cli-song-log.txt";
    std::ofstream(tab) << "Title: Cli Song\nTempo: 90\nHH|x-x-x-x-|x-x-x-x-x-|\nSD|----o---|----o-----|\n";
    std::remove(log.c_str());
    CommandRun run = Convert("'" + tab + "' '" + drx + "' --log '" + log + "'");
    EXPECT_EQ(run.status, 0) << "problems in the tab are no failure: " << run.output;
    EXPECT_NE(run.output.find("cli-song.txt: 2 bars, 1 message"), std::string::npos) << run.output;
    std::ifstream in(log);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        written.find("HH|x-x-x-x-|x-x-x-x-x-|// Bar #2: No time count and unexpected length (10)"), std::string::npos)
        << written;
    run = Convert("--info '" + drx + "'");
    EXPECT_NE(run.output.find("\"title\": \"Cli Song\""), std::string::npos);
    EXPECT_NE(run.output.find("\"tempo\": \"90\""), std::string::npos);

    run = Convert("'" + tab + "' '" + drx + "'");
    EXPECT_NE(run.output.find("annotated log not written"), std::string::npos) << run.output;
    EXPECT_EQ(Convert("'" + dir + "/missing-song.txt' '" + drx + "'").status, 1);
    EXPECT_EQ(Convert("'" + tab + "' '" + drx + "' --log").status, 2);
}

TEST(ConvertCli, DocumentsBecomeMidiFiles)
{
    const std::string in = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string plain = std::string(LUDRA_BINARY_DIR) + "/cli-groove.mid";
    const std::string human = std::string(LUDRA_BINARY_DIR) + "/cli-groove-human.mid";
    const auto read = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    CommandRun run = Convert("'" + in + "' '" + plain + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> bytes = read(plain);
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(bytes.data(), bytes.size(), file, nullptr));
    ASSERT_EQ(file.tracks.size(), 2u);
    int notes = 0;
    for (const MidiEvent& e : file.tracks[1].events)
        notes += (e.status & 0xF0) == 0x90;
    EXPECT_GT(notes, 8);
    // Humanised from a seed: the same seed gives the same file, and it differs from the plain one.
    ASSERT_EQ(Convert("'" + in + "' '" + human + "' --humanize 5").status, 0);
    const std::vector<uint8_t> first = read(human);
    ASSERT_EQ(Convert("--humanize 5 '" + in + "' '" + human + "'").status, 0);
    EXPECT_EQ(read(human), first);
    EXPECT_NE(first, bytes);
    // And back: the MIDI file imports as a document, with its summary line and report.
    const std::string back = std::string(LUDRA_BINARY_DIR) + "/cli-groove-back.drx";
    const std::string report = std::string(LUDRA_BINARY_DIR) + "/cli-groove-report.txt";
    run = Convert("'" + plain + "' '" + back + "' --log '" + report + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bars, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" moved, 0 dropped"), std::string::npos) << run.output;
    const std::string not_midi = std::string(LUDRA_BINARY_DIR) + "/not-midi.mid";
    std::ofstream(not_midi) << "HH|x-x-x-x-|\n";
    run = Convert("'" + not_midi + "' '" + back + "'");
    EXPECT_EQ(run.status, 1) << "a file that is not MIDI";
    EXPECT_NE(run.output.find("not a MIDI file"), std::string::npos) << run.output;
    std::remove(not_midi.c_str());
    std::remove(back.c_str());
    std::remove(report.c_str());
    std::remove(plain.c_str());
    std::remove(human.c_str());
}

// Out as MusicXML and back in: the same summary of the song, the import's report beside it on request.
TEST(ConvertCli, DocumentsBecomeMusicXmlAndComeBack)
{
    const std::string in = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    const std::string info = Convert("--info '" + in + "'").output;
    const auto notes = [](const std::string& json) { return json.substr(json.find("\"bar_count\"")); };
    for (const char* ext : { "musicxml", "mxl" }) {
        const std::string out = std::string(LUDRA_BINARY_DIR) + "/cli-groove." + ext;
        const CommandRun run = Convert("'" + in + "' '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        std::ifstream f(out, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (std::string(ext) == "musicxml") {
            EXPECT_NE(bytes.find("<score-partwise version=\"4.0\">"), std::string::npos);
            EXPECT_NE(bytes.find("<sign>percussion</sign>"), std::string::npos);
        } else {
            EXPECT_EQ(bytes.substr(0, 2), "PK");
        }
        // Names of its own: the MIDI test, which may run at the same time, writes cli-groove-back.drx.
        const std::string back = std::string(LUDRA_BINARY_DIR) + "/cli-groove-xml-back.drx";
        const std::string log = std::string(LUDRA_BINARY_DIR) + "/cli-groove-xml-import.txt";
        const CommandRun in_again = Convert("'" + out + "' '" + back + "' --log '" + log + "'");
        ASSERT_EQ(in_again.status, 0) << in_again.output;
        EXPECT_NE(in_again.output.find(" moved, 0 dropped"), std::string::npos) << in_again.output;
        EXPECT_EQ(notes(Convert("--info '" + back + "'").output), notes(info)) << "the same bars and notes";
        std::ifstream report(log);
        EXPECT_TRUE(report.good()) << "the report where --log says";
        EXPECT_EQ(Convert("'" + out + "' '" + back + "' --part Bass").output.find("no part \"Bass\" (its parts: Drums)")
                != std::string::npos,
            true);
        EXPECT_EQ(Convert("'" + in + "' '" + back + "' --part 1").status, 2) << "--part is for MusicXML input";
        std::remove(out.c_str());
        std::remove(back.c_str());
        std::remove(log.c_str());
    }
}

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

MidiEvent Tempo(uint32_t tick, uint32_t us)
{
    return MidiMetaEvent(
        tick, 0x51, { static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us) });
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

// Crafted inputs, converted under a limit of address space (not under the sanitizers, which reserve
// terabytes of it): each finishes with its result or a clear refusal within the limit.
TEST(ConvertCli, CraftedInputsFinishWithinAMemoryLimit)
{
    const std::string dir = std::string(LUDRA_BINARY_DIR) + "/crafted";
    RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    // A MIDI file whose tempo is 0 and changes ten thousand times, snare strokes four quarters apart.
    MidiFile tempos;
    tempos.tracks.resize(1);
    tempos.tracks[0].events.push_back(Tempo(0, 0));
    for (uint32_t i = 1; i <= 10000; i++)
        tempos.tracks[0].events.push_back(Tempo(i * 10, 400000 + i));
    for (uint32_t q = 0; q < 64; q += 4)
        tempos.tracks[0].events.push_back(MidiChannelEvent(q * 480 + 200000, 0x99, 38, 60 + q % 8 * 8));
    std::stable_sort(tempos.tracks[0].events.begin(), tempos.tracks[0].events.end(),
        [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    WriteBytes(dir + "/tempos.mid", WriteMidiFile(tempos));
    // Sixty thousand notes on one tick, over many tracks.
    MidiFile one_tick;
    one_tick.tracks.resize(600);
    for (MidiTrack& t : one_tick.tracks)
        for (int i = 0; i < 100; i++)
            t.events.push_back(MidiChannelEvent(0, 0x99, 38, static_cast<uint8_t>(1 + i)));
    WriteBytes(dir + "/one-tick.mid", WriteMidiFile(one_tick));
    const std::string groove = std::string(LUDRA_SOURCE_DIR) + "/tests/app/data/groove.drx";
    // 80000 one-bar repeats of 99 quarter notes: 15 bytes each before compression, a few kilobytes after.
    Document bomb;
    bomb.settings = DocumentSettings {};
    bomb.settings.strip_width = 150, bomb.settings.horz_margin = 15, bomb.settings.vert_margin = 25;
    bomb.score.bars.push_back(MakeEmptyBar(1));
    for (int i = 0; i < 80000; i++)
        bomb.score.bars.push_back(MakeEmptyBar(99, 1));
    ASSERT_TRUE(WriteDrxFile(bomb, (dir + "/simile.drx").c_str(), nullptr));
    bomb = Document {};

    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* said; // in the output
    };
    const Case cases[] = {
        { "tempo 0 and ten thousand tempo changes",
            "'" + dir + "/tempos.mid' '" + dir + "/tempos.drx' --log '" + dir + "/tempos.txt'", 0, "" },
        { "sixty thousand notes on one tick", "'" + dir + "/one-tick.mid' '" + dir + "/one-tick.drx'", 0, "" },
        { "80000 repeat signs: the summary", "--info '" + dir + "/simile.drx' > /dev/null", 0, "" },
        { "80000 repeat signs: the thumbnail", "--thumbnail 128 '" + dir + "/simile.drx' '" + dir + "/simile.png'", 0,
            "" },
        { "a page at 2800 dpi", "'" + groove + "' '" + dir + "/huge.png' --page 1 --dpi 2800", 1,
            "more than the 100 megapixels a page may have" },
        { "a width of 100000 pixels", "'" + groove + "' '" + dir + "/wide.png' --page 1 --width 100000", 1,
            "more than the 100 megapixels" },
        { "a hexadecimal dpi", "'" + groove + "' '" + dir + "/hex.png' --dpi 0x10", 2,
            "--dpi takes a positive number" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string limit = kSanitized ? "" : "ulimit -v 1500000; ";
        const CommandRun run = RunCommand(limit + "'" + LUDRA_CONVERT + "' " + c.args + " 2>&1");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
    // Tempo 0 is clamped before the grace notes use it: strokes four quarters apart stay strokes.
    const CommandRun info = Convert("--info '" + dir + "/tempos.drx'");
    EXPECT_EQ(info.output.find("\"drags\": 1"), std::string::npos) << info.output;
    std::ifstream log(dir + "/tempos.txt");
    const std::string report((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("... and 9900 more tempo changes"), std::string::npos);
    EXPECT_LT(report.size(), 20000u) << "a small report";
}

// A Guitar Pro file's drum track into a document, with its report; --track for another, and where it is refused.
TEST(ConvertCli, GuitarProDrumTracksComeIn)
{
    const std::string in = std::string(LUDRA_SOURCE_DIR) + "/tests/data/guitar-pro/09-full-song.gp5";
    const std::string out = std::string(LUDRA_BINARY_DIR) + "/cli-full-song.drx";
    const std::string log = std::string(LUDRA_BINARY_DIR) + "/cli-full-song.txt";
    CommandRun run = Convert("'" + in + "' '" + out + "' --log '" + log + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("09-full-song.gp5: 96 bars, "), std::string::npos) << run.output;
    std::ifstream report(log);
    std::string first;
    std::getline(report, first);
    EXPECT_EQ(first, "track 11 \"Jukka\": 1106 notes");
    run = Convert("'" + in + "' '" + out + "' --track Cowbell");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("no track \"Cowbell\" (its tracks: "), std::string::npos) << run.output;
    EXPECT_EQ(Convert("'" + in + "' '" + out + "' --part 1").status, 2) << "--part is for MusicXML";
    std::remove(out.c_str());
    std::remove(log.c_str());
}
