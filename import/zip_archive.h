// A zip archive held in memory (the .mxl and .gp containers), read entry by entry with a limit on what an
// entry may unpack to, so that a small hostile archive cannot fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct zip;

class ZipArchive {
public:
    ZipArchive(const uint8_t* data, size_t size);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    bool open() const { return archive_ != nullptr; }
    // The entries, by index from 0; the index of a name, or -1.
    long long Count() const;
    std::string Name(long long index) const;
    long long Find(const char* name) const;
    // An entry's bytes; false when it is damaged or would unpack to more than limit bytes.
    bool Read(long long index, size_t limit, std::string& out) const;

private:
    struct zip* archive_ = nullptr;
};
