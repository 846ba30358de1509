// Song information from labelled lines, the toms a file uses, which score track each drum of the tab goes
// to (generic toms spread over the free tom tracks), and what every hit symbol writes.
#include "import/tab_parser.h"
#include "score/text.h"
#include "score/cells.h"

#include <cctype>

namespace {

const char* const kWhiteSpace = " \t\n\v\f\r";

} // namespace

// Each labelled line's value is the trimmed text after its first colon or dash, and the line's
// first token picks the field. A later line overwrites an earlier one. Tempo starts at 0 so the
// import can tell that no tempo line was found.
void TabParser::GetInfo(SongInfo& info)
{
    info.tempo = 0;
    for (size_t i = 0; i < tab_lines.size(); i++) {
        const TokenMap& tokens = line_tokens[i];
        if (tokens.empty()) continue;
        const std::string& line = tab_lines[i];
        const size_t mark = line.find_first_of(":-");
        if (mark == std::string::npos || mark + 1 >= line.size()) continue;
        std::string value = line.substr(mark + 1);
        const size_t first = value.find_first_not_of(kWhiteSpace);
        value = first == std::string::npos ? std::string() : value.substr(first);
        // On an empty value, find_last_not_of gives npos, and npos+1 wraps to 0, leaving the
        // string empty.
        value.erase(value.find_last_not_of(kWhiteSpace) + 1);
        value = TextFromOutside(value); // a tab saved as Windows-1252 reads as it was meant
        switch (tokens.begin()->second.token) {
        case Title:
            info.title = value;
            break;
        case Composer:
            info.composer = value;
            break;
        case Transcriber:
            info.transcriber = value;
            break;
        case Tempo: {
            long long n = 0;
            size_t k = 0;
            // Only leading digits count: "120 bpm" gives 120, and "about 120" gives 0.
            while (k < value.size() && std::isdigit(static_cast<unsigned char>(value[k])) && n < 1000000000)
                n = n * 10 + (value[k++] - '0');
            info.tempo = static_cast<int>(n);
            break;
        }
        default:
            break;
        }
    }
}

// Marks the tom tokens used on staff lines. tom_count becomes the highest generic tom number used:
// with Tom1 and Tom3 present it is 3.
void TabParser::CountToms()
{
    for (int line = 0; line < static_cast<int>(tab_lines.size()); line++) {
        if (!IsStaffLine(line)) continue;
        const Token t = line_tokens[static_cast<size_t>(line)].begin()->second.token;
        if (t >= Tom1 && t <= FloorTom2) tom_used[t] = true;
    }
    tom_count = 0;
    for (int n = 5; n >= 1 && tom_count == 0; n--)
        if (tom_used[WhichGenericTom(n)]) tom_count = n;
}

Token TabParser::WhichGenericTom(int n)
{
    // Generic tom n (from 1) is Tom1 plus n-1, so Tom1 to Tom5 are taken as consecutive tokens.
    return static_cast<Token>(Tom1 + n - 1);
}

