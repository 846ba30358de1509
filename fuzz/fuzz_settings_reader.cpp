// prefs.ini may be edited by hand: any text reads without harm and leaves every setting in its range.
#include "score/score.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "editing/settings_files.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        SetDefaultPrefs();
        ready = true;
    }
    ReadPrefsText(std::string(reinterpret_cast<const char*>(data), size));
    if (!(doc_settings.strip_width >= 50 && doc_settings.strip_width <= 500)
        || !(doc_settings.blend_factor >= 0 && doc_settings.blend_factor <= 1))
        __builtin_trap();
    if (doc_settings.song_volume < 0 || doc_settings.song_volume > 1000) __builtin_trap();
    if (doc_settings.title[63] != '\0' && doc_settings.title[sizeof doc_settings.title - 1] != '\0') __builtin_trap();
    return 0;
}
