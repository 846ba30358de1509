// The tab importer reads any text file a user picks: it must finish on anything, report, and produce a
// song that the rest of the program can take (every bar with 1 to 99 quarter notes).
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "import/tab_parser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        SetDefaultPrefs();
        ready = true;
    }
    TabParser parser;
    SongInfo info;
    std::vector<::Bar> song;
    parser.ProcessText(std::string(reinterpret_cast<const char*>(data), size), info, song);
    if (song.empty() || static_cast<int>(song.size()) > kMaxSongBars) __builtin_trap();
    for (const ::Bar& bar : song)
        if (QuarterCount(bar) < 1 || QuarterCount(bar) > kMaxQuarterNotesPerBar) __builtin_trap();
    if (parser.annotated_lines.size() != parser.tab_lines.size()) __builtin_trap();
    return 0;
}
