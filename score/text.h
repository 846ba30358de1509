// Text: the program keeps every string as UTF-8 and shows, measures, prints and types the characters of
// Windows-1252 (Latin-1 and ’ ‘ “ ” – — … € and the rest). A character outside that set shows as a
// visible "?". Text from outside that is not valid UTF-8 (old tabs, MIDI names) is read as Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a character outside the set shows as.
constexpr int kReplacementCode = '?';

// The Unicode character of a Windows-1252 byte; 0 for the five bytes the code page leaves undefined.
uint32_t CodepointOfCp1252(uint8_t byte);
// The Windows-1252 byte of a Unicode character, -1 outside the set.
int Cp1252OfCodepoint(uint32_t codepoint);
// The next character of UTF-8 text, advancing p past it. A byte that does not start a valid sequence is
// taken as a Windows-1252 byte of its own.
uint32_t NextCodepoint(const char*& p);
// The next character as the code it shows as: below 32 the control itself, else its Windows-1252 byte, or
// kReplacementCode for a character outside the set.
int NextTextCode(const char*& p);
// The bytes of the character starting at s (1 for a byte that starts no valid sequence).
int CharacterLength(const char* s);
// The start of the character before byte offset `at` of s.
int PreviousCharacterStart(const char* s, int at);
bool IsValidUtf8(const char* s, size_t n);
void AppendUtf8(std::string& out, uint32_t codepoint);
// Outside text as the program keeps it: valid UTF-8 as it is, anything else read as Windows-1252.
std::string TextFromOutside(const std::string& bytes);
// The text as it shows: UTF-8 with "?" for each character outside the set (for the PDF's WinAnsi text).
std::string ShowableText(const char* text);
// The longest start of s of at most max_bytes that does not end inside a character.
size_t FitUtf8(const char* s, size_t max_bytes);
