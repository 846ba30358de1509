// FastLZ block codec. A block is a literal run followed by instructions; the top three bits of the first
// byte give the level (0 = level 1, 1 = level 2). The encoder follows the reference library step by step
// (hash of three bytes into 8192 slots, the same window limits and instruction choices) so that its
// blocks are byte for byte those of the reference.
#include "score/fastlz.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kHashLog = 13;
constexpr uint32_t kHashSize = 1u << kHashLog;
constexpr uint32_t kMaxL1Distance = 8192; // candidates need distance < this at level 1
constexpr uint32_t kMaxL2Distance = 73725; // and below this at level 2
constexpr uint32_t kMaxNearDistance = 8191; // larger level-2 distances use the far form
constexpr size_t kMaxLiteralRun = 32;
constexpr size_t kMaxL1Match = 264;
constexpr size_t kL1MatchPiece = 262;

inline uint32_t Read24(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

inline uint32_t Hash(const uint8_t* p)
{
    return (Read24(p) * 2654435769u) >> (32 - kHashLog);
}

// Matching bytes from a and b (b after a), at most limit; compares eight bytes at a time.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t len = 0;
    while (len + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y) return len + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
        len += 8;
    }
    while (len < limit && a[len] == b[len])
        len++;
    return len;
}

inline uint8_t* EmitLiterals(const uint8_t* src, size_t count, uint8_t* op)
{
    while (count > 0) {
        const size_t run = std::min(count, kMaxLiteralRun);
        *op++ = static_cast<uint8_t>(run - 1);
        std::memcpy(op, src, run);
        op += run;
        src += run;
        count -= run;
    }
    return op;
}

inline uint8_t* EmitMatchL1(size_t len, uint32_t distance, uint8_t* op)
{
    const uint32_t off = distance - 1;
    while (len > kMaxL1Match) {
        *op++ = static_cast<uint8_t>((7 << 5) + (off >> 8));
        *op++ = static_cast<uint8_t>(kL1MatchPiece - 9);
        *op++ = static_cast<uint8_t>(off & 255);
        len -= kL1MatchPiece;
    }
    if (len < 9) {
        *op++ = static_cast<uint8_t>(((len - 2) << 5) + (off >> 8));
    } else {
        *op++ = static_cast<uint8_t>((7 << 5) + (off >> 8));
        *op++ = static_cast<uint8_t>(len - 9);
    }
    *op++ = static_cast<uint8_t>(off & 255);
    return op;
}

inline uint8_t* EmitLengthExtension(size_t k, uint8_t* op)
{
    for (; k >= 255; k -= 255)
        *op++ = 255;
    *op++ = static_cast<uint8_t>(k);
    return op;
}

inline uint8_t* EmitMatchL2(size_t len, uint32_t distance, uint8_t* op)
{
    if (distance <= kMaxNearDistance) {
        const uint32_t off = distance - 1;
        if (len < 9) {
            *op++ = static_cast<uint8_t>(((len - 2) << 5) + (off >> 8));
        } else {
            *op++ = static_cast<uint8_t>((7 << 5) + (off >> 8));
            op = EmitLengthExtension(len - 9, op);
        }
        *op++ = static_cast<uint8_t>(off & 255);
    } else {
        const uint32_t far = distance - 8192;
        if (len < 9) {
            *op++ = static_cast<uint8_t>(((len - 2) << 5) + 31);
        } else {
            *op++ = static_cast<uint8_t>((7 << 5) + 31);
            op = EmitLengthExtension(len - 9, op);
        }
        *op++ = 255;
        *op++ = static_cast<uint8_t>(far >> 8);
        *op++ = static_cast<uint8_t>(far & 255);
    }
    return op;
}

template <int Level> size_t Compress(const uint8_t* in, size_t n, uint8_t* out)
{
    // Positions fit in 32 bits: callers compress snapshots, never gigabytes.
    static thread_local std::vector<uint32_t> table;
    table.assign(kHashSize, 0);
    const uint32_t window = Level == 1 ? kMaxL1Distance : kMaxL2Distance;
    uint8_t* op = out;
    size_t anchor = 0;
    if (n >= 17) {
        const size_t last = n - 15;
        size_t p = 2;
        while (p <= last) {
            const uint32_t h = Hash(in + p);
            const size_t c = table[h];
            table[h] = static_cast<uint32_t>(p);
            const size_t d = p - c;
            bool usable = d < window && Read24(in + c) == Read24(in + p);
            if (Level == 2 && usable && d >= kMaxNearDistance)
                usable = in[c + 3] == in[p + 3] && in[c + 4] == in[p + 4];
            if (!usable) {
                p++;
                continue;
            }
            const size_t len = MatchLength(in + c, in + p, n - 5 - p);
            op = EmitLiterals(in + anchor, p - anchor, op);
            op = Level == 1 ? EmitMatchL1(len, static_cast<uint32_t>(d), op)
                            : EmitMatchL2(len, static_cast<uint32_t>(d), op);
            const size_t e = p + len;
            table[Hash(in + e - 2)] = static_cast<uint32_t>(e - 2);
            table[Hash(in + e - 1)] = static_cast<uint32_t>(e - 1);
            anchor = p = e;
        }
    }
    op = EmitLiterals(in + anchor, n - anchor, op);
    if (Level == 2) out[0] |= 1 << 5;
    return static_cast<size_t>(op - out);
}

