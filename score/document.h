// Documents (.drx): the song information and document settings, then one compressed snapshot of the
// score without layout values. Version 1 ("DRX1") is written; version 0 ("DRX0", bars without the
// line-break byte) is read too.
#pragma once

#include "score/snapshot.h"

#include <cstdint>
#include <string>

// The song information and settings a document carries (its header).
struct Document {
    int version = 1;
    DocumentSettings settings;
    ScoreData score;
};

// Whether two documents' headers would be the same bytes in a file.
bool SameDocumentSettings(const DocumentSettings& a, const DocumentSettings& b);

// Parses a whole document file held in memory. Nothing of the open document changes. False with a reason
// for anything damaged; *bad_magic tells a file that is no document at all.
bool ParseDrx(const uint8_t* data, size_t size, Document& doc, std::string* error, bool* bad_magic = nullptr);
bool ReadDrxFile(const char* path, Document& doc, std::string* error, bool* bad_magic = nullptr);
// The bytes of the open document as a file, and of a document value.
std::vector<uint8_t> SerializeDrx();
std::vector<uint8_t> SerializeDrx(const Document& doc);
// Writes the open document through a temporary file in the same folder that replaces path only once it
// is complete, so that a failed save leaves the previous file as it was.
bool WriteDrxFile(const char* path, std::string* error);
bool WriteDrxFile(const Document& doc, const char* path, std::string* error);

// A JSON summary of a document for people and scripts (ludra-convert --info).
std::string DocumentInfoJson(const Document& doc);
