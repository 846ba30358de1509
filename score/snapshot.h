// Snapshots: the whole score (bars and annotations, optionally the four layout values) serialised into
// one byte payload behind an 8-byte wrapper (compressed length, raw length). The undo history holds them
// and the document file ends with one.
#pragma once

#include "score/score.h"

#include <cstdint>
#include <string>
#include <vector>

// A score read from a snapshot, not yet applied to the open document.
struct ScoreData {
    std::vector<Bar> bars;
    std::vector<Annotation> annotations;
    bool has_layout_values = false;
    float strip_width = 0, ideal_staff_spacing = 0, blend_factor = 0, duration_factor = 0;
};

constexpr size_t kSnapshotHeaderSize = 8;
// The newest version of the payload (and of the document): 2 adds the road map after the annotations.
constexpr int kNewestScoreVersion = 2;
// The version a document of these bars is written in: 1 without road-map marks (as before they existed),
// else 2.
int ScoreVersion(const std::vector<Bar>& score_bars);

// Payload size of the current score: 4 + 15 per bar (14 in version 0) + 564 per quarter note of ordinary
// bars + 4 + 17 per annotation + 4 and the bytes of each line, plus 16 with layout values; version 2 adds
// 4 + 10 per bar with a road map and the bytes of its section mark.
// A version of -1: the current score's (ScoreVersion).
size_t SnapshotPayloadSize(bool no_layout_values, int version = -1);
// Writes the wrapper and payload of the current score into out, replacing its content. Uncompressed, the
// wrapper's first field is 0.
void SaveUndoData(std::vector<uint8_t>& out, bool compress, bool no_layout_values, int version = -1);
// The compressed snapshot of a score that is not the open one, without layout values (as a document
// stores it).
void SaveScoreSnapshot(std::vector<uint8_t>& out, const ScoreData& score, int version);
// Compresses an uncompressed snapshot (wrapper with compressed length 0) into out.
void CompressSnapshot(const std::vector<uint8_t>& raw_snapshot, std::vector<uint8_t>& out);

// Decodes a whole snapshot of exactly size bytes. Refuses (false, with a reason in error) a wrapper or
// payload that is damaged in any way: lengths that do not match, counts that run past the end, bars
// outside 1..99 quarter notes, repeat signs where the repeated bars are missing, bytes left over.
// Version 0 bar records have no line-break byte; version 2 ends with the road map, which must be playable.
bool DecodeSnapshot(
    const uint8_t* data, size_t size, bool no_layout_values, int version, ScoreData& out, std::string* error);
// Makes a decoded score the open one's bars and annotations (and its layout values, when it has them: then
// true). What derives from the score (measured cells, pages, playing order) is the caller's to recompute:
// the open document's owner does it (ApplyScore, app/edit.h).
bool SetScoreData(ScoreData&& data);
// Decode and set; false (and the score unchanged) when the snapshot is damaged. *layout_values tells
// whether the snapshot brought layout values.
bool RestoreUndoData(
    const std::vector<uint8_t>& snapshot, bool no_layout_values, int version, bool* layout_values = nullptr);
