// Our own codec of the FastLZ block format (levels 1 and 2). The compressor writes the same bytes as the
// reference library; the decompressor accepts every block the reference accepts and never reads or
// writes outside its buffers. Used for undo snapshots, document bodies and the embedded click sample.
#pragma once

#include <cstddef>
#include <cstdint>

// The output buffer a compressor call needs for n input bytes: max(66, floor(1.05 n) + 1).
size_t FastlzBufferSize(size_t n);

// Compresses n >= 1 bytes at level 1 or 2 into out (at least FastlzBufferSize(n) bytes). Returns the
// block size; 0 for n = 0 (nothing is written).
size_t FastlzCompressLevel(int level, const void* in, size_t n, void* out);
// Level 1 below 65536 bytes of input, level 2 from there.
size_t FastlzCompress(const void* in, size_t n, void* out);

// Decodes a block of m bytes into at most capacity bytes. Returns the decoded size, or 0 when the block
// is broken. A block cut after a whole instruction decodes to fewer bytes without an error: callers
// compare the result with the raw length they stored.
size_t FastlzDecompress(const void* in, size_t m, void* out, size_t capacity);
