// The built-in drum samples, embedded with the program (data/sample_data.S, generated with
// data/sample_data.cpp by tools/samplegen.cpp). A container is an int32 stored length, an int32 unpacked
// length (0: the stored bytes are an Ogg Vorbis stream; otherwise a FastLZ block that unpacks to a WAV
// file of that many bytes) and the stored bytes.
#pragma once

constexpr int kNumSampleKeys = 50;

// Three layers (soft, medium, hard) for each sample key with built-in samples; null for the others.
extern const unsigned char* const default_wavs[kNumSampleKeys][3];
// The layers' peaks as the sample bank computes them, ascending; -1 for keys without built-in samples.
extern const float default_wav_peaks[kNumSampleKeys][3];
// The metronome click: a FastLZ-packed WAV.
extern "C" const unsigned char ludra_click_container[];
