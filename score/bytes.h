// Little-endian byte writing and bounds-checked reading for snapshots and documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file formats are little-endian and copied as is");

// Appends to a buffer that was sized beforehand.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* p)
        : p_(p)
    {
    }
    void U8(uint8_t v) { *p_++ = v; }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void I32(int32_t v) { Bytes(&v, 4); }
    void F32(float v) { Bytes(&v, 4); }
    void Bytes(const void* data, size_t n)
    {
        if (n) std::memcpy(p_, data, n);
        p_ += n;
    }
    uint8_t* position() const { return p_; }

private:
    uint8_t* p_;
};

// Reads from [p, end); every read checks the remaining length and fails without moving past it.
class ByteReader {
public:
    ByteReader(const uint8_t* p, size_t n)
        : p_(p)
        , end_(p + n)
    {
    }
    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    const uint8_t* position() const { return p_; }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U16(uint16_t& v) { return Bytes(&v, 2); }
    bool I32(int32_t& v) { return Bytes(&v, 4); }
    bool F32(float& v) { return Bytes(&v, 4); }
    bool Bytes(void* out, size_t n)
    {
        if (n > remaining()) return false;
        if (n) std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (n > remaining()) return false;
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};
