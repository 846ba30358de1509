// The container of a Guitar Pro 6 file (.gpx): a file system (BCFS) of 4096-byte sectors, usually compressed
// (BCFZ), holding the score XML as the file score.gpif. Read by the Guitar Pro import; every read is bounded
// by the buffer and what the file may unpack to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// BCFZ: the compressed file system unpacked to fs; false when damaged or when it would unpack to more than
// limit bytes.
bool UnpackBcfz(const uint8_t* data, size_t size, size_t limit, std::string& fs);

// BCFS: the file score.gpif of a file system (starting with its magic); false when it has none, is damaged
// or is larger than limit bytes.
bool BcfsScore(const std::string& fs, size_t limit, std::string& score);

// A .gpx file's score XML, compressed or not; false when damaged or larger than limit.
bool GpxScore(const uint8_t* data, size_t size, size_t limit, std::string& score);
