// Song-information placement and annotation boxes. Called by the new document, the tab import and (later)
// the preferences; reads the page geometry of the page layout.
#include "engrave/annotations.h"
#include "engrave/codes.h"

#include "engrave/page_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// What the automatic placement reads of the page.
struct SongInfoPage {
    // page_width sets the unit b = page_width / 220 of sizes and offsets; strip_width is the width
    // blocks are centred or right-aligned in, and with vert_margin it gives the top offset m.
    float page_width, strip_width, vert_margin;
    bool has_composer; // the transcriber goes below the composer
};

void PlaceSongInfo(
    std::vector<Annotation>& list, Annotation::Flags kind, const char* text, bool autoplace, const SongInfoPage& page)
{
    // The first annotation carrying the kind's flag is reused; a new one, with Blocker and
    // AutoPlaced, is made only for non-empty text, so an empty text never creates a block but does
    // empty an existing one's first line.
    Annotation* a = nullptr;
    for (Annotation& candidate : list)
        if (candidate.flags & kind) {
            a = &candidate;
            break;
        }
    if (!a) {
        if (text[0] == '\0') return;
        Annotation fresh;
        fresh.height_in_pnts = 0;
        fresh.flags = static_cast<uint8_t>(kind | Annotation::Blocker | Annotation::AutoPlaced);
        list.push_back(fresh);
        a = &list.back();
    }
    // Only the first line is replaced, NUL-terminated; any further lines of an existing block
    // stay.
    if (a->lines.empty()) a->lines.emplace_back();
    std::vector<char>& line = a->lines[0];
    line.assign(text, text + std::strlen(text));
    line.push_back('\0');
    if (autoplace) a->flags |= Annotation::AutoPlaced;
    // A block without AutoPlaced keeps its position and height; autoplace sets the flag and so
    // places it again.
    if (!(a->flags & Annotation::AutoPlaced)) return;

    // Example: page_width 2200 gives b = 10, so the title is 80 high, the subtitle 40 and every
    // other block 30.
    const float b = page.page_width / 220, w = page.strip_width, m = w / 200 * page.vert_margin;
    float size = 3 * b;
    if (kind == Annotation::Title) size = 8 * b;
    if (kind == Annotation::Subtitle) size = 4 * b;
    const float t = codes.GetTextWidth(text, size, -1);
    a->height_in_pnts = size;
    // Title and subtitle are centred on the strip, composer and transcriber end at its right edge,
    // and the transcriber drops 4 b lower when there is a composer.
    switch (kind) {
    case Annotation::Title:
        a->x = w / 2 - t / 2, a->y = m - 22 * b;
        break;
    case Annotation::Subtitle:
        a->x = w / 2 - t / 2, a->y = m - 27 * b;
        break;
    case Annotation::Composer:
        a->x = w - t, a->y = m - 28 * b;
        break;
    case Annotation::Transcriber:
        a->x = w - t, a->y = m - (page.has_composer ? 32 : 28) * b;
        break;
    // Tempo and any other kind get a fixed left position that does not depend on m.
    default:
        a->x = 5.64528f * b, a->y = -12 * b;
        break;
    }
}

// The five blocks in their fixed order, from the texts title, subtitle, composer, transcriber, tempo.
void PlaceAllSongInfo(std::vector<Annotation>& list, const char* const (&texts)[5], const SongInfoPage& page)
{
    constexpr Annotation::Flags kinds[]
        = { Annotation::Title, Annotation::Subtitle, Annotation::Composer, Annotation::Transcriber, Annotation::Tempo };
    for (int i = 0; i < 5; i++)
        PlaceSongInfo(list, kinds[i], texts[i], true, page);
}

} // namespace

void UpdateSongInfoAnnotation(Annotation::Flags kind, const char* text, bool autoplace)
{
    // Uses the global page_width and the open document's settings; has_composer comes from the
    // current composer text.
    PlaceSongInfo(annotations, kind, text, autoplace,
        { page_width, doc_settings.strip_width, doc_settings.vert_margin, doc_settings.composer[0] != '\0' });
    RequestRedraw(kLayoutPane);
}

void UpdateAllSongInfoAnnotations()
{
    const char* const texts[] = { doc_settings.title, doc_settings.subtitle, doc_settings.composer,
        doc_settings.transcriber, doc_settings.tempo };
    PlaceAllSongInfo(annotations, texts,
        { page_width, doc_settings.strip_width, doc_settings.vert_margin, doc_settings.composer[0] != '\0' });
    RequestRedraw(kLayoutPane);
}

void AddSongInfoAnnotations(std::vector<Annotation>& list, const DocumentSettings& s)
{
    // The page width comes from s itself through PageWidthFor, so the list can be built for
    // settings other than the open document's, and no redraw is requested.
    const SongInfoPage page { PageWidthFor(s.strip_width, s.horz_margin), s.strip_width, s.vert_margin,
        s.composer[0] != '\0' };
    const char* const texts[] = { s.title, s.subtitle, s.composer, s.transcriber, s.tempo };
    PlaceAllSongInfo(list, texts, page);
}

TextBox AnnotationBox(const Annotation& a)
{
    const float s = a.height_in_pnts;
    float widest = 0;
    for (const std::vector<char>& line : a.lines)
        widest = std::max(widest, codes.GetTextWidth(line.data(), s, -1));
    // k is at least 1, so a block with no lines still has one line's height; three lines put the
    // bottom two advances below y, plus the descent.
    const int k = std::max(1, static_cast<int>(a.lines.size()));
    return { a.x, a.x + widest, a.y - codes.GetTextAdvanceY(s) * static_cast<float>(k - 1) + codes.GetTextDescent(s),
        a.y + codes.GetTextAscent(s) };
}

int ComputeHotAnnotationIndex(float x, float y)
{
    // The first box in list order that contains the point wins, edges included; -1 when none does.
    for (int i = 0; i < static_cast<int>(annotations.size()); i++) {
        const TextBox box = AnnotationBox(annotations[i]);
        if (x >= box.left && x <= box.right && y >= box.bottom && y <= box.top) return i;
    }
    return -1;
}
