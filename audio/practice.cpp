// The practice settings, the mixer's gains and the names of drums and clicks on the command line.
#include "audio/practice.h"

#include "score/score.h"

#include <algorithm>
#include <cctype>

Practice practice;

// Returns one function-local static built by the constructor, so it holds Reset's values. It is
// initialised on first call, and C++ makes that initialisation thread-safe.
const Practice& AsWritten()
{
    static const Practice kAsWritten;
    return kAsWritten;
}

Practice::Practice()
{
    Reset();
}

// Every field returns to the constructor's defaults, so Plain() is true afterwards. The trainer
// numbers and the loop bounds are reset too, though Plain ignores them while trainer and loop are
// off.
void Practice::Reset()
{
    speed_percent = 100;
    click_beat = static_cast<int>(ClickBeat::Eighth);
    accent_downbeat = false;
    for (int k = 0; k < Cells::kNumTracks; k++)
        muted[k] = false, soloed[k] = false, level[k] = 100;
    trainer = false;
    trainer_start = 70, trainer_step = 5, trainer_every = 2, trainer_target = 100;
    loop = false;
    loop_first = loop_last = loop_passes = 0;
    count_in_bars = 0;
    count_in_every_pass = false;
    open_end = false;
    heard_speed_percent = 100;
}

// The mixer, count_in_every_pass and the trainer's numbers aren't checked, so settings with a
// muted drum still count as plain.
bool Practice::Plain() const
{
    return speed_percent.load(std::memory_order_relaxed) == 100 && !loop && count_in_bars == 0 && !open_end
        && click_beat.load(std::memory_order_relaxed) == static_cast<int>(ClickBeat::Eighth)
        && !accent_downbeat.load(std::memory_order_relaxed) && !trainer.load(std::memory_order_relaxed);
}

void Practice::Gains(float gains[Cells::kNumTracks]) const
{
    // The solo state is gathered before any gain is set, because each drum's gain depends on
    // whether any drum at all is soloed.
    bool any_solo = false;
    for (const std::atomic<bool>& s : soloed)
        any_solo = any_solo || s.load(std::memory_order_relaxed);
    for (int k = 0; k < Cells::kNumTracks; k++) {
        const int percent = level[k].load(std::memory_order_relaxed);
        // Muted, or unsoloed while another drum is soloed, gives 0. Otherwise the level is clamped
        // to 0..100 and scaled: level 60 gives 0.6, 150 gives 1.0 and -20 gives 0.
        gains[k] = muted[k].load(std::memory_order_relaxed) || (any_solo && !soloed[k].load(std::memory_order_relaxed))
            ? 0.0f
            : percent >= 100 ? 1.0f
                             : static_cast<float>(std::max(percent, 0)) * 0.01f;
    }
}

namespace {

// A name as the command line compares it: lower case, without spaces and hyphens.
std::string Folded(const std::string& name)
{
    // Underscores are dropped as well, so "Hi_Hat", "hi-hat" and "HI HAT" all fold to "hihat".
    std::string out;
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

const std::vector<DrumGroup>& DrumGroups()
{
    using C = Cells;
    static const std::vector<DrumGroup> kGroups = {
        { "kick", "kick", { C::Kick, C::Kick2 } },
        { "snare", "snare", { C::Snare, C::Rimshot, C::CrossStick } },
        { "hihat", "hi-hat", { C::Hihat, C::HihatPedal, C::HihatSplash } },
        { "toms", "toms", { C::VeryHighTom, C::HighTom, C::MidTom, C::FloorTom, C::FloorTom2 } },
        { "cymbals", "cymbals",
            { C::Crash, C::Crash2, C::Crash3, C::Splash, C::Splash2, C::Ride, C::RideBell, C::China } },
    };
    return kGroups;
}

bool ParseDrumList(const std::string& text, std::vector<int>& tracks, std::string* error)
{
    tracks.clear();
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        // When no comma remains, substr with npos takes the rest of the text as the last item.
        const std::string name = Folded(text.substr(from, comma == std::string::npos ? comma : comma - from));
        bool known = false;
        // Names are tried in order: "all", then the groups, then single drum names. The first
        // match wins, and known stops later matches.
        if (name == "all") {
            for (int k = 0; k < Cells::kNumTracks; k++)
                tracks.push_back(k);
            known = true;
        }
        for (const DrumGroup& g : DrumGroups())
            if (!known && name == g.name) {
                tracks.insert(tracks.end(), g.tracks.begin(), g.tracks.end());
                known = true;
            }
        for (int k = 0; k < Cells::kNumTracks && !known; k++)
            if (name == Folded(DrumName(k))) {
                tracks.push_back(k);
                known = true;
            }
        if (!known) {
            // The message quotes the item as typed, not folded, and lists the group names followed
            // by every drum name.
            if (error) {
                std::string valid = "kick, snare, hihat, toms, cymbals, all";
                for (int k = 0; k < Cells::kNumTracks; k++)
                    valid += std::string(", ") + DrumName(k);
                *error = "no drum or group \"" + text.substr(from, comma == std::string::npos ? comma : comma - from)
                    + "\" (valid: " + valid + ")";
            }
            return false;
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // Groups can overlap with each other or with single names. Sorting and then removing
    // duplicates leaves each track once in ascending order, so "snare,all" gives 0..kNumTracks-1.
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    return true;
}

bool ParseClickBeat(const std::string& text, ClickBeat& beat)
{
    static const char* const kNames[] = { "quarter", "eighth", "sixteenth", "triplet" };
    // The position in kNames equals the ClickBeat value (Quarter 0 to Triplet 3), which makes the
    // cast valid.
    for (int i = 0; i < 4; i++)
        if (Folded(text) == kNames[i]) {
            beat = static_cast<ClickBeat>(i);
            return true;
        }
    return false;
}
