// The import: reading and preparing the lines, running the stages in order, collecting the messages for
// the annotated log, moving notes of tracks the notation key does not show, and making the result the
// open document. The command with its chooser and message boxes is in the shell (editing/commands.cpp).
#include "import/tab_parser.h"
#include "platform/platform.h"
#include "engrave/codes.h"

#include "engrave/annotations.h"
#include "platform/replacing_file.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Log lines longer than this are not padded: one endless line must not blow every other line up to its
// length.
constexpr uint64_t kMaxLogPadding = 1000;

} // namespace

void TabParser::PrintError(size_t line, const std::string& message)
{
    if (line >= annotated_lines.size()) return;
    std::string& annotated = annotated_lines[line];
    if (noted_messages.size() < annotated_lines.size()) noted_messages.resize(annotated_lines.size());
    if (!noted_messages[line].insert(message).second) return; // each message once per line
    if (annotated.size() >= 2 && annotated[annotated.size() - 2] == '/')
        annotated += message;
    else
        annotated += " | " + message;
    has_errors = true;
    message_count++;
}

int TabParser::ProcessText(const std::string& text, SongInfo& info, std::vector<::Bar>& song)
{
    // Lines end at a line feed, a carriage return, or both in either order of the usual kinds.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end;
        if (at < text.size()) at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        const size_t slash = line.find('/');
        if (slash != std::string::npos && slash + 1 < line.size() && line[slash + 1] == '/') line.erase(slash);
        line.erase(line.find_last_not_of(" \t\n\v\f\r") + 1);
        max_line_length = std::max<uint64_t>(max_line_length, line.size());
        tab_lines.push_back(std::move(line));
    }
    const KeywordIndex index(dictionary);
    const uint64_t pad = std::min(max_line_length, kMaxLogPadding);
    line_tokens.reserve(tab_lines.size());
    annotated_lines.reserve(tab_lines.size());
    for (const std::string& line : tab_lines) {
        line_tokens.push_back(DictionaryQuery(index, line));
        std::string annotated = line;
        if (annotated.size() < pad) annotated.append(pad - annotated.size(), ' ');
        annotated_lines.push_back(annotated + "// ");
    }
    GetInfo(info);
    CountToms();
    TabTrackToDrxInit();
    FindLineBlocks();
    BarBlocksToSong(song);
    return 0;
}

// A tab file's text; empty when it cannot be read. No tab is larger than 64 MB: the size is checked before
// anything is read.
static std::string ReadTabFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!path || !ReadWholeFile(path, 64u << 20, bytes, nullptr)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

int TabParser::Process(const char* path, SongInfo& info, std::vector<::Bar>& song)
{
    return ProcessText(ReadTabFile(path), info, song);
}

std::string RemapInvalidTracks(std::vector<::Bar>& song)
{
    static const int alternate_track_map[Cells::kNumTracks]
        = { 1, 0, 3, 2, 2, 6, 7, 6, 7, 8, -1, -1, 13, 12, 13, 12, 15, 22, 17, 12, 18, -1, 17 };

    bool used[Cells::kNumTracks] = {};
    for (const ::Bar& bar : song) {
        if (bar.simile != 0) continue;
        for (const Cells::QuarterNote& cell : bar.notes)
            for (int t = 0; t < Cells::kNumTracks; t++)
                for (int p = 0; p < Cells::kNumPositions; p++)
                    used[t] |= (cell.note_flags[t][p] & NOTE_PRESENT) != 0;
    }
    std::string report;
    for (int a = 0; a < Cells::kNumTracks; a++) {
        if (!used[a] || codes.IsTrackWritten(a)) continue;
        // Follow the alternates to a track on the grid; a chain that ends or runs in a circle discards.
        int b = alternate_track_map[a];
        bool visited[Cells::kNumTracks] = {};
        visited[a] = true;
        while (b >= 0 && !codes.IsTrackWritten(b)) {
            if (visited[b]) {
                b = -1;
                break;
            }
            visited[b] = true;
            b = alternate_track_map[b];
        }
        for (::Bar& bar : song) {
            if (bar.simile != 0) continue;
            for (Cells::QuarterNote& cell : bar.notes)
                for (int p = 0; p < Cells::kNumPositions; p++) {
                    if (b >= 0 && (cell.note_flags[a][p] & NOTE_PRESENT)) {
                        if (cell.note_flags[b][p] & NOTE_PRESENT) {
                            cell.note_flags[b][p] |= cell.note_flags[a][p];
                            cell.note_volumes[b][p] = std::max(cell.note_volumes[b][p], cell.note_volumes[a][p]);
                        } else {
                            cell.note_flags[b][p] = cell.note_flags[a][p];
                            cell.note_volumes[b][p] = cell.note_volumes[a][p];
                        }
                    }
                    cell.note_flags[a][p] = 0;
                    cell.note_volumes[a][p] = 0;
                }
        }
        if (report.empty())
            report = "Some tracks are not defined on the notation grid and had to be discarded or remapped. To "
                     "prevent this behavior, add the missing tracks to the notation grid in the preferences dialog "
                     "and re-import the file.\n\n";
        if (b >= 0)
            report += std::string("Remapped track \"") + track_names[a] + "\" to \"" + track_names[b] + "\".\n";
        else
            report += std::string("Discarded track \"") + track_names[a] + "\".\n";
    }
    return report;
}

ImportResult ImportTabText(const std::string& text)
{
    TabParser parser;
    SongInfo info;
    ImportResult result;
    Document& doc = result.document;
    parser.ProcessText(text, info, doc.score.bars);
    result.remap_report = RemapInvalidTracks(doc.score.bars);

    // The import keeps the open document's notation key, page formatting, audio settings and song file;
    // the song information is the tab's.
    doc.settings = doc_settings;
    DocumentSettings& s = doc.settings;
    if (info.tempo == 0) info.tempo = 100;
    CopyString(s.title, sizeof s.title, info.title.c_str());
    CopyString(s.composer, sizeof s.composer, info.composer.c_str());
    CopyString(s.transcriber, sizeof s.transcriber, info.transcriber.c_str());
    s.subtitle[0] = '\0';
    std::snprintf(s.tempo, sizeof s.tempo, "%d", info.tempo);
    AddSongInfoAnnotations(doc.score.annotations, s);

    result.bars = static_cast<int>(doc.score.bars.size());
    result.messages = parser.message_count;
    if (parser.has_errors) result.annotated_lines = std::move(parser.annotated_lines);
    return result;
}

ImportResult ImportTab(const char* path)
{
    return ImportTabText(ReadTabFile(path));
}

bool WriteAnnotatedLog(const std::string& path, const std::vector<std::string>& lines, std::string* error)
{
    ReplacingFile file;
    if (!file.Begin(path.c_str(), error)) return false;
    for (const std::string& line : lines) {
        file.Write(line.data(), line.size());
        file.Write("\n", 1);
    }
    return file.Commit(error);
}
