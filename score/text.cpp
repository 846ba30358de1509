// The program's text encoding (see text.h): UTF-8 decoding that never reads past a NUL, the Windows-1252
// table, and the conversions readers and writers use.
#include "score/text.h"

#include <cstring>

namespace {

// Bytes 0x80..0x9F of Windows-1252; 0 where the code page defines nothing.
const uint16_t kHighControls[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Length and value of a valid UTF-8 sequence at s (no overlong forms, no surrogates), 0 when invalid.
int DecodeSequence(const char* s, uint32_t& codepoint)
{
    const auto b = [&](int i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t c = b(0);
    if (c < 0x80) {
        codepoint = c;
        return 1;
    }
    int n;
    uint32_t v;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, v = c & 0x07;
    else
        return 0;
    for (int i = 1; i < n; i++) {
        if ((b(i) & 0xC0) != 0x80) return 0; // also stops at a NUL
        v = v << 6 | (b(i) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    codepoint = v;
    return n;
}

} // namespace

uint32_t CodepointOfCp1252(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

int Cp1252OfCodepoint(uint32_t codepoint)
{
    if (codepoint < 0x80 || (codepoint >= 0xA0 && codepoint <= 0xFF)) return static_cast<int>(codepoint);
    for (int i = 0; i < 32; i++)
        if (kHighControls[i] && kHighControls[i] == codepoint) return 0x80 + i;
    return -1;
}

uint32_t NextCodepoint(const char*& p)
{
    uint32_t codepoint;
    const int n = DecodeSequence(p, codepoint);
    if (n == 0) {
        codepoint = CodepointOfCp1252(static_cast<uint8_t>(*p));
        if (codepoint == 0) codepoint = 0xFFFD;
        p++;
        return codepoint;
    }
    p += n;
    return codepoint;
}

int NextTextCode(const char*& p)
{
    const uint32_t codepoint = NextCodepoint(p);
    if (codepoint < 32) return static_cast<int>(codepoint);
    const int code = Cp1252OfCodepoint(codepoint);
    return code < 32 || code == 127 ? kReplacementCode : code;
}

int CharacterLength(const char* s)
{
    uint32_t codepoint;
    const int n = DecodeSequence(s, codepoint);
    return n ? n : 1;
}

int PreviousCharacterStart(const char* s, int at)
{
    if (at <= 0) return 0;
    int start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80)
        start--;
    // A valid sequence ending at `at`, or else the byte before it on its own.
    return CharacterLength(s + start) == at - start ? start : at - 1;
}

bool IsValidUtf8(const char* s, size_t n)
{
    for (size_t i = 0; i < n;) {
        uint32_t codepoint;
        // A sequence must end inside the n bytes: decode from a copy padded with a NUL.
        char piece[5] = {};
        std::memcpy(piece, s + i, n - i < 4 ? n - i : 4);
        const int len = DecodeSequence(piece, codepoint);
        if (len == 0 || (codepoint == 0 && s[i] != '\0')) return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string TextFromOutside(const std::string& bytes)
{
    if (IsValidUtf8(bytes.data(), bytes.size())) return bytes;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const uint32_t codepoint = CodepointOfCp1252(static_cast<uint8_t>(c));
        AppendUtf8(out, codepoint ? codepoint : 0xFFFD);
    }
    return out;
}

std::string ShowableText(const char* text)
{
    std::string out;
    for (const char* p = text; *p;) {
        const uint32_t codepoint = NextCodepoint(p);
        AppendUtf8(out, Cp1252OfCodepoint(codepoint) < 0 ? kReplacementCode : codepoint);
    }
    return out;
}

size_t FitUtf8(const char* s, size_t max_bytes)
{
    size_t n = 0;
    while (s[n]) {
        const size_t len = static_cast<size_t>(CharacterLength(s + n));
        if (n + len > max_bytes) break;
        n += len;
    }
    return n;
}