// Copies len bytes from dist bytes back, as a forward byte-by-byte copy would (overlaps repeat).
inline void CopyMatch(uint8_t* dst, size_t dist, size_t len)
{
    const uint8_t* src = dst - dist;
    if (dist == 1) {
        std::memset(dst, *src, len);
    } else if (dist >= len) {
        std::memcpy(dst, src, len);
    } else {
        while (len > 0) { // each piece is at most dist bytes, so source and target never overlap
            const size_t piece = std::min(dist, len);
            std::memcpy(dst, src, piece);
            dst += piece;
            src += piece;
            len -= piece;
        }
    }
}

template <int Level> size_t Decompress(const uint8_t* ip, size_t m, uint8_t* out, size_t capacity)
{
    const uint8_t* const end = ip + m;
    size_t op = 0;
    uint32_t c = *ip++ & 31;
    for (;;) {
        if (c < 32) {
            const size_t k = c + 1;
            if (k > capacity - op || k > static_cast<size_t>(end - ip)) return 0;
            // A fixed-size copy is faster; the extra bytes stay inside both buffers and are overwritten next.
            if (capacity - op >= kMaxLiteralRun && static_cast<size_t>(end - ip) >= kMaxLiteralRun)
                std::memcpy(out + op, ip, kMaxLiteralRun);
            else
                std::memcpy(out + op, ip, k);
            ip += k;
            op += k;
        } else {
            size_t len = (c >> 5) + 2;
            size_t dist = (c & 31) << 8;
            if (Level == 1) {
                if (len == 9) {
                    if (end - ip < 2) return 0;
                    len += *ip++;
                }
                if (ip == end) return 0;
                dist += *ip++ + 1;
            } else {
                if (len == 9) {
                    uint8_t e;
                    do {
                        if (end - ip < 2) return 0;
                        e = *ip++;
                        len += e;
                    } while (e == 255);
                }
                if (ip == end) return 0;
                const uint8_t lo = *ip++;
                dist += lo + 1;
                if ((c & 31) == 31 && lo == 255) {
                    if (end - ip < 3) return 0; // a far match never ends a block
                    dist = 8192 + (static_cast<size_t>(ip[0]) << 8) + ip[1];
                    ip += 2;
                }
            }
            if (len > capacity - op || dist > op) return 0;
            if (dist >= 8 && len <= 16 && capacity - op >= 16) {
                // Short match far enough back: two 8-byte copies that never read what they write.
                std::memcpy(out + op, out + op - dist, 8);
                std::memcpy(out + op + 8, out + op - dist + 8, 8);
            } else {
                CopyMatch(out + op, dist, len);
            }
            op += len;
        }
        if (Level == 1 ? end - ip < 2 : ip == end) break;
        c = *ip++;
    }
    return op;
}

} // namespace

size_t FastlzBufferSize(size_t n)
{
    return std::max<size_t>(66, n + n / 20 + 1);
}

size_t FastlzCompressLevel(int level, const void* in, size_t n, void* out)
{
    if (n == 0) return 0;
    const auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    return level == 2 ? Compress<2>(src, n, dst) : Compress<1>(src, n, dst);
}

size_t FastlzCompress(const void* in, size_t n, void* out)
{
    return FastlzCompressLevel(n < 65536 ? 1 : 2, in, n, out);
}

size_t FastlzDecompress(const void* in, size_t m, void* out, size_t capacity)
{
    if (m == 0) return 0;
    const auto* src = static_cast<const uint8_t*>(in);
    switch (src[0] >> 5) {
    case 0:
        return Decompress<1>(src, m, static_cast<uint8_t*>(out), capacity);
    case 1:
        return Decompress<2>(src, m, static_cast<uint8_t*>(out), capacity);
    default:
        return 0;
    }
}
