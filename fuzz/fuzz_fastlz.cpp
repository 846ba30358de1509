// The decompressor reads blocks from documents on disk; the compressor must round-trip anything.
#include "score/fastlz.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kCapacity = 1 << 18;
    static std::vector<uint8_t> out(kCapacity), again(kCapacity);
    // The block in a buffer of exactly its size, so that any over-read is caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);

    const size_t n = FastlzDecompress(block.get(), size, out.data(), kCapacity);
    if (n > 0) {
        // The same block with exactly the room it needs decodes the same; one byte less fails.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[n]);
        if (FastlzDecompress(block.get(), size, exact.get(), n) != n) __builtin_trap();
        if (std::memcmp(exact.get(), out.data(), n) != 0) __builtin_trap();
        if (FastlzDecompress(block.get(), size, exact.get(), n - 1) != 0) __builtin_trap();
    }
    if (size > 0) {
        for (int level : { 1, 2 }) {
            std::vector<uint8_t> compressed(FastlzBufferSize(size));
            const size_t m = FastlzCompressLevel(level, data, size, compressed.data());
            if (m == 0 || m > compressed.size()) __builtin_trap();
            compressed.resize(m); // exact size: the decoder must not read past it
            if (FastlzDecompress(compressed.data(), m, again.data(), size) != size) __builtin_trap();
            if (std::memcmp(again.data(), data, size) != 0) __builtin_trap();
        }
    }
    return 0;
}
