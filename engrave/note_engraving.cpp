// Engraving inside the staff: the percussion clef, time signatures and sticking letters.
#include "engrave/codes.h"

#include "score/score.h"

namespace {

constexpr float kHeadHalfWidth = 0.658f; // every note head is 1.316 wide

} // namespace

void Codes::AddClef(float x, float y)
{
    AddStroke(x + 0.225f, -(y + 0.95f), -(y + 3.05f), 0.45f);
    AddStroke(x + 1.125f, -(y + 0.95f), -(y + 3.05f), 0.45f);
}

void Codes::AddTimeSignature(float x, float y, int beats)
{
    const int four = kTimeSig0 + 4;
    AddShape(x, -(y + 4.01f), four, false, false, false, false, false, 1);
    const int digits[2] = { beats / 10, beats % 10 };
    const int first = beats >= 10 ? 0 : 1;
    float width = 0;
    for (int i = first; i < 2; i++)
        width += glyphs[kTimeSig0 + digits[i]].x_max;
    float pen = x + (glyphs[four].x_max - width) / 2;
    for (int i = first; i < 2; i++) {
        AddShape(pen, -(y + 2.01f), kTimeSig0 + digits[i], false, false, false, false, false, 1);
        pen += glyphs[kTimeSig0 + digits[i]].x_max;
    }
}

void Codes::AddSticking(float x, float y, float size, int note_bits)
{
    const bool left = (note_bits & NOTE_LEFT) != 0;
    const char* hand = left ? "L" : "R";
    const char* other = left ? "R" : "L";
    AddString(x - GetTextWidth(hand, size, -1) / 2, y, kFontUnit * size, hand);
    const bool drag = (note_bits & NOTE_DRAG) != 0;
    if (!drag && !(note_bits & NOTE_FLAM)) return;
    const float hw = kHeadHalfWidth, small = size / 2;
    AddShape(x - 1.3f * hw - hw - (drag ? 0.2f : 0), y + 1.1f, kSlur, false, false, false, false, true, 0.5f);
    AddString(x - 1.3f * hw - hw / 2 - GetTextWidth(other, small, -1) / 2, y, kFontUnit * small, other);
    if (drag) AddString(x - 1.3f * hw - 1.5f * hw - GetTextWidth(other, small, -1) / 2, y, kFontUnit * small, other);
}
