// Small WAV files built in memory for the audio tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Describes the file MakeWav builds; channels, rate and bits fill the format fields and also give
// the derived byte rate and block alignment.
struct WavSpec {
    int channels = 2, rate = 44100, bits = 16;
    std::vector<uint8_t> extra_chunk_before_data; // a "LIST" chunk's body when not empty
    // When false, the sample chunk is tagged "junk" instead of "data", so the same bytes are there
    // but a reader finds no data chunk.
    bool data_chunk = true;
};

// Appends the low `bytes` bytes of v, least significant first; v = 0x1234 with bytes = 2 gives
// 0x34 then 0x12.
inline void PutLE(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// samples: raw sample bytes in the file's format.
inline std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // This is a placeholder for the RIFF size, which is patched at the end once the total length
    // is known.
    PutLE(b, 0, 4);
    tag("WAVE");
    tag("fmt ");
    // The fmt body is 16 bytes with format code 1 and no extension.
    PutLE(b, 16, 4);
    PutLE(b, 1, 2);
    PutLE(b, static_cast<uint32_t>(spec.channels), 2);
    PutLE(b, static_cast<uint32_t>(spec.rate), 4);
    // Byte rate is rate × channels × bits / 8, which for the defaults is 44100 × 2 × 16 / 8 =
    // 176400; the block alignment below is 2 × 16 / 8 = 4.
    PutLE(b, static_cast<uint32_t>(spec.rate * spec.channels * spec.bits / 8), 4);
    PutLE(b, static_cast<uint32_t>(spec.channels * spec.bits / 8), 2);
    PutLE(b, static_cast<uint32_t>(spec.bits), 2);
    if (!spec.extra_chunk_before_data.empty()) {
        tag("LIST");
        PutLE(b, static_cast<uint32_t>(spec.extra_chunk_before_data.size()), 4);
        b.insert(b.end(), spec.extra_chunk_before_data.begin(), spec.extra_chunk_before_data.end());
    }
    tag(spec.data_chunk ? "data" : "junk");
    // The chunk size is the byte length of samples, which are copied as given and must already be
    // in the file's format.
    PutLE(b, static_cast<uint32_t>(samples.size()), 4);
    b.insert(b.end(), samples.begin(), samples.end());
    // The RIFF size counts everything after the 8-byte "RIFF" tag and size field, and memcpy
    // writes it over bytes 4 to 7.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

// Packs each sample as two bytes, low byte first, so -1 becomes 0xFF 0xFF.
inline std::vector<uint8_t> Int16Bytes(const std::vector<int16_t>& v)
{
    std::vector<uint8_t> b;
    for (int16_t s : v)
        PutLE(b, static_cast<uint16_t>(s), 2);
    return b;
}