// Needs CountToms first, for tom_count and tom_used. It builds drum_tracks, then symbol_table from
// it, which PlaceHit reads.
void TabParser::TabTrackToDrxInit()
{
    drum_tracks = {
        { Snare1, Cells::Snare },
        { Snare2, Cells::Snare },
        { VeryHighTom, Cells::VeryHighTom },
        { HighTom, Cells::HighTom },
        { MidTom, Cells::MidTom },
        { FloorTom1, Cells::FloorTom },
        { FloorTom2, Cells::FloorTom2 },
        { BassDrum1, Cells::Kick },
        { BassDrum2, Cells::Kick2 },
        { HiHat, Cells::Hihat },
        { HiHatFoot, Cells::HihatPedal },
        { HiHatSplash, Cells::HihatSplash },
        { Crash1, Cells::Crash },
        { Crash2, Cells::Crash2 },
        { Crash3, Cells::Crash3 },
        { Ride, Cells::Ride },
        { RideBell, Cells::RideBell },
        { Splash1, Cells::Splash },
        { Splash2, Cells::Splash2 },
        { China, Cells::China },
        { Percussion1, Cells::CrossStick },
        { Percussion2, Cells::CrossStick },
        { Tambourine, Cells::Tambourine },
        { CowBell, Cells::Cowbell },
        { WoodBlock, Cells::Cowbell },
    };

    // Generic toms take the tom tracks the file does not name explicitly.
    if (tom_count == 5) {
        // Five generic toms take five consecutive tracks starting at VeryHighTom.
        for (int n = 1; n <= 5; n++)
            drum_tracks[WhichGenericTom(n)] = Cells::VeryHighTom + n - 1;
    } else if (tom_count >= 1) {
        const Token few[5] = { HighTom, FloorTom1, MidTom, FloorTom2, VeryHighTom };
        const Token more[5] = { HighTom, MidTom, FloorTom1, FloorTom2, VeryHighTom };
        const Token* candidates = tom_count <= 2 ? few : more;
        for (int n = 1; n <= tom_count; n++) {
            Token chosen = candidates[n - 1];
            // Each generic tom takes the first candidate not yet used and marks it, so the next
            // takes another. Example: two toms with HighTom named in the file give Tom1 to
            // FloorTom1 and Tom2 to MidTom. When all candidates are taken, candidates[n-1] is
            // shared.
            for (int c = 0; c < 5; c++)
                if (!tom_used[candidates[c]]) {
                    chosen = candidates[c];
                    tom_used[chosen] = true;
                    break;
                }
            drum_tracks[WhichGenericTom(n)] = drum_tracks[chosen];
        }
    }

    const auto track_of = [&](Token t) {
        const auto it = drum_tracks.find(t);
        // A token without a track writes to the kick track.
        return it == drum_tracks.end() ? static_cast<int>(Cells::Kick) : it->second;
    };
    const auto put = [&](Token kind, char symbol, int track, int flags, int volume, int openness = 0) {
        symbol_table[{ kind, symbol }] = { track, flags, volume, openness };
    };
    // Every token from Snare1 to WoodBlock gets these symbols and the '*' entry that PlaceHit
    // falls back to. Later puts for the same key replace earlier ones.
    for (int k = Snare1; k <= WoodBlock; k++) {
        const Token t = static_cast<Token>(k);
        const int own = track_of(t);
        put(t, 'f', own, 2, 190);
        put(t, 'g', own, 1, 25);
        put(t, 'd', own, 4, 190);
        put(t, 'b', own, 4, 190);
        put(t, 'r', own, 4, 190);
        put(t, '*', own, 1, 190);
    }
    for (Token t : { Snare1, Snare2, Tom1, Tom2, Tom3, Tom4, Tom5, FloorTom1, FloorTom2, VeryHighTom, HighTom, MidTom,
             BassDrum1, BassDrum2 }) {
        put(t, 'o', track_of(t), 1, 190);
        put(t, 'O', track_of(t), 1, 230);
    }
    for (Token t : { HiHat, HiHatFoot, HiHatSplash, Crash1, Crash2, Crash3, Splash1, Splash2, China, Ride }) {
        put(t, 'x', track_of(t), 1, 190);
        put(t, 'X', track_of(t), 1, 230);
        // Splash and china symbols write to their own tracks whatever cymbal line they appear on.
        // Uppercase gives volume 230, lowercase 190.
        put(t, 'S', Cells::Splash, 1, 230);
        put(t, 'C', Cells::China, 1, 230);
        put(t, 's', Cells::Splash, 1, 190);
        put(t, 'c', Cells::China, 1, 190);
    }
    put(Ride, 'B', Cells::RideBell, 1, 190);
    // Only these two hi-hat symbols set openness 255; AddNote keeps openness on the hi-hat track
    // alone.
    put(HiHat, 'O', Cells::Hihat, 1, 230, 255);
    put(HiHat, 'o', Cells::Hihat, 1, 190, 255);
    for (Token t : { Percussion1, Percussion2, Tambourine, CowBell, WoodBlock }) {
        put(t, 'o', track_of(t), 1, 190);
        put(t, 'O', track_of(t), 1, 230);
        put(t, 'x', track_of(t), 1, 190);
        put(t, 'X', track_of(t), 1, 230);
        put(t, 'C', Cells::Cowbell, 1, 230);
        put(t, 'c', Cells::Cowbell, 1, 190);
        put(t, 'T', Cells::Tambourine, 1, 230);
        put(t, 't', Cells::Tambourine, 1, 190);
        put(t, 'W', Cells::Cowbell, 1, 230);
        put(t, 'w', Cells::Cowbell, 1, 190);
    }
}
