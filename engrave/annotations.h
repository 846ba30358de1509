// The text blocks on the engraved pages: the five song-information blocks placed from the page size, and
// the text box every block occupies (hit-testing, highlighting). The logic here has no GL: the tab
// importer and ludra-convert use it too.
#pragma once

#include "score/document.h"
#include "score/score.h"

// Gives the song-information annotation of one kind (Title ... Tempo) the text, creating it when the
// text is not empty, and places it from the page size while it is automatically placed (autoplace
// makes it so again).
void UpdateSongInfoAnnotation(Annotation::Flags kind, const char* text, bool autoplace);
// The five song-information annotations from the song information, in their fixed order.
void UpdateAllSongInfoAnnotations();
// The same for a document that is not (yet) the open one: the blocks of its song information, placed on
// its pages, added to list.
void AddSongInfoAnnotations(std::vector<Annotation>& list, const DocumentSettings& s);

// The block's box: from its x to x + the widest line, from the last line's descent to the first line's
// ascent (drawing y).
struct TextBox {
    float left, right, bottom, top;
};
TextBox AnnotationBox(const Annotation& a);
// The first annotation whose box contains (x, y), bounds included, or -1.
int ComputeHotAnnotationIndex(float x, float y);
