// What the playback tests start from: the built-in samples and the click loaded once per suite, and before
// every test a quarter note of half a second, the click off and a silent mixer without a callback.
#pragma once

#include "audio/playback.h"
#include "audio/sound.h"
#include "editing/settings.h"
#include "score/score.h"

#include <gtest/gtest.h>

class PlaybackFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetDefaultPrefs();
        sound.LoadClick();
        sound.LoadAllSamples(DefaultSampleFolders());
        sound.WaitForSamplesToLoad(true);
    }
    void SetUp() override
    {
        secs_per_note = 0.5f;
        doc_settings.click_enabled = false;
        sound.StopAllSounds();
        sound.SetMixCallback(nullptr);
        sound.Mix(nullptr, 0);
    }
};

// A stroke of the track at a quarter's position, with its note bits and stored volume.
inline void Put(int bar, int quarter, int track, int position, uint8_t bits = 0, uint8_t volume = 190)
{
    bars[static_cast<size_t>(bar)].notes[static_cast<size_t>(quarter)].note_flags[track][position]
        = static_cast<uint8_t>(NOTE_PRESENT | bits);
    bars[static_cast<size_t>(bar)].notes[static_cast<size_t>(quarter)].note_volumes[track][position] = volume;
}
