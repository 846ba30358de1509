// Guitar Pro 6's container: the BCFZ bit stream of literal bytes and copies, unpacked within a limit, and
// the BCFS file system's sectors, searched for the score.
#include "import/gpx_container.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A little-endian i32 of a buffer at i (0 past its end).
int32_t LittleEndian(std::string_view b, size_t i)
{
    if (i + 4 > b.size()) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(b[i]))
        | static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(b[i + 2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(b[i + 3])) << 24);
}

} // namespace

// BCFZ: a bit stream of literal bytes and copies of earlier output, unpacked to at most limit bytes.
bool UnpackBcfz(const uint8_t* data, size_t size, size_t limit, std::string& out)
{
    if (size < 8) return false;
    const int32_t expected = static_cast<int32_t>(data[4] | static_cast<uint32_t>(data[5]) << 8
        | static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24);
    if (expected < 4 || static_cast<size_t>(expected) > limit) return false;
    size_t bit_at = 8 * 8; // bits from the high bit of each byte down
    const size_t bits = size * 8;
    const auto bit = [&]() -> int {
        if (bit_at >= bits) return -1;
        const int b = (data[bit_at / 8] >> (7 - bit_at % 8)) & 1;
        bit_at++;
        return b;
    };
    const auto msb = [&](int w) {
        int v = 0;
        for (int i = 0; i < w; i++)
            v = (v << 1) | std::max(bit(), 0);
        return v;
    };
    const auto lsb = [&](int w) {
        int v = 0;
        for (int i = 0; i < w; i++)
            v |= std::max(bit(), 0) << i;
        return v;
    };
    out.clear();
    while (out.size() < static_cast<size_t>(expected) && bit_at < bits) {
        if (bit() == 1) {
            const int w = msb(4), offset = lsb(w), length = lsb(w);
            if (offset <= 0 || static_cast<size_t>(offset) > out.size()) return false;
            const size_t from = out.size() - static_cast<size_t>(offset);
            for (int i = 0; i < std::min(offset, length); i++)
                out.push_back(out[from + static_cast<size_t>(i)]);
        } else {
            const int n = lsb(2);
            for (int i = 0; i < n; i++)
                out.push_back(static_cast<char>(msb(8)));
        }
    }
    if (out.size() > static_cast<size_t>(expected)) out.resize(static_cast<size_t>(expected));
    return true;
}

// BCFS: a file system of 4096-byte sectors; the score is the file named score.gpif.
bool BcfsScore(const std::string& fs, size_t limit, std::string& score)
{
    constexpr size_t kSector = 0x1000;
    if (fs.size() < 4 || fs.compare(0, 4, "BCFS") != 0) return false;
    const std::string_view body = std::string_view(fs).substr(4);
    const size_t sectors = body.size() / kSector;
    for (size_t k = 1; k < sectors; k++) {
        const size_t base = k * kSector;
        if (LittleEndian(body, base) != 2) continue;
        const std::string_view name = body.substr(base + 4, 128);
        if (name.substr(0, name.find('\0')) != "score.gpif") continue;
        const int32_t file_size = LittleEndian(body, base + 0x8C);
        if (file_size < 0 || static_cast<size_t>(file_size) > limit) return false;
        score.clear();
        for (size_t at = base + 0x94; at + 4 <= base + kSector && score.size() < static_cast<size_t>(file_size);
             at += 4) {
            const int32_t s = LittleEndian(body, at);
            if (s <= 0) break;
            if (static_cast<size_t>(s) >= sectors) return false;
            score.append(body.substr(static_cast<size_t>(s) * kSector, kSector));
        }
        if (score.size() < static_cast<size_t>(file_size)) return false;
        score.resize(static_cast<size_t>(file_size));
        return true;
    }
    return false;
}

bool GpxScore(const uint8_t* data, size_t size, size_t limit, std::string& score)
{
    if (size < 4) return false;
    std::string fs;
    if (std::memcmp(data, "BCFZ", 4) == 0) {
        if (!UnpackBcfz(data, size, limit, fs)) return false;
    } else {
        fs.assign(reinterpret_cast<const char*>(data), size);
    }
    return BcfsScore(fs, limit, score);
}
