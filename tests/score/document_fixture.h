// Shared by the snapshot, undo and document tests: a small score and a payload builder for hand-made
// (often damaged) snapshots.
#pragma once

#include "editing/edit.h"
#include "score/bytes.h"
#include "engrave/codes.h"
#include "score/document.h"
#include "editing/settings.h"
#include "engrave/page_layout.h"
#include "score/undo.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The program's state for a new document with the default settings and a fresh history.
inline void NewScore()
{
    SetDefaultPrefs();
    Document doc = NewDocument();
    doc.score.annotations.clear(); // the tests' scores start without text blocks
    OpenDocument(std::move(doc), "");
}

inline Annotation MakeAnnotation(uint8_t flags, std::initializer_list<const char*> lines)
{
    Annotation a;
    a.x = 10, a.y = -20, a.height_in_pnts = 3.5f, a.flags = flags;
    for (const char* line : lines)
        a.lines.emplace_back(line, line + std::strlen(line) + 1);
    return a;
}

// A score that uses every kind of record: notes with every bit, repeats, a line break, both simile
// kinds, a three-beat bar and annotations.
inline void VariedScore()
{
    bars.clear();
    bars.push_back(MakeEmptyBar(4));
    bars[0].begin_repeat = true;
    Cells::QuarterNote& cell = bars[0].notes[1];
    cell.note_flags[Cells::Snare][3] = NOTE_PRESENT | NOTE_FLAM | NOTE_LEFT;
    cell.note_volumes[Cells::Snare][3] = 230;
    cell.note_flags[Cells::Hihat][0] = NOTE_PRESENT;
    cell.note_volumes[Cells::Hihat][0] = 25;
    cell.hihat_openness[0] = 128;
    bars.push_back(MakeEmptyBar(3));
    bars[1].end_repeat = true;
    bars[1].line_break = true;
    bars[1].width = 40.5f;
    bars[1].notes[2].note_flags[Cells::Kick][11] = NOTE_PRESENT | NOTE_DRAG;
    bars[1].notes[2].note_volumes[Cells::Kick][11] = 190;
    bars.push_back(MakeEmptyBar(3, 1));
    bars.push_back(MakeEmptyBar(7, 2));
    annotations.clear();
    annotations.push_back(MakeAnnotation(Annotation::Title | Annotation::Blocker | Annotation::AutoPlaced, { "Song" }));
    annotations.push_back(MakeAnnotation(0, { "first line", "", "third" }));
}

// Builds snapshot payloads by hand, field by field.
struct PayloadBuilder {
    std::vector<uint8_t> bytes;
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void I32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void U8(uint8_t v) { Raw(&v, 1); }
    // A bar record; line_break < 0 leaves the byte out (version 0).
    void Bar(float width, int simile, int count, int line_break = 0)
    {
        F32(width);
        U8(0);
        U8(0);
        if (line_break >= 0) U8(static_cast<uint8_t>(line_break));
        I32(simile);
        I32(count);
        if (simile == 0) bytes.insert(bytes.end(), static_cast<size_t>(count) * 564, 0);
    }
    // The uncompressed wrapper around the payload.
    std::vector<uint8_t> Wrapped() const
    {
        std::vector<uint8_t> out(8);
        const int32_t raw = static_cast<int32_t>(bytes.size());
        std::memcpy(out.data() + 4, &raw, 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

// The header part of the open document's file (everything before the snapshot).
inline std::vector<uint8_t> DocumentHeaderBytes()
{
    std::vector<uint8_t> file = SerializeDrx();
    std::vector<uint8_t> snapshot;
    SaveUndoData(snapshot, true, true);
    file.resize(file.size() - snapshot.size());
    return file;
}
